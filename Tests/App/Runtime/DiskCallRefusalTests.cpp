// The disk refusing its calls where a disk does: the C library's read and pread (and write, pwrite, fsync, fdatasync,
// rename, link and fcntl's locks) answer EIO beneath SQLite's own file system and beneath the application's own copies,
// on one named file. Each kind of store work is told by the act the disk refused and the file it refused it on, as the
// user knows the file, with the advice for that act: a read, a sync, a rename or a lock is never told as a write, nor
// sent to check for a full or read-only disk, and a file the disk gave nothing of is never called damaged or "couldn't
// be read as expected". The file and the backup are whole throughout, and what a start then reads is what the window
// showed. Another program's lock on a file of the data folder is told as that program's, naming the file.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "LargeRemoval.h"
#include "CardExport.h"
#include "DiskCalls.h"
#include "LedgerAsSeen.h"
#include "OtherProgramLock.h"
#include "RoundShare.h"
#include "StoreTestSupport.h"
#include "TransactionsTestLedger.h"
#include "../Import/ImportTestSupport.h"
#include "Import/ImportModel.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "Transactions/SingleTransactionDetail.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::largeRemoval;
using mossbridge::testing::DiskCalls;
using mossbridge::testing::noteOnTransaction;
using mossbridge::testing::waitForWorker;

namespace {

namespace fs = std::filesystem;

enum class Work {
    opening,
    smallSave,
    largeSave,
    backUpNow,
    dailyBackup,
    safetyBackup,
    undoImportBackup,
    restore,
};

// The file whose calls the disk refuses.
enum class Refused {
    dataFile,      // the data file and its log
    newBackup,     // the copy a backup is making, read back to check it
    chosenBackup,  // the backup chosen for a restore
    restoringCopy, // a restore's copy of the chosen backup, before it is put in place
    backupsFolder, // the folder of the backups itself, whose names a sync keeps
    dataFolder,    // the data folder itself, whose names a restore's syncs keep
    dataFileAside, // the data file and its log, as a restore sets them aside under the replaced name
    decidedCopy,   // a restore's copy of the chosen backup once decided on, as it is put in place of the data file
    restoredFile,  // the data file, its log and the log's index once the restored copy is in place
};


std::optional<bool> editAndWait(LedgerRuntime& runtime, LedgerEdit change) {
    std::optional<bool> saved;
    runtime.edit(std::move(change), nullptr, [&saved](bool ok) { saved = ok; });
    return QTest::qWaitFor([&saved] { return saved.has_value(); }, 30000) ? saved : std::nullopt;
}

std::optional<BackupManager::Info> newest(const AppFixture& fixture, const std::string& reason) {
    for (const BackupManager::Info& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
        if (info.reason == reason) return info;
    }
    return std::nullopt;
}

// The reason a work's own backup carries in its name; empty when the work makes none of its own to be counted.
QString backupReasonOf(Work work) {
    switch (work) {
        case Work::backUpNow: return QStringLiteral("manual");
        case Work::dailyBackup: return QStringLiteral("daily");
        case Work::safetyBackup: return QStringLiteral("before-import");
        case Work::undoImportBackup: return QStringLiteral("before-undo-import");
        case Work::restore: return QStringLiteral("before-restore");
        default: return {};
    }
}

// The backups the folder lists of `reason`, two of one second ("-2") among them.
int listedBackups(const AppFixture& fixture, const QString& reason) {
    const QRegularExpression named("-" + QRegularExpression::escape(reason) + "(-\\d+)?\\.sqlite$");
    int count = 0;
    for (const BackupManager::Info& info : BackupManager(fixture.backupsFolder().toStdString(), 30).list()) {
        if (named.match(QString::fromStdString(info.url.filename().string())).hasMatch()) ++count;
    }
    return count;
}

// How many of a work's first calls on the file are refused one at a time.
constexpr std::int64_t kRefusedAlone = 8;

std::string canonical(const QString& path) {
    std::error_code error;
    return fs::weakly_canonical(fs::path(path.toStdString()), error).string();
}

// One household on a real data file, ready for one kind of work before the disk starts refusing.
struct Round {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::optional<BackupManager::Info> backup;
    std::optional<ImportBatch> imported;
    mossbridge::testing::SeenLedger before;
    // The ledger the chosen backup holds.
    mossbridge::testing::SeenLedger backedUp;

    QString backupNamed() const {
        return backup ? "the backup of " + DateTimeText::dateAndTime(backup->date, runtime->timeZoneID()) : QString();
    }

    bool addCardFile() {
        const QString path = fixture.folder() + "/inbox/Card.csv";
        mossbridge::testing::writeText(path, mossbridge::testing::cardRows(40));
        ImportModel& model = ImportModel::of(*runtime);
        model.add({path});
        if (!mossbridge::testing::waitIdle(model) || model.files().empty()) return false;
        model.setChoice(
            ImportFile::AccountChoice::existing(mossbridge::testing::firstCheckingAccount(runtime->ledger())),
            model.files().back().id);
        return mossbridge::testing::waitIdle(model) && model.totalToImport() > 0;
    }

