// The Reports screen's exports: CSV files written and read back, a PDF written, the remembered PDF style, and
// the messages of cancelled and failed exports.

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Ledger/Ledger.h"
#include "Reports/CSVExport.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportExports.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

bool settle(ReportsView& view) {
    return QTest::qWaitFor([&] { return !view.isBuilding() && view.page() != nullptr &&
                                        view.page()->bundle->filter == view.currentFilter(); },
                           30'000);
}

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

}  // namespace

class ReportExportTests : public QObject {
    Q_OBJECT

private slots:
    void csvFilesAreWrittenAndReadBack();
    void cancelledAndFailedExports();
    void pdfIsWrittenAndItsStyleRememberedOnlyWhenSaved();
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
    view.periodPicker()->setChoice(PeriodChoice::last3Months);
    QVERIFY(settle(view));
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

    runtime->setErrorMessage(QString());
    const PDFReportContent content = ReportExports::preparePDF(*runtime, *view.page()->bundle);
    ReportExports::exportPDF(*runtime, content, PDFReportStyle::precision, chooser.function());
    QCOMPARE(runtime->errorMessage(),
             QStringLiteral("Couldn't save the PDF: The PDF file couldn't be created at that location."));
    QCOMPARE(runtime->activePDFBuilds, 0);
    QVERIFY(!runtime->defaults().contains(QString::fromLatin1(ReportExports::kStyleKey)));
}

void ReportExportTests::pdfIsWrittenAndItsStyleRememberedOnlyWhenSaved() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReportsView view(*runtime, nullptr);
    Chooser chooser{fixture.folder(), {}, true};
    view.setFileChooser(chooser.function());
    QVERIFY(settle(view));

    // The first sheet opens on signature; precision then a cancelled dialog remembers nothing.
    view.preparePDF();
    QVERIFY(view.pdfSheet() != nullptr);
    QCOMPARE(view.pdfSheet()->style(), PDFReportStyle::signature);
    view.pdfSheet()->select(PDFReportStyle::precision);
    view.pdfSheet()->savePDF();
    QTRY_COMPARE(chooser.suggested, QStringLiteral("Mossbridge February 2026 Precision.pdf"));
    QVERIFY(!runtime->defaults().contains(QString::fromLatin1(ReportExports::kStyleKey)));
    QCOMPARE(runtime->activePDFBuilds, 0);

    // Everyday, saved: the file is a PDF and the style is remembered for the next sheet.
    chooser.cancel = false;
    view.preparePDF();
    QTRY_VERIFY(view.pdfSheet() != nullptr);
    QCOMPARE(view.pdfSheet()->style(), PDFReportStyle::signature);
    view.pdfSheet()->select(PDFReportStyle::everyday);
    QTest::mouseClick(view.pdfSheet()->findChild<QPushButton*>(QStringLiteral("savePDF")), Qt::LeftButton);
    const QString path = fixture.folder() + QStringLiteral("/Mossbridge February 2026 Everyday.pdf");
    QTRY_VERIFY(QFile::exists(path));
    QVERIFY(readAll(path).startsWith("%PDF-"));
    QCOMPARE(runtime->statusMessage(), QStringLiteral("Saved Mossbridge February 2026 Everyday.pdf."));
    QCOMPARE(ReportExports::rememberedStyle(*runtime), PDFReportStyle::everyday);
    QTRY_VERIFY(view.pdfSheet() == nullptr);
    view.preparePDF();
    QCOMPARE(view.pdfSheet()->style(), PDFReportStyle::everyday);

    // An unknown or differently cased value falls back to signature.
    runtime->defaults().setValue(QString::fromLatin1(ReportExports::kStyleKey), QStringLiteral("Everyday"));
    QCOMPARE(ReportExports::rememberedStyle(*runtime), PDFReportStyle::signature);
}

QTEST_MAIN(ReportExportTests)
#include "ReportExportTests.moc"
