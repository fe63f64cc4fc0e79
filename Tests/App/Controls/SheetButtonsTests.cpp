// What a sheet's keys and buttons do with what was typed. Return in every sheet with typed input, pressed in its first
// field, on a focused Cancel or on another focused button, never cancels it: it presses the sheet's default action
// where it has one, else does nothing, writes nothing and what was typed stays. And a save whose turn has started
// can't be cancelled halfway: Cancel is disabled the moment the runtime starts it and waits for its outcome, while
// one still waiting is taken back whole.

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include <QCryptographicHash>
#include <QFile>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "PlainRecords.h"
#include "../Import/ImportTestSupport.h"
#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Pictures.h"
#include "ReviewTestSupport.h"
#include "Controls/SavingButton.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetKeys.h"
#include "Controls/SheetSave.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportModel.h"
#include "Reports/PDFExportSheet.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/CategoriesSection.h"
#include "Settings/PeopleSection.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionEntrySheets.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

QString textOf(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(field)) return area->toPlainText();
    if (const auto* picker = qobject_cast<const QComboBox*>(field)) return picker->currentText();
    return {};
}

QPushButton* buttonTitled(const QDialog* sheet, const QString& title) {
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->text() == title) return button;
    }
    return nullptr;
}

// A sheet made over `owner`, and (for a sheet with a default action) whether Return's action ran.
struct Made {
    QDialog* sheet;
    std::function<bool()> defaultActionRan;
};

struct Case {
    const char* name;
    std::function<Made(LedgerRuntime&, const AppFixture&, QWidget*)> make;
};

const Case kCases[] = {
    {"Add cash transaction",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         return {new ManualTransactionSheet(runtime, true, owner), {}};
     }},
    {"Add manual transaction",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         return {new ManualTransactionSheet(runtime, false, owner), {}};
     }},
    {"New cash wallet",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         return {new NewCashWalletSheet(runtime, owner), {}};
     }},
    {"Correct transaction",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         return {new TransactionCorrectionSheet(runtime, plainPurchase(runtime.ledger()), owner), {}};
     }},
    {"Split between categories",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         return {new TransactionSplitSheet(runtime, plainPurchase(runtime.ledger()), owner), {}};
     }},
    {"New rule, not complete: nothing",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         return {new RuleEditorSheet(runtime, RuleDraft{UUID::random(), Rule{}, true}, owner), {}};
     }},
    // The rule and merchant sheets have no default action: Return does nothing there, with a whole rule or a
    // renamed merchant typed in.
    {"New rule, filled in: nothing",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new RuleEditorSheet(runtime, RuleDraft{UUID::random(), Rule{}, true}, owner);
         sheet->patternField()->setText(QStringLiteral("CORNER CAFE"));
         sheet->outcomeMenu()->setCurrentIndex(sheet->outcomeMenu()->findText(QStringLiteral("Transfer")));
         return {sheet, {}};
     }},
    {"Edit rule, whole: nothing",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         Rule rule;
         rule.id = UUID::random();
         rule.name = "Corner cafe";
         rule.pattern = "CORNER CAFE";
         rule.kind = TransactionKind::transfer;
         rule.createdAt = runtime.now();
         runtime.edit(QStringLiteral("the rule"), LedgerEdit::keyedByRecords(),
                      [rule](Ledger& ledger) { return ledger.addRule(rule, true, true); });
         [&runtime] { QTRY_VERIFY(!runtime.isSaving()); }();
         return {new RuleEditorSheet(runtime, RuleDraft{UUID::random(), rule, false}, owner), {}};
     }},
    {"Edit merchant, renamed: nothing",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         // A merchant with bank text to forget and another merchant to merge into.
         const UUID id = runtime.ledger().merchants.begin()->id;
         runtime.edit(QStringLiteral("the merchant"), LedgerEdit::keyedByRecords(), [id](Ledger& ledger) {
             Merchant merchant = *ledger.merchant(id);
             merchant.keys = {"CORNER CAFE 0042"};
             return ledger.updateMerchant(merchant, false);
         });
         [&runtime] { QTRY_VERIFY(!runtime.isSaving()); }();
         auto* sheet = new MerchantEditorSheet(runtime, id, owner);
         sheet->mergeMenu()->setCurrentIndex(1);
         return {sheet, {}};
     }},
    {"Choose columns",
     [](LedgerRuntime& runtime, const AppFixture& fixture, QWidget* owner) -> Made {
         ImportModel& model = ImportModel::of(runtime);
         const QString path = fixture.folder() + "/checking.2024-05.csv";
         writeText(path, "Date,Description,Amount\n2024-05-01,Corner cafe,-4.50\n");
         model.add({path});
         waitIdle(model);
         return {new ColumnMappingSheet(runtime, model, model.files().back().id, owner), {}};
     }},
    {"Bank file layouts",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         return {new ImportLayoutsSheet(runtime, owner), {}};
     }},
    {"Edit household member",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new PersonEditor(runtime, runtime.ledger().people.front(), owner);
         sheet->setAttribute(Qt::WA_DeleteOnClose, false);
         return {sheet, {}};
     }},
    {"Delete category, its choice",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto* sheet = new DeleteCategorySheet(runtime, runtime.ledger().categories.front(), owner);
         sheet->setAttribute(Qt::WA_DeleteOnClose, false);
         return {sheet, {}};
     }},
    {"PDF export: Save PDF",
     [](LedgerRuntime& runtime, const AppFixture&, QWidget* owner) -> Made {
         auto exported = std::make_shared<bool>(false);
         auto* sheet = new PDFExportSheet(runtime, [exported](PDFReportStyle) { *exported = true; }, owner);
         return {sheet, [exported, sheet] { return *exported && sheet->result() == QDialog::Accepted; }};
     }},
};

