// Saves written away from the window: the ledger changes once, on the GUI thread, only after the write went
// through; while the write is in flight every other save, backup and restore is refused with its sentence; a failed
// write changes nothing; a runtime that goes away waits for the write.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "Runtime/LedgerRuntime.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::backupCount;

namespace {

// Compared word for word, both while a save is in flight and while the background safety backup
// is.
const QString kStillSaving = "Mossbridge is still saving. Try again in a moment.";

// What a background save reported, and what the runtime held when it did.
struct Outcome {
    // Empty until the callback runs, which keeps "not answered yet" apart from an answer of false.
    // The tests wait on has_value() and only then read the result.
    std::optional<bool> saved;
    // The starting values here and below are ones the checks would reject: -1 can't be a signal
    // count, and true fails the test that saving was over. A callback that never ran therefore
    // can't pass for a good one.
    int changedBefore = -1;  // ledgerChanged signals seen when `done` ran
    bool savingWhenDone = true;
};

// Starts a background save of a note on the first transaction; `outcome` fills in when it answers.
bool startNoteSave(LedgerRuntime& runtime, const AppFixture& fixture, const std::string& note, Outcome& outcome,
                   const QSignalSpy& changed) {
    // The note goes into a copy, so the runtime's own ledger stays as it was. The delta and the
    // ledger it produced are then handed over together.
    Ledger copy = runtime.ledger();
    LedgerDelta delta = mossbridge::testing::addNote(copy, note, fixture.now());
    // The returned bool says only whether the save was taken on; whether the write went through
    // comes later, as `saved`. The callback holds references, so the outcome, the spy and the
    // runtime must still exist when it runs: callers wait for the answer or destroy the runtime
    // first.
    return runtime.saveInBackground(std::move(delta), std::move(copy), [&outcome, &changed, &runtime](bool saved) {
        outcome.saved = saved;
        outcome.changedBefore = static_cast<int>(changed.count());
        outcome.savingWhenDone = runtime.isSaving();
    });
}

// Reads the label through a fresh runtime, so it comes from the file and not from memory. That
// runtime is gone on return, and both callers reset their own before calling.
std::optional<std::string> undoLabelAfterReopening(const AppFixture& fixture) {
    auto again = fixture.runtime();
    return again->ledger().undoLabel();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own AppFixture.
class RuntimeBackgroundSaveTests : public QObject {
    Q_OBJECT

private slots:
    void writeLandsThenTheLedgerChangesOnce();
    void everythingElseIsRefusedWhileTheWriteIsInFlight();
    void failedWriteChangesNothingAndSaysWhy();
    void runtimeGoingAwayWaitsForTheWrite();
    void refusedAtOnceWithoutAStore();
    void safetyBackupAwayFromTheWindow();
};

void RuntimeBackgroundSaveTests::writeLandsThenTheLedgerChangesOnce() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    const Ledger before = runtime->ledger();
    // The spies are attached after the demo ledger is in place, so their counts cover this save
    // alone.
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    QSignalSpy saving(runtime.get(), &LedgerRuntime::savingChanged);
    Outcome outcome;

    QVERIFY(startNoteSave(*runtime, fixture, "Birthday dinner", outcome, changed));
    // Nothing changes in memory until the write has answered.
    QVERIFY(runtime->isSaving());
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!runtime->ledger().undoLabel());

    // qWaitFor runs the event loop, which is what lets the answer arrive. It returns as soon as
    // the condition holds; 20000 ms is only the upper limit.
    QVERIFY(QTest::qWaitFor([&] { return outcome.saved.has_value(); }, 20000));
    QCOMPARE(*outcome.saved, true);
    QCOMPARE(outcome.changedBefore, 1);  // the screens heard of the change before the caller
    QVERIFY(!outcome.savingWhenDone);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY(runtime->ledger().undoLabel().has_value());
    QVERIFY(runtime->lastChange().touches(RecordKind::transaction));
    // One save gives two signals, true at the start and false at the end. at(i).at(0) is the first
    // argument of the i-th signal.
    QCOMPARE(saving.count(), 2);
    QCOMPARE(saving.at(0).at(0).toBool(), true);
    QCOMPARE(saving.at(1).at(0).toBool(), false);
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(before.undoLabel().has_value(), false);  // the caller's earlier copy is untouched

