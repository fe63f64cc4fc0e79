// Start-up of the runtime: choosing the data folder and settings, opening the data file with its daily backup,
// filling the demo workspace, and the shared screen state.
//
// Opening the data file, in this order (in the application steps 1 to 3 run on a worker thread while the window
// shows, the ledger is handed over in one step, and steps 5 and 6 follow on the worker; with the worker, a save
// waits for the check to answer, and quitting stops the backup without leaving a partial file):
//  1. Open (creating folder and file when missing) and bring the format up to date, reading every record
//     meanwhile; ask whether it is empty.
//  2. An empty file gets the loaded (default) ledger written whole, so it holds the default categories and
//     settings from the first launch.
//  3. Only then do store, ledger and revision change; any failure before leaves them as they were.
//  4. Records that did not decode are reported; they stay in the file.
//  5. The full check of what was loaded (integrity of every page and key, and the rows the load read against a
//     count that does not use the key). A damaged file is said so and takes no save and no backup from then on.
//  6. A sound file that was not empty gets the "daily" backup when none was made in the last 20 hours. Its failure
//     does not stop the launch, but the user is told once, so a disk that refuses backups does not go unseen.
//
// What the error bar says of the data file and its backups (the opening refused, records skipped, the check kept from
// running, damage, the file open only for reading, a backup or restore refused) is each a line under a key of its
// own: it stays beside the refusals of changes until what it tells is over (the file opened, checked, open for
// writing again; the next backup made; another restore) or the user dismisses it. Each failure is told from what it
// is (SQLite's result code, the system's error number), in words that name files as the user knows them, with what to
// do; the file is called damaged only when a check read it whole and found so.

#include "Runtime/LedgerRuntime.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>

#include <QDir>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>

#include <sqlite3.h>

#include "Demo/DemoLedger.h"
#include "Reports/TransactionRows.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/JsonSettings.h"
#include "Runtime/LedgerRuntimeOpened.h"

namespace mossbridge {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDamagedSentence =
    "Mossbridge found its data file damaged, so it saves nothing to it. Restore a backup from Settings, Data & "
    "Backups.";
constexpr const char* kReadOnlySentence =
    "Mossbridge can read its data file but the disk won't let it write to it, so changes can't be saved for now. "
    "Check that the disk is connected and not read-only; Mossbridge tries again with each change.";
constexpr const char* kCheckRefusedSentence =
    "Mossbridge couldn't check its data file, because the disk wouldn't let it read the file. Nothing in it was "
    "changed, and Mossbridge checks it again before it saves anything. Check that the disk is connected, then try "
    "again.";

// The daily backup is only a copy: the data file it was made from is as the last save left it, and the next opening
// tries the backup again.
QString dailyBackupFailed(const BackupTrouble& trouble) {
    const QString sentence = "Mossbridge couldn't make its daily backup: " + trouble.said() + ". ";
    if (trouble.dataFileDamaged) return sentence + trouble.advice + ".";
    return sentence + "Your data is saved and isn't affected. " + trouble.advice +
           "; Mossbridge tries the backup again the next time it opens.";
}

}  // namespace

LedgerRuntime::LedgerRuntime(const RuntimeOptions& options, QObject* parent)
    : QObject(parent),
      demo_(options.demo),
      dataFolder_(!options.dataFolder.isEmpty()
                      ? options.dataFolder
                      : (options.demo ? newDemoFolder(options.tempFolder.isEmpty() ? QDir::tempPath()
                                                                                   : options.tempFolder)
                                      : standardDataFolder())),
      clock_(options.clock ? options.clock : systemClock()),
      systemZoneID_(options.systemZoneID.empty() ? TimeZones::systemID() : options.systemZoneID),
      defaults_(openJsonSettings(options.settingsFile.isEmpty() ? standardSettingsFile(options.demo)
                                                                : options.settingsFile)),
      backups_(fs::path((dataFolder_ + "/Backups").toStdString()), kBackupsKept),
      ledger_(Ledger::starter()),
      background_(options.openInBackground && !options.demo) {
    // Every save that goes through changes the ledger: the store then knows whether a save it refused may still be
    // in the file.
    connect(this, &LedgerRuntime::ledgerChanged, this, &LedgerRuntime::settleUnsureFailures);
    // And whether the file is open for writing again, and its check answered.
    connect(this, &LedgerRuntime::ledgerChanged, this, &LedgerRuntime::settleStoreNotices);
    if (background_) {
        openOnWorker();
        return;
    }
    openStore();
    if (demo_) fillDemo();
}

LedgerRuntime::~LedgerRuntime() {
    // Every write asked for is written before the store closes; the screens may be gone, so nobody is told.
    blockSignals(true);
    closing_ = true;
    finishWrites();
    // A daily backup in progress stops at its next step and leaves no partial file.
    stopWorker();
    if (store_) store_->close();
}

QString LedgerRuntime::standardDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Mossbridge";
}

