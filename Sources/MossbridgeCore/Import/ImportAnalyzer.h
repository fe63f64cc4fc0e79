#pragma once

#include <cstdint>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Import/CSVReader.h"
#include "Import/FileAnalysis.h"
#include "Import/ImportProfile.h"
#include "Values/Digest.h"
#include "Values/LocalDate.h"

namespace mossbridge {

// Layout detection and row parsing of CSV bank files. Stateless and
// thread-safe; nothing here throws: trouble ends in a row issue or the file's
// problem. (The file entry, `analyze`, lives with the statement reader.)
namespace ImportAnalyzer {

// The layout found for a CSV file, handed from detection to row parsing.
struct DetectedLayout {
    ImportProfile profile;
    std::optional<std::int64_t> headerIndex;  // among all records, from 0; absent without a header
    std::map<std::string, std::int64_t> columns;  // trimmed, lower-cased name -> field index

    friend bool operator==(const DetectedLayout&, const DetectedLayout&) = default;
};

// No bank export has a line of more fields than this; a file that does is refused whole, which also bounds
// what a hostile file of one endless line can cost.
inline constexpr std::size_t kMaxFieldsPerRecord = 1000;
inline constexpr std::string_view kTooManyFieldsProblem =
    "A line in this file has more than 1,000 fields, which no bank export has. Export it from your bank as CSV.";

// A file whose unreadable lines pass this count and outnumber its rows is refused whole rather than listed.
inline constexpr std::size_t kMaxIssues = 10'000;
inline constexpr std::string_view kMostlyUnreadableProblem =
    "More than 10,000 lines of this file can't be read as bank rows. Check that it is a bank export and that "
    "its columns are chosen right.";

// The first records of a file, read once for both layout detection and the samples: the first 12 and at least
// the first eight non-blank ones. Reading stops at a record with more than `kMaxFieldsPerRecord` fields. A
// record longer than `RowBounds::kMaxRowBytes` comes back without its fields.
struct FileHead {
    std::vector<CSVRecord> records;
    bool tooManyFields = false;
};
FileHead readHead(std::string_view text, char32_t delimiter);

// The analysis of a file refused whole: its id, name, hash, file-name digits and delimiter, and the problem.
FileAnalysis refused(const FileAnalysis& analysis, std::string_view problem);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
using ::mossbridge::sha256;

// Runs of exactly four digits in the file name (extension removed), distinct,
// in order of first appearance: "Checking1234_2026-03.csv" -> 1234, 2026.
std::vector<std::string> digitHints(std::string_view fileName);

// Each name trimmed of spaces and tabs and lower-cased -> its first index.
std::map<std::string, std::int64_t> columnMap(const std::vector<std::string>& names);

// Whether one record has the row shape of a headerless layout.
bool headerlessShapeMatches(const ImportProfile& profile, const CSVRecord& record);

// The best layout by header row among the first 12 records, else the first
// headerless layout (built-in ones first) whose shape the first five
// non-blank records all have; absent when none fits.
std::optional<DetectedLayout> detect(const std::vector<CSVRecord>& records, const std::vector<ImportProfile>& profiles,
                                     std::string_view fileName);
// The same over decoded text, reading only the records detection looks at.
std::optional<DetectedLayout> detect(std::string_view text, char32_t delimiter,
                                     const std::vector<ImportProfile>& profiles, std::string_view fileName);

// Reads every data record into rows and issues and completes the analysis
// (which comes in with name, hash, delimiter, samples and file-name digit
// hints set).
FileAnalysis parse(const std::vector<CSVRecord>& records, const DetectedLayout& layout, FileAnalysis analysis,
                   bool flipSigns);
// The same straight from decoded text, one record at a time, so that a long
// file is never held as records: the form to use for whole files. A record
// with more than `kMaxFieldsPerRecord` fields refuses the file, and so do
// more than `kMaxIssues` unreadable lines that outnumber the rows. With
// `textOwner`, which must keep `text` alive, the rows point into the text
// instead of copying what they find there.
FileAnalysis parse(std::string_view text, char32_t delimiter, const DetectedLayout& layout, FileAnalysis analysis,
                   bool flipSigns, std::shared_ptr<const void> textOwner = nullptr);

// "yyyy-MM-dd|cents|NORMALISED DESCRIPTION": the duplicate key of a row.
std::string fingerprint(LocalDate date, std::int64_t amount, std::string_view description);

// The fields of the first eight non-blank records of decoded text.
std::vector<std::vector<std::string>> sampleRecords(std::string_view text, char32_t delimiter);

// Bank of America checking exports open their rows with the bank's own "Beginning balance as of <date>" row,
// dated, with no amount and a running balance. In that layout such a row counts as a summary line.
inline constexpr std::string_view kBankOfAmericaLayoutID = "bank-of-america";
inline constexpr std::string_view kBeginningBalancePrefix = "Beginning balance as of";

// The reason given on the line where a quote opens that is never closed.
inline constexpr std::string_view kUnclosedQuoteReason =
    "A quote on this line is never closed, so the lines after it couldn't be read.";

}  // namespace ImportAnalyzer

}  // namespace mossbridge
