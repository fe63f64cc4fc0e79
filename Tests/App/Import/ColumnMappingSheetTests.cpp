#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "ImportTestSupport.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "TextRoles.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// Adds one file to the model and waits until it is listed; returns its id.
UUID addAndWait(ImportModel& model, const QString& path) {
    model.add({path});
    waitIdle(model);
    return model.files().empty() ? UUID() : model.files().back().id;
}

void choose(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    QVERIFY2(index >= 0, qPrintable("no entry " + text));
    picker->setCurrentIndex(index);
}

}  // namespace

class ColumnMappingSheetTests : public QObject {
    Q_OBJECT

private slots:
    void guessesColumns_data();
    void guessesColumns();
    void unknownBankFileIsMappedSavedAndRecognisedAgain();
    void previewIsComputedOffTheWindowOnlyWhenFieldsChange();
    void layoutWithoutItsFileIsRefused();
    void previewRowsAreInTheCalloutSize();
};

void ColumnMappingSheetTests::guessesColumns_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("twoColumns");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    QTest::newRow("one-amount-column") << QByteArray("Transaction Date,Post Date,Description,Amount") << "Transaction Date"
                                       << "Description" << false << "Amount" << "" << "";
    QTest::newRow("two-money-columns") << QByteArray("Date,Name,Memo,Debit,Credit") << "Date" << "Name" << true << ""
                                       << "Debit" << "Credit";
    QTest::newRow("amount-wins-over-two") << QByteArray("Date,Payee,Debit Amount,Credit Amount") << "Date" << "Payee"
                                          << false << "Debit Amount" << "Debit Amount" << "Credit Amount";
    QTest::newRow("trimmed-and-empty-headers") << QByteArray(" Date ,,Memo,Value") << "Date" << "Memo" << false << ""
                                               << "" << "";
}

void ColumnMappingSheetTests::guessesColumns() {
    QFETCH(QByteArray, header);
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    const QString path = fixture.folder() + "/checking.2024-05.csv";
    writeText(path, header + "\n2024-05-01,a,b,c,d\n");
    const UUID id = addAndWait(model, path);
    ColumnMappingSheet sheet(*runtime, model, id);
    QCOMPARE(sheet.nameField()->text(), QString("checking"));
    QTEST(sheet.datePicker()->currentData().toString(), "date");
    QTEST(sheet.descriptionPicker()->currentData().toString(), "description");
    QTEST(sheet.twoColumnsSwitch()->isChecked(), "twoColumns");
    QTEST(sheet.amountPicker()->currentData().toString(), "amount");
    QTEST(sheet.debitPicker()->currentData().toString(), "debit");
    QTEST(sheet.creditPicker()->currentData().toString(), "credit");
    QCOMPARE(sheet.postedPicker()->currentIndex(), 0);
    QVERIFY(!sheet.headers().contains(""));
}

void ColumnMappingSheetTests::unknownBankFileIsMappedSavedAndRecognisedAgain() {
    if (bankFilesFolder().isEmpty()) QSKIP("the shared bank exports are not here");
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportView view(*runtime);
    view.resize(1240, 900);
    view.show();
    ImportModel& model = view.model();
    const QString file = copyBankFile("c11-n26-test_extract_conversion.csv", fixture.folder() + "/inbox");
    QVERIFY(dropFiles(&view, {file}));
    QVERIFY(waitIdle(model));
    const UUID id = model.files().front().id;
    QVERIFY(model.files().front().analysis.problem.has_value());

    QTest::mouseClick(view.card(id)->chooseColumnsButton(), Qt::LeftButton);
    ColumnMappingSheet* sheet = view.mappingSheet();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->datePicker()->currentText(), QString("Date"));
    QCOMPARE(sheet->descriptionPicker()->currentText(), QString("Payee"));
    QCOMPARE(sheet->amountPicker()->currentText(), QString("Amount (EUR)"));
    sheet->nameField()->setText("N26 with conversions");
    choose(sheet->accountTypePicker(), "Checking");
    QVERIFY(sheet->saveButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->previewCaption().isEmpty(), 10000);
    QVERIFY(sheet->previewCaption().endsWith(" couldn't be read. Purchases should show as money out."));
    saveScreenshot(sheet, "column-mapping-sheet");

    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!view.mappingSheet());
    QVERIFY(!model.mappingFileID().has_value());
    QVERIFY(waitIdle(model));
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().profiles.size(), std::size_t(1));
    const ImportProfile saved = runtime->ledger().profiles.front();
    QCOMPARE(saved.name, std::string("N26 with conversions"));
    QVERIFY(QString::fromStdString(saved.id).contains(QRegularExpression("^custom-[0-9a-f]{8}$")));
    const ImportFile& mapped = model.files().front();
    QVERIFY(!mapped.analysis.problem.has_value());
    QVERIFY(!mapped.analysis.rows.empty());
    QVERIFY(mapped.plan.has_value());
    QCOMPARE(mapped.draft.profileID, saved.id);

    // The next file with the same columns is recognised by the saved layout.
    model.clear();
    QVERIFY(dropFiles(&view, {copyBankFile("c11-n26-test_extract_conversion.csv", fixture.folder() + "/next")}));
    QVERIFY(waitIdle(model));
    QVERIFY(model.files().front().analysis.profile.has_value());
    QCOMPARE(model.files().front().analysis.profile->id, saved.id);
}

