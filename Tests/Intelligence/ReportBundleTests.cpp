/*
 * Builds small ledgers in memory and checks ReportBundle::build, the date by which it judges
 * recurring charges, and two helpers, earliestDate and distinctInOrder. The bundle tests take
 * their filter from household, and those that need charges take them from streamingLedger. The
 * current day is passed in as an argument, so the results do not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Intelligence/ReportBundle.h"
#include "Reports/TransactionRows.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

constexpr std::uint64_t kChecking = 10, kStreaming = 30;

// A monthly streaming charge on the 5th of each month from January through `lastMonth` of 2026.
Ledger streamingLedger(int lastMonth) {
    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::account(id(kChecking), "Checking"));
    builder.add(Fixtures::merchant(id(kStreaming), "Streamflix", {"STREAMFLIX"}));
    for (int month = 1; month <= lastMonth; ++month) {
        // Ids run from 101 for January upward, so they stay clear of the account's 10, the
        // merchant's 30 and the 99 that a later test adds.
        LedgerTransaction t = Fixtures::transaction(id(100 + static_cast<std::uint64_t>(month)), id(kChecking),
                                                    day(2026, month, 5), -1599, "STREAMFLIX 866-555-0100");
        t.kind = TransactionKind::expense;
        t.merchantID = id(kStreaming);
        builder.add(t);
    }
    return builder.build();
}

// Only the span varies between callers, so two reports on the same ledger and day can differ only
// because of their dates.
ReportFilter household(DateSpan span) {
    return ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
}

TEST(ReportBundle, RecurringChargesAreJudgedAsOfTheEarlierOfTodayAndTheSpanEnd) {
    const LocalDate today = day(2026, 6, 20);
    struct Case {
        DateSpan span;
        LocalDate expected;
    };
    const Case cases[] = {
        {DateSpan(day(2026, 6, 1), day(2026, 6, 30)), today},                  // reaches beyond today
        {DateSpan(day(2026, 2, 1), day(2026, 2, 28)), day(2026, 2, 28)},       // ended before today
        {DateSpan(day(2026, 6, 1), day(2026, 6, 20)), today},                  // ends today
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportBundle::recurringReference(household(c.span), today), c.expected) << c.span.start;
    }
}

TEST(ReportBundle, APastPeriodIgnoresLaterChargesWhenJudgingRecurrence) {
    // Charges January to June; a report of February sees only two charges up to its end, so nothing recurs yet,
    // while June (today) sees six.
    const Ledger ledger = streamingLedger(6);
    const LocalDate today = day(2026, 6, 20);
    // The ledger and today are the same in both calls; only the span moves the reference date, to
    // 28 February here and to 20 June below.
    const auto february = ReportBundle::build(ledger, household(DateSpan(day(2026, 2, 1), day(2026, 2, 28))), today);
    const auto june = ReportBundle::build(ledger, household(DateSpan(day(2026, 6, 1), day(2026, 6, 30))), today);
    EXPECT_TRUE(february.recurring.empty());
    ASSERT_EQ(june.recurring.size(), 1u);
    EXPECT_TRUE(june.recurring[0].isActive);
    // Charges are stored as negative amounts, here -1599, but spending is reported as a positive
    // figure, and only the 5 June charge falls within the span.
    EXPECT_EQ(june.comparison.current.spending, 1599);
    EXPECT_FALSE(june.facts.empty());
}

TEST(ReportBundle, AnEmptyLedgerStillGivesABundle) {
    const Ledger ledger;
    const auto bundle = ReportBundle::build(ledger, household(DateSpan(day(2026, 3, 1), day(2026, 3, 31))),
                                            day(2026, 3, 15));
    EXPECT_TRUE(bundle.recurring.empty());
    EXPECT_TRUE(bundle.unusual.empty());
    EXPECT_TRUE(bundle.payments.lines.empty());
    EXPECT_TRUE(bundle.zelle.household.isEmpty());
    EXPECT_EQ(bundle.comparison.current.spending, 0);
}

TEST(ReportBundle, SameInputsGiveTheSameBundle) {
    const Ledger ledger = streamingLedger(5);
    const auto filter = household(DateSpan(day(2026, 1, 1), day(2026, 5, 31)));
    const auto a = ReportBundle::build(ledger, filter, day(2026, 6, 1));
    const auto b = ReportBundle::build(ledger, filter, day(2026, 6, 1));
    EXPECT_EQ(a.comparison.current.includedIDs, b.comparison.current.includedIDs);
    EXPECT_EQ(a.recurring, b.recurring);
    EXPECT_EQ(a.facts, b.facts);
    EXPECT_EQ(a.payments, b.payments);
}

TEST(ReportBundle, EarliestDateCountsEveryStoredTransaction) {
    Ledger ledger = streamingLedger(3);
    EXPECT_EQ(TransactionRows::earliestDate(ledger), day(2026, 1, 5));
    LedgerTransaction voided = Fixtures::transaction(id(99), id(kChecking), day(2025, 7, 1), -100, "OLD");
    // A voided row still counts: at 1 July 2025 it predates the January 2026 charges and moves the
    // earliest date back.
    voided.voided = true;
    ledger.transactions.put(voided);
    EXPECT_EQ(TransactionRows::earliestDate(ledger), day(2025, 7, 1));
    EXPECT_EQ(TransactionRows::earliestDate(Ledger()), std::nullopt);
}

TEST(ReportBundle, DistinctInOrderKeepsTheFirstOfEachId) {
    // The second 3 and the second 1 are dropped where they recur, leaving 3, 1, 2 in order of
    // first appearance rather than sorted.
    EXPECT_EQ(distinctInOrder({id(3), id(1), id(3), id(2), id(1)}), (std::vector<UUID>{id(3), id(1), id(2)}));
    EXPECT_TRUE(distinctInOrder({}).empty());
}

}  // namespace
}  // namespace mossbridge
