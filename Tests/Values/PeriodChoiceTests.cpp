#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Values/PeriodChoice.h"

namespace mossbridge {
namespace {

LocalDate d(int year, int month, int day) { return LocalDate{year, month, day}; }

constexpr LocalDate kUnusedCustom{2000, 1, 1};

TEST(PeriodChoiceSpan, EveryChoiceOnTypicalAndEdgeDays) {
    using P = PeriodChoice;
    const struct {
        const char* name;
        PeriodChoice choice;
        LocalDate today;
        DateSpan expected;
    } kCases[] = {
        {"this month mid-March", P::thisMonth, d(2025, 3, 15), DateSpan(d(2025, 3, 1), d(2025, 3, 31))},
        {"last month mid-March", P::lastMonth, d(2025, 3, 15), DateSpan(d(2025, 2, 1), d(2025, 2, 28))},
        {"last 3 months excludes this month", P::last3Months, d(2025, 3, 15), DateSpan(d(2024, 12, 1), d(2025, 2, 28))},
        {"this year ends with this month", P::yearToDate, d(2025, 3, 15), DateSpan(d(2025, 1, 1), d(2025, 3, 31))},
        {"last year", P::lastYear, d(2025, 3, 15), DateSpan(d(2024, 1, 1), d(2024, 12, 31))},
        {"last 12 months", P::last12Months, d(2025, 3, 15), DateSpan(d(2024, 3, 1), d(2025, 2, 28))},
        {"last month on New Year's Day", P::lastMonth, d(2025, 1, 1), DateSpan(d(2024, 12, 1), d(2024, 12, 31))},
        {"this year on New Year's Day", P::yearToDate, d(2025, 1, 1), DateSpan(d(2025, 1, 1), d(2025, 1, 31))},
        {"last month into leap February", P::lastMonth, d(2024, 3, 31), DateSpan(d(2024, 2, 1), d(2024, 2, 29))},
        {"this month is leap February", P::thisMonth, d(2024, 2, 29), DateSpan(d(2024, 2, 1), d(2024, 2, 29))},
        {"last 3 months on May 10", P::last3Months, d(2025, 5, 10), DateSpan(d(2025, 2, 1), d(2025, 4, 30))},
        {"last 12 months on May 10", P::last12Months, d(2025, 5, 10), DateSpan(d(2024, 5, 1), d(2025, 4, 30))},
        {"last 12 months from a 31st", P::last12Months, d(2025, 1, 31), DateSpan(d(2024, 1, 1), d(2024, 12, 31))},
        {"last 3 months across the year", P::last3Months, d(2025, 1, 31), DateSpan(d(2024, 10, 1), d(2024, 12, 31))},
        {"last year before the supported range", P::lastYear, d(1900, 6, 15), DateSpan(d(1900, 6, 15), d(1900, 6, 15))},
        {"last year at the first supported year's end", P::lastYear, d(1901, 1, 1),
         DateSpan(d(1900, 1, 1), d(1900, 12, 31))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(span(c.choice, c.today, std::nullopt, kUnusedCustom, kUnusedCustom), c.expected);
    }
}

TEST(PeriodChoiceSpan, YearToDateOutsideTheSupportedYearsStartsToday) {
    // Arithmetic can reach a day the validating constructor refuses; the year
    // start is then today itself.
    const LocalDate beyond{2201, 3, 15};
    EXPECT_EQ(span(PeriodChoice::yearToDate, beyond, std::nullopt, kUnusedCustom, kUnusedCustom),
              DateSpan(beyond, LocalDate{2201, 3, 31}));
}

TEST(PeriodChoiceSpan, AllTimeStartsAtTheEarliestMonthButNeverAfterThisOne) {
    const LocalDate today = d(2025, 3, 15);
    const struct {
        const char* name;
        std::optional<LocalDate> earliest;
        DateSpan expected;
    } kCases[] = {
        {"earliest transaction years ago", d(2023, 7, 19), DateSpan(d(2023, 7, 1), d(2025, 3, 31))},
        {"no transactions", std::nullopt, DateSpan(d(2025, 3, 1), d(2025, 3, 31))},
        {"earliest in the future", d(2025, 6, 2), DateSpan(d(2025, 3, 1), d(2025, 3, 31))},
        {"earliest this month", d(2025, 3, 14), DateSpan(d(2025, 3, 1), d(2025, 3, 31))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(span(PeriodChoice::allTime, today, c.earliest, kUnusedCustom, kUnusedCustom), c.expected);
    }
}

TEST(PeriodChoiceSpan, CustomUsesItsDatesInOrder) {
    const LocalDate today = d(2025, 3, 15);
    EXPECT_EQ(span(PeriodChoice::custom, today, std::nullopt, d(2025, 3, 10), d(2025, 3, 1)),
              DateSpan(d(2025, 3, 1), d(2025, 3, 10)));
    const DateSpan single = span(PeriodChoice::custom, today, std::nullopt, d(2025, 3, 10), d(2025, 3, 10));
    EXPECT_EQ(single.dayCount(), 1);
    // Custom dates are ignored by every other choice.
    EXPECT_EQ(span(PeriodChoice::thisMonth, today, std::nullopt, d(2020, 1, 1), d(2020, 1, 2)),
              DateSpan(d(2025, 3, 1), d(2025, 3, 31)));
}

TEST(PeriodChoiceSpan, EverySpanStartsNoLaterThanItEnds) {
    for (PeriodChoice choice : kAllPeriodChoices) {
        for (std::int64_t n = LocalDate{2023, 12, 1}.dayNumber(); n <= LocalDate{2025, 3, 31}.dayNumber(); ++n) {
            const LocalDate today = LocalDate::fromDayNumber(n);
            const DateSpan result = span(choice, today, LocalDate{2024, 6, 1}, today, today.addingDays(-3));
            ASSERT_LE(result.start, result.end) << rawValue(choice) << " on " << today.iso();
        }
    }
}

TEST(PeriodChoiceNames, MenuOrderStoredTextsAndLabels) {
    const struct {
        PeriodChoice choice;
        const char* raw;
        const char* label;
    } kCases[] = {
        {PeriodChoice::thisMonth, "thisMonth", "This month"},
        {PeriodChoice::lastMonth, "lastMonth", "Last month"},
        {PeriodChoice::last3Months, "last3Months", "Last 3 months"},
        {PeriodChoice::yearToDate, "yearToDate", "This year"},
        {PeriodChoice::lastYear, "lastYear", "Last year"},
        {PeriodChoice::last12Months, "last12Months", "Last 12 months"},
        {PeriodChoice::allTime, "allTime", "All time"},
        {PeriodChoice::custom, "custom", "Custom\u2026"},
    };
    ASSERT_EQ(std::size(kCases), kAllPeriodChoices.size());
    for (std::size_t i = 0; i < kAllPeriodChoices.size(); ++i) {
        SCOPED_TRACE(kCases[i].raw);
        EXPECT_EQ(kAllPeriodChoices[i], kCases[i].choice);
        EXPECT_EQ(rawValue(kCases[i].choice), kCases[i].raw);
        EXPECT_EQ(label(kCases[i].choice), kCases[i].label);
        EXPECT_EQ(periodChoiceFromRawValue(kCases[i].raw), kCases[i].choice);
    }
    EXPECT_EQ(periodChoiceFromRawValue("ThisMonth"), std::nullopt);
    EXPECT_EQ(periodChoiceFromRawValue("This month"), std::nullopt);
    EXPECT_EQ(periodChoiceFromRawValue(""), std::nullopt);
}

}  // namespace
}  // namespace mossbridge
