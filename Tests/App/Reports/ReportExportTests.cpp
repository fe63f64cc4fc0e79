// The Reports screen's exports: CSV files written and read back, a PDF written with the screens' merchant icons,
// the PDF style sheet and its remembered style, the messages of cancelled and failed exports, and the PDF made
// away from the window whatever becomes of the screen and the runtime meanwhile.

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QFileInfo>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "ReportsTestSupport.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/PDFMerchantIcons.h"
#include "Appearance/SkinStore.h"
#include "Ledger/Ledger.h"
#include "MossbridgePDF/ReportPDF.h"
#include "Reports/CSVExport.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportExports.h"
#include "Reports/ReportsView.h"
#include "Controls/SaveDialog.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/LaunchOptions.h"
#include "Shell/MossbridgeApp.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::settle;
using mossbridge::testing::settleOn;
using mossbridge::testing::showSettled;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Answers the file dialog with a file of the suggested name in `folder`, remembering what was suggested.
struct Chooser {
    QString folder;
    QString suggested;
    bool cancel = false;
    ChooseFile function() {
        return [this](const QString& name, const QString&) {
            suggested = name;
            return cancel ? QString() : folder + QStringLiteral("/") + name;
        };
    }
};

// Keeps every thread of the global pool busy for as long as it lives, so that work handed to the pool meanwhile
// waits its turn: a PDF is then certainly still to be made when the application quits. The threads share the
// gate they wait at, which lasts until the last of them has left it.
class PoolHeld {
public:
    PoolHeld() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([gate = gate_] {
                gate->started.release();
                gate->letGo.acquire();
            });
        }
        gate_->started.acquire(threads_);
    }
    ~PoolHeld() { gate_->letGo.release(threads_); }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;

private:
    struct Gate {
        QSemaphore started;
        QSemaphore letGo;
    };
    int threads_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace

class ReportExportTests : public QObject {
    Q_OBJECT

private slots:
    void csvFilesAreWrittenAndReadBack();
    void cancelledAndFailedExports();
    void pdfStyleIsRememberedWhenConfirmed();
    void pdfUsesTheMerchantIconCatalogue();
    void failedPDFWritesSayWhy_data();
    void failedPDFWritesSayWhy();
    void pdfIsMadeAwayFromTheWindow_data();
    void pdfIsMadeAwayFromTheWindow();
    void namesTypedWithoutTheSuffixGetIt();
    void pdfTemporariesLeftByAKillAreRemoved();
};

void ReportExportTests::csvFilesAreWrittenAndReadBack() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    Chooser chooser{fixture.folder(), {}, false};
    view.setFileChooser(chooser.function());
    QVERIFY(settle(view));
    const auto& bundle = *view.page()->bundle;

    view.exportSummaryCSV();
    QCOMPARE(chooser.suggested, QStringLiteral("Mossbridge February 2026.csv"));
    const QByteArray summary = readAll(fixture.folder() + QStringLiteral("/Mossbridge February 2026.csv"));
    QCOMPARE(summary, QByteArray::fromStdString(CSVExport::reportSummary(bundle.comparison.current, bundle.payments)));
    QVERIFY(!summary.startsWith("\xEF\xBB\xBF"));  // no byte-order mark
    QCOMPARE(runtime->statusMessage(), QStringLiteral("Saved Mossbridge February 2026.csv."));

    view.exportTransactionsCSV();
    QCOMPARE(chooser.suggested, QStringLiteral("Mossbridge February 2026 transactions.csv"));
    const QByteArray rows = readAll(fixture.folder() + QStringLiteral("/Mossbridge February 2026 transactions.csv"));
    QCOMPARE(rows, QByteArray::fromStdString(
                       CSVExport::transactions(bundle.comparison.current.includedIDs, runtime->ledger())));
    QCOMPARE(rows.count('\n'), qsizetype(bundle.comparison.current.includedIDs.size()) + 1);

    // Saving again over the same name replaces the file whole.
    QVERIFY(settleOn(view, PeriodChoice::last3Months));
    chooser.folder = fixture.folder();
    view.exportSummaryCSV();
    QCOMPARE(chooser.suggested, QStringLiteral("Mossbridge Dec 2025 \u2013 Feb 2026.csv"));
    QVERIFY(QFile::exists(fixture.folder() + QStringLiteral("/") + chooser.suggested));
}

