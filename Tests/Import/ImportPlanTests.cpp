/*
 * Checks how an import plan derives its counts, row lists, money totals and date range from the
 * disposition paired with each parsed row, and how dispositions compare with one another. The plan
 * tests describe their rows as a small table, which planOf turns straight into a plan, so no file
 * is read and no ledger is matched. What such a test expects therefore follows from its table
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Import/ImportPlan.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::id;

struct TestRow {
    std::int64_t line;
    LocalDate date;
    Cents amount;
    RowDisposition disposition;
};

// Both lists are filled in the same pass, since a row and its disposition belong together by
// position. Fields of ParsedRow that the table doesn't give keep their defaults.
ImportPlan planOf(const std::vector<TestRow>& rows) {
    ParsedRows parsed;
    std::vector<RowDisposition> dispositions;
    for (const TestRow& test : rows) {
        ParsedRow row;
        row.line = test.line;
        row.date = test.date;
        row.amount = test.amount;
        parsed.push_back(row);
        dispositions.push_back(test.disposition);
    }
    ImportPlan plan;
    plan.rows = PlannedRows(std::move(parsed), std::move(dispositions));
    return plan;
}

TEST(ImportPlanTests, CountsTotalsAndDatesFollowTheDispositions) {
    const ImportPlan plan = planOf({
        {2, Fixtures::day(2025, 1, 10), -500, RowDisposition::newRow()},
        {3, Fixtures::day(2024, 12, 31), 2000, RowDisposition::duplicate(id(1))},
        {4, Fixtures::day(2025, 1, 2), 0, RowDisposition::newRow()},
        {5, Fixtures::day(2025, 2, 1), -700, RowDisposition::replacesPending(id(2))},
        {6, Fixtures::day(2025, 1, 5), 900, RowDisposition::possibleDuplicate(id(3))},
        {7, Fixtures::day(2025, 1, 6), 1, RowDisposition::newRow()},
    });
    EXPECT_EQ(plan.newCount(), 3u);
    EXPECT_EQ(plan.duplicateCount(), 1u);
    EXPECT_EQ(plan.replacesPendingCount(), 1u);
    ASSERT_EQ(plan.possibleDuplicates().size(), 1u);
    EXPECT_EQ(plan.possibleDuplicates()[0].id(), 6);
    ASSERT_EQ(plan.newRows().size(), 3u);
    EXPECT_EQ(plan.newRows()[1].id(), 4);

    const auto totals = plan.totals();
    EXPECT_EQ(totals.moneyIn, 1) << "duplicates and possible duplicates count in neither";
    EXPECT_EQ(totals.moneyOut, -1200) << "zero counts as money out";

    EXPECT_EQ(plan.firstDate(), Fixtures::day(2024, 12, 31)) << "dates span every row, duplicates included";
    EXPECT_EQ(plan.lastDate(), Fixtures::day(2025, 2, 1));

    EXPECT_EQ(ImportPlan{}.firstDate(), std::nullopt);
    EXPECT_EQ(ImportPlan{}.lastDate(), std::nullopt);
}

TEST(ImportPlanTests, TotalsNeverWrap) {
    std::vector<TestRow> rows;
    for (int line = 0; line < 3; ++line) {
        // Two of these halves still fit, summing to INT64_MAX - 1 here and to exactly INT64_MIN
        // below. The third goes past the limit on either side, where a wrapped sum would change
        // its sign, so the signs are what the test checks.
        rows.push_back({line, Fixtures::day(2025, 1, 1), INT64_MAX / 2, RowDisposition::newRow()});
        rows.push_back({100 + line, Fixtures::day(2025, 1, 1), INT64_MIN / 2, RowDisposition::newRow()});
    }
    const ImportPlan plan = planOf(rows);
    const auto totals = plan.totals();
    EXPECT_GT(totals.moneyIn, 0);
    EXPECT_LT(totals.moneyOut, 0);
}

TEST(ImportPlanTests, DispositionsCompareByCaseAndTransaction) {
    EXPECT_EQ(RowDisposition::duplicate(id(1)), RowDisposition::duplicate(id(1)));
    EXPECT_NE(RowDisposition::duplicate(id(1)), RowDisposition::duplicate(id(2)));
    EXPECT_NE(RowDisposition::duplicate(id(1)), RowDisposition::possibleDuplicate(id(1)));
    EXPECT_EQ(RowDisposition::newRow(), RowDisposition{});
}

}  // namespace
}  // namespace mossbridge