    bool prepare(Work work) {
        const bool large = work == Work::largeSave || work == Work::undoImportBackup;
        runtime = large ? fixture.runtimeWithDemoLedger()
                        : fixture.runtimeWith(mossbridge::testing::TestHousehold::make());
        if (!waitForWorker(*runtime)) return false;
        switch (work) {
            case Work::smallSave:
            case Work::largeSave:
            case Work::restore:
                runtime->backUpNow();
                if (!waitForWorker(*runtime)) return false;
                backup = newest(fixture, "manual");
                if (!backup) return false;
                if (work == Work::restore) {
                    // The ledger differs from the backup, so that what a start reads tells which is in place.
                    backedUp = mossbridge::testing::asSeen(runtime->ledger());
                    if (editAndWait(*runtime, noteOnTransaction(0, "after the backup", fixture.now())) != true)
                        return false;
                    before = mossbridge::testing::asSeen(runtime->ledger());
                    return !(before == backedUp);
                }
                return true;
            case Work::undoImportBackup: {
                if (!addCardFile()) return false;
                ImportModel& model = ImportModel::of(*runtime);
                QSignalSpy finished(&model, &ImportModel::commitFinished);
                model.commit({});
                if (!finished.wait(30000) || !finished.front().front().toBool()) return false;
                for (const ImportBatch& batch : runtime->ledger().batches) imported = batch;
                return imported.has_value();
            }
            case Work::dailyBackup:
            case Work::opening:
                // Opened again as the work; the daily backup falls due when no backup is left.
                runtime.reset();
                return work == Work::opening || QDir(fixture.backupsFolder()).removeRecursively();
            default:
                return true;
        }
    }

    // Does the work with `arm` called as the disk is to start refusing; whether the window was told it was done.
    std::optional<bool> run(Work work, const std::function<void()>& arm) {
        if (runtime) runtime->setStatusMessage({});
        switch (work) {
            case Work::opening:
            case Work::dailyBackup:
                arm();
                runtime = fixture.runtime();
                if (!waitForWorker(*runtime)) return std::nullopt;
                return work == Work::opening ? runtime->store() != nullptr
                                             : mossbridge::testing::backupCount(fixture.backupsFolder(), "daily") > 0;
            case Work::smallSave:
            case Work::largeSave: {
                // Asked for behind a restore: the file put in place is read afresh by the save.
                const QMetaObject::Connection handedOver =
                    QObject::connect(runtime.get(), &LedgerRuntime::statusMessageChanged, [&arm](const QString& text) {
                        if (text.startsWith("Restored the backup from ")) arm();
                    });
                runtime->restore(*backup);
                std::optional<bool> saved = editAndWait(
                    *runtime, work == Work::smallSave ? noteOnTransaction(1, "a small save", fixture.now())
                                                      : largeRemoval(fixture.now(), 600));
                QObject::disconnect(handedOver);
                if (!waitForWorker(*runtime)) return std::nullopt;
                return saved;
            }
            case Work::backUpNow:
                arm();
                runtime->backUpNow();
                if (!waitForWorker(*runtime)) return std::nullopt;
                return runtime->statusMessage().startsWith("Backed up to ");
            case Work::safetyBackup:
                arm();
                return mossbridge::testing::backUpBeforeImport(*runtime);
            case Work::undoImportBackup: {
                arm();
                ImportModel& model = ImportModel::of(*runtime);
                model.undoImport(*imported);
                if (!QTest::qWaitFor([&] { return !model.isUndoing(imported->id); }, 30000)) return std::nullopt;
                return runtime->statusMessage().startsWith("Removed the import of ");
            }
            case Work::restore:
                arm();
                runtime->restore(*backup);
                if (!waitForWorker(*runtime)) return std::nullopt;
                return runtime->statusMessage().startsWith("Restored the backup from ");
        }
        return std::nullopt;
    }
};

// The files of `refused`, by the path the system gives for an open file (or a rename's first name).
DiskCalls::Files filesRefused(const Round& round, Refused refused) {
    const std::string dataFile = canonical(round.fixture.dataFile());
    switch (refused) {
        case Refused::dataFile:
            return [dataFile](std::string_view path) { return path.starts_with(dataFile); };
        case Refused::newBackup:
            return [](std::string_view path) {
                return fs::path(path).filename().string().starts_with(".backup-in-progress-");
            };
        case Refused::restoringCopy:
            return [](std::string_view path) { return path.ends_with(".restoring-copy"); };
        case Refused::backupsFolder:
            return [folder = canonical(round.fixture.backupsFolder())](std::string_view path) {
                return path == folder;
            };
        case Refused::dataFolder:
            return [folder = canonical(round.fixture.dataFolder())](std::string_view path) { return path == folder; };
        case Refused::dataFileAside:
            return [dataFile](std::string_view path) { return path == dataFile || path == dataFile + "-wal"; };
        case Refused::decidedCopy:
            return [incoming = dataFile + ".restoring"](std::string_view path) { return path == incoming; };
        case Refused::restoredFile: {
            // Told apart from the file the restore replaces by its identity, which the renames keep.
            struct stat replaced {};
            ::stat(dataFile.c_str(), &replaced);
            return [dataFile, replaced](std::string_view path) {
                if (path != dataFile && path != dataFile + "-wal" && path != dataFile + "-shm") return false;
                struct stat now {};
                return ::stat(dataFile.c_str(), &now) == 0 &&
                       (now.st_dev != replaced.st_dev || now.st_ino != replaced.st_ino);
            };
        }
        case Refused::chosenBackup:
            break;
    }
    return [chosen = canonical(QString::fromStdString(round.backup->url.string()))](std::string_view path) {
        return path == chosen;
    };
}

}  // namespace

class DiskCallRefusalTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ImportModel::setAfterImport([](LedgerRuntime&) {}); }
    void cleanupTestCase() { ImportModel::setAfterImport({}); }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void aReadTheDiskRefusesIsToldAsARefusedReadOfItsFile_data();
    void aReadTheDiskRefusesIsToldAsARefusedReadOfItsFile();
    void aWriteTheDiskRefusesIsToldAsARefusedWriteOfItsFile_data();
    void aWriteTheDiskRefusesIsToldAsARefusedWriteOfItsFile();
    void aSyncRenameOrLockTheDiskRefusesIsToldByItsAct_data();
    void aSyncRenameOrLockTheDiskRefusesIsToldByItsAct();
    void aRestoresLastStepTheDiskRefusesLeavesTheFileAsTold_data();
    void aRestoresLastStepTheDiskRefusesLeavesTheFileAsTold();
    void anotherProgramsLockIsToldAsThatProgramsOnItsFile_data();
    void anotherProgramsLockIsToldAsThatProgramsOnItsFile();
    void aKeptBankLineTheDiskWontGiveIsSaidWhereTheLineGoes();
};

void DiskCallRefusalTests::aReadTheDiskRefusesIsToldAsARefusedReadOfItsFile_data() {
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("refused");
    // What the bar says, %1 standing for the chosen backup as the backups list shows it.
    QTest::addColumn<QString>("saying");
    const QString readData = QStringLiteral("the disk refused to let it read the data file. Check that the disk is connected, then ");
    const QString readNew = QStringLiteral("the disk refused to let it read the new backup. ");
    QTest::newRow("the opening") << int(Work::opening) << int(Refused::dataFile)
                                 << "Mossbridge couldn't open its data file: " + readData;
    QTest::newRow("a small save") << int(Work::smallSave) << int(Refused::dataFile)
                                  << "Mossbridge couldn't save the note: " + readData;
    QTest::newRow("a large save") << int(Work::largeSave) << int(Refused::dataFile)
                                  << "Mossbridge couldn't save the removal: " + readData;
    QTest::newRow("Back Up Now, the data file") << int(Work::backUpNow) << int(Refused::dataFile)
                                                << "Mossbridge couldn't make the backup: the disk refused to let it "
                                                   "read the data file. Your data is saved and isn't affected. Check "
                                                   "that the disk is connected, then try again.";
    QTest::newRow("Back Up Now, the new backup read back")
        << int(Work::backUpNow) << int(Refused::newBackup)
        << "Mossbridge couldn't make the backup: " + readNew +
               "Your data is saved and isn't affected. Check that the disk is connected, then try again.";
    QTest::newRow("the daily backup, the new backup read back")
        << int(Work::dailyBackup) << int(Refused::newBackup)
        << "Mossbridge couldn't make its daily backup: " + readNew +
               "Your data is saved and isn't affected. Check that the disk is connected;";
    QTest::newRow("the import's safety backup, the data file")
        << int(Work::safetyBackup) << int(Refused::dataFile)
        << QString(LedgerRuntime::kImportBackupFailed) + readData;
    QTest::newRow("the import's safety backup, the new backup read back")
        << int(Work::safetyBackup) << int(Refused::newBackup)
        << QString(LedgerRuntime::kImportBackupFailed) + readNew + "Check that the disk is connected, then ";
    QTest::newRow("Undo Import's backup, the new backup read back")
        << int(Work::undoImportBackup) << int(Refused::newBackup)
        << "Mossbridge couldn't make a backup first, so the import was not undone: " + readNew +
               "Check that the disk is connected, then ";
    QTest::newRow("a restore, the chosen backup's first reads")
        << int(Work::restore) << int(Refused::chosenBackup)
        << QStringLiteral("Mossbridge couldn't restore %1, and your data is as it was, as is that backup: the disk "
                          "refused to let it read %1. Check that the disk is connected, then try again.");
    QTest::newRow("a restore, the before-restore backup read back")
        << int(Work::restore) << int(Refused::newBackup)
        << "Mossbridge couldn't restore %1, and your data is as it was, as is that backup: it couldn't first back up "
           "your data as it is now: " +
               readNew + "Check that the disk is connected, then try again.";
}

