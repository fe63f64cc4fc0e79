#pragma once

// The whole household ledger in memory, as one value.
//
// The runtime owns one ledger; a screen copies it, runs one operation on the copy, saves the copy with the
// operation's `LedgerDelta`, and only then adopts it. A copy that was not saved is dropped. Every operation is a
// member that mutates the ledger it is called on and returns the delta naming the records it created, changed or
// removed; operations never throw (ids that name no record are skipped) unless their own area says otherwise.
//
// What the ledger keeps true:
//  1. Copying costs the same whatever the ledger's size: each of the twelve collections is shared between copies
//     and cloned (as references to its records, never the records) only when a copy first writes to it; the
//     maps clone only the shard written, so one edit of a ten-year ledger copies a few hundred references.
//  2. A change to one copy never shows in another: records are immutable once stored, and every write replaces
//     a record with a new one in the writer's own storage.
//  3. The key of each merchant and transaction is the record's `id`, and the key of each model filing is its
//     `key`: the maps derive the key from the record, so no operation can store one under another's key.
//  4. `changes`, the undo log, is oldest first, holds at most `maximumUndoSteps` entries, and its dates rise
//     strictly from first to last. The store gives the log back sorted by date, so `record` dates a new step
//     after the newest one even when the clock went back or two steps share one instant.
//  5. `budgets` holds at most one budget per category (`setBudget` keeps it so).
//  6. `profiles` holds saved layouts only, none marked built-in; `allProfiles` adds the built-in ones.
//  7. Every record an operation writes or removes is marked in the delta it returns, under the record's kind and
//     its id text (upper-case UUID text, a layout's id, a model filing's key, or "settings"); nothing else
//     reaches the data file.
//  8. The core never reads the clock: every operation that stamps a time takes `now` from its caller.
//
// Lookups hand out pointers into the ledger's storage; a pointer stays valid until the collection it came from
// is next written (copy the record first when an operation changes that collection while holding it).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CopyOnWrite.h"
#include "FileAnalysis.h"
#include "ImportPlan.h"
#include "ImportProfile.h"
#include "LedgerDelta.h"
#include "LocalDate.h"
#include "Models.h"
#include "Money.h"
#include "UUID.h"

namespace mossbridge {

// One analysed bank file handed to the import commit: its analysis, its plan against the chosen account, and the
// lines of rows the plan held back as possible duplicates that the user chose to import all the same.
struct ImportCommitItem {
    FileAnalysis analysis;
    ImportPlan plan;
    std::set<std::int64_t> forcedLines;
};

struct TransactionIDOf {
    const UUID& operator()(const LedgerTransaction& transaction) const { return transaction.id; }
};
struct MerchantIDOf {
    const UUID& operator()(const Merchant& merchant) const { return merchant.id; }
};
struct AIFilingKeyOf {
    const std::string& operator()(const AIFiling& filing) const { return filing.key; }
};

using TransactionMap = CowMap<UUID, LedgerTransaction, TransactionIDOf>;
using MerchantMap = CowMap<UUID, Merchant, MerchantIDOf, std::hash<UUID>, 16>;
using AIFilingMap = CowMap<std::string, AIFiling, AIFilingKeyOf, std::hash<std::string>, 16>;
using SharedTransaction = std::shared_ptr<const LedgerTransaction>;

class Ledger {
public:
    static constexpr std::size_t maximumUndoSteps = 50;

    // One filing the on-device model proposes for a group of transactions; the filing is stored under `key`.
    struct AIFilingRequest {
        std::vector<UUID> ids;
        std::string key;
        std::optional<std::string> merchantName;
        TransactionKind kind = TransactionKind::unknown;
        std::optional<UUID> categoryID;
        std::string reason;
    };

    // The twelve stored collections, in the order of their record kinds. Read them freely; write them only inside
    // an operation that marks what it writes in its delta.
    CowList<Person> people;
    CowList<Account> accounts;
    CowList<LedgerCategory> categories;
    MerchantMap merchants;
    CowList<Rule> rules;                // stored order; `orderedRules` is the order of use
    TransactionMap transactions;        // superseded and voided transactions included
    CowList<ImportBatch> batches;
    CowList<Budget> budgets;
    CowList<ImportProfile> profiles;    // saved layouts only
    CowList<ChangeSet> changes;         // the undo log, oldest first
    AIFilingMap aiFilings;
    CowValue<LedgerSettings> settings;

