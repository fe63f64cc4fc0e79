// A part made anew or removed while it holds the focus, in the real main window, hands the focus by the record its
// controls act on: to the same record's control, or, where the record went, to the part that held it, never to the
// main window nor to another record's control, and nothing in view moves.
//  - Recent imports of the same file at the same time: one undone above, below or at the focus, pressed by key or
//    by click; a Space after the outcome asks to undo only the import the user chose, if any.
//  - Backups made in the same minute: a backup made, then a restore, with the focus on one's "Restore…": the focus
//    stays with that backup's "Restore…", and a Space asks to restore only that one.
//  - The split sheet: a part removed by another part's ⊖ while its amount is typed in, or by its own ⊖ pressed
//    with Space; "Add Part" pressed with Space.
//  - The transaction pane: an action of several pressed from the keyboard, and the detail's "Back to Automatic
//    Matching" at the pane's foot and "Approve", each landing while the pane is made anew.
//  - A Review card's "Ask" pressed with Space: the focus waits on the card while the model looks, never in a field
//    the user did not choose, and is back on "Ask" once the look is over.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTime>
#include <QToolButton>

#include <chrono>
#include <filesystem>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "DrawnPlace.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "Import/RecentImportsSection.h"
#include "Review/ModelHooks.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsView.h"
#include "ShownWindow.h"
#include "Store/BackupManager.h"
#include "Transactions/NoteField.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

namespace {

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

bool near(int a, int b) { return std::abs(a - b) <= 2; }

// Whether `focus` is a control of its own (one a Space or a letter acts on), rather than a place keys pass over.
bool isControl(const QWidget* focus) {
    return qobject_cast<const QAbstractButton*>(focus) || qobject_cast<const QLineEdit*>(focus) ||
           qobject_cast<const QComboBox*>(focus);
}

QString describe(const QWidget* focus) {
    if (!focus) return QStringLiteral("nothing");
    QString text = QString::fromLatin1(focus->metaObject()->className()) + '#' + focus->objectName();
    if (auto* button = qobject_cast<const QAbstractButton*>(focus)) text += " \"" + button->text() + '"';
    return text;
}

// The household with three imports of the same file at the same time, so that their entries read alike.
Ledger withLookalikeImports(std::vector<ImportBatch>& batches) {
    Ledger ledger = T::make();
    for (std::uint64_t n = 0; n < 3; ++n) {
        ImportBatch batch;
        batch.id = fixedID(900 + n);
        batch.fileName = "statement.csv";
        batch.fileHash = std::string(63, '0') + char('1' + n);
        batch.accountID = fixedID(T::kChecking);
        batch.profileID = "generic";
        batch.importedAt = Date{800'000'000.0};
        batches.push_back(batch);
        ledger.batches.push_back(batch);
    }
    return ledger;
}

}  // namespace

class FocusByRecordTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void anUndoneImportLeavesTheFocusWithTheUsersChoice_data();
    void anUndoneImportLeavesTheFocusWithTheUsersChoice();
    void backupsOfOneMinuteKeepTheFocusOnTheBackupChosen();
    void theSplitSheetsPartsKeepTheFocus_data();
    void theSplitSheetsPartsKeepTheFocus();
    void everyPartRemovedAroundTheFocus_data();
    void everyPartRemovedAroundTheFocus();
    void theActionsOfSeveralKeepTheFocusAsTheyLand();
    void theDetailKeepsTheFocusAsItIsMadeAnew_data();
    void theDetailKeepsTheFocusAsItIsMadeAnew();
    void askWaitsOnItsCard();
    void cleanup() { ModelHooks::install({}); }
};

