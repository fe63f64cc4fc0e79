// Backups and restore through the runtime: the texts the user reads, what is on disk afterwards, and that the
// work runs on the worker while the window goes on (saves during a backup, refusals during a restore, quitting).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>
#include <optional>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "LedgerAsSeen.h"
#include "RefusedOperations.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/DurableFiles.h"
#include "Store/LedgerStore.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::backUpBeforeImport;
using mossbridge::testing::noteOnTransaction;
using mossbridge::testing::saveCopy;
using mossbridge::testing::backupCount;
using mossbridge::testing::waitForWorker;

namespace {

const QString kBackingUp = "Mossbridge is making a backup. Try again once it's done.";

BackupManager::Info newest(const AppFixture& fixture, const std::string& reason) {
    for (const BackupManager::Info& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
        if (info.reason == reason) return info;
    }
    return {};
}

LedgerDelta noted(Ledger& ledger, const std::string& note, Date now) {
    return mossbridge::testing::addNote(ledger, note, now);
}

bool backUpAndWait(LedgerRuntime& runtime) {
    runtime.backUpNow();
    return waitForWorker(runtime);
}

// The ledger a backup file holds, read from a copy so the backup itself is left as it is.
Ledger ledgerIn(const std::filesystem::path& backup, Date now) {
    const std::filesystem::path copy = backup.parent_path().parent_path() / "opened-copy.sqlite";
    std::filesystem::copy_file(backup, copy, std::filesystem::copy_options::overwrite_existing);
    LedgerStore store(copy, now);
    Ledger ledger = store.load();
    store.close();
    return ledger;
}

// Some 30 MB of kept lines, which the load does not read: a copy of the file takes many steps.
void fillWithKeptLines(const AppFixture& fixture) {
    mossbridge::testing::executeSQL(
        fixture.dataFile().toStdString(),
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000) "
        "INSERT INTO source_lines (batch_id, line, text) SELECT 'FILL', i, hex(randomblob(1000)) FROM n");
}

bool hasNote(const Ledger& ledger, const std::string& note) {
    return std::any_of(ledger.transactions.begin(), ledger.transactions.end(),
                       [&note](const LedgerTransaction& transaction) { return transaction.note == note; });
}

// The demo household with its kept lines, opened again: a copy of its file takes many steps.
std::unique_ptr<LedgerRuntime> runtimeWithKeptLines(const AppFixture& fixture) {
    { fixture.runtimeWithDemoLedger(); }
    fillWithKeptLines(fixture);
    return fixture.runtime();
}

// A disk that refuses the sync of the data folder that follows the rename putting a file in place of the data file:
// that sync alone, or every file step from then on.
struct RefusedAfterRename {
    static inline std::filesystem::path dataFile;
    static inline std::atomic<bool> sticky{false};
    static inline std::atomic<bool> renamed{false};
    static inline std::atomic<int> refused{0};

    RefusedAfterRename(const QString& file, bool fromThenOn) {
        dataFile = file.toStdString();
        sticky = fromThenOn;
        renamed = false;
        refused = 0;
        durable::setFileStepCheck(&check);
    }
    ~RefusedAfterRename() { durable::setFileStepCheck(nullptr); }
    RefusedAfterRename(const RefusedAfterRename&) = delete;
    RefusedAfterRename& operator=(const RefusedAfterRename&) = delete;

    static int check(durable::FileStep step, const std::filesystem::path& file) {
        if (step == durable::FileStep::rename && file == dataFile && !renamed) {
            renamed = true;
            return 0;
        }
        if (!renamed || (refused > 0 && !sticky)) return 0;
        if (refused == 0 && step != durable::FileStep::folderSync) return 0;
        ++refused;
        return EIO;
    }
};

// Files a cut-short backup or restore would leave behind.
QStringList leftovers(const AppFixture& fixture) {
    QStringList found = QDir(fixture.backupsFolder()).entryList({".backup-in-progress-*"}, QDir::Files | QDir::Hidden);
    found += QDir(fixture.dataFolder()).entryList({"*.restoring-copy", "*.restoring"}, QDir::Files | QDir::Hidden);
    return found;
}

}  // namespace

