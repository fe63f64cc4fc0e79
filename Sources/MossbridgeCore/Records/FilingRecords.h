#pragma once

// What the system has learned or been told about filing: merchants learned
// from the user, the on-device model's filings, and the user's rules.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Records/FilingModels.h"
#include "Records/ModelsJSON.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

struct Merchant {
    UUID id;
    std::string name;
    std::optional<UUID> categoryID;
    std::optional<TransactionKind> kind;
    // The merchant keys of bank text that lead to this merchant.
    std::vector<std::string> keys;
    // The user chose the name; tidying names leaves it alone.
    bool nameLocked = false;
    // The names the merchant went by before: its own before a rename or tidying, and those of the merchants merged
    // into it (with theirs). A name from outside (a model's answer, a rule, the bank's text) that no merchant bears
    // any more finds the merchant that once bore it (`Ledger::merchantKnownAs`). Oldest first; none bears the
    // merchant's current name in other letter case. Stored only when there is one, so a file written before reads
    // as a merchant that never changed its name.
    std::vector<std::string> formerNames{};

    // Keeps `former` among the former names, unless it is the current name or already kept (both ignoring case).
    void keepFormerName(std::string_view former);
    // Takes the current name out of the former names, after the merchant took back a name it once bore.
    void dropCurrentFromFormerNames();

    auto fields() const { return std::tie(id, name, categoryID, kind, keys, nameLocked, formerNames); }
    MOSSBRIDGE_RECORD_VALUE(Merchant)
};

// A filing the on-device model made for one merchant key; the key is its
// identity and its record id.
struct AIFiling {
    std::string key;
    std::optional<std::string> merchantName;
    std::optional<UUID> categoryID;
    TransactionKind kind = TransactionKind::unknown;
    std::string reason;
    Date date;
    // The user overrode the filing; it is no longer used.
    bool rejected = false;

    const std::string& id() const { return key; }

    auto fields() const { return std::tie(key, merchantName, categoryID, kind, reason, date, rejected); }
    MOSSBRIDGE_RECORD_VALUE(AIFiling)
};

enum class TextMatch { contains, startsWith, exact, regex };

template <>
struct EnumTraits<TextMatch> {
    static constexpr std::string_view kTypeName = "text match";
    static constexpr std::array<std::pair<TextMatch, std::string_view>, 4> kCases{{
        {TextMatch::contains, "contains"},
        {TextMatch::startsWith, "startsWith"},
        {TextMatch::exact, "exact"},
        {TextMatch::regex, "regex"},
    }};
};

// "contains", "starts with", "is exactly", "matches pattern".
std::string_view label(TextMatch match);

enum class AmountDirection { any, moneyIn, moneyOut };

template <>
struct EnumTraits<AmountDirection> {
    static constexpr std::string_view kTypeName = "amount direction";
    static constexpr std::array<std::pair<AmountDirection, std::string_view>, 3> kCases{{
        {AmountDirection::any, "any"},
        {AmountDirection::moneyIn, "moneyIn"},
        {AmountDirection::moneyOut, "moneyOut"},
    }};
};

// "Money in or out", "Money in only", "Money out only".
std::string_view label(AmountDirection direction);
// `any` allows every amount; `moneyIn` only above zero, `moneyOut` only below.
constexpr bool allows(AmountDirection direction, Cents amount) {
    switch (direction) {
    case AmountDirection::any:
        return true;
    case AmountDirection::moneyIn:
        return amount > 0;
    case AmountDirection::moneyOut:
        return amount < 0;
    }
    return false;
}

struct Rule {
    UUID id;
    std::string name;
    bool isEnabled = true;
    TextMatch match = TextMatch::contains;
    // Tested against a transaction's normalised bank text.
    std::string pattern;
    // Empty means every account.
    std::vector<UUID> accountIDs;
    AmountDirection direction = AmountDirection::any;
    std::optional<Cents> minimumAmount;
    std::optional<Cents> maximumAmount;
    std::optional<std::string> merchantName;
    std::optional<TransactionKind> kind;
    std::optional<UUID> categoryID;
    Date createdAt;

    // Whether the rule sets anything: a merchant name that is not blank
    // (tabs and space separators trimmed, line breaks kept), a kind or a
    // category.
    bool hasOutcome() const;

    auto fields() const {
        return std::tie(id, name, isEnabled, match, pattern, accountIDs, direction, minimumAmount, maximumAmount,
                        merchantName, kind, categoryID, createdAt);
    }
    MOSSBRIDGE_RECORD_VALUE(Rule)
};

Json toJSON(const Merchant& merchant);
Json toJSON(const AIFiling& filing);
// Exactly `dumpJSON(toJSON(value))`, appended to `out`.
void appendJSON(std::string& out, const Merchant& merchant);
void appendJSON(std::string& out, const AIFiling& filing);
Json toJSON(const Rule& rule);
// Tolerant: only "id" and "name" are required.
template <>
Merchant fromJSON<Merchant>(const Json& json);
// Strict.
template <>
AIFiling fromJSON<AIFiling>(const Json& json);
// Strict.
template <>
Rule fromJSON<Rule>(const Json& json);

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::Merchant)
MOSSBRIDGE_RECORD_HASH(mossbridge::AIFiling)
MOSSBRIDGE_RECORD_HASH(mossbridge::Rule)
