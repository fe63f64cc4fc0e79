/*
 * Does the calendar arithmetic, display texts, JSON and hashing for plain dates and for spans of
 * dates. Day arithmetic goes through a day count and back with <chrono>, while month arithmetic
 * works on year * 12 + month and then fits the day to the new month. make and fromISO check their
 * input, but arithmetic results and hand-built values are not held to the allowed years, so the
 * helpers here also cope with odd fields. Spans build on these date operations, and their JSON
 * ends are read and written as ISO dates.
 */
#include "Values/LocalDate.h"

#include <chrono>
#include <cstdio>
#include <ostream>

#include <nlohmann/json.hpp>

#include "Values/HashCombine.h"
#include "Values/WallClockTime.h"

namespace mossbridge {

namespace {

constexpr std::string_view kLongMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                                "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool isLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A non-empty run of ASCII digits, optionally after one sign character.
std::optional<std::int64_t> readDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Anything this long is no calendar field; stop before it could overflow.
        if (value > 1'000'000'000) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Cuts the text at each separator; the pieces are views into it and must not outlive it. With
// keepEmpty, "2024--05" gives three pieces, the middle one empty; without it, two. A trailing
// separator yields a last empty piece, since substr at the very end is valid.
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        const std::size_t length = at == std::string_view::npos ? std::string_view::npos : at - from;
        const std::string_view piece = text.substr(from, length);
        if (keepEmpty || !piece.empty()) pieces.push_back(piece);
        if (at == std::string_view::npos) return pieces;
        from = at + 1;
    }
}

std::optional<LocalDate> makeFromWide(std::int64_t year, std::int64_t month, std::int64_t day) {
    // readDecimalInteger can return values wider than 32 bits, so year and month are compared
    // before the casts, where they could otherwise wrap into range.
    if (year < LocalDate::kMinYear || year > LocalDate::kMaxYear) return std::nullopt;
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    return LocalDate::make(static_cast<std::int32_t>(year), static_cast<std::int32_t>(month),
                           static_cast<std::int32_t>(day));
}

std::string twoDigits(std::int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(value));
    return buffer;
}

std::string yearText(std::int32_t year) {
    char buffer[16];
    // The sign is written apart from the padding because "%04d" counts it in the width: -44 would
    // come out as "-044" instead of "-0044".
    std::snprintf(buffer, sizeof buffer, year < 0 ? "-%04d" : "%04d", year < 0 ? -year : year);
    return buffer;
}

// Expects a span that isWholeMonths accepts, as it never looks at the days. One month gives "March
// 2024", January to December of one year gives "2024", and any other run gives short names such as
// "Jan 2024 – Mar 2024".
std::string runOfMonthsLabel(const DateSpan& span) {
    const LocalDate start = span.start;
    const LocalDate end = span.end;
    if (start.year == end.year && start.month == end.month) {
        return std::string(MonthNames::longName(start.month)) + " " + std::to_string(start.year);
    }
    if (start.year == end.year && start.month == 1 && end.month == 12) return std::to_string(start.year);
    return std::string(MonthNames::shortName(start.month)) + " " + std::to_string(start.year) + " \u2013 " +
           std::string(MonthNames::shortName(end.month)) + " " + std::to_string(end.year);
}

template <typename Json>
void readLocalDate(const Json& json, LocalDate& date) {
    // A non-string value is dumped to text only so that the error can show it; it is never parsed.
    // The target date is written last, so a failed read leaves it as it was.
    const std::string text = json.is_string() ? json.template get<std::string>() : json.dump();
    std::optional<LocalDate> parsed = json.is_string() ? LocalDate::fromISO(text) : std::nullopt;
    if (!parsed) throw Json::other_error::create(501, "Invalid date " + text, &json);
    date = *parsed;
}

template <typename Json>
void readDate(const Json& json, Date& date) {
    if (!json.is_number()) throw Json::other_error::create(501, "Expected seconds since 2001 as a number", &json);
    date = Date{json.template get<double>()};
}

template <typename Json>
void writeSpan(Json& json, const DateSpan& span) {
    json = Json::object();
    // The plain json type sorts its keys and puts "end" first, while ordered_json keeps this order
    // of insertion.
    json["start"] = span.start.iso();
    json["end"] = span.end.iso();
}