class RuntimeBackupTests : public QObject {
    Q_OBJECT

private slots:
    void backUpNowRunsWhileSavesGoOn();
    void safetyBackupAndBackUpNowFailuresShowTheirSentences();
    void backUpNowWaitsForTheFullCheckWithoutDroppingIt();
    void workAskedWhileTheDailyBackupCopiesStopsItAndGoesOn_data();
    void workAskedWhileTheDailyBackupCopiesStopsItAndGoesOn();
    void restoreHandsTheBackupOverOnceAndEditsMeanwhileWait();
    void restoreSparesTheChosenBackupFromPruning_data();
    void restoreSparesTheChosenBackupFromPruning();
    void damagedBackupReopensTheFileInPlace();
    void restoreRefusedAfterItsBackupIsInPlaceSaysRestored_data();
    void restoreRefusedAfterItsBackupIsInPlaceSaysRestored();
    void backupTheDiskWontLetBeReadIsNotCalledDamaged();
    void backupFailuresSayPlainlyWhatBecameOfTheData();
    void safetyBackupFailureAgreesWithTheChangeItNames_data();
    void safetyBackupFailureAgreesWithTheChangeItNames();
    void failedBeforeRestoreBackupRestoresNothing();
    void restoreWhoseFileDoesNotReopenSaysSoAndShowsNoOtherLedger();
    void unopenableDataFileIsReplacedByTheBackupAndKept();
    void backupAndRestoreNeverOverlap();
    void quittingDuringBackUpNowLeavesNoPartialFile();
    void quittingDuringARestoreLeavesAWholeDataFile();
    void editsAfterARestoreAndDuringBackUpNowAreStoredAndBackupsWhole();
    void quittingDuringARestoreAnswersTheEditsBehindIt_data();
    void quittingDuringARestoreAnswersTheEditsBehindIt();
};

void RuntimeBackupTests::backUpNowRunsWhileSavesGoOn() {
    AppFixture fixture;
    auto runtime = runtimeWithKeptLines(fixture);
    const int manualBefore = backupCount(fixture.backupsFolder(), "manual");
    QSignalSpy work(runtime.get(), &LedgerRuntime::backupWorkChanged);

    runtime->backUpNow();
    QVERIFY(runtime->isBackingUp());
    runtime->backUpNow();  // asked again while it is being made: nothing more
    QVERIFY(QTest::qWaitFor([&] { return !leftovers(fixture).isEmpty() || !runtime->isBackingUp(); }, 20000));
    QVERIFY2(runtime->isBackingUp(), "the backup was over before a save could come during it");
    // A save while the copy is being made goes through at once.
    const int revision = runtime->revision();
    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "during the backup", fixture.now()), copy));
    QCOMPARE(runtime->revision(), revision + 1);

    QVERIFY(waitForWorker(*runtime));
    QCOMPARE(work.count(), 2);
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual"), manualBefore + 1);
    const BackupManager::Info made = newest(fixture, "manual");
    QCOMPARE(runtime->statusMessage(), "Backed up to " + QString::fromStdString(made.url.filename().string()) + ".");
    QVERIFY(runtime->errorMessage().isEmpty());
    // A whole ledger as it was when the copy began: the save made meanwhile is not half in it.
    QVERIFY(mossbridge::testing::quickCheckPasses(made.url));
    const Ledger backedUp = ledgerIn(made.url, fixture.now());
    QCOMPARE(backedUp.transactions.size(), fixture.demoLedger().transactions.size());
    QVERIFY(!backedUp.undoLabel());
    QVERIFY(runtime->ledger().undoLabel());
}

void RuntimeBackupTests::safetyBackupAndBackUpNowFailuresShowTheirSentences() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(backUpBeforeImport(*runtime));
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-import"), 1);

    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    mossbridge::testing::writeFile(fixture.backupsFolder().toStdString(), "not a folder");
    QVERIFY(!backUpBeforeImport(*runtime));
    QVERIFY2(runtime->errorMessage().startsWith(
                 "Mossbridge couldn't make its safety backup, so nothing was imported: "),
             qPrintable(runtime->errorMessage()));

    runtime->setErrorMessage({});
    runtime->setStatusMessage({});
    QVERIFY(backUpAndWait(*runtime));
    // The sentence says that the backup failed, why, what became of the data and what to do.
    QCOMPARE(runtime->errorMessage(), QString("Mossbridge couldn't make the backup: a file is in the place of its backups "
                                              "folder. Your data is saved and isn't affected. Move that file out of the "
                                              "way, then try again."));
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY(!runtime->isBackingUp());
    // The button works again once the folder does.
    QVERIFY(QFile::remove(fixture.backupsFolder()));
    QVERIFY(backUpAndWait(*runtime));
    QVERIFY2(runtime->statusMessage().startsWith("Backed up to "), qPrintable(runtime->errorMessage()));
}

namespace {

// The demo household saved with no backup yet, opened as the application opens it: in the background, its full check
// then the daily backup it is due on the worker.
RuntimeOptions dailyBackupDue(const AppFixture& fixture) {
    { fixture.runtimeWithDemoLedger(); }
    [&fixture] { QVERIFY(QDir(fixture.backupsFolder()).removeRecursively()); }();
    RuntimeOptions options = fixture.options();
    options.openInBackground = true;
    return options;
}

}  // namespace

