#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Import/ImportProfile.h"
#include "Import/ParsedRows.h"
#include "Records/FilingModels.h"
#include "Records/HouseholdModels.h"
#include "Values/DateLayout.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

// What one row of a bank file may hold, checked while the file is read and before its rows are made. No bank
// row comes near these bounds; they keep a broken or hostile file (one description of hundreds of megabytes)
// from costing more than its own size on the way to the ledger, and from staying in the data file.
namespace RowBounds {

// A record longer than this is not taken apart: it becomes a row issue.
inline constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;
inline constexpr std::string_view kRowTooLongReason =
    "This row is longer than 1 MB, which no bank row is, so it couldn't be read.";
// A description, merchant name, memo or other text of a row longer than this many characters keeps only its
// first ones; the file's note says so.
inline constexpr std::size_t kMaxTextCharacters = 4000;
// The most of a row's or an issue's raw text that is kept.
inline constexpr std::size_t kMaxRawBytes = 16 * 1024;

// The first `kMaxTextCharacters` characters (Unicode scalars) of UTF-8 text; the text itself when shorter.
std::string_view cutText(std::string_view text);
// At most `kMaxRawBytes` of UTF-8 text, ending on a character boundary.
std::string_view cutRaw(std::string_view text);
// Every field cut to its first `kMaxTextCharacters` characters: for the column names and sample records a file
// shows before its layout is settled, which are never imported and so need no note.
std::vector<std::string> cutFields(std::vector<std::string> fields);

}  // namespace RowBounds

// One data record that cannot be read, with the sentence that says why.
struct RowIssue {
    std::int64_t line = 0;
    std::string reason;
    std::string rawText;

    friend bool operator==(const RowIssue&, const RowIssue&) = default;
};

// One analysed bank file. Complete when returned and never changed in place;
// a re-analysis makes a new one with a new id.
struct FileAnalysis {
    UUID id;
    std::string fileName;
    std::string fileHash;  // SHA-256 of the bytes, 64 lower-case hex digits
    std::optional<ImportProfile> profile;
    char32_t delimiter = U',';
    std::vector<std::string> headers;
    std::int64_t skippedLines = 0;  // records before the header row, blank ones included
    // The rows share the file's text and their store with every copy of the analysis and with its plans.
    ParsedRows rows;
    std::vector<RowIssue> issues;
    std::int64_t blankLines = 0;
    std::optional<DateLayout> dateLayout;
    std::optional<AccountType> typeHint;
    std::vector<std::string> digitHints;
    std::optional<std::string> problem;
    std::vector<std::vector<std::string>> sampleRecords;
    std::optional<std::string> currencyHint;
    // Physical lines after an unclosed quote's own line that the quote took
    // into its field. They are not records, but the issue on the quote's line
    // answers for them, so they count as accounted for.
    std::int64_t swallowedLines = 0;
    // Rows (their lines, in order) one of whose texts was longer than `RowBounds::kMaxTextCharacters` and was
    // cut to that length.
    std::vector<std::int64_t> cutTextLines;

    std::optional<LocalDate> firstDate() const;
    std::optional<LocalDate> lastDate() const;
    // Records the analysis answers for: skipped lines, the header row, rows,
    // issues, blank lines, and lines an unclosed quote swallowed.
    std::int64_t accountedLines() const;
    // The sentence telling which rows' texts were cut; absent when none was.
    std::optional<std::string> cutTextNote() const;

    friend bool operator==(const FileAnalysis&, const FileAnalysis&) = default;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::RowIssue> {
    std::size_t operator()(const mossbridge::RowIssue& issue) const noexcept;
};
