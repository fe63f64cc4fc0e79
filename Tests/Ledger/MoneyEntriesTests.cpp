/*
 * Checks money entered by hand: the error type whose sentence is also its identity, and
 * addManualTransaction for ordinary entries and for opening cash in a wallet. Tests of entries
 * start from a fresh fixture ledger, add an entry, and read back the stored transaction, the undo
 * step at the end of ledger.changes and the returned delta, which have to agree. Entries that must
 * be refused are handed to expectRefused as functions, together with the error case they should
 * raise. The undo test compares an image of the ledger taken before an entry with one taken after
 * undoing it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "EntryFixtures.h"
#include "Ledger/MoneyEntries.h"

namespace mossbridge {
namespace {

using EntryFixtures::expectRefused;
using EntryFixtures::image;
using Fixtures::day;
using Fixtures::id;
using I = EntryFixtures::IDs;
using Case = EntryError::Case;

// The limit holds for both signs: the tests accept this amount and its negative, and refuse one
// cent beyond either.
constexpr Cents kLargest = MoneyEntries::kLargestAmount;
// This value has no positive counterpart in the same type, so a range check that first negated it
// or took its absolute value would overflow. It stands in the refusal table for that reason.
constexpr Cents kMostNegative = std::numeric_limits<Cents>::min();

// ---- EntryError ----

TEST(EntryErrorTests, EachCaseCarriesItsSentenceAndIsFoundByIt) {
    const struct {
        const char* name;
        Case which;
        const char* sentence;
    } kCases[] = {
        {"account", Case::account, "Choose an active account in the same currency."},
        {"amount", Case::amount, "Enter a nonzero amount with no more than two decimal places."},
        {"description", Case::description, "Enter a person, business, or description."},
        {"category", Case::category, "Choose a category that matches spending or income."},
        {"unavailable", Case::unavailable, "This transaction can no longer be changed."},
        {"transfer", Case::transfer,
         "Choose an unpaired, posted transaction with the opposite amount in the other account."},
        {"splits", Case::splits,
         "Use at least two spending parts, with the same direction, that add up exactly to the transaction."},
        {"reason", Case::reason, "Add a brief reason for this correction."},
    };
    // Ties the table to the list of cases, so a case added to EntryError without a row here fails
    // at once.
    ASSERT_EQ(std::size(kCases), EntryError::kAllCases.size());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const EntryError error(c.which);
        // Wrapped in a string so that the text is compared and not two pointers.
        EXPECT_EQ(std::string(error.what()), c.sentence);
        EXPECT_EQ(error.rawValue(), c.sentence);
        EXPECT_EQ(error.errorDescription(), c.sentence);
        // The sentence works as the raw value, so rewording one changes what fromRawValue accepts
        // as well as what the user reads.
        const std::optional<EntryError> found = EntryError::fromRawValue(c.sentence);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->which(), c.which);
        EXPECT_EQ(std::hash<EntryError>()(*found), std::hash<EntryError>()(error));
    }
}

TEST(EntryErrorTests, OnlyTheExactSentenceMakesAnError) {
    // The first four are the sentence of the reason case with one small change: a blank at either
    // end, a lower-case first letter, a missing full stop. None may match, so the lookup neither
    // trims nor ignores case. The short name of the case and an empty text do not count either.
    const char* kTexts[] = {
        "Add a brief reason for this correction. ",
        " Add a brief reason for this correction.",
        "add a brief reason for this correction.",
        "Add a brief reason for this correction",
        "reason",
        "",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(EntryError::fromRawValue(text).has_value());
    }
}

TEST(EntryErrorTests, IsCaughtAsARuntimeErrorWithTheSentence) {
    try {
        // Thrown as EntryError and caught by reference to its base class, so code that knows only
        // std::runtime_error still gets the full sentence from what().
        throw EntryError::splits();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "Use at least two spending parts, with the same direction, that add up exactly to the "
                     "transaction.");
    }
}

// ---- Manual transactions ----

LedgerDelta addExpense(Ledger& ledger, Cents amount, std::string_view description = "Farmers market") {
    // Only the amount and the description vary. The sign is the caller's business, and spending is
    // passed as a negative amount.
    return ledger.addManualTransaction(id(I::kWallet), day(2025, 3, 5), amount, description,
                                       TransactionKind::expense, id(I::kGroceries), "", false, Fixtures::now());
}

TEST(ManualEntryTests, StoresTheEntryWithEveryFieldAndOneUndoStep) {
    Ledger ledger = EntryFixtures::ledger();
    // The description and the note both carry blanks at their ends on purpose: the description is
    // stored trimmed, the note exactly as typed.
    const LedgerDelta delta =
        ledger.addManualTransaction(id(I::kWallet), day(2025, 3, 5), -1250, "  Farmers market\n",
                                    TransactionKind::expense, id(I::kGroceries), " apples ", false, Fixtures::now(7));

    ASSERT_EQ(ledger.transactions.size(), 1u);
    const LedgerTransaction& stored = *ledger.transactions.begin();

    // The id and the fingerprint are made afresh for each entry, so they are taken from the stored
    // record and the fingerprint is checked separately below. The other fields are spelled out,
    // and comparing whole records also catches a value set in a field nobody expected.
    LedgerTransaction expected(stored.id, id(I::kWallet), std::nullopt, 0, day(2025, 3, 5), std::nullopt, -1250,
                               "USD", "Farmers market", std::nullopt, std::nullopt, std::nullopt,
                               TransactionStatus::posted, stored.fingerprint, 1);
    expected.kind = TransactionKind::expense;
    expected.categoryID = id(I::kGroceries);
    expected.method = MatchMethod::manual;
    expected.evidence = "Manually entered by you.";
    expected.review = ReviewState::confirmed;
    expected.note = " apples ";
    // Nobody passes this in: it follows from the account. This wallet gives Alex, while the travel
    // wallet, which has no users, gives a shared assignment in the next test.
    expected.inheritedAssignment = SpendingAssignment::person(id(I::kAlex));
    expected.entrySource = TransactionEntrySource::manual;
    EXPECT_EQ(stored, expected);

    // A result of 0 from rfind with start 0 means the text begins with the prefix. The prefix is 7
    // characters long, so substr(7) is the UUID after it.
    ASSERT_EQ(stored.fingerprint.rfind("manual:", 0), 0u);
    const std::optional<UUID> fingerprintID = UUID::parse(stored.fingerprint.substr(7));
    ASSERT_TRUE(fingerprintID.has_value());
    EXPECT_EQ(stored.fingerprint.substr(7), fingerprintID->text()) << "upper-case UUID text";
    // The fingerprint has a UUID of its own, so the record's id cannot be read out of it.
    EXPECT_NE(*fingerprintID, stored.id);

    ASSERT_EQ(ledger.changes.size(), 1u);
    const ChangeSet& step = ledger.changes.back();
    EXPECT_EQ(step.label, "Add manual transaction");
    EXPECT_EQ(step.date, Fixtures::now(7));
    EXPECT_EQ(step.createdTransactionIDs, std::vector<UUID>{stored.id});
    // The entry changed nothing that existed before and created nothing but the transaction, so
    // undo has only that one record to take out.
    EXPECT_TRUE(step.before.empty() && step.merchantsBefore.empty() && step.createdMerchantIDs.empty() &&
                step.createdRuleIDs.empty() && step.createdAIFilingKeys.empty() && step.aiFilingsBefore.empty());

    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 1u);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, stored.id));
    EXPECT_EQ(delta.changedCount(RecordKind::change), 1u);
    EXPECT_TRUE(delta.isChanged(RecordKind::change, step.id));
    // Walks every kind of record, so an entry that also touched an account, a merchant or the
    // settings would show up here. Deletions are checked outside the condition because they must
    // be zero for transactions and undo steps too.
    for (RecordKind kind : kAllRecordKinds) {
        if (kind != RecordKind::transaction && kind != RecordKind::change) {
            EXPECT_EQ(delta.changedCount(kind), 0u) << rawValue(kind);
        }
        EXPECT_EQ(delta.deletedCount(kind), 0u) << rawValue(kind);
    }
}

TEST(ManualEntryTests, OpeningCashIsAnUncategorisedTransferWhateverKindAndCategoryArePassed) {
    Ledger ledger = EntryFixtures::ledger();
    // Income and the salary category are passed on purpose. The opening flag overrides both, so
    // that cash already in hand is not counted as income.
    ledger.addManualTransaction(id(I::kTravelWallet), day(2025, 1, 1), 20000, "Cash on hand",
                                TransactionKind::income, id(I::kSalary), "", true, Fixtures::now());
    ASSERT_EQ(ledger.transactions.size(), 1u);
    const LedgerTransaction& stored = *ledger.transactions.begin();
    EXPECT_EQ(stored.kind, TransactionKind::transfer);
    EXPECT_EQ(stored.categoryID, std::nullopt);
    EXPECT_EQ(stored.entrySource, TransactionEntrySource::openingBalance);
    EXPECT_EQ(stored.evidence, "Cash already on hand when tracking started; not income.");
    EXPECT_EQ(stored.method, MatchMethod::manual);
    EXPECT_EQ(stored.review, ReviewState::confirmed);
    EXPECT_EQ(stored.transferPairID, std::nullopt);
    EXPECT_EQ(stored.inheritedAssignment, SpendingAssignment::shared()) << "a wallet without users is shared";
    EXPECT_EQ(ledger.undoLabel(), "Add opening cash");
}

TEST(ManualEntryTests, AcceptsTheBoundaryAmountsAndBothSignsOfSpending) {
    // Spending may have either sign, a positive amount being money back, whereas the income rows
    // are positive because income as money out is refused. The table of refusals below continues
    // one cent past these limits.
    const struct {
        const char* name;
        TransactionKind kind;
        std::uint64_t category;
        Cents amount;
    } kCases[] = {
        {"largest money out", TransactionKind::expense, I::kGroceries, -kLargest},
        {"largest money back", TransactionKind::expense, I::kGroceries, kLargest},
        {"spending refund", TransactionKind::expense, I::kGroceries, 1000},
        {"one cent spent", TransactionKind::expense, I::kGroceries, -1},
        {"largest income", TransactionKind::income, I::kSalary, kLargest},
        {"one cent income", TransactionKind::income, I::kSalary, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = EntryFixtures::ledger();
        ledger.addManualTransaction(id(I::kChecking), day(2025, 3, 5), c.amount, "Entry", c.kind, id(c.category),
                                    "", false, Fixtures::now());
        ASSERT_EQ(ledger.transactions.size(), 1u);
        EXPECT_EQ(ledger.transactions.begin()->amount, c.amount);
        EXPECT_EQ(ledger.transactions.begin()->kind, c.kind);
    }
}

// One entry as the refusal table writes it: account and category by fixture number (0 for no category).
LedgerDelta enter(Ledger& ledger, std::uint64_t account, Cents amount, std::string_view description,
                  TransactionKind kind, std::uint64_t category, bool openingBalance = false) {
    const std::optional<UUID> categoryID = category == 0 ? std::nullopt : std::optional<UUID>(id(category));
    return ledger.addManualTransaction(id(account), day(2025, 3, 5), amount, description, kind, categoryID, "",
                                       openingBalance, Fixtures::now());
}

constexpr TransactionKind kExpense = TransactionKind::expense;
constexpr TransactionKind kIncome = TransactionKind::income;
constexpr TransactionKind kTransfer = TransactionKind::transfer;

TEST(ManualEntryTests, RefusesBadInputWithItsSentenceAndChangesNothing) {
    // Several rows break more than one rule and so fix the order of the checks: account, then
    // amount, then description, and only then the opening-cash rules or the kind and category. The
    // archived account with a zero amount must report the account, and the blank description with
    // a transfer kind and no category must report the description. A change in that order changes
    // which sentence the user sees.
    const struct {
        const char* name;
        Case expected;
        EntryFixtures::Entry entry;
    } kCases[] = {
        {"unknown account", Case::account,
         [](Ledger& l) { return enter(l, 99, -100, "x", kExpense, I::kGroceries); }},
        {"archived account, checked before the zero amount", Case::account,
         [](Ledger& l) { return enter(l, I::kArchivedChecking, 0, "x", kExpense, I::kGroceries); }},
        {"zero amount", Case::amount,
         [](Ledger& l) { return enter(l, I::kChecking, 0, "x", kExpense, I::kGroceries); }},
        {"one cent beyond the largest money out", Case::amount,
         [](Ledger& l) { return enter(l, I::kChecking, -kLargest - 1, "x", kExpense, I::kGroceries); }},
        {"one cent beyond the largest money in", Case::amount,
         [](Ledger& l) { return enter(l, I::kChecking, kLargest + 1, "x", kIncome, I::kSalary); }},
        {"most negative 64-bit amount", Case::amount,
         [](Ledger& l) { return enter(l, I::kChecking, kMostNegative, "x", kExpense, I::kGroceries); }},
        {"zero opening cash, checked before the mode", Case::amount,
         [](Ledger& l) { return enter(l, I::kWallet, 0, "Cash", kTransfer, 0, true); }},
        {"blank description, checked before kind and category", Case::description,
         [](Ledger& l) { return enter(l, I::kChecking, -100, " \n\t\u00a0\u3000", kTransfer, 0); }},
        {"empty description", Case::description,
         [](Ledger& l) { return enter(l, I::kChecking, -100, "", kExpense, I::kGroceries); }},
        {"negative opening cash", Case::unavailable,
         [](Ledger& l) { return enter(l, I::kWallet, -500, "Cash", kTransfer, 0, true); }},
        {"opening cash into a checking account", Case::unavailable,
         [](Ledger& l) { return enter(l, I::kChecking, 500, "Cash", kTransfer, 0, true); }},
        {"opening cash into an archived wallet", Case::account,
         [](Ledger& l) { return enter(l, I::kArchivedWallet, 500, "Cash", kTransfer, 0, true); }},
        {"transfer kind", Case::category,
         [](Ledger& l) { return enter(l, I::kChecking, -100, "x", kTransfer, I::kGroceries); }},
        {"unknown kind", Case::category,
         [](Ledger& l) { return enter(l, I::kChecking, -100, "x", TransactionKind::unknown, I::kGroceries); }},
        {"no category", Case::category,
         [](Ledger& l) { return enter(l, I::kChecking, -100, "x", kExpense, 0); }},
        {"category not in the ledger", Case::category,
         [](Ledger& l) { return enter(l, I::kChecking, -100, "x", kExpense, 98); }},
        {"income category for spending", Case::category,
         [](Ledger& l) { return enter(l, I::kChecking, -100, "x", kExpense, I::kSalary); }},
        {"spending category for income", Case::category,
         [](Ledger& l) { return enter(l, I::kChecking, 100, "x", kIncome, I::kGroceries); }},
        {"income as money out", Case::category,
         [](Ledger& l) { return enter(l, I::kChecking, -1000, "x", kIncome, I::kSalary); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own ledger, so an entry wrongly accepted in one row cannot affect the
        // next.
        Ledger ledger = EntryFixtures::ledger();
        addExpense(ledger, -300);  // an earlier step, so an unwanted second one would show
        // The entry is passed as a function because expectRefused has to make the call itself in
        // order to see the error.
        expectRefused(ledger, c.expected, c.entry);
    }
}

TEST(ManualEntryTests, AWalletTakesOneActiveOpeningCash) {
    // Kept as a lambda because the same entry is made three times: accepted, refused while the
    // first is active, and accepted again after that one is voided.
    auto open = [](Ledger& l) {
        return l.addManualTransaction(id(I::kWallet), day(2025, 1, 1), 5000, "Cash on hand", TransactionKind::transfer,
                                      std::nullopt, "", true, Fixtures::now());
    };
    Ledger ledger = EntryFixtures::ledger();
    open(ledger);
    expectRefused(ledger, Case::unavailable, open);

    // Another wallet's opening cash is no obstacle.
    ledger.addManualTransaction(id(I::kTravelWallet), day(2025, 1, 1), 700, "Cash on hand",
                                TransactionKind::transfer, std::nullopt, "", true, Fixtures::now());

    // Once the first is voided, a new one is accepted.
    const UUID first = ledger.changes[0].createdTransactionIDs.at(0);
    // The flag is set directly on the record, which stays in the ledger. What blocks a second
    // opening cash is an active one, not the mere presence of a record.
    ledger.transactions.update(first, [](LedgerTransaction& t) { t.voided = true; });
    EXPECT_NO_THROW(open(ledger));
    // The wallet now holds two opening entries of 5000, one of them voided, so the balance is 5000
    // and not 10000. The 700 belongs to the other wallet and does not count here.
    EXPECT_EQ(ledger.cashBalance(id(I::kWallet), std::nullopt), 5000);
}

TEST(ManualEntryTests, IdenticalEntriesGetTheirOwnIdsAndFingerprints) {
    Ledger ledger = EntryFixtures::ledger();
    // Both entries agree in account, day, amount and text, as two real purchases can. A
    // fingerprint worked out from those fields would be the same for both, so it has to come from
    // something unique to each entry.
    addExpense(ledger, -1250);
    addExpense(ledger, -1250);
    ASSERT_EQ(ledger.transactions.size(), 2u);
    std::unordered_set<std::string> fingerprints;
    std::unordered_set<UUID> ids;
    for (const LedgerTransaction& t : ledger.transactions) {
        fingerprints.insert(t.fingerprint);
        ids.insert(t.id);
    }
    EXPECT_EQ(fingerprints.size(), 2u);
    EXPECT_EQ(ids.size(), 2u);
}

TEST(ManualEntryTests, UndoTakesTheEntryOutAgain) {
    for (bool openingBalance : {false, true}) {
        SCOPED_TRACE(openingBalance ? "opening cash" : "manual entry");
        Ledger ledger = EntryFixtures::ledger();
        // An earlier entry stays in the ledger, so that undo is seen to take back the last step
        // alone. The image is taken after it.
        addExpense(ledger, -300);
        const EntryFixtures::LedgerImage before = image(ledger);
        // The same arguments serve both rounds: 4000 is valid as a spending refund and as opening
        // cash, and in the second round the kind and category are ignored.
        ledger.addManualTransaction(id(I::kWallet), day(2025, 3, 6), 4000, "Entry", TransactionKind::expense,
                                    id(I::kGroceries), "", openingBalance, Fixtures::now(60));
        // Read while the step is still the last one in the log, since undoing takes that step
        // away.
        const UUID created = EntryFixtures::createdByLastStep(ledger).at(0);

        const std::optional<LedgerDelta> undo = ledger.undoLastChange();
        ASSERT_TRUE(undo.has_value());
        EXPECT_TRUE(undo->isDeleted(RecordKind::transaction, created));
        EXPECT_TRUE(image(ledger) == before);
    }
}

TEST(ManualEntryTests, AFullUndoLogDropsItsOldestStepInTheSameDelta) {
    Ledger ledger = EntryFixtures::ledger();
    // Fills the log exactly to its limit of 50 steps, with amounts from -100 to -149, so nothing
    // has been dropped yet.
    for (int n = 0; n < 50; ++n) addExpense(ledger, -100 - n);
    // Its id has to be kept now, because the next entry removes this step from the log.
    const UUID oldest = ledger.changes.front().id;
    // One call adds a transaction and a step and drops the oldest step. Its delta has to name the
    // dropped step as deleted, or it would not account for everything that changed in the ledger.
    const LedgerDelta delta = addExpense(ledger, -999);
    EXPECT_TRUE(delta.isDeleted(RecordKind::change, oldest));
    EXPECT_EQ(delta.deletedCount(RecordKind::change), 1u);
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 1u);
    EXPECT_EQ(ledger.changes.size(), 50u);
    EXPECT_EQ(ledger.transactions.size(), 51u) << "dropping a step keeps the entry it made";
}

}  // namespace
}  // namespace mossbridge
