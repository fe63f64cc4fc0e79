#include <algorithm>
#include <cstdlib>

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "DesktopScreen.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "ImportTestSupport.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "SheetFieldFrames.h"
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


// The form's rows as drawn: every label and field of it that shows.
QWidgetList formParts(const ColumnMappingSheet& sheet) {
    QWidgetList parts;
    const QWidget* page = sheet.nameField()->parentWidget();
    for (QWidget* part : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->isVisibleTo(page)) parts << part;
    }
    return parts;
}

// Nothing under the form (the preview, the save error) drawn in the form's view; empty when nothing is.
QString drawnInTheForm(const QWidget* sheet) {
    const auto* form = sheet->findChild<QScrollArea*>();
    const QRect view = shownPart(form->viewport(), sheet);
    for (const QWidget* under : sheet->findChildren<QWidget*>()) {
        if (under->parentWidget() != sheet || under == form || !under->isVisible()) continue;
        if (rectIn(under, sheet).intersects(view)) {
            return QStringLiteral("%1 at %2 is drawn in the form's view %3")
                .arg(QString::fromLatin1(under->metaObject()->className()), describe(rectIn(under, sheet)),
                     describe(view));
        }
    }
    return {};
}

void layOut() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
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
    void aLongDescriptionIsShortenedBesideItsAmount_data();
    void aLongDescriptionIsShortenedBesideItsAmount();
    void thePreviewAndTheSaveErrorTakeNoRowsPlace_data();
    void thePreviewAndTheSaveErrorTakeNoRowsPlace();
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

// Where the preview's descriptions and amounts are drawn, at every frame the sheet paints: a description never runs
// into the amount beside it.
class PreviewFrames : public QObject {
public:
    explicit PreviewFrames(QWidget* sheet) : sheet_(sheet) { QCoreApplication::instance()->installEventFilter(this); }
    ~PreviewFrames() override { QCoreApplication::instance()->removeEventFilter(this); }
    QString firstFault() const { return fault_; }
    int frames() const { return frames_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !sheet_ || !fault_.isEmpty()) return false;
        auto* painted = qobject_cast<QWidget*>(watched);
        if (!painted || painted->window() != sheet_) return false;
        ++frames_;
        for (QLabel* description : sheet_->findChildren<QLabel*>("previewDescription")) {
            if (!description->isVisible()) continue;
            for (QLabel* other : description->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                if (other == description || !other->isVisible() || !other->text().contains('$')) continue;
                if (other->geometry().left() < description->geometry().right() + 1) {
                    fault_ = QStringLiteral("frame %1: \"%2\" %3 runs into \"%4\" %5")
                                 .arg(frames_)
                                 .arg(description->text().left(20), describe(description->geometry()), other->text(),
                                      describe(other->geometry()));
                }
            }
        }
        return false;
    }

private:
    QPointer<QWidget> sheet_;
    QString fault_;
    int frames_ = 0;
};

void ColumnMappingSheetTests::aLongDescriptionIsShortenedBesideItsAmount_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("the sheet at its least width") << 540;
    QTest::newRow("the sheet at its usual width") << 620;
    QTest::newRow("a wide sheet") << 900;
}