    // An empty ledger with the default settings and no categories.
    Ledger();
    // The same with the default category list.
    static Ledger starter();

    // --- Lookups (change nothing) ---

    // The first record with the id in stored order; null for an absent id or none found.
    const LedgerCategory* category(const std::optional<UUID>& id) const;
    const Account* account(const std::optional<UUID>& id) const;
    const Person* person(const std::optional<UUID>& id) const;
    const Merchant* merchant(const std::optional<UUID>& id) const;
    const LedgerTransaction* transaction(const std::optional<UUID>& id) const;
    // Whole names compared lower-cased (Unicode default mapping, no locale, no trimming or folding).
    // The first category in stored order.
    const LedgerCategory* categoryNamed(std::string_view name) const;
    // Among merchants of that name, the one whose id text sorts first, whatever the map's order.
    const Merchant* merchantNamed(std::string_view name) const;

    // --- Derived views (computed on every read) ---

    std::vector<Rule> orderedRules() const;
    // The built-in layouts in their fixed order, then the saved ones in stored order.
    std::vector<ImportProfile> allProfiles() const;
    // Neither superseded nor voided; in no particular order.
    std::vector<SharedTransaction> activeTransactions() const;
    // Active transactions whose review is suggested or unresolved.
    std::size_t reviewCount() const;
    // Active transactions the on-device model filed that the user has not checked yet; in no particular order.
    std::vector<SharedTransaction> aiFiledUnchecked() const;
    std::set<std::string> rejectedAIKeys() const;
    // The stored model filing key that covers a bank-text key: the key itself, else the longest stored key that
    // is a whole-word beginning of it and has two words or six characters; absent when none.
    std::optional<std::string> aiFilingKey(std::string_view bankTextKey) const;

    // --- Maintenance without an undo step ---

    // Sets, changes or (for an absent or non-positive amount) removes a category's monthly budget.
    LedgerDelta setBudget(const UUID& categoryID, std::optional<Cents> monthlyAmount);
    // Replaces the saved layout with the same id where it stands, or puts a new one first; stores it as saved
    // (not built-in).
    LedgerDelta upsertProfile(ImportProfile profile);
    // Runs `body` once on the settings and marks them changed, whether or not it changed anything.
    LedgerDelta updateSettings(const std::function<void(LedgerSettings&)>& body);

    // --- Undo log ---

    // Appends a step (dated after the newest one already logged) and drops the oldest beyond the cap.
    LedgerDelta record(ChangeSet changeSet);
    std::optional<std::string> undoLabel() const;
    // Reverts the newest step and pairs transfers again; absent when the log is empty.
    std::optional<LedgerDelta> undoLastChange();

    // --- Transfer pairing ---

    // The transfer-pairing pass over the whole ledger.
    LedgerDelta pairTransfers();

    // --- Household spending assignment ---

    // The effective assignment: the hand assignment, else the inherited one, else the live default; a person who
    // is no longer in the household resolves to unassigned.
    SpendingAssignment assignment(const LedgerTransaction& transaction) const;
    // The live default of an account and card: the card's own assignment, else the account's default;
    // unassigned when the account is not in the ledger.
    SpendingAssignment defaultAssignment(const UUID& accountID, const std::optional<std::string>& cardIdentifier) const;
    std::string assignmentName(const SpendingAssignment& assignment) const;
    std::string usersLabel(const Account& account) const;
    std::vector<UUID> cardUsers(const LedgerTransaction& transaction) const;
    std::vector<std::string> cardUserNames(const LedgerTransaction& transaction) const;
    bool cardIsUndecided(const LedgerTransaction& transaction) const;
    // Sets (or, for an absent value, clears) the hand assignment of the given transactions; one undo step.
    LedgerDelta assignSpending(const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids,
                               Date now);
    // Rewrites the inherited assignment of an account's (or one card's) transactions to the live default,
    // sparing hand assignments; one undo step.
    LedgerDelta applySpendingDefault(const UUID& accountID, const std::optional<std::string>& cardIdentifier,
                                     Date now);
};

}  // namespace mossbridge