    // Saving goes on as usual afterwards, on top of what was written.
    Ledger copy = runtime->ledger();
    // The delta is built in a statement of its own because addNote changes the copy, which the
    // next line moves from.
    const LedgerDelta delta = mossbridge::testing::addNote(copy, "and cake", fixture.now());
    QVERIFY(runtime->save(delta, std::move(copy)));
    runtime.reset();
    auto again = fixture.runtime();
    // One change from the background save and one from the save after it, both read back from the
    // file.
    QCOMPARE(again->ledger().changes.size(), std::size_t(2));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeBackgroundSaveTests::everythingElseIsRefusedWhileTheWriteIsInFlight() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    // Taken before the attempts, some of which would make a backup, so that a refused one can be
    // shown to leave no file behind.
    const int backupsBefore = backupCount(fixture.backupsFolder());
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    Outcome outcome;
    QVERIFY(startNoteSave(*runtime, fixture, "first", outcome, changed));

    // The write answers only through the event loop, so everything below happens while it is in flight.
    std::vector<std::pair<const char*, std::function<bool()>>> attempts;
    attempts.emplace_back("save", [&] {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta = mossbridge::testing::addNote(copy, "second", fixture.now());
        return runtime->save(delta, copy);
    });
    attempts.emplace_back("background save", [&] {
        Ledger copy = runtime->ledger();
        LedgerDelta delta = mossbridge::testing::addNote(copy, "third", fixture.now());
        // A refused request must never be answered. If this callback ran, even later during the
        // wait below, QFAIL would record a failure.
        return runtime->saveInBackground(std::move(delta), std::move(copy), [](bool) { QFAIL("answered"); });
    });
    attempts.emplace_back("entry", [&] { return runtime->commitEntry(mossbridge::testing::cashEntry(fixture.now())); });
    attempts.emplace_back("backup before import", [&] { return runtime->backUpBeforeImport(); });
    for (const auto& [name, attempt] : attempts) {
        // Cleared on each pass, so the sentence checked below must come from this attempt and not
        // from the one before.
        runtime->setErrorMessage({});
        QVERIFY2(!attempt(), name);
        QVERIFY2(runtime->errorMessage() == kStillSaving, name);
    }
    runtime->setErrorMessage({});
    // backUpNow and restore are checked through the messages they leave: the error line must hold
    // the refusal and the status line must stay empty.
    runtime->backUpNow();
    QCOMPARE(runtime->errorMessage(), kStillSaving);
    QVERIFY(runtime->statusMessage().isEmpty());
    const auto backups = runtime->backups().list();
    // front() on an empty vector is undefined, so the restore below needs at least one backup in
    // the list.
    QVERIFY(!backups.empty());
    runtime->setErrorMessage({});
    runtime->restore(backups.front());
    QCOMPARE(runtime->errorMessage(), kStillSaving);
    QVERIFY(runtime->store());