QString LedgerRuntime::newDemoFolder(const QString& tempFolder) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QDir(tempFolder).filePath(QString::fromLatin1(kDemoFolderPrefix) + uuid);
}

QString LedgerRuntime::dataFile() const { return QDir(dataFolder_).filePath(QString::fromLatin1(kDataFileName)); }

Date LedgerRuntime::now() const { return clock_(); }

std::string LedgerRuntime::timeZoneID() const { return ledger_.settings->timeZone(systemZoneID_); }

LocalDate LedgerRuntime::today() const { return LocalDate::today(timeZoneID(), now()); }

std::optional<LocalDate> LedgerRuntime::firstTransactionDate() const {
    if (firstDate_.revision != revision_) firstDate_ = {revision_, TransactionRows::earliestDate(ledger_)};
    return firstDate_.date;
}

namespace {

std::size_t countForReview(const Ledger& ledger) { return ledger.reviewCount() + ledger.aiFiledUnchecked().size(); }

}  // namespace

std::size_t LedgerRuntime::reviewCount() const {
    if (reviewCount_.revision != revision_) reviewCount_ = {revision_, countForReview(ledger_)};
    return reviewCount_.count;
}

LedgerRuntime::Derived LedgerRuntime::Derived::of(const Ledger& ledger) {
    return {TransactionRows::earliestDate(ledger), countForReview(ledger)};
}


std::shared_ptr<LedgerRuntime::Opened> LedgerRuntime::openAndLoad(const fs::path& file, Date now,
                                                                  const QString& restoring) {
    auto opened = std::make_shared<Opened>();
    try {
        // The ledger is read while the file is checked and opened: the opening costs no time of its own.
        opened->store = LedgerStore::openAndLoad(file, now, opened->ledger);
        opened->wasEmpty = opened->store->isEmpty();
        if (opened->wasEmpty) opened->store->saveAll(opened->ledger);
    } catch (const std::exception& error) {
        if (opened->store) opened->store->close();
        opened->store.reset();
        const BackupTrouble trouble = backupTrouble(error, restoring);
        const auto* storeError = dynamic_cast<const StoreError*>(&error);
        opened->failure = storeError && storeError->kind() == StoreError::Kind::newerVersion
                              ? QString::fromUtf8(error.what())
                              : "Mossbridge couldn't open its data file: " + trouble.cause + ". " + trouble.advice +
                                    (trouble.dataFileDamaged ? "." : ", then quit and reopen Mossbridge.");
        opened->cause = trouble.cause;
        opened->advice = trouble.advice;
        opened->diskRefused = dynamic_cast<const fs::filesystem_error*>(&error) != nullptr ||
                              (storeError && storeError->diskRefused());
        opened->damaged = storeError && storeError->message() == StoreError::kDamagedDataFile;
    }
    return opened;
}

bool LedgerRuntime::adoptOpened(Opened& opened) {
    const Busy working(*this);
    if (!opened.store) {
        showNotice(QString::fromUtf8(kOpenFailedKey), opened.failure);
        return false;
    }
    // Whatever the file that no longer opened said is over.
    clearNotice(QString::fromUtf8(kOpenFailedKey));
    store_ = std::move(opened.store);
    emit storeChanged();
    adoptLedger(std::move(opened.ledger));
    return true;
}

bool LedgerRuntime::openStore() {
    std::shared_ptr<Opened> opened = openAndLoad(dataFile().toStdString(), now());
    if (!adoptOpened(*opened)) return false;
    afterCheck(checkReport(*store_, opened->wasEmpty, now()));
    return true;
}

LedgerRuntime::CheckReport LedgerRuntime::checkReport(LedgerStore& store, bool wasEmpty, Date at) const {
    CheckReport report;
    report.sound = store.checkLoad();
    report.unreadable = store.unreadableRecords();
    report.dailyBackupDue = report.sound && !wasEmpty && backups_.needsDailyBackup(at);
    return report;
}

void LedgerRuntime::afterCheck(const CheckReport& report) {
    if (report.unreadable > 0) {
        showNotice(QString::fromUtf8(kUnreadableKey),
                   QString::number(report.unreadable) +
                       " saved records couldn't be read and were skipped. They're still in the data file.");
    }
    if (store_) tellReadOnly();
    // A file can pass the quick check at opening and still hide records from the load (a row out of key order).
    // Until the full check has answered the store takes no write; once it finds damage, none at all, and no backup
    // is made of the file: the way out is restoring a backup.
    if (!report.sound) {
        // What the check found is the store's to say now: a check the disk kept from running found nothing (the file
        // is not called damaged, and the check runs again before anything is written), and a write may have run it
        // again since, the disk reading once more, and found the file sound. Only a check that found damage says so.
        if (store_ && !store_->isDamaged()) {
            if (!store_->checkAnswered()) {
                showNotice(QString::fromUtf8(kCheckRefusedKey), QString::fromUtf8(kCheckRefusedSentence));
            } else {
                clearNotice(QString::fromUtf8(kCheckRefusedKey));
            }
            return;
        }
        showNotice(QString::fromUtf8(kDamagedKey), QString::fromUtf8(kDamagedSentence));
        return;
    }
    clearNotice(QString::fromUtf8(kCheckRefusedKey));
    if (!report.dailyBackupDue) return;
    if (background_) {
        dailyBackupOnWorker();
        return;
    }
    try {
        backups_.makeBackup(*store_, "daily", now());
    } catch (const std::exception& error) {
        showNotice(QString::fromUtf8(kDailyBackupKey), dailyBackupFailed(backupTrouble(error)));
    }
}

