/*
 * Cuts over-long texts from a file down to fixed bounds and sums up an analysed file for display
 * and checking. The cuts fall between whole UTF-8 characters, so a shortened text stays well
 * formed if it was so before. The summaries are worked out from the stored rows, issues and
 * counters on each call, so they follow any later change to the analysis.
 */
#include "Import/FileAnalysis.h"

#include <algorithm>

#include "Values/HashCombine.h"

namespace mossbridge {

namespace RowBounds {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: in C3 A9 the second byte is one, the first is
// not.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view cutText(std::string_view text) {
    // A character takes at least one byte, so a text with no more bytes than the limit needs no
    // counting.
    if (text.size() <= kMaxTextCharacters) return text;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i])) continue;
        // The count is compared before it goes up, so this stops at the first byte of character
        // 4,001. A text of 3,000 two-byte characters runs to the end and stays whole.
        if (characters++ == kMaxTextCharacters) return text.substr(0, i);
    }
    return text;
}

std::string_view cutRaw(std::string_view text) {
    if (text.size() <= kMaxRawBytes) return text;
    // The text is longer than the bound, so this index exists. Stepping back to a character's
    // first byte keeps the cut from splitting it.
    std::size_t end = kMaxRawBytes;
    while (end > 0 && isContinuationByte(text[end])) --end;
    return text.substr(0, end);
}

std::vector<std::string> cutFields(std::vector<std::string> fields) {
    // The cut is always a prefix, so shrinking the string to its length is enough.
    for (std::string& field : fields) field.resize(cutText(field).size());
    return fields;
}

}  // namespace RowBounds

std::optional<LocalDate> FileAnalysis::firstDate() const {
    if (rows.empty()) return std::nullopt;
    // Rows need not be in date order, so every one is looked at.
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
    // The header counts only when a profile is set and says there is one. With 2 skipped lines, a
    // header, 10 rows, 1 issue and 1 blank line the sum is 15.
    const std::int64_t header = profile && profile->hasHeader ? 1 : 0;
    return skippedLines + header + static_cast<std::int64_t>(rows.size()) + static_cast<std::int64_t>(issues.size()) +
           blankLines + swallowedLines;
}

std::optional<std::string> FileAnalysis::cutTextNote() const {
    if (cutTextLines.empty()) return std::nullopt;
    static_assert(RowBounds::kMaxTextCharacters == 4000, "the sentence names the bound");
    const std::string limit = "4,000";
    if (cutTextLines.size() == 1) {
        return "A text on line " + std::to_string(cutTextLines.front()) + " is longer than " + limit +
               " characters, so only its first " + limit + " are kept.";
    }
    constexpr std::size_t kNamed = 5;
    std::string lines;
    const std::size_t named = std::min(kNamed, cutTextLines.size());
    for (std::size_t i = 0; i < named; ++i) {
        // "and" comes before the last number only if all are named: two lines read "3 and 8",
        // while seven read "1, 2, 3, 4, 5 and 2 more".
        if (i > 0) lines += (i + 1 == named && named == cutTextLines.size()) ? " and " : ", ";
        lines += std::to_string(cutTextLines[i]);
    }
    if (cutTextLines.size() > named) lines += " and " + std::to_string(cutTextLines.size() - named) + " more";
    return "Texts on " + std::to_string(cutTextLines.size()) + " rows are longer than " + limit +
           " characters, so only their first " + limit + " are kept (lines " + lines + ").";
}

}  // namespace mossbridge

std::size_t std::hash<mossbridge::RowIssue>::operator()(const mossbridge::RowIssue& issue) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(issue.line);
    mossbridge::hashCombine(seed, std::hash<std::string>{}(issue.reason));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(issue.rawText));
    return seed;
}
