#pragma once

// The one owner of the application's state.
//
// Every screen reads the ledger from here and saves its edits through here; no screen keeps a ledger of its own.
// An edit is a `LedgerEdit`: a body that runs one engine operation on a copy of the ledger and returns its
// `LedgerDelta`, handed to `edit`. Edits are written one at a time, in the order they were made: one that arrives
// while another write is in flight waits its turn, and its body then runs over the ledger as every earlier write
// left it (never over a copy taken before them, which would undo them). The screen learns the outcome from the
// edit's `done` (exactly once) and from the runtime: `ledgerChanged` fired and the revision went up, or the error
// text names the change that was not saved and the ledger is as it was.
//
// What the runtime keeps true:
//  1. `ledger()` is replaced only by opening the data file, by filling the demo workspace, by a restore and by a
//     write that went through; after each of them `revision()` goes up by one and `ledgerChanged` fires once, on
//     the GUI thread.
//  2. A write that fails changes nothing in memory: the store rolled it back, and the ledger and the revision
//     stay as they were. The failure's sentence becomes the error text; it goes once nothing of the change is lost
//     (the ledger as saved is what it would be had the change been saved and every save since been made after it:
//     Runtime/RefusedChange.h), or the user dismissed its line of the bar.
//  3. No operation throws to its caller: failures become the error text, a line of it each (the failures that read
//     alike share one), each line shown until dismissed on its own (`dismissErrorLine`) or over; confirmations
//     the status text (cleared by the window five seconds after it was set); work that waits its turn says so
//     with a waiting notice, which stays in the status strip until that work starts.
//  4. Assigning a property the value it already holds emits nothing; a confirmation is not a property but an event:
//     each one set is told, also when its text is the one already shown (the window then keeps the time that text
//     has).
//  5. Nothing is saved at quit that was not asked for: every change is written when its turn comes, and writes
//     still queued when the runtime goes away are written before it closes the store.
//  6. A demo workspace has its own data folder and its own settings file and never opens the user's.
//  7. No edit is refused because another write is in flight; each gets exactly one outcome, in its turn.
//  8. The window never waits for the store's lock, a read of the data file or a write: every write, the smallest
//     included, runs on a thread of its own and its outcome reaches the window through the event loop; what a full
//     check found reaches the window with its report; a replaced ledger, what a finished write held (the ledger a
//     refused write made, the other ledgers it carried) and a write's thread are let go off the window; and no edit
//     runs inside another's signals.
//
// Everything here runs on the GUI thread, except the background opening, full check, daily backup, "Back Up Now" and
// the work of a restore, which run on one worker thread (one piece at a time) and report back to the GUI thread,
// and every write: its body, its backup and its save run on a thread of their own, one write at a time (see `edit`;
// the store's lock keeps one thread at a time on its connection, the backup folder's lock one backup at a time).
// Only while the runtime goes away are the writes still queued made on the GUI thread.
//
// For screens built later:
//  - Settings ("user defaults") are `defaults()`; read Booleans with `boolSetting`. The demo workspace's settings
//    are a separate file, so a screen never needs to know which it has.
//  - Sheets the user types into hold an `OpenSheetGuard` (Runtime/OpenSheetGuard.h) while open: hand-made-entry
//    sheets and every other sheet with typed input, since an update relaunch would lose what was typed in any of
//    them. (This is the count of open entry editors, widened to all such sheets.) Entry sheets save through
//    `commitEntry` and close only when its `done` says saved.
//  - What the user typed stays on screen until its own edit has an outcome: a screen clears typed text in the
//    edit's `done`, never in a `ledgerChanged` slot caused by another write.
//  - The Import screen's file picker is asked for through `requestFilePicker` (the "Import Bank Files…" command).
//  - Report and PDF builds count themselves with `BusyCounter` on `activeReportBuilds` / `activePDFBuilds`.
//  - Long-lived owners that belong to the runtime (the import model, the model controller) are created as
//    QObject children of the runtime and report their busy state through `setBusyProbe`; the model controller
//    drops its report summaries on `reportSummariesInvalidated`.

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>

#include "Ledger/Ledger.h"
#include "Runtime/AppSection.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/RefusedChange.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "Updates/UpdatePolicy.h"
#include "Values/Clock.h"

namespace mossbridge {

// Where a runtime keeps its data and settings. Empty fields take the standard places.
struct RuntimeOptions {
    bool demo = false;
    // The data folder. Empty: "<XDG data>/Mossbridge", or for a demo a new "<temp>/Mossbridge-Demo-<UUID>".
    QString dataFolder;
    // The settings file. Empty: the user's file, or the demo suite's file (see JsonSettings.h).
    QString settingsFile;
    // Where demo data folders are made. Empty: QDir::tempPath().
    QString tempFolder;
    // The current time. Empty: the system clock.
    Clock clock;
    // The computer's time zone, used when the ledger's own zone is unknown. Empty: the system's.
    std::string systemZoneID;
    // The application opens the data file on a worker thread: the runtime starts on the empty ledger with
    // `isLoading()` true and takes the loaded ledger, its full check answered, in one step; the daily backup
    // follows on the worker. Otherwise (and always for a demo workspace) the constructor opens, checks and backs up before it
    // returns.
    bool openInBackground = false;
};

// One change to the ledger, as the runtime's queue of writes takes it. It is made only with its name, its key and
// its body: no change reaches the queue without saying which change it is.
struct LedgerEdit {
    using Body = std::function<LedgerDelta(Ledger&)>;
    // The key of a change named by the records its body changes (`changeKey(what, delta)` of Runtime/ChangeKey.h,
    // whatever their number): for a change whose records are known only once its body ran over the ledger.
    static QString keyedByRecords() { return {}; }

