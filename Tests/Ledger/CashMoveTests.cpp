/*
 * Exercises Ledger::moveCash, which records cash passing between a wallet and a bank account as
 * two paired transfers of opposite amounts. The tests start from the shared fixture ledger, plain
 * or extended by withBankRows, make a move, and then read back the stored rows, the returned delta
 * or the last undo step. When a bank row is named, that row becomes the bank side and only the
 * wallet side is created; otherwise both are. Refusals raise an EntryError whose case tells which
 * check failed, and they must leave the ledger as it was.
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

// Ids of the bank transactions `withBankRows` adds to the joint checking account.
constexpr std::uint64_t kWithdrawal = 100;       // posted ATM withdrawal of 40.00, filed, with a note
// The five ids from here to kSplitWithdrawal carry the same -40.00 on the same account as the
// linkable withdrawal; each has one state that rules it out.
constexpr std::uint64_t kPendingWithdrawal = 101;
constexpr std::uint64_t kVoidedWithdrawal = 102;
constexpr std::uint64_t kSupersededWithdrawal = 103;
constexpr std::uint64_t kPairedWithdrawal = 104;
constexpr std::uint64_t kSplitWithdrawal = 105;
constexpr std::uint64_t kNearlyWithdrawal = 106;  // 39.99
constexpr std::uint64_t kCardWithdrawal = 107;    // on the card, not the checking account
constexpr std::uint64_t kEuroWithdrawal = 108;    // in the checking account, but in euros
constexpr std::uint64_t kDeposit = 109;           // posted deposit of 25.00
constexpr std::uint64_t kCardPayment = 110;       // the card's side of the paired withdrawal

// Gives every bank row the same date, description, batch and source line, so a row differs from
// the others only in what its caller changes. The date, 10 February, is earlier than the 3 March
// that `move` passes, which lets a test tell which of the two was used.
LedgerTransaction bankRow(std::uint64_t n, Cents amount, std::uint64_t account = I::kChecking) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(account), day(2025, 2, 10), amount, "ATM WITHDRAWAL 0042");
    t.batchID = id(500);
    t.sourceLine = 7;
    return t;
}

// Adds one withdrawal that can be linked to a 40.00 move, one linkable deposit of 25.00, and rows
// that each miss a condition for linking. Every call builds a new ledger, so a test may change its
// own freely.
Ledger withBankRows() {
    Fixtures::LedgerBuilder builder{EntryFixtures::ledger()};
    LedgerTransaction withdrawal = bankRow(kWithdrawal, -4000);
    withdrawal.kind = TransactionKind::expense;
    withdrawal.categoryID = id(I::kShopping);
    withdrawal.merchantID = id(I::kMarket);
    withdrawal.method = MatchMethod::similar;
    withdrawal.review = ReviewState::suggested;
    withdrawal.evidence = "Looks like an earlier purchase.";
    withdrawal.suggestion = Suggestion{"Fresh Market", id(I::kGroceries), TransactionKind::expense, MatchMethod::similar, "why"};
    withdrawal.note = "for the fair";
    builder.add(withdrawal);

    LedgerTransaction pending = bankRow(kPendingWithdrawal, -4000);
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = bankRow(kVoidedWithdrawal, -4000);
    voided.voided = true;
    LedgerTransaction superseded = bankRow(kSupersededWithdrawal, -4000);
    superseded.supersededBy = id(kWithdrawal);
    // A card payment paired with its other side.
    LedgerTransaction paired = bankRow(kPairedWithdrawal, -4000);
    LedgerTransaction payment = bankRow(kCardPayment, 4000, I::kCard);
    // The loop goes over pointers so that it changes the two rows themselves; looping over values
    // would change copies. It has to run before the rows are handed to the builder below.
    for (LedgerTransaction* side : {&paired, &payment}) {
        side->kind = TransactionKind::transfer;
        side->method = MatchMethod::transferPair;
        side->review = ReviewState::automatic;
    }
    paired.transferPairID = payment.id;
    payment.transferPairID = paired.id;
    LedgerTransaction split = bankRow(kSplitWithdrawal, -4000);
    // The parts add up to the row's amount, -1000 and -3000 making -4000, so it is the split
    // itself that stops this row from being linked.
    split.splits = std::vector<TransactionSplit>{{id(901), id(I::kGroceries), -1000, ""},
                                                 {id(902), id(I::kShopping), -3000, ""}};
    LedgerTransaction euro = bankRow(kEuroWithdrawal, -4000);
    euro.currency = "EUR";
    builder.add(pending).add(voided).add(superseded).add(paired).add(payment).add(split).add(euro)
        .add(bankRow(kNearlyWithdrawal, -3999))
        .add(bankRow(kCardWithdrawal, -4000, I::kCard))
        .add(bankRow(kDeposit, 2500));
    return builder.build();
}

// Wraps moveCash with a fixed date and time. A positive amount puts cash into the wallet and a
// negative one takes it out; leaving `existing` empty asks for a new bank side. The account
// parameters default to an ordinary pair, so a refusal case names just the account it gets wrong.
LedgerDelta move(Ledger& ledger, Cents amount, std::optional<std::uint64_t> existing = std::nullopt,
                 std::uint64_t wallet = I::kWallet, std::uint64_t bank = I::kChecking) {
    std::optional<UUID> existingID;
    if (existing) existingID = id(*existing);
    return ledger.moveCash(id(wallet), id(bank), day(2025, 3, 3), amount, existingID, Fixtures::now(5));
}

TEST(CashMoveTests, CreatesBothSidesPairedAsTransfersInEitherDirection) {
    const struct {
        const char* name;
        Cents amount;
        const char* walletDescription;
        const char* bankDescription;
    } kCases[] = {
        {"withdrawal into the wallet", 4000, "Cash from Joint Checking", "Cash withdrawal"},
        {"deposit from the wallet", -2500, "Cash deposited into Joint Checking", "Cash deposit"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = EntryFixtures::ledger();
        const LedgerDelta delta = move(ledger, c.amount);

        // The created ids come in a fixed order, bank first and wallet second, and the names below
        // rely on it. The size assertion ends the test before the indexing if a side is absent.
        const std::vector<UUID> created = EntryFixtures::createdByLastStep(ledger);
        ASSERT_EQ(created.size(), 2u);
        const LedgerTransaction& bank = ledger.transactions.at(created[0]);
        const LedgerTransaction& wallet = ledger.transactions.at(created[1]);
        EXPECT_EQ(bank.accountID, id(I::kChecking)) << "the bank side comes first in the undo step";
        EXPECT_EQ(wallet.accountID, id(I::kWallet));

        // The amount is signed from the wallet's side: in the first case the wallet gets 4000 and
        // the bank -4000, in the second -2500 and 2500.
        EXPECT_EQ(wallet.amount, c.amount);
        EXPECT_EQ(bank.amount, -c.amount);
        EXPECT_EQ(wallet.rawDescription, c.walletDescription);
        EXPECT_EQ(bank.rawDescription, c.bankDescription);
        EXPECT_EQ(wallet.evidence, "Linked to Joint Checking; not income or spending.");
        EXPECT_EQ(bank.evidence, "Linked to cash wallet Wallet.");
        EXPECT_EQ(wallet.transferPairID, bank.id);
        EXPECT_EQ(bank.transferPairID, wallet.id);
        EXPECT_EQ(wallet.inheritedAssignment, SpendingAssignment::person(id(I::kAlex)));
        EXPECT_EQ(bank.inheritedAssignment, SpendingAssignment::shared());
        for (const LedgerTransaction* side : {&bank, &wallet}) {
            EXPECT_EQ(side->date, day(2025, 3, 3));
            EXPECT_EQ(side->kind, TransactionKind::transfer);
            EXPECT_EQ(side->categoryID, std::nullopt);
            EXPECT_EQ(side->method, MatchMethod::manual);
            EXPECT_EQ(side->review, ReviewState::confirmed);
            EXPECT_EQ(side->status, TransactionStatus::posted);
            EXPECT_EQ(side->entrySource, TransactionEntrySource::manual);
            EXPECT_EQ(side->currency, "USD");
            EXPECT_EQ(side->batchID, std::nullopt);
            EXPECT_EQ(side->sourceLine, 0);
            EXPECT_EQ(side->occurrence, 1);
            EXPECT_EQ(side->note, "");
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means the fingerprint has this prefix.
            EXPECT_EQ(side->fingerprint.rfind("manual:", 0), 0u);
        }
        EXPECT_NE(bank.fingerprint, wallet.fingerprint);

        EXPECT_EQ(ledger.undoLabel(), "Move cash");
        // No existing row was altered, so the undo step holds no earlier versions, only the ids of
        // the created rows.
        EXPECT_TRUE(ledger.changes.back().before.empty());
        EXPECT_EQ(ledger.changes.back().date, Fixtures::now(5));
        EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
        EXPECT_TRUE(delta.isChanged(RecordKind::transaction, bank.id));
        EXPECT_TRUE(delta.isChanged(RecordKind::transaction, wallet.id));
        EXPECT_TRUE(delta.isChanged(RecordKind::change, ledger.changes.back().id));
    }
}

TEST(CashMoveTests, LinksTheNamedBankWithdrawalAndTakesItsDate) {
    Ledger ledger = withBankRows();
    // Taken as a copy, because the move changes the stored row and the comparisons below need its
    // earlier state.
    const LedgerTransaction original = ledger.transactions.at(id(kWithdrawal));
    const LedgerDelta delta = move(ledger, 4000, kWithdrawal);

    const std::vector<UUID> created = EntryFixtures::createdByLastStep(ledger);
    ASSERT_EQ(created.size(), 1u) << "no second bank-side record";
    const LedgerTransaction& wallet = ledger.transactions.at(created[0]);
    const LedgerTransaction& linked = ledger.transactions.at(id(kWithdrawal));

    EXPECT_EQ(wallet.date, day(2025, 2, 10)) << "three weeks before the given date: the bank's date wins";
    EXPECT_EQ(wallet.amount, 4000);
    EXPECT_EQ(wallet.transferPairID, linked.id);

    // Only the filing and the pairing of the bank's own row change.
    LedgerTransaction expected = original;
    // Starting from the original and comparing whole rows also proves that the merchant, note,
    // batch, source line, amount and date are untouched.
    expected.kind = TransactionKind::transfer;
    expected.categoryID.reset();
    expected.suggestion.reset();
    expected.method = MatchMethod::manual;
    expected.review = ReviewState::confirmed;
    expected.transferPairID = wallet.id;
    expected.evidence = "Linked to cash wallet Wallet.";
    EXPECT_EQ(linked, expected);

    const ChangeSet& step = ledger.changes.back();
    // A linked row is altered, not created, so the step must keep its full earlier version for
    // undo, while the new wallet row is listed by its id. Both still count in the delta, which
    // gives two changed transactions.
    ASSERT_EQ(step.before.size(), 1u);
    EXPECT_EQ(step.before[0], original);
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, linked.id));
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, wallet.id));
}

TEST(CashMoveTests, LinksABankDepositForCashPaidIn) {
    Ledger ledger = withBankRows();
    // Cash leaving the wallet is -2500, which matches the bank deposit of 2500 because the two
    // sides have opposite signs.
    move(ledger, -2500, kDeposit);
    const LedgerTransaction& wallet = ledger.transactions.at(EntryFixtures::createdByLastStep(ledger).at(0));
    EXPECT_EQ(wallet.amount, -2500);
    EXPECT_EQ(wallet.rawDescription, "Cash deposited into Joint Checking");
    EXPECT_EQ(ledger.transactions.at(id(kDeposit)).rawDescription, "ATM WITHDRAWAL 0042") << "description kept";
}

TEST(CashMoveTests, UndoPutsTheLedgerBackForCreatedAndLinkedBankSides) {
    const struct {
        const char* name;
        std::optional<std::uint64_t> existing;
    } kCases[] = {{"bank side created", std::nullopt}, {"bank withdrawal linked", kWithdrawal}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withBankRows();
        // Comparing the whole image after undo covers both ways back: removing two new rows, or
        // removing one and restoring the bank row's category, suggestion and evidence.
        const EntryFixtures::LedgerImage before = image(ledger);
        move(ledger, 4000, c.existing);
        ASSERT_TRUE(ledger.undoLastChange().has_value());
        EXPECT_TRUE(image(ledger) == before);
    }
}

TEST(CashMoveTests, AcceptsTheLargestAmountInEitherDirection) {
    for (Cents amount : {kLargest, -kLargest}) {
        SCOPED_TRACE(amount);
        Ledger ledger = EntryFixtures::ledger();
        move(ledger, amount);
        // Each balance equals the move alone because both fixture accounts start from zero; a
        // starting balance in the fixture would shift these figures.
        EXPECT_EQ(ledger.cashBalance(id(I::kWallet), std::nullopt), amount);
        EXPECT_EQ(ledger.cashBalance(id(I::kChecking), std::nullopt), -amount);
    }
}

TEST(CashMoveTests, RefusesBadInputWithItsSentenceAndChangesNothing) {
    // The rows pin down the order of the checks as well as their outcome: accounts first, then the
    // amount, then the named row. An archived wallet with amount 0 is refused for the account, and
    // amount 0 with the unknown row 999 is refused for the amount. The most negative 64-bit value
    // has no positive counterpart, so its size cannot be tested by negating it.
    const struct {
        const char* name;
        Case expected;
        EntryFixtures::Entry entry;
    } kCases[] = {
        {"wallet unknown", Case::account, [](Ledger& l) { return move(l, 4000, std::nullopt, 99); }},
        {"wallet is a checking account", Case::account,
         [](Ledger& l) { return move(l, 4000, std::nullopt, I::kChecking, I::kCard); }},
        {"wallet archived, checked before the zero amount", Case::account,
         [](Ledger& l) { return move(l, 0, std::nullopt, I::kArchivedWallet); }},
        {"bank account unknown", Case::account,
         [](Ledger& l) { return move(l, 4000, std::nullopt, I::kWallet, 99); }},
        {"bank side is another wallet", Case::account,
         [](Ledger& l) { return move(l, 4000, std::nullopt, I::kWallet, I::kTravelWallet); }},
        {"bank account archived", Case::account,
         [](Ledger& l) { return move(l, 4000, std::nullopt, I::kWallet, I::kArchivedChecking); }},
        {"currencies differ", Case::account,
         [](Ledger& l) { return move(l, 4000, std::nullopt, I::kWallet, I::kEuroChecking); }},
        {"zero amount", Case::amount, [](Ledger& l) { return move(l, 0); }},
        {"zero amount, checked before the named row", Case::amount, [](Ledger& l) { return move(l, 0, 999); }},
        {"one cent beyond the largest into the wallet", Case::amount, [](Ledger& l) { return move(l, kLargest + 1); }},
        {"one cent beyond the largest out of the wallet", Case::amount,
         [](Ledger& l) { return move(l, -kLargest - 1); }},
        {"most negative 64-bit amount", Case::amount,
         [](Ledger& l) { return move(l, std::numeric_limits<Cents>::min()); }},
        {"named row not in the ledger", Case::transfer, [](Ledger& l) { return move(l, 4000, 999); }},
        {"named row is superseded", Case::transfer, [](Ledger& l) { return move(l, 4000, kSupersededWithdrawal); }},
        {"named row is voided", Case::transfer, [](Ledger& l) { return move(l, 4000, kVoidedWithdrawal); }},
        {"named row is pending", Case::transfer, [](Ledger& l) { return move(l, 4000, kPendingWithdrawal); }},
        {"named row is in another account", Case::transfer, [](Ledger& l) { return move(l, 4000, kCardWithdrawal); }},
        {"named row is in another currency", Case::transfer, [](Ledger& l) { return move(l, 4000, kEuroWithdrawal); }},
        {"named row is one cent short", Case::transfer, [](Ledger& l) { return move(l, 4000, kNearlyWithdrawal); }},
        {"named row goes the same way", Case::transfer, [](Ledger& l) { return move(l, -4000, kWithdrawal); }},
        {"named row is already paired", Case::transfer, [](Ledger& l) { return move(l, 4000, kPairedWithdrawal); }},
        {"named row is split", Case::transfer, [](Ledger& l) { return move(l, 4000, kSplitWithdrawal); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = withBankRows();
        expectRefused(ledger, c.expected, c.entry);
    }
}

TEST(CashMoveTests, AMovedSideCannotBeLinkedAgain) {
    Ledger ledger = withBankRows();
    move(ledger, 4000, kWithdrawal);
    expectRefused(ledger, Case::transfer, [](Ledger& l) { return move(l, 4000, kWithdrawal); });
    move(ledger, 1500);
    // Index 0 is the bank side, stored as -1500. Its account and amount fit a 1500 move exactly,
    // so the second attempt, from another wallet, probes the pairing.
    const UUID createdBank = EntryFixtures::createdByLastStep(ledger).at(0);
    EXPECT_THROW(ledger.moveCash(id(I::kTravelWallet), id(I::kChecking), day(2025, 3, 3), 1500, createdBank,
                                 Fixtures::now()),
                 EntryError)
        << "the bank side a move created is paired already";
}

}  // namespace
}  // namespace mossbridge