// The buttons besides Cancel that Return is pressed on, focused, in the sheets that have them.
const struct {
    const char* sheet;
    const char* button;
} kFocusedButtons[] = {
    {"Edit rule, whole: nothing", "Delete Rule"},
    {"Edit merchant, renamed: nothing", "Forget"},
    {"Edit merchant, renamed: nothing", "Merge"},
};

// Sheets whose first field saves its own value on Return (a household member's name): Return there writes.
const char* const kSavedFromTheirField[] = {"Edit household member"};

// Where Return is pressed.
enum class Where { firstField, focusedCancel, focusedButton };

// What the data file and its log hold now, to tell that nothing was written.
QByteArray storedBytes(const QString& dataFile) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& path : {dataFile, dataFile + "-wal"}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) hash.addData(file.readAll());
    }
    return hash.result();
}

}  // namespace

class SheetButtonsTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void returnNeverCancelsASheet_data();
    void returnNeverCancelsASheet();
    void aWaitingSaveIsTakenBackWhole();
    void aSaveWhoseTurnHasStartedWaitsForItsOutcome();
    void theButtonPressedReadsSavingAndTheRestIsHeld_data();
    void theButtonPressedReadsSavingAndTheRestIsHeld();
};

void SheetButtonsTests::returnNeverCancelsASheet_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("where");
    QTest::addColumn<QString>("button");
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        QTest::addRow("%s, in its first field", kCases[i].name) << int(i) << int(Where::firstField) << QString();
        QTest::addRow("%s, on a focused Cancel", kCases[i].name) << int(i) << int(Where::focusedCancel) << QString();
        for (const auto& focused : kFocusedButtons) {
            if (QLatin1String(focused.sheet) != QLatin1String(kCases[i].name)) continue;
            QTest::addRow("%s, on a focused %s", kCases[i].name, focused.button)
                << int(i) << int(Where::focusedButton) << QString::fromUtf8(focused.button);
        }
    }
}

