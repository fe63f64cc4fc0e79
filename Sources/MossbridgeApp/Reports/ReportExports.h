#pragma once

// The Reports screen's three exports: the report as a PDF, its summary as CSV, and its transactions as CSV.
//
// Each export asks for a file through `ChooseFile` (the save dialog in the application, a fixed path in tests);
// an empty answer is a cancel and ends the export silently. Files are written atomically (a file already there
// is replaced whole or left as it was); the CSV files are UTF-8 without a byte-order mark. The outcome is the
// status text "Saved <file name>." or an error text; the ledger is never changed.
//
// The PDF shows the figures of the bundle on screen, with the merchant icons the screens show. The style is
// remembered (under "Mossbridge.pdfReportStyle" in the runtime's settings, the demo workspace's own in the demo)
// when the user confirms it in the style sheet, before the file dialog opens, so cancelling the dialog keeps the
// new choice.
//
// The PDF is the one export too large for the window (its icons, its pages and the file take from a quarter of a
// second to seconds on a ten-year household), so only the choices are made there: what the PDF is made from is taken when
// the sheet opens (`preparePDF`: copies that share the ledger's and the page's storage), the file and the skin's
// print colours when "Save PDF…" is confirmed; the content, the pages and the file are then made on a pool thread.
// What that keeps true:
//  1. The outcome is the one the window would have given, told on the GUI thread once the file is written,
//     whether or not the screen that asked is still there.
//  2. The runtime's PDF counter is raised for the whole export, dialog included, until the outcome is told, so an
//     update waits for it.
//  3. The runtime going away (the application quitting) waits for a PDF still being made: the file is then whole
//     under its name or not there, never cut short; nobody is told.

#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "MossbridgePDF/PDFReportContent.h"
#include "Intelligence/ReportBundle.h"
#include "Ledger/Ledger.h"

class QSettings;

namespace mossbridge {

class LedgerRuntime;

// Asked with the suggested file name and a dialog name filter; returns the chosen path, empty for a cancel.
using ChooseFile = std::function<QString(const QString& suggestedName, const QString& nameFilter)>;

namespace ReportExports {

inline constexpr const char* kStyleKey = "Mossbridge.pdfReportStyle";

QString summaryFileName(const ReportBundle& bundle);
QString transactionsFileName(const ReportBundle& bundle);
QString pdfFileName(const Report& report, PDFReportStyle style);

// The style the PDF sheet opens on: the remembered one, signature when missing or unknown.
PDFReportStyle rememberedStyle(LedgerRuntime& runtime);
void rememberStyle(LedgerRuntime& runtime, PDFReportStyle style);

// What a PDF is made from, taken on the window: the page's bundle, a copy of the ledger, the summary's lines, the
// time and zone of generation and the screens' merchant icons. It holds nothing of the window's, so its content
// may be made on any thread.
struct PDFSource {
    std::shared_ptr<const ReportBundle> bundle;
    Ledger ledger;
    std::vector<std::string> summary;
    bool summaryIsAI = false;
    Date generatedAt;
    std::string timeZoneID;
    MerchantIconSource icons;

    // The PDF's content, the icon of every transaction it names chosen on the way.
    PDFReportContent content() const;
};

// What the PDF of `bundle` is made from: the model's checked summary for this filter and revision when there is
// one, else the first six key facts.
PDFSource preparePDF(LedgerRuntime& runtime, std::shared_ptr<const ReportBundle> bundle);

// Asks for the file, then makes the PDF away from the window and tells the outcome when it is written.
void exportPDF(LedgerRuntime& runtime, std::shared_ptr<const PDFSource> source, PDFReportStyle style,
               const ChooseFile& choose);
void exportSummaryCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose);
void exportTransactionsCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose);

// Removes the files PDF exports cut short (the application killed while writing) left in the folder PDFs are
// saved to (the one the save panel opens in for them, by `remembered`, the runtime's settings); only such files,
// and none a running export holds (`ReportPDF::removeAbandonedTemporaries`). The application calls it when it starts;
// every export also clears its own folder before it writes.
void removeAbandonedPDFTemporaries(const QSettings& remembered);

// The application's save dialog (the shared one, which adds the kind's suffix to a name typed without it and
// remembers the folder of each kind in `remembered`, the runtime's settings).
ChooseFile saveDialog(QWidget* parent, QSettings& remembered);

}  // namespace ReportExports

}  // namespace mossbridge
