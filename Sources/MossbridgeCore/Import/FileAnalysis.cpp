#include "Import/FileAnalysis.h"

#include <algorithm>

#include "Values/HashCombine.h"

namespace mossbridge {

std::optional<LocalDate> FileAnalysis::firstDate() const {
    if (rows.empty()) return std::nullopt;
    return std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date < b.date; })
        ->date;
}

std::optional<LocalDate> FileAnalysis::lastDate() const {
    if (rows.empty()) return std::nullopt;
    return std::max_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.date < b.date; })
        ->date;
}

std::int64_t FileAnalysis::accountedLines() const {
    const std::int64_t header = profile && profile->hasHeader ? 1 : 0;
    return skippedLines + header + static_cast<std::int64_t>(rows.size()) + static_cast<std::int64_t>(issues.size()) +
           blankLines + swallowedLines;
}

}  // namespace mossbridge

namespace {

template <typename Value>
std::size_t hashOptional(const std::optional<Value>& value) {
    return value ? std::hash<Value>{}(*value) : 0x2545F4914F6CDD1DULL;
}

}  // namespace

std::size_t std::hash<mossbridge::ParsedRow>::operator()(const mossbridge::ParsedRow& row) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(row.line);
    mossbridge::hashCombine(seed, std::hash<mossbridge::LocalDate>{}(row.date));
    mossbridge::hashCombine(seed, hashOptional(row.postedDate));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(row.amount));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(row.description));
    mossbridge::hashCombine(seed, hashOptional(row.bankMerchant));
    mossbridge::hashCombine(seed, hashOptional(row.bankCategory));
    mossbridge::hashCombine(seed, static_cast<std::size_t>(row.status));
    mossbridge::hashCombine(seed, hashOptional(row.checkNumber));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(row.rawText));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(row.fingerprint));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(row.occurrence));
    mossbridge::hashCombine(seed, hashOptional(row.cardIdentifier));
    mossbridge::hashCombine(seed, hashOptional(row.externalID));
    return seed;
}

std::size_t std::hash<mossbridge::RowIssue>::operator()(const mossbridge::RowIssue& issue) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(issue.line);
    mossbridge::hashCombine(seed, std::hash<std::string>{}(issue.reason));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(issue.rawText));
    return seed;
}
