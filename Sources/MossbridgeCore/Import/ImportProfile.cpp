/*
 * Turns an ImportProfile into JSON and back, hashes it, and guesses an account type from the
 * wording of transaction descriptions. The writer and the strict reader spell the same keys
 * separately, so a key renamed in one must be renamed in the other. The hash takes in the same
 * fields that the defaulted equality compares, so equal profiles hash alike.
 */
#include "Import/ImportProfile.h"

#include <algorithm>
#include <string>

#include "Matching/MerchantText.h"
#include "Values/HashCombine.h"

namespace mossbridge {

namespace {

// DateLayout keeps its own name table; it is decoded here by that table so
// that a wrong spelling fails like every other enumeration.
std::optional<DateLayout> decodeDateLayout(const JSONObjectReader& reader) {
    const Json* value = reader.find("dateLayout");
    if (value == nullptr) return std::nullopt;
    if (value->is_string()) {
        // Text that the table does not know falls through to the same failure as a value that is
        // not text at all, so neither is mistaken for an absent layout.
        if (auto layout = dateLayoutFromRawValue(value->get_ref<const std::string&>())) return layout;
    }
    try {
        // The failure is raised and caught on the spot so that the key can be added to it before
        // it leaves this function.
        json_coding::failEnumeration("date layout", *value);
    } catch (const RecordReadError& error) {
        throw error.inside("dateLayout");
    }
}

}  // namespace

std::string_view label(SignConvention convention) {
    return convention == SignConvention::positiveIsMoneyOut ? "Purchases are positive" : "Purchases are negative";
}

Json toJSON(const ImportProfile& p) {
    JSONObjectWriter writer;
    writer.put("id", p.id)
        .put("name", p.name)
        .put("accountType", p.accountType)
        .put("hasHeader", p.hasHeader)
        .put("requiredHeaders", p.requiredHeaders)
        .put("forbiddenHeaders", p.forbiddenHeaders)
        .put("headerlessColumns", p.headerlessColumns)
        .put("headerlessShape", p.headerlessShape)
        .put("dateColumn", p.dateColumn)
        .put("postedDateColumn", p.postedDateColumn)
        .put("descriptionColumn", p.descriptionColumn)
        .put("merchantColumn", p.merchantColumn)
        .put("categoryColumn", p.categoryColumn)
        .put("amountColumn", p.amountColumn)
        .put("debitColumn", p.debitColumn)
        .put("creditColumn", p.creditColumn)
        .put("signConvention", p.signConvention)
        .put("statusColumn", p.statusColumn)
        .put("pendingValues", p.pendingValues)
        .put("checkNumberColumn", p.checkNumberColumn)
        .put("cardNumberColumn", p.cardNumberColumn)
        .put("cardholderColumn", p.cardholderColumn);
    Json json = writer.take();
    if (p.dateLayout) json["dateLayout"] = std::string(rawValue(*p.dateLayout));
    // A second writer lets dateLayout, which is set by hand, take its place between
    // cardholderColumn and isBuiltIn, in the order of the struct's fields. The two key sets do not
    // overlap, so the merge below overwrites nothing.
    JSONObjectWriter rest;
    rest.put("isBuiltIn", p.isBuiltIn)
        .put("currencyColumn", p.currencyColumn)
        .put("currency", p.currency)
        .put("externalIDColumn", p.externalIDColumn)
        .put("fileNameHints", p.fileNameHints);
    Json tail = rest.take();
    for (auto& [key, value] : tail.items()) json[key] = std::move(value);
    return json;
}

template <>
ImportProfile fromJSON<ImportProfile>(const Json& json) {
    // Reading stops at the first bad key, and the half-filled profile is dropped with the
    // exception. A field added later is better read as optional, since a required key would make
    // records already saved without it unreadable.
    const JSONObjectReader r(json);
    ImportProfile p;
    p.id = r.required<std::string>("id");
    p.name = r.required<std::string>("name");
    p.accountType = r.optional<AccountType>("accountType");
    p.hasHeader = r.required<bool>("hasHeader");
    p.requiredHeaders = r.required<std::vector<std::string>>("requiredHeaders");
    p.forbiddenHeaders = r.required<std::vector<std::string>>("forbiddenHeaders");
    p.headerlessColumns = r.required<std::vector<std::string>>("headerlessColumns");
    p.headerlessShape = r.required<HeaderlessShape>("headerlessShape");
    p.dateColumn = r.required<std::string>("dateColumn");
    p.postedDateColumn = r.optional<std::string>("postedDateColumn");
    p.descriptionColumn = r.required<std::string>("descriptionColumn");
    p.merchantColumn = r.optional<std::string>("merchantColumn");
    p.categoryColumn = r.optional<std::string>("categoryColumn");
    p.amountColumn = r.optional<std::string>("amountColumn");
    p.debitColumn = r.optional<std::string>("debitColumn");
    p.creditColumn = r.optional<std::string>("creditColumn");
    p.signConvention = r.required<SignConvention>("signConvention");
    p.statusColumn = r.optional<std::string>("statusColumn");
    p.pendingValues = r.required<std::vector<std::string>>("pendingValues");
    p.checkNumberColumn = r.optional<std::string>("checkNumberColumn");
    p.cardNumberColumn = r.optional<std::string>("cardNumberColumn");
    p.cardholderColumn = r.optional<std::string>("cardholderColumn");
    p.dateLayout = decodeDateLayout(r);
    p.isBuiltIn = r.required<bool>("isBuiltIn");
    p.currencyColumn = r.optional<std::string>("currencyColumn");
    p.currency = r.optional<std::string>("currency");
    p.externalIDColumn = r.optional<std::string>("externalIDColumn");
    p.fileNameHints = r.optional<std::vector<std::string>>("fileNameHints");
    return p;
}

namespace AccountTypeMarkers {

std::optional<AccountType> guess(const std::vector<std::string>& descriptions) {
    // The flags gather over the whole list, so the two kinds of marker may come from different
    // descriptions. A marker may stand anywhere in the text but must be spelled the way normalize
    // leaves it. Texts with PAYROLL and AUTOPAY PAYMENT together give no answer, as does an empty
    // list.
    bool sawCard = false;
    bool sawChecking = false;
    for (const std::string& description : descriptions) {
        const std::string normalized = MerchantText::normalize(description);
        for (std::string_view marker : card) {
            if (normalized.find(marker) != std::string::npos) sawCard = true;
        }
        for (std::string_view marker : checking) {
            if (normalized.find(marker) != std::string::npos) sawChecking = true;
        }
        // Both kinds seen: nothing later can change the answer.
        if (sawCard && sawChecking) return std::nullopt;
    }
    if (sawCard && !sawChecking) return AccountType::creditCard;
    if (sawChecking && !sawCard) return AccountType::checking;
    return std::nullopt;
}

}  // namespace AccountTypeMarkers

}  // namespace mossbridge