void FocusByRecordTests::anUndoneImportLeavesTheFocusWithTheUsersChoice_data() {
    QTest::addColumn<int>("chosen");  // the entry whose "Undo Import" has the focus
    QTest::addColumn<int>("undone");  // the entry whose import is undone
    QTest::addColumn<QString>("how");
    QTest::newRow("at the focus, by key") << 1 << 1 << "key";
    QTest::newRow("at the focus, by click") << 1 << 1 << "click";
    QTest::newRow("at the focus, the first, by key") << 0 << 0 << "key";
    QTest::newRow("at the focus, the last, by click") << 2 << 2 << "click";
    QTest::newRow("above the focus") << 1 << 0 << "elsewhere";
    QTest::newRow("below the focus") << 1 << 2 << "elsewhere";
}

void FocusByRecordTests::anUndoneImportLeavesTheFocusWithTheUsersChoice() {
    QFETCH(int, chosen);
    QFETCH(int, undone);
    QFETCH(QString, how);
    AppFixture fixture;
    std::vector<ImportBatch> batches;
    ShownWindow w(fixture.runtimeWith(withLookalikeImports(batches)), QSize(1000, 680));
    w.runtime->setSection(AppSection::importFiles);
    settle();
    auto* view = qobject_cast<ImportView*>(w.window.currentScreen());
    QVERIFY(view);
    ImportModel& model = ImportModel::of(*w.runtime);
    // The entries newest first, the same time keeping the ledger's order.
    const auto entryOf = [&](int index) {
        return view->history()->entry(QString::fromStdString(batches[std::size_t(index)].id.text()));
    };
    for (int i = 0; i < 3; ++i) QVERIFY(entryOf(i));
    QCOMPARE(entryOf(0)->detail(), entryOf(2)->detail());
    QPushButton* button = entryOf(chosen)->undoButton();
    view->ensureWidgetVisible(button);
    settle();
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    const int buttonAt = drawnAt(button).y();
    const int historyAt = drawnAt(view->history()).y();

    const ImportBatch gone = batches[std::size_t(undone)];
    if (how == "elsewhere") {
        view->askToUndo(gone);
        QTRY_VERIFY(view->undoDialog() && view->undoDialog()->isVisible());
        view->confirmUndo();
    } else {
        if (how == "key") {
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_VERIFY(view->undoDialog() && view->undoDialog()->isVisible());
        QCOMPARE(QString::fromStdString(view->batchToUndo()->id.text()),
                 QString::fromStdString(batches[std::size_t(chosen)].id.text()));
        view->confirmUndo();
    }
    // The window active again as the confirmation closes, as the platform makes it.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_VERIFY_WITH_TIMEOUT(!model.isUndoing(gone.id) && !w.runtime->isSaving(), 20000);
    QTRY_COMPARE(w.runtime->ledger().batches.size(), std::size_t(2));
    settle();

    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && focus != &w.window,
             qPrintable(describe(focus) + ", the window's: " + describe(w.window.focusWidget()) +
                        (QApplication::activeWindow() ? " active: " + describe(QApplication::activeWindow()) : "")));
    if (undone == chosen) {
        // The import went: the focus stays on the page, on no other import's button, and nothing moved.
        QVERIFY2(!isControl(focus), qPrintable(describe(focus)));
        QVERIFY2(near(drawnAt(view->history()).y(), historyAt),
                 qPrintable(QString("the history at %1, was at %2").arg(drawnAt(view->history()).y()).arg(historyAt)));
        QTest::keyClick(focus, Qt::Key_Space);
        settle();
        QVERIFY(!view->undoDialog() || !view->undoDialog()->isVisible());
        QCOMPARE(w.runtime->ledger().batches.size(), std::size_t(2));
    } else {
        // Another import went: the focus stays on the chosen one's button, where it was drawn.
        QCOMPARE(focus, static_cast<QWidget*>(entryOf(chosen)->undoButton()));
        QVERIFY2(near(drawnAt(focus).y(), buttonAt),
                 qPrintable(QString("the button at %1, was at %2").arg(drawnAt(focus).y()).arg(buttonAt)));
        QTest::keyClick(focus, Qt::Key_Space);
        QTRY_VERIFY(view->undoDialog() && view->undoDialog()->isVisible());
        QCOMPARE(QString::fromStdString(view->batchToUndo()->id.text()),
                 QString::fromStdString(batches[std::size_t(chosen)].id.text()));
        view->cancelUndo();
    }
}

