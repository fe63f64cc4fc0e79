/*
 * Reads the dates in a bank file's date column and works out which order of day, month and year
 * the column uses. Detection tries parseDate on the non-blank samples under one layout after
 * another and keeps the layout that reads the most, so any change to what parseDate accepts also
 * changes what is detected. The constant table kLayouts ties a layout to its stored text and its
 * label, and both JSON directions go through it. No state is kept between calls.
 */
#include "Values/DateLayout.h"

#include <nlohmann/json.hpp>

#include "Values/LocalDate.h"

namespace mossbridge {

namespace {

struct LayoutEntry {
    DateLayout layout;
    std::string_view raw;
    std::string_view label;
};

constexpr LayoutEntry kLayouts[] = {
    {DateLayout::monthDayYear, "monthDayYear", "Month/Day/Year"},
    {DateLayout::yearMonthDay, "yearMonthDay", "Year-Month-Day"},
    {DateLayout::dayMonthYear, "dayMonthYear", "Day/Month/Year"},
};

// Ties go to the layout tried first, so a column whose days are all 12 or
// less reads as month/day/year.
constexpr DateLayout kDetectionOrder[] = {DateLayout::yearMonthDay, DateLayout::monthDayYear,
                                          DateLayout::dayMonthYear};

// A value found in no row, such as one cast from an integer, gets the first row, month/day/year,
// so rawValue and label still have a text to return.
const LayoutEntry& entry(DateLayout layout) {
    for (const LayoutEntry& e : kLayouts) {
        if (e.layout == layout) return e;
    }
    return kLayouts[0];
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isSeparator(char c) { return c == '/' || c == '-' || c == '.'; }

// An ASCII decimal integer: digits, optionally after one sign. Calendar fields
// are short; anything longer than nine digits never names one.
std::optional<std::int32_t> readField(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // The largest nine-digit value, 999,999,999, fits in 32 bits, so the loop below needs no
    // overflow check.
    if (piece.empty() || piece.size() > 9) return std::nullopt;
    std::int32_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

bool isShort(std::string_view piece) { return piece.size() == 1 || piece.size() == 2; }

template <typename Text>
std::optional<DateLayout> detect(const std::vector<Text>& samples) {
    std::vector<std::string_view> kept;
    kept.reserve(samples.size());
    for (const Text& sample : samples) {
        const std::string_view trimmed = trimSpacesAndTabs(sample);
        if (!trimmed.empty()) kept.push_back(trimmed);
    }
    std::optional<DateLayout> best;
    std::size_t bestCount = 0;
    for (DateLayout layout : kDetectionOrder) {
        std::size_t count = 0;
        for (std::string_view sample : kept) {
            if (parseDate(layout, sample)) ++count;
        }
        // The strict comparison keeps the earlier layout on a tie and leaves the result empty when
        // nothing reads. With the single sample "25/03/2024", the first two layouts count 0 and
        // dayMonthYear counts 1, so it wins.
        if (count > bestCount) {
            best = layout;
            bestCount = count;
        }
    }
    return best;
}

template <typename Json>
void readLayout(const Json& json, DateLayout& layout) {
    std::optional<DateLayout> parsed;
    // The type is checked first because get_ref throws a type_error on a non-string. This way a
    // number and an unknown text both end in the same other_error, with the layout unchanged.
    if (json.is_string()) parsed = dateLayoutFromRawValue(json.template get_ref<const std::string&>());
    if (!parsed) throw Json::other_error::create(501, "Invalid date layout " + json.dump(), &json);
    layout = *parsed;
}

}  // namespace

std::string_view rawValue(DateLayout layout) { return entry(layout).raw; }

std::optional<DateLayout> dateLayoutFromRawValue(std::string_view text) {
    for (const LayoutEntry& e : kLayouts) {
        if (e.raw == text) return e.layout;
    }
    return std::nullopt;
}

std::string_view label(DateLayout layout) { return entry(layout).label; }

std::optional<LocalDate> parseDate(DateLayout layout, std::string_view text) {
    // Trimming has to come before the cut: a leading space would otherwise put the cut at 0 and
    // leave no text.
    text = trimSpacesAndTabs(text);
    // The time of day (after "T" or a space) is never applied: the bank's date stands.
    const std::size_t cut = text.find_first_of("T ");
    if (cut != std::string_view::npos) text = text.substr(0, cut);

    std::string_view pieces[3];
    std::size_t count = 0;
    std::size_t i = 0;
    // A run of separators counts as one, and leading or trailing ones are skipped, so
    // "03//05/2024/" still gives three pieces. Different separators may be mixed.
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && !isSeparator(text[j])) ++j;
        if (count == 3) return std::nullopt;
        pieces[count++] = text.substr(i, j - i);
        i = j;
    }
    if (count != 3) return std::nullopt;

    std::int32_t values[3];
    for (std::size_t k = 0; k < 3; ++k) {
        const auto value = readField(pieces[k]);
        if (!value) return std::nullopt;
        values[k] = *value;
    }

    switch (layout) {
        case DateLayout::yearMonthDay:
            // Widths tell the layouts apart: "03/05/2024" is refused here because its first piece
            // has two characters, not four.
            if (pieces[0].size() != 4 || !isShort(pieces[1]) || !isShort(pieces[2])) return std::nullopt;
            return LocalDate::make(values[0], values[1], values[2]);
        case DateLayout::monthDayYear:
        case DateLayout::dayMonthYear: {
            if (!isShort(pieces[0]) || !isShort(pieces[1])) return std::nullopt;
            std::int32_t year = values[2];
            if (pieces[2].size() == 2) {
                // Two-digit years land in 2000 to 2099: "24" becomes 2024 and "99" becomes 2099.
                year += 2000;
            } else if (pieces[2].size() != 4) {
                return std::nullopt;
            }
            // make refuses impossible months and days, which separates these two layouts:
            // "25/03/2024" has no month 25 here but reads as 25 March below.
            if (layout == DateLayout::monthDayYear) return LocalDate::make(year, values[0], values[1]);
            return LocalDate::make(year, values[1], values[0]);
        }
    }
    return std::nullopt;
}

std::optional<DateLayout> detectDateLayout(const std::vector<std::string>& samples) { return detect(samples); }

std::optional<DateLayout> detectDateLayout(const std::vector<std::string_view>& samples) { return detect(samples); }

void to_json(nlohmann::json& json, const DateLayout& layout) { json = std::string(rawValue(layout)); }
void from_json(const nlohmann::json& json, DateLayout& layout) { readLayout(json, layout); }
void to_json(nlohmann::ordered_json& json, const DateLayout& layout) { json = std::string(rawValue(layout)); }
void from_json(const nlohmann::ordered_json& json, DateLayout& layout) { readLayout(json, layout); }

}  // namespace mossbridge
