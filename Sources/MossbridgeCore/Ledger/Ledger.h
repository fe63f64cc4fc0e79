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
//     maps clone their table of shards and only the shards written, and their shards stay small however large
//     the ledger grows, so one edit of a ten-year ledger copies a few thousand references.
//  2. A change to one copy never shows in another: records are immutable once stored, and every write replaces
//     a record with a new one in the writer's own storage.
//  3. The key of each merchant and transaction is the record's `id`, and the key of each model filing is its
//     `key`: the maps derive the key from the record, so no operation can store one under another's key.
//  4. `changes`, the undo log, is oldest first, holds at most `maximumUndoSteps` entries, and its dates rise
//     strictly from first to last. The store gives the log back sorted by date, so `record` dates a new step
//     after the newest one even when the clock went back or two steps share one instant.
//  5. `budgets` holds at most one budget per category (`setBudget` keeps it so). A budget `setBudget` makes takes
//     its category's id, so a budget emptied and set again is the same record (one of an older file keeps its own).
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
#include <unordered_map>
#include <vector>

#include "Import/FileAnalysis.h"
#include "Import/ImportPlan.h"
#include "Import/ImportProfile.h"
#include "Ledger/ImportCommit.h"
#include "Ledger/LedgerDelta.h"
#include "Records/DataNote.h"
#include "Records/Models.h"
#include "Values/CopyOnWrite.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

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

// How the user says a Zelle payment counts (ZelleActivity.h).
enum class ZelleChoice;

// What the last transfer-pairing run read from each shard of the transactions (LedgerPairing.cpp).
struct PairingScan;