    LedgerEdit(QString named, QString keyed, Body change)
        : what(std::move(named)), key(std::move(keyed)), body(std::move(change)) {}

    // Names the change in the sentence of a failure ("the note", "the new category") as its control names it;
    // empty: "the change".
    QString what;
    // Whether `what` names several things ("the tidied merchant names") rather than one ("the note", "the removal of
    // unused merchants"): its number, set where the name is made, for the verb that follows it.
    bool plural = false;
    // Which change this is, for the error bar and for the screens that show it waiting. Build it with `changeKey` and
    // its kin (Runtime/ChangeKey.h) from the kind of change and its records. What the key does not decide is when a
    // refusal of the change leaves the bar: that is read from the body (see `replayable`). Nor does it decide what a
    // retry is: a change asked for under the key of a refused one is its retry only when, made over the ledger as it
    // is, it sets what the refused one sets there (its inputs are the refused one's: `setsAlike` of
    // Runtime/RefusedChange.h); only a retry draws the ids the refused try drew, so that it makes the very records the
    // refused try would have made. Another change under the same key (an approval without "Remember" after one with
    // it) draws ids of its own and is named on its own.
    // `keyedByRecords()` (empty): the name and the records the body changed, whatever their number ("the note" of
    // one transaction is another change than "the note" of the next).
    QString key;
    // Under the key of a refused change, the inputs the screen can tell cheaply (the merchant typed): a change is set
    // beside a refused try as its retry only when this is the same as the try's. What it then sets decides.
    QString sameTry;
    // A key known only once the body ran (an undo names the step it undid): read from what the body returned, in
    // place of `key`.
    std::function<QString(const LedgerDelta&)> keyOf;
    // Runs one engine operation on a copy of the ledger as every earlier write left it and returns what it changed.
    // It may throw: the exception's text is the failure, and nothing is written. It reads only what it captured
    // (by value) and the ledger it is handed: it runs on the write's own thread.
    std::function<LedgerDelta(Ledger&)> body;
    // A change whose body is long (an import, a filing remembered over every bank text): its backup is made before
    // its body runs, so that its progress line can say so meanwhile, and a refusal of it is decided as a large one.
    // (Every write runs away from the window, this one as any other.)
    bool away = false;
    // A change of many records (an import, the undo of one): while it waits or is written, the screens that show
    // records say "Saving…" (`isSavingLargeChange`).
    bool large = false;
    // A backup with this label ("before-import", "manual-entry") is made just before the body runs; without it
    // nothing is written, and `backupFailure` followed by the reason is the failure's sentence. The body still runs
    // over a copy (nothing written) so that the refused change is kept with its other ledger like any other.
    std::string backupFirst;
    QString backupFailure;
    // Store work that belongs to the change, done right after the write went through (deleting kept bank lines);
    // its failure is shown, and the change stays saved.
    std::function<void(LedgerStore&)> afterWrite;
    // The screens read the whole ledger again afterwards (an undo can put back any record).
    bool everything = false;
    // Told on the GUI thread as the write reaches each step (an import's progress line). An `away` write makes its
    // backup first, then runs the body, then writes; any other runs the body first.
    enum class Step { backingUp, applying, writing };
    std::function<void(Step)> onStep;
    // A body that changed nothing writes nothing and raises no revision (an undo with nothing left to undo); the
    // edit still counts as saved.
    bool quietWhenUnchanged = false;
    // The body may be made again over other copies of the ledger, so that a refusal of this change, or of one before
    // it, is decided from what the changes make (Runtime/RefusedChange.h): it reads only what it captured (never
    // moving out of it) and the ledger, writes only the ledger, draws ids with `UUID::random` and reads "now" through
    // `scriptedNow` (or a time it captured), and leaves what it tells `done` only on its first run
    // (`replayingChange()` false). False for a body that can't: a refusal of it then goes only once a change with the
    // same key is saved, and a refusal before it stays named until dismissed.
    bool replayable = true;
};

// The busy sources that other parts of the application report (see `setBusyProbe`).
enum class BusySource { importModel, modelFiling, merchantTidying };

class LedgerRuntime : public QObject {
    Q_OBJECT

public:
    static constexpr int kBackupsKept = 30;
    static constexpr const char* kDataFileName = "Mossbridge.sqlite";
    // Opens the failure of an import's safety backup; the reason follows.
    static constexpr const char* kImportBackupFailed =
        "Mossbridge couldn't make its safety backup, so nothing was imported: ";
    static constexpr const char* kDemoFolderPrefix = "Mossbridge-Demo-";