// The disk refuses the `calls` of the row's work on its file in turn: each of the first alone (a call once refused, the
// disk takes the next), and every one from the first on (a disk gone). Every round is told by the act and the file,
// with the advice for that act: the work is refused and said so, or (a call refused alone that the work did not need)
// done; and the data and the chosen backup are as they were.
static void sweepRefusals(unsigned calls) {
    QFETCH(int, work);
    QFETCH(int, refused);
    QFETCH(QString, saying);
    const auto kind = static_cast<Work>(work);
    // A refusal of anything but a write asks nothing of the disk's room or write access.
    const bool noWrite = (calls & DiskCalls::kWrites) == 0;
    const auto filesOf = [refused](const Round& round) { return filesRefused(round, static_cast<Refused>(refused)); };
    DiskCalls disk;
    // How many such calls on the file the work makes when the disk takes them all.
    std::int64_t count = 0;
    {
        Round dry;
        QVERIFY(dry.prepare(kind));
        const DiskCalls::Files files = filesOf(dry);
        QCOMPARE(dry.run(kind, [&disk, &files, calls] { disk.refuse(calls, files, 0); }),
                 std::optional<bool>(true));
        disk.stop();
        count = disk.counted();
    }
    QVERIFY2(count > 0, "the work makes no such call on the file");
    // Each of the first calls refused alone, then every call from the first on.
    std::vector<std::pair<std::int64_t, bool>> rounds;
    for (std::int64_t n = 1; n <= std::min<std::int64_t>(count, kRefusedAlone); ++n) rounds.emplace_back(n, false);
    rounds.emplace_back(1, true);
    qInfo("%lld such calls on the file, %zu rounds", static_cast<long long>(count), rounds.size());
    for (const auto& [first, sticky] : rounds) {
        const std::string at = sticky ? std::string("every call refused: ")
                                      : "call " + std::to_string(first) + " of " + std::to_string(count) + " refused: ";
        Round round;
        QVERIFY2(round.prepare(kind), at.c_str());
        const QString reason = backupReasonOf(kind);
        const int listedBefore = reason.isEmpty() ? 0 : listedBackups(round.fixture, reason);
        const DiskCalls::Files files = filesOf(round);
        const std::optional<bool> told =
            round.run(kind, [&disk, &files, calls, first = first, sticky = sticky] {
                disk.refuse(calls, files, first, sticky);
            });
        disk.stop();
        QVERIFY2(disk.refused() > 0, (at + "no call was refused").c_str());
        QVERIFY2(told.has_value(), (at + "no answer reached the window").c_str());
        QVERIFY2(round.runtime && waitForWorker(*round.runtime), at.c_str());
        const QString bar = round.runtime->errorMessage();
        const std::string said = at + (*told ? "told done" : "told not done") + ", the bar says \"" +
                                 bar.toStdString() + "\"";
        // A disk gone refuses the work; a call refused alone may fall where the work can do without it.
        QVERIFY2(!*told || !sticky, (said + ": told done").c_str());
        if (!*told) {
            QVERIFY2(bar.contains(saying.contains("%1") ? saying.arg(round.backupNamed()) : saying),
                     (said + ": not told by the act the disk refused and its file").c_str());
        }
        for (const QString& line : bar.split('\n', Qt::SkipEmptyParts)) {
            for (const char* wrong : {"damaged", "as expected", "another program", "Restore a backup", "I/O error",
                                      "disk image", "Input/output"}) {
                QVERIFY2(!line.contains(QLatin1String(wrong)), (said + ": " + wrong).c_str());
            }
            // A read, a sync, a rename or a lock refused is no write, and asks nothing of the disk's room or write
            // access.
            if (noWrite) {
                for (const char* wrong : {"write to", "full or read-only"}) {
                    QVERIFY2(!line.contains(QLatin1String(wrong)), (said + ": " + wrong).c_str());
                }
            }
        }
        // A backup is listed, for a restore to offer, exactly when it was told made; a restore's own is made first,
        // and is missing only when the restore was refused for it.
        if (!reason.isEmpty()) {
            const bool made = kind == Work::restore ? !bar.contains("it couldn't first back up") : *told;
            QVERIFY2(listedBackups(round.fixture, reason) == listedBefore + (made ? 1 : 0),
                     (said + ": the backups list says otherwise").c_str());
        }
        // The chosen backup is as it was made, and a restore refused left the data as it was.
        if (kind == Work::restore) {
            QVERIFY2(LedgerStore::verify(round.backup->url), (said + ": the backup was touched").c_str());
            if (!*told) {
                QVERIFY2(mossbridge::testing::asSeen(round.runtime->ledger()) == round.before,
                         (said + ": the data changed").c_str());
            }
        }
        // Nothing is lost: once the disk answers again, a start reads what the window showed.
        if (round.runtime->store()) {
            const mossbridge::testing::SeenLedger shown = mossbridge::testing::asSeen(round.runtime->ledger());
            round.runtime.reset();
            auto again = round.fixture.runtime();
            QVERIFY2(waitForWorker(*again) && again->store(), (said + ": a start doesn't open the file").c_str());
            QVERIFY2(mossbridge::testing::asSeen(again->ledger()) == shown,
                     (said + ": a start reads another ledger than the window showed").c_str());
        }
    }
}

void DiskCallRefusalTests::aReadTheDiskRefusesIsToldAsARefusedReadOfItsFile() { sweepRefusals(DiskCalls::kReads); }

void DiskCallRefusalTests::aWriteTheDiskRefusesIsToldAsARefusedWriteOfItsFile_data() {
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("saying");
    const QString writeNew = QStringLiteral("the disk refused to let it write to the new backup. ");
    QTest::newRow("a small save") << int(Work::smallSave) << int(Refused::dataFile)
                                  << "Mossbridge couldn't save the note: the disk refused to let it write to the data "
                                     "file. Check that the disk is connected and not full or read-only, then try again.";
    QTest::newRow("Back Up Now") << int(Work::backUpNow) << int(Refused::newBackup)
                                 << "Mossbridge couldn't make the backup: " + writeNew +
                                        "Your data is saved and isn't affected. Check that the disk is connected and "
                                        "not full or read-only, then try again.";
    QTest::newRow("the import's safety backup")
        << int(Work::safetyBackup) << int(Refused::newBackup)
        << QString(LedgerRuntime::kImportBackupFailed) + writeNew +
               "Check that the disk is connected and not full or read-only, then try again.";
    const QString checkRoom = QStringLiteral("Check that the disk is connected and not full or read-only, then ");
    QTest::newRow("a large save") << int(Work::largeSave) << int(Refused::dataFile)
                                  << "Mossbridge couldn't save the removal: the disk refused to let it write to the "
                                     "data file. " + checkRoom;
    QTest::newRow("the daily backup") << int(Work::dailyBackup) << int(Refused::newBackup)
                                      << "Mossbridge couldn't make its daily backup: " + writeNew +
                                             "Your data is saved and isn't affected. Check that the disk is connected "
                                             "and not full or read-only;";
    QTest::newRow("Undo Import's backup")
        << int(Work::undoImportBackup) << int(Refused::newBackup)
        << "Mossbridge couldn't make a backup first, so the import was not undone: " + writeNew + checkRoom;
    QTest::newRow("a restore, the before-restore backup")
        << int(Work::restore) << int(Refused::newBackup)
        << "Mossbridge couldn't restore %1, and your data is as it was, as is that backup: it couldn't first back up "
           "your data as it is now: " + writeNew + checkRoom;
    QTest::newRow("a restore, its copy of the chosen backup")
        << int(Work::restore) << int(Refused::restoringCopy)
        << "Mossbridge couldn't restore %1, and your data is as it was, as is that backup: the disk refused to let it "
           "put %1 in place. " + checkRoom;
}

