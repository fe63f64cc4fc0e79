#pragma once

// The notice above a report whose last month has not been imported yet for some accounts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Values/LocalDate.h"

namespace mossbridge {

class Ledger;

struct MissingImports {
    // How many whole months before the month concerned a covered date may lie and the account still be named:
    // older gaps are an account the household stopped importing, not a file it forgot.
    static constexpr std::int32_t recentMonths = 2;

    std::string monthLabel;                 // "March 2026"
    std::vector<std::string> accountNames;  // in the order of the freshness list

    // "March 2026 isn't imported yet for Checking and Visa, so its totals are missing those accounts."
    std::string message() const;

    // The notice for a report period: the month concerned is the period's last month, or today's month when the
    // period runs past today. Absent when no account qualifies or the period lies wholly after today.
    static std::optional<MissingImports> find(const DateSpan& span, const Ledger& ledger, LocalDate today);

    friend bool operator==(const MissingImports&, const MissingImports&) = default;
};

}  // namespace mossbridge
