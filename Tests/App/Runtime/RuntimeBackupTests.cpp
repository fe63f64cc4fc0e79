// Backups and restore through the runtime: the texts the user reads and what is on disk afterwards.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::backupCount;

namespace {

BackupManager::Info newest(const AppFixture& fixture, const std::string& reason) {
    for (const BackupManager::Info& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
        if (info.reason == reason) return info;
    }
    return {};
}

LedgerDelta noted(Ledger& ledger, const std::string& note, Date now) {
    return mossbridge::testing::addNote(ledger, note, now);
}

}  // namespace

class RuntimeBackupTests : public QObject {
    Q_OBJECT

private slots:
    void backUpNowNamesTheFile();
    void safetyBackupFailureStopsTheImport();
    void restoreBringsBackTheChosenBackup();
    void restoreSparesTheChosenBackupFromPruning();
    void damagedBackupReopensTheFileInPlace();
    void restoreWhoseFileDoesNotReopenSaysNoSuccess();
};

void RuntimeBackupTests::backUpNowNamesTheFile() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    runtime->backUpNow();
    const BackupManager::Info made = newest(fixture, "manual");
    QVERIFY(!made.url.empty());
    QCOMPARE(runtime->statusMessage(), "Backed up to " + QString::fromStdString(made.url.filename().string()) + ".");
    QVERIFY(mossbridge::testing::quickCheckPasses(made.url));
}

void RuntimeBackupTests::safetyBackupFailureStopsTheImport() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(runtime->backUpBeforeImport());
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-import"), 1);

    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    mossbridge::testing::writeFile(fixture.backupsFolder().toStdString(), "not a folder");
    QVERIFY(!runtime->backUpBeforeImport());
    QVERIFY2(runtime->errorMessage().startsWith(
                 "Mossbridge couldn't make its safety backup, so nothing was imported: "),
             qPrintable(runtime->errorMessage()));

    runtime->setErrorMessage({});
    runtime->backUpNow();
    QVERIFY(!runtime->errorMessage().isEmpty());
    QVERIFY(runtime->statusMessage().isEmpty());
}

void RuntimeBackupTests::restoreBringsBackTheChosenBackup() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    runtime->backUpNow();
    const BackupManager::Info chosen = newest(fixture, "manual");

    fixture.advance(60);
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = noted(copy, "after the backup", fixture.now());
    QVERIFY(runtime->save(delta, copy));
    QVERIFY(runtime->ledger().undoLabel());
    const int revision = runtime->revision();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);

    fixture.advance(60);
    runtime->restore(chosen);
    QVERIFY(runtime->store());
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(!runtime->ledger().undoLabel());
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(changed.count(), 1);
    QVERIFY2(runtime->statusMessage().startsWith("Restored the backup from "), qPrintable(runtime->statusMessage()));
    QVERIFY(runtime->statusMessage().contains(QRegularExpression("[A-Z][a-z]{2} \\d{1,2}, \\d{4} at \\d{1,2}:\\d{2} (AM|PM)\\.$")));
    // The replaced file is kept, and the state before the restore was backed up.
    QVERIFY(QFile::exists(fixture.dataFolder() + "/Mossbridge.replaced.sqlite"));
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
    // Saving goes on in the restored file.
    copy = runtime->ledger();
    const LedgerDelta again = noted(copy, "after the restore", fixture.now());
    QVERIFY(runtime->save(again, copy));
}

void RuntimeBackupTests::restoreSparesTheChosenBackupFromPruning() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());  // start from an empty folder
    // The chosen backup is the oldest of a full folder: the "before-restore" backup pushes it out of the newest 30.
    runtime->backUpNow();
    const BackupManager::Info chosen = newest(fixture, "manual");
    for (int i = 1; i < LedgerRuntime::kBackupsKept; ++i) {
        fixture.advance(2);
        runtime->backUpNow();
    }
    QCOMPARE(backupCount(fixture.backupsFolder()), LedgerRuntime::kBackupsKept);

    fixture.advance(2);
    runtime->setStatusMessage({});
    runtime->restore(chosen);
    QVERIFY2(runtime->statusMessage().startsWith("Restored the backup from "), qPrintable(runtime->errorMessage()));
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
}

void RuntimeBackupTests::damagedBackupReopensTheFileInPlace() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = noted(copy, "keep me", fixture.now());
    QVERIFY(runtime->save(delta, copy));

    QDir().mkpath(fixture.backupsFolder());
    const QString damaged = fixture.backupsFolder() + "/Mossbridge-2026-03-01-000000-manual.sqlite";
    mossbridge::testing::writeFile(damaged.toStdString(), "this is not a database");
    const BackupManager::Info info = newest(fixture, "manual");
    const int revision = runtime->revision();

    runtime->restore(info);
    QCOMPARE(runtime->errorMessage(), QString("Mossbridge couldn't open its data file: The backup file is damaged or "
                                              "isn't an Mossbridge backup."));
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY(runtime->store());
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY(runtime->ledger().undoLabel());  // the note is still there
}

void RuntimeBackupTests::restoreWhoseFileDoesNotReopenSaysNoSuccess() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    runtime->backUpNow();
    const BackupManager::Info chosen = newest(fixture, "manual");
    // Sound SQLite with a records table, so the restore accepts it, but without the column the ledger is read from.
    mossbridge::testing::executeSQL(chosen.url, "DROP TABLE records; CREATE TABLE records(kind TEXT, id TEXT)");
    fixture.advance(10);
    runtime->setStatusMessage({});

    runtime->restore(chosen);
    QVERIFY(!runtime->store());
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY(!runtime->errorMessage().isEmpty());
    // Every later save is refused; the file replaced by the restore is still there to recover.
    Ledger copy = runtime->ledger();
    const LedgerDelta delta = noted(copy, "refused", fixture.now());
    QVERIFY(!runtime->save(delta, copy));
    QCOMPARE(runtime->errorMessage(),
             QString("Mossbridge can't save changes because its data file couldn't be opened."));
    QVERIFY(mossbridge::testing::quickCheckPasses(
        (fixture.dataFolder() + "/Mossbridge.replaced.sqlite").toStdString()));
}

QTEST_MAIN(RuntimeBackupTests)
#include "RuntimeBackupTests.moc"
