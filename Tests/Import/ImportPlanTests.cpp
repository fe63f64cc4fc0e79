#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Import/ImportPlan.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::id;

PlannedRow planned(std::int64_t line, LocalDate date, Cents amount, RowDisposition disposition) {
    ParsedRow row;
    row.line = line;
    row.date = date;
    row.amount = amount;
    return PlannedRow{row, disposition};
}

TEST(ImportPlanTests, CountsTotalsAndDatesFollowTheDispositions) {
    ImportPlan plan;
    plan.rows = {
        planned(2, Fixtures::day(2025, 1, 10), -500, RowDisposition::newRow()),
        planned(3, Fixtures::day(2024, 12, 31), 2000, RowDisposition::duplicate(id(1))),
        planned(4, Fixtures::day(2025, 1, 2), 0, RowDisposition::newRow()),
        planned(5, Fixtures::day(2025, 2, 1), -700, RowDisposition::replacesPending(id(2))),
        planned(6, Fixtures::day(2025, 1, 5), 900, RowDisposition::possibleDuplicate(id(3))),
        planned(7, Fixtures::day(2025, 1, 6), 1, RowDisposition::newRow()),
    };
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
    ImportPlan plan;
    for (int line = 0; line < 3; ++line) {
        plan.rows.push_back(planned(line, Fixtures::day(2025, 1, 1), INT64_MAX / 2, RowDisposition::newRow()));
        plan.rows.push_back(planned(100 + line, Fixtures::day(2025, 1, 1), INT64_MIN / 2, RowDisposition::newRow()));
    }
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
