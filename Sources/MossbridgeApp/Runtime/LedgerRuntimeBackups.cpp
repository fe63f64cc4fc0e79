// "Back Up Now" and restore: the two pieces of file work the user starts, run on the runtime's worker so the
// window never waits for a whole-file copy.
//
// What they keep true:
//  1. Only one piece of work holds the worker. A backup or restore asked for while the full check (or the daily
//     backup it started) has yet to report waits for that report; a daily backup still copying is stopped and
//     the new backup stands in for it. "Back Up Now" and a restore never overlap: a restore asked for during the
//     backup is refused with a sentence, and the backup is refused during the restore.
//  6. A restore takes its turn in the queue of writes: it starts once the writes asked for before it are written,
//     and edits asked for after it wait until the restored ledger is taken, then apply over it.
//  2. A backup file appears only whole (BackupManager copies under a temporary name); quitting stops the copy
//     between two steps and removes the temporary file.
//  3. A restore, in order: the "before-restore" backup of the file in place (skipped when that file could not be opened
//     or was found damaged: it is kept as the replaced file instead), the copy of the chosen backup into place, the
//     opening and loading of the new file; then, on the GUI thread, the loaded ledger is taken in one step (revision up
//     by one, `ledgerChanged` once, `lastChange()` everything) and "Restored the backup from <date>." is shown. Each
//     refused change named when the restore began is made again on the worker over the ledger put in place: its other
//     ledger is then that one with the change made on it (stuck where it can't be made there), so that saving the
//     change again over the restored ledger takes it off the bar. From the moment its file work starts the store is out
//     of the runtime's hands, so the GUI thread never reads a file that is being replaced; the other screens go on
//     showing the old ledger until the hand-over and then update in place.
//  4. What the window shows after a restore is what a start would read from the data file, whatever the disk refused:
//     the restore is decided once the chosen backup sits whole under its own name beside the data file (from then on
//     any opening carries it through), and the bar says so by naming the restore in each outcome. Whether it was
//     decided is read, after any failure, from the files themselves: the copy of the backup is pending beside the data
//     file, or is the data file (the rename that puts it in place went through, whatever the disk refused after it).
//     Which step failed, or which names exist, does not tell on its own.
//     - Refused before it was decided: the file in place is the one the user had, as it was. When the "before-restore"
//       backup failed, the same store goes on; else the file is opened again.
//     - Decided: "Restored the backup from <date>." shows, whatever came after. The file is opened (which carries
//       the restore through where it was cut short), twice when the disk refused the first opening. A file that
//       still doesn't open is read without writing, as a start would read it (LedgerStore::readWithoutOpening), and
//       shown with no store behind it, every change refused, and a sentence that says what to do; where nothing can
//       be read, the window shows no ledger rather than the one the file no longer holds, and says so. The data file
//       is called damaged only when that read finds it so, and the chosen backup only when reading it did (a read
//       or a lock the disk refused is said as the disk's). Every line of a restore names the chosen backup by its
//       date and time.
//  5. Quitting during a restore, or with one waiting its turn, carries it out to its end without the event loop
//     (the daily backup or full check on the worker gives way to it), then writes the edits queued behind it over
//     the restored ledger, so none is dropped or lands on the ledger the user chose to leave; the data file is
//     whole throughout, and a later launch opens it.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Runtime/LedgerRuntimeOpened.h"