namespace {

struct HashCombiner {
    std::size_t seed = 0x51ed270b27cf4d2bULL;
    void add(std::size_t value) { mossbridge::hashCombine(seed, value); }
    void add(const std::string& text) { add(std::hash<std::string>{}(text)); }
    void add(std::string_view text) { add(std::hash<std::string_view>{}(text)); }
    // Pass text as a string or string_view: a bare literal would pick this overload, because a
    // pointer converts to bool ahead of any class conversion.
    void add(bool value) { add(static_cast<std::size_t>(value)); }
    void add(const std::vector<std::string>& list) {
        // The length goes in first to mark where a list ends. Required {a, b} with forbidden {}
        // feeds 2, a, b, 0, while {a} with {b} feeds 1, a, 1, b.
        add(list.size());
        for (const std::string& text : list) add(text);
    }
    template <typename Value>
    void add(const std::optional<Value>& value) {
        // The flag separates an absent value from an empty one and keeps neighbours apart: a debit
        // column X without a credit column feeds 1, X, 0, the reverse 0, 1, X.
        add(value.has_value());
        if (value) add(*value);
    }
};

}  // namespace

// A field may be fed in here only if operator== compares it, or equal profiles could hash
// differently. A new field left out costs extra collisions but not correctness.
std::size_t std::hash<mossbridge::ImportProfile>::operator()(const mossbridge::ImportProfile& p) const noexcept {
    using mossbridge::rawValue;
    using mossbridge::SignConvention;
    using mossbridge::HeaderlessShape;
    HashCombiner h;
    h.add(p.id);
    h.add(p.name);
    h.add(p.accountType ? std::optional<std::string_view>(rawValue(*p.accountType)) : std::nullopt);
    h.add(p.hasHeader);
    h.add(p.requiredHeaders);
    h.add(p.forbiddenHeaders);
    h.add(p.headerlessColumns);
    h.add(rawValue(p.headerlessShape));
    h.add(p.dateColumn);
    h.add(p.postedDateColumn);
    h.add(p.descriptionColumn);
    h.add(p.merchantColumn);
    h.add(p.categoryColumn);
    h.add(p.amountColumn);
    h.add(p.debitColumn);
    h.add(p.creditColumn);
    h.add(rawValue(p.signConvention));
    h.add(p.statusColumn);
    h.add(p.pendingValues);
    h.add(p.checkNumberColumn);
    h.add(p.cardNumberColumn);
    h.add(p.cardholderColumn);
    h.add(p.dateLayout ? std::optional<std::string_view>(rawValue(*p.dateLayout)) : std::nullopt);
    h.add(p.isBuiltIn);
    h.add(p.currencyColumn);
    h.add(p.currency);
    h.add(p.externalIDColumn);
    h.add(p.fileNameHints);
    return h.seed;
}