// --- Background opening ---

void LedgerRuntime::openOnWorker() {
    loading_ = true;
    emit loadingChanged(true);
    const fs::path file = dataFile().toStdString();
    const Date at = now();
    startWorker([this, file, at] {
        std::shared_ptr<Opened> opened = openAndLoad(file, at);
        // The full check answers before the ledger is handed over, so no save ever waits for
        // it (its verdict is then taken like a check made after the hand-over).
        if (opened->store) opened->store->checkLoad();
        whenBack([this, opened] {
            loading_ = false;
            forgetFailure(QString::fromUtf8(kStillOpeningKey));
            clearBusyNotice();
            const bool adopted = adoptOpened(*opened);
            emit loadingChanged(false);
            if (adopted) checkOnWorker(opened->wasEmpty);
        });
    });
}

void LedgerRuntime::checkOnWorker(bool wasEmpty) {
    setAfterLoadWork(true);
    LedgerStore* store = store_.get();
    const Date at = now();
    startWorker([this, store, wasEmpty, at] {
        const CheckReport report = checkReport(*store, wasEmpty, at);
        whenBack([this, report] {
            afterCheck(report);
            if (!dailyBackupRunning_) setAfterLoadWork(false);
        });
    });
}

void LedgerRuntime::dailyBackupOnWorker() {
    LedgerStore* store = store_.get();
    const Date at = now();
    dailyBackupRunning_ = true;
    startWorker([this, store, at] {
        QString failure;
        try {
            backups_.makeBackup(*store, "daily", at, std::nullopt, [this] { return stopping_.load(); });
        } catch (const BackupCancelled&) {
            // Told to stop for other work (`whenDailyBackupStopped`): that work goes on once this is taken in.
        } catch (const std::exception& error) {
            failure = dailyBackupFailed(backupTrouble(error));
        }
        whenBack([this, failure] {
            dailyBackupRunning_ = false;
            if (!failure.isEmpty()) showNotice(QString::fromUtf8(kDailyBackupKey), failure);
            setAfterLoadWork(false);
            for (std::function<void()>& then : std::exchange(afterDailyStop_, {})) then();
        });
    });
}

void LedgerRuntime::startWorker(std::function<void()> work) {
    if (worker_.joinable()) worker_.join();
    ++workGeneration_;
    stopping_ = false;
    worker_ = std::thread(std::move(work));
}

void LedgerRuntime::whenBack(std::function<void()> step) {
    // Called on the worker, which has finished its work: the GUI thread joins it before the step runs.
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step), generation = workGeneration_] {
            if (generation != workGeneration_) return;
            if (worker_.joinable()) worker_.join();
            step();
        },
        Qt::QueuedConnection);
}

bool LedgerRuntime::whenDailyBackupStopped(std::function<void()> then) {
    if (!dailyBackupRunning_) return false;
    stopping_ = true;
    afterDailyStop_.push_back(std::move(then));
    return true;
}

void LedgerRuntime::stopWorker() {
    if (!worker_.joinable()) return;
    stopping_ = true;
    worker_.join();
    stopping_ = false;
    ++workGeneration_;
    dailyBackupRunning_ = false;
    // The daily backup's report is dropped: the work that waited for it to stop is taken up from the event loop.
    for (std::function<void()>& then : std::exchange(afterDailyStop_, {}))
        QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
    if (loading_) {
        loading_ = false;
        forgetFailure(QString::fromUtf8(kStillOpeningKey));
        clearBusyNotice();
        emit loadingChanged(false);
    }
    setAfterLoadWork(false);
}

void LedgerRuntime::setAfterLoadWork(bool running) {
    if (running == afterLoadWork_) return;
    afterLoadWork_ = running;
    if (!running) emit afterLoadWorkFinished();
}

bool LedgerRuntime::refuseWhileBusy() {
    if (!restoring_ && !loading_) return false;
    // Not a change that was lost: the work asked for was not begun, and the sentence goes once the file is free.
    showNotice(kBusyKey, restoring_ ? "Mossbridge is restoring " + restoringBackup_ + ". Try again in a moment."
                                    : QString::fromUtf8(kStillOpeningSentence));
    return true;
}

void LedgerRuntime::clearBusyNotice() {
    if (!loading_ && !restoring_) clearNotice(kBusyKey);
}

