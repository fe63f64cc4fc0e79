#pragma once

// The one owner of the application's state.
//
// Every screen reads the ledger from here and saves its edits through here; no screen keeps a ledger of its own.
// An edit is: copy `ledger()`, run one engine operation on the copy (it returns a `LedgerDelta`), hand delta and
// copy to `save`. The screen then learns the outcome from the runtime: `ledgerChanged` fired and the revision went
// up, or the error text is set and the ledger is as it was.
//
// What the runtime keeps true:
//  1. `ledger()` is replaced only by opening the data file, by filling the demo workspace and by a `save` (or
//     `saveInBackground`) whose write went through; after each of them `revision()` goes up by one and
//     `ledgerChanged` fires once, on the GUI thread.
//  2. A write that fails changes nothing in memory: the store rolled it back, and the ledger and the revision
//     stay as they were. The failure's sentence becomes the error text.
//  3. No operation throws to its caller: failures become the error text (shown until dismissed), confirmations
//     the status text (cleared by the window five seconds after it was set).
//  4. Assigning a property the value it already holds emits nothing.
//  5. Nothing is saved at quit: every change was saved when it was made.
//  6. A demo workspace has its own data folder and its own settings file and never opens the user's.
//
// Everything here runs on the GUI thread, except the background opening, full check, daily backup, "Back Up Now" and
// the work of a restore, which run on one worker thread (one piece at a time) and report back to the GUI thread,
// and the store's side of `saveInBackground`, which runs on a thread of its own (the store's lock keeps one thread
// at a time on its connection).
//
// For screens built later:
//  - Settings ("user defaults") are `defaults()`; read Booleans with `boolSetting`. The demo workspace's settings
//    are a separate file, so a screen never needs to know which it has.
//  - Sheets the user types into hold an `OpenSheetGuard` (Runtime/OpenSheetGuard.h) while open: hand-made-entry
//    sheets and every other sheet with typed input, since an update relaunch would lose what was typed in any of
//    them. (This is the count of open entry editors, widened to all such sheets.) Entry sheets save through
//    `commitEntry` and close only when it returns true.
//  - The Import screen's file picker is asked for through `requestFilePicker` (the "Import Bank Files…" command).
//  - Report and PDF builds count themselves with `BusyCounter` on `activeReportBuilds` / `activePDFBuilds`.
//  - Long-lived owners that belong to the runtime (the import model, the model controller) are created as
//    QObject children of the runtime and report their busy state through `setBusyProbe`; the model controller
//    drops its report summaries on `reportSummariesInvalidated`.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QSettings>
#include <QString>

#include "Ledger/Ledger.h"
#include "Runtime/AppSection.h"
#include "Runtime/LedgerChange.h"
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

// The busy sources that other parts of the application report (see `setBusyProbe`).
enum class BusySource { importModel, modelFiling, merchantTidying };

class LedgerRuntime : public QObject {
    Q_OBJECT

public:
    static constexpr int kBackupsKept = 30;
    static constexpr const char* kDataFileName = "Mossbridge.sqlite";
    static constexpr const char* kDemoFolderPrefix = "Mossbridge-Demo-";
    // Why a save, backup or restore is refused while a background write is in flight.
    static constexpr const char* kStillSavingSentence = "Mossbridge is still saving. Try again in a moment.";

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

