// The runtime's edits and the safety backups made for them ("Back Up Now" and restore are in
// LedgerRuntimeBackups.cpp).
//
// What these operations keep true:
//  1. The ledger in memory changes only after the data file accepted the change (see LedgerRuntime.h).
//  2. A confirmation is shown only for work that happened: "Undone." after an undo that was saved.
//  3. Kept bank lines are deleted only once the setting that stops keeping them is saved; a refused save leaves
//     both the setting and the lines as they were.
//  4. A hand-made entry is saved only after its "manual-entry" backup exists.
//  5. While the data file is still loading, or a restore runs, every save and backup is refused with a sentence.
//  6. At most one background write is in flight. Until it answers, every other save, backup and restore is refused
//     with a sentence (none waits on the window for the store's lock), and the ledger, the revision and the last
//     change stay as they were; they change, once, on the GUI thread, only after the write went through.

#include <filesystem>
#include <thread>
#include <utility>

#include <QProcess>
#include <QCoreApplication>

#include "Ledger/EntryError.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

constexpr const char* kNoStoreSentence = "Mossbridge can't save changes because its data file couldn't be opened.";

// Stored report summaries no longer hold once the settings or a rule changed.
bool invalidatesSummaries(const LedgerDelta& delta) {
    return delta.changed.contains(RecordKind::settings) || delta.changed.contains(RecordKind::rule);
}

}  // namespace

// One piece of store work on a thread of its own: `work` runs on it and returns the failure's sentence (empty when
// it went through); `land` takes the outcome in on the GUI thread before anyone hears that saving is possible again;
// `done` tells the caller, last.
struct LedgerRuntime::BackgroundWrite {
    std::function<QString()> work;
    std::function<void(const QString&)> land;
    std::function<void(bool)> done;
    std::thread thread;

    ~BackgroundWrite() {
        if (thread.joinable()) thread.join();
    }
};

namespace {

// What a background save hands from the worker to the GUI thread. The worker reads `delta` and `edited` while
// nothing on the GUI thread touches them; it also works out the change to report and lets go of the delta (and,
// after a failure, of the edited ledger), so that an import's hundred thousand records are never freed on the GUI
// thread.
struct SaveState {
    LedgerDelta delta;
    Ledger edited;
    LedgerChange change = LedgerChange::everything();
    bool summariesInvalidated = false;
};

}  // namespace

bool LedgerRuntime::save(const LedgerDelta& delta, const Ledger& edited) { return write(delta, edited, false); }

bool LedgerRuntime::save(const LedgerDelta& delta, Ledger&& edited) { return write(delta, std::move(edited), false); }

bool LedgerRuntime::refuseSave() {
    if (refuseWhileBusy()) return true;
    if (!store_) {
        setErrorMessage(QString::fromUtf8(kNoStoreSentence));
        return true;
    }
    return false;
}

bool LedgerRuntime::write(const LedgerDelta& delta, Ledger edited, bool everything) {
    if (refuseSave()) return false;
    try {
        store_->save(delta, edited);
    } catch (const std::exception& error) {
        setErrorMessage(describe(error));
        return false;
    }
    adoptSaved(std::move(edited), everything ? LedgerChange::everything() : LedgerChange::of(delta),
               invalidatesSummaries(delta));
    return true;
}

void LedgerRuntime::adoptSaved(Ledger&& edited, LedgerChange change, bool summariesInvalidated) {
    ledger_ = std::move(edited);
    ++revision_;
    lastChange_ = std::move(change);
    if (summariesInvalidated) emit reportSummariesInvalidated();
    emit ledgerChanged();
}

bool LedgerRuntime::saveInBackground(LedgerDelta delta, Ledger edited, std::function<void(bool saved)> done) {
    if (refuseSave()) return false;
    auto state = std::make_shared<SaveState>();
    state->delta = std::move(delta);
    state->edited = std::move(edited);
    auto job = std::make_shared<BackgroundWrite>();
    LedgerStore* store = store_.get();
    job->work = [store, state] {
        QString failure;
        try {
            store->save(state->delta, state->edited);
            state->change = LedgerChange::of(state->delta);
            state->summariesInvalidated = invalidatesSummaries(state->delta);
        } catch (const std::exception& error) {
            failure = describe(error);
            // A failure without words still must not read as success.
            if (failure.isEmpty()) failure = "Mossbridge couldn't save.";
            state->edited = Ledger();
        }
        state->delta = LedgerDelta();
        return failure;
    };
    job->land = [this, state](const QString& failure) {
        if (failure.isEmpty()) {
            adoptSaved(std::move(state->edited), std::move(state->change), state->summariesInvalidated);
        } else {
            setErrorMessage(failure);
        }
    };
    job->done = std::move(done);
    startBackgroundWrite(std::move(job));
    return true;
}