void DiskCallRefusalTests::aWriteTheDiskRefusesIsToldAsARefusedWriteOfItsFile() {
    // A sync refused is told as its own act (below).
    sweepRefusals(DiskCalls::kWrites);
}

void DiskCallRefusalTests::aSyncRenameOrLockTheDiskRefusesIsToldByItsAct_data() {
    QTest::addColumn<unsigned>("calls");
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("saying");
    const QString unconfirmed = QStringLiteral("the disk didn't confirm that it kept what was written to ");
    const QString saved = QStringLiteral("Your data is saved and isn't affected. ");
    const QString connected = QStringLiteral("Check that the disk is connected, then try again.");
    const QString restoreRefused =
        QStringLiteral("Mossbridge couldn't restore %1, and your data is as it was, as is that backup: ");
    const QString firstBackup = QStringLiteral("it couldn't first back up your data as it is now: ");
    const unsigned syncs = DiskCalls::kSyncs;
    const unsigned renames = DiskCalls::kRenames;
    const unsigned locks = DiskCalls::kLocks;
    QTest::newRow("a small save, a sync of the data file")
        << syncs << int(Work::smallSave) << int(Refused::dataFile)
        << "Mossbridge couldn't save the note: " + unconfirmed + "the data file. " + connected;
    QTest::newRow("a large save, a sync of the data file")
        << syncs << int(Work::largeSave) << int(Refused::dataFile)
        << "Mossbridge couldn't save the removal: " + unconfirmed + "the data file. " + connected;
    QTest::newRow("Back Up Now, a sync of the new backup")
        << syncs << int(Work::backUpNow) << int(Refused::newBackup)
        << "Mossbridge couldn't make the backup: " + unconfirmed + "the new backup. " + saved + connected;
    QTest::newRow("the daily backup, a sync of the new backup")
        << syncs << int(Work::dailyBackup) << int(Refused::newBackup)
        << "Mossbridge couldn't make its daily backup: " + unconfirmed + "the new backup. " + saved +
               "Check that the disk is connected;";
    QTest::newRow("the import's safety backup, a sync of the new backup")
        << syncs << int(Work::safetyBackup) << int(Refused::newBackup)
        << QString(LedgerRuntime::kImportBackupFailed) + unconfirmed + "the new backup. " + connected;
    QTest::newRow("Undo Import's backup, a sync of the new backup")
        << syncs << int(Work::undoImportBackup) << int(Refused::newBackup)
        << "Mossbridge couldn't make a backup first, so the import was not undone: " + unconfirmed +
               "the new backup. " + connected;
    QTest::newRow("a restore, a sync of the before-restore backup")
        << syncs << int(Work::restore) << int(Refused::newBackup)
        << restoreRefused + firstBackup + unconfirmed + "the new backup. " + connected;
    QTest::newRow("Back Up Now, a sync of the backups folder")
        << syncs << int(Work::backUpNow) << int(Refused::backupsFolder)
        << "Mossbridge couldn't make the backup: the disk didn't confirm that it kept the changes to its backups "
           "folder. " + saved + connected;
    const QString folderUnconfirmed =
        QStringLiteral("the disk didn't confirm that it kept the changes to its backups folder. ");
    QTest::newRow("the daily backup, a sync of the backups folder")
        << syncs << int(Work::dailyBackup) << int(Refused::backupsFolder)
        << "Mossbridge couldn't make its daily backup: " + folderUnconfirmed + saved +
               "Check that the disk is connected;";
    QTest::newRow("the import's safety backup, a sync of the backups folder")
        << syncs << int(Work::safetyBackup) << int(Refused::backupsFolder)
        << QString(LedgerRuntime::kImportBackupFailed) + folderUnconfirmed + connected;
    QTest::newRow("a restore, a sync of the backups folder after the before-restore backup")
        << syncs << int(Work::restore) << int(Refused::backupsFolder)
        << restoreRefused + firstBackup + folderUnconfirmed + connected;
    QTest::newRow("a restore, a sync of its copy of the chosen backup")
        << syncs << int(Work::restore) << int(Refused::restoringCopy)
        << restoreRefused + "the disk refused to let it put %1 in place. " + connected;
    QTest::newRow("Back Up Now, the new backup's rename into place")
        << renames << int(Work::backUpNow) << int(Refused::newBackup)
        << "Mossbridge couldn't make the backup: the disk refused to let it put the new backup in place. " + saved +
               connected;
    QTest::newRow("the import's safety backup, the new backup's rename into place")
        << renames << int(Work::safetyBackup) << int(Refused::newBackup)
        << QString(LedgerRuntime::kImportBackupFailed) + "the disk refused to let it put the new backup in place. " +
               connected;
    QTest::newRow("the daily backup, the new backup's rename into place")
        << renames << int(Work::dailyBackup) << int(Refused::newBackup)
        << "Mossbridge couldn't make its daily backup: the disk refused to let it put the new backup in place. " +
               saved + "Check that the disk is connected;";
    QTest::newRow("Undo Import's backup, the new backup's rename into place")
        << renames << int(Work::undoImportBackup) << int(Refused::newBackup)
        << "Mossbridge couldn't make a backup first, so the import was not undone: the disk refused to let it put the "
           "new backup in place. " + connected;
    QTest::newRow("a restore, the before-restore backup's rename into place")
        << renames << int(Work::restore) << int(Refused::newBackup)
        << restoreRefused + firstBackup + "the disk refused to let it put the new backup in place. " + connected;
    QTest::newRow("a restore, the rename that puts the chosen backup in place")
        << renames << int(Work::restore) << int(Refused::restoringCopy)
        << restoreRefused + "the disk refused to let it put %1 in place. " + connected;
    // SQLite's file system answers a refused lock of the log index as a lock another holds; the system's table of
    // locks then tells it was the disk's.
    QTest::newRow("the opening, a lock of the data file")
        << locks << int(Work::opening) << int(Refused::dataFile)
        << QStringLiteral("Mossbridge couldn't open its data file: the disk refused to let it lock the data file. Check "
                          "that the disk is connected, then ");
    QTest::newRow("a small save, a lock of the data file")
        << locks << int(Work::smallSave) << int(Refused::dataFile)
        << "Mossbridge couldn't save the note: the disk wouldn't let it lock the data file. " + connected;
    QTest::newRow("Back Up Now, a lock of the data file")
        << locks << int(Work::backUpNow) << int(Refused::dataFile)
        << "Mossbridge couldn't make the backup: the disk wouldn't let it lock the data file. " + saved + connected;
    QTest::newRow("the import's safety backup, a lock of the data file")
        << locks << int(Work::safetyBackup) << int(Refused::dataFile)
        << QString(LedgerRuntime::kImportBackupFailed) + "the disk wouldn't let it lock the data file. " + connected;
    QTest::newRow("a large save, a lock of the data file")
        << locks << int(Work::largeSave) << int(Refused::dataFile)
        << "Mossbridge couldn't save the removal: the disk wouldn't let it lock the data file. " + connected;
    QTest::newRow("a restore, a lock of the chosen backup")
        << locks << int(Work::restore) << int(Refused::chosenBackup)
        << restoreRefused + "the disk refused to let it lock %1. " + connected;
}

