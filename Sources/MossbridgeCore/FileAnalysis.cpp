/*
 * Derives summary figures from an analysed file and supplies hashes for its rows and issues. The
 * dates and the line count are computed from the stored fields on each call, so they follow any
 * change to the rows. Both hashes feed their fields one by one into a shared mixing step.
 */
#include "FileAnalysis.h"

#include <algorithm>

namespace mossbridge {

std::optional<LocalDate> FileAnalysis::firstDate() const {
    if (rows.empty()) return std::nullopt;
    // Rows need not be sorted. The empty check above is required, because an empty range would
    // give an end iterator that must not be dereferenced.
    return std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date < b.date; })
        ->date;
}

std::optional<LocalDate> FileAnalysis::lastDate() const {
    if (rows.empty()) return std::nullopt;
    return std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date < b.date; })
        ->date;
}

std::int64_t FileAnalysis::accountedLines() const {
    // A header counts only when a profile is known and says there is one. One header, 10 rows, 2
    // issues and 1 blank line give 14.
    const std::int64_t header = profile && profile->hasHeader ? 1 : 0;
    return skippedLines + header + static_cast<std::int64_t>(rows.size()) + static_cast<std::int64_t>(issues.size()) +
           blankLines + swallowedLines;
}

}  // namespace mossbridge

namespace {

// The result depends on the order of the calls, so swapping two fields changes the hash. Overflow
// simply wraps.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename Value>
std::size_t hashOptional(const std::optional<Value>& value) {
    // A fixed value stands in for an absent field, so absence also affects the result.
    return value ? std::hash<Value>{}(*value) : 0x2545F4914F6CDD1DULL;
}

}  // namespace

std::size_t std::hash<mossbridge::ParsedRow>::operator()(const mossbridge::ParsedRow& row) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(row.line);
    combine(seed, std::hash<mossbridge::LocalDate>{}(row.date));
    combine(seed, hashOptional(row.postedDate));
    combine(seed, std::hash<std::int64_t>{}(row.amount));
    combine(seed, std::hash<std::string>{}(row.description));
    combine(seed, hashOptional(row.bankMerchant));
    combine(seed, hashOptional(row.bankCategory));
    combine(seed, static_cast<std::size_t>(row.status));
    combine(seed, hashOptional(row.checkNumber));
    combine(seed, std::hash<std::string>{}(row.rawText));
    combine(seed, std::hash<std::string>{}(row.fingerprint));
    combine(seed, std::hash<std::int64_t>{}(row.occurrence));
    combine(seed, hashOptional(row.cardIdentifier));
    combine(seed, hashOptional(row.externalID));
    return seed;
}

std::size_t std::hash<mossbridge::RowIssue>::operator()(const mossbridge::RowIssue& issue) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(issue.line);
    combine(seed, std::hash<std::string>{}(issue.reason));
    combine(seed, std::hash<std::string>{}(issue.rawText));
    return seed;
}