    // Opens (or, for a demo, creates and fills) the data file. Never fails: without a data file the runtime has no
    // store, works on an empty ledger and refuses every save.
    explicit LedgerRuntime(const RuntimeOptions& options, QObject* parent = nullptr);
    ~LedgerRuntime() override;
    LedgerRuntime(const LedgerRuntime&) = delete;
    LedgerRuntime& operator=(const LedgerRuntime&) = delete;

    // The user's data folder, "<XDG data>/Mossbridge".
    static QString standardDataFolder();
    // A new, not yet created, "<tempFolder>/Mossbridge-Demo-<UUID>".
    static QString newDemoFolder(const QString& tempFolder);

    // --- State ---

    const Ledger& ledger() const { return ledger_; }
    // True while the data file is being opened and loaded on the worker; every save is refused meanwhile.
    bool isLoading() const { return loading_; }
    // True while the full check or the daily backup runs on the worker after the load.
    bool isCheckingOrBackingUp() const { return afterLoadWork_; }
    // Goes up by one after every load, demo fill and successful save; use it as a change counter.
    int revision() const { return revision_; }
    // The date of the ledger's first transaction, removed and superseded ones included (where "All time"
    // starts); absent for none. Read from the ledger once per revision, so that screens ask it freely.
    std::optional<LocalDate> firstTransactionDate() const;
    // The rows Review counts: those waiting for review and those On-Device AI filed that the user hasn't checked.
    // Read from the ledger once per revision; after a large save it was counted with the write, away from the window.
    std::size_t reviewCount() const;
    // What the newest load or save changed: everything after a load, a restore, the demo fill or an undo, else
    // the saved records. Screens read it in their `ledgerChanged` slot to update only what the save touched.
    const LedgerChange& lastChange() const { return lastChange_; }
    bool isDemo() const { return demo_; }
    const QString& dataFolder() const { return dataFolder_; }
    QString dataFile() const;
    // The open data file; null while it could not be opened.
    LedgerStore* store() const { return store_.get(); }
    const BackupManager& backups() const { return backups_; }
    QSettings& defaults() const { return *defaults_; }

    // The current time and today's date in the ledger's time zone.
    Date now() const;
    LocalDate today() const;
    std::string timeZoneID() const;

    // --- Shared screen state (any screen reads and sets these) ---

    AppSection section() const { return section_; }
    void setSection(AppSection section);

    // Absent when empty. Every failed change not saved since is named in it, one sentence each (changes that failed
    // alike share theirs, with their count), in the order they came, with the error last set that is not a change's.
    // Each sentence is a line of its own.
    const QString& errorMessage() const { return errorMessage_; }
    // Sets the error text not tied to a change (replacing the one set before, and shown after the failures of
    // changes, which stay named). Empty: everything in the error text goes.
    void setErrorMessage(const QString& text);
    // Adds a sentence after the error text already shown, keeping it all.
    void addErrorSentence(const QString& sentence);
    // One line of the error text: the failures shown under one sentence (those that read alike share it).
    struct ErrorLine {
        // The sentence its failures share: what tells the line from the others while it shows.
        QString key;
        // The line as shown, with how many changes it names when more than one.
        QString text;
        // Which failures it shows, each by a number no other failure had.
        std::vector<std::uint64_t> failures;
        bool operator==(const ErrorLine&) const = default;
    };
    // The lines of the error text, in its order; told by `errorLinesChanged` whenever a line comes, goes or changes
    // its text or its failures.
    const std::vector<ErrorLine>& errorLines() const { return errorLines_; }
    // The user dismissed `line`: exactly the failures it showed go (a failed change is no longer counted, and its
    // try is no longer decided), whichever line they are under now; the others stay. A failure that came since is not
    // among them.
    void dismissErrorLine(const ErrorLine& line);
    // The failed changes named in the error text now, each counted once: what quitting asks about.
    int unsavedChangeCount() const;
    // A failure of a piece of work that is not a change of the ledger (a model run): shown in the error text under
    // `key`, in place of the sentence shown under the same key, until `clearNotice(key)` or the user dismisses the
    // bar. Not counted as an unsaved change.
    void showNotice(const QString& key, const QString& sentence);
    void clearNotice(const QString& key);
    // What the status strip shows: the newest of the confirmation and the waiting notices, except that a notice
    // that holds the strip shows over everything; empty when there is none. A confirmation that lands while a
    // waiting notice shows takes the strip for its time, and the notice shows again once it is gone.
    const QString& statusMessage() const { return statusMessage_; }
    // Sets the confirmation, which the window clears five seconds after it shows; empty takes it away (the status
    // bar's "Dismiss"). Waiting notices stay. Each setting is told by `confirmationSet`, also with the text already
    // set, and makes it the newest source of the strip again; the window times it from when it shows, except that
    // the text it shows, set again, keeps the time it has.
    void setStatusMessage(const QString& text);
    // The confirmation set now (shown or not), for the window's timer; empty when none.
    const QString& statusConfirmation() const { return confirmation_; }
    // A notice of work that waits its turn ("Mossbridge will restore the backup once …", the window's "Saving…"
    // while it waits to close), kept under `key` and shown in the status strip until `clearWaitingNotice(key)`,
    // when the work it announces starts; no timer takes it away. One shown again under the same key replaces the
    // earlier text. `holdsStrip`: nothing shows over it while it lasts; a confirmation that lands meanwhile
    // shows once it is gone, if it is still there.
    void showWaitingNotice(const QString& key, const QString& text, bool holdsStrip = false);
    void clearWaitingNotice(const QString& key);
    // The status strip shows a waiting notice (which has nothing to dismiss: it goes when its work starts).
    bool statusIsWaitingNotice() const { return statusIsNotice_; }

