// Opening the data file through the runtime: a file damaged in a way the quick check at opening does not see is
// found by the full check after the load, takes no save and no backup, and is left by restoring a backup. Opened in
// the background (as the application does), the ledger is handed over in one step, and the daily backup that
// follows on the worker reports its failure and leaves no partial file when the runtime goes mid-copy.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <optional>
#include <string>

#include "AppTestSupport.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/Sidebar.h"
#include "Updates/UpdateController.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::backUpBeforeImport;
using mossbridge::testing::saveCopy;
using mossbridge::testing::backupCount;

namespace {

const QString kDamaged =
    "Mossbridge found its data file damaged, so it saves nothing to it. Restore a backup from Settings, Data & Backups.";

// Moves the transaction with the lowest id out of key order, in place: the file still passes the quick check.
void moveARowOutOfKeyOrder(const AppFixture& fixture) {
    const std::string file = fixture.dataFile().toStdString();
    const std::optional<std::string> lowest = mossbridge::testing::querySQL(
        file, "SELECT id FROM records WHERE kind = 'transaction' ORDER BY id LIMIT 1");
    QVERIFY(lowest);
    std::string bytes = mossbridge::testing::readFile(file);
    const std::size_t at = bytes.find("transaction" + *lowest);
    QVERIFY(at != std::string::npos);
    bytes.replace(at + std::string("transaction").size(), 8, "FFFFFFFF");
    mossbridge::testing::writeFile(file, bytes);
    QVERIFY(mossbridge::testing::quickCheckPasses(file));
}

const QString kStillOpening = "Mossbridge is still opening its data file. Try again in a moment.";

std::unique_ptr<LedgerRuntime> backgroundRuntime(const AppFixture& fixture) {
    RuntimeOptions options = fixture.options();
    options.openInBackground = true;
    return std::make_unique<LedgerRuntime>(options);
}

// Waits (with a bound) until the runtime's loading and the work after it are over.
bool settle(LedgerRuntime& runtime) {
    return QTest::qWaitFor([&] { return !runtime.isLoading() && !runtime.isCheckingOrBackingUp(); }, 20000);
}

// Backup files being written now.
QStringList partialBackups(const AppFixture& fixture) {
    return QDir(fixture.backupsFolder()).entryList({".backup-in-progress-*"}, QDir::Files | QDir::Hidden);
}

}  // namespace

class RuntimeOpeningTests : public QObject {
    Q_OBJECT

private slots:
    void damagedFileTakesNoSaveAndNoBackupAndRestoreIsTheWayOut();
    void backgroundOpeningHandsTheLedgerOverInOneStep();
    void backgroundOpeningOfADamagedFileSaysSo();
    void failedBackgroundBackupShowsItsSentence();
    void quittingDuringTheBackgroundBackupLeavesNoPartialBackup();
    void windowShowsAQuietLoadingLineUntilTheLedgerIsHandedOver();
};

void RuntimeOpeningTests::damagedFileTakesNoSaveAndNoBackupAndRestoreIsTheWayOut() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    QCOMPARE(backupCount(fixture.backupsFolder(), "daily"), 1);
    moveARowOutOfKeyOrder(fixture);
    const std::string damagedBytes = mossbridge::testing::readFile(fixture.dataFile().toStdString());

    fixture.advance(2 * 86400.0);  // a daily backup is due
    auto runtime = fixture.runtime();
    QVERIFY(runtime->store());
    QVERIFY(runtime->store()->isDamaged());
    QVERIFY2(runtime->errorMessage().endsWith(kDamaged), qPrintable(runtime->errorMessage()));
    QCOMPARE(backupCount(fixture.backupsFolder(), "daily"), 1);

    runtime->setErrorMessage({});
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = mossbridge::testing::addNote(copy, "lost?", fixture.now());
    const int revision = runtime->revision();
    QVERIFY(!saveCopy(*runtime, delta, copy));
    // The change is named, with the way out.
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the change: the data file is damaged. "
                                                "Restore a backup"),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->revision(), revision);
    runtime->setErrorMessage({});
    runtime->backUpNow();
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    // "Back Up Now" says that its backup failed, and the way out.
    QCOMPARE(runtime->errorMessage(), QString("Mossbridge couldn't make the backup: the data file is damaged. Restore a "
                                              "backup from Settings, Data & Backups."));
    QVERIFY(!QDir(fixture.backupsFolder()).entryList({"*manual*"}, QDir::Files).size());
    QVERIFY(!backUpBeforeImport(*runtime));
    runtime->setErrorMessage({});

    // The way out: the backup from before the damage. The damaged file is kept beside it, as it was.
    const BackupManager::Info good = runtime->backups().list().front();
    runtime->restore(good);
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QVERIFY(runtime->store());
    QVERIFY(!runtime->store()->isDamaged());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().transactions.size(), fixture.demoLedger().transactions.size());
    QCOMPARE(mossbridge::testing::readFile(
                 BackupManager::replacedFile(fixture.dataFile().toStdString())),
             damagedBytes);
    Ledger again = runtime->ledger();
    QVERIFY(saveCopy(*runtime, mossbridge::testing::addNote(again, "kept", fixture.now()), again));
}

