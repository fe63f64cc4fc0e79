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
// new choice. The runtime's PDF counter is raised for the whole export, dialog included, so an update waits
// for it.

#include <functional>

#include <QString>
#include <QWidget>

#include "MossbridgePDF/PDFReportContent.h"
#include "Intelligence/ReportBundle.h"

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

// The PDF's content: the model's checked summary for this filter and revision when there is one, else the first
// six key facts.
PDFReportContent preparePDF(LedgerRuntime& runtime, const ReportBundle& bundle);

void exportPDF(LedgerRuntime& runtime, const PDFReportContent& content, PDFReportStyle style,
               const ChooseFile& choose);
void exportSummaryCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose);
void exportTransactionsCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose);

// The application's save dialog (the shared one, which adds the kind's suffix to a name typed without it and
// remembers the folder of each kind in `remembered`, the runtime's settings).
ChooseFile saveDialog(QWidget* parent, QSettings& remembered);

}  // namespace ReportExports

}  // namespace mossbridge