// The backups listed share one minute; a backup made heads the list with the same minute, and a restore makes its
// "before-restore" backup, again the same minute. The focus on the middle one's "Restore…" stays with that backup.
void FocusByRecordTests::backupsOfOneMinuteKeepTheFocusOnTheBackupChosen() {
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(T::make()), QSize(1000, 680));
    // Every backup in this very minute, a moment apart in the order made, before the next one made.
    QVERIFY(backUpWithinOneMinute(*w.runtime, 3));
    w.runtime->setSection(AppSection::settings);
    settle();
    auto* view = w.window.findChild<SettingsView*>();
    QVERIFY(view);
    view->setSettingsTab("Data & Backups");
    settle();
    const auto rows = [&] {
        QList<QWidget*> shown;
        for (QWidget* row : view->content()->findChildren<QWidget*>("backupRow"))
            if (!row->isHidden()) shown << row;
        return shown;
    };
    QVERIFY(rows().size() >= 3);
    QCOMPARE(rows()[0]->accessibleName(), rows()[1]->accessibleName());
    const QString chosen = rows()[1]->property("backupPath").toString();
    const auto restoreOfChosen = [&]() -> QPushButton* {
        for (QWidget* row : rows())
            if (row->property("backupPath").toString() == chosen) return row->findChild<QPushButton*>("restoreBackup");
        return nullptr;
    };
    QPushButton* restore = restoreOfChosen();
    view->page()->ensureWidgetVisible(restore);
    settle();
    restore->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(restore));
    const int placed = drawnAt(restore).y();

    const auto focusIsOnTheChosen = [&](const char* after) {
        settle();
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus == restoreOfChosen(), qPrintable(QString(after) + ": the focus on " + describe(focus) + " of " +
                                                        (focus && focus->parentWidget()
                                                             ? focus->parentWidget()->property("backupPath").toString()
                                                             : QString())));
        QVERIFY2(near(drawnAt(focus).y(), placed),
                 qPrintable(QString("%1: drawn at %2, was at %3").arg(after).arg(drawnAt(focus).y()).arg(placed)));
    };

    // A backup made: it heads the list, of the same minute.
    const std::size_t before = w.runtime->backups().list().size();
    w.runtime->backUpNow();
    QVERIFY(waitForWorker(*w.runtime));
    QTRY_VERIFY(w.runtime->backups().list().size() == before + 1 && !w.runtime->isBackingUp());
    focusIsOnTheChosen("a backup made");
    if (QTest::currentTestFailed()) return;

    // A Space asks to restore that backup, and no other; the restore makes its own backup first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(view->restoreConfirmation() && view->restoreConfirmation()->isVisible());
    QVERIFY(view->backupToRestore());
    QCOMPARE(QString::fromStdString(view->backupToRestore()->url.string()), chosen);
    view->restoreConfirmation()->findChild<QPushButton*>("confirmRestore")->click();
    // The window active again as the confirmation closes, as the platform makes it.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTRY_VERIFY_WITH_TIMEOUT(!w.runtime->isRestoring() && !w.runtime->isBackingUp(), 20000);
    QVERIFY(waitForWorker(*w.runtime));
    focusIsOnTheChosen("a restore");
}

void FocusByRecordTests::theSplitSheetsPartsKeepTheFocus_data() {
    QTest::addColumn<QString>("press");
    QTest::newRow("another part's remove clicked while an amount is typed in") << "otherRemove";
    QTest::newRow("a part's own remove pressed with Space") << "ownRemove";
    QTest::newRow("Add Part pressed with Space") << "addPart";
}

