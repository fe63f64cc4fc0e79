// The runtime's queue of writes and the safety backups made for them ("Back Up Now" and restore are in
// LedgerRuntimeBackups.cpp).
//
// What the queue keeps true:
//  1. The ledger in memory changes only after the data file accepted the change (see LedgerRuntime.h).
//  2. One write at a time, in the order asked for: an edit that arrives while another is in flight or waiting goes
//     to the back of the queue, and its body runs only when its turn comes, over the ledger the writes before it
//     left. Nothing is refused for being busy, and nothing waits on the window for the store's lock.
//  3. Each edit gets exactly one outcome, after the ledger, the revision and `savingChanged` are in place: saved,
//     or a failure whose sentence names the change. A failed write leaves the ledger as it was, so the edits
//     queued behind it build on what is stored and go on.
//  4. The window takes one queued write per turn of its event loop, so a long queue never holds it.
//  5. A confirmation is shown only for work that happened: "Undone." after an undo that was saved.
//  6. Kept bank lines are deleted only once the setting that stops keeping them is saved; a failed save leaves
//     both the setting and the lines as they were.
//  7. A change that asks for a backup first ("manual-entry", "before-import") is written only after its backup
//     exists.
//  8. While the data file is still loading, every edit is refused, all of them under one sentence that goes when the
//     opening ends.
//  9. The window never waits for the store: every change, the smallest included, is written on a thread of its own
//     (its body, its backup and its save, each of which may wait for the disk to sync), in its turn like any other,
//     and its outcome is taken in on the GUI thread from the event loop. Only quitting makes the writes still queued
//     on the GUI thread.
// 10. A failure stays named in the error text exactly while something of the change is lost, or until the user
//     dismisses it; each failed change is named, however many failed, and a change refused twice is named once.
//     Whether anything is lost is read from the change's other ledger (Runtime/RefusedChange.h): the change made on
//     the ledger it was refused on, then every later save made on it too, where the write that saves runs. A change
//     whose body can't be made again (`LedgerEdit::replayable`) goes once a change with its key is saved. An away
//     change refused at its safety backup has its body run all the same (nothing written), so that it is decided
//     from its other ledger like any other, and refused again at its save it is the same one change. A retry
//     (the same key, and made with its refused try's ids and times it sets what that try sets: its inputs are the
//     same) draws the ids and times its refused try drew, so it makes the same records; a change that shares only
//     the key is another change, with ids of its own, named on its own when it is refused too. A change the
//     ledger's own check of what was typed refused wrote nothing and loses nothing: its sentence is a notice that
//     goes with the screen that asked, and Quit does not count it.
// 11. A screen may take back its edit while it waits (`withdraw`): nothing of it is written or backed up.
// 12. No edit runs inside the runtime's own work: one asked for from a `done`, a `ledgerChanged` slot or an `onStep`
//     is taken on a later turn of the event loop, after the write before it was adopted, answered and told to every
//     slot. A replaced ledger, whatever a finished write held (a refused write's ledger, the other ledgers it carried)
//     and a finished write's thread are freed and joined off the window.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <QProcess>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include "Ledger/EntryError.h"
#include "Ledger/UndoStep.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerRuntime.h"
#include "Runtime/LedgerRuntimeOpened.h"
#include "Store/StoreError.h"

namespace mossbridge {

namespace {

constexpr const char* kNoStoreSentence = "Mossbridge can't save changes because its data file couldn't be opened.";

// Stored report summaries no longer hold once the settings or a rule changed.
bool invalidatesSummaries(const LedgerDelta& delta) {
    return delta.changed.contains(RecordKind::settings) || delta.changed.contains(RecordKind::rule);
}

// The records a write changed or removed.
std::size_t recordCount(const LedgerDelta& delta) {
    std::size_t count = 0;
    for (const auto* marks : {&delta.changed, &delta.deleted}) {
        for (const auto& [kind, ids] : *marks) count += ids.size();
    }
    return count;
}

// A write of this many records works out, where it runs, what the screens read of the whole ledger.
constexpr std::size_t kLargeWriteRecords = 2'000;

// The notice under which the ledger's check of what a change typed is shown while its screen is there.
QString checkNoticeKey(const QString& change) { return QStringLiteral("check ") + change; }

}  // namespace

// One queued request: an edit, or a restore that waits its turn.
struct LedgerRuntime::Pending {
    explicit Pending(LedgerEdit change) : edit(std::move(change)) {}
    // A restore's turn.
    explicit Pending(const BackupManager::Info& backup)
        : edit(QStringLiteral("the restore"), QStringLiteral("restore"), {}), restore(backup) {}