void SheetButtonsTests::returnNeverCancelsASheet() {
    QFETCH(int, index);
    QFETCH(int, where);
    QFETCH(QString, button);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QWidget owner;
    owner.resize(900, 700);
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    const Made made = kCases[index].make(*runtime, fixture, &owner);
    QPointer<QDialog> sheet = made.sheet;
    QSignalSpy rejected(made.sheet, &QDialog::rejected);
    const std::size_t transactions = runtime->ledger().transactions.size();
    const int revision = runtime->revision();
    const QByteArray stored = storedBytes(fixture.dataFile());
    made.sheet->open();
    QVERIFY(QTest::qWaitForWindowActive(made.sheet));

    // Something typed into the first field.
    QWidget* field = SheetFocus::firstField(made.sheet);
    QString typed;
    if (field) {
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("12"));
        typed = textOf(field);
        QVERIFY(typed.endsWith(QStringLiteral("12")));
    }
    QWidget* target = QApplication::focusWidget();
    if (static_cast<Where>(where) != Where::firstField) {
        const QString title = static_cast<Where>(where) == Where::focusedCancel ? QStringLiteral("Cancel") : button;
        QPushButton* focused = buttonTitled(made.sheet, title);
        if (!focused) QSKIP("The sheet has no such button.");
        QVERIFY(focused->isEnabled());
        focused->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focused));
        target = focused;
    }
    if (!target) target = made.sheet;
    // A button Return pressed by mistake would ask first ("Merge"): the question is refused, and counted.
    bool asked = false;
    mossbridge::testing::refuseAnyConfirmation(&asked);
    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!asked);

    QCOMPARE(rejected.count(), 0);
    QVERIFY(sheet);
    if (made.defaultActionRan) {
        QVERIFY(SheetKeys::defaultAction(made.sheet));
        QTRY_VERIFY(made.defaultActionRan());
    } else {
        QVERIFY(made.sheet->isVisible());
        // A default action that can't be pressed yet ("Add Rule" before the rule is whole) is not pressed.
        if (QPushButton* action = SheetKeys::defaultAction(made.sheet)) QVERIFY(!action->isEnabled());
        QCOMPARE(runtime->ledger().transactions.size(), transactions);
        // Nothing was handed to the queue, nothing written.
        const bool savedFromField =
            static_cast<Where>(where) == Where::firstField &&
            std::any_of(std::begin(kSavedFromTheirField), std::end(kSavedFromTheirField),
                        [&](const char* name) { return QLatin1String(name) == QLatin1String(kCases[index].name); });
        if (!savedFromField) {
            QVERIFY(!runtime->isSaving());
            QTest::qWait(50);
            QCOMPARE(runtime->revision(), revision);
            QCOMPARE(storedBytes(fixture.dataFile()), stored);
        }
    }
    if (field) QCOMPARE(textOf(field), typed);
    if (made.sheet->isVisible()) {
        testing::savePicture(made.sheet->grab(), "return-" + QString(QTest::currentDataTag()).replace(' ', '-'),
                             "sheets");
        made.sheet->done(QDialog::Accepted);
    }
    delete sheet.data();
}

namespace {

// Holds the queue the way an import does: a note written on a thread of its own that takes a while.
void holdTheQueue(LedgerRuntime& runtime, const UUID& id, const std::string& note, std::chrono::milliseconds takes,
                  QObject* context = nullptr, std::function<void(bool)> done = {}) {
    LedgerEdit write("the note", LedgerEdit::keyedByRecords(), [id, note, takes, now = runtime.now()](Ledger& ledger) {
        std::this_thread::sleep_for(takes);
        return ledger.setNote(note, id, now);
    });
    write.away = true;
    runtime.edit(std::move(write), context, std::move(done));
}

struct Buttons {
    QDialog sheet;
    SavingButton* save = new SavingButton(QStringLiteral("Save Note"), &sheet);
    QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), &sheet);
};

}  // namespace

