// The import model's commit: the safety backup (made away from the window), the commit of every ready file into a copy of the ledger away
// from the window, the one save (written away from the window too), and only after it the result, the archive
// move and the list.
//
// The job's state lives in one shared block that moves from step to step: the ready files (with their rows), the
// edited ledger and the delta are never copied on the GUI thread, and what is left of them is let go on the
// worker that made them or by the runtime after its write.

#include <chrono>
#include <utility>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "Import/ImportModel.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/ArchiveMove.h"

namespace mossbridge {

struct ImportModel::CommitJob {
    std::vector<ImportFile> ready;
    QString archiveFolder;
    int revision = 0;
    Ledger edited;
    ImportFiles::CommitResult result;
};

void ImportModel::commit(const QString& archiveFolder) {
    if (committing_) return;
    std::vector<ImportFile> ready = readyFiles();
    if (ready.empty()) return;
    commitCount_ = ImportFiles::totalToImport(ready);
    auto job = std::make_shared<CommitJob>();
    job->ready = std::move(ready);
    job->archiveFolder = archiveFolder;
    setCommitting(true);
    setCommitStage(CommitStage::backingUp);
    // The safety backup copies the data file away from the window; nothing is imported without it.
    const bool started = runtime_.backUpBeforeImportInBackground([this, job](bool made) mutable {
        if (!made) {
            setCommitStage(CommitStage::none);
            setCommitting(false);
            return;
        }
        startCommitJob(std::move(job));
    });
    if (!started) {
        setCommitStage(CommitStage::none);
        setCommitting(false);
    }
}

void ImportModel::startCommitJob(std::shared_ptr<CommitJob> job) {
    setCommitStage(CommitStage::importing);
    job->revision = runtime_.revision();
    // A copy of the ledger costs a few references (its collections are shared until written); the worker's first
    // write clones what it changes, away from the window.
    job->edited = runtime_.ledger();
    job->result = {};
    const Date start = runtime_.now();
    auto* watcher = new QFutureWatcher<std::shared_ptr<CommitJob>>(this);
    connect(watcher, &QFutureWatcher<std::shared_ptr<CommitJob>>::finished, this, [this, watcher]() {
        watcher->deleteLater();
        std::shared_ptr<CommitJob> done = watcher->future().takeResult();
        if (runtime_.revision() != done->revision) {
            // Another screen saved meanwhile: commit again on top of its change rather than write over it.
            startCommitJob(std::move(done));
            return;
        }
        saveCommit(std::move(done));
    });
    watcher->setFuture(QtConcurrent::run([job = std::move(job), start]() mutable {
        // Each file's import time is read again when it is committed: the start plus the time gone by.
        const auto began = std::chrono::steady_clock::now();
        const Clock clock = [start, began] {
            const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - began;
            return start.addingSeconds(gone.count());
        };
        job->result = ImportFiles::commit(job->edited, job->ready, clock);
        return std::move(job);
    }));
}

void ImportModel::saveCommit(std::shared_ptr<CommitJob> job) {
    // The runtime takes the edited ledger and the delta; the job keeps the outcomes it reports afterwards.
    LedgerDelta delta = std::move(job->result.delta);
    Ledger edited = std::move(job->edited);
    const bool started = runtime_.saveInBackground(std::move(delta), std::move(edited),
                                                   [this, job](bool saved) { finishCommit(job, saved); });
    if (!started) {
        // Refused at once: the runtime shows why.
        finishCommit(job, false);
        return;
    }
    setCommitStage(CommitStage::saving);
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