namespace mossbridge {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBackingUpSentence = "Mossbridge is making a backup. Try again once it's done.";
// Every line a restore leaves on the bar names the backup as the backups list shows it ("the backup of Dec 10, 2026
// at 1:30 AM"), so that it still tells which once the status strip's confirmation has gone.
constexpr const char* kRestoreWaitsSentence = "Mossbridge will restore the backup once the changes before it are saved.";
const QString kRestoreWaitsKey = QStringLiteral("restore");
const QString kBackingUpKey = QStringLiteral("#backing up");

// "Back Up Now" refused: the data file it copies is as it was.
QString backupFailed(const BackupTrouble& trouble) {
    const QString sentence = "Mossbridge couldn't make the backup: " + trouble.said() + ". ";
    // A damaged file takes no backup however often it is tried: the way out is a restore.
    if (trouble.dataFileDamaged) return sentence + trouble.advice + ".";
    return sentence + "Your data is saved and isn't affected. " + trouble.advice + ", then try again.";
}

// A restore refused before it was decided: the data file in place is the one the user had, and the chosen backup,
// which a restore only reads, is as it was made.
QString restoreFailedAsItWas(const QString& backup, const BackupTrouble& trouble, bool atItsBackup) {
    return "Mossbridge couldn't restore " + backup + ", and your data is as it was, as is that backup: " +
           (atItsBackup ? "it couldn't first back up your data as it is now: " : QString()) + trouble.said() + ". " +
           trouble.advice + ", then try again.";
}

// A file's identity on its disk, which a rename keeps.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

std::optional<FileIdentity> identityOf(const fs::path& file) {
    struct stat attributes {};
    if (::stat(file.c_str(), &attributes) != 0 || !S_ISREG(attributes.st_mode)) return std::nullopt;
    return FileIdentity{attributes.st_dev, attributes.st_ino};
}

// Whether the restore's copy of the backup is what the data file holds, or will hold once an opening carries the
// restore through: the copy still waits beside the data file, or it is the data file itself.
bool copyInPlace(const fs::path& dataFile, const std::optional<FileIdentity>& copy) {
    if (BackupManager::restoreUnfinished(dataFile)) return true;
    if (!copy) return false;
    const std::optional<FileIdentity> inPlace = identityOf(dataFile);
    return inPlace && inPlace->device == copy->device && inPlace->inode == copy->inode;
}

// The restore was refused and the file in place, the one the user had, could not be opened again. %2 is what to
// check for what the disk refused ("Check that the disk is connected").
const QString kReopenFailed =
    QStringLiteral("After the restore was refused, Mossbridge couldn't open its data file again, so changes can't be "
                   "saved until it does (%1). %2, then quit and reopen Mossbridge.");
// The backup is in place (or is put there by the next start), but the file could not be opened to save to.
const QString kRestoredUnopened =
    QStringLiteral("Mossbridge restored %2, but the disk kept it from opening the restored file, so changes "
                   "can't be saved until it does (%1). %3, then quit and reopen Mossbridge.");
const QString kRestoredUnread =
    QStringLiteral("Mossbridge restored %2, but the disk kept it from reading the restored file, so nothing "
                   "can be shown or saved until it does (%1). Check that the disk is connected, then quit and reopen "
                   "Mossbridge.");
const QString kRestoredDamaged =
    QStringLiteral("Mossbridge restored %1, but the restored data file is damaged. Restore another backup "
                   "from Settings, Data & Backups.");

const QString kRestoredUnreadable =
    QStringLiteral("Mossbridge restored %2, but can't read the restored data file (%1). Restore another backup "
                   "from Settings, Data & Backups.");

// The other ledger of each refused change made again over `ledger`: the change made on it, or stuck where it can't
// be made there.
using RefusedChanges = std::vector<std::shared_ptr<const ReplayableChange>>;
std::vector<std::shared_ptr<const OtherLedger>> judgedOver(const Ledger& ledger, const RefusedChanges& refused) {
    std::vector<std::shared_ptr<const OtherLedger>> judged;
    judged.reserve(refused.size());
    for (const auto& change : refused) {
        Ledger made = ledger;
        try {
            const LedgerDelta delta = change->makeOn(made);
            judged.push_back(otherLedgerOf(ledger, made, delta));
        } catch (...) {
            auto stuck = std::make_shared<OtherLedger>();
            stuck->stuck = true;
            judged.push_back(std::move(stuck));
        }
    }
    return judged;
}

}  // namespace