void LedgerRuntime::fillDemo() {
    Ledger demo = DemoLedger::make(today());
    if (store_) {
        try {
            store_->saveAll(demo);
        } catch (const std::exception& error) {
            setErrorMessage("Could not open the demo workspace: " + describe(error));
            return;
        }
    }
    const Busy working(*this);
    ledger_ = std::move(demo);
    setSection(AppSection::reports);
    ++revision_;
    lastChange_ = LedgerChange::everything();
    emit ledgerChanged();
}

void LedgerRuntime::adoptLedger(Ledger ledger) {
    const Busy working(*this);
    // A file opened or restored is not the ledger the refusals' other ledgers followed.
    strandRefusals();
    letGoAway(std::exchange(ledger_, std::move(ledger)));
    ++revision_;
    lastChange_ = LedgerChange::everything();
    emit ledgerChanged();
}

namespace {

// What a file step that failed did to its file (the filesystem_error's operation, which leads its text).
enum class FileStep { write, read, lock, open, sync, folderSync, rename };
FileStep stepOf(const fs::filesystem_error& error) {
    const std::string_view text = error.what();
    const auto leads = [text](std::string_view operation) {
        const std::size_t at = text.find(operation);
        return at != std::string_view::npos && at < 24;
    };
    if (leads("lock: ")) return FileStep::lock;
    if (leads("read: ")) return FileStep::read;
    if (leads("open for sync: ")) return FileStep::open;
    if (leads("fsync: ")) return FileStep::sync;
    if (leads("sync folder: ")) return FileStep::folderSync;
    if (leads("rename: ") || leads("link: ")) return FileStep::rename;
    return FileStep::write;
}

// A file as the user knows it: never its path on this machine, nor the name of a copy the store makes for a moment.
// `backup` names the backup the work was asked of, as the user chose it; any other backup is one the folder keeps.
QString fileAsKnown(const fs::path& file, const QString& backup) {
    const std::string name = file.filename().string();
    if (name.empty()) return QStringLiteral("a file");
    if (BackupManager::isBackupName(name)) return backup.isEmpty() ? QStringLiteral("an older backup") : backup;
    if (name.starts_with(".backup-in-progress-")) return QStringLiteral("the new backup");
    if (name.starts_with(LedgerRuntime::kDataFileName)) return QStringLiteral("the data file");
    if (name == "Mossbridge.replaced.sqlite" || name.starts_with("Mossbridge.replaced.sqlite-"))
        return QStringLiteral("the copy of the data file the restore replaces");
    if (name == "Backups") return QStringLiteral("its backups folder");
    return QStringLiteral("a file in its data folder");
}

// A folder whose sync the disk refused, as the user knows it: the backups folder, else the data folder.
QString folderAsKnown(const fs::path& folder) {
    return folder.filename() == LedgerStore::kBackupFolderName ? QStringLiteral("its backups folder")
                                                               : QStringLiteral("its data folder");
}

// What the disk kept it from doing to `file`, as in "the disk refused to let it " + this: reading, writing, locking
// or opening the file, making sure it was kept, or putting it in place; the copy a restore puts in place of the data
// file is the backup put in place, the backup named as the user chose it (or as the backup it was restoring, when a
// restore cut short is carried through at an opening), and the data file renamed to the replaced name is the data
// file set aside. `to` is where a rename was to put the file.
QString stepOn(const fs::path& file, FileStep done, const QString& backup, const fs::path& to = {}) {
    const std::string name = file.filename().string();
    if (name.starts_with(LedgerRuntime::kDataFileName) &&
        name.substr(std::string_view(LedgerRuntime::kDataFileName).size()).starts_with(".restoring")) {
        return "put " + (backup.isEmpty() ? QStringLiteral("the backup it was restoring") : backup) + " in place";
    }
    switch (done) {
        case FileStep::lock: return "lock " + fileAsKnown(file, backup);
        case FileStep::read: return "read " + fileAsKnown(file, backup);
        case FileStep::open: return "open " + fileAsKnown(file, backup);
        case FileStep::sync: return "make sure it kept " + fileAsKnown(file, backup);
        case FileStep::folderSync: return "make sure it kept the changes to " + folderAsKnown(file);
        case FileStep::rename:
            if (to.filename().string().starts_with("Mossbridge.replaced.sqlite")) {
                return "set " + fileAsKnown(file, backup) + " aside";
            }
            return "put " + fileAsKnown(file, backup) + " in place";
        case FileStep::write: break;
    }
    return "write to " + fileAsKnown(file, backup);
}

const QString kCheckTheDisk = QStringLiteral("Check that the disk is connected and not full or read-only");
const QString kCheckWritable = QStringLiteral("Check that the disk is connected and not read-only");
const QString kCheckConnected = QStringLiteral("Check that the disk is connected");
// A sync the disk refused: what was written may not be kept.
const QString kDidNotConfirm = QStringLiteral("the disk didn't confirm that it kept what was written to ");

// What SQLite's extended result code says happened to `file` (as the user knows it), for a failure that is the disk's
// or the file's. A lock not to be had is another program's only when another program held one (`heldElsewhere`);
// else the disk refused it.
BackupTrouble troubleOfCode(int code, const QString& file, bool heldElsewhere) {
    switch (code & 0xff) {
        case SQLITE_FULL:
            return {"the disk is full", {}, "Free some space on it"};
        case SQLITE_READONLY:
            return {"the disk won't let it write to " + file, {}, kCheckWritable};
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN:
            return {"the disk wouldn't let it open " + file, {}, kCheckWritable};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            if (heldElsewhere) return {"another program is using " + file, {}, "Close it"};
            return {"the disk wouldn't let it lock " + file, {}, kCheckConnected};
        case SQLITE_PROTOCOL:
            return {"the disk wouldn't let it lock " + file, {}, kCheckConnected};
        case SQLITE_IOERR:
            switch (code) {
                case SQLITE_IOERR_READ:
                case SQLITE_IOERR_CORRUPTFS:  // the disk answered a read with an I/O error
                case SQLITE_IOERR_SHORT_READ:
                case SQLITE_IOERR_FSTAT:
                case SQLITE_IOERR_ACCESS:
                    return {"the disk refused to let it read " + file, {}, kCheckConnected};
                case SQLITE_IOERR_LOCK:
                case SQLITE_IOERR_RDLOCK:
                case SQLITE_IOERR_SHMLOCK:
                case SQLITE_IOERR_CHECKRESERVEDLOCK:
                    return {"the disk refused to let it lock " + file, {}, kCheckConnected};
                case SQLITE_IOERR_SHMOPEN:
                case SQLITE_IOERR_SHMMAP:
                case SQLITE_IOERR_SHMSIZE:
                    return {"the disk refused to let it open " + file, {}, kCheckTheDisk};
                case SQLITE_IOERR_FSYNC:
                case SQLITE_IOERR_DIR_FSYNC:
                    // Written, but the disk would not say it kept it: no room or write access is in question.
                    return {kDidNotConfirm + file, {}, kCheckConnected};
                default:
                    return {"the disk refused to let it write to " + file, {}, kCheckTheDisk};
            }
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            // Found where a statement looked, not in a check that read the whole file: the file is not called
            // damaged; the opening checks it whole.
            return {"part of " + file + " couldn't be read as expected", {}, "Quit and reopen Mossbridge, which checks the file"};
        default:
            return {"something went wrong with " + file, {}, kCheckTheDisk};
    }
}

}  // namespace

