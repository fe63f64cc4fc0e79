#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Values/Clock.h"
#include "Values/LocalDate.h"

namespace mossbridge {
namespace {

LocalDate d(int year, int month, int day) { return LocalDate{year, month, day}; }

TEST(LocalDateValidation, AcceptsRealDatesInRangeOnly) {
    const struct {
        const char* name;
        int year, month, day;
        bool valid;
    } kCases[] = {
        {"leap day of a leap year", 2024, 2, 29, true},
        {"leap day of a 400-year", 2000, 2, 29, true},
        {"no leap day in a common year", 2023, 2, 29, false},
        {"no leap day in a century year", 1900, 2, 29, false},
        {"first supported day", 1900, 1, 1, true},
        {"last supported day", 2200, 12, 31, true},
        {"before the range", 1899, 12, 31, false},
        {"after the range", 2201, 1, 1, false},
        {"April has 30 days", 2025, 4, 31, false},
        {"month zero", 2025, 0, 10, false},
        {"month thirteen", 2025, 13, 10, false},
        {"day zero", 2025, 3, 0, false},
        {"negative day", 2025, 3, -1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto date = LocalDate::make(c.year, c.month, c.day);
        EXPECT_EQ(date.has_value(), c.valid);
        if (date) {
            EXPECT_EQ(*date, d(c.year, c.month, c.day));
        }
    }
}

TEST(LocalDateValidation, DaysInMonth) {
    EXPECT_EQ(LocalDate::daysInMonth(2025, 1), 31);
    EXPECT_EQ(LocalDate::daysInMonth(2025, 4), 30);
    EXPECT_EQ(LocalDate::daysInMonth(2024, 2), 29);
    EXPECT_EQ(LocalDate::daysInMonth(2100, 2), 28);
    EXPECT_EQ(LocalDate::daysInMonth(2000, 2), 29);
    EXPECT_EQ(LocalDate::daysInMonth(2025, 12), 31);
    EXPECT_EQ(LocalDate::daysInMonth(2025, 0), 0);
    EXPECT_EQ(LocalDate::daysInMonth(2025, 13), 0);
}

TEST(LocalDateDayNumber, KnownDaysAndRoundTrip) {
    const struct {
        LocalDate date;
        std::int64_t dayNumber;
    } kCases[] = {
        {d(1970, 1, 1), 0},       {d(1969, 12, 31), -1},    {d(2000, 3, 1), 11017},   {d(2025, 3, 5), 20152},
        {d(1900, 1, 1), -25567},  {d(2200, 12, 31), 84370}, {d(2000, 2, 29), 11016},  {d(1600, 3, 1), -135080},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.date.iso());
        EXPECT_EQ(c.date.dayNumber(), c.dayNumber);
        EXPECT_EQ(LocalDate::fromDayNumber(c.dayNumber), c.date);
    }
}

TEST(LocalDateDayNumber, EveryDayOfTheSupportedRangeRoundTripsInOrder) {
    // A slow obvious reference: walk the calendar by hand and compare.
    LocalDate expected = d(1900, 1, 1);
    for (std::int64_t n = -25567; n <= 84370; ++n) {
        const LocalDate date = LocalDate::fromDayNumber(n);
        ASSERT_EQ(date, expected) << n;
        ASSERT_EQ(date.dayNumber(), n);
        if (expected.day < LocalDate::daysInMonth(expected.year, expected.month)) {
            expected.day += 1;
        } else if (expected.month < 12) {
            expected = d(expected.year, expected.month + 1, 1);
        } else {
            expected = d(expected.year + 1, 1, 1);
        }
    }
}

TEST(LocalDateArithmetic, AddingDaysMonthsAndDistances) {
    EXPECT_EQ(d(2024, 2, 28).addingDays(1), d(2024, 2, 29));
    EXPECT_EQ(d(2023, 2, 28).addingDays(1), d(2023, 3, 1));
    EXPECT_EQ(d(2025, 1, 1).addingDays(-1), d(2024, 12, 31));
    EXPECT_EQ(d(2025, 3, 5).addingDays(365), d(2026, 3, 5));
    EXPECT_EQ(d(2025, 3, 5).daysUntil(d(2025, 4, 4)), 30);
    EXPECT_EQ(d(2025, 4, 4).daysUntil(d(2025, 3, 5)), -30);

    const struct {
        const char* name;
        LocalDate from;
        int months;
        LocalDate expected;
    } kCases[] = {
        {"clamped to February", d(2025, 1, 31), 1, d(2025, 2, 28)},
        {"clamped to leap February", d(2024, 1, 31), 1, d(2024, 2, 29)},
        {"backwards clamped", d(2025, 3, 31), -1, d(2025, 2, 28)},
        {"leap day a year on", d(2024, 2, 29), 12, d(2025, 2, 28)},
        {"across the year end", d(2024, 11, 15), 3, d(2025, 2, 15)},
        {"backwards across the year", d(2025, 1, 15), -1, d(2024, 12, 15)},
        {"twelve back from January", d(2025, 1, 1), -12, d(2024, 1, 1)},
        {"thirteen back", d(2025, 1, 1), -13, d(2023, 12, 1)},
        {"zero", d(2025, 5, 31), 0, d(2025, 5, 31)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.from.addingMonths(c.months), c.expected);
    }

    EXPECT_EQ(d(2024, 2, 10).firstOfMonth(), d(2024, 2, 1));
    EXPECT_EQ(d(2024, 2, 10).lastOfMonth(), d(2024, 2, 29));
    EXPECT_EQ(d(2025, 12, 1).lastOfMonth(), d(2025, 12, 31));
}

TEST(LocalDateOrder, ByYearThenMonthThenDay) {
    EXPECT_LT(d(2024, 12, 31), d(2025, 1, 1));
    EXPECT_LT(d(2025, 1, 31), d(2025, 2, 1));
    EXPECT_LT(d(2025, 2, 1), d(2025, 2, 2));
    EXPECT_EQ(d(2025, 2, 1), d(2025, 2, 1));
    std::unordered_set<LocalDate> set{d(2025, 2, 1), d(2025, 2, 1), d(2025, 1, 2)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(LocalDateText, ISOFormAndMonthKey) {
    EXPECT_EQ(d(2025, 3, 5).iso(), "2025-03-05");
    EXPECT_EQ(d(2025, 3, 5).description(), "2025-03-05");
    EXPECT_EQ(d(2025, 12, 31).monthKey(), "2025-12");
    EXPECT_EQ(d(987, 1, 2).iso(), "0987-01-02");  // at least four year digits
}

TEST(LocalDateText, ParsingDateTexts) {
    const struct {
        const char* text;
        std::optional<LocalDate> expected;
    } kCases[] = {
        {"2025-03-05", d(2025, 3, 5)},
        {"2025-3-5", d(2025, 3, 5)},
        {"2024-02-29", d(2024, 2, 29)},
        {"2025-+3-05", d(2025, 3, 5)},  // a decimal integer may carry one sign
        {"25-03-05", std::nullopt},
        {"2025-03", std::nullopt},
        {"2025-03-05-01", std::nullopt},
        {"2025--03", std::nullopt},
        {"2025-03-05T10:00", std::nullopt},
        {"2025-02-30", std::nullopt},
        {"1899-12-31", std::nullopt},
        {" 2025-03-05", std::nullopt},
        {"2025-03-", std::nullopt},
        {"20x5-03-05", std::nullopt},
        {"2025-03-99999999999999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LocalDate::fromISO(c.text), c.expected);
    }
}

TEST(LocalDateText, MediumShortAndMonthLabels) {
    EXPECT_EQ(DateText::medium(d(2025, 3, 5)), "Mar 5, 2025");
    EXPECT_EQ(DateText::shortForm(d(2025, 3, 5)), "Mar 5");
    EXPECT_EQ(DateText::medium(d(2025, 12, 25)), "Dec 25, 2025");

    const struct {
        const char* key;
        const char* expected;
    } kCases[] = {
        {"2025-03", "Mar 2025"}, {"2025-12", "Dec 2025"}, {"2025-3", "Mar 2025"}, {"2025-13", "? 2025"},
        {"2025", "2025"},        {"abc", "abc"},          {"2025-ab", "2025-ab"}, {"2025-03-05", "2025-03-05"},
        {"-2025-03-", "Mar 2025"},  // empty pieces are dropped
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(DateText::monthLabel(c.key), c.expected);
    }

    EXPECT_EQ(MonthNames::longName(1), "January");
    EXPECT_EQ(MonthNames::longName(9), "September");
    EXPECT_EQ(MonthNames::shortName(12), "Dec");
    EXPECT_EQ(MonthNames::longName(0), "?");
    EXPECT_EQ(MonthNames::shortName(13), "?");
}

TEST(LocalDateToday, DependsOnTheZoneAtTheInstant) {
    // 2025-03-05 07:30 UTC is still the 4th in Los Angeles and already the 5th in Tokyo.
    const Date instant = Date::fromUnixSeconds(1741159800);
    EXPECT_EQ(LocalDate::today("America/Los_Angeles", instant), d(2025, 3, 4));
    EXPECT_EQ(LocalDate::today("Asia/Tokyo", instant), d(2025, 3, 5));
    EXPECT_EQ(LocalDate::today("UTC", instant), d(2025, 3, 5));
    // Around the spring-forward change, the day boundary follows the zone's rules.
    const Date afterMidnightPDT = Date::fromUnixSeconds(1741590000);  // 2025-03-10 00:00 PDT
    EXPECT_EQ(LocalDate::today("America/Los_Angeles", afterMidnightPDT), d(2025, 3, 10));
    EXPECT_EQ(LocalDate::today("America/Los_Angeles", afterMidnightPDT.addingSeconds(-1)), d(2025, 3, 9));
}

TEST(LocalDateToday, AClockOutsideTheRangeGivesTheFallbackDay) {
    const Date farFuture = Date::fromUnixSeconds(32503680000.0 * 3);  // beyond 2200
    EXPECT_EQ(LocalDate::today("UTC", farFuture), d(2026, 1, 1));
    const Date farPast = Date::fromUnixSeconds(-5'000'000'000.0);  // 1811
    EXPECT_EQ(LocalDate::today("UTC", farPast), d(2026, 1, 1));
}

TEST(DateValue, SecondsAreCountedFrom2001) {
    EXPECT_EQ(Date::fromUnixSeconds(978307200).secondsSinceReferenceDate, 0.0);
    EXPECT_EQ(Date{0}.unixSeconds(), 978307200.0);
    EXPECT_EQ(Date{1.5}.unixSeconds(), 978307201.5);
    EXPECT_LT(Date{1}, Date{2});
    EXPECT_EQ(LocalDate::today("UTC", Date{0}), d(2001, 1, 1));
    EXPECT_EQ(LocalDate::today("UTC", Date{-0.5}), d(2000, 12, 31));
    EXPECT_EQ(std::hash<Date>{}(Date{0.0}), std::hash<Date>{}(Date{-0.0}));
}

TEST(DateSpanBasics, OrderContainsAndCount) {
    const DateSpan span(d(2025, 3, 10), d(2025, 3, 1));
    EXPECT_EQ(span.start, d(2025, 3, 1));
    EXPECT_EQ(span.end, d(2025, 3, 10));
    EXPECT_EQ(span.dayCount(), 10);
    EXPECT_TRUE(span.contains(d(2025, 3, 1)));
    EXPECT_TRUE(span.contains(d(2025, 3, 10)));
    EXPECT_FALSE(span.contains(d(2025, 3, 11)));
    EXPECT_FALSE(span.contains(d(2025, 2, 28)));
    EXPECT_EQ(DateSpan(d(2025, 3, 5), d(2025, 3, 5)).dayCount(), 1);
    EXPECT_EQ(DateSpan::month(d(2024, 2, 10)), DateSpan(d(2024, 2, 1), d(2024, 2, 29)));
}

TEST(DateSpanBasics, MonthKeysCoverEveryTouchedMonth) {
    EXPECT_EQ(DateSpan(d(2024, 11, 15), d(2025, 2, 3)).monthKeys(),
              (std::vector<std::string>{"2024-11", "2024-12", "2025-01", "2025-02"}));
    EXPECT_EQ(DateSpan(d(2025, 3, 31), d(2025, 3, 31)).monthKeys(), (std::vector<std::string>{"2025-03"}));
    // Clamping of a 31st never skips a month.
    EXPECT_EQ(DateSpan(d(2025, 1, 31), d(2025, 3, 1)).monthKeys(),
              (std::vector<std::string>{"2025-01", "2025-02", "2025-03"}));
}

TEST(DateSpanBasics, PreviousSpan) {
    const struct {
        const char* name;
        DateSpan span;
        DateSpan expected;
    } kCases[] = {
        {"one month", DateSpan(d(2025, 3, 1), d(2025, 3, 31)), DateSpan(d(2025, 2, 1), d(2025, 2, 28))},
        {"quarter", DateSpan(d(2025, 1, 1), d(2025, 3, 31)), DateSpan(d(2024, 10, 1), d(2024, 12, 31))},
        {"year", DateSpan(d(2025, 1, 1), d(2025, 12, 31)), DateSpan(d(2024, 1, 1), d(2024, 12, 31))},
        {"leap February", DateSpan(d(2024, 3, 1), d(2024, 3, 31)), DateSpan(d(2024, 2, 1), d(2024, 2, 29))},
        {"31 days not whole months", DateSpan(d(2025, 3, 5), d(2025, 4, 4)), DateSpan(d(2025, 2, 2), d(2025, 3, 4))},
        {"single day", DateSpan(d(2025, 3, 1), d(2025, 3, 1)), DateSpan(d(2025, 2, 28), d(2025, 2, 28))},
        {"28 days of leap February is not whole", DateSpan(d(2024, 2, 1), d(2024, 2, 28)),
         DateSpan(d(2024, 1, 4), d(2024, 1, 31))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.span.previous(), c.expected);
    }
}

TEST(DateSpanBasics, Labels) {
    const struct {
        const char* name;
        DateSpan span;
        const char* expected;
    } kCases[] = {
        {"one month", DateSpan(d(2025, 3, 1), d(2025, 3, 31)), "March 2025"},
        {"February common year", DateSpan(d(2025, 2, 1), d(2025, 2, 28)), "February 2025"},
        {"whole year", DateSpan(d(2025, 1, 1), d(2025, 12, 31)), "2025"},
        {"run of months", DateSpan(d(2025, 1, 1), d(2025, 3, 31)), "Jan 2025 \u2013 Mar 2025"},
        {"across years", DateSpan(d(2024, 3, 1), d(2025, 2, 28)), "Mar 2024 \u2013 Feb 2025"},
        {"two whole years", DateSpan(d(2024, 1, 1), d(2025, 12, 31)), "Jan 2024 \u2013 Dec 2025"},
        {"days", DateSpan(d(2025, 3, 5), d(2025, 4, 4)), "Mar 5, 2025 \u2013 Apr 4, 2025"},
        {"single day", DateSpan(d(2025, 3, 5), d(2025, 3, 5)), "Mar 5, 2025 \u2013 Mar 5, 2025"},
        {"leap February short by a day", DateSpan(d(2024, 2, 1), d(2024, 2, 28)), "Feb 1, 2024 \u2013 Feb 28, 2024"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.span.label(), c.expected);
    }
}

TEST(DateJSON, DatesSpansAndPointsInTime) {
    nlohmann::ordered_json json = d(2025, 3, 5);
    EXPECT_EQ(json, "2025-03-05");
    EXPECT_EQ(nlohmann::ordered_json("2025-3-5").get<LocalDate>(), d(2025, 3, 5));

    try {
        (void)nlohmann::json("2024-02-30").get<LocalDate>();
        FAIL() << "an impossible date read";
    } catch (const nlohmann::json::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Invalid date 2024-02-30"), std::string::npos) << error.what();
    }
    EXPECT_THROW((void)nlohmann::json(20250305).get<LocalDate>(), nlohmann::json::exception);

    // A stored span keeps its dates as written, even out of order.
    const auto stored = nlohmann::json::parse(R"({"start":"2025-03-10","end":"2025-03-01"})").get<DateSpan>();
    EXPECT_EQ(stored.start, d(2025, 3, 10));
    EXPECT_EQ(stored.end, d(2025, 3, 1));
    EXPECT_EQ(nlohmann::ordered_json(stored).dump(), R"({"start":"2025-03-10","end":"2025-03-01"})");
    EXPECT_THROW((void)nlohmann::json::parse(R"({"start":"2025-03-10"})").get<DateSpan>(), nlohmann::json::exception);

    const Date instant{725'000'000.25};
    const nlohmann::ordered_json seconds = instant;
    EXPECT_EQ(seconds.dump(), "725000000.25");
    EXPECT_EQ(seconds.get<Date>(), instant);
    EXPECT_THROW((void)nlohmann::json("725000000").get<Date>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace mossbridge
