#pragma once

// The PDF report: the entry points the application calls.
//
//   PDFReportContent content = ReportPDF::contentFor(ledger, filter, today, now);
//   ReportPDF::write(content, PDFReportStyle::signature, PDFPalette::forSkin("bordeaux").value(), path);
//
// `data` lays the report out (every page is recorded first, so each page can show the page count), then draws
// each page: the running frame (header, caption, footer, page number), then the page's content over it. What
// the output keeps true:
//  1. US Letter pages, 612 × 792 points, at least three of them.
//  2. The document information: title "Mossbridge · <span label>", creator "Mossbridge", subject
//     "<scope label> · <Style>", and a creation date taken from the content's time of generation, so the same
//     content and style give the same bytes.
//  3. `write` never leaves a half-written file at the chosen path: the bytes go to a new file beside it, are
//     flushed, and only then take the chosen name; a failure removes that file and leaves what was there before.
//     A write cut short (the program killed) leaves that file behind; the next write to the folder removes it
//     (`removeAbandonedTemporaries`), and so does the application when it starts.
//  4. Every failure reaches the caller as a `PDFExportError`, whose `what()` is the sentence the user reads: the
//     fixed sentence when no PDF could be drawn, and for a file that could not be written a `PDFWriteError` that
//     says the system's reason (no permission, a full disk, a read-only disk, a missing folder).
//  5. `data` and `write` may run on any thread, several at once: each call draws on a cairo surface, a pango
//     context and a layout of its own, over the calling thread's own pango font map (pango gives each thread
//     its own default one), and reads nothing but its arguments, the fonts and the logo files.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "MossbridgePDF/PDFPalette.h"
#include "MossbridgePDF/PDFReportContent.h"
#include "Reports/ReportFilter.h"

namespace mossbridge {

class PDFExportError : public std::runtime_error {
public:
    PDFExportError();

protected:
    explicit PDFExportError(const std::string& sentence);
};

// A PDF that was drawn but could not be written to its file. `what()` is the user's sentence with the system's
// reason; `code()` is the system's error.
class PDFWriteError : public PDFExportError {
public:
    PDFWriteError(std::error_code code, const std::filesystem::path& path);
    std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

namespace ReportPDF {

inline constexpr double kPageWidth = 612;
inline constexpr double kPageHeight = 792;

// The scope label as the page header shows it: whole up to 105 characters, else its first 102 and "…".
std::string headerScopeLabel(std::string_view scopeLabel);

// The PDF bytes of a report in a style and palette. Throws `PDFExportError` when no PDF can be made.
std::string data(const PDFReportContent& content, PDFReportStyle style, const PDFPalette& palette);

// The same, written to `path` atomically. Throws `PDFExportError` when no PDF can be drawn and `PDFWriteError`
// when the file cannot be written (no such folder, no rights, a full disk); the file at `path` is then as it was.
void write(const PDFReportContent& content, PDFReportStyle style, const PDFPalette& palette,
           const std::filesystem::path& path);

// Writes finished bytes to `path` the same atomic way; throws `PDFWriteError`.
void writeBytes(const std::string& bytes, const std::filesystem::path& path);

// Whether `name` is a name `write` gives the file it writes before the file takes its chosen name: "." + the PDF's
// name (ending in ".pdf" in any letter case) + "." + eight lower-case hexadecimal digits + ".tmp".
bool isWriteTemporaryName(std::string_view name);

// Removes from `folder` the files that writes cut short (the program killed, the computer stopped) left beside
// their chosen names: plain files named as above, that no write running now holds (in this program or another;
// a write holds its file's lock from the moment it makes it until it has its name), and none made in the last
// seconds. Other files are never touched. Returns how many went; a folder that cannot be read is left as it is.
// `write` calls it for its folder before it writes.
std::size_t removeAbandonedTemporaries(const std::filesystem::path& folder) noexcept;

// The sentence for a file that could not be written at `path` for the system's reason `code`: "You don't have
// permission to save the file “x.pdf” in the folder “Reports”.", "There isn't enough space on the disk to save
// the file “x.pdf”." and so on; the system's own description for a reason without a sentence of its own.
std::string writeFailureSentence(std::error_code code, const std::filesystem::path& path);

// The content of the report the Reports screen shows for `filter`: the report on `today`, the running recurring
// charges found as of `today`, generated at `now`. The summary is `summary` when given (the model's checked
// bullets, with `summaryIsAI`), else the report's own key facts (`PDFKeyFacts::sentences`). The generation time
// is written in the ledger's zone (resolved with `systemZoneID` as the host's zone).
PDFReportContent contentFor(const Ledger& ledger, const ReportFilter& filter, LocalDate today, Date now,
                            std::optional<std::vector<std::string>> summary = std::nullopt, bool summaryIsAI = false,
                            std::string_view systemZoneID = "UTC",
                            MerchantIconSource icons = MerchantIconSource::fallback());

}  // namespace ReportPDF

}  // namespace mossbridge