void FocusByRecordTests::theSplitSheetsPartsKeepTheFocus() {
    QFETCH(QString, press);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(T::make()), QSize(1000, 680));
    auto* sheet = new TransactionSplitSheet(*w.runtime, fixedID(T::kGroceries), &w.window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->addPart();
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    sheet->activateWindow();
    settle();
    const auto parts = [&] {
        QList<QWidget*> rows;
        for (QLineEdit* amount : sheet->findChildren<QLineEdit*>("partAmount"))
            if (amount->isVisible()) rows << amount->parentWidget();
        return rows;
    };
    QCOMPARE(parts().size(), 3);
    QPointer<QWidget> top = parts()[0];
    const int topAt = drawnAt(top).y();

    if (press == "otherRemove") {
        // Kept while the part is: a field made anew would leave this one null.
        QPointer<QLineEdit> amount = parts()[1]->findChild<QLineEdit*>("partAmount");
        QTest::mouseClick(amount, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(amount.data()));
        QTest::keyClicks(amount, "1");
        QTest::mouseClick(parts()[2]->findChild<QToolButton*>("removePart"), Qt::LeftButton);
        settle();
        QCOMPARE(parts().size(), 2);
        QVERIFY2(amount && QApplication::focusWidget() == amount.data(), qPrintable(describe(QApplication::focusWidget())));
        QTest::keyClicks(QApplication::focusWidget(), "2");
        QCOMPARE(amount->text(), QString("12"));
        QCOMPARE(sheet->parts()[1].amount, QString("12"));
    } else if (press == "ownRemove") {
        auto* remove = parts()[1]->findChild<QToolButton*>("removePart");
        remove->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(remove));
        QTest::keyClick(remove, Qt::Key_Space);
        settle();
        QCOMPARE(parts().size(), 2);
        // The part went: the focus stays in the sheet, on no field or control, and keys typed change nothing.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && sheet->isAncestorOf(focus) && !isControl(focus) &&
                     !qobject_cast<QAbstractScrollArea*>(focus),
                 qPrintable(describe(focus)));
        QTest::keyClicks(focus, "7");
        QTest::keyClick(focus, Qt::Key_Space);
        settle();
        QCOMPARE(parts().size(), 2);
        for (const TransactionSplitSheet::Part& part : sheet->parts()) QVERIFY(!part.amount.contains('7'));
        sheet->close();
        return;
    } else {
        QPushButton* add = sheet->addPartButton();
        add->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(add));
        QTest::keyClick(add, Qt::Key_Space);
        settle();
        QCOMPARE(parts().size(), 4);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(add));
    }
    QVERIFY2(top && parts()[0] == top.data(), "the first part's row was made anew");
    QVERIFY(near(drawnAt(top).y(), topAt));
    sheet->close();
}

void FocusByRecordTests::everyPartRemovedAroundTheFocus_data() {
    QTest::addColumn<QString>("control");  // the control of the middle part that has the focus
    QTest::addColumn<int>("removed");      // the part removed: 0 above, 1 the focused one's, 2 below
    for (const char* control : {"partCategory", "partAmount", "partNote", "removePart"}) {
        for (const int removed : {0, 1, 2})
            QTest::addRow("%s, the part %s", control, removed == 0 ? "above" : removed == 1 ? "itself" : "below")
                << QString(control) << removed;
    }
}

// Three parts, the focus on one of the middle part's controls, one part removed (by the sheet, as a press elsewhere
// would): the focus stays on that very control while its part stays, else waits in the sheet on no control; never on
// another part's control, and the rows that stay above it do not move.
void FocusByRecordTests::everyPartRemovedAroundTheFocus() {
    QFETCH(QString, control);
    QFETCH(int, removed);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(T::make()), QSize(1000, 680));
    auto* sheet = new TransactionSplitSheet(*w.runtime, fixedID(T::kGroceries), &w.window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->addPart();
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    sheet->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet));
    settle();
    QList<QPointer<QWidget>> rows;
    for (QLineEdit* amount : sheet->findChildren<QLineEdit*>("partAmount")) rows << amount->parentWidget();
    QCOMPARE(rows.size(), 3);
    QPointer<QWidget> focused = rows[1]->findChild<QWidget*>(control);
    QVERIFY(focused);
    focused->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), focused.data());
    const int firstAt = drawnAt(rows[0]).y();
    const int focusedAt = drawnAt(focused).y();

    sheet->removePart(std::size_t(removed));
    settle();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && focus != &w.window && sheet->isAncestorOf(focus), qPrintable(describe(focus)));
    if (removed == 1) {
        QVERIFY2(!isControl(focus) && !qobject_cast<QAbstractScrollArea*>(focus), qPrintable(describe(focus)));
    } else {
        QVERIFY2(focused && focus == focused.data(), qPrintable(describe(focus)));
        if (removed == 2) QVERIFY(near(drawnAt(focus).y(), focusedAt));
    }
    if (removed != 0) QVERIFY2(rows[0] && near(drawnAt(rows[0]).y(), firstAt), "the first part moved");
    sheet->close();
}