void RuntimeOpeningTests::backgroundOpeningHandsTheLedgerOverInOneStep() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    const std::size_t transactions = fixture.demoLedger().transactions.size();

    auto runtime = backgroundRuntime(fixture);
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    QSignalSpy loading(runtime.get(), &LedgerRuntime::loadingChanged);
    // The full check has answered by the hand-over, so a save made at once does not wait for it on the window.
    bool checkedWhenHandedOver = false;
    QObject::connect(runtime.get(), &LedgerRuntime::loadingChanged, runtime.get(), [&](bool stillLoading) {
        if (!stillLoading) checkedWhenHandedOver = runtime->store() && runtime->store()->checkAnswered();
    });
    // Nothing of the household is shown before it is whole, and nothing is saved over it meanwhile.
    QVERIFY(runtime->isLoading());
    QCOMPARE(runtime->revision(), 0);
    QVERIFY(!runtime->store());
    Ledger copy = runtime->ledger();
    const LedgerDelta early = copy.updateSettings([](LedgerSettings& settings) { settings.keepSourceText = false; });
    QVERIFY(!saveCopy(*runtime, early, copy));
    QCOMPARE(runtime->errorMessage(), kStillOpening);
    QVERIFY(!backUpBeforeImport(*runtime));
    runtime->setErrorMessage({});

    QVERIFY(settle(*runtime));
    QCOMPARE(loading.count(), 1);
    QCOMPARE(loading.first().first().toBool(), false);
    QVERIFY(checkedWhenHandedOver);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(runtime->revision(), 1);
    QVERIFY(runtime->store());
    QCOMPARE(runtime->ledger().transactions.size(), transactions);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    // The daily backup followed on the worker: one whole, openable ledger.
    const auto made = runtime->backups().list();
    QCOMPARE(made.size(), std::size_t(1));
    QCOMPARE(made.front().reason, std::string("daily"));
    QVERIFY(LedgerStore::verify(made.front().url));
    {
        LedgerStore backup(made.front().url, fixture.now());
        QCOMPARE(backup.load().transactions.size(), transactions);
    }
    QVERIFY(partialBackups(fixture).isEmpty());

    Ledger edited = runtime->ledger();
    QVERIFY(saveCopy(*runtime, mossbridge::testing::addNote(edited, "after the load", fixture.now()), edited));
}

void RuntimeOpeningTests::backgroundOpeningOfADamagedFileSaysSo() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    moveARowOutOfKeyOrder(fixture);
    fixture.advance(2 * 86400.0);
    auto runtime = backgroundRuntime(fixture);
    QVERIFY(settle(*runtime));
    QVERIFY2(runtime->errorMessage().endsWith(kDamaged), qPrintable(runtime->errorMessage()));
    QCOMPARE(backupCount(fixture.backupsFolder(), "daily"), 1);
    Ledger copy = runtime->ledger();
    QVERIFY(!saveCopy(*runtime, mossbridge::testing::addNote(copy, "lost?", fixture.now()), copy));
    // The failed change joins the line of the damage, which stays, with the damage and the way out in its sentence.
    QVERIFY2(runtime->errorMessage().endsWith("\nMossbridge couldn't save the change: the data file is damaged. "
                                              "Restore a backup from Settings, Data & Backups."),
             qPrintable(runtime->errorMessage()));
    QVERIFY2(runtime->errorMessage().startsWith(kDamaged), qPrintable(runtime->errorMessage()));
}

void RuntimeOpeningTests::failedBackgroundBackupShowsItsSentence() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    QFile blocker(fixture.backupsFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    auto runtime = backgroundRuntime(fixture);
    QVERIFY(settle(*runtime));
    QVERIFY(runtime->store());
    QCOMPARE(runtime->revision(), 1);
    const QString prefix = "Mossbridge couldn't make its daily backup: ";
    QVERIFY2(runtime->errorMessage().startsWith(prefix), qPrintable(runtime->errorMessage()));
    QVERIFY(runtime->errorMessage().size() > prefix.size());
}

void RuntimeOpeningTests::quittingDuringTheBackgroundBackupLeavesNoPartialBackup() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    // Some 30 MB of kept lines, which the load does not read: the copy takes many steps.
    mossbridge::testing::executeSQL(
        fixture.dataFile().toStdString(),
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000) "
        "INSERT INTO source_lines (batch_id, line, text) SELECT 'FILL', i, hex(randomblob(1000)) FROM n");

    auto runtime = backgroundRuntime(fixture);
    bool sawCopy = false;
    // Ends once the copy is seen, or once the backup is over without it; the check below tells which.
    (void)QTest::qWaitFor(
        [&] {
            sawCopy = !partialBackups(fixture).isEmpty();
            return sawCopy || (!runtime->isLoading() && !runtime->isCheckingOrBackingUp());
        },
        20000);
    QVERIFY2(sawCopy, "the daily backup was over before it could be interrupted");
    runtime.reset();  // the application quits

    QVERIFY(partialBackups(fixture).isEmpty());
    QCOMPARE(backupCount(fixture.backupsFolder()), 0);
    // The data file is whole and opens again with its daily backup due.
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().transactions.size(), fixture.demoLedger().transactions.size());
    QCOMPARE(backupCount(fixture.backupsFolder(), "daily"), 1);
}

void RuntimeOpeningTests::windowShowsAQuietLoadingLineUntilTheLedgerIsHandedOver() {
    AppFixture fixture;
    { fixture.runtimeWithDemoLedger(); }
    auto runtime = backgroundRuntime(fixture);
    UpdateController updates(runtime.get());
    MainWindow window(*runtime, updates);
    window.show();
    // Up at once, with its sidebar, before the household is loaded; no screen is built on the empty ledger.
    QVERIFY(runtime->isLoading());
    QVERIFY(window.sidebar()->isVisible());
    QCOMPARE(window.currentScreen()->objectName(), QString("loadingPage"));
    testing::savePicture(window, "window-loading");

    QVERIFY(settle(*runtime));
    QVERIFY(window.currentScreen());
    QVERIFY(window.currentScreen()->objectName() != QString("loadingPage"));
    QCOMPARE(runtime->revision(), 1);
    testing::savePicture(window, "window-loaded");
}

QTEST_MAIN(RuntimeOpeningTests)
#include "RuntimeOpeningTests.moc"