void ReportExportTests::cancelledAndFailedExports() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    Chooser chooser{fixture.folder(), {}, true};
    view.setFileChooser(chooser.function());
    QVERIFY(settle(view));
    view.exportTransactionsCSV();
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(!QFile::exists(fixture.folder() + QStringLiteral("/") + chooser.suggested));

    chooser.cancel = false;
    chooser.folder = fixture.folder() + QStringLiteral("/no such folder");
    view.exportSummaryCSV();
    QVERIFY2(runtime->errorMessage().startsWith(QStringLiteral("Couldn't save the file: ")),
             qPrintable(runtime->errorMessage()));
    QVERIFY(runtime->statusMessage().isEmpty());

}

void ReportExportTests::pdfStyleIsRememberedWhenConfirmed() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    Chooser chooser{fixture.folder(), {}, true};
    view.setFileChooser(chooser.function());
    QVERIFY(settle(view));

    // The first sheet opens on signature: three rows in order, each with its miniature page, one selected.
    view.preparePDF();
    PDFExportSheet* sheet = view.pdfSheet();
    QVERIFY(sheet != nullptr);
    QCOMPARE(sheet->style(), PDFReportStyle::signature);
    QCOMPARE(sheet->findChildren<PDFStyleSwatch*>().size(), qsizetype(3));
    const auto checkedRows = [&] {
        QStringList names;
        for (auto style : kAllPDFReportStyles) {
            if (view.pdfSheet()->row(style)->isChecked()) names << view.pdfSheet()->row(style)->objectName();
        }
        return names;
    };
    QCOMPARE(checkedRows(), QStringList{QStringLiteral("signature")});
    QTest::mouseClick(sheet->row(PDFReportStyle::precision), Qt::LeftButton);
    QCOMPARE(sheet->style(), PDFReportStyle::precision);
    QCOMPARE(checkedRows(), QStringList{QStringLiteral("precision")});

    // Cancel forgets the click.
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelPDF")), Qt::LeftButton);
    QVERIFY(!runtime->defaults().contains(QString::fromLatin1(ReportExports::kStyleKey)));
    QTRY_VERIFY(view.pdfSheet() == nullptr);
    QVERIFY(chooser.suggested.isEmpty());

    // "Save PDF…" remembers the style before the file dialog, which is then cancelled: nothing is written.
    view.preparePDF();
    QCOMPARE(view.pdfSheet()->style(), PDFReportStyle::signature);
    view.pdfSheet()->select(PDFReportStyle::precision);
    view.pdfSheet()->savePDF();
    QCOMPARE(ReportExports::rememberedStyle(*runtime), PDFReportStyle::precision);
    QTRY_COMPARE(chooser.suggested, QStringLiteral("Mossbridge February 2026 Precision.pdf"));
    QVERIFY(!QFile::exists(fixture.folder() + QStringLiteral("/") + chooser.suggested));
    QVERIFY(runtime->statusMessage().isEmpty());
    QCOMPARE(runtime->activePDFBuilds, 0);

    // The next sheet opens on it; everyday, saved, writes a PDF and is remembered in its turn.
    chooser.cancel = false;
    QTRY_VERIFY(view.pdfSheet() == nullptr);
    view.preparePDF();
    QCOMPARE(view.pdfSheet()->style(), PDFReportStyle::precision);
    view.pdfSheet()->select(PDFReportStyle::everyday);
    QTest::mouseClick(view.pdfSheet()->findChild<QPushButton*>(QStringLiteral("savePDF")), Qt::LeftButton);
    const QString path = fixture.folder() + QStringLiteral("/Mossbridge February 2026 Everyday.pdf");
    QTRY_COMPARE(runtime->statusMessage(), QStringLiteral("Saved Mossbridge February 2026 Everyday.pdf."));
    QVERIFY(readAll(path).startsWith("%PDF-"));
    QCOMPARE(ReportExports::rememberedStyle(*runtime), PDFReportStyle::everyday);

    // An unknown or differently cased value falls back to signature.
    runtime->defaults().setValue(QString::fromLatin1(ReportExports::kStyleKey), QStringLiteral("Everyday"));
    QCOMPARE(ReportExports::rememberedStyle(*runtime), PDFReportStyle::signature);
}