// Two transactions selected, "Back to Automatic Matching" of the pane pressed with Space: as the change lands the
// summary is made anew, and the focus is on its "Back to Automatic Matching", drawn where it was.
void FocusByRecordTests::theActionsOfSeveralKeepTheFocusAsTheyLand() {
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(T::make()), QSize(1240, 820));
    w.runtime->setSection(AppSection::transactions);
    settle();
    auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(transactions);
    transactions->openDetails({fixedID(T::kCoffee), fixedID(T::kGroceries)});
    QVERIFY(QTest::qWaitFor([&] { return transactions->inspectorVisible(); }, 5000));
    TransactionSidePanel* pane = transactions->inspector();
    QTRY_VERIFY(pane->state() == TransactionSidePanel::State::several);
    settle();
    const auto button = [&](const QString& text) -> QPushButton* {
        for (QPushButton* each : pane->findChildren<QPushButton*>())
            if (each->text() == text && each->isVisible()) return each;
        return nullptr;
    };
    const QString title = QStringLiteral("Back to Automatic Matching");
    QPushButton* pressed = button(title);
    QVERIFY(pressed);
    pressed->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pressed));
    const int placed = drawnAt(pressed).y();
    QPointer<QWidget> shown = pressed;
    const int revision = w.runtime->revision();
    QTest::keyClick(pressed, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(w.runtime->revision() > revision && !w.runtime->isSaving(), 20000);
    // The pane made anew: the button pressed is gone with what held it.
    QTRY_VERIFY(!shown);
    settle();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus == button(title), qPrintable(describe(focus)));
    QVERIFY(near(drawnAt(focus).y(), placed));
}

void FocusByRecordTests::theDetailKeepsTheFocusAsItIsMadeAnew_data() {
    QTest::addColumn<QString>("press");
    QTest::newRow("Back to Automatic Matching at the pane's foot") << "backToAutomatic";
    QTest::newRow("Approve") << "approve";
    QTest::newRow("Looks Right") << "looksRight";
}