bool LedgerRuntime::backUpBeforeImportInBackground(std::function<void(bool made)> done) {
    if (refuseWhileBusy() || !store_) return false;
    // The safety backup stands in for a daily one still copying.
    if (dailyBackupRunning_) stopWorker();
    auto job = std::make_shared<BackgroundWrite>();
    LedgerStore* store = store_.get();
    const Date at = now();
    job->work = [this, store, at] {
        try {
            backups_.makeBackup(*store, "before-import", at);
        } catch (const std::exception& error) {
            return "Mossbridge couldn't make its safety backup, so nothing was imported: " + describe(error);
        }
        return QString();
    };
    job->land = [this](const QString& failure) {
        if (!failure.isEmpty()) setErrorMessage(failure);
    };
    job->done = std::move(done);
    startBackgroundWrite(std::move(job));
    return true;
}

void LedgerRuntime::startBackgroundWrite(std::shared_ptr<BackgroundWrite> job) {
    backgroundWrite_ = job;
    emit savingChanged(true);
    // The worker runs only the job's work; it reports back through the event loop, and a report that comes after
    // the runtime stopped waiting for it (see waitForBackgroundWrite) finds no job and is dropped.
    BackgroundWrite* raw = job.get();
    job->thread = std::thread([this, raw] {
        const QString failure = raw->work();
        QMetaObject::invokeMethod(
            this,
            [this, raw, failure] {
                if (backgroundWrite_.get() == raw) finishBackgroundWrite(failure);
            },
            Qt::QueuedConnection);
    });
}

void LedgerRuntime::finishBackgroundWrite(const QString& failure) {
    std::shared_ptr<BackgroundWrite> job = std::move(backgroundWrite_);
    backgroundWrite_.reset();
    job->thread.join();
    // The outcome is in place before anyone hears that saving is possible again, so a save made from a
    // `savingChanged` slot builds on it.
    job->land(failure);
    emit savingChanged(false);
    if (job->done) job->done(failure.isEmpty());
}

void LedgerRuntime::waitForBackgroundWrite() {
    if (!backgroundWrite_) return;
    backgroundWrite_->thread.join();
    backgroundWrite_.reset();
}

bool LedgerRuntime::commitEntry(const std::function<LedgerDelta(Ledger&)>& body) {
    if (refuseWhileBusy()) return false;
    Ledger copy = ledger_;
    LedgerDelta delta;
    try {
        delta = body(copy);
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromUtf8(error.what()));
        return false;
    }
    if (!store_) {
        setErrorMessage(QString::fromUtf8(EntryError::unavailable().what()));
        return false;
    }
    if (dailyBackupRunning_) stopWorker();
    try {
        backups_.makeBackup(*store_, "manual-entry", now());
    } catch (const std::exception& error) {
        setErrorMessage(describe(error));
        return false;
    }
    return save(delta, std::move(copy));
}

bool LedgerRuntime::undoLastChange() {
    Ledger copy = ledger_;
    std::optional<LedgerDelta> delta = copy.undoLastChange();
    if (!delta) return false;
    // An undo can put back any record: screens read the whole ledger again.
    if (!write(*delta, std::move(copy), true)) return false;
    setStatusMessage("Undone.");
    return true;
}

bool LedgerRuntime::backUpBeforeImport() {
    if (refuseWhileBusy() || !store_) return false;
    // The safety backup stands in for a daily one still copying.
    if (dailyBackupRunning_) stopWorker();
    try {
        backups_.makeBackup(*store_, "before-import", now());
    } catch (const std::exception& error) {
        setErrorMessage("Mossbridge couldn't make its safety backup, so nothing was imported: " + describe(error));
        return false;
    }
    return true;
}

void LedgerRuntime::setKeepSourceText(bool on) {
    Ledger copy = ledger_;
    const LedgerDelta delta = copy.updateSettings([on](LedgerSettings& settings) { settings.keepSourceText = on; });
    if (!save(delta, std::move(copy))) return;
    if (on || !store_) return;
    try {
        store_->deleteAllSourceLines();
    } catch (const std::exception& error) {
        setErrorMessage(describe(error));
    }
}

std::optional<std::string> LedgerRuntime::sourceLine(const LedgerTransaction& transaction) const {
    if (!transaction.batchID || !store_) return std::nullopt;
    return store_->sourceLine(*transaction.batchID, transaction.sourceLine);
}

UpdateActivity LedgerRuntime::updateActivity() const {
    auto busy = [this](BusySource source) {
        auto it = busyProbes_.find(source);
        return it != busyProbes_.end() && it->second && it->second();
    };
    UpdateActivity activity;
    activity.isImporting = busy(BusySource::importModel) || openSheetCount_ > 0;
    activity.isBuildingReport = activeReportBuilds > 0;
    activity.isBuildingPDF = activePDFBuilds > 0;
    activity.isFilingWithOnDeviceModel = busy(BusySource::modelFiling);
    activity.isTidyingMerchants = busy(BusySource::merchantTidying);
    return activity;
}

void LedgerRuntime::setBusyProbe(BusySource source, std::function<bool()> probe) {
    if (probe) {
        busyProbes_[source] = std::move(probe);
    } else {
        busyProbes_.erase(source);
    }
}

void LedgerRuntime::openDemoWindow(const QString& program, qint64* pid) {
    QProcess::startDetached(program.isEmpty() ? QCoreApplication::applicationFilePath() : program, {"--demo"},
                            QString(), pid);
}

}  // namespace mossbridge
