// Opening the data file through the runtime: a file damaged in a way the quick check at opening does not see is
// found by the full check after the load, takes no save and no backup, and is left by restoring a backup.

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <string>

#include "AppTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::backupCount;

namespace {

const QString kDamaged = "Mossbridge couldn't open its data file: The data file is damaged.";

// Moves the transaction with the lowest id out of key order, in place: the file still passes the quick check.
void moveARowOutOfKeyOrder(const AppFixture& fixture) {
    const std::string file = fixture.dataFile().toStdString();
    const Ledger ledger = fixture.demoLedger();
    std::vector<std::string> ids;
    for (const LedgerTransaction& transaction : ledger.transactions) ids.push_back(transaction.id.text());
    const std::string lowest = *std::min_element(ids.begin(), ids.end());
    std::string bytes = mossbridge::testing::readFile(file);
    const std::size_t at = bytes.find("transaction" + lowest);
    QVERIFY(at != std::string::npos);
    bytes.replace(at + std::string("transaction").size(), 8, "FFFFFFFF");
    mossbridge::testing::writeFile(file, bytes);
    QVERIFY(mossbridge::testing::quickCheckPasses(file));
}

}  // namespace

class RuntimeOpeningTests : public QObject {
    Q_OBJECT

private slots:
    void damagedFileTakesNoSaveAndNoBackupAndRestoreIsTheWayOut();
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
    QVERIFY(!runtime->save(delta, copy));
    QCOMPARE(runtime->errorMessage(), kDamaged);
    QCOMPARE(runtime->revision(), revision);
    runtime->backUpNow();
    QVERIFY(!QDir(fixture.backupsFolder()).entryList({"*manual*"}, QDir::Files).size());
    QVERIFY(!runtime->backUpBeforeImport());

    // The way out: the backup from before the damage. The damaged file is kept beside it, as it was.
    const BackupManager::Info good = runtime->backups().list().front();
    runtime->restore(good);
    QVERIFY(runtime->store());
    QVERIFY(!runtime->store()->isDamaged());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().transactions.size(), fixture.demoLedger().transactions.size());
    QCOMPARE(mossbridge::testing::readFile(
                 BackupManager::replacedFile(fixture.dataFile().toStdString())),
             damagedBytes);
    Ledger again = runtime->ledger();
    QVERIFY(runtime->save(mossbridge::testing::addNote(again, "kept", fixture.now()), again));
}

QTEST_MAIN(RuntimeOpeningTests)
#include "RuntimeOpeningTests.moc"
