#pragma once

// A point in time as the wall clock of one time zone reads it, and its text. Every moment the application shows
// (an import, a backup, a correction) is read on the ledger's clock, the zone "today" is taken in, so that the
// computer's own zone never decides what a moment reads. The zone database does the conversion, daylight saving
// time included; nothing here adds offsets by hand.

#include <cstdint>
#include <string>
#include <string_view>

#include "Values/LocalDate.h"

namespace mossbridge {

struct WallClockTime {
    LocalDate date;
    std::int32_t hour = 0;    // 0 to 23
    std::int32_t minute = 0;  // 0 to 59

    // `moment` in the zone named `zoneID` (Gregorian calendar). The same reading as LocalDate::today: callers
    // pass an id resolved through TimeZones::resolve, an id the zone database does not know counts as UTC, and a
    // moment outside the calendar's years reads as midnight on today's fallback day.
    static WallClockTime at(Date moment, std::string_view zoneID);

    friend bool operator==(const WallClockTime&, const WallClockTime&) = default;
};

namespace DateText {
// "Mar 5, 2025 at 3:04 PM": a 12-hour clock, as every text of the application is English.
std::string withTime(WallClockTime time);
}  // namespace DateText

}  // namespace mossbridge
