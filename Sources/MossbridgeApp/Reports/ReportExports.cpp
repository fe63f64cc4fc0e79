#include "Reports/ReportExports.h"

#include <filesystem>
#include <optional>
#include <string>

#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/PDFMerchantIcons.h"
#include "Appearance/SkinStore.h"
#include "Controls/SaveDialog.h"
#include "Intelligence/IntelligenceController.h"
#include "MossbridgePDF/PDFPalette.h"
#include "MossbridgePDF/ReportPDF.h"
#include "Reports/CSVExport.h"
#include "Reports/ReportsModel.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ShellExtensions.h"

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

// One PDF being made on a pool thread, from the moment its file is chosen until its outcome is told. It is a child
// of the runtime, not of the screen that asked, so that the outcome is told on the runtime whatever became of the
// screen; and the runtime deletes it when going away, which waits for the file.
class PDFWriting : public QObject {
public:
    PDFWriting(LedgerRuntime& runtime, QString fileName)
        : QObject(&runtime), runtime_(runtime), fileName_(std::move(fileName)) {
        building_.emplace(runtime.activePDFBuilds);
        connect(&watcher_, &QFutureWatcher<Failure>::finished, this, &PDFWriting::finished);
    }
    // The runtime is going away: the file is finished first, so it is whole under its name or not there at all.
    ~PDFWriting() override {
        watcher_.disconnect(this);
        watcher_.waitForFinished();
    }
    PDFWriting(const PDFWriting&) = delete;
    PDFWriting& operator=(const PDFWriting&) = delete;

    // Makes the content, draws the pages and writes the file at `path` on a pool thread, from copies only.
    void start(std::shared_ptr<const PDFSource> source, PDFReportStyle style, PDFPalette palette,
               std::filesystem::path path) {
        watcher_.setFuture(QtConcurrent::run([source = std::move(source), style, palette, path = std::move(path)] {
            try {
                ReportPDF::write(source->content(), style, palette, path);
            } catch (const std::exception& error) {
                return Failure(error.what());
            }
            return Failure();
        }));
    }

private:
    // The sentence of what went wrong; absent when the file was written.
    using Failure = std::optional<std::string>;

    void finished() {
        const Failure failure = watcher_.result();
        building_.reset();
        if (failure) {
            runtime_.setErrorMessage(QStringLiteral("Couldn't save the PDF: ") + QString::fromStdString(*failure));
        } else {
            runtime_.setStatusMessage(QStringLiteral("Saved ") + fileName_ + QStringLiteral("."));
        }
        deleteLater();
    }

    LedgerRuntime& runtime_;
    QString fileName_;
    std::optional<BusyCounter> building_;
    QFutureWatcher<Failure> watcher_;
};

}  // namespace

PDFReportContent PDFSource::content() const {
    return PDFReportContent::build(bundle->comparison.current, ledger, summary, summaryIsAI, bundle->recurring,
                                   generatedAt, timeZoneID, icons);
}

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

PDFSource preparePDF(LedgerRuntime& runtime, std::shared_ptr<const ReportBundle> bundle) {
    auto& intelligence = IntelligenceController::of(runtime);
    const std::string key = IntelligenceController::narrativeKey(bundle->filter, runtime.revision());
    PDFSource source;
    if (const auto found = intelligence.narratives().find(key); found != intelligence.narratives().end()) {
        for (const auto& bullet : found->second) source.summary.push_back(bullet.text);
        source.summaryIsAI = !source.summary.empty();
    }
    if (!source.summaryIsAI) {
        for (std::size_t i = 0; i < bundle->facts.size() && i < 6; ++i) source.summary.push_back(bundle->facts[i].text);
    }
    source.bundle = std::move(bundle);
    source.ledger = runtime.ledger();
    source.generatedAt = runtime.now();
    source.timeZoneID = runtime.timeZoneID();
    // The icons are the screens' own: catalogue logos, then symbols, then initials.
    source.icons = PDFMerchantIcons::source();
    return source;
}

void exportPDF(LedgerRuntime& runtime, std::shared_ptr<const PDFSource> source, PDFReportStyle style,
               const ChooseFile& choose) {
    // Counted from the dialog on; the writing takes the count over with no moment uncounted in between.
    std::optional<BusyCounter> asking(std::in_place, runtime.activePDFBuilds);
    const QString path = SaveDialog::withSuffix(
        choose(pdfFileName(source->bundle->comparison.current, style), QStringLiteral("PDF (*.pdf)")),
        QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    // The skin's print colours as they are now, the standard ones for a skin the PDF library does not know.
    const PDFPalette palette =
        PDFPalette::forSkin(rawValue(SkinStore::shared().preference().skin)).value_or(PDFPalette::standard());
    auto* writing = new PDFWriting(runtime, QFileInfo(path).fileName());
    asking.reset();
    writing->start(std::move(source), style, palette, std::filesystem::path(path.toStdString()));
}

void exportSummaryCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose) {
    exportCSV(runtime, CSVExport::reportSummary(bundle.comparison.current, bundle.payments),
              summaryFileName(bundle), choose);
}

void exportTransactionsCSV(LedgerRuntime& runtime, const ReportBundle& bundle, const ChooseFile& choose) {
    exportCSV(runtime, CSVExport::transactions(bundle.comparison.current.includedIDs, runtime.ledger()),
              transactionsFileName(bundle), choose);
}

void removeAbandonedPDFTemporaries(const QSettings& remembered) {
    const QString folder = SaveDialog::startFolder(remembered, QStringLiteral("pdf"));
    if (!folder.isEmpty()) ReportPDF::removeAbandonedTemporaries(std::filesystem::path(folder.toStdString()));
}

namespace {

// At start, once the runtime (and so the workspace's settings) exists: the folder is read away from the window, so
// a slow disk never holds the start.
[[maybe_unused]] const bool kStartUpInstalled = ShellExtensions::addStartUpStep([](MossbridgeApp& app) {
    const QString folder = SaveDialog::startFolder(app.runtime().defaults(), QStringLiteral("pdf"));
    if (folder.isEmpty()) return;
    QThreadPool::globalInstance()->start([path = std::filesystem::path(folder.toStdString())] {
        ReportPDF::removeAbandonedTemporaries(path);
    });
});

}  // namespace

ChooseFile saveDialog(QWidget* parent, QSettings& remembered) {
    return [parent, &remembered](const QString& suggested, const QString& nameFilter) {
        // The filter names the one kind of file, "PDF (*.pdf)": its suffix is the one the name must end in.
        const qsizetype star = nameFilter.lastIndexOf(QStringLiteral("*."));
        const QString suffix = star < 0 ? QString() : nameFilter.mid(star + 2).chopped(1);
        return SaveDialog::choose(parent, remembered, QString(), suggested, nameFilter, suffix);
    };
}

}  // namespace mossbridge::ReportExports
