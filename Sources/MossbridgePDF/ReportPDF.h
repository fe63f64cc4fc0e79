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
//  4. Every failure reaches the caller as `PDFExportError`, whose `what()` is the sentence the user reads.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MossbridgePDF/PDFPalette.h"
#include "MossbridgePDF/PDFReportContent.h"
#include "Reports/ReportFilter.h"

namespace mossbridge {

class PDFExportError : public std::runtime_error {
public:
    PDFExportError();
};

namespace ReportPDF {

inline constexpr double kPageWidth = 612;
inline constexpr double kPageHeight = 792;

// The scope label as the page header shows it: whole up to 105 characters, else its first 102 and "…".
std::string headerScopeLabel(std::string_view scopeLabel);

// The PDF bytes of a report in a style and palette. Throws `PDFExportError` when no PDF can be made.
std::string data(const PDFReportContent& content, PDFReportStyle style, const PDFPalette& palette);

// The same, written to `path` atomically. Throws `PDFExportError` when the file cannot be written (no such
// folder, no rights, a full disk); the file at `path` is then as it was.
void write(const PDFReportContent& content, PDFReportStyle style, const PDFPalette& palette,
           const std::filesystem::path& path);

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
