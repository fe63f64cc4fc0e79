// A key bound to a control presses it every time a click would: after the control has read "Saving…" and after a
// write of it was refused, not only before. In the real window over a real data file:
//  - the Import button's Ctrl+Return, after an import that waited its turn behind another write ("Saving…") and after
//    an import the disk refused;
//  - every key of the menus (Undo's title reads "Saving…" while a write is in flight), after a write in flight and
//    after a refused one;
//  - and, over every screen and sheet of the window, no button holds a key of its own that its next title would drop.

#include <functional>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Controls/ButtonKey.h"
#include "EveryScreen.h"
#include "FaultyVFS.h"
#include "../Import/ImportTestSupport.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Presses `key` with Ctrl (and `more`) where the user's keys go: the focused widget, else the window.
void pressCtrl(QWidget& window, Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, key, Qt::ControlModifier | more);
}

// Drops a file of `bytes` onto the Import page and files it into the first checking account.
void addFile(AppFixture& fixture, const ShownWindow& w, ImportView* view, const QByteArray& bytes, const QString& name) {
    ImportModel& model = view->model();
    const QString path = fixture.folder() + "/" + name;
    writeText(path, bytes);
    addFileFor(view, model, path, firstCheckingAccount(w.runtime->ledger()));
    QVERIFY(!model.readyFiles().empty());
    settle();
}

// The outcome of the next import, or nothing when none was made within `ms`.
std::optional<bool> nextImport(ImportModel& model, const std::function<void()>& press, int ms = 20000) {
    QSignalSpy finished(&model, &ImportModel::commitFinished);
    press();
    if (finished.isEmpty() && !finished.wait(ms)) return std::nullopt;
    return finished.front().front().toBool();
}

// An active transaction that holds no note, other than `besides`: a note put on it is its only one, so that undoing
// that note leaves it with none. The demo household's ids are drawn anew each run, and some of its rows carry a note
// of their own; picked by id order alone, now and then the row would be one of those.
std::optional<UUID> notelessTransaction(const Ledger& ledger, std::optional<UUID> besides = std::nullopt) {
    std::optional<UUID> found;
    for (const SharedTransaction& transaction : ledger.activeTransactions()) {
        if (!transaction->note.empty() || transaction->id == besides) continue;
        if (!found || transaction->id < *found) found = transaction->id;
    }
    return found;
}

// The note on `id` as one edit named "the note", as the detail pane saves it; `away` writes it off the window.
LedgerEdit noteOn(const UUID& id, const std::string& note, Date now, bool away = false) {
    LedgerEdit change("the note", LedgerEdit::keyedByRecords(),
                      [id, note, now](Ledger& ledger) { return ledger.setNote(note, id, now); });
    change.away = away;
    return change;
}

// The note `id` holds now (nothing when it is gone).
std::optional<std::string> noteOf(const Ledger& ledger, const UUID& id) {
    const LedgerTransaction* transaction = ledger.transactions.find(id);
    if (!transaction) return std::nullopt;
    return transaction->note;
}

// What happened before the key is pressed.
enum class Before { savingBehindAnotherWrite, refusedByTheDisk };

}  // namespace

Q_DECLARE_METATYPE(Before)

class ShortcutAfterSavingTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
    void importKeyAfterSavingAndAfterARefusal_data();
    void importKeyAfterSavingAndAfterARefusal();
    void menuKeysAfterSavingAndAfterARefusal_data();
    void menuKeysAfterSavingAndAfterARefusal();
    void noButtonHoldsAKeyItsTitleWouldDrop();
};

void ShortcutAfterSavingTests::importKeyAfterSavingAndAfterARefusal_data() {
    QTest::addColumn<Before>("before");
    QTest::newRow("after it read Saving…") << Before::savingBehindAnotherWrite;
    QTest::newRow("after a refused import") << Before::refusedByTheDisk;
}

