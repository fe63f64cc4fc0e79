/*
 * Turns merchants, on-device filings and rules into JSON and back, and keeps a merchant's list of
 * former names consistent with its current one. Merchants and filings can be written either as a
 * tree or straight to text, so each has one member list shared by both writers. Rules are written
 * only as a tree. The readers build a default record and fill it member by member, by name.
 */
#include "Records/FilingRecords.h"

#include <cassert>

#include "Values/TextUtil.h"

namespace mossbridge {

std::string_view label(TextMatch match) {
    switch (match) {
    case TextMatch::contains:
        return "contains";
    case TextMatch::startsWith:
        return "starts with";
    case TextMatch::exact:
        return "is exactly";
    case TextMatch::regex:
        return "matches pattern";
    }
    // Reached only by a value outside the enumerators. Debug builds stop here; with NDEBUG defined
    // the caller gets an empty view.
    assert(false && "unknown TextMatch");
    return {};
}

std::string_view label(AmountDirection direction) {
    switch (direction) {
    case AmountDirection::any:
        return "Money in or out";
    case AmountDirection::moneyIn:
        return "Money in only";
    case AmountDirection::moneyOut:
        return "Money out only";
    }
    assert(false && "unknown AmountDirection");
    return {};
}

// Ignores `isEnabled`, so a disabled rule can still have an outcome.
bool Rule::hasOutcome() const {
    // A missing name is treated as an empty one. A name of two spaces trims to nothing, so the
    // answer then rests on kind and category.
    if (!TextUtil::trimSpaces(merchantName.value_or(std::string())).empty()) {
        return true;
    }
    // Tests presence, not value: a kind set to `TransactionKind::unknown` still counts as an
    // outcome.
    return kind.has_value() || categoryID.has_value();
}

namespace {

// The one list of the stored members, in stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeMerchantMembers(Writer& writer, const Merchant& merchant) {
    return writer
        .put("id", merchant.id)
        .put("name", merchant.name)
        .put("categoryID", merchant.categoryID)
        .put("kind", merchant.kind)
        .put("keys", merchant.keys)
        .put("nameLocked", merchant.nameLocked);
}

}  // namespace

Json toJSON(const Merchant& merchant) {
    JSONObjectWriter writer;
    writeMerchantMembers(writer, merchant);
    // Must use the same condition and position as in appendJSON() below, or the tree and the text
    // would differ for the same merchant.
    if (!merchant.formerNames.empty()) writer.put("formerNames", merchant.formerNames);
    return writer.take();
}

void appendJSON(std::string& out, const Merchant& merchant) {
    JSONTextWriter writer(out);
    writeMerchantMembers(writer, merchant);
    if (!merchant.formerNames.empty()) writer.put("formerNames", merchant.formerNames);
    writer.finish();
}

// Compares with `name` as it is now, so after a rename this must be called once the new name is
// set; called earlier, the old name equals the current one and is dropped. As `former` is a view,
// the caller must hold a copy of the old name across that assignment.
void Merchant::keepFormerName(std::string_view former) {
    if (TextUtil::trimWhiteSpace(former).empty()) return;
    const std::string key = TextUtil::caselessKey(former);
    if (key == TextUtil::caselessKey(name)) return;
    for (const std::string& kept : formerNames) {
        // The spelling kept first wins: with "Old Cafe" in the list, "OLD CAFE" changes nothing.
        if (TextUtil::caselessKey(kept) == key) return;
    }
    // Appending keeps the list oldest first. The name is stored as given; the trimming above only
    // serves the blank test.
    formerNames.emplace_back(former);
}

void Merchant::dropCurrentFromFormerNames() {
    const std::string key = TextUtil::caselessKey(name);
    // Removes each entry that matches and leaves the rest in their order, so the list stays oldest
    // first.
    std::erase_if(formerNames, [&](const std::string& kept) { return TextUtil::caselessKey(kept) == key; });
}

namespace {

// The one list of the stored members, in stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeAIFilingMembers(Writer& writer, const AIFiling& filing) {
    return writer
        .put("key", filing.key)
        .put("merchantName", filing.merchantName)
        .put("categoryID", filing.categoryID)
        .put("kind", filing.kind)
        .put("reason", filing.reason)
        .put("date", filing.date)
        .put("rejected", filing.rejected);
}

}  // namespace

Json toJSON(const AIFiling& filing) {
    // A named variable is needed because the shared helper takes the writer by non-const
    // reference, which a temporary cannot bind to.
    JSONObjectWriter writer;
    return writeAIFilingMembers(writer, filing).take();
}

void appendJSON(std::string& out, const AIFiling& filing) {
    JSONTextWriter writer(out);
    writeAIFilingMembers(writer, filing).finish();
}

Json toJSON(const Rule& rule) {
    return JSONObjectWriter()
        .put("id", rule.id)
        .put("name", rule.name)
        .put("isEnabled", rule.isEnabled)
        .put("match", rule.match)
        .put("pattern", rule.pattern)
        .put("accountIDs", rule.accountIDs)
        .put("direction", rule.direction)
        .put("minimumAmount", rule.minimumAmount)
        .put("maximumAmount", rule.maximumAmount)
        .put("merchantName", rule.merchantName)
        .put("kind", rule.kind)
        .put("categoryID", rule.categoryID)
        .put("createdAt", rule.createdAt)
        .take();
}

template <>
Merchant fromJSON<Merchant>(const Json& json) {
    JSONObjectReader r(json);
    Merchant merchant;
    merchant.id = r.required<UUID>("id");
    merchant.name = r.required<std::string>("name");
    merchant.categoryID = r.optional<UUID>("categoryID");
    merchant.kind = r.optional<TransactionKind>("kind");
    // Absent `keys` give an empty list, which leaves the merchant with no bank text leading to it.
    merchant.keys = r.orDefault<std::vector<std::string>>("keys", {});
    merchant.nameLocked = r.orDefault("nameLocked", false);
    merchant.formerNames = r.orDefault<std::vector<std::string>>("formerNames", {});
    return merchant;
}

template <>
AIFiling fromJSON<AIFiling>(const Json& json) {
    JSONObjectReader r(json);
    AIFiling filing;
    filing.key = r.required<std::string>("key");
    filing.merchantName = r.optional<std::string>("merchantName");
    filing.categoryID = r.optional<UUID>("categoryID");
    filing.kind = r.required<TransactionKind>("kind");
    filing.reason = r.required<std::string>("reason");
    filing.date = r.required<Date>("date");
    filing.rejected = r.required<bool>("rejected");
    return filing;
}

template <>
Rule fromJSON<Rule>(const Json& json) {
    JSONObjectReader r(json);
    Rule rule;
    rule.id = r.required<UUID>("id");
    rule.name = r.required<std::string>("name");
    rule.isEnabled = r.required<bool>("isEnabled");
    rule.match = r.required<TextMatch>("match");
    rule.pattern = r.required<std::string>("pattern");
    rule.accountIDs = r.required<std::vector<UUID>>("accountIDs");
    rule.direction = r.required<AmountDirection>("direction");
    // The two bounds are read independently, so a rule may have either, both or neither.
    rule.minimumAmount = r.optional<Cents>("minimumAmount");
    rule.maximumAmount = r.optional<Cents>("maximumAmount");
    rule.merchantName = r.optional<std::string>("merchantName");
    rule.kind = r.optional<TransactionKind>("kind");
    rule.categoryID = r.optional<UUID>("categoryID");
    rule.createdAt = r.required<Date>("createdAt");
    return rule;
}

}  // namespace mossbridge
