/*
 * Checks how ReviewQueue turns transactions into review groups: which ones enter, how they are
 * keyed and split, what a group's shared fields hold and how groups are sorted. The entry tests
 * build a whole ledger and call groups or aiFiledGroups, which choose the transactions themselves.
 * The later tests mostly hand a list straight to makeGroups, where the ledger serves only to look
 * up merchants and accounts. Many tests are tables of cases run in a loop, with a trace naming the
 * failing row. Groups are found by their id text, so a change to the id format breaks lookups as
 * well as order checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LedgerFixtures.h"
#include "Review/ReviewAndRules.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

const UUID kChecking = id(10);
const UUID kCard = id(11);

// Builds one transaction with the review state the fixture gives it, which the entry tests expect
// to be queued unless they overwrite it. Account and currency default to the card and USD, so a
// test spells them out only where they matter.
LedgerTransaction waiting(std::uint64_t n, LocalDate date, Cents amount, std::string text,
                          const UUID& account = kCard, std::string currency = "USD") {
    return Fixtures::transaction(id(n), account, date, amount, std::move(text), std::move(currency));
}

// Keeps the order of the groups, so comparing the result with a list checks the sort as well as
// the ids.
std::vector<std::string> idsOf(const std::vector<ReviewGroup>& groups) {
    std::vector<std::string> ids;
    for (const ReviewGroup& group : groups) ids.push_back(group.id);
    return ids;
}

// The pointer refers into the caller's vector and holds only while that vector is alive and
// unchanged. A missing id gives nullptr, so callers assert on the result before reading through
// it.
const ReviewGroup* groupWithID(const std::vector<ReviewGroup>& groups, const std::string& groupID) {
    for (const ReviewGroup& group : groups) {
        if (group.id == groupID) return &group;
    }
    return nullptr;
}

// Two calls with the same arguments give equal suggestions. Only the reason and the category can
// vary, which lets a case differ from another in exactly one field.
Suggestion suggestion(std::string reason, std::optional<UUID> categoryID = id(20)) {
    Suggestion value;
    value.merchantName = "Corner Cafe";
    value.categoryID = categoryID;
    value.kind = TransactionKind::expense;
    value.source = MatchMethod::similar;
    value.reason = std::move(reason);
    return value;
}

// --- Which transactions enter ---

TEST(ReviewGroupsEntry, OnlyActiveTransactionsWaitingForTheUserEnterTheQueue) {
    // Each row states the expected result for both queues. No row is in both: the model's filing
    // belongs to the second queue only while its review is automatic and it is neither voided nor
    // superseded, and an automatic filing by the directory belongs to neither.
    const struct {
        const char* name;
        ReviewState review;
        MatchMethod method;
        bool superseded;
        bool voided;
        bool inGroups;
        bool inAIFiledGroups;
    } kCases[] = {
        {"unresolved", ReviewState::unresolved, MatchMethod::none, false, false, true, false},
        {"suggested", ReviewState::suggested, MatchMethod::none, false, false, true, false},
        {"automatic", ReviewState::automatic, MatchMethod::directory, false, false, false, false},
        {"confirmed", ReviewState::confirmed, MatchMethod::manual, false, false, false, false},
        {"unresolved but superseded", ReviewState::unresolved, MatchMethod::none, true, false, false, false},
        {"unresolved but voided", ReviewState::unresolved, MatchMethod::none, false, true, false, false},
        {"model filing not checked", ReviewState::automatic, MatchMethod::ai, false, false, false, true},
        {"model filing confirmed", ReviewState::confirmed, MatchMethod::ai, false, false, false, false},
        {"model filing voided", ReviewState::automatic, MatchMethod::ai, false, true, false, false},
        {"model filing superseded", ReviewState::automatic, MatchMethod::ai, true, false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerTransaction t = waiting(100, day(2025, 1, 3), -450, "CORNER CAFE #12");
        t.review = c.review;
        t.method = c.method;
        // The id given here matches no transaction in the ledger; having a value at all is what
        // takes the transaction out of both queues.
        if (c.superseded) t.supersededBy = id(999);
        t.voided = c.voided;
        const Ledger ledger = Fixtures::LedgerBuilder{}.add(t).build();

        // The ledger holds a single transaction, so one group means it entered and zero means it
        // was left out.
        EXPECT_EQ(ReviewQueue::groups(ledger).size(), c.inGroups ? 1u : 0u);
        EXPECT_EQ(ReviewQueue::aiFiledGroups(ledger).size(), c.inAIFiledGroups ? 1u : 0u);
    }
}

// The two transactions differ in status, kind, account, review state and store number, yet share
// the key CORNER CAFE and the direction out. They must therefore land in one group.
TEST(ReviewGroupsEntry, PendingStatusKindAndAccountPlayNoPart) {
    LedgerTransaction pending = waiting(100, day(2025, 1, 3), -450, "CORNER CAFE #12", kCard);
    pending.status = TransactionStatus::pending;
    LedgerTransaction transfer = waiting(101, day(2025, 1, 4), -900, "CORNER CAFE #15", kChecking);
    transfer.kind = TransactionKind::transfer;
    transfer.review = ReviewState::suggested;
    const Ledger ledger = Fixtures::LedgerBuilder{}.add(pending).add(transfer).build();

    const auto groups = ReviewQueue::groups(ledger);
    ASSERT_EQ(groups.size(), 1u);
    // Members run by date, so id 100 on 3 January comes before id 101 on 4 January.
    EXPECT_EQ(groups[0].transactionIDs, (std::vector<UUID>{id(100), id(101)}));
}

TEST(ReviewGroupsEntry, AnEmptyLedgerHasNoGroups) {
    EXPECT_TRUE(ReviewQueue::groups(Ledger{}).empty());
    EXPECT_TRUE(ReviewQueue::aiFiledGroups(Ledger{}).empty());
    EXPECT_TRUE(ReviewQueue::makeGroups(std::vector<LedgerTransaction>{}, Ledger{}).empty());
}

// --- Keys, directions and members ---

TEST(ReviewGroupsKeys, SameBankTextInOppositeDirectionsGivesTwoGroupsAndZeroIsMoneyOut) {
    // The input is deliberately out of date order for the outgoing side: id 102 on 5 January is
    // listed after id 101 on 9 January. The zero amount must join the outgoing group, since only
    // amounts above zero count as money in.
    const std::vector<LedgerTransaction> transactions = {
        waiting(100, day(2025, 1, 3), -2500, "CORNER CAFE #12 SEATTLE WA"),
        waiting(101, day(2025, 1, 9), 2500, "CORNER CAFE #12 SEATTLE WA"),
        waiting(102, day(2025, 1, 5), 0, "CORNER CAFE #15"),
    };
    const auto groups = ReviewQueue::makeGroups(transactions, Ledger{});
    ASSERT_EQ(groups.size(), 2u);

    // An id is the direction, a bar and the key. The key alone would be ambiguous here, because
    // both groups share it.
    const ReviewGroup* out = groupWithID(groups, "out|CORNER CAFE");
    const ReviewGroup* in = groupWithID(groups, "in|CORNER CAFE");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(out->key, "CORNER CAFE");
    EXPECT_EQ(in->key, "CORNER CAFE");
    EXPECT_FALSE(out->isMoneyIn);
    EXPECT_TRUE(in->isMoneyIn);
    EXPECT_EQ(out->transactionIDs, (std::vector<UUID>{id(100), id(102)}));
    // The zero member adds a member but no money: -2500 + 0 = -2500. The total keeps its sign, so
    // money out stays negative.
    EXPECT_EQ(out->total, -2500);
    EXPECT_EQ(in->total, 2500);
    EXPECT_EQ(out->currency, "USD");
    // The store numbers differ, so the example is the latest member's own text.
    EXPECT_EQ(out->example, "CORNER CAFE #15");
    EXPECT_EQ(out->firstDate, day(2025, 1, 3));
    EXPECT_EQ(out->lastDate, day(2025, 1, 5));
}

TEST(ReviewGroupsKeys, MembersOnOneDateFollowTheirIdTextAndTheInputOrderHasNoEffect) {
    // Id 0xF has the highest number but the earliest date, so it must come first. The other three
    // share 1 February and fall back to id text: 0x2, 0x9, 0xA.
    std::vector<LedgerTransaction> transactions = {
        waiting(0x2, day(2025, 2, 1), -300, "CORNER CAFE #2"),
        waiting(0xA, day(2025, 2, 1), -500, "CORNER CAFE #10"),
        waiting(0x9, day(2025, 2, 1), -400, "CORNER CAFE #9"),
        waiting(0xF, day(2025, 1, 31), -100, "CORNER CAFE #15"),
    };
    const auto groups = ReviewQueue::makeGroups(transactions, Ledger{});
    ASSERT_EQ(groups.size(), 1u);
    // "…0A" sorts after "…09" as text.
    EXPECT_EQ(groups[0].transactionIDs, (std::vector<UUID>{id(0xF), id(0x2), id(0x9), id(0xA)}));
    // The example comes from the last member after sorting, id 0xA, not from the last one in the
    // input, which is 0xF.
    EXPECT_EQ(groups[0].example, "CORNER CAFE #10");
    EXPECT_EQ(groups[0].firstDate, day(2025, 1, 31));
    EXPECT_EQ(groups[0].lastDate, day(2025, 2, 1));

    std::reverse(transactions.begin(), transactions.end());
    // Whole groups are compared, so every field that equality covers must be independent of input
    // order, not just the member list.
    EXPECT_EQ(ReviewQueue::makeGroups(transactions, Ledger{}), groups);
}

// Members without a merchant don't stand in the way of a shared one, but two different merchants
// leave the group with none. When the shared merchant is missing from the ledger, its id is still
// kept and only the display name falls back to the one made from the bank text.
TEST(ReviewGroupsFields, MerchantIsSharedWhenExactlyOneAppears) {
    const UUID merchantA = id(30);
    const UUID merchantB = id(31);
    const struct {
        const char* name;
        std::vector<std::optional<UUID>> memberMerchants;
        bool merchantsInLedger;
        std::optional<UUID> merchantID;
        const char* displayName;
    } kCases[] = {
        {"two under A and one without", {merchantA, merchantA, std::nullopt}, true, merchantA, "The Corner"},
        {"A and B", {merchantA, merchantB, merchantA}, true, std::nullopt, "Corner Cafe"},
        {"A no longer in the ledger", {merchantA, merchantA}, false, merchantA, "Corner Cafe"},
        {"no merchant at all", {std::nullopt, std::nullopt}, true, std::nullopt, "Corner Cafe"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder builder;
        if (c.merchantsInLedger) {
            builder.add(Fixtures::merchant(merchantA, "The Corner")).add(Fixtures::merchant(merchantB, "Cafe B"));
        }
        std::vector<LedgerTransaction> transactions;
        std::uint64_t n = 100;
        for (const auto& merchantID : c.memberMerchants) {
            // Ids count up from 100 and n - 99 turns them into days, so the first member is dated
            // 1 January and the next 2 January. Member order thus equals the order in the table.
            LedgerTransaction t = waiting(n, day(2025, 1, static_cast<int>(n - 99)), -450, "CORNER CAFE #12");
            t.merchantID = merchantID;
            transactions.push_back(t);
            ++n;
        }
        const auto groups = ReviewQueue::makeGroups(transactions, builder.build());
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].merchantID, c.merchantID);
        EXPECT_EQ(groups[0].displayName, c.displayName);
    }
}

// Unlike a merchant, a suggestion is not shared when one member lacks it. The row with the
// earliest member empty guards against taking the first suggestion found, and the rows differing
// only in reason or category require the whole value to be compared.
TEST(ReviewGroupsFields, SuggestionIsSharedOnlyWhenEveryMemberCarriesTheSameOne) {
    const struct {
        const char* name;
        std::vector<std::optional<Suggestion>> memberSuggestions;
        bool shared;
    } kCases[] = {
        {"all three alike",
         {suggestion("Like Corner Cafe"), suggestion("Like Corner Cafe"), suggestion("Like Corner Cafe")},
         true},
        {"three alike and one without",
         {suggestion("Like Corner Cafe"), suggestion("Like Corner Cafe"), std::nullopt, suggestion("Like Corner Cafe")},
         false},
        {"the earliest without", {std::nullopt, suggestion("Like Corner Cafe")}, false},
        {"differ only in reason", {suggestion("Like Corner Cafe"), suggestion("Bank says Dining")}, false},
        {"differ only in category",
         {suggestion("Like Corner Cafe"), suggestion("Like Corner Cafe", std::nullopt)},
         false},
        {"none carries one", {std::nullopt, std::nullopt}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<LedgerTransaction> transactions;
        std::uint64_t n = 100;
        for (const auto& carried : c.memberSuggestions) {
            LedgerTransaction t = waiting(n, day(2025, 1, static_cast<int>(n - 99)), -450, "CORNER CAFE #12");
            t.suggestion = carried;
            // Keeps the review state in step with the suggestion, so each member looks like one
            // the queue would really hold.
            t.review = carried ? ReviewState::suggested : ReviewState::unresolved;
            transactions.push_back(t);
            ++n;
        }
        const auto groups = ReviewQueue::makeGroups(transactions, Ledger{});
        ASSERT_EQ(groups.size(), 1u);
        if (c.shared) {
            EXPECT_EQ(groups[0].suggestion, suggestion("Like Corner Cafe"));
        } else {
            EXPECT_EQ(groups[0].suggestion, std::nullopt);
        }
    }
}

TEST(ReviewGroupsFields, AccountNamesAreEachListedOnceInTextOrder) {
    // Ids 10 and 11 are separate accounts with one name, which must be listed once. Id 14 is added
    // twice under different names to test which of them a lookup returns.
    const Ledger ledger = Fixtures::LedgerBuilder{}
                              .add(Fixtures::account(id(10), "Joint Checking"))
                              .add(Fixtures::account(id(11), "Joint Checking"))
                              .add(Fixtures::account(id(12), "apple Card"))
                              .add(Fixtures::account(id(13), "Zeta Savings"))
                              .add(Fixtures::account(id(14), "First of two"))
                              .add(Fixtures::account(id(14), "Second of two"))
                              .build();
    std::vector<LedgerTransaction> transactions;
    std::uint64_t n = 100;
    // Seven transactions cover six account ids: 10 appears twice and 99 is not in the ledger. The
    // unknown account loses its name from the list, but its transaction still counts, giving seven
    // members and four names.
    for (std::uint64_t account : {10, 11, 12, 13, 14, 99, 10}) {
        transactions.push_back(waiting(n, day(2025, 1, static_cast<int>(n - 99)), -450, "CORNER CAFE", id(account)));
        ++n;
    }
    const auto groups = ReviewQueue::makeGroups(transactions, ledger);
    ASSERT_EQ(groups.size(), 1u);
    // Capitals sort before lower case; the deleted account (99) adds nothing; a repeated id takes the first.
    EXPECT_EQ(groups[0].accountNames,
              (std::vector<std::string>{"First of two", "Joint Checking", "Zeta Savings", "apple Card"}));
    EXPECT_EQ(groups[0].count(), 7u);
}

// --- Group order ---

TEST(ReviewGroupsOrder, CountThenMagnitudeThenIdText) {
    struct Member {
        const char* text;
        Cents amount;
    };
    // Each row isolates one level of the sort. Five members totalling -500 beat four totalling
    // -3600000; with three each, 15000 beats -12000 by magnitude; and with both equal the id text
    // decides, where "in" sorts before "out".
    const struct {
        const char* name;
        std::vector<Member> members;
        std::vector<std::string> order;
    } kCases[] = {
        {"five members before four whatever the totals",
         {{"CORNER CAFE", -100}, {"CORNER CAFE", -100}, {"CORNER CAFE", -100}, {"CORNER CAFE", -100},
          {"CORNER CAFE", -100}, {"FRESH MARKET", -900000}, {"FRESH MARKET", -900000}, {"FRESH MARKET", -900000},
          {"FRESH MARKET", -900000}},
         {"out|CORNER CAFE", "out|FRESH MARKET"}},
        {"equal counts: larger magnitude first, whatever the sign",
         {{"CORNER CAFE", -4000}, {"CORNER CAFE", -4000}, {"CORNER CAFE", -4000}, {"ACME CORP PAYROLL", 5000},
          {"ACME CORP PAYROLL", 5000}, {"ACME CORP PAYROLL", 5000}},
         {"in|ACME CORP PAYROLL", "out|CORNER CAFE"}},
        {"equal counts and magnitudes, one key: in before out",
         {{"CORNER CAFE", -5000}, {"CORNER CAFE", 5000}},
         {"in|CORNER CAFE", "out|CORNER CAFE"}},
        {"equal counts and magnitudes: id text",
         {{"FRESH MARKET", -700}, {"BLUE HERON BAKERY", -700}, {"CORNER CAFE", -700}},
         {"out|BLUE HERON BAKERY", "out|CORNER CAFE", "out|FRESH MARKET"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<LedgerTransaction> transactions;
        std::uint64_t n = 100;
        for (const Member& member : c.members) {
            // Every member gets its own date, so no tie within a group depends on ids. The first,
            // n = 100, falls on 11 April 2025.
            transactions.push_back(waiting(n, day(2025, 1, 1).addingDays(static_cast<std::int64_t>(n)), member.amount,
                                           member.text));
            ++n;
        }
        EXPECT_EQ(idsOf(ReviewQueue::makeGroups(transactions, Ledger{})), c.order);
    }
}

// --- Several currencies ---

TEST(ReviewGroupsCurrencies, AKeyInSeveralCurrenciesSplitsAndTotalsNeverMix) {
    const UUID euroCard = id(12);
    // The key CORNER CAFE occurs in two currencies going out but only in USD coming in. The split
    // is judged per direction, so the incoming group keeps its plain id while both outgoing ones
    // gain a currency suffix.
    const std::vector<LedgerTransaction> transactions = {
        waiting(100, day(2025, 3, 1), -450, "CORNER CAFE #12", kCard, "USD"),
        waiting(101, day(2025, 3, 2), -300, "CORNER CAFE #12", euroCard, "EUR"),
        waiting(102, day(2025, 3, 3), -200, "CORNER CAFE #12", euroCard, "EUR"),
        waiting(103, day(2025, 3, 4), 450, "CORNER CAFE #12", kCard, "USD"),
        waiting(104, day(2025, 3, 5), -1000, "FRESH MARKET 0042", euroCard, "EUR"),
    };
    const Ledger ledger = Fixtures::LedgerBuilder{}
                              .add(Fixtures::account(kCard, "Card"))
                              .add(Fixtures::account(euroCard, "Euro Card", AccountType::creditCard, {}, "EUR"))
                              .build();
    const auto groups = ReviewQueue::makeGroups(transactions, ledger);

    // The euro group leads with two members. The other three have one each, so magnitude puts 1000
    // before the two at 450, and id text settles that last tie. Magnitudes are compared as plain
    // numbers across currencies.
    EXPECT_EQ(idsOf(groups), (std::vector<std::string>{"out|CORNER CAFE|EUR", "out|FRESH MARKET", "in|CORNER CAFE",
                                                       "out|CORNER CAFE|USD"}));
    const ReviewGroup* euros = groupWithID(groups, "out|CORNER CAFE|EUR");
    const ReviewGroup* dollars = groupWithID(groups, "out|CORNER CAFE|USD");
    const ReviewGroup* market = groupWithID(groups, "out|FRESH MARKET");
    // All three pointers are dereferenced below, so a missing group has to end the test here.
    ASSERT_TRUE(euros && dollars && market);
    EXPECT_EQ(euros->key, "CORNER CAFE");
    // Only the two euro members are summed: -300 + -200 = -500. The dollar purchase with the same
    // key and direction stays out.
    EXPECT_EQ(euros->total, -500);
    EXPECT_EQ(euros->currency, "EUR");
    EXPECT_EQ(euros->accountNames, (std::vector<std::string>{"Euro Card"}));
    EXPECT_EQ(dollars->total, -450);
    EXPECT_EQ(dollars->currency, "USD");
    // A key in one currency keeps the plain id, whatever the currency.
    EXPECT_EQ(market->currency, "EUR");
    EXPECT_EQ(market->total, -1000);
}
}  // namespace
}  // namespace mossbridge