QString LedgerRuntime::describe(const std::exception& error) {
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    if (storeError && storeError->kind() == StoreError::Kind::newerVersion) return QString::fromUtf8(error.what());
    if (!storeError && !dynamic_cast<const fs::filesystem_error*>(&error)) return QString::fromUtf8(error.what());
    const BackupTrouble trouble = backupTrouble(error);
    const bool opening = storeError && storeError->kind() == StoreError::Kind::open;
    return QString(opening ? "Mossbridge couldn't open its data file: " : "Mossbridge couldn't save: ") +
           trouble.cause + ". " + trouble.advice + (trouble.dataFileDamaged ? "." : ", then try again.");
}

QString backupAsKnown(const BackupManager::Info& backup, std::string_view zoneID) {
    return "the backup of " + DateTimeText::dateAndTime(backup.date, zoneID);
}

BackupTrouble backupTrouble(const std::exception& error, const QString& backup) {
    if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        const fs::path& file = fileError->path1();
        const FileStep done = stepOf(*fileError);
        const QString step = stepOn(file, done, backup, fileError->path2());
        switch (fileError->code().value()) {
            case ENOSPC:
            case EDQUOT:
                return {"the disk is full", {}, "Free some space on it"};
            case EROFS:
                return {"the disk is read-only", {}, kCheckWritable};
            case EACCES:
            case EPERM:
                return {"it isn't allowed to " + step, {}, kCheckWritable};
            case ENOTDIR:
            case EEXIST:
                return {file.filename() == LedgerStore::kBackupFolderName
                            ? QStringLiteral("a file is in the place of its backups folder")
                            : QStringLiteral("a file is in the place of its data folder"),
                        {}, "Move that file out of the way"};
            default:
                // Written, but not confirmed kept: said as such, whatever the file.
                if (done == FileStep::sync && !step.startsWith("put ")) {
                    return {kDidNotConfirm + fileAsKnown(file, backup), {}, kCheckConnected};
                }
                if (done == FileStep::folderSync) {
                    return {"the disk didn't confirm that it kept the changes to " + folderAsKnown(file), {},
                            kCheckConnected};
                }
                // A read, a lock, a sync or a rename not done asks nothing of the disk's room: only that it answers.
                return {"the disk refused to let it " + step, {},
                        done == FileStep::write || done == FileStep::open ? kCheckTheDisk : kCheckConnected};
        }
    }
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    if (storeError && storeError->kind() == StoreError::Kind::newerVersion) {
        QString sentence = QString::fromUtf8(storeError->what());
        // "… Install the newer app to open it." gives the cause, and what to do goes after it.
        sentence = sentence.left(sentence.indexOf(QLatin1String(". ")));
        return {sentence, {}, "Install the newer Mossbridge"};
    }
    if (!storeError) return {QStringLiteral("something went wrong with its files"), {}, kCheckTheDisk};
    const std::string& words = storeError->message();
    // The store's own findings, each made only of a file read whole.
    if (words == StoreError::kDamagedBackup) {
        return {(backup.isEmpty() ? QStringLiteral("the backup") : backup) + " is damaged or isn't a Mossbridge backup",
                {}, "Choose another backup"};
    }
    if (words == StoreError::kDamagedDataFile) {
        return {"the data file is damaged", {}, "Restore a backup from Settings, Data & Backups", true};
    }
    if (storeError->code() != 0) {
        // Nearly every failure is the data file's (with its log and the log's index); the store names any other.
        const QString file = storeError->file().empty() ? QStringLiteral("the data file")
                                                        : fileAsKnown(storeError->file(), backup);
        return troubleOfCode(storeError->code(), file, storeError->lockHeldElsewhere());
    }
    if (words == StoreError::kDatabaseClosed) return {"its data file was closed", {}, "Quit and reopen Mossbridge"};
    return {"something went wrong with its files", {}, kCheckTheDisk};
}