    const std::optional<TransactionsFocus>& transactionsFocus() const { return transactionsFocus_; }
    void setTransactionsFocus(std::optional<TransactionsFocus> focus);

    // True asks the Import screen to show its file picker; the screen sets it back to false when the picker closes.
    bool requestFilePicker() const { return requestFilePicker_; }
    void setRequestFilePicker(bool request);

    // Sheets with typed input that are open now (see OpenSheetGuard).
    int openSheetCount() const { return openSheetCount_; }
    void sheetOpened();
    void sheetClosed();

    // --- Edits ---

    // Queues `edit` and writes it in its turn, after every write asked for before it, on a thread of its own (body,
    // backup and save); the window never waits for it, and takes its outcome in on a later turn of its event loop.
    // When `done` is called: exactly once and last, on the GUI thread, after the ledger, the revision and
    // `savingChanged` are in place; always from the event loop once the write ran, never before `edit` returns,
    // except for an edit refused outright (while the data file is still being opened, or without a data file:
    // "Mossbridge can't save changes because its data file couldn't be opened."). A caller reads the outcome only in
    // `done`: meanwhile the control pressed reads "Saving…" and the fields it saves stay held. An edit asked for from
    // inside the runtime's own work (a `done`, a `ledgerChanged` slot, an `onStep`) always waits for the next turn of
    // the event loop: it runs after the write that was being taken in has been adopted, answered and told to every
    // slot, so each revision is told once, in order. `done` is skipped only when `context` was given and is gone by
    // then (the write still happens). While the runtime is being destroyed, the writes still queued are made on the
    // GUI thread and a living context's `done` is still called: its signals are blocked then, it may read the runtime
    // and queue more edits (written before the store closes), and must not delete it.
    void edit(LedgerEdit edit, QObject* context = nullptr, std::function<void(bool saved)> done = {});
    // The same, for a change that needs nothing but its name, its key and its body.
    void edit(const QString& what, const QString& key, LedgerEdit::Body body, QObject* context = nullptr,
              std::function<void(bool saved)> done = {});
    // True while a write is in flight or waiting its turn.
    bool isSaving() const { return backgroundWrite_ != nullptr || !queue_.empty() || restoreStarted_; }
    // True while a `large` change waits its turn or is being written (see `largeChangeSavingChanged`).
    bool isSavingLargeChange() const;
    // A hand-made entry: `body` edits the ledger (throwing EntryError when the entry is invalid), a "manual-entry"
    // backup is made, then the change is written. `what` names the entry in a failure's sentence ("the cash
    // transaction"); `key` names the sheet's entry, so that saving it on a retry takes the earlier failure away.
    // `done` learns whether it was saved. `plural`: `what` names several things (the number of the name, as
    // `LedgerEdit::plural`).
    void commitEntry(const QString& what, const QString& key, LedgerEdit::Body body, QObject* context = nullptr,
                     std::function<void(bool saved)> done = {}, bool plural = false);
    // Takes every edit queued with `context` that has not started out of the queue: it is never written, no backup is
    // made for it and its `done` is not called. True when one was taken out. An edit whose turn has started can't be
    // withdrawn; it gets its outcome as usual (see `isInFlight`).
    bool withdraw(QObject* context);
    // An edit queued with `context` waits its turn (it can still be withdrawn).
    bool isWaiting(QObject* context) const;
    // An edit queued with `context` waits or is being written.
    bool hasPendingEdit(QObject* context) const;
    // Reverts the newest change set (the newest when its turn comes) and saves; its key names that step. Once something
    // was undone and saved the status reads "Undone."; an empty undo log does nothing and shows nothing.
    void undoLastChange();
    // Waits, without returning to the event loop, until every queued write has been written (quitting).
    void finishWrites();

    // --- Backups ---

    // The "manual" backup of Settings' "Back Up Now", made on the worker while saves go on (after the full check
    // when that is still running; it stands in for a daily backup still copying). Once it is whole the status names
    // the file; a failure shows its sentence. Asked again while one is being made, it does nothing.
    void backUpNow();
    // True from "Back Up Now" until its backup is made or has failed.
    bool isBackingUp() const { return backingUp_; }
    // Puts a backup in place of the data file and reopens it; also the way out when the data file could not be opened
    // or was found damaged (the file it replaces is kept beside it). It waits for the writes queued before it, saying
    // so meanwhile. The "before-restore" backup, the copy into place and the reopening run on the worker; the reopened
    // ledger is taken in one step (as at start-up), and each refused change still named is judged again against it
    // (made on it there, on the worker): it goes once nothing of it is lost over the restored ledger, and stays until
    // dismissed where it can't be made on it. Edits made meanwhile wait and are applied over the restored ledger.
    // Refused while "Back Up Now" is being made.
    // Pruning (after every backup: the newest 30 stay, and the newest of each reason) may remove any backup except
    // the one chosen here: from this call until the restore has run or failed, no backup made meanwhile (a safety
    // backup of a write queued before it, a daily backup, "Back Up Now") prunes it.
    // A failure says what failed and what is as it was, naming the backup as the backups list shows it: "Mossbridge
    // couldn't restore the backup of Dec 10, 2026 at 1:30 AM, and your data is as it was, as is that backup: …" when
    // nothing was replaced; "Mossbridge couldn't make the backup: …" for "Back Up Now".
    void restore(const BackupManager::Info& backup);
    // True from `restore` until the restored ledger is taken (or the restore failed).
    bool isRestoring() const { return restoring_; }