    // Absent when empty.
    const QString& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const QString& text);
    const QString& statusMessage() const { return statusMessage_; }
    void setStatusMessage(const QString& text);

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

    // Writes `delta` (taking the records from `edited`) in one transaction; on success `edited` becomes the ledger.
    // Returns whether the write went through. Without a store: "Mossbridge can't save changes because its data
    // file couldn't be opened."
    bool save(const LedgerDelta& delta, const Ledger& edited);
    // The same, moving `edited` into place instead of copying it.
    bool save(const LedgerDelta& delta, Ledger&& edited);
    // `save` for a write too large to make the window wait (an import): the store writes on a worker thread while
    // the window goes on. Until the write has answered `isSaving()` is true, and every other save, backup and
    // restore is refused with "Mossbridge is still saving. Try again in a moment." Then, on the GUI thread, it ends
    // exactly like `save`: the ledger is replaced, the revision goes up and `ledgerChanged` fires once, or the
    // failure's sentence becomes the error text and nothing changed; `done` learns which, last. Returns false, and
    // never calls `done`, when the save is refused at once (no store, still loading, another write in flight).
    bool saveInBackground(LedgerDelta delta, Ledger edited, std::function<void(bool saved)> done);
    bool isSaving() const { return backgroundWrite_ != nullptr; }
    // A hand-made entry: `body` edits a copy (throwing EntryError when the entry is invalid), a "manual-entry"
    // backup is made, then the copy is saved. True when the entry was saved.
    bool commitEntry(const std::function<LedgerDelta(Ledger&)>& body);
    // Reverts the newest change set and saves. True when something was undone and saved; the status then reads
    // "Undone.". An empty undo log does nothing and shows nothing.
    bool undoLastChange();

    // --- Backups ---

    // The "before-import" safety backup. False (and nothing may be imported) when it could not be made.
    bool backUpBeforeImport();
    // The same, made on a worker thread like `saveInBackground` (and refusing other saves while it copies, with
    // the same sentence); `done` learns on the GUI thread whether it was made, after its failure's sentence became
    // the error text. Returns false, and never calls `done`, when refused at once.
    bool backUpBeforeImportInBackground(std::function<void(bool made)> done);
    // The "manual" backup of Settings' "Back Up Now", made on the worker while saves go on (after the full check
    // when that is still running; it stands in for a daily backup still copying). Once it is whole the status names
    // the file; a failure shows its sentence. Asked again while one is being made, it does nothing.
    void backUpNow();
    // True from "Back Up Now" until its backup is made or has failed.
    bool isBackingUp() const { return backingUp_; }
    // Puts a backup in place of the data file and reopens it; also the way out when the data file could not be
    // opened or was found damaged (the file it replaces is kept beside it). The "before-restore" backup, the copy
    // into place and the reopening run on the worker; the reopened ledger is taken in one step (as at start-up),
    // and until then every save and backup is refused with a sentence. Refused while "Back Up Now" is being made.
    void restore(const BackupManager::Info& backup);
    // True from `restore` until the restored ledger is taken (or the restore failed).
    bool isRestoring() const { return restoring_; }

    // --- Settings and services ---

    // Keeps or stops keeping the bank file lines of imported rows; switching off deletes the kept lines once the
    // setting is saved.
    void setKeepSourceText(bool on);
    // The kept bank file line of an imported transaction; absent for hand-made ones or when not kept.
    std::optional<std::string> sourceLine(const LedgerTransaction& transaction) const;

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
    void statusMessageChanged(const QString& text);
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
    // A background write started (true) or answered (false).
    void savingChanged(bool saving);

private:
    struct Opened;

    bool openStore();
    // Opens, loads and (for a new file) writes the default ledger; never throws. Runs on any thread.
    static std::shared_ptr<Opened> openAndLoad(const std::filesystem::path& file, Date now);
    // Takes an opened store and its ledger in one step, or shows why there is none. False without a store.
    bool adoptOpened(Opened& opened);
    // After the full check: the unreadable-records and damage sentences, then the daily backup when due.
    void afterCheck(bool sound, bool wasEmpty);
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
    void setAfterLoadWork(bool running);
    // A save, backup or restore asked for while the file is still loading, a restore runs or a background write is
    // in flight: that work's sentence, and true.
    bool refuseWhileBusy();
    void fillDemo();
    void adoptLedger(Ledger ledger);
    // `save`, reporting the change as `everything` when asked (an undo).
    bool write(const LedgerDelta& delta, Ledger edited, bool everything);
    // `refuseWhileBusy`, or no store: the reasons every save refuses before it writes.
    bool refuseSave();
    // Takes a written ledger: replaces the ledger, raises the revision and tells the screens.
    void adoptSaved(Ledger&& edited, LedgerChange change, bool summariesInvalidated);
    struct BackgroundWrite;
    void startBackgroundWrite(std::shared_ptr<BackgroundWrite> job);
    void finishBackgroundWrite(const QString& failure);
    // Waits for a background write in flight; what it would report is dropped (used when the runtime goes away).
    void waitForBackgroundWrite();
    // "Back Up Now" and restore (LedgerRuntimeBackups.cpp). Each waits for the full check (and the daily backup
    // it starts) to report before it takes the worker, so no report of that work is dropped.
    struct RestoreWork;
    static bool openedEmpty(const Opened& opened);
    void whenWorkerFree(std::function<void()> start);
    void startManualBackup();
    void startRestore(const BackupManager::Info& backup);
    void finishRestore(RestoreWork& work);
    void setBackupWork(bool backingUp, bool restoring);
    // The user's sentence for a failure of the store, the backups or the file system.
    static QString describe(const std::exception& error);
    // Adds a sentence after the error text already shown.
    void addErrorSentence(const QString& sentence);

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
    AppSection section_ = AppSection::importFiles;
    QString errorMessage_;
    QString statusMessage_;
    std::optional<TransactionsFocus> transactionsFocus_;
    bool requestFilePicker_ = false;
    int openSheetCount_ = 0;
    std::map<BusySource, std::function<bool()>> busyProbes_;

    bool background_;
    bool loading_ = false;
    bool afterLoadWork_ = false;
    bool dailyBackupRunning_ = false;
    std::thread worker_;
    std::atomic<bool> stopping_{false};
    // Raised by every new piece of worker work and by every stop; a report of older work is dropped.
    int workGeneration_ = 0;
    bool backingUp_ = false;
    bool restoring_ = false;

    // The write `saveInBackground` or `backUpBeforeImportInBackground` has in flight; null when none. Declared
    // after the store it writes to.
    std::shared_ptr<BackgroundWrite> backgroundWrite_;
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
