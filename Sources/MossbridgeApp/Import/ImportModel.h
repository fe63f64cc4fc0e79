#pragma once

// The current import behind the Import screen: the bank files the user added, each with its analysis, account
// choice and plan, and the commit that saves the ready ones after a safety backup.
//
// What the import model keeps true:
//  1. It belongs to the runtime (a child object, one per runtime) and lives on the GUI thread. Reading,
//     analysing, planning and committing a file run on the thread pool on copies (the file's bytes are shared,
//     the ledger is a cheap copy); results come back through watchers and are adopted only if the file is still
//     listed and nothing newer was asked of it meanwhile.
//  2. A file is checked (a regular file, not too large, readable) before a byte of it is read; its bytes are read
//     on the thread pool, never on the GUI thread.
//  3. While a file is being worked on, its card is not ready and cannot be imported, and `isBusy` is true.
//  4. The commit saves every ready file in one save. Only when that save went through does it report the
//     result, file away the imported files and take them off the list; a failed save changes nothing here.
//  5. Imported files are paired with their batches by the file's id; a file the commit passed over stays listed
//     with the sentence that says why.
//  6. The ledger changes only through the runtime's writes, never in place. The commit is one `away` edit in the
//     runtime's queue (its safety backup, the commit over the ledger as the writes before it left it, the save),
//     so everything proportional to the files' rows happens off the GUI thread and an import pressed while
//     another write is in flight waits its turn: the window keeps answering however large the import.
//  7. While a file is read and while a commit runs, the model says how far it is (`pendingFiles`, `commitStage`)
//     with the number of lines or transactions involved, for the screen's progress; a commit waiting its turn
//     behind other writes says so until its own backup starts.
//  8. Without a data file (it could not be opened) a commit is not started and sets no text: the opening's own
//     sentence already says why nothing can be saved.
//  9. An import's undo is the model's, not the screen's: its sentence ("Removed the import of <file>.") is shown when
//     it lands, whatever screen is open, and while it waits or is written that batch can't be undone again.
// 10. While a commit runs or waits its turn the files stand as they were when it was asked for: switching a file
//     on or off, its choices, its draft, removing it and clearing the list are refused until the commit's outcome,
//     so no file is imported that the list shows switched off (or gone).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "Import/ImportProfile.h"
#include "Ledger/ImportFiles.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

// What the on-device model made of a file's columns.
struct ProposedLayout {
    std::optional<ImportProfile> profile;   // the proposed layout, when one came back
    std::optional<FileAnalysis> analysis;   // the file read with it
    bool accepted = false;                   // whether it may be used
    std::string note;                        // shown when it is used
    std::string message;                     // shown when it is not
};

class ImportModel : public QObject {
    Q_OBJECT

public:
    // Bank files larger than this are refused before they are read; no bank export comes near it.
    static constexpr qint64 kMaxFileBytes = 200LL * 1024 * 1024;

    // The runtime's import model, made on first use.
    static ImportModel& of(LedgerRuntime& runtime);

    // A stand-in for the model controller's layout proposal (tests install a scripted one): `unavailableReason`
    // says why the model cannot be used now (empty when it can); `propose` answers once through `done`, on the
    // GUI thread. Without one, the runtime's model controller is asked.
    struct LayoutProposer {
        std::function<QString()> unavailableReason;
        std::function<void(const std::string& fileName, std::shared_ptr<const std::string> data,
                           std::function<void(ProposedLayout)> done)>
            propose;
    };
    static void setLayoutProposer(LayoutProposer proposer);
    // What runs after every import that was saved, in place of the model controller's look at the new
    // transactions (tests install their own); it returns at once.
    static void setAfterImport(std::function<void(LedgerRuntime&)> afterImport);
    // Whether the model can be asked now: switched on and available.
    bool modelCanHelp() const;

    // A file being read and analysed, with the number of lines it holds (absent when its lines say nothing about
    // its rows, as in an OFX file).
    struct PendingFile {
        QString name;
        std::optional<std::int64_t> lines;
    };

    // What a running commit is doing.
    enum class CommitStage { none, waiting, backingUp, importing, saving };

    explicit ImportModel(LedgerRuntime& runtime);
    ~ImportModel() override;

    // --- State ---

    const std::vector<ImportFile>& files() const { return files_; }
    // The names of files read whose analysis has not come back yet, in the order they were added.
    std::vector<QString> pendingNames() const;
    std::vector<PendingFile> pendingFiles() const;
    int pendingAnalyses() const { return static_cast<int>(pending_.size()); }
    bool isCommitting() const { return committing_; }
    CommitStage commitStage() const { return commitStage_; }
    // The transactions the running commit imports, as counted when it started.
    std::size_t commitCount() const { return commitCount_; }
    const std::optional<QString>& lastResult() const { return lastResult_; }
    void setLastResult(std::optional<QString> text);
    const std::optional<UUID>& mappingFileID() const { return mappingFileID_; }
    void setMappingFileID(std::optional<UUID> id);
    // True while a file is read, analysed, planned or proposed for, or a commit runs.
    bool isBusy() const;
    // True while the file is being analysed or planned again.
    bool isWorking(const UUID& id) const;
    // Goes up each time the file's plan is replaced.
    int planRevision(const UUID& id) const;