void RuntimeBackupTests::backUpNowWaitsForTheFullCheckWithoutDroppingIt() {
    AppFixture fixture;
    LedgerRuntime runtime(dailyBackupDue(fixture));
    QSignalSpy afterLoad(&runtime, &LedgerRuntime::afterLoadWorkFinished);
    // Asked for in the step that hands the ledger over, before the full check has even started.
    connect(&runtime, &LedgerRuntime::loadingChanged, &runtime, [&runtime](bool loading) {
        if (!loading) runtime.backUpNow();
    });

    QVERIFY(waitForWorker(runtime));
    QVERIFY2(runtime.errorMessage().isEmpty(), qPrintable(runtime.errorMessage()));
    QVERIFY2(runtime.statusMessage().startsWith("Backed up to "), qPrintable(runtime.statusMessage()));
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual"), 1);
    // The check's report arrived, and with it the daily backup it was due.
    QCOMPARE(afterLoad.count(), 1);
    QCOMPARE(backupCount(fixture.backupsFolder(), "daily"), 1);
}

void RuntimeBackupTests::workAskedWhileTheDailyBackupCopiesStopsItAndGoesOn_data() {
    QTest::addColumn<bool>("entry");
    QTest::newRow("a hand-made entry") << true;
    QTest::newRow("Back Up Now") << false;
}

// The daily backup copies after the opening's full check; work that makes a backup of its own, asked meanwhile, tells
// that copy to stop and starts once it has: it is answered once, with its backup made, the data file and every backup
// whole and no partial file left.
void RuntimeBackupTests::workAskedWhileTheDailyBackupCopiesStopsItAndGoesOn() {
    QFETCH(bool, entry);
    AppFixture fixture;
    LedgerRuntime runtime(dailyBackupDue(fixture));
    const std::size_t before = fixture.demoLedger().transactions.size();
    std::optional<bool> entrySaved;
    bool asked = false;
    // Asked on the first turn that finds the check answered and the daily backup still under way.
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, &runtime, [&] {
        if (asked || runtime.isLoading() || !runtime.store() || !runtime.store()->checkAnswered() ||
            !runtime.isCheckingOrBackingUp())
            return;
        asked = true;
        if (entry) {
            runtime.commitEntry("the cash transaction", "sheet", mossbridge::testing::cashEntry(fixture.now()),
                                nullptr, [&entrySaved](bool saved) { entrySaved = saved; });
        } else {
            runtime.backUpNow();
        }
    });
    poll.start();
    QVERIFY(waitForWorker(runtime));
    if (!asked) QSKIP("the daily backup was over before the work could be asked for meanwhile");
    poll.stop();
    if (entry) {
        QVERIFY(QTest::qWaitFor([&] { return entrySaved.has_value(); }, 20000));
        QCOMPARE(*entrySaved, true);
        QCOMPARE(runtime.ledger().transactions.size(), before + 1);
        QCOMPARE(backupCount(fixture.backupsFolder(), "manual-entry"), 1);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !runtime.isBackingUp(); }, 20000));
        QVERIFY2(runtime.statusMessage().startsWith("Backed up to "), qPrintable(runtime.errorMessage()));
        QCOMPARE(backupCount(fixture.backupsFolder(), "manual"), 1);
    }
    QVERIFY(waitForWorker(runtime));
    QVERIFY(mossbridge::testing::waitForSaves(runtime));
    QVERIFY2(runtime.errorMessage().isEmpty(), qPrintable(runtime.errorMessage()));
    QVERIFY2(leftovers(fixture).isEmpty(), qPrintable(leftovers(fixture).join(", ")));
    QVERIFY(backupCount(fixture.backupsFolder(), "daily") <= 1);
    for (const BackupManager::Info& backup : runtime.backups().list()) {
        QVERIFY2(LedgerStore::verify(backup.url), backup.url.c_str());
    }
}

void RuntimeBackupTests::restoreHandsTheBackupOverOnceAndEditsMeanwhileWait() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");

    fixture.advance(60);
    const std::size_t before = runtime->ledger().transactions.size();
    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "after the backup", fixture.now()), copy));
    QVERIFY(runtime->ledger().undoLabel());
    const int revision = runtime->revision();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);

    fixture.advance(60);
    runtime->setStatusMessage({});
    runtime->restore(chosen);
    QVERIFY(runtime->isRestoring());
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    // An entry made meanwhile waits for the restore and is written over the restored ledger.
    std::optional<bool> entrySaved;
    runtime->commitEntry("the entry", LedgerEdit::keyedByRecords(), mossbridge::testing::cashEntry(fixture.now()),
                         nullptr, [&entrySaved](bool saved) { entrySaved = saved; });
    QVERIFY(!entrySaved);
    QVERIFY(runtime->errorMessage().isEmpty());
    int everythingChanges = 0;
    connect(runtime.get(), &LedgerRuntime::ledgerChanged, this,
            [&] { everythingChanges += runtime->lastChange().isEverything() ? 1 : 0; });

    QVERIFY(waitForWorker(*runtime));
    QVERIFY(QTest::qWaitFor([&] { return entrySaved.has_value(); }, 20000));
    QCOMPARE(*entrySaved, true);
    QVERIFY(runtime->store());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    // Neither note is in the restored ledger; the entry made during the restore is.
    QCOMPARE(runtime->ledger().changes.size(), std::size_t(1));
    QCOMPARE(runtime->ledger().transactions.size(), before + 1);
    QCOMPARE(runtime->revision(), revision + 2);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(everythingChanges, 1);
    runtime->setErrorMessage({});
    QVERIFY2(runtime->statusMessage().startsWith("Restored the backup from "), qPrintable(runtime->statusMessage()));
    QVERIFY(runtime->statusMessage().contains(QRegularExpression("[A-Z][a-z]{2} \\d{1,2}, \\d{4} at \\d{1,2}:\\d{2} (AM|PM)\\.$")));
    // The replaced file is kept, and the state before the restore was backed up.
    QVERIFY(QFile::exists(fixture.dataFolder() + "/Mossbridge.replaced.sqlite"));
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
    // Saving goes on in the restored file, and a relaunch finds it there.
    copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "after the restore", fixture.now()), copy));
    runtime.reset();
    auto again = fixture.runtime();
    QVERIFY(again->ledger().undoLabel());
}