// --- Shared screen state ---

void LedgerRuntime::setSection(AppSection section) {
    if (section == section_) return;
    section_ = section;
    emit sectionChanged(section);
}

void LedgerRuntime::setErrorMessage(const QString& text) {
    if (text.isEmpty()) {
        dropErrors([](const ShownError&) { return true; });
    } else {
        dropErrors([](const ShownError& shown) { return shown.key.isEmpty(); });
        errors_.push_back(ShownError{{}, text, false, {}, false, {}});
    }
    showErrors();
}

void LedgerRuntime::dropErrors(const std::function<bool(const ShownError&)>& drop) {
    std::vector<std::shared_ptr<const OtherLedger>> others;
    std::erase_if(errors_, [&](const ShownError& shown) {
        if (!drop(shown)) return false;
        for (const ShownError::Try& tried : shown.tries) others.push_back(tried.refusal.other);
        return true;
    });
    if (!others.empty()) letGoAway(std::move(others));
}

void LedgerRuntime::letGoAway(std::vector<std::shared_ptr<const OtherLedger>> replaced) {
    QThreadPool::globalInstance()->start([replaced = std::move(replaced)] {});
}

void LedgerRuntime::strandRefusals() {
    std::vector<std::shared_ptr<const OtherLedger>> others;
    for (ShownError& shown : errors_) {
        for (ShownError::Try& tried : shown.tries) {
            if (!tried.refusal.other || tried.refusal.other->stuck) continue;
            others.push_back(tried.refusal.other);
            auto stranded = std::make_shared<OtherLedger>();
            stranded->stuck = true;
            tried.refusal.other = std::move(stranded);
        }
    }
    if (!others.empty()) letGoAway(std::move(others));
}

void LedgerRuntime::addErrorSentence(const QString& sentence) {
    errors_.push_back(ShownError{{}, sentence, false, {}, false, {}});
    showErrors();
}

void LedgerRuntime::clearOtherErrors() {
    dropErrors([](const ShownError& shown) { return shown.key.isEmpty(); });
    showErrors();
}

int LedgerRuntime::unsavedChangeCount() const {
    return int(std::count_if(errors_.begin(), errors_.end(), [](const ShownError& shown) { return shown.change; }));
}

void LedgerRuntime::showNotice(const QString& key, const QString& sentence) {
    std::erase_if(errors_, [&key](const ShownError& shown) { return !shown.change && shown.key == key; });
    errors_.push_back(ShownError{key, sentence, false, {}, false, {}});
    showErrors();
}

void LedgerRuntime::clearNotice(const QString& key) {
    std::erase_if(errors_, [&key](const ShownError& shown) { return !shown.change && shown.key == key; });
    showErrors();
}

void LedgerRuntime::tellReadOnly() {
    if (store_ && store_->isReadOnly()) {
        showNotice(QString::fromUtf8(kReadOnlyKey), QString::fromUtf8(kReadOnlySentence));
    } else {
        clearNotice(QString::fromUtf8(kReadOnlyKey));
    }
}

void LedgerRuntime::settleStoreNotices() {
    if (!store_) return;
    tellReadOnly();
    if (store_->checkAnswered() && !store_->isDamaged()) clearNotice(QString::fromUtf8(kCheckRefusedKey));
}

void LedgerRuntime::settleUnsureFailures() {
    if (!store_ || store_->mayHoldRefusedSave()) return;
    bool settled = false;
    for (ShownError& shown : errors_) {
        if (shown.sureSentence.isEmpty()) continue;
        shown.sentence = std::exchange(shown.sureSentence, QString());
        settled = true;
    }
    if (settled) showErrors();
}