    QCOMPARE(backupCount(fixture.backupsFolder()), backupsBefore);
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);

    // Only the first write lands, whole.
    QVERIFY(QTest::qWaitFor([&] { return outcome.saved.has_value(); }, 20000));
    QCOMPARE(*outcome.saved, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(runtime->ledger().changes.size(), std::size_t(1));
    runtime.reset();
    QCOMPARE(undoLabelAfterReopening(fixture).has_value(), true);
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().changes.size(), std::size_t(1));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeBackgroundSaveTests::failedWriteChangesNothingAndSaysWhy() {
    // Declared before the runtime and so destroyed after it: the runtime closes its files while
    // this object still exists.
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    const std::size_t transactions = runtime->ledger().transactions.size();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    Outcome outcome;

    // Armed only once the demo ledger is stored, so that the setup itself doesn't fail.
    disk.failAt(1, /*sticky=*/true);
    QVERIFY(startNoteSave(*runtime, fixture, "lost?", outcome, changed));
    QVERIFY(QTest::qWaitFor([&] { return outcome.saved.has_value(); }, 20000));
    // Shows that the failure came from the injected fault. It is disarmed next because the later
    // save and reopening need a working disk.
    QVERIFY(disk.tripped());
    disk.disarm();

    QCOMPARE(*outcome.saved, false);
    QVERIFY(!outcome.savingWhenDone);
    // Only the opening words are compared, as the reason follows them.
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save: "), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!runtime->ledger().undoLabel());
    QCOMPARE(runtime->ledger().transactions.size(), transactions);

    // The runtime takes the next save as usual.
    runtime->setErrorMessage({});
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = mossbridge::testing::addNote(copy, "kept", fixture.now());
    QVERIFY(runtime->save(delta, std::move(copy)));
    runtime.reset();
    auto again = fixture.runtime();
    // Only "kept" is in the file. Had any of "lost?" been stored as a change, there would be two.
    QCOMPARE(again->ledger().changes.size(), std::size_t(1));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeBackgroundSaveTests::runtimeGoingAwayWaitsForTheWrite() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    Outcome outcome;
    QVERIFY(startNoteSave(*runtime, fixture, "before quitting", outcome, changed));
    runtime.reset();
    // Gives an answer still waiting in the event queue its chance to run, so that the empty
    // outcome below proves something.
    QCoreApplication::processEvents();
    // Nobody is left to hear the answer, but the write is in the file.
    QVERIFY(!outcome.saved.has_value());
    QCOMPARE(undoLabelAfterReopening(fixture).has_value(), true);
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeBackgroundSaveTests::refusedAtOnceWithoutAStore() {
    AppFixture fixture;
    QVERIFY(QDir().mkpath(fixture.folder()));
    {
        // A plain file where the data folder belongs keeps the folder from being made, so the
        // runtime opens without a store. The inner block closes the file before the runtime
        // starts.
        QFile blocker(fixture.dataFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    auto runtime = fixture.runtime();
    QVERIFY(!runtime->store());
    // Drops what the failed opening reported, so the sentence checked below is the save's own.
    runtime->setErrorMessage({});
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) { settings.keepSourceText = false; });
    bool answered = false;
    // The refusal is the return value alone. The callback must not run as well, now or from the
    // event queue, or the caller would hear of one failure twice.
    QVERIFY(!runtime->saveInBackground(delta, std::move(copy), [&answered](bool) { answered = true; }));
    QVERIFY(!runtime->isSaving());
    QCOMPARE(runtime->errorMessage(),
             QString("Mossbridge can't save changes because its data file couldn't be opened."));
    QCoreApplication::processEvents();
    QVERIFY(!answered);
}

void RuntimeBackgroundSaveTests::safetyBackupAwayFromTheWindow() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Counts this reason alone, so backups made for other reasons don't disturb the sum.
    const int before = backupCount(fixture.backupsFolder(), "before-import");
    std::optional<bool> made;
    QVERIFY(runtime->backUpBeforeImportInBackground([&made](bool ok) { made = ok; }));
    // While it copies, nothing else writes.
    QVERIFY(runtime->isSaving());
    QVERIFY(!runtime->backUpBeforeImport());
    QCOMPARE(runtime->errorMessage(), kStillSaving);
    // Removes the refusal just provoked, since the error line must be empty once the backup is
    // done.
    runtime->setErrorMessage({});
    QVERIFY(QTest::qWaitFor([&] { return made.has_value(); }, 20000));
    QCOMPARE(*made, true);
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-import"), before + 1);
    QVERIFY(runtime->errorMessage().isEmpty());

    // A folder that takes no backup: the sentence, and no import may follow.
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    {
        QFile blocker(fixture.backupsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    // Without this the first answer would still be there, and the wait below would end at once on
    // the old true.
    made.reset();
    const int revision = runtime->revision();
    // Still taken on, although the folder can't hold a backup: the failure shows only once the
    // work runs, and arrives as false through the callback.
    QVERIFY(runtime->backUpBeforeImportInBackground([&made](bool ok) { made = ok; }));
    QVERIFY(QTest::qWaitFor([&] { return made.has_value(); }, 20000));
    QCOMPARE(*made, false);
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't make its safety backup, so nothing was imported: "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->revision(), revision);
    QVERIFY(!runtime->isSaving());
}

// Supplies main() with an application object, whose event loop the waits rely on. The .moc file is
// included after it because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(RuntimeBackgroundSaveTests)
#include "RuntimeBackgroundSaveTests.moc"