void RuntimeBackupTests::restoreSparesTheChosenBackupFromPruning_data() {
    // What is queued before the restore and makes a backup of its own first.
    QTest::addColumn<QString>("before");
    QTest::newRow("nothing: the restore's own backup") << QString();
    QTest::newRow("a hand-made entry") << QString("manual-entry");
    QTest::newRow("an import") << QString("before-import");
}

void RuntimeBackupTests::restoreSparesTheChosenBackupFromPruning() {
    QFETCH(QString, before);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());  // start from an empty folder
    // The chosen backup is the oldest of a full folder: the next backup made pushes it out of the newest 30.
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    for (int i = 1; i < LedgerRuntime::kBackupsKept; ++i) {
        fixture.advance(2);
        QVERIFY(backUpAndWait(*runtime));
    }
    QCOMPARE(backupCount(fixture.backupsFolder()), LedgerRuntime::kBackupsKept);
    const std::size_t chosenTransactions = runtime->ledger().transactions.size();

    fixture.advance(2);
    runtime->setStatusMessage({});
    // A write holds the queue, so that the change with its own backup is still waiting when the restore is asked.
    std::atomic<bool> release{!before.isEmpty() ? false : true};
    std::optional<bool> changeSaved;
    if (!before.isEmpty()) {
        LedgerEdit holding(QString(), LedgerEdit::keyedByRecords(), [&release](Ledger&) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return LedgerDelta();
        });
        holding.away = true;
        holding.quietWhenUnchanged = true;
        runtime->edit(std::move(holding));
        LedgerEdit change("the change", LedgerEdit::keyedByRecords(), mossbridge::testing::cashEntry(fixture.now()));
        change.away = true;
        change.backupFirst = before.toStdString();
        runtime->edit(std::move(change), nullptr, [&changeSaved](bool saved) { changeSaved = saved; });
    }
    runtime->restore(chosen);
    release = true;
    QVERIFY(QTest::qWaitFor([&] { return !runtime->isSaving() && !runtime->isRestoring(); }, 20000));
    QVERIFY(waitForWorker(*runtime));
    if (!before.isEmpty()) {
        QCOMPARE(changeSaved, std::optional<bool>(true));
        QCOMPARE(backupCount(fixture.backupsFolder(), before), 1);
    }
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QVERIFY2(runtime->statusMessage().startsWith("Restored the backup from "), qPrintable(runtime->statusMessage()));
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
    // The chosen household is in place: the change made before the restore is not in it.
    QCOMPARE(runtime->ledger().transactions.size(), chosenTransactions);
    // Once restored, the chosen file is an ordinary backup again, pruned like the others.
    fixture.advance(2);
    QVERIFY(backUpAndWait(*runtime));
    QVERIFY(!QFile::exists(QString::fromStdString(chosen.url.string())));
}

void RuntimeBackupTests::damagedBackupReopensTheFileInPlace() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "keep me", fixture.now()), copy));

    QDir().mkpath(fixture.backupsFolder());
    const QString damaged = fixture.backupsFolder() + "/Mossbridge-2026-03-01-000000-manual.sqlite";
    mossbridge::testing::writeFile(damaged.toStdString(), "this is not a database");
    const BackupManager::Info info = newest(fixture, "manual");
    const int revision = runtime->revision();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);

    runtime->restore(info);
    QVERIFY(waitForWorker(*runtime));
    // The backup is named as the backups list shows it.
    const QString named = "the backup of " + DateTimeText::dateAndTime(info.date, runtime->timeZoneID());
    QCOMPARE(runtime->errorMessage(), "Mossbridge couldn't restore " + named +
                                          ", and your data is as it was, as is that backup: " + named +
                                          " is damaged or isn't a Mossbridge backup. Choose another backup, then try "
                                          "again.");
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY(runtime->store());
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(changed.count(), 1);
    QVERIFY(runtime->ledger().undoLabel());  // the note is still there
    QVERIFY(!QFile::exists(fixture.dataFolder() + "/Mossbridge.replaced.sqlite"));
}