void DiskCallRefusalTests::aSyncRenameOrLockTheDiskRefusesIsToldByItsAct() {
    QFETCH(unsigned, calls);
    sweepRefusals(calls);
}

void DiskCallRefusalTests::aRestoresLastStepTheDiskRefusesLeavesTheFileAsTold_data() {
    QTest::addColumn<unsigned>("calls");
    QTest::addColumn<int>("refused");
    // What the bar says of a restore refused, and of one made whose file the disk then kept from opening; %1 stands for
    // the chosen backup as the backups list shows it. Empty: that outcome is not to be had.
    QTest::addColumn<QString>("refusedSaying");
    QTest::addColumn<QString>("restoredSaying");
    const QString asItWas =
        QStringLiteral("Mossbridge couldn't restore %1, and your data is as it was, as is that backup: ");
    const QString connected = QStringLiteral("Check that the disk is connected, then ");
    const QString unopened = QStringLiteral(
        "Mossbridge restored %1, but the disk kept it from opening the restored file, so changes can't be saved until "
        "it does (");
    QTest::newRow("the syncs of the data folder")
        << unsigned(DiskCalls::kSyncs) << int(Refused::dataFolder)
        << asItWas + "the disk didn't confirm that it kept the changes to its data folder. " + connected + "try again."
        << unopened + "the disk didn't confirm that it kept the changes to its data folder). " + connected +
               "quit and reopen Mossbridge.";
    QTest::newRow("setting the data file and its log aside")
        << unsigned(DiskCalls::kRenames) << int(Refused::dataFileAside) << QString()
        << unopened + "the disk refused to let it set the data file aside). " + connected +
               "quit and reopen Mossbridge.";
    QTest::newRow("the rename that puts the decided copy in place")
        << unsigned(DiskCalls::kRenames) << int(Refused::decidedCopy) << QString()
        << unopened + "the disk refused to let it put %1 in place). " + connected + "quit and reopen Mossbridge.";
    const QString reopen = QStringLiteral("quit and reopen Mossbridge.");
    QTest::newRow("the reopening's reads of the restored file")
        << unsigned(DiskCalls::kReads) << int(Refused::restoredFile) << QString()
        << unopened + "the disk refused to let it read the data file). " + connected + reopen;
    QTest::newRow("the reopening's writes to the restored file")
        << unsigned(DiskCalls::kWrites) << int(Refused::restoredFile) << QString()
        << unopened + "the disk refused to let it write to the data file). Check that the disk is connected and not "
                      "full or read-only, then " + reopen;
    QTest::newRow("the reopening's syncs of the restored file")
        << unsigned(DiskCalls::kSyncs) << int(Refused::restoredFile) << QString()
        << unopened + "the disk didn't confirm that it kept what was written to the data file). " + connected + reopen;
    QTest::newRow("the reopening's locks of the restored file")
        << unsigned(DiskCalls::kLocks) << int(Refused::restoredFile) << QString()
        << unopened + "the disk refused to let it lock the data file). " + connected + reopen;
}

