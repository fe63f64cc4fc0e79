// The runtime's edits, backups and restore.
//
// What these operations keep true:
//  1. The ledger in memory changes only after the data file accepted the change (see LedgerRuntime.h).
//  2. A confirmation is shown only for work that happened: "Undone." after an undo that was saved, "Restored the
//     backup from <date>." after a restore whose file reopened.
//  3. Kept bank lines are deleted only once the setting that stops keeping them is saved; a refused save leaves
//     both the setting and the lines as they were.
//  4. The backup a restore is about to use is spared by the pruning of the "before-restore" backup made just
//     before it.
//  5. A hand-made entry is saved only after its "manual-entry" backup exists.
//  6. While the data file is still loading every save and backup is refused with a sentence. A backup asked for
//     while the daily one still copies stops that one first and stands in for it.

#include <filesystem>

#include <QProcess>
#include <QCoreApplication>

#include "Appearance/DateTimeText.h"
#include "Ledger/EntryError.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

constexpr const char* kNoStoreSentence = "Mossbridge can't save changes because its data file couldn't be opened.";

}  // namespace

bool LedgerRuntime::save(const LedgerDelta& delta, const Ledger& edited) { return write(delta, edited, false); }

bool LedgerRuntime::write(const LedgerDelta& delta, const Ledger& edited, bool everything) {
    if (refuseWhileLoading()) return false;
    if (!store_) {
        setErrorMessage(QString::fromUtf8(kNoStoreSentence));
        return false;
    }
    try {
        store_->save(delta, edited);
    } catch (const std::exception& error) {
        setErrorMessage(describe(error));
        return false;
    }
    ledger_ = edited;
    ++revision_;
    lastChange_ = everything ? LedgerChange::everything() : LedgerChange::of(delta);
    if (delta.changed.contains(RecordKind::settings) || delta.changed.contains(RecordKind::rule)) {
        emit reportSummariesInvalidated();
    }
    emit ledgerChanged();
    return true;
}

bool LedgerRuntime::commitEntry(const std::function<LedgerDelta(Ledger&)>& body) {
    if (refuseWhileLoading()) return false;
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
    return save(delta, copy);
}

bool LedgerRuntime::undoLastChange() {
    Ledger copy = ledger_;
    std::optional<LedgerDelta> delta = copy.undoLastChange();
    if (!delta) return false;
    // An undo can put back any record: screens read the whole ledger again.
    if (!write(*delta, copy, true)) return false;
    setStatusMessage("Undone.");
    return true;
}

bool LedgerRuntime::backUpBeforeImport() {
    if (refuseWhileLoading() || !store_) return false;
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
    if (!save(delta, copy)) return;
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
