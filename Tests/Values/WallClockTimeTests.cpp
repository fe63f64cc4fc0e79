#include <limits>

#include <gtest/gtest.h>

#include "Values/LocalDate.h"
#include "Values/WallClockTime.h"

namespace mossbridge {
namespace {

TEST(WallClockTimeReading, AMomentReadsOnTheClockOfTheZoneItIsGiven) {
    const struct {
        const char* name;
        double unixSeconds;
        const char* zone;
        const char* expected;
    } kCases[] = {
        // 2026-12-14 02:40 UTC: still the evening before on the west coast, the next morning in Tokyo.
        {"evening before in Los Angeles", 1797216000, "America/Los_Angeles", "Dec 13, 2026 at 6:40 PM"},
        {"the moment itself in UTC", 1797216000, "UTC", "Dec 14, 2026 at 2:40 AM"},
        {"next morning in Tokyo", 1797216000, "Asia/Tokyo", "Dec 14, 2026 at 11:40 AM"},
        {"half-hour zone", 1797216000, "Asia/Kolkata", "Dec 14, 2026 at 8:10 AM"},
        {"an unknown zone counts as UTC", 1797216000, "Mars/Olympus_Mons", "Dec 14, 2026 at 2:40 AM"},
        {"midnight is 12 AM", 1797206400, "UTC", "Dec 14, 2026 at 12:00 AM"},
        {"noon is 12 PM", 1797251100, "UTC", "Dec 14, 2026 at 12:25 PM"},
        // The hour that repeats when daylight saving time ends reads the same both times.
        {"1:30 AM daylight time", 1793521800, "America/Los_Angeles", "Nov 1, 2026 at 1:30 AM"},
        {"1:30 AM standard time", 1793525400, "America/Los_Angeles", "Nov 1, 2026 at 1:30 AM"},
        // And the hour that is skipped when it starts never shows.
        {"last minute of standard time", 1772963940, "America/Los_Angeles", "Mar 8, 2026 at 1:59 AM"},
        {"first minute of daylight time", 1772964000, "America/Los_Angeles", "Mar 8, 2026 at 3:00 AM"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Date moment = Date::fromUnixSeconds(c.unixSeconds);
        const WallClockTime time = WallClockTime::at(moment, c.zone);
        EXPECT_EQ(DateText::withTime(time), c.expected);
        // The day is the one "today" is at that moment.
        EXPECT_EQ(time.date, LocalDate::today(c.zone, moment));
    }
}

TEST(WallClockTimeReading, AMomentOutsideTheCalendarReadsAsTheFallbackDay) {
    const WallClockTime fallback{LocalDate{2026, 1, 1}, 0, 0};
    EXPECT_EQ(WallClockTime::at(Date::fromUnixSeconds(-5'000'000'000.0), "UTC"), fallback);  // 1811
    EXPECT_EQ(WallClockTime::at(Date{std::numeric_limits<double>::infinity()}, "UTC"), fallback);
}

}  // namespace
}  // namespace mossbridge
