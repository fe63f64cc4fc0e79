#include "Reports/ReportExports.h"

#include <filesystem>

#include <QFileInfo>
#include <QSaveFile>

#include "Appearance/PDFMerchantIcons.h"
#include "Appearance/SkinStore.h"
#include "Controls/SaveDialog.h"
#include "Intelligence/IntelligenceController.h"
#include "MossbridgePDF/PDFPalette.h"
#include "MossbridgePDF/ReportPDF.h"
#include "Reports/CSVExport.h"
#include "Reports/ReportsModel.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge::ReportExports {

namespace {

QString spanLabel(const Report& report) { return qs(report.filter.span.label()); }

// Writes the bytes whole or not at all; the error's sentence on failure.
std::optional<QString> writeAtomically(const QString& path, const std::string& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

void exportCSV(LedgerRuntime& runtime, const std::string& text, const QString& suggested, const ChooseFile& choose) {
    const QString path = SaveDialog::withSuffix(choose(suggested, QStringLiteral("Comma-separated text (*.csv)")),
                                                QStringLiteral("csv"));
    if (path.isEmpty()) return;
    if (const auto error = writeAtomically(path, text)) {
        runtime.setErrorMessage(QStringLiteral("Couldn't save the file: ") + *error);
        return;
    }
    runtime.setStatusMessage(QStringLiteral("Saved ") + QFileInfo(path).fileName() + QStringLiteral("."));
}

}  // namespace

QString summaryFileName(const ReportBundle& bundle) {
    return QStringLiteral("Mossbridge ") + spanLabel(bundle.comparison.current) + QStringLiteral(".csv");
}

QString transactionsFileName(const ReportBundle& bundle) {
    return QStringLiteral("Mossbridge ") + spanLabel(bundle.comparison.current) + QStringLiteral(" transactions.csv");
}

QString pdfFileName(const Report& report, PDFReportStyle style) {
    return QStringLiteral("Mossbridge ") + spanLabel(report) + QStringLiteral(" ") +
           QString::fromUtf8(PDFReportStyles::name(style).data(),
                             static_cast<qsizetype>(PDFReportStyles::name(style).size())) +
           QStringLiteral(".pdf");
}

PDFReportStyle rememberedStyle(LedgerRuntime& runtime) {
    const QVariant value = runtime.defaults().value(QString::fromLatin1(kStyleKey));
    if (value.typeId() != QMetaType::QString) return PDFReportStyle::signature;
    return PDFReportStyles::fromRawValue(value.toString().toStdString()).value_or(PDFReportStyle::signature);
}

void rememberStyle(LedgerRuntime& runtime, PDFReportStyle style) {
    const auto raw = PDFReportStyles::rawValue(style);
    runtime.defaults().setValue(QString::fromLatin1(kStyleKey),
                                QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
}

PDFReportContent preparePDF(LedgerRuntime& runtime, const ReportBundle& bundle) {
    auto& intelligence = IntelligenceController::of(runtime);
    const std::string key = IntelligenceController::narrativeKey(bundle.filter, runtime.revision());
    std::vector<std::string> lines;
    bool isAI = false;
    if (const auto found = intelligence.narratives().find(key); found != intelligence.narratives().end()) {
        for (const auto& bullet : found->second) lines.push_back(bullet.text);
        isAI = !lines.empty();
    }
    if (!isAI) {
        for (std::size_t i = 0; i < bundle.facts.size() && i < 6; ++i) lines.push_back(bundle.facts[i].text);
    }
    // The icons are the screens' own: catalogue logos, then symbols, then initials.
    return PDFReportContent::build(bundle.comparison.current, runtime.ledger(), std::move(lines), isAI,
                                   bundle.recurring, runtime.now(), runtime.timeZoneID(), PDFMerchantIcons::source());
}

void exportPDF(LedgerRuntime& runtime, const PDFReportContent& content, PDFReportStyle style,
               const ChooseFile& choose) {
    BusyCounter building(runtime.activePDFBuilds);
    const QString path =
        SaveDialog::withSuffix(choose(pdfFileName(content.report, style), QStringLiteral("PDF (*.pdf)")),
                               QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    try {
        // The skin's print colours as they are now, the standard ones for a skin the PDF library does not know.
        const auto palette = PDFPalette::forSkin(rawValue(SkinStore::shared().preference().skin));
        ReportPDF::write(content, style, palette.value_or(PDFPalette::standard()),
                         std::filesystem::path(path.toStdString()));
    } catch (const std::exception& error) {
        runtime.setErrorMessage(QStringLiteral("Couldn't save the PDF: ") + QString::fromUtf8(error.what()));
        return;
    }
    runtime.setStatusMessage(QStringLiteral("Saved ") + QFileInfo(path).fileName() + QStringLiteral("."));
}

void exportSummaryCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose) {
    exportCSV(runtime, CSVExport::reportSummary(bundle.comparison.current, bundle.payments),
              summaryFileName(bundle), choose);
}

void exportTransactionsCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose) {
    exportCSV(runtime, CSVExport::transactions(bundle.comparison.current.includedIDs, runtime.ledger()),
              transactionsFileName(bundle), choose);
}

ChooseFile saveDialog(QWidget* parent, QSettings& remembered) {
    return [parent, &remembered](const QString& suggested, const QString& nameFilter) {
        // The filter names the one kind of file, "PDF (*.pdf)": its suffix is the one the name must end in.
        const qsizetype star = nameFilter.lastIndexOf(QStringLiteral("*."));
        const QString suffix = star < 0 ? QString() : nameFilter.mid(star + 2).chopped(1);
        return SaveDialog::choose(parent, remembered, QString(), suggested, nameFilter, suffix);
    };
}

}  // namespace mossbridge::ReportExports