// The coffee's detail in a short window, the pane scrolled to its end: the press lands, the detail is made anew, and
// the focus stays in the pane (on the same control while it is there), the pane not moving.
void FocusByRecordTests::theDetailKeepsTheFocusAsItIsMadeAnew() {
    QFETCH(QString, press);
    AppFixture fixture;
    Ledger ledger = T::make();
    LedgerTransaction coffee = *ledger.transaction(fixedID(T::kCoffee));
    if (press == "approve") {
        coffee.suggestion = Suggestion{"Corner Coffee", T::categoryNamed(ledger, "Groceries"),
                                       TransactionKind::expense, MatchMethod::ai, "Bought there before."};
    }
    coffee.method = press == "backToAutomatic" ? MatchMethod::manual : MatchMethod::ai;
    ledger.transactions.put(coffee);
    ShownWindow w(fixture.runtimeWith(ledger), QSize(1240, 680));
    w.runtime->setSection(AppSection::transactions);
    settle();
    auto* transactions = qobject_cast<TransactionsView*>(w.window.currentScreen());
    QVERIFY(transactions);
    transactions->openDetails({fixedID(T::kCoffee)});
    QVERIFY(QTest::qWaitFor([&] { return transactions->inspectorVisible(); }, 5000));
    TransactionSidePanel* pane = transactions->inspector();
    QTRY_VERIFY(pane->detail() && pane->detail()->transactionID() == fixedID(T::kCoffee));
    settle();
    auto* pressed = pane->detail()->findChild<QPushButton*>(press);
    QVERIFY(pressed);
    QVERIFY(pressed->isVisible());
    // The pane at its end.
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    pane->ensureWidgetVisible(pressed);
    settle();
    pressed->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pressed));
    const int placed = drawnAt(pressed).y();
    const int scrolled = pane->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QPointer<QWidget> shown = pressed;
    const int revision = w.runtime->revision();
    QTest::keyClick(pressed, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(w.runtime->revision() > revision && !w.runtime->isSaving(), 20000);
    // The pane made anew: the button pressed is gone with what held it.
    QTRY_VERIFY(!shown);
    settle();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && focus != &w.window && pane->isAncestorOf(focus), qPrintable(describe(focus)));
    if (auto* again = pane->detail()->findChild<QPushButton*>(press); again && again->isVisible() && again->isEnabled()) {
        QVERIFY2(focus == again, qPrintable(describe(focus)));
        QVERIFY2(near(drawnAt(focus).y(), placed),
                 qPrintable(QString("drawn at %1, was at %2").arg(drawnAt(focus).y()).arg(placed)));
    } else {
        // The control went with what it acted on: the focus waits in the pane, on no control.
        QVERIFY2(!isControl(focus), qPrintable(describe(focus)));
    }
    // The pane stays where it was: what lies above the control drawn where it was.
    QVERIFY2(near(pane->verticalScrollBar()->value(), scrolled),
             qPrintable(QString("the pane scrolled to %1, was at %2").arg(pane->verticalScrollBar()->value()).arg(scrolled)));
}

void FocusByRecordTests::askWaitsOnItsCard() {
    AppFixture fixture;
    bool running = false;
    int asked = 0;
    ModelHooks::install({[](LedgerRuntime&) { return std::optional<QString>(); },
                         [&running](LedgerRuntime&) { return running; },
                         [](LedgerRuntime&) { return QString("Looking\u2026"); },
                         [&](LedgerRuntime&, std::vector<ReviewGroup>) {
                             running = true;
                             ++asked;
                             emit ModelHooks::notifier().changed();
                         },
                         [&running](LedgerRuntime&) { running = false; }});
    ShownWindow w(fixture.runtimeWithDemoLedger(), QSize(1000, 680));
    w.runtime->setSection(AppSection::review);
    settle();
    auto* review = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(review);
    QVERIFY(waitUntilUpToDate(*review));
    settle();
    ReviewGroupCard* card = nullptr;
    for (ReviewGroupCard* each : review->cards())
        if (!card && each->askButton() && each->askButton()->isEnabled()) card = each;
    QVERIFY(card);
    QPushButton* ask = card->askButton();
    for (QScrollArea* area : review->findChildren<QScrollArea*>())
        if (area->widget() && area->widget()->isAncestorOf(ask)) area->ensureWidgetVisible(ask);
    settle();
    ask->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ask));
    const int placed = drawnAt(ask).y();
    QTest::keyClick(ask, Qt::Key_Space);
    settle();
    QCOMPARE(asked, 1);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY2(focus && card->isAncestorOf(focus) && !isControl(focus), qPrintable(describe(focus)));
    QVERIFY(near(drawnAt(ask).y(), placed));
    // Keys typed meanwhile change no field of the card.
    const QString name = card->nameField()->text();
    QTest::keyClicks(focus, "x");
    QCOMPARE(card->nameField()->text(), name);

    running = false;
    emit ModelHooks::notifier().changed();
    settle();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(card->askButton()));
}

QTEST_MAIN(FocusByRecordTests)
#include "FocusByRecordTests.moc"
