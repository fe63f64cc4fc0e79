#include "Import/FileAnalysis.h"

#include <algorithm>

#include "Values/HashCombine.h"

namespace mossbridge {

std::optional<LocalDate> FileAnalysis::firstDate() const {
    if (rows.empty()) return std::nullopt;
    LocalDate first = rows.front().date();
    for (const ParsedRowView row : rows) first = std::min(first, row.date());
    return first;
}

std::optional<LocalDate> FileAnalysis::lastDate() const {
    if (rows.empty()) return std::nullopt;
    LocalDate last = rows.front().date();
    for (const ParsedRowView row : rows) last = std::max(last, row.date());
    return last;
}

std::int64_t FileAnalysis::accountedLines() const {
    const std::int64_t header = profile && profile->hasHeader ? 1 : 0;
    return skippedLines + header + static_cast<std::int64_t>(rows.size()) + static_cast<std::int64_t>(issues.size()) +
           blankLines + swallowedLines;
}

}  // namespace mossbridge

std::size_t std::hash<mossbridge::RowIssue>::operator()(const mossbridge::RowIssue& issue) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(issue.line);
    mossbridge::hashCombine(seed, std::hash<std::string>{}(issue.reason));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(issue.rawText));
    return seed;
}