void ReportExportTests::pdfUsesTheMerchantIconCatalogue() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    const PDFReportContent content = ReportExports::preparePDF(*runtime, view.page()->bundle).content();
    QVERIFY(!content.merchantIcons.empty());
    // Every icon is the screens' choice, and the catalogue chooses otherwise than the library's own fallback
    // (initials and category symbols only) for some merchants.
    const MerchantIconSource fallback = MerchantIconSource::fallback();
    int different = 0;
    for (const auto& [id, icon] : content.merchantIcons) {
        const LedgerTransaction* transaction = runtime->ledger().transaction(id);
        QVERIFY(transaction != nullptr);
        QCOMPARE(icon, PDFMerchantIcons::fromDescriptor(MerchantIconChoice::descriptor(*transaction, runtime->ledger())));
        if (icon.logoFile) QVERIFY(QFile::exists(QString::fromStdString(*icon.logoFile)));
        if (!(icon == fallback.forTransaction(*transaction, runtime->ledger()))) ++different;
    }
    QVERIFY2(different > 0, "the catalogue's icons, not the fallback's");
}

void ReportExportTests::failedPDFWritesSayWhy_data() {
    QTest::addColumn<QString>("where");  // "missing": a folder that is not there; "folder": a folder of that name
    QTest::addColumn<QString>("sentence");
    QTest::newRow("missing folder") << "missing"
                                    << "Couldn't save the PDF: The folder \u201Cno such folder\u201D doesn't exist.";
    QTest::newRow("folder in the way") << "folder"
                                       << "Couldn't save the PDF: A folder named \u201CMossbridge February 2026 "
                                          "Signature.pdf\u201D is already in that location.";
}

void ReportExportTests::failedPDFWritesSayWhy() {
    QFETCH(QString, where);
    QFETCH(QString, sentence);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    Chooser chooser{fixture.folder(), {}, false};
    if (where == QStringLiteral("missing")) {
        chooser.folder = fixture.folder() + QStringLiteral("/no such folder");
    } else {
        QVERIFY(QDir(fixture.folder()).mkdir(QStringLiteral("Mossbridge February 2026 Signature.pdf")));
    }
    const auto source = std::make_shared<const ReportExports::PDFSource>(
        ReportExports::preparePDF(*runtime, view.page()->bundle));
    ReportExports::exportPDF(*runtime, source, PDFReportStyle::signature, chooser.function());
    QTRY_COMPARE(runtime->errorMessage(), sentence);
    QVERIFY(runtime->statusMessage().isEmpty());
    QCOMPARE(runtime->activePDFBuilds, 0);
}

void ReportExportTests::pdfIsMadeAwayFromTheWindow_data() {
    // What happens on the first turn of the event loop after the file dialog answered: nothing, the screen that
    // asked closes, or the application quits (the screen and the runtime go away).
    // A quit comes while the PDF waits for a thread (every thread of the pool is busy), so quitting has to finish it.
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("writable");  // the chosen folder exists
    // What the runtime tells; for a quit, nothing (nobody is there any more).
    QTest::addColumn<QStringList>("told");
    const QString saved = QStringLiteral("Saved Mossbridge February 2026 Everyday.pdf.");
    const QString failed =
        QStringLiteral("Couldn't save the PDF: The folder \u201Cno such folder\u201D doesn't exist.");
    QTest::newRow("written") << "nothing" << true << QStringList{saved};
    QTest::newRow("failed") << "nothing" << false << QStringList{failed};
    QTest::newRow("written after the screen closed") << "screen closes" << true << QStringList{saved};
    QTest::newRow("failed after the screen closed") << "screen closes" << false << QStringList{failed};
    QTest::newRow("quit while writing") << "quit" << true << QStringList{};
}