// The disk refuses a restore's calls after its before-restore backup is made, on the files that put the chosen backup
// in place and open it: each of the first alone, and every one from the first on. The bar tells by the act and the
// file, with that act's advice, whether the restore was refused or made; once the disk answers again, a start reads the
// chosen backup when the restore was told made and the data as it was when told refused, and the window showed the
// same; the before-restore backup, told made in every round, is listed and holds the data as it was.
void DiskCallRefusalTests::aRestoresLastStepTheDiskRefusesLeavesTheFileAsTold() {
    QFETCH(unsigned, calls);
    QFETCH(int, refused);
    QFETCH(QString, refusedSaying);
    QFETCH(QString, restoredSaying);
    const bool noWrite = (calls & DiskCalls::kWrites) == 0;
    DiskCalls disk;
    std::int64_t count = 0;
    {
        Round dry;
        QVERIFY(dry.prepare(Work::restore));
        const DiskCalls::Files files = filesRefused(dry, static_cast<Refused>(refused));
        QCOMPARE(dry.run(Work::restore, [&disk, &files, calls] { disk.refuse(calls, files, 0); }),
                 std::optional<bool>(true));
        disk.stop();
        count = disk.counted();
    }
    QVERIFY2(count > 0, "the restore makes no such call on the file");
    std::vector<std::pair<std::int64_t, bool>> rounds;
    for (std::int64_t n = 1; n <= std::min<std::int64_t>(count, kRefusedAlone); ++n) rounds.emplace_back(n, false);
    rounds.emplace_back(1, true);
    for (const auto& [first, sticky] : rounds) {
        const std::string at = sticky ? std::string("every call refused: ")
                                      : "call " + std::to_string(first) + " of " + std::to_string(count) + " refused: ";
        Round round;
        QVERIFY2(round.prepare(Work::restore), at.c_str());
        const DiskCalls::Files files = filesRefused(round, static_cast<Refused>(refused));
        const std::optional<bool> told = round.run(Work::restore, [&disk, &files, calls, first = first,
                                                                    sticky = sticky] {
            disk.refuse(calls, files, first, sticky);
        });
        disk.stop();
        QVERIFY2(disk.refused() > 0, (at + "no call was refused").c_str());
        QVERIFY2(told.has_value(), (at + "no answer reached the window").c_str());
        QVERIFY2(round.runtime && waitForWorker(*round.runtime), at.c_str());
        const QString bar = round.runtime->errorMessage();
        const std::string said = at + (*told ? "told restored" : "told refused") + ", the bar says \"" +
                                 bar.toStdString() + "\"";
        const QString named = round.backupNamed();
        if (*told) {
            // Made, and whatever the disk then kept from the file said by its act and the file.
            if (bar.contains("Mossbridge restored ")) {
                QVERIFY2(!restoredSaying.isEmpty() && bar.contains(restoredSaying.arg(named)),
                         (said + ": not told by the act the disk refused and its file").c_str());
            }
            QVERIFY2(!sticky || !bar.isEmpty(), (said + ": a disk gone, and nothing said").c_str());
        } else {
            QVERIFY2(!refusedSaying.isEmpty() && bar.contains(refusedSaying.arg(named)),
                     (said + ": not told by the act the disk refused and its file").c_str());
        }
        for (const QString& line : bar.split('\n', Qt::SkipEmptyParts)) {
            for (const char* wrong : {"damaged", "as expected", "another program", "Restore a backup",
                                      "Restore another", "I/O error", "disk image", "Input/output"}) {
                QVERIFY2(!line.contains(QLatin1String(wrong)), (said + ": " + wrong).c_str());
            }
            if (noWrite) {
                for (const char* wrong : {"write to", "full or read-only"}) {
                    QVERIFY2(!line.contains(QLatin1String(wrong)), (said + ": " + wrong).c_str());
                }
            }
        }
        QVERIFY2(LedgerStore::verify(round.backup->url), (said + ": the chosen backup was touched").c_str());
        const mossbridge::testing::SeenLedger expected = *told ? round.backedUp : round.before;
        const mossbridge::testing::SeenLedger shown = mossbridge::testing::asSeen(round.runtime->ledger());
        const bool nothingShown = bar.contains("nothing can be shown");
        QVERIFY2(shown == expected || (nothingShown && round.runtime->ledger().transactions.empty()),
                 (said + ": the window shows another ledger").c_str());
        // The data as it was, kept by the before-restore backup.
        const std::optional<BackupManager::Info> kept = newest(round.fixture, "before restore");
        QVERIFY2(kept, (said + ": no before-restore backup").c_str());
        const std::optional<Ledger> keptLedger = LedgerStore::readWithoutOpening(kept->url);
        QVERIFY2(keptLedger && mossbridge::testing::asSeen(*keptLedger) == round.before,
                 (said + ": the before-restore backup doesn't hold the data as it was").c_str());
        // Nothing is lost: once the disk answers again, a start reads what the bar said is in place.
        round.runtime.reset();
        auto again = round.fixture.runtime();
        QVERIFY2(waitForWorker(*again) && again->store(), (said + ": a start doesn't open the file").c_str());
        QVERIFY2(mossbridge::testing::asSeen(again->ledger()) == expected,
                 (said + ": a start reads another ledger than the bar said").c_str());
    }
}

void DiskCallRefusalTests::anotherProgramsLockIsToldAsThatProgramsOnItsFile_data() {
    QTest::addColumn<int>("work");
    QTest::addColumn<int>("refused");
    // The byte the other program locks from, and how many (0: to the end of the file and beyond, the whole file).
    QTest::addColumn<long>("start");
    QTest::addColumn<long>("length");
    QTest::addColumn<QString>("saying");
    QTest::newRow("the opening, the data file held whole")
        << int(Work::opening) << int(Refused::dataFile) << 0L << 0L
        << QStringLiteral("Mossbridge couldn't open its data file: another program is using the data file. Close it, "
                          "then quit and reopen Mossbridge.");
    QTest::newRow("a small save, the log index's write lock held")
        << int(Work::smallSave) << int(Refused::dataFile) << 120L << 1L
        << QStringLiteral("Mossbridge couldn't save the note: another program is using the data file. Close it, then "
                          "try again.");
    QTest::newRow("a restore, the chosen backup held whole")
        << int(Work::restore) << int(Refused::chosenBackup) << 0L << 0L
        << QStringLiteral("Mossbridge couldn't restore %1, and your data is as it was, as is that backup: another "
                          "program is using %1. Close it, then try again.");
}

