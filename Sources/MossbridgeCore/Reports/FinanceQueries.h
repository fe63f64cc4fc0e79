#pragma once

// The plain-text answers behind the question box's lookup tools, and the frame they share.
//
// The on-device model calls a tool with texts exactly as it wrote them; the tool hands them here with its copy of
// the ledger and today's date and gives the returned text back to the model. What every answer keeps true:
//  1. It never throws. A bad argument is answered in one line beginning "Error: " that says what to send
//     instead, tested in this order, the first fault alone giving the whole answer: the period, the person,
//     then the answer's own text (category or merchant).
//  2. It reads only its arguments: the same ledger, texts and date always give the same text.
//  3. Lines are joined by one line feed, with none after the last.
//  4. Amounts are written in the report currency they were summed in (the lookup filter's currency).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Reports/ReportFilter.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
struct Report;

namespace FinanceQueries {

// The longest period an answer accepts, both ends counted.
inline constexpr std::int64_t maximumDays = 1830;
// The most transaction lines the transactions answer lists, and the most recurring charges.
inline constexpr std::int64_t kMaximumTransactionLines = 25;
inline constexpr std::size_t kMaximumRecurringLines = 20;

inline constexpr std::string_view kPeriodError =
    "Error: dates must look like 2026-09-01 (or 2026-09 for a whole month), the start must not be after the end, "
    "and a period can be at most five years.";
inline constexpr std::string_view kMerchantTextError = "Error: give at least two letters of the merchant's name.";

// --- The shared frame ---

// A day text ("2026-09-01", one-digit month and day allowed) or a month text ("2026-09"), which stands for its
// last day when `end` is set and its first day otherwise. Not trimmed.
std::optional<LocalDate> parseDay(std::string_view text, bool end);
// The period two texts name (each trimmed of blanks and tabs); absent when either does not read, the start
// is after the end, or the period is longer than `maximumDays`.
std::optional<DateSpan> period(std::string_view start, std::string_view end);
// The people a person text names; empty for no particular person (everyone, the shared or the unassigned
// spending), absent when a name was not found. An absent text reads as empty.
std::optional<std::set<UUID>> peopleFilter(std::optional<std::string_view> person, const Ledger& ledger);
// The answer for a person text that `peopleFilter` cannot read.
std::string unknownPerson(std::optional<std::string_view> person, const Ledger& ledger);
// The filter every answer builds: the people named (or the shared or unassigned spending when the text asks for
// it, else the whole household), every account, the ledger's report currency, people matched by assignment.
ReportFilter lookupFilter(const Ledger& ledger, DateSpan span, std::set<UUID> personIDs,
                          std::optional<std::string_view> person);
// "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)".
std::string periodLine(const ReportFilter& filter, const Ledger& ledger);
// The line about a report's transactions that still need review; absent when there are none.
std::optional<std::string> reviewLine(const Report& report);
// One paragraph about the ledger, appended to the model's instructions: today, the dates the data covers,
// the people and the categories.
std::string context(const Ledger& ledger, LocalDate today);

// --- Answers ---

// Income, spending after refunds, savings, the biggest categories, and what is left out.
std::string summary(const Ledger& ledger, std::string_view start, std::string_view end,
                    std::optional<std::string_view> person, LocalDate today);
// One category's spending with its biggest merchants, or its income.
std::string category(const Ledger& ledger, std::string_view name, std::string_view start, std::string_view end,
                     std::optional<std::string_view> person, LocalDate today);
// The spending at every merchant whose name contains the text.
std::string merchant(const Ledger& ledger, std::string_view name, std::string_view start, std::string_view end,
                     std::optional<std::string_view> person, LocalDate today);
// Two periods side by side with the biggest category changes.
std::string compare(const Ledger& ledger, std::string_view firstStart, std::string_view firstEnd,
                    std::string_view secondStart, std::string_view secondEnd, std::optional<std::string_view> person,
                    LocalDate today);
// The transactions that match, largest first; `limit` (clamped to 1...25) of them are listed. A minimum in
// whole units below zero sets none; one too large for cents saturates (so nothing reaches it).
std::string transactions(const Ledger& ledger, std::string_view start, std::string_view end,
                         std::optional<std::string_view> text, std::optional<std::string_view> category,
                         std::optional<std::int64_t> minimumDollars, std::optional<std::string_view> person,
                         LocalDate today, std::int64_t limit);
// The recurring charges still running as of today, at most 20 listed.
std::string recurring(const Ledger& ledger, std::optional<std::string_view> person, LocalDate today);

}  // namespace FinanceQueries

}  // namespace mossbridge