void ReportExportTests::pdfIsMadeAwayFromTheWindow() {
    QFETCH(QString, then);
    QFETCH(bool, writable);
    QFETCH(QStringList, told);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    auto view = std::make_unique<ReportsView>(*runtime, nullptr);
    QVERIFY(settle(*view));
    const QString folder = writable ? fixture.folder() : fixture.folder() + QStringLiteral("/no such folder");
    const QString path = folder + QStringLiteral("/Mossbridge February 2026 Everyday.pdf");
    // The bytes the window itself would have written: the same content, style and print colours.
    const std::string expected = ReportPDF::data(
        ReportExports::preparePDF(*runtime, view->page()->bundle).content(), PDFReportStyle::everyday,
        PDFPalette::forSkin(rawValue(SkinStore::shared().preference().skin)).value_or(PDFPalette::standard()));

    QStringList heard;
    QObject::connect(runtime.get(), &LedgerRuntime::confirmationSet, [&] { heard << runtime->statusMessage(); });
    QObject::connect(runtime.get(), &LedgerRuntime::errorMessageChanged, [&](const QString& text) {
        if (!text.isEmpty()) heard << text;
    });
    // On the first turn after the dialog answered: the PDF is counted and nobody is told yet.
    bool turned = false;
    int countedThen = -1;
    QStringList heardThen;
    view->setFileChooser([&](const QString& suggested, const QString&) {
        QTimer::singleShot(0, [&] {
            turned = true;
            countedThen = runtime->activePDFBuilds;
            heardThen = heard;
            if (then != QStringLiteral("nothing")) view.reset();
            if (then == QStringLiteral("quit")) runtime.reset();
        });
        return folder + QStringLiteral("/") + suggested;
    });
    view->preparePDF();
    view->pdfSheet()->select(PDFReportStyle::everyday);
    std::unique_ptr<PoolHeld> held;
    if (then == QStringLiteral("quit")) held = std::make_unique<PoolHeld>();
    QTest::mouseClick(view->pdfSheet()->findChild<QPushButton*>(QStringLiteral("savePDF")), Qt::LeftButton);
    QTRY_VERIFY(turned);
    QCOMPARE(countedThen, 1);
    QCOMPARE(heardThen, QStringList{});

    if (runtime) {
        QTRY_COMPARE(heard, told);
        QCOMPARE(runtime->activePDFBuilds, 0);
    } else {
        // Gone with the runtime, which waited for it: the file is whole the moment the application has quit.
        QCOMPARE(heard, told);
    }
    if (writable) {
        QCOMPARE(readAll(path), QByteArray::fromStdString(expected));
    } else {
        QVERIFY(!QFile::exists(path));
    }
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(fixture.folder()).entryList(QDir::Files | QDir::Hidden),
             writable ? QStringList{QFileInfo(path).fileName()} : QStringList{});
    held.reset();
}

void ReportExportTests::namesTypedWithoutTheSuffixGetIt() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    QVERIFY(settle(view));
    const QString base = fixture.folder() + QStringLiteral("/budget review");
    view.setFileChooser([&](const QString&, const QString&) { return base; });
    view.exportSummaryCSV();
    QVERIFY(QFile::exists(base + QStringLiteral(".csv")));
    QCOMPARE(runtime->statusMessage(), QStringLiteral("Saved budget review.csv."));
    const auto source = std::make_shared<const ReportExports::PDFSource>(
        ReportExports::preparePDF(*runtime, view.page()->bundle));
    ReportExports::exportPDF(*runtime, source, PDFReportStyle::everyday,
                             [&](const QString&, const QString&) { return base; });
    QTRY_COMPARE(runtime->statusMessage(), QStringLiteral("Saved budget review.pdf."));
    QVERIFY(QFile::exists(base + QStringLiteral(".pdf")));
}

