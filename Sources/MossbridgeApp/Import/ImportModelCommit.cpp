// The import model's commit: one write in the runtime's queue, made away from the window: the safety backup, the
// commit of every ready file into the ledger as the writes before it left it, and the save; only after it the
// result, the archive move and the list.
//
// The job's state lives in one shared block: the ready files (with their rows) are never copied on the GUI thread,
// and the edited ledger and the delta are let go on the write's thread.

#include <chrono>
#include <utility>

#include "Import/ImportModel.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/ArchiveMove.h"

namespace mossbridge {

struct ImportModel::CommitJob {
    std::vector<ImportFile> ready;
    QString archiveFolder;
    ImportFiles::CommitResult result;
};

void ImportModel::commit(const QString& archiveFolder) {
    if (committing_) return;
    // Without a data file the opening's sentence stays: it already says why nothing can be saved. (While a restore
    // has the file closed, the import waits its turn instead.)
    if (!runtime_.store() && !runtime_.isLoading() && !runtime_.isSaving()) return;
    std::vector<ImportFile> ready = readyFiles();
    if (ready.empty()) return;
    commitCount_ = ImportFiles::totalToImport(ready);
    auto job = std::make_shared<CommitJob>();
    job->ready = std::move(ready);
    job->archiveFolder = archiveFolder;
    setCommitting(true);
    // Behind other writes it waits until its own turn starts (its backup, told by `onStep`); else its turn is now.
    setCommitStage(runtime_.isSaving() ? CommitStage::waiting : CommitStage::backingUp);

    // Named by the files it imports, so that importing them again takes away the failure of an earlier try.
    std::vector<UUID> fileIDs;
    for (const ImportFile& file : job->ready) fileIDs.push_back(file.id);
    LedgerEdit change("the import", changeKey(QStringLiteral("import"), RecordKind::batch, fileIDs), {});
    change.away = true;
    change.large = true;
    // Its body hands the files over and reads the clock: importing the same files again is what takes its failure
    // away.
    change.replayable = false;
    // Nothing is imported without the safety backup.
    change.backupFirst = "before-import";
    change.backupFailure = LedgerRuntime::kImportBackupFailed;
    const Date start = runtime_.now();
    const auto asked = std::chrono::steady_clock::now();
    change.body = [job, start, asked](Ledger& ledger) {
        // Each file's import time is read again when it is committed: the time of the click plus the time gone by
        // (the write may have waited its turn).
        const Clock clock = [start, asked] {
            const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - asked;
            return start.addingSeconds(gone.count());
        };
        job->result = ImportFiles::commit(ledger, job->ready, clock);
        return std::move(job->result.delta);
    };
    change.onStep = [this](LedgerEdit::Step step) {
        switch (step) {
            case LedgerEdit::Step::backingUp:
                setCommitStage(CommitStage::backingUp);
                break;
            case LedgerEdit::Step::applying:
                setCommitStage(CommitStage::importing);
                break;
            case LedgerEdit::Step::writing:
                setCommitStage(CommitStage::saving);
                break;
        }
    };
    runtime_.edit(std::move(change), this, [this, job](bool saved) { finishCommit(job, saved); });
}

void ImportModel::undoImport(const ImportBatch& batch) {
    if (undoing_.contains(batch.id)) return;
    // Undoing takes the user's later changes to these transactions with it, so a backup comes first. Removing a
    // large import is written away from the window, in its turn.
    LedgerEdit change("the undo of " + QString::fromStdString(batch.fileName),
                      changeKey(QStringLiteral("undo import"), RecordKind::batch, batch.id),
                      [id = batch.id](Ledger& ledger) { return ledger.undoImport(id); });
    change.away = true;
    change.large = true;
    change.backupFirst = "before-undo-import";
    change.backupFailure = "Mossbridge couldn't make a backup first, so the import was not undone: ";
    undoing_.insert(batch.id);
    emit undoingChanged();
    // The model lives as long as the runtime, so the sentence is shown whatever screen is open when it lands.
    runtime_.edit(std::move(change), this, [this, id = batch.id, name = batch.fileName](bool saved) {
        undoing_.erase(id);
        if (saved) runtime_.setStatusMessage("Removed the import of " + QString::fromStdString(name) + ".");
        emit undoingChanged();
    });
}

void ImportModel::finishCommit(const std::shared_ptr<CommitJob>& job, bool saved) {
    setCommitStage(CommitStage::none);
    if (!saved) {
        // The runtime shows why; nothing was imported, so nothing is reported, filed away or taken off the list.
        setCommitting(false);
        emit commitFinished(false);
        return;
    }
    const ImportFiles::CommitResult& result = job->result;
    if (!result.batches.empty()) setLastResult(QString::fromStdString(result.resultText()));

    QStringList passedOver;
    std::set<UUID> imported;
    for (const ImportFiles::FileCommitOutcome& outcome : result.outcomes) {
        if (outcome.batch) {
            imported.insert(outcome.fileID);
            continue;
        }
        const std::string note = outcome.skipMessage.value_or("This file wasn\u2019t imported.");
        if (const auto i = index(outcome.fileID)) files_[*i].commitNote = note;
        passedOver << QString::fromStdString(note);
    }
    if (!passedOver.isEmpty()) runtime_.setErrorMessage(passedOver.join(' '));

    if (!job->archiveFolder.isEmpty()) archive(job->ready, result, job->archiveFolder);

    std::erase_if(files_, [&imported](const ImportFile& file) { return imported.contains(file.id); });
    emit filesChanged();
    if (!result.batches.empty()) runAfterImport();
    setCommitting(false);
    emit commitFinished(true);
}

void ImportModel::setCommitStage(CommitStage stage) {
    if (commitStage_ == stage) return;
    commitStage_ = stage;
    emit commitStageChanged();
}

void ImportModel::archive(const std::vector<ImportFile>& ready, const ImportFiles::CommitResult& result,
                          const QString& folder) {
    const std::string folderText = folder.toStdString();
    if (const auto problem = ArchiveMove::folderProblem(folderText)) {
        runtime_.setErrorMessage(QString::fromStdString(*problem));
        return;
    }
    std::vector<ArchiveMove::Item> items;
    for (const ImportFiles::FileCommitOutcome& outcome : result.outcomes) {
        if (!outcome.batch) continue;
        for (const ImportFile& file : ready) {
            if (file.id != outcome.fileID) continue;
            items.push_back({std::filesystem::path(file.path), outcome.batch->fileHash, outcome.batch->lastDate});
        }
    }
    const ArchiveMove::Report report = ArchiveMove::move(items, std::filesystem::path(folderText));
    // Each failure replaces the one before, so the text names the last file that stayed where it was.
    for (const ArchiveMove::Failure& failure : report.failures) {
        runtime_.setErrorMessage(QString::fromStdString(ArchiveMove::failureText(failure)));
    }
}

}  // namespace mossbridge