void RuntimeBackupTests::restoreRefusedAfterItsBackupIsInPlaceSaysRestored_data() {
    QTest::addColumn<bool>("fromThenOn");
    QTest::newRow("that sync refused") << false;
    QTest::newRow("every file step refused from then on") << true;
}

void RuntimeBackupTests::restoreRefusedAfterItsBackupIsInPlaceSaysRestored() {
    QFETCH(bool, fromThenOn);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    const Ledger backedUp = runtime->ledger();
    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "after the backup", fixture.now()), copy));
    const Ledger before = runtime->ledger();
    fixture.advance(10);
    runtime->setStatusMessage({});

    {
        RefusedAfterRename disk(fixture.dataFile(), fromThenOn);
        runtime->restore(chosen);
        QVERIFY(waitForWorker(*runtime));
        QVERIFY2(RefusedAfterRename::refused > 0, "the restore made no folder sync after putting the backup in place");
    }
    // The backup is in place: the window shows it, the strip says so, and nothing says the data is as it was.
    QVERIFY2(runtime->statusMessage().startsWith("Restored the backup from "), qPrintable(runtime->errorMessage()));
    QVERIFY2(!runtime->errorMessage().contains("as it was"), qPrintable(runtime->errorMessage()));
    QVERIFY(runtime->store());
    QVERIFY(mossbridge::testing::asSeen(runtime->ledger()) == mossbridge::testing::asSeen(backedUp));
    // A start reads the backup too; the ledger left behind is in the replaced file, which the next restore can bring.
    runtime.reset();
    auto again = fixture.runtime();
    QVERIFY(mossbridge::testing::asSeen(again->ledger()) == mossbridge::testing::asSeen(backedUp));
    const Ledger replaced =
        ledgerIn(BackupManager::replacedFile(fixture.dataFile().toStdString()), fixture.now());
    QVERIFY(mossbridge::testing::asSeen(replaced) == mossbridge::testing::asSeen(before));
}

void RuntimeBackupTests::backupTheDiskWontLetBeReadIsNotCalledDamaged() {
    AppFixture fixture;
    BackupManager::Info chosen;
    {
        auto runtime = fixture.runtimeWithDemoLedger();
        QVERIFY(backUpAndWait(*runtime));
        chosen = newest(fixture, "manual");
    }
    // A data file that does not open: the restore makes no backup of it first, and its first step reads the backup.
    const std::string garbage = "this is not a database, but it is all the user has";
    mossbridge::testing::writeFile(fixture.dataFile().toStdString(), garbage);
    QFile::remove(fixture.dataFile() + "-wal");
    QFile::remove(fixture.dataFile() + "-shm");
    mossbridge::testing::FaultyVFS disk;
    auto runtime = fixture.runtime();
    QVERIFY(!runtime->store());
    runtime->setErrorMessage({});

    mossbridge::testing::refuseOperations(mossbridge::testing::kEveryOperation);
    disk.failAt(1, /*sticky=*/true);
    runtime->restore(chosen);
    QVERIFY(waitForWorker(*runtime));
    QVERIFY(disk.tripped());
    disk.disarm();
    const QString bar = runtime->errorMessage();
    const QString named = "the backup of " + DateTimeText::dateAndTime(chosen.date, runtime->timeZoneID());
    QVERIFY2(bar.startsWith("Mossbridge couldn't restore " + named +
                            ", and your data is as it was, as is that backup: the disk refused to let it read " + named +
                            ". Check that the disk is connected, then try again."),
             qPrintable(bar));
    QVERIFY2(!bar.contains("damaged"), qPrintable(bar));
    QVERIFY(runtime->statusMessage().isEmpty());
    // Nothing was touched: the file in place is the user's, and the backup is whole.
    QCOMPARE(mossbridge::testing::readFile(fixture.dataFile().toStdString()), garbage);
    QVERIFY(LedgerStore::verify(chosen.url));
}

void RuntimeBackupTests::backupFailuresSayPlainlyWhatBecameOfTheData() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());  // the daily backup is due
    mossbridge::testing::FaultyVFS disk;
    // Every write of the copy refused: the daily backup at the opening, then "Back Up Now".
    disk.failAt(1, /*sticky=*/true);
    auto runtime = fixture.runtime();
    QVERIFY(runtime->store());
    QVERIFY(disk.tripped());
    QCOMPARE(runtime->errorMessage(),
             QString("Mossbridge couldn't make its daily backup: the disk refused to let it write to the new backup. "
                     "Your data is saved and isn't affected. Check that the disk is connected and not full or "
                     "read-only; Mossbridge tries the backup again the next time it opens."));
    runtime->setErrorMessage({});
    QVERIFY(backUpAndWait(*runtime));
    QCOMPARE(runtime->errorMessage(),
             QString("Mossbridge couldn't make the backup: the disk refused to let it write to the new backup. Your "
                     "data is saved and isn't affected. Check that the disk is connected and not full or read-only, "
                     "then try again."));
    disk.disarm();
    QCOMPARE(backupCount(fixture.backupsFolder()), 0);
    // As the sentences say, the data is as it was.
    runtime.reset();
    QCOMPARE(fixture.runtime()->ledger().transactions.size(), fixture.demoLedger().transactions.size());
}

