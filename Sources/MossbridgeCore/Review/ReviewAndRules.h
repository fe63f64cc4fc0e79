#pragma once

// What the Review queue and the rule editor show, computed from a ledger value
// on demand: the Review groups, the pending charges that may never post, the
// preview of a rule being written and the rules the household's own filings
// suggest.
//
// What these computations keep true:
//  1. Nothing is stored or cached between calls: every answer is a function of
//     the ledger value (and the arguments) it is given, and the ledger is
//     never changed. Screens call them again whenever they are drawn.
//  2. Merchant keys and core words come from the process-wide cache of
//     readings (`MerchantText::read`, directly or through a matcher), each
//     distinct bank text read once per call. Where only the normal form is
//     tested (the rule preview, a suggestion's reach), the text is normalised
//     afresh, which costs a fifth of fetching a cached reading.
//  3. Every list comes out in a fixed order that does not depend on the
//     visiting order of the ledger's maps, so two calls on one ledger give
//     equal results.
//  4. Amounts in different currencies are never added together: a Review
//     group holds members of one currency only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Ledger/Ledger.h"
#include "Records/Models.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

// The transactions of the Review queue that share one bank-text key, one
// direction and one currency, decided together.
struct ReviewGroup {
    // "in|" or "out|" and the merchant key. When the key's members in that
    // direction are in more than one currency, each currency has its own group
    // and "|" and the currency code end the id ("out|CAFE ROMA|EUR").
    std::string id;
    std::string key;                  // the merchant key every member shares
    std::string displayName;          // the learned merchant's name, else the title-cased key
    std::string example;              // the latest member's bank text, as the bank wrote it
    std::vector<UUID> transactionIDs; // date ascending, then id text
    Cents total = 0;                  // negative for money out; in `currency`
    LocalDate firstDate;
    LocalDate lastDate;
    bool isMoneyIn = false;
    std::optional<Suggestion> suggestion;  // only when every member carries this one
    std::optional<UUID> merchantID;        // only when exactly one merchant appears among the members
    std::vector<std::string> accountNames; // each once, ascending text order
    std::string currency;                  // the members' currency: the unit of `total`

    std::size_t count() const { return transactionIDs.size(); }

    auto fields() const {
        return std::tie(id, key, displayName, example, transactionIDs, total, firstDate, lastDate, isMoneyIn,
                        suggestion, merchantID, accountNames, currency);
    }
    MOSSBRIDGE_RECORD_VALUE(ReviewGroup)
};

namespace ReviewQueue {

// Groups of the active transactions whose review waits for the user.
std::vector<ReviewGroup> groups(const Ledger& ledger);
// Groups of the active transactions the on-device model filed that the user has
// not checked yet.
std::vector<ReviewGroup> aiFiledGroups(const Ledger& ledger);
// The groups of the given transactions (in any order), with accounts and
// merchants from `ledger`. Most members first, then the larger total in
// magnitude, then id text.
std::vector<ReviewGroup> makeGroups(const std::vector<LedgerTransaction>& transactions, const Ledger& ledger);
std::vector<ReviewGroup> makeGroups(const std::vector<SharedTransaction>& transactions, const Ledger& ledger);

// Active pending charges that may never post: more than 14 days old on
// `today` (the ledger's time zone), or dated at least 5 days before the last
// date of another bank file of the same account. Copies, date ascending, then
// id text.
std::vector<LedgerTransaction> stalePending(const Ledger& ledger, LocalDate today);

}  // namespace ReviewQueue

// How many of a draft rule's matches one rule above it catches first.
struct RuleShadow {
    std::string name;
    std::int64_t count = 0;

    auto fields() const { return std::tie(name, count); }
    MOSSBRIDGE_RECORD_VALUE(RuleShadow)
};

// What a rule being written would do if it were saved at its place in the
// order of rules.
struct RulePreview {
    std::vector<UUID> matchingIDs;   // every active transaction the draft matches
    std::vector<UUID> changingIDs;   // matches the draft would file differently
    std::vector<UUID> confirmedIDs;  // matches the user filed by hand: left as they are
    std::vector<RuleShadow> shadowedBy;  // rules above that catch matches first, by name

    // The id lists follow the transactions by date, then id text. A draft with
    // the id of a saved rule stands in for it; `position` is its place among
    // the other rules (absent counts as 0, past the end means last). A
    // switched-off draft is previewed as if it were on.
    static RulePreview compute(const Rule& rule, const Ledger& ledger,
                               std::optional<std::size_t> position = std::nullopt);

    auto fields() const { return std::tie(matchingIDs, changingIDs, confirmedIDs, shadowedBy); }
    MOSSBRIDGE_RECORD_VALUE(RulePreview)
};

// A user rule that would file the way the user has filed several
// transactions by hand, where nothing files them so today.
struct RuleSuggestion {
    std::string id;       // the hand filings' group key, "|", the pattern
    std::string pattern;  // upper-case words of normalised bank text
    std::optional<std::string> merchantName;
    TransactionKind kind = TransactionKind::unknown;
    std::optional<UUID> categoryID;
    std::vector<UUID> exampleIDs;   // the hand filings nothing files so, ascending id text
    std::int64_t matchCount = 0;    // active transactions whose normalised text contains the pattern
    std::vector<UUID> conflictIDs;  // confirmed ones among them filed otherwise, ascending id text

    // A new, enabled contains-text rule for every account and direction, named
    // "<Capitalised Pattern> → <merchant, else category name, else kind label>",
    // created at `now`.
    Rule makeRule(const std::optional<std::string>& categoryName, Date now, const UUID& newID = UUID::random()) const;

    auto fields() const {
        return std::tie(id, pattern, merchantName, kind, categoryID, exampleIDs, matchCount, conflictIDs);
    }
    MOSSBRIDGE_RECORD_VALUE(RuleSuggestion)
};

namespace RuleSuggester {

// The suggestions the ledger's hand filings support: most examples first,
// then pattern text. Empty when there is nothing to propose.
std::vector<RuleSuggestion> suggestions(const Ledger& ledger);

}  // namespace RuleSuggester

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::ReviewGroup)
MOSSBRIDGE_RECORD_HASH(mossbridge::RuleShadow)
MOSSBRIDGE_RECORD_HASH(mossbridge::RulePreview)
MOSSBRIDGE_RECORD_HASH(mossbridge::RuleSuggestion)
