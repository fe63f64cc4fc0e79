#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Values/LocalDate.h"

namespace mossbridge {

// The report periods the user picks from, in menu order.
enum class PeriodChoice {
    thisMonth,
    lastMonth,
    last3Months,
    yearToDate,
    lastYear,
    last12Months,
    allTime,
    custom,
};

inline constexpr std::array<PeriodChoice, 8> kAllPeriodChoices = {
    PeriodChoice::thisMonth, PeriodChoice::lastMonth,    PeriodChoice::last3Months, PeriodChoice::yearToDate,
    PeriodChoice::lastYear,  PeriodChoice::last12Months, PeriodChoice::allTime,     PeriodChoice::custom};

// The raw value and identity: the case name ("last3Months").
std::string_view rawValue(PeriodChoice choice);
std::optional<PeriodChoice> periodChoiceFromRawValue(std::string_view text);
// The menu text ("This year" for yearToDate, "Custom…").
std::string_view label(PeriodChoice choice);

// The span of a choice on `today` (in the ledger's zone). `earliest` is the
// ledger's earliest transaction date; the custom dates count only for `custom`.
DateSpan span(PeriodChoice choice, LocalDate today, std::optional<LocalDate> earliest, LocalDate customStart,
              LocalDate customEnd);

}  // namespace mossbridge