    // --- Settings and services ---

    // Keeps or stops keeping the bank file lines of imported rows; switching off deletes the kept lines once the
    // setting is saved.
    void setKeepSourceText(bool on);

    // What holds back an update install now.
    UpdateActivity updateActivity() const;
    // Lets another part of the application report whether it is busy; `probe` is asked each time the activity is
    // read. A probe is replaced by a later one for the same source; an empty function removes it.
    void setBusyProbe(BusySource source, std::function<bool()> probe);
    // Report bundles and PDF exports in progress: raise before the work, lower after it (or use BusyCounter).
    int activeReportBuilds = 0;
    int activePDFBuilds = 0;

    // Starts a new instance of the application (or of `program`) with "--demo", without waiting for it; this
    // instance goes on unchanged. `pid` receives the new process's id when it started.
    static void openDemoWindow(const QString& program = {}, qint64* pid = nullptr);

signals:
    // After every successful save or load. Screens update from `ledger()` what `lastChange()` names, and keep
    // everything else the user holds (typed text, expanded rows, selection, scroll position, focus).
    void ledgerChanged();
    void sectionChanged(mossbridge::AppSection section);
    void errorMessageChanged(const QString& text);
    void errorLinesChanged();
    void statusMessageChanged(const QString& text);
    // A confirmation was set (`setStatusMessage` with a text), the same text again included.
    void confirmationSet();
    void transactionsFocusChanged();
    void requestFilePickerChanged(bool request);
    void openSheetCountChanged(int count);
    // The store was closed or opened (a restore, or a failed reopen).
    void storeChanged();
    // A save changed the settings or a rule: stored report summaries no longer hold.
    void reportSummariesInvalidated();
    // The background opening started (true) or handed its ledger over, or failed (false).
    void loadingChanged(bool loading);
    // The full check and the daily backup that follow a background opening are over.
    void afterLoadWorkFinished();
    // "Back Up Now" or a restore started or ended (`isBackingUp`, `isRestoring`).
    void backupWorkChanged();
    // `isSaving()` became true (a write started or was queued) or false (the last queued write answered).
    void savingChanged(bool saving);
    // `isSavingLargeChange()` moved: told after `savingChanged`, before the edit's `done`.
    void largeChangeSavingChanged(bool saving);
    // A write failed; its sentence is in the error text (even when that text reads as it did, the same change having
    // failed before), unless nothing of the change is lost, all it sets being stored already.
    void writeFailed(const QString& sentence);
    // The turn of an edit queued with `context` has started: from now on it can't be withdrawn, and it will be
    // answered.
    void editStarted(QObject* context);

private:
    struct Opened;
    // What an edit asked for while the data file is still being opened is answered with, and the key that names
    // every such edit at once in the error text until the opening ends.
    static constexpr const char* kStillOpeningSentence =
        "Mossbridge is still opening its data file. Try again in a moment.";
    static constexpr const char* kStillOpeningKey = "#still opening";
    // The notice of a backup or restore asked for while the file opens or a restore runs.
    static constexpr const char* kBusyKey = "#busy";
    // The lines of the bar that tell of the data file and its backups, each under its own key: each stays, beside
    // any change's refusal, until what it tells is over or the user dismisses it.
    static constexpr const char* kOpenFailedKey = "#open failed";
    static constexpr const char* kUnreadableKey = "#unreadable records";
    static constexpr const char* kCheckRefusedKey = "#check refused";
    static constexpr const char* kDamagedKey = "#damaged";
    static constexpr const char* kReadOnlyKey = "#read-only";
    static constexpr const char* kDailyBackupKey = "#daily backup";
    static constexpr const char* kBackUpNowKey = "#back up now";
    static constexpr const char* kRestoreKey = "#restore";
    static constexpr const char* kRestoredFileKey = "#restored file";
    // Says, under its key, that the data file is open only for reading while it is; takes it away once it is not.
    void tellReadOnly();
    // After a save: the lines the save shows over (the file open for writing again, its check answered) go.
    void settleStoreNotices();

