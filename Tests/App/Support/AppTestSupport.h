#pragma once

// What the application's Qt tests share: a temporary folder that holds a real data file and a settings file, and
// runtimes opened over it.
//
//     AppFixture fixture;                                  // a fresh folder, "today" 2026-03-15 in Los Angeles
//     auto runtime = fixture.runtimeWithDemoLedger();      // the demo household in a real data file
//     Ledger copy = runtime->ledger(); … saveCopy(*runtime, delta, copy);   // or `runtime->edit(…)`
//
// Every runtime of a fixture uses the same data folder and settings file, so a second runtime sees what the
// first saved (a relaunch). The folder is removed with the fixture, also after it was made read-only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QTemporaryDir>

#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/Clock.h"

namespace mossbridge::testing {

// What every model feature says when no model server is named (the default backend).
inline constexpr const char* kNoModelServer =
    "No model server is set up on this computer. Name one in MOSSBRIDGE_MODEL_URL to use On-Device AI (see the "
    "README).";

class AppFixture {
public:
    // The fixed moment tests run at: 2026-03-15 12:00 in Los Angeles.
    static Date defaultNow();

    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    QString folder() const { return root_.path(); }
    QString dataFolder() const { return root_.path() + "/data"; }
    QString dataFile() const { return dataFolder() + "/Mossbridge.sqlite"; }
    QString backupsFolder() const { return dataFolder() + "/Backups"; }
    QString settingsFile() const { return root_.path() + "/settings/Mossbridge.json"; }
    QString tempFolder() const { return root_.path() + "/tmp"; }

    // The clock every runtime of the fixture reads; tests move it.
    Date now() const { return *now_; }
    void setNow(Date now) { *now_ = now; }
    void advance(double seconds) { *now_ = now_->addingSeconds(seconds); }

    // The options of a runtime over this fixture's folders.
    RuntimeOptions options(bool demo = false) const;
    // Opens a runtime over the data folder as the application would.
    std::unique_ptr<LedgerRuntime> runtime() const;
    // Writes `ledger` whole into a new data file, then opens a runtime over it.
    std::unique_ptr<LedgerRuntime> runtimeWith(const Ledger& ledger) const;
    // The demo household (for the fixture's today), saved in the data file, in a runtime that is not a demo.
    std::unique_ptr<LedgerRuntime> runtimeWithDemoLedger() const;
    // A demo workspace whose data folder is this fixture's.
    std::unique_ptr<LedgerRuntime> demoRuntime() const;

    // The demo household for the fixture's today.
    Ledger demoLedger() const;

private:
    QTemporaryDir root_;
    std::shared_ptr<Date> now_;
};

// A hand-made cash entry (spending 12.34 in the first cash wallet, filed under the first spending category),
// as the entry sheets hand it to `commitEntry`. With `valid` false it names no account and is refused.
std::function<LedgerDelta(Ledger&)> cashEntry(Date now, bool valid = true);

// An undoable change: a note on the first transaction (by id order).
LedgerDelta addNote(Ledger& ledger, const std::string& note, Date now);

// A note on the `index`th active transaction (in id order) as one edit named "the note", as the detail pane saves
// it; `away` writes it off the window.
LedgerEdit noteOnTransaction(std::size_t index, const std::string& note, Date now, bool away = false);

// Waits (with a bound of 20 seconds) until the runtime's worker has nothing left to do or to report: the opening,
// the full check and daily backup, "Back Up Now" and a restore. False when it is still busy then.
bool waitForWorker(const LedgerRuntime& runtime);
// Makes `count` backups and dates each one within the current minute, a moment apart in the order made, so that the
// backups list shows them all at the same date and time; when too little of the minute is left for that and for what
// the test makes next, waits for a moment early in the next one first. False when a backup was not made.
bool backUpWithinOneMinute(LedgerRuntime& runtime, int count);

// Writes `edited` (a copy of the runtime's ledger taken now, changed by one engine operation that returned `delta`)
// through the runtime's queue as one edit, the way every screen saves, and waits for its outcome (20 seconds at
// most). True when it was saved; the error text says why not. Refused (false) while another write is in flight or
// waiting, since the copy would undo it.
bool saveCopy(LedgerRuntime& runtime, const LedgerDelta& delta, const Ledger& edited);

// Waits (20 seconds at most) until no write is queued or in flight, and the last one's answer was told: a control
// pressed or an edit asked for has its outcome in place after it. False when a write was still in flight then.
bool waitForSaves(LedgerRuntime& runtime);

// Undoes the newest change as Edit > Undo does and waits for its outcome: true when something was undone and saved.
bool undoAndWait(LedgerRuntime& runtime);

// Queues `change` (with `context`, when given) and waits, running the event loop, for its outcome: every write runs
// away from the window and is answered on a later turn. Nothing when no outcome came within 20 seconds (or the context
// went first).
std::optional<bool> waitForOutcome(LedgerRuntime& runtime, LedgerEdit change, QObject* context = nullptr);

// The import's "before-import" safety backup alone, made through the queue as an import's first step, with nothing
// written after it; waits for its outcome (20 seconds at most). False when it was not made, or without a data file
// (the Import screen asks for no import then).
bool backUpBeforeImport(LedgerRuntime& runtime);

// Number of backup files with a reason in the folder.
int backupCount(const QString& backupsFolder, const QString& reason = {});

// Makes a folder and everything in it read-only, or writable again.
void setReadOnly(const QString& folder, bool readOnly);

// The household's first person named `personName`, and six of its categories and every account named at length, so
// that the pickers and rows that show a name must fit or shorten it.
Ledger withLongNames(Ledger ledger, const std::string& personName);

}  // namespace mossbridge::testing