void SheetButtonsTests::aWaitingSaveIsTakenBackWhole() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const UUID id = plainPurchase(runtime->ledger());
    Buttons buttons;
    auto* saving = new SheetSave(*runtime, &buttons.sheet);
    saving->setButtons(buttons.save, buttons.cancel);
    holdTheQueue(*runtime, id, "from the bank", std::chrono::milliseconds(200));
    const int steps = static_cast<int>(runtime->ledger().changes.size());

    int outcomes = 0;
    saving->save([&](std::function<void(bool)> finished) {
        holdTheQueue(*runtime, id, "typed in the sheet", std::chrono::milliseconds(0), &buttons.sheet, finished);
    }, [&](bool) { ++outcomes; });
    QVERIFY(saving->isPending());
    QVERIFY(runtime->isWaiting(&buttons.sheet));
    QCOMPARE(buttons.save->text(), QString::fromUtf8(SheetSave::kSavingTitle));
    QVERIFY(!buttons.save->isEnabled());
    QVERIFY(buttons.cancel->isEnabled());

    QVERIFY(saving->takeBack());
    QVERIFY(!saving->isPending());
    QCOMPARE(buttons.save->text(), QStringLiteral("Save Note"));
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(outcomes, 0);
    QCOMPARE(runtime->ledger().transaction(id)->note, std::string("from the bank"));
    QCOMPARE(static_cast<int>(runtime->ledger().changes.size()), steps + 1);
}

void SheetButtonsTests::aSaveWhoseTurnHasStartedWaitsForItsOutcome() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const UUID id = plainPurchase(runtime->ledger());
    Buttons buttons;
    auto* saving = new SheetSave(*runtime, &buttons.sheet);
    saving->setButtons(buttons.save, buttons.cancel);
    holdTheQueue(*runtime, id, "from the bank", std::chrono::milliseconds(100));

    // Cancel follows the runtime's word: enabled while the save waits, disabled the moment its turn starts. The test
    // hears the signal after the sheet's own save does.
    struct AtStart {
        bool cancelEnabled = true;
        bool beingWritten = false;
        QString saveTitle;
    };
    std::optional<AtStart> atStart;
    connect(runtime.get(), &LedgerRuntime::editStarted, &buttons.sheet, [&](QObject* context) {
        if (context != &buttons.sheet) return;
        atStart = AtStart{buttons.cancel->isEnabled(), saving->isBeingWritten(), buttons.save->text()};
    });
    // Between the save and its turn Cancel is never disabled; after it, never enabled until the outcome.
    bool cancelWrong = false;
    std::optional<bool> outcome;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &watch, [&] {
        const bool waiting = runtime->isWaiting(&buttons.sheet);
        if (waiting && !buttons.cancel->isEnabled()) cancelWrong = true;
        if (!waiting && atStart && !outcome && buttons.cancel->isEnabled()) cancelWrong = true;
    });
    watch.start();

    saving->save([&](std::function<void(bool)> finished) {
        // Once its turn comes it takes long enough to be seen being written.
        holdTheQueue(*runtime, id, "typed in the sheet", std::chrono::milliseconds(600), &buttons.sheet, finished);
    }, [&](bool saved) { outcome = saved; });
    QVERIFY(runtime->isWaiting(&buttons.sheet));
    QVERIFY(buttons.cancel->isEnabled());
    QVERIFY(!atStart);

    // Its turn came: it can't be taken back, and Cancel waits for the outcome while Save says it is saving.
    QTRY_VERIFY(atStart.has_value());
    QVERIFY(!outcome);
    QVERIFY(!atStart->cancelEnabled);
    QVERIFY(atStart->beingWritten);
    QCOMPARE(atStart->saveTitle, QString::fromUtf8(SheetSave::kSavingTitle));
    QVERIFY(!saving->takeBack());
    QVERIFY(!buttons.cancel->isEnabled());
    QCOMPARE(buttons.save->text(), QString::fromUtf8(SheetSave::kSavingTitle));

    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(*outcome, true);
    QVERIFY(!cancelWrong);
    QVERIFY(!saving->isPending());
    QVERIFY(buttons.cancel->isEnabled());
    QCOMPARE(buttons.save->text(), QStringLiteral("Save Note"));
    QCOMPARE(runtime->ledger().transaction(id)->note, std::string("typed in the sheet"));
}