    bool openStore();
    // Opens, loads and (for a new file) writes the default ledger; never throws. Runs on any thread.
    // `restoring` names the backup a restore puts in place (backupAsKnown), for the opening that carries it through.
    static std::shared_ptr<Opened> openAndLoad(const std::filesystem::path& file, Date now,
                                               const QString& restoring = {});
    // Takes an opened store and its ledger in one step, or shows why there is none. False without a store.
    bool adoptOpened(Opened& opened);
    // What the full check found, with what follows from it, gathered where the check ran (on the worker, so the
    // window never waits for the store's lock or lists the backups folder).
    struct CheckReport {
        bool sound = true;
        std::int64_t unreadable = 0;
        bool dailyBackupDue = false;
    };
    CheckReport checkReport(LedgerStore& store, bool wasEmpty, Date at) const;
    // After the full check: the unreadable-records and damage sentences, then the daily backup when due.
    void afterCheck(const CheckReport& report);
    void openOnWorker();
    void checkOnWorker(bool wasEmpty);
    void dailyBackupOnWorker();
    // Runs `work` on the one worker thread (none may be running).
    void startWorker(std::function<void()> work);
    // Posts `step` to the GUI thread; it runs only if no later work or stop came first.
    void whenBack(std::function<void()> step);
    // Stops the worker's work (a backup stops between two steps of its copy, and leaves no partial file) and waits
    // for it; what it would have reported is dropped.
    void stopWorker();
    // A daily backup still copying is told to stop (leaving no partial file) and `then` runs once it has, from the
    // event loop: the window never waits for its copy. False, and nothing runs, when none is copying.
    bool whenDailyBackupStopped(std::function<void()> then);
    void setAfterLoadWork(bool running);
    // A backup or restore asked for while the file is still loading or a restore runs: that work's sentence, as a
    // notice that goes once neither runs, and true.
    bool refuseWhileBusy();
    // Takes the notice of `refuseWhileBusy` away once the opening and the restore are over.
    void clearBusyNotice();
    void fillDemo();
    void adoptLedger(Ledger ledger);
    // The queue of writes (LedgerRuntimeEdits.cpp).
    struct Pending;
    struct BackgroundWrite;
    void enqueue(std::shared_ptr<Pending> pending);
    // Takes the next queued write when none is in flight; one write per turn of the event loop.
    void pump();
    void schedulePump();
    // Starts one edit's write now on a thread of its own, or makes it on this thread when `onThisThread` (quitting,
    // where nothing may be left running).
    void run(const std::shared_ptr<Pending>& pending, bool onThisThread = false);
    void runAway(const std::shared_ptr<Pending>& pending, std::vector<Refusal> refusals);
    // What one write did, and the steps that make it wherever it runs: the backup it asks for, its body and the
    // write, each told to `step` as it starts. They touch only the store, `edited` and the backups, so they run on
    // the write's own thread; `takeWritten` takes the outcome in on the GUI thread and answers.
    struct Written;
    struct AwayState;
    // `before` is the ledger the write starts from (`edited` starts as a copy of it), `ids` the ids its body draws
    // (a retry's are those its refused try drew), `refusals` the refused changes whose other ledgers a save carries
    // along (see Runtime/RefusedChange.h).
    // `retryOf`: the refused tries it may retry (`triesOfRefused`); it draws the ids of the first whose change it
    // makes, and says so in what it returns.
    Written writeSteps(const LedgerEdit& change, LedgerStore& store, const Ledger& before, Ledger& edited,
                       ChangeScript& ids, const std::vector<Refusal>& refusals, Date at,
                       const std::function<void(LedgerEdit::Step)>& step,
                       const std::vector<std::shared_ptr<const ReplayableChange>>& retryOf = {});
    // The refused changes still named, whose other ledgers the next save carries along.
    std::vector<Refusal> refusalsToDecide() const;
    // The refused tries under `key` (with `sameTry`) a change may retry, newest first: their ids not yet drawn by a
    // retry that was saved. `named`: some change is named under `key`.
    std::vector<std::shared_ptr<const ReplayableChange>> triesOfRefused(const QString& key, const QString& sameTry,
                                                                        bool* named = nullptr) const;
    // Takes in the other ledgers a save carried along, and takes off the bar each refusal of which nothing is lost.
    void takeDecisions(const std::vector<Refusal>& refusals,
                       std::vector<std::shared_ptr<const OtherLedger>> decided);
    void takeWritten(const std::shared_ptr<Pending>& pending, const std::vector<Refusal>& refusals,
                     Ledger&& edited, Written&& written);
    // The other ledgers of a restored or reopened file can't be decided any more: each refusal stays until dismissed.
    void strandRefusals();
    // After a restore: each refused change named by `refused` takes the other ledger `judged` holds for it (the change
    // made on the restored ledger, or stuck), and a refusal of which nothing is lost there leaves the bar.
    void rejudgeRefusals(const std::vector<std::shared_ptr<const ReplayableChange>>& refused,
                         std::vector<std::shared_ptr<const OtherLedger>> judged);
    // Takes off the bar each try of which nothing is lost (a failure goes with its last try) and lets go of the other
    // ledgers `replaced` and those tries held, away from the window.
    void dropTriesThatLoseNothing(std::vector<std::shared_ptr<const OtherLedger>> replaced);
    // Takes in the write's outcome; `reported`: its thread has handed it over and is joined off the window,
    // else (quitting) it is waited for here.
    void finishBackgroundWrite(bool reported);
    // Ends a write: tells its caller, after the outcome is in place and `savingChanged` said whether more wait. `key`
    // names the change for the error bar (empty: the edit's own key, else one no other change has).
    // `refused` is the refused change as decisions make it again, with its other ledger (absent when its body did not
    // run through or can't be made again). `checked`: the ledger's own check of what was typed refused it, so nothing
    // was written and nothing is lost: its sentence is a notice that goes with the screen that asked. `sureFailure`:
    // of a save the disk refused that may all the same be in the data file, the sentence naming it refused once that
    // is known not to be so (`Written::sureFailure`); empty for any other failure.
    void answer(const std::shared_ptr<Pending>& pending, bool saved, const QString& failure,
                const QString& key = {}, std::optional<Refusal> refused = std::nullopt, bool checked = false,
                const QString& sureFailure = {});
    // Emits `savingChanged` when `isSaving()` moved since it was last told.
    void tellSaving();
    // The sentence of a write that failed: the change it names, what happened and what the user can do.
    static QString failureSentence(const QString& what, const std::exception& error);
    // The same where the failure is already a sentence of its own (`why`, empty for none).
    static QString failureSentence(const QString& what, const QString& why);
    // The sentence of a save the disk refused that may all the same be in the data file; `plural`: `what` names
    // several things.
    static QString unsureSentence(const QString& what, bool plural);
    // The failure of `change` the store's write refused with `error`: its sentence, and, where the store can't tell
    // whether the save is in the file (`StoreError::Kind::unsure`), the sentence once it is known not to be.
    static void storeRefused(const LedgerEdit& change, const std::exception& error, Written& out);
    // Which change an edit is, for the error bar: its own key, else its name and the records its body changed.
    static QString changeKey(const LedgerEdit& edit, const LedgerDelta* delta);
    // What screens read of the whole ledger at each revision (`firstTransactionDate`, `reviewCount`), worked out by
    // a large write from the ledger it wrote, away from the window.
    struct Derived {
        std::optional<LocalDate> firstDate;
        std::size_t reviewCount = 0;
        static Derived of(const Ledger& ledger);
    };
    // Takes a written ledger: replaces the ledger, raises the revision and tells the screens. `derived`: what the
    // write already worked out of it.
    void adoptSaved(Ledger&& edited, LedgerChange change, bool summariesInvalidated,
                    const std::optional<Derived>& derived = std::nullopt);
    // "Back Up Now" and restore (LedgerRuntimeBackups.cpp). Each waits for the full check (and the daily backup
    // it starts) to report before it takes the worker, so no report of that work is dropped.
    struct RestoreWork;
    static bool openedEmpty(const Opened& opened);
    void whenWorkerFree(std::function<void()> start);
    void startManualBackup();
    void startRestore(const BackupManager::Info& backup);
    void enqueueRestore(const BackupManager::Info& backup);
    void finishRestore(RestoreWork& work);
    void setBackupWork(bool backingUp, bool restoring);
    // The user's sentence for a failure of the store, the backups or the file system.
    static QString describe(const std::exception& error);
    // The end of a failure's sentence: what happened and what the user can do.
    static QString reasonFor(const std::exception& error);
    // Lets go of a replaced ledger on a pool thread: freeing a ten-year household would hold the window.
    static void letGoAway(Ledger replaced);
    // The same for other ledgers of refusals (each may hold a copy of thousands of records).
    static void letGoAway(std::vector<std::shared_ptr<const OtherLedger>> replaced);
    // Takes the errors `drop` picks off the bar (not shown again until `showErrors`), their other ledgers let go
    // away from the window.
    struct ShownError;
    void dropErrors(const std::function<bool(const ShownError&)>& drop);
    // Takes away the error sentences not tied to a change; failures stay named.
    void clearOtherErrors();
    // Names a failed change in the error text (in place of the error sentences not tied to a change, as any new error
    // replaces those; and, for a change that can't be decided from its body, in place of an earlier failure under the
    // same key), or takes away the failures that can't be decided from their body once a change with their key was
    // saved.
    // A change refused again under a key already named is named once; one set beside the refused tries of that key
    // and found to be another change is named on its own.
    // `retry`: whether the change was a retry, and of which try.
    struct RetryOf {
        // The try whose ids it drew.
        std::shared_ptr<const ReplayableChange> tried;
        // Set beside the tries of a change named under its key, it is none of them.
        bool other = false;
    };
    // `sure`: the failure is a save that may still be in the data file, named refused by this sentence once it is
    // known not to be; empty for any other.
    void showFailure(const QString& key, const QString& sentence, std::optional<Refusal> refused,
                     const QString& sameTry, const RetryOf& retry, const QString& sure = {});
    // `retried`: the refused try whose ids the change saved under `key` drew; no later change draws them.
    void forgetFailure(const QString& key, const ReplayableChange* retried = nullptr);
    void showErrors();
    // A refused save said to be perhaps in the data file is said refused once the store knows it is not.
    void settleUnsureFailures();
    // Quitting: the restore in hand (waiting for the worker or running on it) is carried out to the end here.
    void finishRestoreNow();
    void beginWaitingRestore();

