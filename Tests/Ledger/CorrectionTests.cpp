/*
 * Exercises Ledger::correctTransaction, which replaces the date, amount and description of a
 * stored transaction and keeps a history of what they were. Most tests build the rows of withRows,
 * correct one through the `correct` wrapper, and then read the stored row, its revisions and the
 * undo step, or compare whole-ledger images. The first correction of an imported row also saves
 * the original details, and later ones add revisions without touching them. Rows that are pending,
 * voided, superseded or paired are refused with an EntryError, and the ledger stays as it was.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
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

constexpr Cents kLargest = MoneyEntries::kLargestAmount;

constexpr std::uint64_t kPurchase = 100;    // imported spending, waiting in Review with a suggestion
constexpr std::uint64_t kPaycheck = 101;    // imported income
// This row and the next two are each closed to correction by a single state; their account, date,
// amount and text are alike.
constexpr std::uint64_t kPending = 102;
constexpr std::uint64_t kVoided = 103;
constexpr std::uint64_t kSuperseded = 104;
constexpr std::uint64_t kPairedOut = 105;   // a transfer paired with kPairedIn
constexpr std::uint64_t kPairedIn = 106;
constexpr std::uint64_t kSplitPurchase = 107;

// Holds one ordinary expense, one income row, one split purchase and the kinds of row that a
// correction must refuse. Every call builds a new ledger, so one case cannot affect the next.
Ledger withRows() {
    Fixtures::LedgerBuilder builder{EntryFixtures::ledger()};
    LedgerTransaction purchase =
        Fixtures::transaction(id(kPurchase), id(I::kCard), day(2025, 2, 3), -2599, "FRESH MARKET 0042");
    purchase.kind = TransactionKind::expense;
    purchase.categoryID = id(I::kShopping);
    purchase.merchantID = id(I::kMarket);
    // The filing is still unconfirmed, with a suggestion and evidence, so a test can see a
    // correction confirm it while the category and merchant stay.
    purchase.method = MatchMethod::similar;
    purchase.review = ReviewState::suggested;
    purchase.evidence = "Looks like an earlier purchase.";
    purchase.suggestion = Suggestion{"Fresh Market", id(I::kGroceries), TransactionKind::expense, MatchMethod::similar,
                                     "Similar text"};
    builder.add(purchase);

    LedgerTransaction paycheck =
        Fixtures::transaction(id(kPaycheck), id(I::kChecking), day(2025, 2, 1), 250000, "ACME PAYROLL");
    paycheck.kind = TransactionKind::income;
    paycheck.categoryID = id(I::kSalary);
    builder.add(paycheck);

    LedgerTransaction pending = Fixtures::transaction(id(kPending), id(I::kCard), day(2025, 2, 4), -500, "CAFE");
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = Fixtures::transaction(id(kVoided), id(I::kCard), day(2025, 2, 4), -500, "CAFE");
    voided.voided = true;
    LedgerTransaction superseded = Fixtures::transaction(id(kSuperseded), id(I::kCard), day(2025, 2, 4), -500, "CAFE");
    superseded.supersededBy = id(kPurchase);
    LedgerTransaction out = Fixtures::transaction(id(kPairedOut), id(I::kChecking), day(2025, 2, 5), -9000, "PAYMENT");
    LedgerTransaction in = Fixtures::transaction(id(kPairedIn), id(I::kCard), day(2025, 2, 5), 9000, "THANK YOU");
    for (LedgerTransaction* side : {&out, &in}) {
        side->kind = TransactionKind::transfer;
        side->method = MatchMethod::transferPair;
        side->review = ReviewState::automatic;
    }
    out.transferPairID = in.id;
    in.transferPairID = out.id;

    LedgerTransaction split =
        Fixtures::transaction(id(kSplitPurchase), id(I::kCard), day(2025, 2, 6), -10000, "BIG BOX STORE");
    split.kind = TransactionKind::expense;
    split.categoryID = id(I::kShopping);
    // The parts of -6000 and -4000 make up the full -10000, so a corrected total of -9000 no
    // longer fits them, while a new date or text does.
    split.splits = std::vector<TransactionSplit>{{id(201), id(I::kGroceries), -6000, "food"},
                                                 {id(202), id(I::kShopping), -4000, ""}};
    builder.add(pending).add(voided).add(superseded).add(out).add(in).add(split);
    return builder.build();
}

// Passes two different times: `second` stamps the revision and a moment 1000 later stamps the undo
// step. With 10 the revision gets 10 and the step 1010, so a mix-up of the two shows. The default
// reason serves tests that do not look at it.
LedgerDelta correct(Ledger& ledger, std::uint64_t n, LocalDate date, Cents amount, std::string_view description,
                    std::string_view reason = "Bank typo", double second = 0) {
    return ledger.correctTransaction(id(n), date, amount, description, reason, Fixtures::now(second),
                                     Fixtures::now(second + 1000));
}

TEST(CorrectionTests, FirstCorrectionKeepsTheBankDetailsAndConfirmsWithoutRefiling) {
    Ledger ledger = withRows();
    const LedgerTransaction original = ledger.transactions.at(id(kPurchase));
    // The description and the reason both have whitespace around them, because the two are treated
    // differently: the description is stored trimmed, the reason as typed.
    const LedgerDelta delta =
        correct(ledger, kPurchase, day(2025, 2, 2), -2499, "  Fresh Market\n", "  Receipt says 24.99 ", 10);

    LedgerTransaction expected = original;
    expected.date = day(2025, 2, 2);
    expected.amount = -2499;
    expected.rawDescription = "Fresh Market";
    expected.originalDetails = TransactionDetails{day(2025, 2, 3), -2599, "FRESH MARKET 0042"};
    expected.review = ReviewState::confirmed;
    expected.method = MatchMethod::manual;
    expected.suggestion.reset();
    // Of the three spaces, one belongs to the fixed prefix and two to the start of the reason,
    // which is not trimmed.
    expected.evidence = "Corrected by you:   Receipt says 24.99 ";

    const LedgerTransaction& stored = ledger.transactions.at(id(kPurchase));
    ASSERT_TRUE(stored.revisions.has_value());
    ASSERT_EQ(stored.revisions->size(), 1u);
    const TransactionRevision& revision = stored.revisions->front();
    EXPECT_EQ(revision.changedAt, Fixtures::now(10));
    EXPECT_EQ(revision.before, (TransactionDetails{day(2025, 2, 3), -2599, "FRESH MARKET 0042"}));
    EXPECT_EQ(revision.after, (TransactionDetails{day(2025, 2, 2), -2499, "Fresh Market"}));
    EXPECT_EQ(revision.reason, "  Receipt says 24.99 ") << "the reason exactly as entered";
    // The stored revision is put into the expected row because its id is not known beforehand; its
    // other fields were checked above.
    expected.revisions = std::vector<TransactionRevision>{revision};
    EXPECT_EQ(stored, expected) << "kind, category, merchant and fingerprint stay";

    const ChangeSet& step = ledger.changes.back();
    EXPECT_EQ(step.label, "Correct transaction");
    EXPECT_EQ(step.date, Fixtures::now(1010)) << "the undo step takes the current time, not the revision's";
    EXPECT_EQ(step.before, std::vector<LedgerTransaction>{original});
    EXPECT_TRUE(step.createdTransactionIDs.empty());
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 1u);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(kPurchase)));
    EXPECT_TRUE(delta.isChanged(RecordKind::change, step.id));
}

TEST(CorrectionTests, KeepsTheWholeHistoryAcrossCorrectionsAndUndoesThemOneByOne) {
    Ledger ledger = withRows();
    // Holds the ledger before each correction: at the start, after the first and after the second.
    // The state after the third is not stored, since the first undo leads away from it.
    std::vector<EntryFixtures::LedgerImage> states{image(ledger)};
    correct(ledger, kPurchase, day(2025, 2, 2), -2599, "FRESH MARKET 0042", "Wrong day", 1);
    states.push_back(image(ledger));
    correct(ledger, kPurchase, day(2025, 2, 2), -2499, "FRESH MARKET 0042", "Receipt total", 2);
    states.push_back(image(ledger));
    correct(ledger, kPurchase, day(2025, 2, 2), -2499, "Fresh Market", "Readable name", 3);

    const LedgerTransaction& stored = ledger.transactions.at(id(kPurchase));
    EXPECT_EQ(stored.originalDetails, (TransactionDetails{day(2025, 2, 3), -2599, "FRESH MARKET 0042"}))
        << "what the bank said before the first correction";
    ASSERT_TRUE(stored.revisions.has_value());
    const std::vector<TransactionRevision>& revisions = *stored.revisions;
    ASSERT_EQ(revisions.size(), 3u);
    EXPECT_EQ(revisions[0].reason, "Wrong day");
    EXPECT_EQ(revisions[1].reason, "Receipt total");
    EXPECT_EQ(revisions[2].reason, "Readable name");
    EXPECT_EQ(revisions[0].before, *stored.originalDetails);
    // Starts at 1 because each revision is compared with the one before it: the details must form
    // an unbroken chain. The times follow the index, so revision 1 was made at second 2.
    for (std::size_t i = 1; i < revisions.size(); ++i) {
        EXPECT_EQ(revisions[i].before, revisions[i - 1].after) << "revision " << i;
        EXPECT_NE(revisions[i].id, revisions[i - 1].id);
        EXPECT_EQ(revisions[i].changedAt, Fixtures::now(static_cast<double>(i + 1)));
    }
    EXPECT_EQ(revisions[2].after, (TransactionDetails{day(2025, 2, 2), -2499, "Fresh Market"}));
    EXPECT_EQ(stored.evidence, "Corrected by you: Readable name");

    // Each undo must land on the last stored state, so the images are used up from the back: three
    // states, three undos, ending at the ledger withRows built. The label is asserted first so
    // that the test stops if a correction left no step of its own.
    while (!states.empty()) {
        ASSERT_EQ(ledger.undoLabel(), "Correct transaction");
        ledger.undoLastChange();
        EXPECT_TRUE(image(ledger) == states.back()) << "after undoing down to " << states.size() - 1;
        states.pop_back();
    }
}

// Original details hold what a bank reported, so an entry made by hand has none, even after a
// correction. The earlier amount of 3000 is still kept, in the revision, and the entry keeps its
// source.
TEST(CorrectionTests, HandMadeEntriesNeverGetBankDetails) {
    for (bool openingBalance : {false, true}) {
        SCOPED_TRACE(openingBalance ? "opening cash" : "manual entry");
        Ledger ledger = EntryFixtures::ledger();
        ledger.addManualTransaction(id(I::kWallet), day(2025, 1, 1), 3000, "Cash", TransactionKind::expense,
                                    id(I::kGroceries), "", openingBalance, Fixtures::now());
        const UUID entry = EntryFixtures::createdByLastStep(ledger).at(0);
        ledger.correctTransaction(entry, day(2025, 1, 1), 3500, "Cash", "Counted again", Fixtures::now(1),
                                  Fixtures::now(2));
        const LedgerTransaction& stored = ledger.transactions.at(entry);
        EXPECT_EQ(stored.originalDetails, std::nullopt);
        ASSERT_TRUE(stored.revisions.has_value());
        ASSERT_EQ(stored.revisions->size(), 1u);
        EXPECT_EQ(stored.revisions->front().before.amount, 3000);
        EXPECT_EQ(stored.entrySource,
                  openingBalance ? TransactionEntrySource::openingBalance : TransactionEntrySource::manual);
    }
}

TEST(CorrectionTests, ASplitSurvivesADateChangeButNotANewAmount) {
    const struct {
        const char* name;
        LocalDate date;
        Cents amount;
        const char* description;
        bool splitKept;
    } kCases[] = {
        {"date only", day(2025, 2, 7), -10000, "BIG BOX STORE", true},
        {"description only", day(2025, 2, 6), -10000, "Big Box", true},
        {"amount", day(2025, 2, 6), -9000, "BIG BOX STORE", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withRows();
        // Copied by value before the correction; a reference to the stored field would show the
        // new state, and the comparison would prove nothing.
        const auto splitBefore = ledger.transactions.at(id(kSplitPurchase)).splits;
        correct(ledger, kSplitPurchase, c.date, c.amount, c.description);
        const auto& splits = ledger.transactions.at(id(kSplitPurchase)).splits;
        EXPECT_EQ(splits, c.splitKept ? splitBefore : std::nullopt);
    }
}

TEST(CorrectionTests, ACorrectionThatChangesNothingRecordsNothing) {
    const struct {
        const char* name;
        const char* description;
    } kCases[] = {
        {"same text", "FRESH MARKET 0042"},
        {"same text after trimming", " FRESH MARKET 0042 \n"},
    };
    // A reason by itself is no correction: each case passes a new reason with unchanged details.
    // The comparison is made after trimming, so the second text counts as equal, and neither a
    // revision nor an undo step is added.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withRows();
        const EntryFixtures::LedgerImage before = image(ledger);
        const LedgerDelta delta = correct(ledger, kPurchase, day(2025, 2, 3), -2599, c.description, "A new reason");
        EXPECT_TRUE(delta.isEmpty());
        EXPECT_TRUE(image(ledger) == before);
    }
    // Letter case is a real change.
    Ledger ledger = withRows();
    EXPECT_FALSE(correct(ledger, kPurchase, day(2025, 2, 3), -2599, "Fresh Market 0042").isEmpty());
}

TEST(CorrectionTests, AcceptsEitherSignForSpendingAndTheLargestAmounts) {
    // The sign rule depends on the kind of row. Spending may turn from -2599 into 500, as money
    // back, whereas income has to stay positive: 1 passes here and -500 is refused in the next
    // test.
    const struct {
        const char* name;
        std::uint64_t transaction;
        Cents amount;
    } kCases[] = {
        {"spending corrected to money back", kPurchase, 500},
        {"largest money out", kPurchase, -kLargest},
        {"largest money in", kPurchase, kLargest},
        {"largest income", kPaycheck, kLargest},
        {"one cent of income", kPaycheck, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withRows();
        correct(ledger, c.transaction, day(2025, 2, 3), c.amount, "Corrected");
        EXPECT_EQ(ledger.transactions.at(id(c.transaction)).amount, c.amount);
    }
}

TEST(CorrectionTests, RefusesWithItsSentenceAndChangesNothing) {
    // The cases also fix the order of the checks: whether the row can be corrected, then the
    // amount, the description and the reason. A pending row with amount 0 and blank texts is
    // refused as unavailable; amount 0 with a blank description is refused for the amount; a blank
    // description with a blank reason is refused for the description. Changing that order would
    // change which refusal is reported.
    const struct {
        const char* name;
        Case expected;
        EntryFixtures::Entry entry;
    } kCases[] = {
        {"not in the ledger", Case::unavailable, [](Ledger& l) { return correct(l, 999, day(2025, 2, 3), -100, "x"); }},
        {"voided", Case::unavailable, [](Ledger& l) { return correct(l, kVoided, day(2025, 2, 3), -100, "x"); }},
        {"superseded", Case::unavailable, [](Ledger& l) { return correct(l, kSuperseded, day(2025, 2, 3), -100, "x"); }},
        {"pending", Case::unavailable, [](Ledger& l) { return correct(l, kPending, day(2025, 2, 3), -100, "x"); }},
        {"paired money out", Case::unavailable, [](Ledger& l) { return correct(l, kPairedOut, day(2025, 2, 3), -100, "x"); }},
        {"paired money in", Case::unavailable, [](Ledger& l) { return correct(l, kPairedIn, day(2025, 2, 3), 100, "x"); }},
        {"unavailable, checked before the amount", Case::unavailable,
         [](Ledger& l) { return correct(l, kPending, day(2025, 2, 3), 0, "", ""); }},
        {"zero amount, checked before the blank description", Case::amount,
         [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), 0, " "); }},
        {"one cent beyond the largest money out", Case::amount,
         [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), -kLargest - 1, "x"); }},
        {"one cent beyond the largest money in", Case::amount,
         [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), kLargest + 1, "x"); }},
        {"most negative 64-bit amount", Case::amount,
         [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), std::numeric_limits<Cents>::min(), "x"); }},
        {"income corrected to money out", Case::amount,
         [](Ledger& l) { return correct(l, kPaycheck, day(2025, 2, 3), -500, "x"); }},
        {"blank description, checked before the reason", Case::description,
         [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), -100, " \n\t", " "); }},
        {"reason of spaces", Case::reason,
         [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), -100, "x", "   "); }},
        {"empty reason", Case::reason, [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), -100, "x", ""); }},
        {"reason of line breaks", Case::reason,
         [](Ledger& l) { return correct(l, kPurchase, day(2025, 2, 3), -100, "x", "\n\r\n"); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withRows();
        expectRefused(ledger, c.expected, c.entry);
    }
}

TEST(CorrectionTests, BothSidesOfACashMoveAreClosedToCorrection) {
    Ledger ledger = EntryFixtures::ledger();
    // With no bank row named, the move creates both sides and pairs them, which closes them to
    // correction like any other pair: changing one amount to 5000 would leave it out of step with
    // the other side's 4000.
    ledger.moveCash(id(I::kWallet), id(I::kChecking), day(2025, 3, 3), 4000, std::nullopt, Fixtures::now());
    const EntryFixtures::LedgerImage before = image(ledger);
    for (const UUID& side : EntryFixtures::createdByLastStep(ledger)) {
        try {
            ledger.correctTransaction(side, day(2025, 3, 3), 5000, "Cash", "More", Fixtures::now(), Fixtures::now());
            // Reached only if no exception was thrown. The failure does not end the loop, so the
            // second side is still tried.
            ADD_FAILURE() << "a cash-move side was corrected";
        } catch (const EntryError& error) {
            EXPECT_EQ(error.which(), Case::unavailable);
        }
    }
    EXPECT_TRUE(image(ledger) == before);
}

}  // namespace
}  // namespace mossbridge