// The active transactions the on-device model filed and the user has not checked yet, each with its bank-text
// key, shard by shard of the transactions, as `Ledger::scanModelFiled` last read them. A shard whose handle still
// equals the map's own holds exactly the records it held then, so only the shards written since are read again.
struct ModelFiledScan {
    struct Entry {
        SharedTransaction transaction;
        std::string key;  // `MerchantText::read(rawDescription).key`
    };
    struct Shard {
        TransactionMap::ShardHandle handle;
        std::vector<Entry> entries;
    };
    std::vector<std::shared_ptr<const Shard>> shards;
};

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

    // Not stored: what the last pairing run read from each shard of `transactions`, so that the next run reads
    // again only the shards written since. Shared by copies like the collections, never changed in place.
    std::shared_ptr<const PairingScan> pairingScan;
    // Not stored: what the last `scanModelFiled` read, kept the same way.
    std::shared_ptr<const ModelFiledScan> modelFiledScan;
    // Not stored: each merchant merged into another in this ledger's run of changes (since it was read), with the
    // merchant it went into, so that a change asked for with the merchant a screen showed before the merge finds the
    // one that holds its rows now (`merchantNow`). Shared by copies, never changed in place.
    std::shared_ptr<const std::unordered_map<UUID, UUID>> mergedMerchants;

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
    // The merchant `id` names now: its record while the ledger holds it, else the one it was merged into (through
    // every merge since); null for an absent id and for a merchant gone otherwise.
    const Merchant* merchantNow(const std::optional<UUID>& id) const;
    const LedgerTransaction* transaction(const std::optional<UUID>& id) const;
    // Whole names compared lower-cased (Unicode default mapping, no locale, no trimming or folding).
    // The first category in stored order.
    const LedgerCategory* categoryNamed(std::string_view name) const;
    // Among merchants of that name, the one whose id text sorts first, whatever the map's order.
    const Merchant* merchantNamed(std::string_view name) const;
    // The merchant that once bore the name (`Merchant::formerNames`: renamed, tidied or merged away): the one that lost
    // it last, since a merchant keeping a name takes it from every other (Ledger/FormerNames.h); where a file written
    // before still holds it on several, the one whose id text sorts first. Null when none did.
    const Merchant* merchantFormerlyNamed(std::string_view name) const;
    // The merchant a name from outside stands for (a model's answer or filing, a rule, the bank's text, a suggestion):
    // the one that bears it (`merchantNamed`), else the one that bore it before a rename, tidying or merge (through
    // every later one, since a merchant keeps the former names of those merged into it); null when neither, and only
    // then is a merchant of that name made. A name the user types is looked up by `merchantNamed` alone: typing a name
    // merged or renamed away makes a merchant of it again, as asked.
    const Merchant* merchantKnownAs(std::string_view name) const;
    // The id of a merchant a change makes under `name`: drawn for that name (`UUID::randomFor`), so that the change
    // made again over another ledger gives the merchant the same id whatever else it makes there first.
    static UUID newMerchantID(std::string_view name);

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
    // `aiFiledUnchecked` with each one's bank-text key, reading again only the shards of the transactions written
    // since the last call; keeps what it read in `modelFiledScan`. A rejection of a model filing reads it instead of
    // walking every transaction.
    std::shared_ptr<const ModelFiledScan> scanModelFiled();
    // The stored model filing key that covers a bank-text key: the key itself, else the longest stored key that
    // is a whole-word beginning of it and has two words or six characters; absent when none.
    std::optional<std::string> aiFilingKey(std::string_view bankTextKey) const;

    // --- Maintenance without an undo step ---

    // Sets, changes or (for an absent or non-positive amount) removes a category's monthly budget; a new budget's id
    // is its category's.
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
    // Reads what the pairing pass needs (the candidates by amount, the links) without changing anything, so that
    // the first edit after a load does not read the whole ledger. The next pass still judges every stored link,
    // as a pass without it would. Does nothing when a pass has already read the ledger.
    void preparePairing();

    // --- Import commit and undo, re-matching, user filing (LedgerImport.cpp, LedgerMatching.cpp,
    //     LedgerFiling.cpp) ---

    // Saves analysed, planned files, one batch per usable item: new rows, posted forms of pending charges
    // (which supersede them), forced possible duplicates; then re-files everything it saved and pairs transfers.
    // Records no undo step. Every item gets an outcome: imported with its batch, or passed over with the reason.
    // Each item is let go of as soon as its rows are made into transactions, so that items handed over (moved)
    // free the file's text and rows before the filing of a large import needs the room.
    ImportCommitResult commitImport(std::vector<ImportCommitItem> items, Date importedAt);
    // Takes one transaction out of its transfer pair (a pairing filing the user never confirmed goes back to
    // Review) and marks it changed in `delta`; the other side is left to the caller. Nothing for an unknown id.
    void unpair(const UUID& id, LedgerDelta& delta);
    // Takes back one whole import: its batch, its transactions and the cash-wallet entries paired with them, the
    // undo steps that touch them and its kept lines; brings back the pending charges it had superseded.
    LedgerDelta undoImport(const UUID& batchID);

    // Files the given transactions again through a matcher built from the ledger as it is now (superseded,
    // voided and confirmed ones are left alone), creates the merchants the matcher names, and pairs transfers.
    // An empty set files nothing but still pairs.
    LedgerDelta rematch(const std::set<UUID>& ids);
    // The same, appending the id of every merchant the run created to `createdMerchantIDs`, for undoable
    // callers that must be able to take those merchants back.
    LedgerDelta rematch(const std::set<UUID>& ids, std::vector<UUID>& createdMerchantIDs);
    // The same over every transaction of the ledger.
    LedgerDelta rematchAll();

    // The user's own filing of the listed transactions: kind, category (none for transfer and unknown) and,
    // when a name is given, the merchant that bears it (created when none does: a name typed is taken as typed, also
    // one a merchant went by before; `merchantNamed`, not `merchantKnownAs`). With `remember`, the
    // merchant learns their bank-text keys and the open transactions those keys cover are filed again. A model
    // filing the user overrides is rejected. Always records exactly one undo step, dated `now`.
    LedgerDelta classify(const std::vector<UUID>& ids, const std::optional<std::string>& merchantName,
                         TransactionKind kind, const std::optional<UUID>& categoryID, bool remember,
                         std::string label, Date now);
    // The same with the merchant given by its record, whatever its name: none when the ledger does not hold it.
    LedgerDelta classifyUnder(const std::vector<UUID>& ids, const UUID& merchantID, TransactionKind kind,
                              const std::optional<UUID>& categoryID, bool remember, std::string label, Date now);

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

    // --- Model filings, review actions, rule, merchant, people and account maintenance, report-note
    //     acknowledgements and categories (LedgerAI.cpp, LedgerReview.cpp, LedgerMaintenance.cpp,
    //     LedgerCategories.cpp) ---
    //
    // The undoable ones record at most one step, dated `now` (the caller's clock), whose before-images hold
    // each record as it was before the call, once; maintenance records no step. Re-filing goes through
    // `rematch`: every transaction for rule, merchant and people maintenance and category deletion, only the
    // transactions concerned for the others.

    // Stores each model answer under its key (a filing the user rejected is never replaced) and files the
    // open transactions those keys cover again. An answer that names a merchant by a name it went by before is
    // stored under the name it bears (`merchantKnownAs`). One step, "Filed by On-Device AI (<count>)", whenever an
    // answer was stored; none otherwise.
    LedgerDelta fileByAI(const std::vector<AIFilingRequest>& requests, Date now);
    // Keeps the listed unchecked model filings as the user's own: one `classify` step per distinct filing, in
    // ascending order of the filing text. Other ids are passed over.
    LedgerDelta confirmAIFiled(const std::vector<UUID>& ids, Date now);

    // Renames learned merchants the user did not name to the proposed names, one after another, each keeping the
    // name it had; a name another merchant bears or went by, or a blank one, is passed over. One step when anything
    // was renamed; its undo puts each merchant back as it was, without the name it kept.
    LedgerDelta tidyMerchantNames(const std::vector<std::pair<UUID, std::string>>& renames, Date now);
    // Files the listed transactions as their suggestions say: one `classify` step per distinct suggestion, under
    // the merchant the suggested name stands for (`merchantKnownAs`).
    LedgerDelta approveSuggestions(const std::vector<UUID>& ids, bool remember, Date now);
    // Puts a proposed filing on the listed transactions that need review; not undoable.
    LedgerDelta setSuggestion(const Suggestion& suggestion, const std::string& evidence, const std::vector<UUID>& ids);
    // One step when the note changed.
    LedgerDelta setNote(const std::string& note, const UUID& id, Date now);
    // Removes (`voided` true) or restores transactions; removing one side of a transfer pair unpairs the other.
    // One step under `label` when a transaction changed.
    LedgerDelta setVoided(bool voided, const std::vector<UUID>& ids, std::string label, Date now);
    // Drops the filing of the listed transactions and lets the matcher file them again; always one step.
    LedgerDelta resetToAutomatic(const std::vector<UUID>& ids, Date now);

    // Rules and built-in rule switches. `applyNow` re-files every transaction afterwards.
    LedgerDelta addRule(Rule rule, bool atTop, bool applyNow);
    LedgerDelta updateRule(Rule rule, bool applyNow);
    LedgerDelta deleteRule(UUID id, bool applyNow);
    LedgerDelta setRuleOrder(const std::vector<UUID>& ids, bool applyNow);
    LedgerDelta setBuiltInRule(const std::string& builtInRuleID, bool enabled);
    // Merchants. Renaming to a name another merchant bears merges into that merchant; a blank name changes
    // nothing, here and in `updateMerchant`. A renamed merchant keeps the name it had, and the merchant another is
    // merged into keeps that one's names (`Merchant::formerNames`). Ids that name records are taken by value, so an
    // id read from the ledger itself stays valid while the record it came from is replaced or removed.
    LedgerDelta renameMerchant(UUID id, std::string_view name);
    LedgerDelta mergeMerchants(UUID source, UUID target);
    LedgerDelta updateMerchant(Merchant merchant, bool applyNow);
    LedgerDelta pruneUnusedMerchants();

    // People (re-file every transaction) and accounts (never re-file). `deleteAccount` is absent, and changes
    // nothing, while any transaction belongs to the account.
    LedgerDelta upsertPerson(Person person);
    LedgerDelta deletePerson(UUID id);
    LedgerDelta upsertAccount(Account account);
    std::optional<LedgerDelta> deleteAccount(UUID id);

    // Report-note acknowledgements: account marks and dismissed note keys.
    LedgerDelta acknowledge(const std::vector<DataNote::Acknowledgement>& acknowledgements);
    LedgerDelta showAllReportNotes();
    std::size_t acknowledgedNoteCount() const;
    // Categories. Deleting moves what used the category to `replacement`, or, without one, sends its
    // transactions back to Review; then every transaction is re-filed.
    LedgerDelta upsertCategory(LedgerCategory category);
    LedgerDelta deleteCategory(UUID id, std::optional<UUID> replacement);

    // --- Hand-made entries (MoneyEntries.h; MoneyEntries*.cpp) ---
    //
    // Each checks all of its input before it changes anything and throws `EntryError` (EntryError.h) on the first
    // problem, leaving the ledger exactly as it was; each accepted entry records one undo step dated `now`, except
    // a correction that changes nothing, which returns an empty delta. Amounts are cents, negative for money out.

    // A manual spending or income entry in an active account, or (with `openingBalance`) a cash wallet's opening
    // cash, stored as a transfer without a category; `kind` and `categoryID` are ignored for opening cash.
    LedgerDelta addManualTransaction(const UUID& accountID, LocalDate date, Cents amount,
                                     std::string_view description, TransactionKind kind,
                                     const std::optional<UUID>& categoryID, std::string_view note,
                                     bool openingBalance, Date now);
    // Cash into a wallet from a bank account (positive `amount`, seen from the wallet) or out of it into the bank
    // (negative). The bank's side is created on `date`, or, when `existingBankTransactionID` names the bank's own
    // withdrawal or deposit, that transaction is linked instead and its date is used; nothing is searched for.
    LedgerDelta moveCash(const UUID& walletID, const UUID& bankAccountID, LocalDate date, Cents amount,
                         const std::optional<UUID>& existingBankTransactionID, Date now);
    // Changes a transaction's date, amount and description, keeping the history: the bank's details before the
    // first correction, and one revision stamped `now` per correction. `currentTime` dates the undo step.
    LedgerDelta correctTransaction(const UUID& id, LocalDate date, Cents amount, std::string_view description,
                                   std::string_view reason, Date now, Date currentTime);
    // Divides a spending transaction across spending categories; no parts removes the split.
    LedgerDelta splitTransaction(const UUID& id, const std::vector<TransactionSplit>& parts, Date now);
    // The sum of an account's posted transactions that are neither superseded nor voided, through a date when
    // one is given (that day included).
    Cents cashBalance(const UUID& accountID, const std::optional<LocalDate>& through) const;

    // --- Zelle treatments (ZelleActivity.h; LedgerZelle.cpp) ---

    // Files the listed transactions by a treatment: the treatment's kind, and either the given category or the
    // treatment's fixed one, found by name within its group or created (not undoable) in the next colour slot
    // of that group. The filing itself is `classify`'s, with its one undo step.
    LedgerDelta classifyZelle(const std::vector<UUID>& ids, const std::optional<std::string>& merchantName,
                              ZelleChoice choice, const std::optional<UUID>& categoryID, bool remember,
                              std::string label, Date now);

private:
    // `classify` once its merchant is chosen (`chosen`, made by the call when `createdChosen`); `delta` and
    // `createdMerchantIDs` hold what choosing it made.
    LedgerDelta fileChosen(const std::vector<UUID>& ids, const std::optional<UUID>& chosen, bool createdChosen,
                           TransactionKind kind, const std::optional<UUID>& categoryID, bool remember,
                           std::string label, Date now, LedgerDelta delta, std::vector<UUID> createdMerchantIDs);
    // The pairing pass's reading of the ledger, from what the last one read; keeps it in `pairingScan` and puts
    // in `linked` the links the pass must judge.
    std::shared_ptr<const PairingScan> readPairingScan(std::vector<UUID>& linked);
};

}  // namespace mossbridge
