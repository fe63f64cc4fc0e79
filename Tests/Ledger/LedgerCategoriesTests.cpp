/*
 * Checks how a ledger takes in answers to report notes, stores categories, and carries a
 * category's deletion through the records that name it. Each test builds a ledger in memory, calls
 * an operation, and then compares the records with what is expected, in many cases along with the
 * delta the call returns. The deletion tests start from one shared fixture ledger and work on a
 * ledger of their own, so no test depends on what another did. Their common theme is that a
 * replacement category decides the kind, the splits and the rule-driven re-filing of transactions
 * together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Records/DataNote.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using Ack = DataNote::Acknowledgement;

// Other numbers are used inline below: 12 is an archived account, 50 the merchant, 60 the rule, 80
// and 81 the budgets, 101 to 106 transactions, and 1 to 4 split parts. 98 and 99 must stay unused,
// because tests rely on them naming nothing.
const UUID kChecking = id(10);
const UUID kCard = id(11);
const UUID kDining = id(20);
const UUID kGroceries = id(21);
const UUID kSalary = id(22);
const UUID kHousehold = id(23);

// --- Acknowledgements ---

Ledger accountsLedger() {
    // The card starts with a stored date so that an earlier one can be shown not to pull it back.
    // Checking starts with no mark, which also makes it the account that must stay out of the
    // delta when marks are cleared.
    Account marked = Fixtures::account(kCard, "Card", AccountType::creditCard);
    marked.upToDateThrough = day(2025, 3, 31);
    return Fixtures::LedgerBuilder().add(Fixtures::account(kChecking, "Checking")).add(marked).build();
}

TEST(AcknowledgeTests, StoresEachKindOfAcknowledgement) {
    Ledger ledger = accountsLedger();
    const LedgerDelta delta = ledger.acknowledge({
        Ack::upToDate(kCard, day(2025, 2, 28)),  // earlier than the stored date: kept at 2025-03-31
        Ack::upToDate(kChecking, day(2025, 1, 31)),
        Ack::upToDate(kChecking, day(2025, 4, 30)),
        Ack::historyStart(kChecking, day(2024, 6, 1)),
        Ack::historyStart(kChecking, day(2023, 1, 1)),  // the second wins, even when earlier
        Ack::rarelyUsed(kCard),
        Ack::rarelyUsed(id(99)),  // no such account
        Ack::dismiss("partial|2025-04-30"),
        Ack::dismiss("partial|2025-04-30"),
    });

    const Account& card = *ledger.account(kCard);
    EXPECT_EQ(card.upToDateThrough, day(2025, 3, 31));
    EXPECT_TRUE(card.rarelyUsed);
    const Account& checking = *ledger.account(kChecking);
    // Both dates given for Checking move forward, so this alone would also pass if the last date
    // simply won. The card's earlier date is what proves that the mark never goes back.
    EXPECT_EQ(checking.upToDateThrough, day(2025, 4, 30));
    EXPECT_EQ(checking.historyStartsOn, day(2023, 1, 1));
    EXPECT_FALSE(checking.rarelyUsed);
    // The key was dismissed twice in one call and is stored once.
    EXPECT_EQ(ledger.settings->dismissedNotes, std::vector<std::string>{"partial|2025-04-30"});

    EXPECT_TRUE(delta.isChanged(RecordKind::account, kCard.text()));
    EXPECT_TRUE(delta.isChanged(RecordKind::account, kChecking.text()));
    // Seven entries name an account, but marks are kept per record: six of them fall on the card
    // and Checking, and the unknown id 99 adds none.
    EXPECT_EQ(delta.changedCount(RecordKind::account), 2u);
    EXPECT_TRUE(delta.isChanged(RecordKind::settings, "settings"));
    // The outcome is reported through the returned delta alone; no entry is added to `changes`.
    EXPECT_TRUE(ledger.changes.empty());
}

TEST(AcknowledgeTests, WhatChangesNothingLeavesItsRecordOutOfTheDelta) {
    Ledger ledger = accountsLedger();
    // The key is written straight into the settings, so the dismissal below meets one that is
    // already stored and has nothing to do.
    ledger.settings.update([](LedgerSettings& s) { s.dismissedNotes = {"partial|2025-04-30"}; });
    EXPECT_TRUE(ledger.acknowledge({}).isEmpty());
    EXPECT_TRUE(ledger.acknowledge({Ack::dismiss("partial|2025-04-30"), Ack::rarelyUsed(id(99))}).isEmpty());

    // An up-to-date date that does not move the mark still names the account, as the user acted on it.
    const LedgerDelta same = ledger.acknowledge({Ack::upToDate(kCard, day(2025, 1, 1))});
    EXPECT_TRUE(same.isChanged(RecordKind::account, kCard.text()));
}

TEST(AcknowledgeTests, CountingAndShowingEverythingAgain) {
    Ledger ledger = accountsLedger();
    // An archived account with a mark is treated like any other: it is counted below, cleared with
    // the rest and named in the delta.
    Account archived = Fixtures::account(id(12), "Old", AccountType::savings);
    archived.isArchived = true;
    archived.rarelyUsed = true;
    ledger.accounts.push_back(archived);
    ledger.acknowledge({Ack::rarelyUsed(kCard), Ack::historyStart(kCard, day(2024, 1, 1)), Ack::dismiss("a"),
                        Ack::dismiss("b")});
    // The card has three marks but adds one, the archived account adds one, and the keys "a" and
    // "b" add two: 1 + 1 + 2 = 4. Checking has no mark and adds nothing.
    EXPECT_EQ(ledger.acknowledgedNoteCount(), 4u) << "two marked accounts, each once, and two keys";

    const LedgerDelta delta = ledger.showAllReportNotes();
    EXPECT_EQ(ledger.acknowledgedNoteCount(), 0u);
    for (const Account& account : ledger.accounts) {
        SCOPED_TRACE(account.name);
        EXPECT_FALSE(account.rarelyUsed);
        EXPECT_EQ(account.upToDateThrough, std::nullopt);
        EXPECT_EQ(account.historyStartsOn, std::nullopt);
    }
    EXPECT_FALSE(delta.isChanged(RecordKind::account, kChecking.text())) << "it had no mark";
    EXPECT_EQ(delta.changedCount(RecordKind::account), 2u);
    EXPECT_TRUE(delta.isChanged(RecordKind::settings, "settings"));

    // A second call finds no mark or key left, so it must name no record, not even the settings.
    EXPECT_TRUE(ledger.showAllReportNotes().isEmpty());
}

// --- Categories ---

TEST(CategoryTests, UpsertReplacesInPlaceOrAppendsAndTouchesNothingElse) {
    // The merchant points at Dining by id. An edit that keeps the id therefore needs no change to
    // the merchant, even when the name and the group differ.
    Ledger ledger = Fixtures::LedgerBuilder()
                        .add(Fixtures::category(kDining, "Dining"))
                        .add(Fixtures::category(kGroceries, "Groceries"))
                        .add(Fixtures::merchant(id(50), "Cafe", {}, kDining))
                        .build();
    LedgerCategory renamed = Fixtures::category(kDining, "Eating out", CategoryGroup::income);
    renamed.colorIndex = 7;
    LedgerDelta delta = ledger.upsertCategory(renamed);
    // Position 0 shows that the category was replaced where it stood and not removed and appended
    // again.
    EXPECT_EQ(ledger.categories[0], renamed);
    EXPECT_EQ(delta.changedCount(RecordKind::category), 1u);
    EXPECT_EQ(delta.changedCount(RecordKind::merchant), 0u);

    // An id the ledger does not hold is appended at the end, and an empty name does not prevent
    // it.
    ledger.upsertCategory(Fixtures::category(kSalary, ""));
    EXPECT_EQ(ledger.categories.size(), 3u);
    EXPECT_EQ(ledger.categories[2].id, kSalary);
}

// The last field is built from `n`, so a part made again with the same number and amount differs
// only in its category. Expected splits after a deletion can therefore be written with this same
// helper.
TransactionSplit part(std::uint64_t n, UUID categoryID, Cents amount) {
    return TransactionSplit{id(n), categoryID, amount, "part " + std::to_string(n)};
}

// Filed by the user, so re-filing after the deletion leaves what the deletion did in place.
LedgerTransaction filed(std::uint64_t n, std::string description, std::optional<UUID> categoryID,
                        std::optional<std::vector<TransactionSplit>> splits = std::nullopt) {
    // The amount is fixed at -10000 cents, and the splits passed in below add up to it: -4000 and
    // -6000 for 102, -7000 and -3000 for 103. Keep that sum when adding parts.
    LedgerTransaction t =
        Fixtures::transaction(id(n), kChecking, day(2025, 1, 10), -10000, std::move(description));
    t.kind = TransactionKind::expense;
    t.categoryID = categoryID;
    t.merchantID = id(50);
    t.method = MatchMethod::manual;
    t.review = ReviewState::confirmed;
    t.evidence = "Set by you.";
    t.splits = std::move(splits);
    return t;
}

// Dining is deleted. 101 is plain Dining; 102 is Dining split into Dining and Household; 103 is Groceries with
// one part in Dining; 104 is Groceries and is not touched.
Ledger categoriesLedger() {
    // The pattern occurs in the description of 105, "BLUE FALCON GRILL #5", and in none of the
    // filed ones. As 105 is added without a filing of its own, a category on it after a deletion
    // shows that the rule was applied.
    Rule rule = Fixtures::rule(id(60), Fixtures::now(), kDining);
    rule.pattern = "FALCON GRILL";
    rule.kind = TransactionKind::expense;
    // The amounts differ so that a test can tell by the amount which of the two budgets is left.
    Budget dining{id(80), kDining, 20000};
    Budget groceries{id(81), kGroceries, 50000};
    return Fixtures::LedgerBuilder()
        .add(Fixtures::account(kChecking, "Checking"))
        .add(Fixtures::category(kDining, "Dining"))
        .add(Fixtures::category(kGroceries, "Groceries"))
        .add(Fixtures::category(kSalary, "Salary", CategoryGroup::income))
        .add(Fixtures::category(kHousehold, "Household"))
        .add(Fixtures::merchant(id(50), "Cafe", {}, kDining))
        .add(rule)
        .add(dining)
        .add(groceries)
        .add(filed(101, "CORNER CAFE", kDining))
        .add(filed(102, "BIG STORE", kDining, std::vector{part(1, kDining, -4000), part(2, kHousehold, -6000)}))
        .add(filed(103, "FRESH MARKET", kGroceries,
                   std::vector{part(3, kGroceries, -7000), part(4, kDining, -3000)}))
        .add(filed(104, "FRESH MARKET", kGroceries))
        .add(Fixtures::transaction(id(105), kChecking, day(2025, 1, 12), -2500, "BLUE FALCON GRILL #5"))
        .build();
}

// The fields compared together after a deletion. The match method is not among them, so a test
// that depends on it checks it separately.
struct Filing {
    std::optional<UUID> categoryID;
    TransactionKind kind;
    ReviewState review;
    std::optional<std::vector<TransactionSplit>> splits;
};

// Turns a transaction of an untouched ledger into the expected value, so that "nothing changed"
// can be asserted without spelling out its fields.
Filing filingOf(const LedgerTransaction& t) { return Filing{t.categoryID, t.kind, t.review, t.splits}; }

// `n` is the number given to `id()` and must belong to a transaction in the ledger. Fields are
// compared one by one so that a failure shows which one differs, and the trace adds the
// transaction's number.
void expectFiling(const Ledger& ledger, std::uint64_t n, const Filing& expected) {
    SCOPED_TRACE(n);
    const LedgerTransaction& t = ledger.transactions.at(id(n));
    EXPECT_EQ(t.categoryID, expected.categoryID);
    EXPECT_EQ(t.kind, expected.kind);
    EXPECT_EQ(t.review, expected.review);
    EXPECT_EQ(t.splits, expected.splits);
}

TEST(DeleteCategoryTests, WithoutReplacementSendsItsTransactionsToReviewAndSparesTheirOtherCategories) {
    const Ledger original = categoriesLedger();
    Ledger ledger = original;
    const LedgerDelta delta = ledger.deleteCategory(kDining, std::nullopt);

    // One expectation serves both 101 and 102: since 102 itself was filed under Dining, it loses
    // its whole split, including the -6000 part in Household, which was not deleted.
    const Filing toReview{std::nullopt, TransactionKind::unknown, ReviewState::unresolved, std::nullopt};
    expectFiling(ledger, 101, toReview);
    expectFiling(ledger, 102, toReview);
    EXPECT_EQ(ledger.transactions.at(id(101)).method, MatchMethod::none);

    // Filed under Groceries: it keeps its category and its own part; the Dining part falls back to Groceries.
    expectFiling(ledger, 103,
                 Filing{kGroceries, TransactionKind::expense, ReviewState::confirmed,
                        std::vector{part(3, kGroceries, -7000), part(4, kGroceries, -3000)}});
    expectFiling(ledger, 104, filingOf(original.transactions.at(id(104))));
    EXPECT_FALSE(delta.isChanged(RecordKind::transaction, id(104).text()));

    // The rule and the merchant survive without a category, whereas the Dining budget is removed
    // as a record.
    EXPECT_EQ(ledger.rules[0].categoryID, std::nullopt);
    EXPECT_EQ(ledger.merchant(id(50))->categoryID, std::nullopt);
    EXPECT_EQ(ledger.budgets.size(), 1u);
    EXPECT_EQ(ledger.budgets[0].categoryID, kGroceries);
    EXPECT_TRUE(delta.isDeleted(RecordKind::budget, id(80).text()));
    EXPECT_TRUE(delta.isDeleted(RecordKind::category, kDining.text()));
    EXPECT_EQ(ledger.category(kDining), nullptr);
    EXPECT_TRUE(ledger.changes.empty());
}

TEST(DeleteCategoryTests, IntoASpendingCategoryMovesOnlyWhatWasInIt) {
    Ledger ledger = categoriesLedger();
    const LedgerDelta delta = ledger.deleteCategory(kDining, kHousehold);

    expectFiling(ledger, 101, Filing{kHousehold, TransactionKind::expense, ReviewState::confirmed, std::nullopt});
    EXPECT_EQ(ledger.transactions.at(id(101)).method, MatchMethod::manual) << "review and method stay";
    // Part 1 moves to Household, where part 2 already is. The two are not merged, so the amounts
    // -4000 and -6000 stay apart.
    expectFiling(ledger, 102,
                 Filing{kHousehold, TransactionKind::expense, ReviewState::confirmed,
                        std::vector{part(1, kHousehold, -4000), part(2, kHousehold, -6000)}});
    expectFiling(ledger, 103,
                 Filing{kGroceries, TransactionKind::expense, ReviewState::confirmed,
                        std::vector{part(3, kGroceries, -7000), part(4, kHousehold, -3000)}});

    EXPECT_EQ(ledger.rules[0].categoryID, kHousehold);
    EXPECT_EQ(ledger.merchant(id(50))->categoryID, kHousehold);
    EXPECT_EQ(ledger.budgets.size(), 1u) << "the budget is deleted, not moved";
    EXPECT_EQ(ledger.budgets[0].monthlyAmount, 50000);
    // Re-filing runs after the rule points at the replacement.
    EXPECT_EQ(ledger.transactions.at(id(105)).categoryID, kHousehold);
    // This method shows that 105 was filed by the rule; it had no Dining filing that could have
    // been moved.
    EXPECT_EQ(ledger.transactions.at(id(105)).method, MatchMethod::userRule);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(105).text()));
}

TEST(DeleteCategoryTests, IntoAnIncomeCategoryMovesItsOwnTransactionsWhole) {
    Ledger ledger = categoriesLedger();
    ledger.deleteCategory(kDining, kSalary);
    // The kind follows the replacement's group, so expense becomes income. 102 also drops its
    // parts, where a spending replacement would have kept them.
    expectFiling(ledger, 101, Filing{kSalary, TransactionKind::income, ReviewState::confirmed, std::nullopt});
    expectFiling(ledger, 102, Filing{kSalary, TransactionKind::income, ReviewState::confirmed, std::nullopt});
    // 103 stays an expense under Groceries, so its -3000 part does not go to Salary but falls back
    // to Groceries, as it does without a replacement.
    expectFiling(ledger, 103,
                 Filing{kGroceries, TransactionKind::expense, ReviewState::confirmed,
                        std::vector{part(3, kGroceries, -7000), part(4, kGroceries, -3000)}});
}

TEST(DeleteCategoryTests, AReplacementThatIsNotAnotherCategoryCountsAsNone) {
    const Ledger original = categoriesLedger();
    // 99 names no category and Dining is the one being deleted, so neither can receive anything.
    // Both must end as a deletion with no replacement does.
    for (const UUID& replacement : {id(99), kDining}) {
        SCOPED_TRACE(replacement);
        Ledger ledger = original;
        ledger.deleteCategory(kDining, replacement);
        expectFiling(ledger, 101,
                     Filing{std::nullopt, TransactionKind::unknown, ReviewState::unresolved, std::nullopt});
        EXPECT_EQ(ledger.merchant(id(50))->categoryID, std::nullopt);
    }

    // An id no category has still takes what names it and marks the record.
    Ledger ledger = original;
    const LedgerDelta delta = ledger.deleteCategory(id(98), kGroceries);
    EXPECT_TRUE(delta.isDeleted(RecordKind::category, id(98).text()));
    // Dining, Groceries, Salary and Household are all still there.
    EXPECT_EQ(ledger.categories.size(), 4u);
}

// A model's suggestion waiting in Review and a stored model filing that name the deleted category follow it like
// the filings do; approving the suggestion afterwards never files under a category that is gone.
TEST(DeleteCategoryTests, SuggestionsAndModelFilingsFollowTheDeletedCategory) {
    Ledger original = categoriesLedger();
    // The description does not contain the rule's pattern, so the re-filing that follows a
    // deletion leaves this transaction waiting with its suggestion.
    original.transactions.put(Fixtures::transaction(id(106), kChecking, day(2025, 1, 14), -900, "QZX 7781"));
    original.aiFilings.put(Fixtures::aiFiling("PLUM HALL", TransactionKind::expense, kDining));
    Suggestion suggestion;
    suggestion.merchantName = "Qzx Bistro";
    suggestion.categoryID = kDining;
    suggestion.kind = TransactionKind::expense;
    suggestion.source = MatchMethod::ai;
    suggestion.reason = "Looks like a bistro";
    original.setSuggestion(suggestion, "A model's guess", {id(106)});
    // The cases below mean something only while 106 is waiting, so the test stops here if it is
    // not.
    ASSERT_TRUE(original.transactions.at(id(106)).needsReview());

    // The suggested kind follows the category: unknown once it is cleared, otherwise the kind that
    // fits the replacement's group.
    const struct {
        const char* name;
        std::optional<UUID> replacement;
        std::optional<UUID> expectedCategory;
        TransactionKind suggestedKind;
    } kCases[] = {
        {"without replacement the category is cleared", std::nullopt, std::nullopt, TransactionKind::unknown},
        {"into a spending category", kHousehold, kHousehold, TransactionKind::expense},
        {"into an income category", kSalary, kSalary, TransactionKind::income},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        const LedgerDelta delta = ledger.deleteCategory(kDining, c.replacement);
        const LedgerTransaction& waiting = ledger.transactions.at(id(106));
        ASSERT_TRUE(waiting.suggestion.has_value());
        EXPECT_EQ(waiting.suggestion->categoryID, c.expectedCategory);
        EXPECT_EQ(waiting.suggestion->kind, c.suggestedKind);
        EXPECT_EQ(waiting.suggestion->merchantName, "Qzx Bistro");
        EXPECT_EQ(ledger.aiFilings.find("PLUM HALL")->categoryID, c.expectedCategory);
        EXPECT_TRUE(delta.isChanged(RecordKind::aiFiling, "PLUM HALL"));

        // Approval runs after the deletion, so it files what the deletion left in the suggestion:
        // no category, Household or Salary.
        ledger.approveSuggestions({id(106)}, false, Fixtures::now());
        const LedgerTransaction& approved = ledger.transactions.at(id(106));
        EXPECT_EQ(approved.categoryID, c.expectedCategory);
        if (approved.categoryID) {
            EXPECT_NE(ledger.category(approved.categoryID), nullptr);
        }
    }
}

// A suggestion loaded from a file may name a category that is long gone: filing it stores no category id.
TEST(DeleteCategoryTests, FilingNeverStoresACategoryTheLedgerDoesNotHold) {
    Ledger ledger = categoriesLedger();
    // Only the category is dropped for the unknown id 99; the kind given in the same call is still
    // stored.
    ledger.classify({id(105)}, std::nullopt, TransactionKind::expense, id(99), false, "File", Fixtures::now());
    EXPECT_EQ(ledger.transactions.at(id(105)).categoryID, std::nullopt);
    EXPECT_EQ(ledger.transactions.at(id(105)).kind, TransactionKind::expense);
    // The same call with a category the ledger holds does store it, so the id alone made the
    // difference above.
    ledger.classify({id(105)}, std::nullopt, TransactionKind::expense, kGroceries, false, "File", Fixtures::now());
    EXPECT_EQ(ledger.transactions.at(id(105)).categoryID, kGroceries);
}

}  // namespace
}  // namespace mossbridge