void RuntimeBackupTests::safetyBackupFailureAgreesWithTheChangeItNames_data() {
    // The verb follows the number the name was made with, never what its last words look like.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("plural");
    QTest::addColumn<QString>("verb");
    QTest::newRow("one thing") << QString("the cash transaction") << false << QString("wasn't");
    QTest::newRow("a plural") << QString("the tidied merchant names") << true << QString("weren't");
    QTest::newRow("one thing after a name that reads as a plural")
        << QString("On-Device AI's suggestion for Walgreens") << false << QString("wasn't");
    QTest::newRow("one thing after a name with and")
        << QString("On-Device AI's suggestion for Barnes and Noble") << false << QString("wasn't");
    QTest::newRow("two things") << QString("the account name and last 4") << true << QString("weren't");
}

void RuntimeBackupTests::safetyBackupFailureAgreesWithTheChangeItNames() {
    QFETCH(QString, what);
    QFETCH(bool, plural);
    QFETCH(QString, verb);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    mossbridge::testing::writeFile(fixture.backupsFolder().toStdString(), "not a folder");
    std::optional<bool> saved;
    runtime->commitEntry(what, "sheet", mossbridge::testing::cashEntry(fixture.now()), nullptr,
                         [&saved](bool ok) { saved = ok; }, plural);
    QVERIFY(QTest::qWaitFor([&saved] { return saved.has_value(); }, 20000));
    QCOMPARE(*saved, false);
    const QString expected = "Mossbridge couldn't make its safety backup, so " + what + " " + verb + " saved: ";
    QVERIFY2(runtime->errorMessage().startsWith(expected), qPrintable(runtime->errorMessage()));
}

void RuntimeBackupTests::failedBeforeRestoreBackupRestoresNothing() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(backUpAndWait(*runtime));
    // The chosen backup lies outside the backup folder, which then cannot take the "before-restore" backup.
    const QString chosenCopy = fixture.folder() + "/chosen.sqlite";
    QVERIFY(QFile::copy(QString::fromStdString(newest(fixture, "manual").url.string()), chosenCopy));
    BackupManager::Info chosen = newest(fixture, "manual");
    chosen.url = chosenCopy.toStdString();
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    mossbridge::testing::writeFile(fixture.backupsFolder().toStdString(), "not a folder");

    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "keep me", fixture.now()), copy));
    const int revision = runtime->revision();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    runtime->setStatusMessage({});

    runtime->restore(chosen);
    QVERIFY(waitForWorker(*runtime));
    QCOMPARE(runtime->errorMessage(),
             "Mossbridge couldn't restore the backup of " + DateTimeText::dateAndTime(chosen.date, runtime->timeZoneID()) +
                 ", and your data is as it was, as is that backup: it couldn't first back up your data as it is now: a "
                 "file is in the place of its backups folder. Move that file out of the way, then try again.");
    QVERIFY(runtime->statusMessage().isEmpty());
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    QVERIFY(runtime->store());
    QVERIFY(!QFile::exists(fixture.dataFolder() + "/Mossbridge.replaced.sqlite"));
    // The same file goes on taking saves.
    copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "and me", fixture.now()), copy));
    runtime.reset();
    QVERIFY(fixture.runtime()->ledger().undoLabel());
}

void RuntimeBackupTests::restoreWhoseFileDoesNotReopenSaysSoAndShowsNoOtherLedger() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    // Sound SQLite with a records table, so the restore accepts it, but without the column the ledger is read from.
    mossbridge::testing::executeSQL(chosen.url, "DROP TABLE records; CREATE TABLE records(kind TEXT, id TEXT)");
    fixture.advance(10);
    runtime->setStatusMessage({});

    runtime->restore(chosen);
    QVERIFY(waitForWorker(*runtime));
    QVERIFY(!runtime->store());
    // The backup is in place, and a start can't read it either: the bar says so and what to do; the window shows no
    // ledger rather than the one the file no longer holds.
    QVERIFY2(runtime->statusMessage().startsWith("Restored the backup from "), qPrintable(runtime->statusMessage()));
    QVERIFY2(runtime->errorMessage().startsWith(
                 "Mossbridge restored the backup of " + DateTimeText::dateAndTime(chosen.date, runtime->timeZoneID()) +
                 ", but can't read the restored data file ("),
             qPrintable(runtime->errorMessage()));
    QVERIFY2(runtime->errorMessage().contains("Restore another backup from Settings"), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().transactions.size(), std::size_t{0});
    // Every later save is refused; the file replaced by the restore is still there to recover.
    Ledger copy = runtime->ledger();
    QVERIFY(!saveCopy(*runtime, noted(copy, "refused", fixture.now()), copy));
    QVERIFY2(runtime->errorMessage().endsWith("Mossbridge can't save changes because its data file couldn't be opened."),
             qPrintable(runtime->errorMessage()));
    QVERIFY(mossbridge::testing::quickCheckPasses(
        (fixture.dataFolder() + "/Mossbridge.replaced.sqlite").toStdString()));
}

