// Where the keyboard starts in every sheet: each opens over a shown window with the focus on its first field (the
// first one that takes typed text), so what the user types lands in the form; the two Reports sheets, which have
// nothing to type, open on their choice and on their default button.

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "PlainRecords.h"
#include "../Import/ImportTestSupport.h"
#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportModel.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/PDFExportSheet.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/PeopleSection.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionEntrySheets.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// A sheet made over `owner` and the widget that should hold the focus when it opens.
struct Made {
    QDialog* sheet;
    // The widget expected to have the focus; a lookup that finds none leaves it null, and the test
    // then fails before the sheet is opened.
    QWidget* start;
};

// One data row: `name` becomes the row's tag, and `make` builds the sheet without opening it.
// Building waits until the test runs because a sheet needs that run's own runtime, fixture and
// owner.
struct Case {
    const char* name;
    std::function<Made(LedgerRuntime&, const AppFixture&, QWidget*)> make;
};

const Case kCases[] = {
    {"Add cash transaction",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new ManualTransactionSheet(runtime, true, owner);
         return {sheet, sheet->amountField()};
     }},
    {"Add manual transaction",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new ManualTransactionSheet(runtime, false, owner);
         return {sheet, sheet->amountField()};
     }},
    {"New cash wallet",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new NewCashWalletSheet(runtime, owner);
         return {sheet, sheet->nameField()};
     }},
    {"Correct transaction",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new TransactionCorrectionSheet(runtime, plainPurchases(runtime.ledger(), 1).front(), owner);
         return {sheet, sheet->dateField()};
     }},
    {"Split between categories",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         // The parts' rows are made after the sheet's frame: the first part's amount is still its first field.
         auto* sheet = new TransactionSplitSheet(runtime, plainPurchases(runtime.ledger(), 1).front(), owner);
         QWidget* amount = nullptr;
         for (QLineEdit* field : sheet->findChildren<QLineEdit*>()) {
             // Each part has a field with this placeholder, so the `!amount` check keeps the first
             // match; without it the last part's amount would be expected instead.
             if (!amount && field->placeholderText() == QStringLiteral("Amount")) amount = field;
         }
         return {sheet, amount};
     }},
    {"New rule",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new RuleEditorSheet(runtime, RuleDraft{UUID::random(), Rule{}, true}, owner);
         return {sheet, sheet->nameField()};
     }},
    {"Edit merchant",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new MerchantEditorSheet(runtime, fullestMerchant(runtime.ledger()), owner);
         return {sheet, sheet->nameField()};
     }},
    {"Choose columns",
     [](LedgerRuntime& runtime, const AppFixture& fixture, QWidget* owner) -> Made {
         ImportModel& model = ImportModel::of(runtime);
         const QString path = fixture.folder() + "/checking.2024-05.csv";
         // The file has to be on disk before the model is given its path, and the sheet can be
         // made only once the model is idle, when `files().back()` is the file just added.
         writeText(path, "Date,Description,Amount\n2024-05-01,Corner cafe,-4.50\n");
         model.add({path});
         waitIdle(model);
         auto* sheet = new ColumnMappingSheet(runtime, model, model.files().back().id, owner);
         return {sheet, sheet->nameField()};
     }},
    {"Bank file layouts",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new ImportLayoutsSheet(runtime, owner);
         return {sheet, sheet->searchField()};
     }},
    {"Edit household member",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new PersonEditor(runtime, runtime.ledger().people.front(), owner);
         return {sheet, sheet->nameField()};
     }},
    {"PDF style, on the chosen style",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         // The callback can stay empty because the test closes the sheet with `Rejected` and never
         // exports.
         auto* sheet = new PDFExportSheet(runtime, [](PDFReportStyle) {}, owner);
         // The expected row is looked up from the style the sheet itself reports, so the case
         // holds whichever style is chosen at the start.
         return {sheet, sheet->row(sheet->style())};
     }},
    {"Drill-down, nothing to type: on Done",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         const std::vector<UUID> ids = plainPurchases(runtime.ledger(), 3);
         auto* sheet = new DrillDownSheet(runtime, DrillDown::make(QStringLiteral("Groceries"), ids), "USD", owner);
         QWidget* done = nullptr;
         for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
             if (button->text() == QStringLiteral("Done")) done = button;
         }
         return {sheet, done};
     }},
};

}  // namespace

class SheetFocusTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void sheetOpensOnItsFirstField_data();
    void sheetOpensOnItsFirstField();
    void digitsTypedIntoTheCashSheetLandInItsAmount();
};

void SheetFocusTests::sheetOpensOnItsFirstField_data() {
    QTest::addColumn<int>("index");
    // Rows carry only the index into `kCases`, since a plain int needs no metatype registration,
    // as a `Case` would.
    for (std::size_t i = 0; i < std::size(kCases); ++i) QTest::newRow(kCases[i].name) << int(i);
}

// Builds one case's sheet over an active window, opens it and waits for the focus to reach the
// expected widget. `owner` is declared after `runtime`, so when a check returns early the sheet
// goes with its parent while the runtime still exists.
void SheetFocusTests::sheetOpensOnItsFirstField() {
    QFETCH(int, index);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QWidget owner;
    owner.resize(900, 700);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    const Made made = kCases[index].make(*runtime, fixture, &owner);
    QVERIFY(made.start);
    // `open()` returns at once, unlike `exec()`, so the checks below can run while the sheet is
    // up.
    made.sheet->open();
    QVERIFY(QTest::qWaitForWindowActive(made.sheet));
    // Two different questions: the first asks which child the sheet remembers as its focus, which
    // can be right even in an inactive window; the second asks which widget really receives the
    // keys. Both poll, as the focus may arrive only after some events.
    QTRY_COMPARE(made.sheet->focusWidget(), made.start);
    QTRY_COMPARE(QApplication::focusWidget(), made.start);
    made.sheet->done(QDialog::Rejected);
    // Deleted straight after `done()`, with no events run in between: a sheet set to delete itself
    // on close has only been scheduled for deletion, so the pointer still holds. Waiting here
    // could delete it twice.
    delete made.sheet;
}

// Follows the keys rather than the focus pointer: the digits go to whatever widget has the focus,
// so a wrong start leaves the amount without them.
void SheetFocusTests::digitsTypedIntoTheCashSheetLandInItsAmount() {
    // What was seen: "Add cash transaction" opened with nothing focused, and typed digits went nowhere.
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QWidget owner;
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    auto* sheet = new ManualTransactionSheet(*runtime, true, &owner);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    // Waits for some widget to have the focus, because the next line needs one to send keys to.
    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12.50"));
    // An exact match, so the field must also have started empty: a prefilled "0" would give
    // "012.50" or "12.500".
    QCOMPARE(sheet->amountField()->text(), QStringLiteral("12.50"));
    // Only the opening words are compared, as the balance itself depends on the demo ledger.
    QVERIFY(sheet->balancePreview().startsWith(QStringLiteral("Balance after this entry: ")));
    sheet->done(QDialog::Rejected);
    delete sheet;
}

QTEST_MAIN(SheetFocusTests)
#include "SheetFocusTests.moc"
