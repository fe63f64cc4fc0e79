/*
 * Checks splitting a spending transaction into parts, and the cash balance of an account. The
 * split tests build a ledger with one row per situation, send a list of parts through a small
 * helper, and then compare the stored row, the returned delta and the recorded change, or the
 * whole ledger image when the split is refused. An empty list of parts goes through the same call
 * and removes a split. Ledgers are built anew for each case, so no case sees the edits of another.
 * The balance tests mix rows that count with rows that do not, and check the date limit and the
 * upper bound of the sum.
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

constexpr std::uint64_t kReceipt = 100;  // −100.00 spending on the card, in Review with a suggestion
constexpr std::uint64_t kRefund = 101;   // +30.00 spending (money back)
constexpr std::uint64_t kPaycheck = 102;
constexpr std::uint64_t kTransfer = 103;
constexpr std::uint64_t kUnfiled = 104;  // kind unknown, needs review
constexpr std::uint64_t kPending = 105;
constexpr std::uint64_t kVoided = 106;
constexpr std::uint64_t kSuperseded = 107;
constexpr std::uint64_t kPaired = 108;   // spending, but paired (only in `withHalfPairedRow`)

// Rows share account, date and text, so they differ only in amount, kind and whatever a caller
// sets afterwards. A refusal can then be traced to that one difference.
LedgerTransaction row(std::uint64_t n, Cents amount, TransactionKind kind) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(I::kCard), day(2025, 2, 3), amount, "BIG BOX STORE");
    t.kind = kind;
    return t;
}

// The receipt carries a category, evidence, a method and a suggestion, so a test can see which of
// them a split keeps and which it replaces. The pending, voided and superseded rows are spending
// of -10000 with a single field changed, which makes that field the reason for their refusal.
Ledger withRows() {
    LedgerTransaction receipt = row(kReceipt, -10000, TransactionKind::expense);
    receipt.categoryID = id(I::kShopping);
    receipt.method = MatchMethod::similar;
    receipt.review = ReviewState::suggested;
    receipt.evidence = "Looks like an earlier purchase.";
    receipt.suggestion = Suggestion{"Big Box", id(I::kShopping), TransactionKind::expense, MatchMethod::similar, "x"};
    LedgerTransaction pending = row(kPending, -10000, TransactionKind::expense);
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = row(kVoided, -10000, TransactionKind::expense);
    voided.voided = true;
    LedgerTransaction superseded = row(kSuperseded, -10000, TransactionKind::expense);
    superseded.supersededBy = id(kReceipt);

    Fixtures::LedgerBuilder builder{EntryFixtures::ledger()};
    builder.add(receipt)
        .add(row(kRefund, 3000, TransactionKind::expense))
        .add(row(kPaycheck, 10000, TransactionKind::income))
        .add(row(kTransfer, -10000, TransactionKind::transfer))
        .add(row(kUnfiled, -10000, TransactionKind::unknown))
        .add(pending)
        .add(voided)
        .add(superseded);
    return builder.build();
}

// The same with a spending row that names a transfer partner. Pairing would undo such a half-link, so only the
// refusal test, which never pairs, uses it.
Ledger withHalfPairedRow() {
    LedgerTransaction paired = row(kPaired, -10000, TransactionKind::expense);
    // The paycheck does not name this row back, so the link exists on one side only. Kind and
    // amount match an ordinary spending row, leaving the link as the only obstacle.
    paired.transferPairID = id(kPaycheck);
    Fixtures::LedgerBuilder builder{withRows()};
    builder.add(paired);
    return builder.build();
}

// The number becomes the part's own id, so using it twice in one list gives duplicate ids, which
// one refusal case relies on.
TransactionSplit part(std::uint64_t n, Cents amount, std::uint64_t category = I::kGroceries) {
    return TransactionSplit{id(n), id(category), amount, ""};
}

// `count` parts of the given category that add up to `total`, the remainder on the last.
std::vector<TransactionSplit> evenParts(std::size_t count, Cents total, std::uint64_t firstID = 300) {
    std::vector<TransactionSplit> parts;
    const Cents each = total / static_cast<Cents>(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Division drops the fraction, so the last part takes what is left. For -10000 in 51
        // parts, 50 parts are -196 (-9800 together) and the last is -200, so the list still adds
        // up exactly.
        const Cents amount = i + 1 == count ? total - each * static_cast<Cents>(count - 1) : each;
        parts.push_back(part(firstID + i, amount));
    }
    return parts;
}

// Changes the ledger in place and throws EntryError when refused. An empty list asks for the split
// to be removed.
LedgerDelta split(Ledger& ledger, std::uint64_t n, std::vector<TransactionSplit> parts) {
    return ledger.splitTransaction(id(n), parts, Fixtures::now(3));
}

TEST(SplitTests, StoresThePartsAndConfirmsTheTransaction) {
    Ledger ledger = withRows();
    // Taken as a copy before the split, because the stored row is about to change and both the
    // expected row and the undo record are compared with its old state.
    const LedgerTransaction original = ledger.transactions.at(id(kReceipt));
    const std::vector<TransactionSplit> parts{
        {id(301), id(I::kGroceries), -6000, "food"},
        {id(302), id(I::kShopping), -4000, ""},
    };
    const LedgerDelta delta = ledger.splitTransaction(id(kReceipt), parts, Fixtures::now(3));

    // Starting from the old row and changing four fields makes the comparison fail if the split
    // touches anything else.
    LedgerTransaction expected = original;
    expected.splits = parts;
    expected.review = ReviewState::confirmed;
    expected.method = MatchMethod::manual;
    expected.suggestion.reset();
    EXPECT_EQ(ledger.transactions.at(id(kReceipt)), expected) << "amount, category and evidence stay";

    const ChangeSet& step = ledger.changes.back();
    EXPECT_EQ(step.label, "Split transaction");
    EXPECT_EQ(step.date, Fixtures::now(3));
    // The change keeps the row as it was before the split, suggestion included.
    EXPECT_EQ(step.before, std::vector<LedgerTransaction>{original});
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 1u);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(kReceipt)));
    EXPECT_TRUE(delta.isChanged(RecordKind::change, step.id));
}

// Parts must share the sign of the transaction: negative for spending, positive for the 3000
// refund (1000 + 2000). Several parts may use the same category, and a part may be as small as one
// cent. Fifty parts is the largest list accepted; the refusal test below shows that 51 is too
// many.
TEST(SplitTests, AcceptsWhatAddsUpInTheTransactionsDirection) {
    const struct {
        const char* name;
        std::uint64_t transaction;
        std::vector<TransactionSplit> parts;
    } kCases[] = {
        {"two parts", kReceipt, {part(1, -6000), part(2, -4000, I::kShopping)}},
        {"fifty parts", kReceipt, evenParts(50, -10000)},
        {"refund in positive parts", kRefund, {part(1, 1000), part(2, 2000)}},
        {"parts sharing the transaction's own category", kReceipt,
         {part(1, -5000, I::kShopping), part(2, -5000, I::kShopping)}},
        {"one part of nearly all", kReceipt, {part(1, -9999), part(2, -1)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withRows();
        split(ledger, c.transaction, c.parts);
        EXPECT_EQ(ledger.transactions.at(id(c.transaction)).splits, c.parts);
    }
}

// Apart from the short, over and overflow cases, each list adds up to the transaction exactly, so
// only the named rule can refuse it. For example, -11000 + 1000 is -10000, but the second part has
// the wrong sign. In the overflow case the two halves reach the lowest 64-bit value exactly and
// the final -1 goes past it, so the sum has to be checked rather than left to overflow.
TEST(SplitTests, RefusesPartsThatDoNotMakeUpTheTransaction) {
    const struct {
        const char* name;
        std::uint64_t transaction;
        std::vector<TransactionSplit> parts;
    } kCases[] = {
        {"one cent short", kReceipt, {part(1, -6000), part(2, -3999)}},
        {"one cent over", kReceipt, {part(1, -6000), part(2, -4001)}},
        {"a single part", kReceipt, {part(1, -10000)}},
        {"fifty-one parts", kReceipt, evenParts(51, -10000)},
        {"a part of zero", kReceipt, {part(1, -10000), part(2, 0)}},
        {"a part in the wrong direction", kReceipt, {part(1, -11000), part(2, 1000)}},
        {"a negative part of a refund", kRefund, {part(1, 4000), part(2, -1000)}},
        {"an income category", kReceipt, {part(1, -6000), part(2, -4000, I::kSalary)}},
        {"a category not in the ledger", kReceipt, {part(1, -6000), part(2, -4000, 98)}},
        {"two parts with one id", kReceipt, {part(1, -6000), part(1, -4000)}},
        {"parts whose sum overflows", kReceipt,
         {part(1, std::numeric_limits<Cents>::min() / 2), part(2, std::numeric_limits<Cents>::min() / 2),
          part(3, -1)}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withRows();
        const EntryFixtures::LedgerImage before = image(ledger);
        try {
            split(ledger, c.transaction, c.parts);
            ADD_FAILURE() << "accepted";
        } catch (const EntryError& error) {
            EXPECT_EQ(error.which(), Case::splits) << error.what();
        }
        // A refusal must leave the ledger as it was, so the image is taken just before the attempt
        // and compared after the exception.
        EXPECT_TRUE(image(ledger) == before);
    }
}

// The state of the transaction is judged before the parts. The paycheck is +10000 and the parts
// total -10000, yet the error expected is `unavailable`, not `splits`. Removing is refused for the
// same rows, although an empty list has no parts to object to.
TEST(SplitTests, RefusesTransactionsThatCannotBeSplit) {
    const struct {
        const char* name;
        std::uint64_t transaction;
    } kCases[] = {
        {"not in the ledger", 999}, {"income", kPaycheck}, {"transfer", kTransfer},
        {"unfiled, waiting in Review", kUnfiled}, {"pending", kPending}, {"voided", kVoided},
        {"superseded", kSuperseded}, {"paired", kPaired},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (bool removing : {false, true}) {
            SCOPED_TRACE(removing ? "removing" : "splitting");
            Ledger ledger = withHalfPairedRow();
            const EntryFixtures::LedgerImage before = image(ledger);
            try {
                split(ledger, c.transaction, removing ? std::vector<TransactionSplit>{} : evenParts(2, -10000));
                ADD_FAILURE() << "accepted";
            } catch (const EntryError& error) {
                EXPECT_EQ(error.which(), Case::unavailable) << error.what();
            }
            EXPECT_TRUE(image(ledger) == before);
        }
    }
}

// Splitting and removing are two separate changes, so undo runs twice: the first brings the parts
// back, the second returns to the ledger before any split.
TEST(SplitTests, NoPartsRemovesTheSplitAndUndoBringsItBack) {
    Ledger ledger = withRows();
    split(ledger, kReceipt, {part(1, -6000), part(2, -4000)});
    const EntryFixtures::LedgerImage splitState = image(ledger);

    const LedgerDelta delta = split(ledger, kReceipt, {});
    EXPECT_EQ(ledger.transactions.at(id(kReceipt)).splits, std::nullopt);
    EXPECT_EQ(ledger.undoLabel(), "Remove split");
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(kReceipt)));

    ledger.undoLastChange();
    EXPECT_TRUE(image(ledger) == splitState);
    ledger.undoLastChange();
    EXPECT_TRUE(image(ledger) == image(withRows()));
}

// An empty list counts as a decision by the user even when there is nothing to remove: the row is
// confirmed, its suggestion is cleared and one change is recorded for undo.
TEST(SplitTests, RemovingFromAnUnsplitTransactionStillConfirmsAndRecords) {
    Ledger ledger = withRows();
    const LedgerDelta delta = split(ledger, kReceipt, {});
    const LedgerTransaction& stored = ledger.transactions.at(id(kReceipt));
    EXPECT_EQ(stored.splits, std::nullopt);
    EXPECT_EQ(stored.review, ReviewState::confirmed);
    EXPECT_EQ(stored.method, MatchMethod::manual);
    EXPECT_EQ(stored.suggestion, std::nullopt);
    EXPECT_EQ(ledger.undoLabel(), "Remove split");
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(kReceipt)));
    EXPECT_EQ(ledger.changes.size(), 1u);
}

// ---- Cash balance ----

TEST(CashBalanceTests, SumsPostedActiveEntriesThroughADate) {
    Ledger ledger = EntryFixtures::ledger();
    ledger.addManualTransaction(id(I::kWallet), day(2025, 1, 1), 20000, "Cash on hand", TransactionKind::transfer,
                                std::nullopt, "", true, Fixtures::now());
    ledger.addManualTransaction(id(I::kWallet), day(2025, 1, 10), -1500, "Lunch", TransactionKind::expense,
                                id(I::kGroceries), "", false, Fixtures::now());
    ledger.addManualTransaction(id(I::kWallet), day(2025, 1, 5), -700, "Mistake", TransactionKind::expense,
                                id(I::kGroceries), "", false, Fixtures::now());
    // Must directly follow the entry it voids, since the row is found through the last recorded
    // step.
    ledger.transactions.update(EntryFixtures::createdByLastStep(ledger).at(0),
                               [](LedgerTransaction& t) { t.voided = true; });

    Fixtures::LedgerBuilder builder{ledger};
    LedgerTransaction pending = Fixtures::transaction(id(200), id(I::kWallet), day(2025, 1, 2), -300, "Pending");
    pending.status = TransactionStatus::pending;
    LedgerTransaction superseded = Fixtures::transaction(id(201), id(I::kWallet), day(2025, 1, 2), -400, "Old");
    superseded.supersededBy = id(200);
    builder.add(pending).add(superseded)
        .add(Fixtures::transaction(id(202), id(I::kTravelWallet), day(2025, 1, 2), -900, "Other wallet"));
    ledger = builder.build();

    // Only the opening 20000 and the -1500 lunch count, giving 18500. The voided -700, pending
    // -300 and superseded -400 are dated before January 9, so counting any of them would already
    // spoil the 20000 expected there. The limit includes its own day: January 10 takes in the
    // lunch, January 9 does not.
    const struct {
        const char* name;
        std::optional<LocalDate> through;
        Cents balance;
    } kCases[] = {
        {"all dates", std::nullopt, 18500},
        {"through the expense's day", day(2025, 1, 10), 18500},
        {"through the day before the expense", day(2025, 1, 9), 20000},
        {"through the opening day", day(2025, 1, 1), 20000},
        {"before anything", day(2024, 12, 31), 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledger.cashBalance(id(I::kWallet), c.through), c.balance);
    }
    EXPECT_EQ(ledger.cashBalance(id(99), std::nullopt), 0) << "an unknown account holds nothing";
    EXPECT_EQ(ledger.cashBalance(id(I::kTravelWallet), std::nullopt), -900) << "works for any account";
}

TEST(CashBalanceTests, ASumBeyondSixtyFourBitsStopsAtTheBoundInsteadOfWrapping) {
    constexpr Cents kMax = std::numeric_limits<Cents>::max();
    Fixtures::LedgerBuilder builder{EntryFixtures::ledger()};
    // The sum would be five above the largest value, since kMax - 5 + 10 is kMax + 5, so the
    // balance is held at kMax. Wrapping would turn it into a large negative number.
    builder.add(Fixtures::transaction(id(200), id(I::kChecking), day(2025, 1, 1), kMax - 5, "Huge"))
        .add(Fixtures::transaction(id(201), id(I::kChecking), day(2025, 1, 2), 10, "More"));
    EXPECT_EQ(builder.build().cashBalance(id(I::kChecking), std::nullopt), kMax);
}

}  // namespace
}  // namespace mossbridge