namespace {

// A file of `name` in `folder`, dated an hour ago (as one a write left behind when it was killed), or now.
void leave(const QString& folder, const QString& name, bool old = true) {
    QFile file(folder + QStringLiteral("/") + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.5 cut short");
    file.close();
    if (old) {
        std::filesystem::last_write_time(std::filesystem::path((folder + "/" + name).toStdString()),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
}

QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

}  // namespace

// What was seen: an export killed while its PDF was written left ".Mossbridge February 2026 Everyday.pdf.1c9e0b3a.tmp"
// beside the chosen name, and nothing ever removed it. The next export to that folder removes it, and so does the
// next start; a file of a similar but different name, one a running export holds, one just made, stay.
void ReportExportTests::pdfTemporariesLeftByAKillAreRemoved() {
    const QStringList left = {QStringLiteral(".Mossbridge February 2026 Everyday.pdf.1c9e0b3a.tmp"),
                              QStringLiteral(".budget review.PDF.00000000.tmp")};
    const QStringList kept = {
        QStringLiteral("Mossbridge.pdf.1c9e0b3a.tmp"),         // not hidden
        QStringLiteral(".Mossbridge.pdf.1C9E0B3A.tmp"),        // upper-case digits
        QStringLiteral(".Mossbridge.pdf.1c9e0b3.tmp"),         // seven digits
        QStringLiteral(".Mossbridge.pdf.1c9e0b3a.tmp.keep"),   // more after it
        QStringLiteral(".Mossbridge.pdf.tmp"),                 // no digits
        QStringLiteral(".notes.txt.1c9e0b3a.tmp"),             // not a PDF
        QStringLiteral(".pdf.1c9e0b3a.tmp"),                   // no name
        QStringLiteral("report.pdf"),
    };
    const QString held = QStringLiteral(".Mossbridge March 2026 Signature.pdf.5d2e7f10.tmp");
    const QString fresh = QStringLiteral(".Mossbridge April 2026 Precision.pdf.77aa00ff.tmp");
    const QString folderNamed = QStringLiteral(".Folder.pdf.0a0b0c0d.tmp");

    AppFixture fixture;
    const QString folder = fixture.folder() + QStringLiteral("/Reports");
    QVERIFY(QDir().mkpath(folder + "/" + folderNamed));
    for (const QString& name : left + kept + QStringList{held}) leave(folder, name);
    for (const QString& name : left) QVERIFY(ReportPDF::isWriteTemporaryName(name.toStdString()));
    for (const QString& name : kept) QVERIFY2(!ReportPDF::isWriteTemporaryName(name.toStdString()), qPrintable(name));
    // Another export writing now holds its file.
    const int holder = ::open(QString(folder + "/" + held).toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX) == 0);

    // The next export to the folder.
    auto runtime = fixture.runtimeWithDemoLedger();
    {
        ReportsView view(*runtime, nullptr);
        QVERIFY(settle(view));
        const auto source = std::make_shared<const ReportExports::PDFSource>(
            ReportExports::preparePDF(*runtime, view.page()->bundle));
        Chooser chooser{folder, {}};
        ReportExports::exportPDF(*runtime, source, PDFReportStyle::everyday, chooser.function());
        QTRY_COMPARE(runtime->statusMessage(), QStringLiteral("Saved ") + chooser.suggested + QStringLiteral("."));
        QStringList expected = kept + QStringList{held, folderNamed, chooser.suggested};
        expected.sort();
        QCOMPARE(namesIn(folder), expected);
    }
    ::close(holder);

    // The next start, with that folder the one PDFs are saved to: the export that held its file was killed.
    runtime->defaults().setValue(SaveDialog::folderKey(QStringLiteral("pdf")), folder);
    runtime->defaults().sync();
    runtime.reset();
    leave(folder, left.front());
    MossbridgeApp app(LaunchOptions::parse({"mossbridge"}), fixture.options());
    QString refusal;
    QVERIFY2(app.start(&refusal), qPrintable(refusal));
    QTRY_VERIFY(!QFile::exists(folder + "/" + left.front()));
    QVERIFY(!QFile::exists(folder + "/" + held));
    QThreadPool::globalInstance()->waitForDone();
    for (const QString& name : kept + QStringList{folderNamed}) QVERIFY2(QFile::exists(folder + "/" + name), qPrintable(name));

    // One made a moment ago may be a write of another program that has not yet taken its lock: it stays.
    const QString other = fixture.folder() + QStringLiteral("/Other");
    QVERIFY(QDir().mkpath(other));
    leave(other, fresh, false);
    leave(other, left.back());
    QCOMPARE(ReportPDF::removeAbandonedTemporaries(std::filesystem::path(other.toStdString())), std::size_t(1));
    QCOMPARE(namesIn(other), QStringList{fresh});
}

QTEST_MAIN(ReportExportTests)
#include "ReportExportTests.moc"
