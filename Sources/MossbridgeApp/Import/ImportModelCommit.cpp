// The import model's commit: the safety backup, the commit of every ready file into a copy of the ledger away
// from the window, the one save, and only after it the result, the archive move and the list.

#include <chrono>
#include <utility>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "Import/ImportModel.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/ArchiveMove.h"

namespace mossbridge {

namespace {

struct CommitJobResult {
    Ledger edited;
    ImportFiles::CommitResult result;
};

}  // namespace

void ImportModel::commit(const QString& archiveFolder) {
    std::vector<ImportFile> ready = readyFiles();
    if (ready.empty() || committing_) return;
    setCommitting(true);
    if (!runtime_.backUpBeforeImport()) {
        setCommitting(false);
        return;
    }
    startCommitJob(std::move(ready), archiveFolder);
}

void ImportModel::startCommitJob(std::vector<ImportFile> ready, QString archiveFolder) {
    const int revision = runtime_.revision();
    const Ledger ledger = runtime_.ledger();
    const Date start = runtime_.now();
    auto* watcher = new QFutureWatcher<CommitJobResult>(this);
    connect(watcher, &QFutureWatcher<CommitJobResult>::finished, this,
            [this, watcher, ready, archiveFolder, revision]() {
                watcher->deleteLater();
                CommitJobResult job = watcher->result();
                finishCommit(ready, archiveFolder, revision, std::move(job.edited), std::move(job.result));
            });
    watcher->setFuture(QtConcurrent::run([ready, ledger, start]() {
        // Each file's import time is read again when it is committed: the start plus the time gone by.
        const auto began = std::chrono::steady_clock::now();
        const Clock clock = [start, began] {
            const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - began;
            return start.addingSeconds(gone.count());
        };
        CommitJobResult job{ledger, {}};
        job.result = ImportFiles::commit(job.edited, ready, clock);
        return job;
    }));
}

void ImportModel::finishCommit(std::vector<ImportFile> ready, QString archiveFolder, int revision, Ledger edited,
                               ImportFiles::CommitResult result) {
    if (runtime_.revision() != revision) {
        // Another screen saved meanwhile: commit again on top of its change rather than write over it.
        startCommitJob(std::move(ready), std::move(archiveFolder));
        return;
    }
    if (!runtime_.save(result.delta, std::move(edited))) {
        // The runtime shows why; nothing was imported, so nothing is reported, filed away or taken off the list.
        setCommitting(false);
        emit commitFinished(false);
        return;
    }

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

    if (!archiveFolder.isEmpty()) archive(ready, result, archiveFolder);

    std::erase_if(files_, [&imported](const ImportFile& file) { return imported.contains(file.id); });
    emit filesChanged();
    if (!result.batches.empty()) runAfterImport();
    setCommitting(false);
    emit commitFinished(true);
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