void LedgerRuntime::showFailure(const QString& key, const QString& sentence, std::optional<Refusal> refused,
                                const QString& sameTry, const RetryOf& retry, const QString& sure) {
    const bool unsure = !sure.isEmpty();
    // A change decided by its key alone stands in for an earlier failure under that key; one decided from its body
    // joins the failure already named under its key as another try, so a change refused twice is named once; but one
    // that was set beside that failure's tries and is none of them is another change, named on its own.
    const bool byKey = !refused;
    dropErrors([&key, byKey](const ShownError& shown) {
        return (byKey && shown.change && !shown.decidedByBody() && shown.key == key) || shown.key.isEmpty();
    });
    if (refused) {
        for (ShownError& shown : errors_) {
            if (!shown.change || !shown.decidedByBody() || shown.key != key) continue;
            const bool retried = retry.tried && std::any_of(shown.tries.begin(), shown.tries.end(),
                                                            [&retry](const ShownError::Try& tried) {
                                                                return tried.refusal.change == retry.tried;
                                                            });
            if (!retried && (retry.other || retry.tried)) continue;
            // An earlier try that may be in the file stays said so: this one does not tell about it.
            if (shown.sureSentence.isEmpty() || unsure) {
                shown.sentence = sentence;
                shown.sureSentence = sure;
            }
            shown.tries.push_back(ShownError::Try{std::move(*refused), sameTry, false});
            showErrors();
            return;
        }
        ShownError failure{key, sentence, true, {}, false, sameTry};
        failure.byBody = true;
        failure.sureSentence = sure;
        failure.tries.push_back(ShownError::Try{std::move(*refused), sameTry, false});
        errors_.push_back(std::move(failure));
    } else {
        ShownError failure{key, sentence, true, {}, false, sameTry};
        failure.sureSentence = sure;
        errors_.push_back(std::move(failure));
    }
    showErrors();
}

void LedgerRuntime::forgetFailure(const QString& key, const ReplayableChange* retried) {
    // The same change, saved: a failure decided by its key alone goes. One decided from its body goes only as its
    // other ledgers say; the ids a retry drew are taken now.
    dropErrors([&key](const ShownError& shown) { return shown.change && !shown.decidedByBody() && shown.key == key; });
    // Every try of the failure the retry was of drew those ids (a try joins a failure as its retry), so none is
    // drawn from again.
    if (retried) {
        for (ShownError& shown : errors_) {
            if (!shown.change || shown.key != key) continue;
            const bool retriedHere = std::any_of(shown.tries.begin(), shown.tries.end(), [retried](const ShownError::Try& t) {
                return t.refusal.change.get() == retried;
            });
            if (!retriedHere) continue;
            for (ShownError::Try& tried : shown.tries) tried.idsSpent = true;
        }
    }
    showErrors();
}

std::vector<Refusal> LedgerRuntime::refusalsToDecide() const {
    std::vector<Refusal> refusals;
    for (const ShownError& shown : errors_) {
        for (const ShownError::Try& tried : shown.tries) {
            const Refusal& refusal = tried.refusal;
            if (!refusal.other || refusal.other->stuck) continue;
            refusals.push_back(refusal);
        }
    }
    return refusals;
}

std::vector<std::shared_ptr<const ReplayableChange>> LedgerRuntime::triesOfRefused(const QString& key,
                                                                                    const QString& sameTry,
                                                                                    bool* named) const {
    std::vector<std::shared_ptr<const ReplayableChange>> tries;
    if (named) *named = false;
    if (key.isEmpty()) return tries;
    for (auto shown = errors_.rbegin(); shown != errors_.rend(); ++shown) {
        if (!shown->change || shown->key != key) continue;
        if (named) *named = true;
        for (auto tried = shown->tries.rbegin(); tried != shown->tries.rend(); ++tried) {
            if (tried->sameTry == sameTry && !tried->idsSpent && tried->refusal.change &&
                std::find(tries.begin(), tries.end(), tried->refusal.change) == tries.end())
                tries.push_back(tried->refusal.change);
        }
    }
    return tries;
}

void LedgerRuntime::takeDecisions(const std::vector<Refusal>& refusals,
                                  std::vector<std::shared_ptr<const OtherLedger>> decided) {
    if (refusals.empty() || decided.size() != refusals.size()) return;
    std::vector<std::shared_ptr<const OtherLedger>> replaced;
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        // A failure dismissed meanwhile is not there any more; the others are found by their change.
        for (ShownError& shown : errors_) {
            for (ShownError::Try& tried : shown.tries) {
                if (tried.refusal.change != refusals[i].change || tried.refusal.other != refusals[i].other) continue;
                replaced.push_back(std::exchange(tried.refusal.other, decided[i]));
            }
        }
    }
    decided.clear();
    dropTriesThatLoseNothing(std::move(replaced));
}