    bool demo_;
    QString dataFolder_;
    Clock clock_;
    std::string systemZoneID_;
    std::unique_ptr<QSettings> defaults_;
    BackupManager backups_;
    std::unique_ptr<LedgerStore> store_;
    Ledger ledger_;
    int revision_ = 0;
    LedgerChange lastChange_ = LedgerChange::everything();
    struct FirstDate {
        int revision = -1;
        std::optional<LocalDate> date;
    };
    mutable FirstDate firstDate_;
    struct ReviewCount {
        int revision = -1;
        std::size_t count = 0;
    };
    mutable ReviewCount reviewCount_;
    AppSection section_ = AppSection::importFiles;
    QString errorMessage_;
    QString statusMessage_;
    bool statusIsNotice_ = false;
    // The status strip's sources: the confirmation and the waiting notices, each with the order it was set in.
    QString confirmation_;
    std::uint64_t confirmationOrder_ = 0;
    struct WaitingNotice {
        QString key;
        QString text;
        bool holdsStrip = false;
        std::uint64_t order = 0;
    };
    std::vector<WaitingNotice> waitingNotices_;
    std::uint64_t nextStatusOrder_ = 0;
    // Puts the newest status source in the strip and tells it when it changed.
    void showStatus();
    std::optional<TransactionsFocus> transactionsFocus_;
    bool requestFilePicker_ = false;
    int openSheetCount_ = 0;
    std::map<BusySource, std::function<bool()>> busyProbes_;

