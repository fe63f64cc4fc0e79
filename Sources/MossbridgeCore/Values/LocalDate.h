#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mossbridge {

// A point in time: seconds since 2001-01-01 00:00:00 UTC (not since 1970).
// This is also its stored JSON form (a number, with a fraction when it has one).
struct Date {
    double secondsSinceReferenceDate = 0;

    // Seconds from 1970-01-01 to 2001-01-01.
    static constexpr double kUnixOffset = 978'307'200.0;

    static constexpr Date fromUnixSeconds(double unixSeconds) { return Date{unixSeconds - kUnixOffset}; }
    constexpr double unixSeconds() const { return secondsSinceReferenceDate + kUnixOffset; }
    constexpr Date addingSeconds(double seconds) const { return Date{secondsSinceReferenceDate + seconds}; }

    friend constexpr bool operator==(const Date&, const Date&) = default;
    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

// A calendar date with no time of day and no zone: what the bank wrote.
// Aggregate-initialise it only with a known-valid date; `make` validates.
struct LocalDate {
    std::int32_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;

    static constexpr std::int32_t kMinYear = 1900;
    static constexpr std::int32_t kMaxYear = 2200;

    // The validating constructor: years 1900 to 2200, real months and days.
    static std::optional<LocalDate> make(std::int32_t year, std::int32_t month, std::int32_t day);
    // The date of a count of days since 1970-01-01 (day 0).
    static LocalDate fromDayNumber(std::int64_t dayNumber);
    // "yyyy-MM-dd" (month and day need not be padded: "2025-3-5"); absent when it does not read.
    static std::optional<LocalDate> fromISO(std::string_view text);
    // 31, 30, 29 or 28; 0 for a month outside 1 to 12.
    static std::int32_t daysInMonth(std::int32_t year, std::int32_t month);
    // Today's date at `now` in the zone named `zoneID` (Gregorian calendar).
    // Callers pass an id resolved through TimeZones::resolve; an id the zone
    // database does not know counts as UTC. Always returns a date.
    static LocalDate today(std::string_view zoneID, Date now);

    std::int64_t dayNumber() const;
    std::string iso() const;          // "2025-03-05"
    std::string description() const;  // same as iso()
    std::string monthKey() const;     // "2025-03"
    LocalDate addingDays(std::int64_t days) const;
    // The same day n months later, clamped to that month's length.
    LocalDate addingMonths(std::int64_t months) const;
    LocalDate firstOfMonth() const;
    LocalDate lastOfMonth() const;
    // other.dayNumber() - dayNumber().
    std::int64_t daysUntil(LocalDate other) const;

    friend bool operator==(const LocalDate&, const LocalDate&) = default;
    friend auto operator<=>(const LocalDate&, const LocalDate&) = default;
};

// "2025-03-05", so test failures and logs read as dates.
std::ostream& operator<<(std::ostream& out, const LocalDate& date);

// JSON: the date text. Reading anything else throws nlohmann::json::other_error
// whose message ends in "Invalid date <text>".
void to_json(nlohmann::json& json, const LocalDate& date);
void from_json(const nlohmann::json& json, LocalDate& date);
void to_json(nlohmann::ordered_json& json, const LocalDate& date);
void from_json(const nlohmann::ordered_json& json, LocalDate& date);
// JSON of a point in time: seconds since 2001 as a number.
void to_json(nlohmann::json& json, const Date& date);
void from_json(const nlohmann::json& json, Date& date);
void to_json(nlohmann::ordered_json& json, const Date& date);
void from_json(const nlohmann::ordered_json& json, Date& date);

// An inclusive range of dates. `DateSpan(start, end)` puts them in order;
// `fromStored` keeps them as written (what decoding does).
struct DateSpan {
    LocalDate start;
    LocalDate end;

    DateSpan() = default;
    DateSpan(LocalDate first, LocalDate last);
    static DateSpan fromStored(LocalDate start, LocalDate end);
    // From the first to the last day of the date's month.
    static DateSpan month(LocalDate containing);

    bool contains(LocalDate date) const;
    std::int64_t dayCount() const;
    // Starts on a 1st and ends on the last day of a month.
    bool isWholeMonths() const;
    // The span a period's report is compared with.
    DateSpan previous() const;
    // "yyyy-MM" of every month the span touches, in order.
    std::vector<std::string> monthKeys() const;
    // "March 2025", "2025", "Jan 2025 – Mar 2025", "Mar 5, 2025 – Apr 4, 2025".
    std::string label() const;

    friend bool operator==(const DateSpan&, const DateSpan&) = default;
};

// "2025-03-01...2025-03-31".
std::ostream& operator<<(std::ostream& out, const DateSpan& span);

// JSON: {"start": "...", "end": "..."}, read as written.
void to_json(nlohmann::json& json, const DateSpan& span);
void from_json(const nlohmann::json& json, DateSpan& span);
void to_json(nlohmann::ordered_json& json, const DateSpan& span);
void from_json(const nlohmann::ordered_json& json, DateSpan& span);

// English month names; no text here depends on the user's locale.
namespace MonthNames {
// "January" ... "December"; "?" outside 1 to 12.
std::string_view longName(std::int32_t month);
// "Jan" ... "Dec"; "?" outside 1 to 12.
std::string_view shortName(std::int32_t month);
}  // namespace MonthNames

namespace DateText {
// "Mar 5, 2025".
std::string medium(LocalDate date);
// "Mar 5".
std::string shortForm(LocalDate date);
// "2025-03" -> "Mar 2025"; any other text comes back unchanged.
std::string monthLabel(std::string_view monthKey);
}  // namespace DateText

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::Date> {
    std::size_t operator()(const mossbridge::Date& date) const noexcept;
};
template <>
struct std::hash<mossbridge::LocalDate> {
    std::size_t operator()(const mossbridge::LocalDate& date) const noexcept;
};
template <>
struct std::hash<mossbridge::DateSpan> {
    std::size_t operator()(const mossbridge::DateSpan& span) const noexcept;
};

// The bank date orders belong with the dates; including either header gives both.
#include "Values/DateLayout.h"