    LedgerEdit edit;
    // The ids and times its body draws: those of the refused change it retries, then its own.
    ChangeScript ids;
    // The refused tries under its key it may retry, and whether it was the retry of one of them.
    std::vector<std::shared_ptr<const ReplayableChange>> retryOf;
    RetryOf retry;
    std::optional<BackupManager::Info> restore;
    bool hasContext = false;
    QPointer<QObject> context;
    std::function<void(bool)> done;
};

namespace {

}  // namespace

// One write on a thread of its own: `work` runs on it and returns the failure's sentence (empty when it went
// through); `land` takes the outcome in on the GUI thread and answers the edit.
struct LedgerRuntime::BackgroundWrite {
    std::shared_ptr<Pending> pending;
    std::function<QString()> work;
    std::function<void()> land;
    // Set by the thread before it reports: the failure's sentence, empty when the write went through.
    QString failure;
    std::thread thread;

    ~BackgroundWrite() {
        if (thread.joinable()) thread.join();
    }
};

// What one write did: the failure's sentence (empty when it went through), or the change to report; a failure of
// the store work after the write (`afterFailure`) leaves the change saved.
struct LedgerRuntime::Written {
    QString failure;
    // Of a save the disk refused that may all the same be in the data file (`StoreError::Kind::unsure`): the sentence
    // that names it refused, for once that is known not to be so; `failure` then says the save may or may not be
    // there. Empty for any other outcome.
    QString sureFailure;
    // The records it wrote.
    std::size_t records = 0;
    QString afterFailure;
    // Which change was written, or failed after its body ran (see `changeKey`).
    QString key;
    LedgerChange change = LedgerChange::everything();
    bool summariesInvalidated = false;
    // The body changed nothing and asked for no write.
    bool unchanged = false;
    // A refused write whose body ran through: the change as decisions make it again, and its other ledger.
    std::optional<Refusal> refused;
    // The ledger's own check of what was typed refused the change: nothing was written and nothing is lost.
    bool checked = false;
    // The other ledgers of the refused changes it was handed, carried along by this save, in their order (see
    // Runtime/RefusedChange.h).
    std::vector<std::shared_ptr<const OtherLedger>> decided;
    // A large save's reading of the ledger it wrote, made where it was written.
    std::optional<Derived> derived;
    // The refused try whose ids it drew, being its retry.
    std::shared_ptr<const ReplayableChange> retried;
};

// What a write hands from its thread to the GUI thread. The thread runs the body on `edited`, writes it,
// works out the change to report and lets go of the delta (and, after a failure, of the edited ledger), so that an
// import's hundred thousand records are never freed on the GUI thread.
struct LedgerRuntime::AwayState {
    Ledger before;
    Ledger edited;
    std::vector<Refusal> refusals;
    Written written;
};

// Why the store, a backup or the file system failed, for the end of a sentence: what happened and what the user can
// do, read from what the failure is (SQLite's result code, the system's error number), never from its words.
QString LedgerRuntime::reasonFor(const std::exception& error) {
    if (!dynamic_cast<const StoreError*>(&error) && !dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return QString::fromUtf8(error.what());
    const BackupTrouble trouble = backupTrouble(error);
    return trouble.cause + ". " + trouble.advice + (trouble.dataFileDamaged ? "." : ", then try again.");
}

QString LedgerRuntime::unsureSentence(const QString& what, bool plural) {
    const QString change = what.isEmpty() ? QStringLiteral("the change") : what;
    const bool many = plural && !what.isEmpty();
    return "Mossbridge couldn't tell whether " + change + (many ? " were" : " was") +
           " saved: the disk refused the write and then refused to take it back, so " + (many ? "they" : "it") +
           " may or may not be in the data file. Check that the disk is connected and not full or read-only, then "
           "make the change again.";
}

void LedgerRuntime::storeRefused(const LedgerEdit& change, const std::exception& error, Written& out) {
    const auto* storeError = dynamic_cast<const StoreError*>(&error);
    if (!storeError || storeError->kind() != StoreError::Kind::unsure) {
        out.failure = failureSentence(change.what, error);
        out.sureFailure.clear();
        return;
    }
    // Said as what it is until a later save tells: the save may be in the file after a crash or kill, or not. Once
    // it is known not to be, it is the refused save of the store's own failure.
    out.failure = unsureSentence(change.what, change.plural);
    out.sureFailure = failureSentence(change.what, StoreError::sql(storeError->message(), storeError->code()));
}

QString LedgerRuntime::failureSentence(const QString& what, const std::exception& error) {
    const QString change = what.isEmpty() ? QStringLiteral("the change") : what;
    if (dynamic_cast<const StoreError*>(&error) || dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return "Mossbridge couldn't save " + change + ": " + reasonFor(error);
    return failureSentence(what, QString::fromUtf8(error.what()));
}

QString LedgerRuntime::failureSentence(const QString& what, const QString& why) {
    const QString change = what.isEmpty() ? QStringLiteral("the change") : what;
    const QString sentence = "Mossbridge couldn't save " + change + ".";
    return why.isEmpty() ? sentence : sentence + " " + why;
}

QString LedgerRuntime::changeKey(const LedgerEdit& edit, const LedgerDelta* delta) {
    if (delta && edit.keyOf) {
        if (QString key = edit.keyOf(*delta); !key.isEmpty()) return key;
    }
    if (!edit.key.isEmpty()) return edit.key;
    // Named by the records the body changed, however many: saving the same change again takes its failure away.
    return delta ? mossbridge::changeKey(edit.what, *delta) : QString();
}

void LedgerRuntime::adoptSaved(Ledger&& edited, LedgerChange change, bool summariesInvalidated,
                               const std::optional<Derived>& derived) {
    const Busy working(*this);
    letGoAway(std::exchange(ledger_, std::move(edited)));
    ++revision_;
    if (derived) {
        firstDate_ = {revision_, derived->firstDate};
        reviewCount_ = {revision_, derived->reviewCount};
    }
    lastChange_ = std::move(change);
    if (summariesInvalidated) emit reportSummariesInvalidated();
    emit ledgerChanged();
}

void LedgerRuntime::edit(const QString& what, const QString& key, LedgerEdit::Body body, QObject* context,
                         std::function<void(bool saved)> done) {
    edit(LedgerEdit(what, key, std::move(body)), context, std::move(done));
}

void LedgerRuntime::edit(LedgerEdit edit, QObject* context, std::function<void(bool saved)> done) {
    auto pending = std::make_shared<Pending>(std::move(edit));
    pending->hasContext = context != nullptr;
    pending->context = context;
    pending->done = std::move(done);
    // While the data file is still being opened the edit is refused: every edit refused then is named by one
    // sentence, counted as one unsaved change, and it goes once the opening ends.
    if (loading_) {
        answer(pending, false, QString::fromUtf8(kStillOpeningSentence), QString::fromUtf8(kStillOpeningKey));
        return;
    }
    enqueue(std::move(pending));
}

void LedgerRuntime::commitEntry(const QString& what, const QString& key, std::function<LedgerDelta(Ledger&)> body,
                                QObject* context, std::function<void(bool saved)> done, bool plural) {
    if (!store_ && !loading_ && !isSaving()) {
        // Without a data file the entry still reports its own reason first; a valid one can't be kept.
        Ledger copy = ledger_;
        QString reason = QString::fromUtf8(EntryError::unavailable().what());
        try {
            body(copy);
        } catch (const std::exception& error) {
            reason = QString::fromUtf8(error.what());
        }
        setErrorMessage(reason);
        if (done && (!context || QPointer<QObject>(context))) done(false);
        return;
    }
    LedgerEdit entry(what, key, std::move(body));
    entry.backupFirst = "manual-entry";
    entry.plural = plural;
    entry.backupFailure = "Mossbridge couldn't make its safety backup, so " + what +
                          (plural ? " weren't saved: " : " wasn't saved: ");
    edit(std::move(entry), context, std::move(done));
}

bool LedgerRuntime::withdraw(QObject* context) {
    if (!context) return false;
    const auto before = queue_.size();
    std::erase_if(queue_, [context](const std::shared_ptr<Pending>& pending) {
        return pending->hasContext && pending->context == context;
    });
    const bool withdrawn = queue_.size() != before;
    if (withdrawn) tellSaving();
    return withdrawn;
}

bool LedgerRuntime::isWaiting(QObject* context) const {
    if (!context) return false;
    return std::any_of(queue_.begin(), queue_.end(), [context](const std::shared_ptr<Pending>& pending) {
        return pending->hasContext && pending->context == context;
    });
}

bool LedgerRuntime::hasPendingEdit(QObject* context) const {
    if (!context) return false;
    if (backgroundWrite_ && backgroundWrite_->pending->hasContext && backgroundWrite_->pending->context == context)
        return true;
    return isWaiting(context);
}

void LedgerRuntime::undoLastChange() {
    auto undone = std::make_shared<bool>(false);
    // The step it takes back is the newest when its turn comes; made again over another ledger, it takes back that
    // same step wherever it lies there (a refused change's step may lie above it), and of each record only the fields
    // the step changed where that ledger made it: what a refused change set on the same records stays. A step both
    // ledgers hold alike changed there what it changed here (the images read here); one a save made there otherwise
    // (over what the refused change set) changed what its own images there say. A field the step changed that holds
    // there what neither the step found nor left can't be told: the undo throws there.
    auto step = std::make_shared<std::optional<UUID>>();
    auto images = std::make_shared<std::optional<StepImages>>();
    LedgerEdit undo("the undo", LedgerEdit::keyedByRecords(), [undone, step, images](Ledger& ledger) {
        if (replayingChange()) {
            if (!*step || !*images) return LedgerDelta();
            // A step taken back there already leaves nothing to take back.
            return undoChangeElsewhere(ledger, scriptedStep(**step), **images).value_or(LedgerDelta());
        }
        if (!ledger.changes.empty()) {
            *step = ledger.changes.back().id;
            *images = stepImages(ledger, **step);
        }
        std::optional<LedgerDelta> delta = ledger.undoLastChange();
        *undone = delta.has_value();
        return delta.value_or(LedgerDelta());
    });
    // The undo of a step is named by that step (the newest when its turn comes), whatever it puts back: undoing it
    // again after a failure takes that failure away.
    undo.keyOf = [](const LedgerDelta& delta) {
        const auto steps = delta.deleted.find(RecordKind::change);
        if (steps == delta.deleted.end() || steps->second.empty()) return QString();
        return mossbridge::changeKey(QStringLiteral("undo"), RecordKind::change,
                                     std::vector<RecordID>(steps->second.begin(), steps->second.end()));
    };
    undo.everything = true;
    undo.quietWhenUnchanged = true;
    edit(std::move(undo), this, [this, undone](bool saved) {
        if (saved && *undone) setStatusMessage("Undone.");
    });
}

void LedgerRuntime::enqueue(std::shared_ptr<Pending> pending) {
    queue_.push_back(std::move(pending));
    // With nothing before it, the write starts now on its own thread; but never inside the runtime's own work: an
    // edit asked for from a `done`, a `ledgerChanged` slot or an `onStep` waits for the next turn of the event loop,
    // once the write before it is in place, answered and told to every slot.
    if (queue_.size() == 1 && !backgroundWrite_ && !restoreStarted_ && busy_ == 0) {
        pump();
        return;
    }
    if (busy_ > 0) schedulePump();
    tellSaving();
}

void LedgerRuntime::enqueueRestore(const BackupManager::Info& backup) {
    auto pending = std::make_shared<Pending>(backup);
    enqueue(std::move(pending));
}

void LedgerRuntime::schedulePump() {
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        pumpScheduled_ = false;
        pump();
    });
}

void LedgerRuntime::pump() {
    if (busy_ > 0) {
        pumpDeferred_ = true;
        return;
    }
    if (backgroundWrite_ || restoreStarted_ || waitingForDailyStop_ || queue_.empty()) {
        tellSaving();
        return;
    }
    const Busy working(*this);
    std::shared_ptr<Pending> pending = std::move(queue_.front());
    queue_.pop_front();
    if (pending->restore) {
        restoreStarted_ = true;
        restoreWaiting_ = *pending->restore;
        tellSaving();
        whenWorkerFree([this] { beginWaitingRestore(); });
        return;
    }
    run(pending);
    if (!backgroundWrite_ && !restoreStarted_ && !waitingForDailyStop_ && !queue_.empty()) schedulePump();
}

LedgerRuntime::Written LedgerRuntime::writeSteps(const LedgerEdit& change, LedgerStore& store, const Ledger& before,
                                                 Ledger& edited, ChangeScript& ids,
                                                 const std::vector<Refusal>& refusals, Date at,
                                                 const std::function<void(LedgerEdit::Step)>& step,
                                                 const std::vector<std::shared_ptr<const ReplayableChange>>& retryOf) {
    Written out;
    LedgerDelta delta;
    const auto backUp = [&] {
        if (change.backupFirst.empty()) return true;
        // A daily backup still copying was stopped before the write began: the new backup stands in for it.
        step(LedgerEdit::Step::backingUp);
        try {
            backups_.makeBackup(store, change.backupFirst, at);
            return true;
        } catch (const std::exception& error) {
            out.failure = change.backupFailure.isEmpty() ? failureSentence(change.what, error)
                                                         : change.backupFailure + reasonFor(error);
            return false;
        }
    };
    const auto apply = [&](bool told = true) {
        if (told) step(LedgerEdit::Step::applying);
        try {
            // A retry makes the very records its refused try would have made: made with that try's ids and times, it
            // must set what that try sets over this ledger. Else it is another change and draws ids of its own.
            for (const auto& tried : retryOf) {
                ChangeScript drawn = tried->ids;
                drawn.replay = false;
                Ledger made = before;
                LedgerDelta madeDelta;
                {
                    const ChangeScript::Use drawing(drawn);
                    madeDelta = change.body(made);
                }
                if (!setsAlike(*tried, before, made, madeDelta, drawn)) continue;
                edited = std::move(made);
                delta = std::move(madeDelta);
                ids = std::move(drawn);
                out.retried = tried;
                return true;
            }
            const ChangeScript::Use drawing(ids);
            delta = change.body(edited);
            return true;
        } catch (const StoreError& error) {
            storeRefused(change, error, out);
            return false;
        } catch (const EntryError& error) {
            // What was typed does not make an entry: the sheet that asked says why; nothing was written.
            out.failure = QString::fromUtf8(error.what());
            out.checked = error.which() != EntryError::Case::unavailable;
            return false;
        } catch (const std::exception& error) {
            out.failure = QString::fromUtf8(error.what());
            return false;
        }
    };
    // An `away` write (an import) backs up before its body, so that its progress line can say so while a long body
    // waits; any other runs the body first, so that a body that fails or changes nothing leaves no backup behind.
    // A backup refused before an away body ran wrote nothing, yet the change was asked for: its body runs over the
    // ledger all the same (told to no one), so that it is named by its records and kept with its other ledger like any
    // refused change. The backup's sentence stays the failure.
    bool backupRefused = false;
    if (change.away && !backUp()) {
        backupRefused = true;
        Written refusedAtBackup = std::move(out);
        out = Written();
        if (!change.replayable || !apply(false)) return refusedAtBackup;
        out.failure = std::move(refusedAtBackup.failure);
    } else if (!apply()) {
        return out;
    }
    out.key = changeKey(change, &delta);
    // The change as the decisions make it again (null when its body can't be), kept only where one is made.
    std::shared_ptr<const ReplayableChange> again;
    const auto makeAgain = [&] {
        if (change.replayable && !again)
            again = std::make_shared<const ReplayableChange>(
                ReplayableChange{change.body, ids, change.large || change.away});
    };
    // Refused once its body ran: its other ledger is what it made; a refused change is made on no other refusal's.
    const auto refuse = [&] {
        makeAgain();
        if (again) out.refused = Refusal{again, otherLedgerOf(before, edited, delta)};
    };
    if (backupRefused) {
        refuse();
        return out;
    }
    if (change.quietWhenUnchanged && delta.isEmpty()) {
        // Nothing to write here, but the user made the change: each refused change's other ledger takes it too (an
        // empty goal emptied empties the goal a refused change would have set).
        out.unchanged = true;
        if (!refusals.empty()) {
            makeAgain();
            out.decided.reserve(refusals.size());
            for (const Refusal& refused : refusals)
                out.decided.push_back(afterSave(refused.other, before, edited, delta, again.get()));
        }
        return out;
    }
    if (!change.away && !backUp()) {
        refuse();
        return out;
    }
    step(LedgerEdit::Step::writing);
    out.records = recordCount(delta);
    try {
        store.save(delta, edited);
    } catch (const std::exception& error) {
        storeRefused(change, error, out);
        refuse();
        return out;
    }
    // Saved: each refused change's other ledger takes this change too (null: it can't be made again there).
    if (!refusals.empty()) {
        makeAgain();
        out.decided.reserve(refusals.size());
        for (const Refusal& refused : refusals)
            out.decided.push_back(afterSave(refused.other, before, edited, delta, again.get()));
    }
    out.change = change.everything ? LedgerChange::everything() : LedgerChange::of(delta);
    out.summariesInvalidated = invalidatesSummaries(delta);
    // Read while the write is away from the window: every screen asks for these after a save.
    if (out.records >= kLargeWriteRecords) out.derived = Derived::of(edited);
    if (change.afterWrite) {
        try {
            change.afterWrite(store);
        } catch (const std::exception& error) {
            out.afterFailure = describe(error);
        }
    }
    return out;
}

void LedgerRuntime::takeWritten(const std::shared_ptr<Pending>& pending, const std::vector<Refusal>& refusals,
                                Ledger&& edited, Written&& written) {
    takeDecisions(refusals, std::move(written.decided));
    pending->retry.tried = std::move(written.retried);
    if (!written.failure.isEmpty()) {
        answer(pending, false, written.failure, written.key, std::move(written.refused), written.checked,
               written.sureFailure);
        return;
    }
    if (!written.unchanged)
        adoptSaved(std::move(edited), std::move(written.change), written.summariesInvalidated, written.derived);
    if (!written.afterFailure.isEmpty()) showNotice(QStringLiteral("#after ") + written.key, written.afterFailure);
    answer(pending, true, {}, written.key);
}

void LedgerRuntime::run(const std::shared_ptr<Pending>& pending, bool onThisThread) {
    const LedgerEdit& change = pending->edit;
    // From here on the edit can't be taken back: a sheet waiting to save stops offering Cancel.
    if (pending->hasContext && pending->context && !closing_) emit editStarted(pending->context);
    if (!store_) {
        answer(pending, false, QString::fromUtf8(kNoStoreSentence));
        return;
    }
    // The new backup stands in for a daily one still copying; the write's thread does not touch the worker. The copy
    // is told to stop, and the write waits at the head of the queue until it has, never on the window (at quit, with
    // no event loop, it is waited for).
    if (!change.backupFirst.empty() && dailyBackupRunning_) {
        if (onThisThread) {
            stopWorker();
        } else {
            queue_.push_front(pending);
            waitingForDailyStop_ = true;
            whenDailyBackupStopped([this] {
                waitingForDailyStop_ = false;
                schedulePump();
            });
            tellSaving();
            return;
        }
    }
    // A retry makes the records its refused try would have made; a change under the key of a refused one that makes
    // none of its tries' is another change.
    bool named = false;
    pending->retryOf = triesOfRefused(change.key, change.sameTry, &named);
    pending->retry.other = named;
    // Refused changes still named are decided by this write, made again over copies of the ledger.
    std::vector<Refusal> refusals = refusalsToDecide();
    // Every write, the smallest included, is made away from the window: each one waits for the disk to sync.
    if (!onThisThread) {
        runAway(pending, std::move(refusals));
        return;
    }
    Ledger copy = ledger_;
    Written written = writeSteps(change, *store_, ledger_, copy, pending->ids, refusals, now(),
                                 [this, &pending](LedgerEdit::Step reached) {
                                     if (!pending->edit.onStep || closing_ || (pending->hasContext && !pending->context))
                                         return;
                                     pending->edit.onStep(reached);
                                 },
                                 pending->retryOf);
    const bool failed = !written.failure.isEmpty();
    takeWritten(pending, refusals, std::move(copy), std::move(written));
    // A refused write's ledger and the other ledgers the save replaced are let go away from the window.
    if (failed) letGoAway(std::move(copy));
    std::vector<std::shared_ptr<const OtherLedger>> carried;
    for (Refusal& refusal : refusals) carried.push_back(std::move(refusal.other));
    if (!carried.empty()) letGoAway(std::move(carried));
}

void LedgerRuntime::runAway(const std::shared_ptr<Pending>& pending, std::vector<Refusal> refusals) {
    auto state = std::make_shared<AwayState>();
    // A copy costs a few references; the thread's first write to it clones what it changes.
    state->before = ledger_;
    state->edited = ledger_;
    state->refusals = std::move(refusals);
    auto job = std::make_shared<BackgroundWrite>();
    job->pending = pending;
    LedgerStore* store = store_.get();
    const Date at = now();
    job->work = [this, store, state, pending, at] {
        const auto step = [this, pending](LedgerEdit::Step reached) {
            if (!pending->edit.onStep) return;
            QMetaObject::invokeMethod(
                this,
                [pending, reached] {
                    if (pending->hasContext && !pending->context) return;
                    pending->edit.onStep(reached);
                },
                Qt::QueuedConnection);
        };
        state->written =
            writeSteps(pending->edit, *store, state->before, state->edited, pending->ids, state->refusals, at, step,
                       pending->retryOf);
        if (!state->written.failure.isEmpty()) state->edited = Ledger();
        state->before = Ledger();
        return state->written.failure;
    };
    job->land = [this, state, pending] {
        takeWritten(pending, state->refusals, std::move(state->edited), std::move(state->written));
    };
    backgroundWrite_ = job;
    tellSaving();
    // The thread runs only the job's work; it reports back through the event loop, and a report that comes after
    // the runtime finished the job itself (see finishWrites) finds another job, or none, and is dropped.
    BackgroundWrite* raw = job.get();
    job->thread = std::thread([this, raw] {
        raw->failure = raw->work();
        QMetaObject::invokeMethod(
            this,
            [this, raw] {
                if (backgroundWrite_.get() == raw) finishBackgroundWrite(true);
            },
            Qt::QueuedConnection);
    });
}

void LedgerRuntime::finishBackgroundWrite(bool reported) {
    const Busy working(*this);
    std::shared_ptr<BackgroundWrite> job = std::move(backgroundWrite_);
    backgroundWrite_.reset();
    if (reported) {
        // The thread has handed its outcome over and only has to end: it is joined away from the window.
        auto thread = std::make_shared<std::thread>(std::move(job->thread));
        QThreadPool::globalInstance()->start([thread] { thread->join(); });
    } else {
        job->thread.join();
    }
    job->land();
    // What the write held (the ledgers it started from and made, the refused changes' other ledgers it carried, its
    // body's captures) may be the last hold on thousands of records: it is let go away from the window.
    QThreadPool::globalInstance()->start([job = std::move(job)] {});
    if (!queue_.empty()) schedulePump();
}

void LedgerRuntime::answer(const std::shared_ptr<Pending>& pending, bool saved, const QString& failure,
                           const QString& key, std::optional<Refusal> refused, bool checked,
                           const QString& sureFailure) {
    const QString& what = pending->edit.what;
    const QString change = !key.isEmpty() ? key : changeKey(pending->edit, nullptr);
    if (saved) {
        // A failure of this very change that only its key can decide no longer holds; nor does the check's sentence of
        // what the screen typed before.
        if (!change.isEmpty()) forgetFailure(change, pending->retry.tried.get());
        if (!change.isEmpty()) clearNotice(change);
    } else if (checked) {
        // The ledger's check of what was typed: the screen that asked says why; the bar shows it while that screen
        // is there, and counts no lost change.
        const QString sentence = failure.isEmpty() ? failureSentence(what, QString()) : failure;
        const QString notice = change.isEmpty() ? checkNoticeKey("#" + QString::number(++nextUniqueKey_)) : change;
        showNotice(notice, sentence);
        if (pending->hasContext && pending->context) {
            QPointer<LedgerRuntime> self(this);
            connect(pending->context, &QObject::destroyed, this, [self, notice] {
                if (self) self->clearNotice(notice);
            });
        } else if (pending->hasContext) {
            clearNotice(notice);
        }
        emit writeFailed(sentence);
    } else {
        // A failure without words still must not read as success. One that can't be told from another change stays
        // until the user dismisses it. Refused, but with its other ledger the ledger as saved (a filing writes its
        // undo step whatever it changes), nothing of it is lost: the write is told as failed, but nothing is named.
        const QString sentence = failure.isEmpty() ? failureSentence(what, QString()) : failure;
        if (!refused || !refused->other || !refused->other->losesNothing()) {
            showFailure(change.isEmpty() ? "#" + QString::number(++nextUniqueKey_) : change, sentence, std::move(refused),
                        pending->edit.sameTry, pending->retry, sureFailure);
        } else {
            // Nothing of it is lost, but its other ledger may hold a copy of thousands of records.
            letGoAway({std::move(refused->other)});
        }
        // A file the disk keeps open only for reading is said so beside the change, for as long as it is.
        tellReadOnly();
        emit writeFailed(sentence);
    }
    tellSaving();
    if (!pending->done) return;
    // A screen gone hears nothing; one still there hears, also while the runtime goes away; a caller without a
    // context (a thread waiting for the outcome) always does.
    if (pending->hasContext && !pending->context) return;
    // Taken out first: a `done` that queues another edit must not find this one's function still in place.
    std::function<void(bool)> done = std::move(pending->done);
    pending->done = nullptr;
    done(saved);
}

void LedgerRuntime::tellSaving() {
    const bool saving = isSaving();
    if (saving != savingTold_) {
        savingTold_ = saving;
        emit savingChanged(saving);
    }
    const bool large = isSavingLargeChange();
    if (large != largeSavingTold_) {
        largeSavingTold_ = large;
        emit largeChangeSavingChanged(large);
    }
}

bool LedgerRuntime::isSavingLargeChange() const {
    if (backgroundWrite_ && backgroundWrite_->pending->edit.large) return true;
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const std::shared_ptr<Pending>& pending) { return pending->edit.large; });
}

