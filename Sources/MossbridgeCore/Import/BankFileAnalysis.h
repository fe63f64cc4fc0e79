#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Import/FileAnalysis.h"
#include "Import/ImportProfile.h"

namespace mossbridge::ImportAnalyzer {

inline constexpr std::string_view kEmptyFileProblem = "This file is empty.";
inline constexpr std::string_view kUnreadableTextProblem =
    "This file isn't readable text. Export it from your bank as CSV.";
inline constexpr std::string_view kNotTextProblem =
    "This file isn't text, so it can't be a bank export. Export the file from your bank as CSV, OFX or QFX.";
inline constexpr std::string_view kUnrecognizedLayoutProblem =
    "Mossbridge doesn't recognize this layout yet. Choose which columns hold the date, description and amount.";

/// The entry of every bank-file import: decodes the bytes, reads an OFX/QFX statement as such, and otherwise
/// recognises the CSV layout among `profiles` (tried in order; the order decides ties) and parses the rows.
/// Pure, safe on any thread, and never throws: what stops the file is the analysis's `problem`, what stops
/// a row is one of its `issues`.
///
/// The rows point into the file's text rather than copy it: the analysis shares `data` (or, for a file that
/// had to be decoded, keeps the decoded text), so that a long file costs little more than its own bytes.
FileAnalysis analyze(std::string_view fileName, std::shared_ptr<const std::string> data,
                     const std::vector<ImportProfile>& profiles, bool flipSigns);
/// The same over bytes the caller keeps: the analysis keeps a copy of them.
FileAnalysis analyze(std::string_view fileName, std::string_view data, const std::vector<ImportProfile>& profiles,
                     bool flipSigns);

/// Whether the decoded text of a file is no text at all: it holds a NUL character, or not one of its lines reads
/// as text (some visible character and no control character other than a tab). A picture renamed ".csv" is
/// refused so, before anything tries to find columns in it.
bool isBinary(std::string_view text);

/// Whether choosing the file's columns by hand could help it: its layout was not recognised, and it is neither
/// empty nor unreadable as text.
bool offersColumnMapping(const FileAnalysis& analysis);

/// The same with exactly one layout, whose file-name hints are cleared so that the file name cannot rule it
/// out (the column-mapping sheet's preview and the applying of a mapping).
FileAnalysis analyze(std::string_view fileName, std::shared_ptr<const std::string> data, const ImportProfile& profile,
                     bool flipSigns);
FileAnalysis analyze(std::string_view fileName, std::string_view data, const ImportProfile& profile, bool flipSigns);

} // namespace mossbridge::ImportAnalyzer