void LedgerRuntime::dropTriesThatLoseNothing(std::vector<std::shared_ptr<const OtherLedger>> replaced) {
    // Nothing of a try is lost once its other ledger is the ledger as saved; a failure goes with its last try.
    for (ShownError& shown : errors_) {
        std::erase_if(shown.tries, [&replaced](const ShownError::Try& tried) {
            if (!tried.refusal.other || !tried.refusal.other->losesNothing()) return false;
            replaced.push_back(tried.refusal.other);
            return true;
        });
    }
    std::erase_if(errors_, [](const ShownError& shown) { return shown.byBody && shown.tries.empty(); });
    letGoAway(std::move(replaced));
    showErrors();
}

void LedgerRuntime::dismissErrorLine(const ErrorLine& line) {
    dropErrors([&line](const ShownError& shown) {
        return std::find(line.failures.begin(), line.failures.end(), shown.number) != line.failures.end();
    });
    showErrors();
}

void LedgerRuntime::showErrors() {
    // A sentence is shown once; failed changes that read alike (two notes on a disk that refuses) say how many.
    std::vector<ErrorLine> lines;
    std::vector<int> changes;
    for (ShownError& shown : errors_) {
        if (shown.number == 0) shown.number = ++lastErrorNumber_;
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&shown](const ErrorLine& line) { return line.key == shown.sentence; });
        if (at == lines.end()) {
            lines.push_back(ErrorLine{shown.sentence, shown.sentence, {shown.number}});
            changes.push_back(shown.change ? 1 : 0);
        } else {
            at->failures.push_back(shown.number);
            if (shown.change) ++changes[std::size_t(at - lines.begin())];
        }
    }
    QStringList sentences;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (changes[i] > 1) lines[i].text += QStringLiteral(" (%1 changes)").arg(changes[i]);
        sentences.push_back(lines[i].text);
    }
    const QString text = sentences.join('\n');
    const bool linesChanged = lines != errorLines_;
    errorLines_ = std::move(lines);
    if (text != errorMessage_) {
        errorMessage_ = text;
        emit errorMessageChanged(text);
    }
    if (linesChanged) emit errorLinesChanged();
}

void LedgerRuntime::setStatusMessage(const QString& text) {
    if (text.isEmpty() && confirmation_.isEmpty()) return;
    // Set again, the same text is a new confirmation: the newest in the strip, with its own time.
    confirmation_ = text;
    confirmationOrder_ = ++nextStatusOrder_;
    showStatus();
    if (!text.isEmpty()) emit confirmationSet();
}

void LedgerRuntime::showWaitingNotice(const QString& key, const QString& text, bool holdsStrip) {
    std::erase_if(waitingNotices_, [&key](const WaitingNotice& notice) { return notice.key == key; });
    waitingNotices_.push_back(WaitingNotice{key, text, holdsStrip, ++nextStatusOrder_});
    showStatus();
}

void LedgerRuntime::clearWaitingNotice(const QString& key) {
    if (std::erase_if(waitingNotices_, [&key](const WaitingNotice& notice) { return notice.key == key; }) == 0) return;
    showStatus();
}

void LedgerRuntime::showStatus() {
    // A notice that holds the strip shows over everything; otherwise the newest of the confirmation and the notices.
    const WaitingNotice* notice = nullptr;
    for (const WaitingNotice& candidate : waitingNotices_) {
        if (!notice || (candidate.holdsStrip && !notice->holdsStrip) ||
            (candidate.holdsStrip == notice->holdsStrip && candidate.order > notice->order)) {
            notice = &candidate;
        }
    }
    const bool noticeShows =
        notice && (notice->holdsStrip || confirmation_.isEmpty() || notice->order > confirmationOrder_);
    const QString& text = noticeShows ? notice->text : confirmation_;
    if (text == statusMessage_ && noticeShows == statusIsNotice_) return;
    statusIsNotice_ = noticeShows;
    statusMessage_ = text;
    emit statusMessageChanged(text);
}

void LedgerRuntime::setTransactionsFocus(std::optional<TransactionsFocus> focus) {
    if (focus == transactionsFocus_) return;
    transactionsFocus_ = std::move(focus);
    emit transactionsFocusChanged();
}

void LedgerRuntime::setRequestFilePicker(bool request) {
    if (request == requestFilePicker_) return;
    requestFilePicker_ = request;
    emit requestFilePickerChanged(request);
}

void LedgerRuntime::sheetOpened() {
    ++openSheetCount_;
    emit openSheetCountChanged(openSheetCount_);
}

void LedgerRuntime::sheetClosed() {
    if (openSheetCount_ == 0) return;
    --openSheetCount_;
    emit openSheetCountChanged(openSheetCount_);
}

void LedgerRuntime::letGoAway(Ledger replaced) {
    QThreadPool::globalInstance()->start([replaced = std::move(replaced)] {});
}

// Read by the restore, which takes its reopened file the way the background opening does.
bool LedgerRuntime::openedEmpty(const Opened& opened) { return opened.wasEmpty; }

}  // namespace mossbridge
