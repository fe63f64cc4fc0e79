#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Import/ImportProfile.h"
#include "Import/ParsedRows.h"
#include "Records/FilingModels.h"
#include "Records/HouseholdModels.h"
#include "Values/DateLayout.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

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

    std::optional<LocalDate> firstDate() const;
    std::optional<LocalDate> lastDate() const;
    // Records the analysis answers for: skipped lines, the header row, rows,
    // issues, blank lines, and lines an unclosed quote swallowed.
    std::int64_t accountedLines() const;

    friend bool operator==(const FileAnalysis&, const FileAnalysis&) = default;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::RowIssue> {
    std::size_t operator()(const mossbridge::RowIssue& issue) const noexcept;
};