template <typename Json>
void readSpan(const Json& json, DateSpan& span) {
    if (!json.is_object() || !json.contains("start") || !json.contains("end")) {
        throw Json::other_error::create(501, "Expected a date span", &json);
    }
    // Both ends are read into locals first, so a bad "end" throws before the caller's span is
    // touched.
    LocalDate start;
    LocalDate end;
    readLocalDate(json.at("start"), start);
    readLocalDate(json.at("end"), end);
    // The stored order is kept as it is; the two-date constructor would swap reversed ends.
    span = DateSpan::fromStored(start, end);
}

}  // namespace

// MARK: LocalDate

std::int32_t LocalDate::daysInMonth(std::int32_t year, std::int32_t month) {
    switch (month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12:
            return 31;
        case 4: case 6: case 9: case 11:
            return 30;
        case 2:
            return isLeapYear(year) ? 29 : 28;
        default:
            // Zero days means that no day of 1 or more fits a month outside 1 to 12.
            return 0;
    }
}

// The checked way to build a date: 29 February 2023 is refused because that month has 28 days,
// while 29 February 2024 passes.
std::optional<LocalDate> LocalDate::make(std::int32_t year, std::int32_t month, std::int32_t day) {
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    return LocalDate{year, month, day};
}

// The inverse of dayNumber, where 0 is 1970-01-01. The result is not checked against kMinYear and
// kMaxYear.
LocalDate LocalDate::fromDayNumber(std::int64_t dayNumber) {
    const std::chrono::year_month_day civil{std::chrono::sys_days{std::chrono::days{dayNumber}}};
    return LocalDate{static_cast<std::int32_t>(int(civil.year())), static_cast<std::int32_t>(unsigned(civil.month())),
                     static_cast<std::int32_t>(unsigned(civil.day()))};
}