void LedgerRuntime::finishWrites() {
    // Without an event loop: the write in flight is waited for and taken in, a restore asked for is carried out to
    // its end, then every queued write is made in turn, away ones included, on this thread. Every edit is answered,
    // and one asked for meanwhile (from a `done`) is written after them.
    const Busy working(*this);
    for (;;) {
        if (backgroundWrite_) {
            // Its report, still queued, then finds no job and is dropped.
            finishBackgroundWrite(false);
            continue;
        }
        if (restoreStarted_) {
            finishRestoreNow();
            continue;
        }
        if (queue_.empty()) break;
        std::shared_ptr<Pending> pending = std::move(queue_.front());
        queue_.pop_front();
        if (pending->restore) {
            restoreStarted_ = true;
            restoreWaiting_ = *pending->restore;
            continue;
        }
        run(pending, true);
    }
    tellSaving();
}

void LedgerRuntime::setKeepSourceText(bool on) {
    LedgerEdit change(
        QString::fromUtf8("the \u201CKeep the original bank text of each row\u201D setting"),
        QStringLiteral("keep source text setting"), [on](Ledger& ledger) {
            return ledger.updateSettings([on](LedgerSettings& settings) { settings.keepSourceText = on; });
        });
    if (!on) change.afterWrite = [](LedgerStore& store) { store.deleteAllSourceLines(); };
    edit(std::move(change));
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