void RuntimeBackupTests::unopenableDataFileIsReplacedByTheBackupAndKept() {
    AppFixture fixture;
    BackupManager::Info chosen;
    {
        auto runtime = fixture.runtimeWithDemoLedger();
        QVERIFY(backUpAndWait(*runtime));
        chosen = newest(fixture, "manual");
    }
    const std::string garbage = "this is not a database, but it is all the user has";
    mossbridge::testing::writeFile(fixture.dataFile().toStdString(), garbage);
    QFile::remove(fixture.dataFile() + "-wal");
    QFile::remove(fixture.dataFile() + "-shm");
    auto runtime = fixture.runtime();
    QVERIFY(!runtime->store());
    QVERIFY(!runtime->errorMessage().isEmpty());
    const int revision = runtime->revision();

    fixture.advance(10);
    runtime->restore(chosen);
    QVERIFY(waitForWorker(*runtime));
    QVERIFY(runtime->store());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QVERIFY(runtime->statusMessage().startsWith("Restored the backup from "));
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(runtime->ledger().transactions.size(), fixture.demoLedger().transactions.size());
    // The file that could not be opened gets no backup, and is kept as it was.
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 0);
    QCOMPARE(mossbridge::testing::readFile(BackupManager::replacedFile(fixture.dataFile().toStdString())), garbage);
}

void RuntimeBackupTests::backupAndRestoreNeverOverlap() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    const int manual = backupCount(fixture.backupsFolder(), "manual");
    fixture.advance(10);

    runtime->backUpNow();
    runtime->restore(chosen);
    QCOMPARE(runtime->errorMessage(), kBackingUp);
    QVERIFY(!runtime->isRestoring());
    QVERIFY(waitForWorker(*runtime));
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 0);
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual"), manual + 1);

    runtime->setErrorMessage({});
    fixture.advance(10);
    runtime->restore(chosen);
    runtime->backUpNow();
    // The busy line names the backup being restored, as the backups list shows it.
    const QString restoring = "Mossbridge is restoring the backup of " +
                              DateTimeText::dateAndTime(chosen.date, runtime->timeZoneID()) +
                              ". Try again in a moment.";
    QCOMPARE(runtime->errorMessage(), restoring);
    QVERIFY(!runtime->isBackingUp());
    runtime->restore(chosen);  // a second restore while the first runs is refused the same way
    runtime->setErrorMessage({});
    QVERIFY(waitForWorker(*runtime));
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual"), manual + 1);
    QVERIFY(runtime->statusMessage().startsWith("Restored the backup from "));
}

void RuntimeBackupTests::quittingDuringBackUpNowLeavesNoPartialFile() {
    AppFixture fixture;
    auto runtime = runtimeWithKeptLines(fixture);
    const int before = backupCount(fixture.backupsFolder());

    runtime->backUpNow();
    const bool sawCopy = QTest::qWaitFor([&] { return !leftovers(fixture).isEmpty() || !runtime->isBackingUp(); },
                                         20000) &&
                         runtime->isBackingUp();
    QVERIFY2(sawCopy, "the backup was over before it could be interrupted");
    runtime.reset();  // the application quits

    QVERIFY2(leftovers(fixture).isEmpty(), qPrintable(leftovers(fixture).join(", ")));
    QCOMPARE(backupCount(fixture.backupsFolder()), before);
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeBackupTests::quittingDuringARestoreLeavesAWholeDataFile() {
    AppFixture fixture;
    auto runtime = runtimeWithKeptLines(fixture);
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    Ledger copy = runtime->ledger();
    QVERIFY(saveCopy(*runtime, noted(copy, "before the restore", fixture.now()), copy));
    fixture.advance(10);

    // Quit at the first sign of the restore's file work: its backup copy, or its copy into place.
    runtime->restore(chosen);
    QVERIFY(QTest::qWaitFor([&] { return !leftovers(fixture).isEmpty() || !runtime->isRestoring(); }, 20000));
    runtime.reset();

    // No partial file, and a data file that opens whole: the old one (with the note) or the restored one.
    QVERIFY2(leftovers(fixture).isEmpty(), qPrintable(leftovers(fixture).join(", ")));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
    auto again = fixture.runtime();
    QVERIFY(again->store());
    QVERIFY2(again->errorMessage().isEmpty(), qPrintable(again->errorMessage()));
    QCOMPARE(again->ledger().transactions.size(), fixture.demoLedger().transactions.size());
}

void RuntimeBackupTests::editsAfterARestoreAndDuringBackUpNowAreStoredAndBackupsWhole() {
    AppFixture fixture;
    auto runtime = runtimeWithKeptLines(fixture);
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    const std::size_t before = runtime->ledger().transactions.size();

    // A note saved right after the restore handed over, while the full check of the restored file may still run.
    fixture.advance(60);
    runtime->restore(chosen);
    QVERIFY(QTest::qWaitFor([&] { return !runtime->isRestoring(); }, 20000));
    std::optional<bool> noteSaved;
    runtime->edit(noteOnTransaction(0, "after the restore", fixture.now()), nullptr, [&](bool saved) { noteSaved = saved; });
    QVERIFY(QTest::qWaitFor([&] { return noteSaved.has_value(); }, 20000));
    QCOMPARE(*noteSaved, true);
    QVERIFY(waitForWorker(*runtime));

    // A cash entry saved while "Back Up Now" is still copying: it waits for the copy on its own thread.
    fixture.advance(60);
    runtime->backUpNow();
    QVERIFY(QTest::qWaitFor([&] { return !leftovers(fixture).isEmpty() || !runtime->isBackingUp(); }, 20000));
    std::optional<bool> entrySaved;
    runtime->commitEntry("the cash transaction", "sheet", mossbridge::testing::cashEntry(fixture.now()), nullptr,
                         [&](bool saved) { entrySaved = saved; });
    QVERIFY(QTest::qWaitFor([&] { return entrySaved.has_value(); }, 20000));
    QCOMPARE(*entrySaved, true);
    QVERIFY(waitForWorker(*runtime));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    runtime.reset();

    // Both are in the data file, and every backup is whole.
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().transactions.size(), before + 1);
    QVERIFY(hasNote(again->ledger(), "after the restore"));
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual-entry"), 1);
    QCOMPARE(backupCount(fixture.backupsFolder(), "manual"), 2);
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
    QVERIFY2(leftovers(fixture).isEmpty(), qPrintable(leftovers(fixture).join(", ")));
    for (const BackupManager::Info& backup : again->backups().list()) {
        QVERIFY2(LedgerStore::verify(backup.url), backup.url.c_str());
    }
}