// A bank's long description in the preview: on one line, shortened with "…" to what the date and the amount leave,
// never cut mid-letter by its edge or its clip; the amount beside it whole; a short one whole, without "…". Judged at
// every frame the sheet paints as the preview comes and from what is painted once it stands.
void ColumnMappingSheetTests::aLongDescriptionIsShortenedBesideItsAmount() {
    QFETCH(int, width);
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportModel& model = ImportModel::of(*runtime);
    const QString path = fixture.folder() + "/payroll.csv";
    const QString longText = "ORIG CO NAME:HARBOR MEDICAL ORIG ID:9876543210 DESC DATE:250301 CO ENTRY DESCR:PAYROLL "
                             "SEC:PPD TRACE#:021000021234567 EED:250301 IND ID:00042 IND NAME:ALEX MORGAN TRN: "
                             "0601234567TC PPD ID: 59728JSL2(";
    writeText(path, ("When,What,How much\n2025-03-01," + longText + ",3520.00\n2025-03-02,Corner Cafe,-4.50\n").toUtf8());
    const UUID id = addAndWait(model, path);
    ColumnMappingSheet sheet(*runtime, model, id);
    sheet.resize(width, 620);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    PreviewFrames frames(&sheet);
    choose(sheet.datePicker(), "When");
    choose(sheet.descriptionPicker(), "What");
    choose(sheet.amountPicker(), "How much");
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.previewCaption().isEmpty(), 10000);
    layOut();
    QVERIFY2(frames.firstFault().isEmpty(), qPrintable(frames.firstFault()));

    const QList<ShownText> texts = shownTexts(*sheet.previewBox());
    QStringList wrong;
    bool longSeen = false;
    bool shortSeen = false;
    for (const ShownText& text : texts) {
        const QString unshortened = text.text.endsWith(QChar(0x2026)) ? text.text.chopped(1) : text.text;
        const bool isLong = unshortened.size() > 3 && longText.startsWith(unshortened);
        if (!isLong && text.text != "Corner Cafe") continue;
        longSeen = longSeen || isLong;
        shortSeen = shortSeen || text.text == "Corner Cafe";
        if (isLong && !text.text.endsWith(QChar(0x2026))) wrong << "the long description is not shortened: " + describe(text);
        if (text.clipCut || text.drawn.right() > text.widget->width() + 0.5) wrong << "cut: " + describe(text);
    }
    QVERIFY2(longSeen && shortSeen, "both descriptions are drawn");
    for (const QString& amount : {QStringLiteral("$3,520.00"), QString::fromUtf8("\u2212$4.50")}) {
        const QList<ShownText> drawn = textsHolding(shownTexts(*sheet.previewBox()), amount);
        if (drawn.isEmpty()) wrong << amount + " is not drawn";
        for (const ShownText& text : drawn) {
            if (text.clipCut || text.drawn.left() < -0.5 || text.drawn.right() > text.widget->width() + 0.5)
                wrong << "cut: " + describe(text);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void ColumnMappingSheetTests::thePreviewAndTheSaveErrorTakeNoRowsPlace_data() {
    QTest::addColumn<QSize>("sheetSize");
    // The form scrolled down to its last row before the preview comes, where it scrolls.
    QTest::addColumn<bool>("scrolled");
    const QSize window(1240, 820);
    // An empty size: the sheet as it opens over the window.
    for (QSize size : {QSize(540, 460), QSize(540, 560), QSize(600, 680), QSize(), window}) {
        const QString name =
            size.isValid() ? "the sheet at " + sizeName(size) : QStringLiteral("the sheet as it opens");
        QTest::newRow(qPrintable(name)) << size << false;
        QTest::newRow(qPrintable(name + ", scrolled down")) << size << true;
    }
}

// The sheet opened from the file card's "Choose Columns…" over a 1240 x 820 window, at the size it opens at or one
// the user gave it, from its least to the window's: the columns are chosen one by one until the preview comes, a
// date column that reads nothing shrinks it to its sentence and the right one brings the rows back; the file leaves
// the list, so the preview goes, and "Save Layout" shows its sentence, which goes at the next key typed. At every frame
// the sheet paints, every label and field of the form is where it was drawn before the first choice, as tall, with
// all that showed of it still showing, and nothing under the form is drawn in its view.
void ColumnMappingSheetTests::thePreviewAndTheSaveErrorTakeNoRowsPlace() {
    QFETCH(QSize, sheetSize);
    QFETCH(bool, scrolled);
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ImportView view(*runtime);
    view.resize(1240, 820);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    ImportModel& model = view.model();
    QByteArray bytes = "When,What,How much\n";
    for (int day = 1; day <= 6; ++day) bytes += "2024-05-0" + QByteArray::number(day) + ",Corner Cafe,-4.50\n";
    bytes += "not a date,Broken,1\n";
    const QString path = fixture.folder() + "/inbox/credit-union.csv";
    writeText(path, bytes);
    QVERIFY(dropFiles(&view, {path}));
    QVERIFY(waitIdle(model));
    QCOMPARE(model.files().size(), std::size_t(1));
    const UUID id = model.files().front().id;
    QVERIFY(view.card(id) && view.card(id)->chooseColumnsButton());
    QTest::mouseClick(view.card(id)->chooseColumnsButton(), Qt::LeftButton);
    QPointer<ColumnMappingSheet> sheet = view.mappingSheet();
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    if (sheetSize.isValid()) {
        sheet->resize(sheetSize);
        QTRY_COMPARE(sheet->size(), sheetSize);
    }
    layOut();
    QVERIFY(!sheet->previewBox()->isVisible());
    auto* form = sheet->findChild<QScrollArea*>();
    QVERIFY(form);
    if (scrolled) {
        form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
        layOut();
    }
    const QSize before = sheet->size();
    SheetFieldFrames frames(*sheet, formParts(*sheet), {}, /*hiddenFieldsCount=*/true, drawnInTheForm);
    auto check = [&](const QString& when) {
        QVERIFY2(sheet, qPrintable(when + ": the sheet closed"));
        frames.check();
        QVERIFY2(frames.firstFault().isEmpty(),
                 qPrintable(QStringLiteral("%1 (the sheet was %2): ").arg(when, sizeName(before)) +
                            frames.firstFault()));
        for (const QWidget* button : {static_cast<QWidget*>(sheet->saveButton())}) {
            QVERIFY2(shownPart(button, sheet) == rectIn(button, sheet), qPrintable(when + ": Save Layout is cut"));
        }
    };
    auto settle = [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->previewPending(), 10000);
        layOut();
    };

    choose(sheet->datePicker(), "When");
    layOut();
    check("with the date chosen");
    choose(sheet->descriptionPicker(), "What");
    layOut();
    check("with the description chosen");
    choose(sheet->amountPicker(), "How much");
    layOut();
    check("with the amount chosen");
    settle();
    QTRY_VERIFY(sheet->previewBox()->isVisible());
    QCOMPARE(sheet->previewCaption(), QString("6 rows read, 1 couldn't be read. Purchases should show as money out."));
    check("with the preview");
    if (QTest::currentTestFailed()) return;

    // A date column that reads nothing: the box shrinks to its sentence; the right one brings its rows back.
    choose(sheet->datePicker(), "What");
    settle();
    check("with the preview of a date column that reads nothing");
    choose(sheet->datePicker(), "When");
    settle();
    QTRY_VERIFY(sheet->previewCaption().startsWith("6 rows read"));
    check("with the preview again");
    if (QTest::currentTestFailed()) return;

    // The file leaves the list: the preview goes, and the layout is refused with its sentence.
    model.remove(id);
    layOut();
    QVERIFY2(sheet, "the sheet closed as its file left the list");
    QTRY_VERIFY(!sheet->previewBox()->isVisible());
    check("with the file gone");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    layOut();
    bool refused = false;
    for (ErrorLabel* label : sheet->findChildren<ErrorLabel*>("errorLabel")) {
        refused = refused || (label->isVisible() && label->message() == ImportModel::mappingProblem(ImportProfile{}));
    }
    QVERIFY(refused);
    check("with the save refused");
    QTest::keyClick(sheet->nameField(), 'x');
    layOut();
    check("with the sentence gone");
    qInfo("%s: the sheet %s then %s, %d frames; largest move of a row %d px, most of a row hidden %d px",
          QTest::currentDataTag(), qPrintable(sizeName(before)), qPrintable(sizeName(sheet->size())), frames.frames(),
          frames.largestMove(), frames.mostHidden());
}

// The sheet opens over its window on a desktop's screen, where it has room to grow under the window.
int main(int argc, char** argv) {
    mossbridge::testing::useDesktopScreen();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ColumnMappingSheetTests tests;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tests, argc, argv);
}
#include "ColumnMappingSheetTests.moc"
