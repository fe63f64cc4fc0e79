/*
 * Reads a moment on a named zone's clock and writes such a reading as English text. The conversion
 * is left to an ICU calendar; when no date can be had from it, the result is one fixed midnight
 * instead of an error.
 */
#include "Values/WallClockTime.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Values/TextUtil.h"

namespace mossbridge {

WallClockTime WallClockTime::at(Date moment, std::string_view zoneID) {
    constexpr WallClockTime kFallback{LocalDate{2026, 1, 1}, 0, 0};
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(TextUtil::toUnicode(zoneID)));
    if (!zone) return kFallback;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, hence the release.
    icu::GregorianCalendar calendar(zone.release(), status);
    if (U_FAILURE(status)) return kFallback;
    // ICU counts time in milliseconds since 1970, not seconds.
    const double millis = moment.unixSeconds() * 1000.0;
    if (!std::isfinite(millis)) return kFallback;
    calendar.setTime(millis, status);
    if (U_FAILURE(status)) return kFallback;

    // Each field is read on its own status, so one the calendar cannot give spoils only itself.
    const auto field = [&calendar](UCalendarDateFields which, std::int32_t otherwise) {
        UErrorCode fieldStatus = U_ZERO_ERROR;
        const std::int32_t value = calendar.get(which, fieldStatus);
        return U_FAILURE(fieldStatus) ? otherwise : value;
    };
    UErrorCode yearStatus = U_ZERO_ERROR;
    // The extended year runs on through zero and below, so it needs no era beside it.
    const std::int32_t year = calendar.get(UCAL_EXTENDED_YEAR, yearStatus);
    if (U_FAILURE(yearStatus)) return kFallback;
    // ICU numbers months from 0, so March arrives as 2 and becomes 3.
    const std::optional<LocalDate> date = LocalDate::make(year, field(UCAL_MONTH, 0) + 1, field(UCAL_DATE, 1));
    if (!date) return kFallback;
    return WallClockTime{*date, field(UCAL_HOUR_OF_DAY, 0), field(UCAL_MINUTE, 0)};
}

namespace DateText {

std::string withTime(WallClockTime time) {
    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    const std::int32_t hour = time.hour % 12 == 0 ? 12 : time.hour % 12;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%d:%02d %s", static_cast<int>(hour), static_cast<int>(time.minute),
                  time.hour < 12 ? "AM" : "PM");
    return medium(time.date) + " at " + clock;
}

}  // namespace DateText

}  // namespace mossbridge