void RuntimeBackupTests::quittingDuringARestoreAnswersTheEditsBehindIt_data() {
    QTest::addColumn<bool>("behindAnAwayWrite");
    QTest::newRow("restore under way") << false;
    QTest::newRow("restore waiting behind an away write") << true;
}

void RuntimeBackupTests::quittingDuringARestoreAnswersTheEditsBehindIt() {
    QFETCH(bool, behindAnAwayWrite);
    AppFixture fixture;
    auto runtime = runtimeWithKeptLines(fixture);
    QVERIFY(backUpAndWait(*runtime));
    const BackupManager::Info chosen = newest(fixture, "manual");
    const std::size_t before = runtime->ledger().transactions.size();
    QCOMPARE(mossbridge::testing::waitForOutcome(*runtime, noteOnTransaction(0, "taken away by the restore",
                                                                              fixture.now())),
             true);
    fixture.advance(10);

    std::vector<bool> answers;
    const auto record = [&answers](bool saved) { answers.push_back(saved); };
    if (behindAnAwayWrite) {
        LedgerEdit slow = noteOnTransaction(1, "before the restore", fixture.now(), true);
        slow.body = [inner = slow.body](Ledger& ledger) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return inner(ledger);
        };
        runtime->edit(std::move(slow), nullptr, record);
    }
    runtime->restore(chosen);
    // Edits of every kind wait behind it: one for the window, one for a thread of its own, a hand-made entry.
    runtime->edit(noteOnTransaction(2, "after the restore", fixture.now()), nullptr, record);
    runtime->edit(noteOnTransaction(3, "away, after the restore", fixture.now(), true), nullptr, record);
    runtime->commitEntry("the cash transaction", "sheet", mossbridge::testing::cashEntry(fixture.now()), nullptr,
                         record);
    if (!behindAnAwayWrite) {
        QVERIFY(QTest::qWaitFor([&] { return !leftovers(fixture).isEmpty() || !runtime->isRestoring(); }, 20000));
    }
    QVERIFY(runtime->isSaving());
    runtime.reset();  // the application is told to quit (the session ends)

    // Every edit was answered, once; the restore was carried out and the edits were written over it.
    QCOMPARE(answers, std::vector<bool>(behindAnAwayWrite ? 4 : 3, true));
    QVERIFY2(leftovers(fixture).isEmpty(), qPrintable(leftovers(fixture).join(", ")));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
    auto again = fixture.runtime();
    QVERIFY2(again->errorMessage().isEmpty(), qPrintable(again->errorMessage()));
    QVERIFY(!hasNote(again->ledger(), "taken away by the restore"));
    QVERIFY(!hasNote(again->ledger(), "before the restore"));
    QVERIFY(hasNote(again->ledger(), "after the restore"));
    QVERIFY(hasNote(again->ledger(), "away, after the restore"));
    QCOMPARE(again->ledger().transactions.size(), before + 1);
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
}

QTEST_MAIN(RuntimeBackupTests)
#include "RuntimeBackupTests.moc"
