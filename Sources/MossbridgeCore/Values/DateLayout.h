#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Values/LocalDate.h"

namespace mossbridge {

// The order of day, month and year in a bank file's date column.
enum class DateLayout {
    monthDayYear,
    yearMonthDay,
    dayMonthYear,
};

// Declaration order: the order of the column-mapping picker.
inline constexpr std::array<DateLayout, 3> kAllDateLayouts = {
    DateLayout::monthDayYear, DateLayout::yearMonthDay, DateLayout::dayMonthYear};

// The stored text: the case name ("monthDayYear").
std::string_view rawValue(DateLayout layout);
std::optional<DateLayout> dateLayoutFromRawValue(std::string_view text);
// "Month/Day/Year", "Year-Month-Day", "Day/Month/Year".
std::string_view label(DateLayout layout);

// Reads one bank date text under a layout; a time of day after "T" or a space
// is dropped, never applied. Absent when it does not read.
std::optional<LocalDate> parseDate(DateLayout layout, std::string_view text);
// The layout under which most samples read (ties to the first tried:
// yearMonthDay, monthDayYear, dayMonthYear); absent when none reads.
std::optional<DateLayout> detectDateLayout(const std::vector<std::string>& samples);
std::optional<DateLayout> detectDateLayout(const std::vector<std::string_view>& samples);

// JSON: the stored text; any other string throws nlohmann::json::other_error.
void to_json(nlohmann::json& json, const DateLayout& layout);
void from_json(const nlohmann::json& json, DateLayout& layout);
void to_json(nlohmann::ordered_json& json, const DateLayout& layout);
void from_json(const nlohmann::ordered_json& json, DateLayout& layout);

}  // namespace mossbridge