std::int64_t LocalDate::dayNumber() const {
    // Month and day outside their ranges still count on from the month before
    // (day 0 is the last of the previous month), so a hand-built value never
    // lands on an unspecified answer.
    const std::int64_t monthIndex = static_cast<std::int64_t>(year) * 12 + (month - 1);
    // Division truncates toward zero, so negative indexes are shifted by 11 to round down.
    // December of year -1 has index -1, and (-1 - 11) / 12 gives year -1, which leaves month 12.
    const auto y = static_cast<int>(monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
    const auto m = static_cast<unsigned>(monthIndex - static_cast<std::int64_t>(y) * 12 + 1);
    const std::chrono::sys_days first{std::chrono::year{y} / std::chrono::month{m} / 1};
    // The day is added as an offset from the first of the month, so 31 April counts as 1 May.
    return first.time_since_epoch().count() + (day - 1);
}

std::optional<LocalDate> LocalDate::fromISO(std::string_view text) {
    // Empty pieces are kept so that a doubled or trailing dash makes the text fail rather than
    // vanish. The year needs four characters, but month and day may be a single digit: "2024-3-5"
    // reads.
    const std::vector<std::string_view> pieces = split(text, '-', true);
    if (pieces.size() != 3 || pieces[0].size() != 4) return std::nullopt;
    const auto year = readDecimalInteger(pieces[0]);
    const auto month = readDecimalInteger(pieces[1]);
    const auto day = readDecimalInteger(pieces[2]);
    if (!year || !month || !day) return std::nullopt;
    return makeFromWide(*year, *month, *day);
}

// The zone decides the answer, since one instant can fall on two different dates around the world.
LocalDate LocalDate::today(std::string_view zoneID, Date now) { return WallClockTime::at(now, zoneID).date; }

std::string LocalDate::iso() const { return yearText(year) + "-" + twoDigits(month) + "-" + twoDigits(day); }

std::string LocalDate::description() const { return iso(); }

std::string LocalDate::monthKey() const { return yearText(year) + "-" + twoDigits(month); }

// Going through the day count takes care of month ends and leap days: 2024-02-28 plus 2 days is
// 2024-03-01.
LocalDate LocalDate::addingDays(std::int64_t days) const { return fromDayNumber(dayNumber() + days); }

// Keeps the day where it can and otherwise uses the last day of the new month: 2024-01-31 plus 1
// month is 2024-02-29. Going back a month then gives 2024-01-29, so the steps do not always undo
// each other.
LocalDate LocalDate::addingMonths(std::int64_t months) const {
    const std::int64_t total = static_cast<std::int64_t>(year) * 12 + (month - 1) + months;
    // Floor division, so months before year 0 still land on months 1 to 12.
    std::int64_t newYear = total / 12;
    std::int64_t newMonthIndex = total % 12;
    if (newMonthIndex < 0) {
        newMonthIndex += 12;
        newYear -= 1;
    }
    const auto y = static_cast<std::int32_t>(newYear);
    const auto m = static_cast<std::int32_t>(newMonthIndex + 1);
    return LocalDate{y, m, std::min(day, daysInMonth(y, m))};
}

LocalDate LocalDate::firstOfMonth() const { return LocalDate{year, month, 1}; }

LocalDate LocalDate::lastOfMonth() const { return LocalDate{year, month, daysInMonth(year, month)}; }

// Negative when the other date is earlier, and 0 for the same day.
std::int64_t LocalDate::daysUntil(LocalDate other) const { return other.dayNumber() - dayNumber(); }

std::ostream& operator<<(std::ostream& out, const LocalDate& date) { return out << date.iso(); }

void to_json(nlohmann::json& json, const LocalDate& date) { json = date.iso(); }
void from_json(const nlohmann::json& json, LocalDate& date) { readLocalDate(json, date); }
void to_json(nlohmann::ordered_json& json, const LocalDate& date) { json = date.iso(); }
void from_json(const nlohmann::ordered_json& json, LocalDate& date) { readLocalDate(json, date); }
void to_json(nlohmann::json& json, const Date& date) { json = date.secondsSinceReferenceDate; }
void from_json(const nlohmann::json& json, Date& date) { readDate(json, date); }
void to_json(nlohmann::ordered_json& json, const Date& date) { json = date.secondsSinceReferenceDate; }
void from_json(const nlohmann::ordered_json& json, Date& date) { readDate(json, date); }

// MARK: DateSpan

DateSpan::DateSpan(LocalDate first, LocalDate last) : start(first), end(last) {
    // Reversed ends are swapped, so a span built this way starts no later than it ends.
    if (end < start) std::swap(start, end);
}

// Fills the fields directly to avoid the constructor's swap. A reversed pair therefore stays
// reversed: contains is then false for every date, and dayCount is zero or negative.
DateSpan DateSpan::fromStored(LocalDate start, LocalDate end) {
    DateSpan span;
    span.start = start;
    span.end = end;
    return span;
}

DateSpan DateSpan::month(LocalDate containing) { return DateSpan(containing.firstOfMonth(), containing.lastOfMonth()); }

bool DateSpan::contains(LocalDate date) const { return start <= date && date <= end; }

// Both ends count, so a span of a single day has 1 day and 1 to 31 March has 31.
std::int64_t DateSpan::dayCount() const { return end.dayNumber() - start.dayNumber() + 1; }

// Only the two ends matter, so a run of several full months passes as well as a single one.
bool DateSpan::isWholeMonths() const {
    return start.day == 1 && end.day == LocalDate::daysInMonth(end.year, end.month);
}

// The span of equal length that ends the day before this one starts. Whole months step back by
// months, others by days: March 2024 gives 1 to 29 February, where counting back 31 days would
// begin on 30 January.
DateSpan DateSpan::previous() const {
    const LocalDate dayBefore = start.addingDays(-1);
    if (isWholeMonths()) {
        // Counts the months with both ends included: January to March 2024 gives 3, so the earlier
        // span runs from October to December 2023.
        const std::int64_t count = (static_cast<std::int64_t>(end.year) * 12 + end.month) -
                                   (static_cast<std::int64_t>(start.year) * 12 + start.month) + 1;
        return DateSpan(start.firstOfMonth().addingMonths(-count), dayBefore);
    }
    // For 10 to 16 March, 7 days, this gives 3 to 9 March.
    return DateSpan(LocalDate::fromDayNumber(start.dayNumber() - dayCount()), dayBefore);
}

std::vector<std::string> DateSpan::monthKeys() const {
    std::vector<std::string> keys;
    // Starting on the first of the month makes partly covered months count. From 31 January to 1
    // March 2024, stepping from the 31st would reach 29 March, past the end, and miss March.
    for (LocalDate cursor = start.firstOfMonth(); cursor <= end; cursor = cursor.addingMonths(1)) {
        keys.push_back(cursor.monthKey());
    }
    return keys;
}

std::string DateSpan::label() const {
    if (isWholeMonths()) return runOfMonthsLabel(*this);
    return DateText::medium(start) + " \u2013 " + DateText::medium(end);
}

std::ostream& operator<<(std::ostream& out, const DateSpan& span) {
    return out << span.start.iso() << "..." << span.end.iso();
}

void to_json(nlohmann::json& json, const DateSpan& span) { writeSpan(json, span); }
void from_json(const nlohmann::json& json, DateSpan& span) { readSpan(json, span); }
void to_json(nlohmann::ordered_json& json, const DateSpan& span) { writeSpan(json, span); }
void from_json(const nlohmann::ordered_json& json, DateSpan& span) { readSpan(json, span); }

// MARK: Texts

namespace MonthNames {

std::string_view longName(std::int32_t month) {
    // Hand-built dates can hold any month, so the range is checked before it is used as an array
    // index.
    if (month < 1 || month > 12) return "?";
    return kLongMonthNames[month - 1];
}

std::string_view shortName(std::int32_t month) {
    if (month < 1 || month > 12) return "?";
    return kShortMonthNames[month - 1];
}

}  // namespace MonthNames

namespace DateText {

std::string medium(LocalDate date) {
    return std::string(MonthNames::shortName(date.month)) + " " + std::to_string(date.day) + ", " +
           std::to_string(date.year);
}

std::string shortForm(LocalDate date) {
    return std::string(MonthNames::shortName(date.month)) + " " + std::to_string(date.day);
}

// Turns a key such as "2024-03" into "Mar 2024". A key without exactly two non-empty pieces, or
// with a piece that is no number, comes back unchanged, while a numeric month out of range gives
// "? 2024".
std::string monthLabel(std::string_view monthKey) {
    const std::vector<std::string_view> pieces = split(monthKey, '-', false);
    if (pieces.size() != 2) return std::string(monthKey);
    const auto year = readDecimalInteger(pieces[0]);
    const auto month = readDecimalInteger(pieces[1]);
    if (!year || !month) return std::string(monthKey);
    // The range is tested on the 64-bit value, before the cast could wrap it into a valid month.
    const std::string_view name =
        *month >= 1 && *month <= 12 ? MonthNames::shortName(static_cast<std::int32_t>(*month)) : "?";
    return std::string(name) + " " + std::to_string(*year);
}

}  // namespace DateText

}  // namespace mossbridge

std::size_t std::hash<mossbridge::Date>::operator()(const mossbridge::Date& date) const noexcept {
    // +0.0 and -0.0 are equal, so they must hash alike.
    const double seconds = date.secondsSinceReferenceDate == 0 ? 0.0 : date.secondsSinceReferenceDate;
    return std::hash<double>{}(seconds);
}

// Folds the fields in one after another; the mix depends on order, so swapping day and month
// generally changes the hash.
std::size_t std::hash<mossbridge::LocalDate>::operator()(const mossbridge::LocalDate& date) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(date.year);
    mossbridge::hashCombine(seed, std::hash<std::int32_t>{}(date.month));
    mossbridge::hashCombine(seed, std::hash<std::int32_t>{}(date.day));
    return seed;
}

// Start goes in before end, so a reversed stored span generally hashes differently from the sorted
// one.
std::size_t std::hash<mossbridge::DateSpan>::operator()(const mossbridge::DateSpan& span) const noexcept {
    std::size_t seed = std::hash<mossbridge::LocalDate>{}(span.start);
    mossbridge::hashCombine(seed, std::hash<mossbridge::LocalDate>{}(span.end));
    return seed;
}
