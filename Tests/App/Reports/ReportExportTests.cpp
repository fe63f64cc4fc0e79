// The Reports screen's exports: CSV files written and read back, a PDF written with the screens' merchant icons,
// the PDF style sheet and its remembered style, and the messages of cancelled and failed exports.

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "ReportsTestSupport.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/PDFMerchantIcons.h"
#include "Ledger/Ledger.h"
#include "Reports/CSVExport.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportExports.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"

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
    void namesTypedWithoutTheSuffixGetIt();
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
    QTRY_VERIFY(QFile::exists(path));
    QVERIFY(readAll(path).startsWith("%PDF-"));
    QCOMPARE(runtime->statusMessage(), QStringLiteral("Saved Mossbridge February 2026 Everyday.pdf."));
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
    const PDFReportContent content = ReportExports::preparePDF(*runtime, *view.page()->bundle);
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
    const PDFReportContent content = ReportExports::preparePDF(*runtime, *view.page()->bundle);
    ReportExports::exportPDF(*runtime, content, PDFReportStyle::signature, chooser.function());
    QCOMPARE(runtime->errorMessage(), sentence);
    QVERIFY(runtime->statusMessage().isEmpty());
    QCOMPARE(runtime->activePDFBuilds, 0);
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
    const PDFReportContent content = ReportExports::preparePDF(*runtime, *view.page()->bundle);
    ReportExports::exportPDF(*runtime, content, PDFReportStyle::everyday,
                             [&](const QString&, const QString&) { return base; });
    QVERIFY(QFile::exists(base + QStringLiteral(".pdf")));
}

QTEST_MAIN(ReportExportTests)
#include "ReportExportTests.moc"