// What was seen: after the Import button had read "Saving…" once, Ctrl+Return did nothing until the screen was left
// and opened again; after a refused import a click retried and the key did not.
void ShortcutAfterSavingTests::importKeyAfterSavingAndAfterARefusal() {
    QFETCH(Before, before);
    AppFixture fixture;
    FaultyVFS disk;
    ShownWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), QSize(1000, 680));
    w.runtime->setSection(AppSection::importFiles);
    settle();
    auto* view = qobject_cast<ImportView*>(w.window.currentScreen());
    QVERIFY(view);
    ImportModel& model = view->model();
    QPushButton* import = view->importButton();
    addFile(fixture, w, view, everyScreenFiles::kChaseFile, "statement-1.csv");
    if (QTest::currentTestFailed()) return;

    if (before == Before::savingBehindAnotherWrite) {
        // Pressed by its key while another write is in flight: it waits its turn, reading "Saving…".
        WriteGate gate;
        w.runtime->edit(gate.held());
        QVERIFY(w.runtime->isSaving());
        QSignalSpy finished(&model, &ImportModel::commitFinished);
        pressCtrl(w.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(import->text(), QString::fromUtf8("Saving\u2026"), 20000);
        QVERIFY(finished.isEmpty());
        gate.open = true;
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().toBool(), true);
        settle();
        // The next file, pressed by the key again.
        addFile(fixture, w, view, everyScreenFiles::kSecondFile, "statement-2.csv");
        if (QTest::currentTestFailed()) return;
    } else {
        // Refused at its safety backup: the disk fails the first write after as many as one backup of this file takes.
        disk.failAt(1'000'000);
        QVERIFY(backUpBeforeImport(*w.runtime));
        const std::int64_t backupWrites = disk.operations();
        const auto armed = connect(&model, &ImportModel::commitStageChanged, this, [&] {
            if (model.commitStage() == ImportModel::CommitStage::backingUp) disk.failAt(backupWrites + 1, true);
        });
        const std::optional<bool> refused = nextImport(model, [&] { QTest::mouseClick(import, Qt::LeftButton); });
        disconnect(armed);
        disk.disarm();
        QCOMPARE(refused, std::optional<bool>(false));
        settle();
        QVERIFY(!w.runtime->errorMessage().isEmpty());
        QVERIFY(!model.readyFiles().empty());
    }
    QCOMPARE(import->text(), QString("Import"));
    QVERIFY(import->isEnabled());
    const std::size_t ready = model.totalToImport();
    QVERIFY(ready > 0);
    const std::size_t had = w.runtime->ledger().activeTransactions().size();
    const std::optional<bool> saved = nextImport(model, [&] { pressCtrl(w.window, Qt::Key_Return); });
    QVERIFY2(saved.has_value(), "Ctrl+Return imported nothing");
    QCOMPARE(*saved, true);
    QCOMPARE(w.runtime->ledger().activeTransactions().size(), had + ready);

    // With nothing ready the key does nothing, as a click would.
    QVERIFY(model.readyFiles().empty());
    QVERIFY(!nextImport(model, [&] { pressCtrl(w.window, Qt::Key_Return); }, 300).has_value());
}

namespace {

// One key of the menus and what it does, checked after it is pressed.
struct MenuKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers more;
    // Sets the window up before the key (from the Cash screen, say) and checks what the key did.
    std::function<void(ShownWindow&)> before;
    // `noted` is the row the one change to undo put a note on.
    std::function<bool(ShownWindow&, const UUID& noted)> done;
};

const std::vector<MenuKey>& menuKeys() {
    static const std::vector<MenuKey> keys = [] {
        std::vector<MenuKey> list;
        list.push_back({"Undo", Qt::Key_Z, Qt::AltModifier, [](ShownWindow&) {},
                        [](ShownWindow& w, const UUID& noted) {
                            return noteOf(w.runtime->ledger(), noted) == std::optional<std::string>("");
                        }});
        list.push_back({"Settings", Qt::Key_Comma, Qt::NoModifier,
                        [](ShownWindow& w) { w.runtime->setSection(AppSection::cash); },
                        [](ShownWindow& w, const UUID&) { return w.runtime->section() == AppSection::settings; }});
        list.push_back({"Import Bank Files", Qt::Key_O, Qt::NoModifier,
                        [](ShownWindow& w) { w.runtime->setSection(AppSection::cash); },
                        [](ShownWindow& w, const UUID&) {
                            auto* view = qobject_cast<ImportView*>(w.window.currentScreen());
                            const bool shown = view && view->filePicker() && view->filePicker()->isVisible();
                            if (shown) view->filePicker()->reject();
                            return shown;
                        }});
        for (AppSection section : kAllSections) {
            const AppSection from = section == AppSection::cash ? AppSection::rules : AppSection::cash;
            list.push_back({rawValue(section).data(), static_cast<Qt::Key>(Qt::Key_0 + goMenuKey(section)),
                            Qt::NoModifier, [from](ShownWindow& w) { w.runtime->setSection(from); },
                            [section](ShownWindow& w, const UUID&) { return w.runtime->section() == section; }});
        }
        return list;
    }();
    return keys;
}

}  // namespace

