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
//  4. A failure shows its sentence: when the "before-restore" backup fails, the same store goes on and nothing is
//     restored; when the copy into place fails, whichever file is in place is opened again. A file in place that the
//     disk keeps from opening (twice) is read without writing and shown, with no store behind it: the window never
//     shows the ledger the file no longer holds.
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

#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Runtime/LedgerRuntimeOpened.h"

namespace mossbridge {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBackingUpSentence = "Mossbridge is making a backup. Try again once it's done.";
constexpr const char* kRestoreWaitsSentence = "Mossbridge will restore the backup once the changes before it are saved.";
const QString kRestoreWaitsKey = QStringLiteral("restore");
const QString kBackingUpKey = QStringLiteral("#backing up");
const QString kBackupFailed = QStringLiteral("Mossbridge couldn't make the backup: ");
const QString kRestoreFailedAsItWas = QStringLiteral("Mossbridge couldn't restore the backup, and your data is as it was: ");
const QString kRestoreFailed = QStringLiteral("Mossbridge couldn't restore the backup: ");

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
    QString failure;
    // The restore's file steps had begun when it failed (the data file may not be the one it replaced).
    bool filesTouched = false;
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
            // replaces the file it copies.
            if (dailyBackupRunning_) stopWorker();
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
            failure = describe(error);
        }
        whenBack([this, made, failure] {
            setBackupWork(false, false);
            if (failure.isEmpty()) {
                setStatusMessage("Backed up to " + QString::fromStdString(made.filename().string()) + ".");
            } else {
                setErrorMessage(kBackupFailed + reasonFor(failure));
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
    startWorker([this, work, file, at] {
        const auto stopped = [this] { return stopping_.load(); };
        if (work->store && !work->broken) {
            try {
                backups_.makeBackup(*work->store, "before-restore", at, work->backup.url, stopped);
            } catch (const BackupCancelled&) {
                work->store->close();
                return;
            } catch (const std::exception& error) {
                work->failure = describe(error);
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
            BackupManager::restore(work->backup.url, file, [&stopped, &work](std::string_view step) {
                work->filesTouched = true;
                if (step == "copied" && stopped()) throw BackupCancelled();
            });
        } catch (const BackupCancelled&) {
            return;
        } catch (const std::exception& error) {
            work->failure = describe(error);
        }
        if (stopped()) return;
        work->opened = openAndLoad(file, at);
        // The restored file is in place: an opening the disk refused once (its first write) is tried again, so that
        // the window does not go on showing the ledger the file no longer holds.
        if (!work->opened->store && !stopped()) work->opened = openAndLoad(file, at);
        if (work->opened->store) {
            work->judged = judgedOver(work->opened->ledger, work->refused);
        } else if (work->filesTouched && !stopped()) {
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
    if (work.storeKept) {
        store_ = std::move(work.store);
        emit storeChanged();
        setErrorMessage(kRestoreFailedAsItWas + reasonFor(work.failure));
        return;
    }
    if (!work.failure.isEmpty()) {
        // Refused before any file was touched (a damaged backup, one of a newer format), the data file is the one
        // the user had; a failure among the file steps leaves whichever file is whole in place, opened again.
        const QString words = reasonFor(work.failure);
        setErrorMessage((work.filesTouched ? kRestoreFailed : kRestoreFailedAsItWas) + words);
    } else if (work.broken) {
        // The sentence about the file that was replaced no longer holds; a failure of the restored one says its own.
        // The changes that failed before stay named: they were not saved either way.
        clearOtherErrors();
    }
    // Whichever file is in place is taken, as at start-up; the full check and a due daily backup follow. The
    // ledger it replaces is let go on a pool thread: freeing a ten-year household would hold the window.
    if (!adoptOpened(*work.opened)) {
        // The file in place is not the one the window shows: what it holds is shown, read without writing, and every
        // change is refused until it opens (the sentence says why it didn't).
        if (work.unopened) adoptLedger(std::move(*work.unopened));
        return;
    }
    rejudgeRefusals(work.refused, std::move(work.judged));
    if (work.failure.isEmpty()) {
        setStatusMessage("Restored the backup from " +
                         DateTimeText::dateAndTime(work.backup.date, timeZoneID()) + ".");
    }
    checkOnWorker(openedEmpty(*work.opened));
}

}  // namespace mossbridge