struct LedgerRuntime::RestoreWork {
    BackupManager::Info backup;
    // The store of the file being replaced, out of the runtime's hands while the worker backs it up; handed back
    // when its backup failed and nothing was restored.
    std::unique_ptr<LedgerStore> store;
    // The file in place could not be opened or was found damaged: it gets no backup.
    bool broken = false;
    bool storeKept = false;
    // Why the restore did not happen; the file in place is opened again.
    BackupTrouble failure;
    // The restore's file steps had begun when it failed.
    bool filesTouched = false;
    // The chosen backup is whole beside the data file under its own name, or in its place: any opening shows it.
    bool decided = false;
    // The copy of the chosen backup once it was whole beside the data file: the file a decided restore puts in place.
    std::optional<FileIdentity> copy;
    std::shared_ptr<Opened> opened;
    // The file in place could not be opened: what it holds, read without writing (nothing when it can't be read so).
    std::optional<Ledger> unopened;
    // The refused changes named when the restore began (each try made again from its body), and their other ledgers
    // made again over the ledger the restore put in place, in the same order: the refused change made on it, or
    // stuck where it can't be made there. Worked out on the worker.
    std::vector<std::shared_ptr<const ReplayableChange>> refused;
    std::vector<std::shared_ptr<const OtherLedger>> judged;
    // The worker has done its part; the outcome waits for the GUI thread.
    std::atomic<bool> workDone{false};
};