void ShortcutAfterSavingTests::menuKeysAfterSavingAndAfterARefusal_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Before>("before");
    for (std::size_t i = 0; i < menuKeys().size(); ++i) {
        QTest::addRow("%s, after a write in flight", menuKeys()[i].name) << int(i) << Before::savingBehindAnotherWrite;
        QTest::addRow("%s, after a refused write", menuKeys()[i].name) << int(i) << Before::refusedByTheDisk;
    }
}

// Each key of the menus does what its item does after a write was in flight (Undo read "Undo (Saving Changes…)"
// meanwhile) and after a write the disk refused.
void ShortcutAfterSavingTests::menuKeysAfterSavingAndAfterARefusal() {
    QFETCH(int, key);
    QFETCH(Before, before);
    const MenuKey& tried = menuKeys()[static_cast<std::size_t>(key)];
    AppFixture fixture;
    FaultyVFS disk;
    ShownWindow w(fixture.runtimeWith(fixture.demoLedger()), QSize(1000, 680));
    settle();
    // One change to undo: a note on a row that held none, which the Undo key takes away again.
    const std::optional<UUID> noted = notelessTransaction(w.runtime->ledger());
    QVERIFY(noted);
    QCOMPARE(waitForOutcome(*w.runtime, noteOn(*noted, "Checked with the bank", fixture.now())), true);
    QCOMPARE(noteOf(w.runtime->ledger(), *noted), std::optional<std::string>("Checked with the bank"));
    if (before == Before::savingBehindAnotherWrite) {
        WriteGate gate;
        w.runtime->edit(gate.held());
        settle();
        bool undoSaving = false;
        for (QAction* action : w.window.menuBar()->findChildren<QAction*>())
            undoSaving |= action->text().contains(QString::fromUtf8("Saving Changes\u2026")) && !action->isEnabled();
        QVERIFY(undoSaving);
        gate.open = true;
        QVERIFY(QTest::qWaitFor([&] { return !w.runtime->isSaving(); }, 20000));
    } else {
        disk.failAt(1, true);
        bool answered = false;
        bool saved = true;
        // On another row, so that the refused note and the note to undo never meet on one.
        const std::optional<UUID> other = notelessTransaction(w.runtime->ledger(), noted);
        QVERIFY(other);
        w.runtime->edit(noteOn(*other, "Refused", fixture.now(), true), nullptr, [&](bool ok) {
            answered = true;
            saved = ok;
        });
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 20000));
        disk.disarm();
        QVERIFY(!saved);
        QVERIFY(!w.runtime->errorMessage().isEmpty());
    }
    settle();
    tried.before(w);
    settle();
    pressCtrl(w.window, tried.key, tried.more);
    QVERIFY2(QTest::qWaitFor([&] { return tried.done(w, *noted); }, 20000), tried.name);
}

// Every button the walk of the window meets holds no key of its own but its title's mnemonic: a key bound to a
// button is bound beside it (`ButtonKey`), where a change of title leaves it. The Import button is met with files
// waiting, and keeps Ctrl+Return.
void ShortcutAfterSavingTests::noButtonHoldsAKeyItsTitleWouldDrop() {
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), QSize(1000, 680));
    QStringList held;
    int buttons = 0;
    bool importKeyed = false;
    visitEveryScreen(fixture, w, [&](const QString& name, QWidget& shown) {
        QList<QAbstractButton*> all = shown.findChildren<QAbstractButton*>();
        if (auto* self = qobject_cast<QAbstractButton*>(&shown)) all.prepend(self);
        for (QAbstractButton* button : all) {
            ++buttons;
            if (!button->shortcut().isEmpty() && button->shortcut() != QKeySequence::mnemonic(button->text()))
                held << name + ": \"" + button->text() + "\" holds " + button->shortcut().toString();
        }
        if (auto* view = qobject_cast<ImportView*>(&shown))
            importKeyed |= ButtonKey::of(view->importButton()) == QKeySequence(Qt::CTRL | Qt::Key_Return);
    });
    if (QTest::currentTestFailed()) return;
    held.removeDuplicates();
    QVERIFY2(held.isEmpty(), qPrintable(held.join("\n")));
    QVERIFY(buttons > 100);
    QVERIFY(importKeyed);
}

QTEST_MAIN(ShortcutAfterSavingTests)
#include "ShortcutAfterSavingTests.moc"