void ColumnMappingSheetTests::previewIsComputedOffTheWindowOnlyWhenFieldsChange() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    // A large file: 100,000 rows of which one can't be read.
    QByteArray bytes = "When,What,How much\n";
    for (int i = 0; i < 100000; ++i) bytes += "2024-05-" + QByteArray::number(1 + i % 28) + ",Shop " + QByteArray::number(i) + ",-1.25\n";
    bytes += "not a date,Broken,1\n";
    const QString path = fixture.folder() + "/big.csv";
    writeText(path, bytes);
    const UUID id = addAndWait(model, path);
    ColumnMappingSheet sheet(*runtime, model, id);
    sheet.show();
    choose(sheet.datePicker(), "When");
    choose(sheet.descriptionPicker(), "What");
    choose(sheet.amountPicker(), "How much");
    QVERIFY(sheet.previewPending());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.previewPending(), 20000);
    QCOMPARE(sheet.previewCaption(),
             QString("100000 rows read, 1 couldn't be read. Purchases should show as money out."));
    const int runs = sheet.previewRuns();
    QVERIFY(runs >= 1);
    // Redraws read nothing again.
    for (int i = 0; i < 20; ++i) {
        sheet.repaint();
        QCoreApplication::processEvents();
    }
    QCOMPARE(sheet.previewRuns(), runs);
    // Typing a name letter by letter waits for a pause instead of reading the file per keystroke.
    for (const QChar c : QString("Bank")) QTest::keyClick(sheet.nameField(), c.toLatin1());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.previewPending(), 20000);
    QCOMPARE(sheet.previewRuns(), runs + 1);
}

void ColumnMappingSheetTests::layoutWithoutItsFileIsRefused() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    const QString path = fixture.folder() + "/cu.csv";
    writeText(path, "When,What,How much\n2024-05-01,Cafe,-4.50\n");
    const UUID id = addAndWait(model, path);
    ColumnMappingSheet sheet(*runtime, model, id);
    choose(sheet.datePicker(), "When");
    choose(sheet.descriptionPicker(), "What");
    choose(sheet.amountPicker(), "How much");
    model.remove(id);
    QVERIFY(sheet.headers().isEmpty());
    QVERIFY(sheet.isComplete());
    QVERIFY(sheet.saveButton()->isEnabled());
    sheet.save();
    QVERIFY(runtime->ledger().profiles.empty());
    QCOMPARE(sheet.result(), 0);
    bool shown = false;
    for (ErrorLabel* label : sheet.findChildren<ErrorLabel*>("errorLabel")) {
        shown = shown || label->message() == ImportModel::mappingProblem(ImportProfile{});
    }
    QVERIFY(shown);
}

// Each previewed row is in the callout size, its date, its description and its amount (with digits of one width)
// alike; the count under them is a caption.
void ColumnMappingSheetTests::previewRowsAreInTheCalloutSize() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    const QString path = fixture.folder() + "/cu.csv";
    writeText(path, "When,What,How much\n2024-05-01,Corner Cafe,-4.50\n2024-05-02,Book Nook,12.00\n");
    const UUID id = addAndWait(model, path);
    ColumnMappingSheet sheet(*runtime, model, id);
    sheet.show();
    choose(sheet.datePicker(), "When");
    choose(sheet.descriptionPicker(), "What");
    choose(sheet.amountPicker(), "How much");
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.previewCaption().isEmpty(), 10000);

    const QFont callout = Theme::calloutFont();
    const struct {
        QString text;
        QFont role;
    } kNamed[] = {
        {DateTimeText::date(LocalDate{2024, 5, 1}), callout},
        {"Corner Cafe", callout},
        {QString::fromUtf8("\u2212$4.50"), Theme::withMonospacedDigits(callout)},
        {"Book Nook", callout},
        {"$12.00", Theme::withMonospacedDigits(callout)},
        {"2 rows read, 0 couldn't be read.", Theme::captionFont()},
    };
    const QList<ShownText> texts = shownTexts(sheet);
    QStringList wrong;
    for (const auto& named : kNamed) {
        const QList<ShownText> found = textsHolding(texts, named.text);
        if (found.isEmpty()) wrong << "nothing drawn for " + named.text;
        for (const ShownText& text : found) {
            if (!inRole(text.font, named.role)) wrong << describe(text) + " — wants " + describe(named.role);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_MAIN(ColumnMappingSheetTests)
#include "ColumnMappingSheetTests.moc"
