/*
 * Tests what is worked out from reports: the change against the previous period, and spending
 * against monthly budgets. The comparison tests start at a ledger and let ReportComparison build
 * both reports, while the budget tests pass a hand-made Report to BudgetReport, so only the span
 * and the category amounts matter there. Transactions carry spending as negative cents, but a
 * report's category amounts are positive for money spent and go below zero when refunds exceed it.
 * Ratios are whole tenths of a percent, so 1000 means 100.0%.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/ReportEngine.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

constexpr std::uint64_t kChecking = 10;
constexpr std::uint64_t kBooks = 20, kDining = 21, kGroceries = 22, kTravel = 23, kSalary = 24;

const LocalDate kToday = day(2026, 4, 15);
// Both ends belong to the span, so this is the whole month.
const DateSpan kMarch(day(2026, 3, 1), day(2026, 3, 31));

// The amount is signed: negative for spending, positive for the salary rows. The number in the
// bank text gives each row a shop of its own.
LedgerTransaction spent(std::uint64_t n, LocalDate date, Cents amount, std::uint64_t category,
                        TransactionKind kind = TransactionKind::expense) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(kChecking), date, amount, "SHOP " + std::to_string(n));
    t.kind = kind;
    t.categoryID = id(category);
    return t;
}

// February has 20000 of spending and 200000 of income, March 14200 and 210000. Travel appears only
// in February and Books only in March, which gives the comparison one category that vanished and
// one that is new.
Ledger twoMonths() {
    return Fixtures::LedgerBuilder()
        .add(Fixtures::person(id(1), "Alex"))
        .add(Fixtures::account(id(kChecking), "Checking", AccountType::checking, {id(1)}))
        .add(Fixtures::category(id(kBooks), "Books"))
        .add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::category(id(kGroceries), "Groceries"))
        .add(Fixtures::category(id(kTravel), "Travel"))
        .add(Fixtures::category(id(kSalary), "Salary", CategoryGroup::income))
        // February
        .add(spent(1, day(2026, 2, 3), -10000, kDining))
        .add(spent(2, day(2026, 2, 4), -3000, kGroceries))
        .add(spent(3, day(2026, 2, 5), -7000, kTravel))
        .add(spent(4, day(2026, 2, 1), 200000, kSalary, TransactionKind::income))
        // March
        .add(spent(11, day(2026, 3, 3), -5000, kDining))
        .add(spent(12, day(2026, 3, 4), -8000, kGroceries))
        .add(spent(13, day(2026, 3, 5), -1200, kBooks))
        .add(spent(14, day(2026, 3, 1), 210000, kSalary, TransactionKind::income))
        .build();
}

TEST(ComparisonTest, CategoryChangesAgainstThePreviousMonth) {
    const ReportFilter filter(kMarch, {id(1)}, {}, "USD", std::nullopt, true, false, PeopleMode::assigned);
    const ReportComparison comparison = ReportComparison::build(twoMonths(), filter, kToday);

    EXPECT_EQ(comparison.current.filter, filter);
    // A whole calendar month is compared with the whole month before it, 28 days against 31, and
    // not with the 31 days before March 1. The rest of the filter carries over.
    EXPECT_EQ(comparison.previous.filter, filter.withSpan(DateSpan(day(2026, 2, 1), day(2026, 2, 28))));
    EXPECT_EQ(comparison.current.spending, 14200);
    EXPECT_EQ(comparison.previous.spending, 20000);
    // Changes are current less previous: 14200 - 20000.
    EXPECT_EQ(comparison.spendingChange(), -5800);
    EXPECT_EQ(comparison.incomeChange(), 10000);

    // Travel fell by 70.00; Dining fell and Groceries rose by 50.00 each (equal sizes go by name); Books rose.
    const std::vector<CategoryChange> expected{
        {id(kTravel).text(), "Travel", 0, 7000},
        {id(kDining).text(), "Dining", 5000, 10000},
        {id(kGroceries).text(), "Groceries", 8000, 3000},
        {id(kBooks).text(), "Books", 1200, 0},
    };
    // The two amounts in an entry are current, then previous. A category missing from one of the
    // reports is kept, with 0 on that side.
    EXPECT_EQ(comparison.categoryChanges, expected);
    // Indexes follow the sorted order above. The rate is the change over the previous amount, so
    // 5000 on 3000 is 1666.67 tenths, rounded to 1667, and with a previous amount of 0 there is no
    // rate at all.
    const struct {
        const char* name;
        std::size_t index;
        Cents change;
        std::optional<std::int64_t> tenths;
    } kCases[] = {
        {"gone this period", 0, -7000, -1000},
        {"halved", 1, -5000, -500},
        {"up by a sixth", 2, 5000, 1667},
        {"new this period", 3, 1200, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comparison.categoryChanges[c.index].change(), c.change);
        EXPECT_EQ(comparison.categoryChanges[c.index].changeTenths(), c.tenths);
    }
}

TEST(ComparisonTest, APreviousPeriodWithoutTransactions) {
    const ReportFilter filter(DateSpan(day(2026, 2, 1), day(2026, 3, 31)), {}, {}, "USD", std::nullopt, false,
                              false, PeopleMode::assigned);
    const ReportComparison comparison = ReportComparison::build(twoMonths(), filter, kToday);
    // Two whole months step back by two whole months, across the year's end.
    EXPECT_EQ(comparison.previous.filter.span, DateSpan(day(2025, 12, 1), day(2026, 1, 31)));
    EXPECT_TRUE(comparison.previous.categories.empty());
    // Nothing was spent before, so the change is the full 34200 of both months, 20000 + 14200.
    EXPECT_EQ(comparison.spendingChange(), comparison.current.spending);
    // Ties the list to the current report's categories, so the loop can't pass by running over too
    // few entries.
    ASSERT_EQ(comparison.categoryChanges.size(), comparison.current.categories.size());
    for (const CategoryChange& change : comparison.categoryChanges) {
        EXPECT_EQ(change.change(), change.current);
        EXPECT_EQ(change.changeTenths(), std::nullopt);
    }
}

// Sets just the filter and the categories; the totals keep their defaults and don't have to match
// the lines.
Report reportOver(DateSpan span, std::vector<CategoryLine> categories) {
    Report report;
    report.filter = ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
    report.categories = std::move(categories);
    return report;
}

// Fills both forms of the id, the text and the typed one, for the same category.
CategoryLine line(std::uint64_t category, std::string name, Cents amount) {
    CategoryLine result;
    result.id = id(category).text();
    result.categoryID = id(category);
    result.name = std::move(name);
    result.amount = amount;
    return result;
}

Budget budget(std::uint64_t n, std::uint64_t category, Cents monthly) { return Budget{id(n), id(category), monthly}; }

// A budget isn't prorated: a month counts in full as soon as one day of it lies in the span. March
// 20 to April 5 touches two months, 2 × 40000 = 80000, and three days in March still get 40000.
TEST(BudgetReportTest, BudgetedCountsEveryMonthThePeriodTouches) {
    const Ledger ledger = Fixtures::LedgerBuilder()
                              .add(Fixtures::category(id(kDining), "Dining"))
                              .add(budget(1, kDining, 40000))
                              .build();
    const struct {
        const char* name;
        DateSpan span;
        Cents budgeted;
    } kCases[] = {
        {"three whole months", DateSpan(day(2026, 3, 1), day(2026, 5, 31)), 120000},
        {"two part months", DateSpan(day(2026, 3, 20), day(2026, 4, 5)), 80000},
        {"a few days", DateSpan(day(2026, 3, 20), day(2026, 3, 22)), 40000},
        {"a whole year", DateSpan(day(2025, 1, 1), day(2025, 12, 31)), 480000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto lines = BudgetReport::lines(ledger, reportOver(c.span, {}));
        // Leaves the test at once on a wrong size, since reading lines[0] of an empty vector is
        // undefined behaviour.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].budgeted, c.budgeted);
    }
}

// Lines come from the ledger's budgets, not from the report: Travel has no spending and still gets
// a line, while the budget whose category is gone gets none, so five budgets make four lines.
TEST(BudgetReportTest, LinesAgainstAReport) {
    LedgerCategory dining = Fixtures::category(id(kDining), "Dining");
    dining.colorIndex = 4;
    const Ledger ledger = Fixtures::LedgerBuilder()
                              .add(Fixtures::category(id(kTravel), "Travel"))
                              .add(dining)
                              .add(Fixtures::category(id(kGroceries), "Groceries"))
                              .add(Fixtures::category(id(kBooks), "Dining"))
                              .add(budget(1, kTravel, 10000))
                              .add(budget(2, kBooks, 0))
                              .add(budget(3, 99, 5000))  // its category was deleted
                              .add(budget(4, kDining, 30000))
                              .add(budget(5, kGroceries, 20000))
                              .build();
    // Two categories share the name Dining, so spending has to be matched by id: 100 belongs to
    // kBooks and 30000 to kDining. Groceries is below zero, as when refunds outweigh spending.
    const Report report = reportOver(kMarch, {line(kGroceries, "Groceries", -500), line(kDining, "Dining", 30000),
                                              line(kBooks, "Dining", 100)});
    const auto lines = BudgetReport::lines(ledger, report);
    // By name; the two budgets of categories named "Dining" keep the ledger's budget order.
    const std::vector<BudgetLine> expected{
        {id(kBooks), "Dining", 0, 0, 100},
        {id(kDining), "Dining", 4, 30000, 30000},
        {id(kGroceries), "Groceries", 0, 20000, -500},
        {id(kTravel), "Travel", 0, 10000, 0},
    };
    EXPECT_EQ(lines, expected);

    // Refunds add to what remains: 20000 + 500 = 20500, and -500 of 20000 is -2.5%, or -25. Only
    // spending above the budget is over, so 30000 of 30000 isn't. A budget of 0 has no rate but
    // can still be exceeded.
    const struct {
        const char* name;
        std::size_t index;
        Cents remaining;
        std::optional<std::int64_t> usedTenths;
        bool isOver;
    } kCases[] = {
        {"nothing budgeted, something spent", 0, -100, std::nullopt, true},
        {"exactly the budget", 1, 0, 1000, false},
        {"refunds beyond spending", 2, 20500, -25, false},
        {"nothing spent", 3, 10000, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines[c.index].remaining(), c.remaining);
        EXPECT_EQ(lines[c.index].usedTenths(), c.usedTenths);
        EXPECT_EQ(lines[c.index].isOver(), c.isOver);
    }
}

// 1 of 16 is 6.25%, which is 62.5 tenths and becomes 63; -1 of 16 mirrors it as -63 and doesn't
// move up to -62. A budget below zero gives no rate, just like zero.
TEST(BudgetReportTest, UsedTenthsRoundsHalvesAwayFromZero) {
    const struct {
        Cents spent;
        Cents budgeted;
        std::optional<std::int64_t> expected;
    } kCases[] = {{1, 16, 63}, {-1, 16, -63}, {1, 3, 333}, {2, 3, 667}, {5, -10, std::nullopt}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.spent) + " of " + std::to_string(c.budgeted));
        // The extra parentheses are needed: the preprocessor would take the commas inside the
        // braces as separators between macro arguments.
        EXPECT_EQ((BudgetLine{id(1), "X", 0, c.budgeted, c.spent}.usedTenths()), c.expected);
    }
}

// The span must start on the first of a month and end on the last day of one, however many months
// lie between. 2100 isn't a leap year, since it divides by 100 and not by 400, so February 28
// closes it.
TEST(BudgetReportTest, CoversWholeMonths) {
    const struct {
        const char* name;
        DateSpan span;
        bool expected;
    } kCases[] = {
        {"February of a leap year", DateSpan(day(2024, 2, 1), day(2024, 2, 29)), true},
        {"short of a leap February", DateSpan(day(2024, 2, 1), day(2024, 2, 28)), false},
        {"February of a century year", DateSpan(day(2100, 2, 1), day(2100, 2, 28)), true},
        {"starting on the second", DateSpan(day(2026, 1, 2), day(2026, 1, 31)), false},
        {"a whole year", DateSpan(day(2026, 1, 1), day(2026, 12, 31)), true},
        {"March to May", DateSpan(day(2026, 3, 1), day(2026, 5, 31)), true},
        {"March to a day short of May's end", DateSpan(day(2026, 3, 1), day(2026, 5, 30)), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BudgetReport::coversWholeMonths(c.span), c.expected);
    }
}

}  // namespace
}  // namespace mossbridge