namespace {

// A sheet with two buttons that save, a field and a field the sheet keeps disabled itself.
struct Actions {
    QDialog sheet;
    QLineEdit* field = new QLineEdit(QStringLiteral("12.00"), &sheet);
    QLineEdit* locked = new QLineEdit(QStringLiteral("locked"), &sheet);
    SavingButton* save = new SavingButton(QStringLiteral("Save Split"), &sheet);
    SavingButton* remove = new SavingButton(QStringLiteral("Remove Split"), &sheet);
    QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), &sheet);
    Actions() {
        auto* column = new QVBoxLayout(&sheet);
        for (QWidget* widget : {static_cast<QWidget*>(field), static_cast<QWidget*>(locked),
                                static_cast<QWidget*>(cancel), static_cast<QWidget*>(remove),
                                static_cast<QWidget*>(save)}) {
            column->addWidget(widget);
        }
        locked->setEnabled(false);
    }
};

}  // namespace

void SheetButtonsTests::theButtonPressedReadsSavingAndTheRestIsHeld_data() {
    QTest::addColumn<bool>("removePressed");  // else "Save Split"
    QTest::addColumn<bool>("focusInField");    // else on the button pressed
    QTest::newRow("Remove Split pressed") << true << false;
    QTest::newRow("Save Split pressed") << false << false;
    QTest::newRow("saved from a field with the focus") << false << true;
}

// What was seen: in the split sheet "Remove Split" turned "Save Split" into "Saving…" while it kept its own title and
// stayed enabled. The button pressed reads "Saving…"; every other button that saves and every control held keeps its
// title and is disabled until the outcome; a held control with the focus keeps it beside itself (never on the next
// field or on Cancel), so keys typed meanwhile change nothing, and takes it back afterwards; what the sheet disabled
// itself stays so.
void SheetButtonsTests::theButtonPressedReadsSavingAndTheRestIsHeld() {
    QFETCH(bool, removePressed);
    QFETCH(bool, focusInField);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const UUID id = plainPurchase(runtime->ledger());
    Actions actions;
    auto* saving = new SheetSave(*runtime, &actions.sheet);
    saving->setButtons(actions.save, actions.cancel);
    saving->addAction(actions.remove);
    saving->hold(actions.field);
    saving->hold(actions.locked);
    actions.sheet.show();
    actions.sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&actions.sheet));
    SavingButton* pressed = removePressed ? actions.remove : actions.save;
    SavingButton* other = removePressed ? actions.save : actions.remove;
    QWidget* focused = focusInField ? static_cast<QWidget*>(actions.field) : pressed;
    focused->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focused->hasFocus());

    holdTheQueue(*runtime, id, "from the bank", std::chrono::milliseconds(300));
    std::optional<bool> outcome;
    saving->save(pressed, [&](std::function<void(bool)> finished) {
        holdTheQueue(*runtime, id, "typed in the sheet", std::chrono::milliseconds(0), &actions.sheet, finished);
    }, [&](bool saved) { outcome = saved; });
    QCOMPARE(saving->pressed(), pressed);
    QCOMPARE(pressed->text(), QString::fromUtf8(SheetSave::kSavingTitle));
    QVERIFY(!pressed->isEnabled());
    QCOMPARE(other->text(), other->title());
    QVERIFY(!other->isEnabled());
    QVERIFY(!actions.field->isEnabled());
    QVERIFY(!actions.locked->isEnabled());
    QVERIFY(actions.cancel->isEnabled());
    // The focus waits beside what had it: keys typed there change nothing and press nothing.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&actions.sheet));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("99"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClicks(actions.field, QStringLiteral("99"));
    QCOMPARE(actions.field->text(), QStringLiteral("12.00"));
    QVERIFY(saving->isPending());

    QTRY_VERIFY(outcome.has_value());
    QVERIFY(*outcome);
    QVERIFY(!saving->pressed());
    QCOMPARE(pressed->text(), pressed->title());
    QVERIFY(pressed->isEnabled());
    QVERIFY(other->isEnabled());
    QVERIFY(actions.field->isEnabled());
    QVERIFY(!actions.locked->isEnabled());
    QTRY_VERIFY(focused->hasFocus());
}

QTEST_MAIN(SheetButtonsTests)
#include "SheetButtonsTests.moc"