void LedgerRuntime::whenWorkerFree(std::function<void()> start) {
    // Taken up from the event loop, so an opening or restore handing over in the step that asked has started its
    // full check by then; that work's report (or the stop that ends it) comes first.
    QMetaObject::invokeMethod(
        this,
        [this, start] {
            // A daily backup still copying stops (leaving no partial file): the new work stands in for it, or
            // replaces the file it copies. It is not waited for here: the work starts once it has stopped.
            if (whenDailyBackupStopped([this, start] { whenWorkerFree(start); })) return;
            if (!afterLoadWork_) {
                start();
                return;
            }
            connect(
                this, &LedgerRuntime::afterLoadWorkFinished, this,
                [this, start] { whenWorkerFree(start); },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        },
        Qt::QueuedConnection);
}

void LedgerRuntime::setBackupWork(bool backingUp, bool restoring) {
    if (backingUp == backingUp_ && restoring == restoring_) return;
    backingUp_ = backingUp;
    restoring_ = restoring;
    if (!backingUp_) clearNotice(kBackingUpKey);
    clearBusyNotice();
    emit backupWorkChanged();
}

// --- Back Up Now ---

void LedgerRuntime::backUpNow() {
    if (refuseWhileBusy() || !store_ || backingUp_) return;
    setBackupWork(true, false);
    whenWorkerFree([this] { startManualBackup(); });
}

void LedgerRuntime::startManualBackup() {
    if (!store_) {
        setBackupWork(false, false);
        return;
    }
    LedgerStore* store = store_.get();
    const Date at = now();
    startWorker([this, store, at] {
        fs::path made;
        QString failure;
        try {
            made = backups_.makeBackup(*store, "manual", at, std::nullopt, [this] { return stopping_.load(); });
        } catch (const BackupCancelled&) {
            return;  // quitting: the temporary copy is gone
        } catch (const std::exception& error) {
            failure = backupFailed(backupTrouble(error));
        }
        whenBack([this, made, failure] {
            setBackupWork(false, false);
            if (failure.isEmpty()) {
                clearNotice(QString::fromUtf8(kBackUpNowKey));
                setStatusMessage("Backed up to " + QString::fromStdString(made.filename().string()) + ".");
            } else {
                showNotice(QString::fromUtf8(kBackUpNowKey), failure);
            }
        });
    });
}

// --- Restore ---

void LedgerRuntime::restore(const BackupManager::Info& backup) {
    if (refuseWhileBusy()) return;
    if (backingUp_) {
        // Not a change that was lost: it goes once the backup is made.
        showNotice(kBackingUpKey, QString::fromUtf8(kBackingUpSentence));
        return;
    }
    restoringBackup_ = backupAsKnown(backup, timeZoneID());
    setBackupWork(false, true);
    // Said for as long as the restore waits: it can be half a minute behind a large import.
    if (isSaving()) showWaitingNotice(kRestoreWaitsKey, QString::fromUtf8(kRestoreWaitsSentence));
    // The backups made by the writes queued before it must not prune the file the user chose.
    backups_.hold(backup.url);
    enqueueRestore(backup);
}


void LedgerRuntime::beginWaitingRestore() {
    // Quitting may have begun it already, without the event loop.
    if (!restoreWaiting_) return;
    const BackupManager::Info backup = *restoreWaiting_;
    restoreWaiting_.reset();
    startRestore(backup);
}

void LedgerRuntime::finishRestoreNow() {
    if (restoreWaiting_) {
        // The worker's other work (the full check, a daily backup) gives way to it; its report is dropped.
        stopWorker();
        beginWaitingRestore();
    }
    std::shared_ptr<RestoreWork> work = restoreWork_;
    // The worker runs the restore to its end, as the user asked for it; the edits asked for after it are then made
    // over the restored ledger.
    if (worker_.joinable()) worker_.join();
    if (!work || !restoreStarted_) return;
    // Its report, still queued, is dropped.
    ++workGeneration_;
    if (work->workDone) {
        finishRestore(*work);
        return;
    }
    // Stopped before its end (quitting never stops it, so this is only a guard): the file in place is whole,
    // whichever it is, and it is opened again.
    backups_.letGo(work->backup.url);
    setBackupWork(false, false);
    restoreStarted_ = false;
    restoreWork_.reset();
    if (work->store) work->store->close();
    work->store.reset();
    openStore();
}

void LedgerRuntime::startRestore(const BackupManager::Info& backup) {
    // It no longer waits.
    clearWaitingNotice(kRestoreWaitsKey);
    auto work = std::make_shared<RestoreWork>();
    restoreWork_ = work;
    work->backup = backup;
    work->broken = !store_ || store_->isDamaged();
    if (store_) {
        work->store = std::move(store_);
        emit storeChanged();
    }
    // Each named refusal is judged again against whichever ledger ends up in place.
    for (const ShownError& shown : errors_) {
        for (const ShownError::Try& tried : shown.tries) {
            if (tried.refusal.change) work->refused.push_back(tried.refusal.change);
        }
    }
    const fs::path file = dataFile().toStdString();
    const Date at = now();
    // The backup as the list the user chose it from shows it.
    const QString chosen = backupAsKnown(backup, timeZoneID());
    startWorker([this, work, file, at, chosen] {
        const auto stopped = [this] { return stopping_.load(); };
        if (work->store && !work->broken) {
            try {
                backups_.makeBackup(*work->store, "before-restore", at, work->backup.url, stopped);
            } catch (const BackupCancelled&) {
                work->store->close();
                return;
            } catch (const std::exception& error) {
                work->failure = backupTrouble(error);
                work->storeKept = true;
                work->workDone = true;
                whenBack([this, work] { finishRestore(*work); });
                return;
            }
        }
        if (work->store) {
            work->store->close();
            work->store.reset();
        }
        try {
            // Until the copy is whole and decided on, quitting leaves the old file where it is.
            BackupManager::restore(work->backup.url, file, [&stopped, &work, &file](std::string_view step) {
                work->filesTouched = true;
                if (step == "copied" && stopped()) throw BackupCancelled();
                if (step == "decided") work->copy = identityOf(BackupManager::restoringFile(file));
            });
            work->decided = true;
        } catch (const BackupCancelled&) {
            return;
        } catch (const std::exception& error) {
            work->failure = backupTrouble(error, chosen);
            // Decided by what the files hold: the copy of the backup waits beside the data file (the opening carries
            // it through), or already is the data file (the disk refused a step after the rename that put it there).
            work->decided = copyInPlace(file, work->copy);
        }
        if (stopped()) return;
        work->opened = openAndLoad(file, at, chosen);
        // An opening the disk refused once (its first write) is tried again, so that the window does not go on showing
        // a ledger the file no longer holds.
        if (!work->opened->store && !stopped()) work->opened = openAndLoad(file, at, chosen);
        if (work->opened->store) {
            work->judged = judgedOver(work->opened->ledger, work->refused);
        } else if (!stopped()) {
            work->unopened = LedgerStore::readWithoutOpening(file);
        }
        work->workDone = true;
        whenBack([this, work] { finishRestore(*work); });
    });
}

void LedgerRuntime::rejudgeRefusals(const std::vector<std::shared_ptr<const ReplayableChange>>& refused,
                                    std::vector<std::shared_ptr<const OtherLedger>> judged) {
    if (refused.empty() || judged.size() != refused.size()) return;
    std::vector<std::shared_ptr<const OtherLedger>> replaced;
    for (ShownError& shown : errors_) {
        for (ShownError::Try& tried : shown.tries) {
            const auto found = std::find(refused.begin(), refused.end(), tried.refusal.change);
            if (found == refused.end()) continue;
            replaced.push_back(std::exchange(tried.refusal.other, judged[std::size_t(found - refused.begin())]));
        }
    }
    judged.clear();
    // Nothing of a try is lost once the restored ledger holds what it would set.
    dropTriesThatLoseNothing(std::move(replaced));
}

void LedgerRuntime::finishRestore(RestoreWork& work) {
    const Busy working(*this);
    backups_.letGo(work.backup.url);
    setBackupWork(false, false);
    // Whatever came of it, the restore no longer waits.
    clearWaitingNotice(kRestoreWaitsKey);
    // The edits that waited for the restore go on, over whichever ledger is now in place.
    restoreStarted_ = false;
    restoreWork_.reset();
    schedulePump();
    // Each outcome is said under the restore's keys, in place of what the last restore said: it stays beside the
    // refusals of changes until another restore, or the user, takes it away.
    // The backup as the list the user chose it from shows it.
    const QString chosen = backupAsKnown(work.backup, timeZoneID());
    const QString outcomeKey = QString::fromUtf8(kRestoreKey);
    const QString fileKey = QString::fromUtf8(kRestoredFileKey);
    clearNotice(outcomeKey);
    clearNotice(fileKey);
    if (work.storeKept) {
        store_ = std::move(work.store);
        emit storeChanged();
        showNotice(outcomeKey, restoreFailedAsItWas(chosen, work.failure, true));
        return;
    }
    Opened& opened = *work.opened;
    if (!work.decided) {
        // Refused before it was decided: the file in place is the one the user had, as it was.
        showNotice(outcomeKey, restoreFailedAsItWas(chosen, work.failure, false));
        if (!opened.store) {
            // Not opened again: what it holds is shown, read without writing, and every change is refused until it
            // opens.
            showNotice(fileKey, kReopenFailed.arg(opened.cause, opened.advice));
            if (work.unopened) adoptLedger(std::move(*work.unopened));
            return;
        }
    } else {
        // The backup is in place, or is put there by the next opening. What was said of the file it replaced no longer
        // holds; the changes that failed before stay named: they were not saved either way.
        for (const char* key : {kOpenFailedKey, kDamagedKey, kCheckRefusedKey, kUnreadableKey, kReadOnlyKey})
            clearNotice(QString::fromUtf8(key));
        if (work.broken) clearOtherErrors();
        setStatusMessage("Restored the backup from " + DateTimeText::dateAndTime(work.backup.date, timeZoneID()) +
                         ".");
        if (!opened.store) {
            if (work.unopened) {
                showNotice(fileKey, kRestoredUnopened.arg(opened.cause, chosen, opened.advice));
                adoptLedger(std::move(*work.unopened));
            } else if (!opened.diskRefused) {
                // A start can't open it either: the file itself is at fault.
                showNotice(fileKey, opened.damaged ? kRestoredDamaged.arg(chosen)
                                                   : kRestoredUnreadable.arg(opened.cause, chosen));
                adoptLedger(Ledger());
            } else {
                // Nothing of it can be read: the window shows no ledger rather than the one the file no longer holds.
                showNotice(fileKey, kRestoredUnread.arg(opened.cause, chosen));
                adoptLedger(Ledger());
            }
            return;
        }
    }
    // Whichever file is in place is taken, as at start-up; the full check and a due daily backup follow. The ledger it
    // replaces is let go on a pool thread: freeing a ten-year household would hold the window.
    store_ = std::move(opened.store);
    emit storeChanged();
    adoptLedger(std::move(opened.ledger));
    rejudgeRefusals(work.refused, std::move(work.judged));
    checkOnWorker(openedEmpty(opened));
}

}  // namespace mossbridge
