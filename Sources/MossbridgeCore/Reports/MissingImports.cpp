/*
 * Finds the accounts whose imports stop just short of a report's last month and words the notice
 * about them. The search settles on one month, keeps the accounts covered to a date shortly before
 * it, and stores the names and month label from which the message text is then built.
 */
#include "Reports/MissingImports.h"

#include <algorithm>

#include "Records/HouseholdModels.h"
#include "Reports/AccountFreshness.h"

namespace mossbridge {

std::string MissingImports::message() const {
    std::string names;
    for (std::size_t i = 0; i < accountNames.size(); ++i) {
        if (i > 0) names += (i + 1 == accountNames.size()) ? " and " : ", ";
        names += accountNames[i];
    }
    return monthLabel + " isn't imported yet for " + names + ", so its totals are missing " +
           (accountNames.size() == 1 ? "that account" : "those accounts") + ".";
}

std::optional<MissingImports> MissingImports::find(const DateSpan& span, const Ledger& ledger, LocalDate today) {
    const LocalDate end = std::min(today, span.end);
    if (end < span.start) return std::nullopt;

    const LocalDate first = end.firstOfMonth();
    const LocalDate windowStart = first.addingMonths(-recentMonths);

    MissingImports notice;
    for (const AccountFreshness& entry : AccountFreshness::build(ledger, today)) {
        if (entry.state != AccountFreshness::State::recent && entry.state != AccountFreshness::State::mayNeedImport) {
            continue;
        }
        const std::optional<LocalDate> covered = entry.coveredDate();
        if (!covered) continue;
        // For a period ending 31 March 2026, already past, first is 1 March and windowStart 1
        // January: an account covered to 28 February is named, one covered to 1 March or only to
        // 31 December is not.
        if (*covered < first && *covered >= windowStart) notice.accountNames.push_back(entry.account.name);
    }
    if (notice.accountNames.empty()) return std::nullopt;
    notice.monthLabel = std::string(MonthNames::longName(first.month)) + " " + std::to_string(first.year);
    return notice;
}

}  // namespace mossbridge