    std::optional<std::size_t> index(const UUID& id) const;
    const ImportFile* file(const UUID& id) const;
    // The sentence under a listed file's account choice, read from the list as it stands now: the first file before
    // it that still goes to the same new account, else the file's own suggestion sentence.
    std::optional<std::string> accountReason(const ImportFile& file) const;
    std::vector<ImportFile> readyFiles() const;
    // The number of ready files, without copying them.
    std::size_t readyCount() const;
    // Worked out once per change of the list (the screen asks on every redraw).
    std::size_t totalToImport() const;
    std::optional<std::string> blocker(const ImportFile& file) const;

    // --- Operations ---

    // Reads and analyses each new file; the files appear when their analyses come back.
    void add(const QStringList& paths);
    void remove(const UUID& id);
    void clear();
    void setChoice(const ImportFile::AccountChoice& choice, const UUID& id);
    void setFlip(bool flip, const UUID& id);
    void replan(const UUID& id);
    // Asks the on-device model for the file's columns.
    void setUpLayout(const UUID& id);
    // Saves a layout made in the column-mapping sheet and reads the file with it. False (with the sentence as
    // the error text) when the layout cannot be saved.
    bool applyMapping(const ImportProfile& profile, const UUID& id);
    // Imports every ready file after the safety backup.
    void commit(const QString& archiveFolder);
    // Undoes an import after a "before-undo-import" backup, in its turn; nothing when that batch's undo waits or is
    // being written already.
    void undoImport(const ImportBatch& batch);
    // An undo of the batch waits its turn or is being written.
    bool isUndoing(const UUID& batchID) const { return undoing_.contains(batchID); }

    // The screen's own switches, changed in place without a new plan.
    void setInclude(const UUID& id, bool include);
    void setForced(const UUID& id, std::int64_t line, bool forced);
    void setSkipProblemRows(const UUID& id, bool skip);
    void editDraft(const UUID& id, const std::function<void(ImportFile::NewAccountDraft&)>& edit);

    // The sentence that refuses a mapped layout, or empty when it can be saved.
    static QString mappingProblem(const ImportProfile& profile);

    // The write of a commit of `ready`, without its steps. It is named by what it imports (each file's bytes and
    // name, the layout, signs and forced lines it is read with, and the account it goes to; the new accounts' drafts
    // tell one try from another), so the same files dropped again are its retry. Its body reads only `ready` and the
    // ledger, each file's import time as `start` plus the time gone by since `asked` (made again: the time its first
    // run read), and leaves the outcome in `result` on its first run only.
    static LedgerEdit commitEdit(std::shared_ptr<const std::vector<ImportFile>> ready, Date start,
                                 std::chrono::steady_clock::time_point asked,
                                 std::shared_ptr<ImportFiles::CommitResult> result);

signals:
    void filesChanged();
    void pendingChanged();
    void lastResultChanged();
    void mappingFileIDChanged();
    void committingChanged(bool committing);
    void commitStageChanged();
    // After a commit that got past its backup: whether the save went through.
    void commitFinished(bool saved);
    // A batch's undo was asked for, or has its outcome.
    void undoingChanged();

private:
    struct Pending {
        quint64 ticket;
        PendingFile file;
    };
    using Work = std::function<void(ImportFile&, const Ledger&)>;
    struct CommitJob;

    void receive(quint64 ticket, ImportFile file);
    void setPendingLines(quint64 ticket, std::int64_t lines);
    // Runs `work` on a copy of the file and the ledger away from the GUI thread and adopts the result.
    void refresh(const UUID& id, Work work);
    void adopt(ImportFile file, int generation);
    void receiveLayout(const UUID& id, ProposedLayout proposal);
    void replaceFile(std::size_t index, ImportFile file, bool planChanged);
    void finishCommit(const std::shared_ptr<CommitJob>& job, bool saved);
    void archive(const std::vector<ImportFile>& ready, const ImportFiles::CommitResult& result,
                 const QString& folder);
    void setCommitting(bool committing);
    void setCommitStage(CommitStage stage);
    void runAfterImport();

    LedgerRuntime& runtime_;
    std::vector<ImportFile> files_;
    std::vector<Pending> pending_;
    quint64 nextTicket_ = 1;
    std::map<UUID, int> generation_;
    std::set<UUID> working_;
    std::map<UUID, int> planRevision_;
    std::optional<QString> lastResult_;
    std::optional<UUID> mappingFileID_;
    // `totalToImport` of the list as it stands; dropped at every `filesChanged`.
    mutable std::optional<std::size_t> totalToImport_;
    bool committing_ = false;
    CommitStage commitStage_ = CommitStage::none;
    std::size_t commitCount_ = 0;
    std::set<UUID> undoing_;
};

}  // namespace mossbridge
