/*
 * Maps each report period to its raw text and menu label through one table, and turns a period
 * into a span of dates. Both directions of the text lookup scan that table. The span is worked out
 * from the `today` passed in, without reading a clock, so equal arguments give equal spans.
 */
#include "Values/PeriodChoice.h"

namespace mossbridge {

namespace {

struct ChoiceEntry {
    PeriodChoice choice;
    std::string_view raw;
    std::string_view label;
};

// A new enum case needs a row here, or entry() falls back to the first row and it reads as
// "thisMonth". Raw texts must stay unique, since the first match wins.
constexpr ChoiceEntry kChoices[] = {
    {PeriodChoice::thisMonth, "thisMonth", "This month"},
    {PeriodChoice::lastMonth, "lastMonth", "Last month"},
    {PeriodChoice::last3Months, "last3Months", "Last 3 months"},
    {PeriodChoice::yearToDate, "yearToDate", "This year"},
    {PeriodChoice::lastYear, "lastYear", "Last year"},
    {PeriodChoice::last12Months, "last12Months", "Last 12 months"},
    {PeriodChoice::allTime, "allTime", "All time"},
    {PeriodChoice::custom, "custom", "Custom\u2026"},
};

const ChoiceEntry& entry(PeriodChoice choice) {
    for (const ChoiceEntry& e : kChoices) {
        if (e.choice == choice) return e;
    }
    return kChoices[0];
}

}  // namespace

std::string_view rawValue(PeriodChoice choice) { return entry(choice).raw; }

std::optional<PeriodChoice> periodChoiceFromRawValue(std::string_view text) {
    for (const ChoiceEntry& e : kChoices) {
        if (e.raw == text) return e.choice;
    }
    return std::nullopt;
}

std::string_view label(PeriodChoice choice) { return entry(choice).label; }

DateSpan span(PeriodChoice choice, LocalDate today, std::optional<LocalDate> earliest, LocalDate customStart,
              LocalDate customEnd) {
    const DateSpan thisMonth = DateSpan::month(today);
    const LocalDate firstOfThisMonth = thisMonth.start;
    // Stepping back from the 1st copes with month lengths and year ends: January 1, 2025 gives
    // December 31, 2024.
    const LocalDate endOfLastMonth = firstOfThisMonth.addingDays(-1);

    switch (choice) {
        case PeriodChoice::thisMonth:
            return thisMonth;
        case PeriodChoice::lastMonth:
            return DateSpan(firstOfThisMonth.addingMonths(-1), endOfLastMonth);
        case PeriodChoice::last3Months:
            // Whole months only, without the current one: on 2025-05-10 this is February 1 to
            // April 30.
            return DateSpan(firstOfThisMonth.addingMonths(-3), endOfLastMonth);
        case PeriodChoice::yearToDate: {
            // A clock year outside the supported range has no January 1 to start from.
            const LocalDate start = LocalDate::make(today.year, 1, 1).value_or(today);
            // Runs to the end of the current month, not to today.
            return DateSpan(start, thisMonth.end);
        }
        case PeriodChoice::lastYear: {
            const auto start = LocalDate::make(today.year - 1, 1, 1);
            const auto end = LocalDate::make(today.year - 1, 12, 31);
            // When last year is outside the range LocalDate::make accepts, the span shrinks to
            // today alone.
            if (!start || !end) return DateSpan(today, today);
            return DateSpan(*start, *end);
        }
        case PeriodChoice::last12Months:
            return DateSpan(firstOfThisMonth.addingMonths(-12), endOfLastMonth);
        case PeriodChoice::allTime: {
            LocalDate start = firstOfThisMonth;
            // Only an earlier month moves the start, so a future `earliest` cannot put it past the
            // end.
            if (earliest && earliest->firstOfMonth() < start) start = earliest->firstOfMonth();
            return DateSpan(start, thisMonth.end);
        }
        case PeriodChoice::custom:
            // The constructor orders the two dates, so they may arrive reversed.
            return DateSpan(customStart, customEnd);
    }
    return thisMonth;
}

}  // namespace mossbridge
