// The import model's commit: one write in the runtime's queue, made away from the window: the safety backup, the
// commit of every ready file into the ledger as the writes before it left it, and the save; only after it the
// result, the archive move and the list.
//
// The job's state lives in one shared block: the ready files (with their rows) are never copied on the GUI thread nor
// moved out of it (the body may be made again), and the edited ledger and the delta are let go on the write's
// thread.

#include <algorithm>
#include <chrono>
#include <utility>

#include "Import/ImportModel.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/ArchiveMove.h"
#include "Values/ChangeScript.h"
#include "Values/TextUtil.h"

namespace mossbridge {

struct ImportModel::CommitJob {
    std::shared_ptr<const std::vector<ImportFile>> ready;
    QString archiveFolder;
    std::shared_ptr<ImportFiles::CommitResult> result;
};

namespace {

// What a file's commit imports: its bytes and name, the layout, signs and forced lines it is read with, and the
// account it goes to (a new account's draft is told apart in `draftsTyped`).
RecordID importedFile(const ImportFile& file) {
    std::string text = file.analysis.fileHash + '/' + file.analysis.fileName + '/';
    if (file.analysis.profile) text += file.analysis.profile->id;
    text += file.flipSigns ? "/flipped/" : "/as read/";
    for (const std::int64_t line : file.forcedLines) text += std::to_string(line) + ',';
    if (file.choice.isNew()) {
        text += "/new account";
    } else if (file.choice.accountID) {
        text += "/account " + file.choice.accountID->text();
    }
    return RecordID(std::string_view(text));
}

// The new accounts as typed, in the order the commit takes the files in (whatever order they were dropped in); files
// that share a draft name the same one.
QString draftsTyped(const std::vector<ImportFile>& ready) {
    std::vector<UUID> drafts;
    QStringList typed;
    for (const std::size_t i : ImportFiles::commitOrder(ready)) {
        const ImportFile& file = ready[i];
        if (!file.choice.isNew()) continue;
        const auto seen = std::find(drafts.begin(), drafts.end(), file.draft.id);
        const std::size_t draft = static_cast<std::size_t>(seen - drafts.begin());
        if (seen == drafts.end()) drafts.push_back(file.draft.id);
        const ImportFile::NewAccountDraft& d = file.draft;
        // As the account is made from it: the name trimmed, only the four digits of the number.
        typed << QString::number(draft) + ':' + QString::fromStdString(TextUtil::trimSpacesAndTabs(d.name)) + '/' +
                     QString::number(static_cast<int>(d.type)) + '/' +
                     QString::fromStdString(d.personID ? d.personID->text() : std::string()) + '/' +
                     QString::fromStdString(ImportFiles::lastFourDigits(d.last4).value_or("")) +
                     (d.isShared ? "/shared" : "/own");
    }
    return typed.join(QChar(0x1E));
}

}  // namespace

LedgerEdit ImportModel::commitEdit(std::shared_ptr<const std::vector<ImportFile>> ready, Date start,
                                   std::chrono::steady_clock::time_point asked,
                                   std::shared_ptr<ImportFiles::CommitResult> result) {
    std::vector<RecordID> imported;
    for (const ImportFile& file : *ready) imported.push_back(importedFile(file));
    LedgerEdit change("the import", changeKey(QStringLiteral("import"), RecordKind::batch, std::move(imported)), {});
    change.sameTry = draftsTyped(*ready);
    change.body = [ready, start, asked, result](Ledger& ledger) {
        // Each file's import time is read when it is committed: the time of the click plus the time gone by (the
        // write may have waited its turn); made again, the time the first run read.
        const Clock clock = [start, asked] {
            const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - asked;
            return Date{scriptedNow(start.addingSeconds(gone.count()).secondsSinceReferenceDate)};
        };
        ImportFiles::CommitResult committed = ImportFiles::commit(ledger, *ready, clock);
        LedgerDelta delta = std::move(committed.delta);
        if (!replayingChange()) *result = std::move(committed);
        return delta;
    };
    return change;
}

void ImportModel::commit(const QString& archiveFolder) {
    if (committing_) return;
    // Without a data file the opening's sentence stays: it already says why nothing can be saved. (While a restore
    // has the file closed, the import waits its turn instead.)
    if (!runtime_.store() && !runtime_.isLoading() && !runtime_.isSaving()) return;
    std::vector<ImportFile> ready = readyFiles();
    if (ready.empty()) return;
    commitCount_ = ImportFiles::totalToImport(ready);
    auto job = std::make_shared<CommitJob>();
    job->ready = std::make_shared<const std::vector<ImportFile>>(std::move(ready));
    job->archiveFolder = archiveFolder;
    job->result = std::make_shared<ImportFiles::CommitResult>();
    setCommitting(true);
    // Behind other writes it waits until its own turn starts (its backup, told by `onStep`); else its turn is now.
    setCommitStage(runtime_.isSaving() ? CommitStage::waiting : CommitStage::backingUp);

    LedgerEdit change = commitEdit(job->ready, runtime_.now(), std::chrono::steady_clock::now(), job->result);
    change.away = true;
    change.large = true;
    // Nothing is imported without the safety backup.
    change.backupFirst = "before-import";
    change.backupFailure = LedgerRuntime::kImportBackupFailed;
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
    const ImportFiles::CommitResult& result = *job->result;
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

    if (!job->archiveFolder.isEmpty()) archive(*job->ready, result, job->archiveFolder);

    // A file left on the list that shares its draft with one imported goes to the account that import made.
    for (ImportFile& file : files_) {
        if (!file.choice.isNew()) continue;
        if (const auto made = result.accountsMade.find(file.draft.id); made != result.accountsMade.end())
            file.draft.id = made->second;
    }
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