    bool background_;
    bool loading_ = false;
    bool afterLoadWork_ = false;
    bool dailyBackupRunning_ = false;
    // Work waiting for a daily backup told to stop (see `whenDailyBackupStopped`).
    std::vector<std::function<void()>> afterDailyStop_;
    // The write at the head of the queue waits for that stop.
    bool waitingForDailyStop_ = false;
    std::thread worker_;
    std::atomic<bool> stopping_{false};
    // Raised by every new piece of worker work and by every stop; a report of older work is dropped.
    int workGeneration_ = 0;
    bool backingUp_ = false;
    bool restoring_ = false;
    // The backup being restored, as the backups list shows it, for the sentences said while it is.
    QString restoringBackup_;
    // The restore's file work has started: the queue holds until it hands over.
    bool restoreStarted_ = false;
    // The restore taken from the queue while the worker is not yet free for it.
    std::optional<BackupManager::Info> restoreWaiting_;
    // The restore on the worker, for quitting, which takes its outcome without the event loop.
    std::shared_ptr<RestoreWork> restoreWork_;

    // The write in flight; null when none. Declared after the store it writes to.
    std::shared_ptr<BackgroundWrite> backgroundWrite_;
    // Writes waiting their turn, oldest first.
    std::deque<std::shared_ptr<Pending>> queue_;
    bool pumpScheduled_ = false;
    // Above zero while the runtime takes in a write or a hand-over and tells the screens: an edit asked for then
    // waits for the next turn of the event loop instead of running inside it.
    int busy_ = 0;
    // A turn of the queue came while the runtime was busy (a `done` ran a nested event loop): it is taken once the
    // runtime is no longer busy.
    bool pumpDeferred_ = false;
    struct Busy {
        explicit Busy(LedgerRuntime& runtime) : runtime_(runtime) { ++runtime_.busy_; }
        ~Busy() {
            if (--runtime_.busy_ == 0 && runtime_.pumpDeferred_) {
                runtime_.pumpDeferred_ = false;
                runtime_.schedulePump();
            }
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        LedgerRuntime& runtime_;
    };
    bool savingTold_ = false;
    bool largeSavingTold_ = false;
    // The runtime is going away: queued writes are still made, but screens are told nothing.
    bool closing_ = false;
    // What the error text holds, in the order they came: sentences of failed changes under their key, other errors
    // under none.
    struct ShownError {
        QString key;
        QString sentence;
        // A failed change (counted by `unsavedChangeCount`), not a notice.
        bool change = false;
        // Of a failed change whose body ran through and can be made again: each try refused under the key, with its
        // other ledger (Runtime/RefusedChange.h). Empty for one decided by its key alone.
        struct Try {
            Refusal refusal;
            QString sameTry;
            bool idsSpent = false;
        };
        std::vector<Try> tries;
        // Of one decided by its key alone: a retry that drew the ids this change drew was saved, so no later change
        // draws them again.
        bool idsSpent = false;
        // The change's `LedgerEdit::sameTry`: a change under its key is its retry only with the same.
        QString sameTry;

        // Decided from its body: it goes once no try of it loses anything.
        bool byBody = false;
        // Of a save the disk refused that may still be in the data file after a crash or kill: the sentence that
        // names it refused once that is known not to be so (a later save went through). Empty for any other.
        QString sureSentence = QString();

        // Tells this failure from every other for the bar's lines; given when it is first shown.
        std::uint64_t number = 0;

        bool decidedByBody() const { return byBody; }
    };
    std::vector<ShownError> errors_;
    std::vector<ErrorLine> errorLines_;
    std::uint64_t lastErrorNumber_ = 0;
    // Numbers the changes that have no key of their own.
    std::uint64_t nextUniqueKey_ = 0;
};

// Counts one piece of work in a counter of the runtime for as long as it lives:
//   BusyCounter building(runtime.activePDFBuilds);
class BusyCounter {
public:
    explicit BusyCounter(int& counter) : counter_(counter) { ++counter_; }
    ~BusyCounter() { --counter_; }
    BusyCounter(const BusyCounter&) = delete;
    BusyCounter& operator=(const BusyCounter&) = delete;

private:
    int& counter_;
};

}  // namespace mossbridge