// Another program (a process of its own) holds a write lock on a file of the data folder while the work runs: the work
// is refused, told as that program's on that file, nothing changes, and once the program lets go the work goes through.
void DiskCallRefusalTests::anotherProgramsLockIsToldAsThatProgramsOnItsFile() {
    QFETCH(int, work);
    QFETCH(int, refused);
    QFETCH(long, start);
    QFETCH(long, length);
    QFETCH(QString, saying);
    const auto kind = static_cast<Work>(work);
    Round round;
    QVERIFY(round.prepare(kind));
    std::string file = round.fixture.dataFile().toStdString();
    if (static_cast<Refused>(refused) == Refused::chosenBackup) file = round.backup->url.string();
    // A lock of the data file's log index is taken on the index: it exists once the file is open.
    if (kind == Work::smallSave) file += "-shm";
    std::optional<mossbridge::testing::OtherProgramLock> other;
    const auto take = [&other, &file, start, length] { other.emplace(file, start, length); };
    // A save is asked for behind a restore (see Round::run): the other program takes its lock once the restore is done.
    const std::optional<bool> told = round.run(kind, take);
    QVERIFY2(other && other->holds(), "the other program took no lock");
    QCOMPARE(told, std::optional<bool>(false));
    QVERIFY(round.runtime && waitForWorker(*round.runtime));
    const QString bar = round.runtime->errorMessage();
    QVERIFY2(bar.contains(saying.contains("%1") ? saying.arg(round.backupNamed()) : saying), qPrintable(bar));
    for (const QString& line : bar.split('\n', Qt::SkipEmptyParts)) {
        for (const char* wrong : {"damaged", "as expected", "the disk", "I/O error", "database is locked"}) {
            QVERIFY2(!line.contains(QLatin1String(wrong)), qPrintable(QString(wrong) + ": " + line));
        }
    }
    other.reset();
    // Read once the program let go of it: the chosen backup is as it was made.
    if (kind == Work::restore) QVERIFY(LedgerStore::verify(round.backup->url));
    // The program gone, the work goes through.
    if (kind == Work::opening) {
        round.runtime = round.fixture.runtime();
        QVERIFY(waitForWorker(*round.runtime));
        QVERIFY(round.runtime->store());
    } else if (kind == Work::restore) {
        QCOMPARE(round.run(kind, [] {}), std::optional<bool>(true));
    } else {
        QCOMPARE(editAndWait(*round.runtime, noteOnTransaction(2, "once it is let go", round.fixture.now())),
                 std::optional<bool>(true));
    }
}

// The bank's line kept for an imported row is read from the data file away from the window. A read the disk refuses
// is said where the line goes, and is not taken for a row without a line: the next look, the disk back, shows it.
void DiskCallRefusalTests::aKeptBankLineTheDiskWontGiveIsSaidWhereTheLineGoes() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(waitForWorker(*runtime));
    const LedgerTransaction* imported = nullptr;
    for (const LedgerTransaction& t : runtime->ledger().transactions) {
        if (t.batchID) {
            imported = &t;
            break;
        }
    }
    QVERIFY(imported);
    const std::string kept = "02/03/2026,COFFEE ROASTERS,-4.50";
    mossbridge::testing::executeSQL(runtime->dataFile().toStdString(),
                                    "INSERT OR REPLACE INTO source_lines (batch_id, line, text) VALUES ('" +
                                        imported->batchID->text() + "', " + std::to_string(imported->sourceLine) +
                                        ", '" + kept + "')");
    const auto unreadSaid = [](const SingleTransactionDetail& detail) {
        const auto* said = detail.findChild<QLabel*>(QStringLiteral("sourceLineUnread"));
        return said ? said->text() : QString();
    };
    {
        DiskCalls disk;
        disk.refuse(DiskCalls::kReads,
                    [dataFile = canonical(fixture.dataFile())](std::string_view path) {
                        return path.starts_with(dataFile);
                    },
                    1, /*sticky=*/true);
        SingleTransactionDetail detail(*runtime, *imported);
        QSignalSpy read(&detail, &SingleTransactionDetail::sourceLineRead);
        QVERIFY(QTest::qWaitFor([&] { return detail.sourceLineLoaded(); }, 30000));
        disk.stop();
        QVERIFY2(disk.refused() > 0, "no read was refused");
        QCOMPARE(unreadSaid(detail), QStringLiteral("Mossbridge couldn't read the bank's line from the data file. Your "
                                                    "data isn't affected. Check that the disk is connected, then select "
                                                    "the transaction again."));
        QVERIFY(detail.sourceLineText().isEmpty());
        QCOMPARE(read.count(), 0);
    }
    SingleTransactionDetail again(*runtime, *imported);
    QVERIFY(QTest::qWaitFor([&] { return again.sourceLineLoaded(); }, 30000));
    QCOMPARE(again.sourceLineText(), QString::fromStdString(kept));
    QVERIFY(unreadSaid(again).isEmpty());
}

QTEST_MAIN(DiskCallRefusalTests)
#include "DiskCallRefusalTests.moc"
