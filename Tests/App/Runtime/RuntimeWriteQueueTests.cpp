// The runtime's queue of writes: an edit written away from the window changes the ledger once, on the GUI thread,
// after the write went through; edits asked for meanwhile wait their turn, in order, over the ledger the earlier
// writes left, each with exactly one outcome; a failed write changes nothing and names the change; a restore
// waits for the writes before it; a runtime that goes away writes what is queued.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "AppTestSupport.h"
#include "FaultyVFS.h"
#include "Runtime/LedgerRuntime.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::backUpBeforeImport;
using mossbridge::testing::saveCopy;
using mossbridge::testing::backupCount;

namespace {

// What an edit reported, and what the runtime held when it did.
struct Outcome {
    std::vector<bool> answers;
    int changedBefore = -1;  // ledgerChanged signals seen when `done` ran
    bool savingWhenDone = true;
};

// A note on the first transaction as an edit, written away from the window when `away`.
LedgerEdit noteEdit(const std::string& note, Date now, bool away) {
    LedgerEdit change(QString::fromStdString("the note \u201C" + note + "\u201D"), LedgerEdit::keyedByRecords(),
                      [note, now](Ledger& ledger) { return mossbridge::testing::addNote(ledger, note, now); });
    change.away = away;
    return change;
}

void start(LedgerRuntime& runtime, LedgerEdit change, Outcome& outcome, const QSignalSpy& changed) {
    runtime.edit(std::move(change), nullptr, [&outcome, &changed, &runtime](bool saved) {
        outcome.answers.push_back(saved);
        outcome.changedBefore = static_cast<int>(changed.count());
        outcome.savingWhenDone = runtime.isSaving();
    });
}

// The first `count` active transactions (in id order) filed under the first expense category, as the Transactions
// screen files selected rows: one change named by the records it changes.
LedgerEdit fileMany(std::size_t count, const std::string& label, Date now) {
    return LedgerEdit("the category", LedgerEdit::keyedByRecords(), [count, label, now](Ledger& ledger) {
        std::vector<UUID> ids;
        for (const auto& transaction : ledger.activeTransactions()) ids.push_back(transaction->id);
        std::sort(ids.begin(), ids.end());
        ids.resize(std::min(ids.size(), count));
        std::optional<UUID> category;
        for (const LedgerCategory& candidate : ledger.categories) {
            if (candidate.group == CategoryGroup::expense && candidate.name != label) category = candidate.id;
        }
        return ledger.classify(ids, std::nullopt, TransactionKind::expense, category, false, label, now);
    });
}

// A row `fileMany(count, …)` does not touch: not among the rows it files, nor the other side of a transfer one of them
// is paired with (filed as spending, that one is unpaired, and its partner written with it). Picked by what the rows
// hold: the household's ids are drawn anew each run, so a row picked by its place among them alone would now and
// then be such a partner.
UUID rowUntouchedByFiling(const Ledger& ledger, std::size_t count) {
    std::vector<UUID> ids;
    for (const auto& transaction : ledger.activeTransactions()) ids.push_back(transaction->id);
    std::sort(ids.begin(), ids.end());
    std::set<UUID> touched(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), count)));
    for (std::size_t i = 0; i < std::min(ids.size(), count); ++i) {
        if (const LedgerTransaction* filed = ledger.transactions.find(ids[i]); filed && filed->transferPairID)
            touched.insert(*filed->transferPairID);
    }
    for (const UUID& id : ids) {
        if (!touched.contains(id)) return id;
    }
    throw std::logic_error("every row is filed");
}

// The undo log's labels, oldest first.
std::vector<std::string> labels(const Ledger& ledger) {
    std::vector<std::string> names;
    for (const auto& change : ledger.changes) names.push_back(change.label);
    return names;
}

}  // namespace

class RuntimeWriteQueueTests : public QObject {
    Q_OBJECT

private slots:
    void writeLandsThenTheLedgerChangesOnce();
    void editsMadeMeanwhileWaitTheirTurnInOrder();
    void failedWriteNamesItsChangeAndTheQueueGoesOn();
    void aLaterSaveOfTheSameChangeTakesTheBarAway();
    void aRetryDrawsTheRefusedTrysIdsOnlyUntilOneIsSaved();
    void restoreWaitsForTheWritesBeforeIt();
    void runtimeGoingAwayWritesWhatIsQueued();
    void refusedAtOnceWithoutAStore();
    void safetyBackupComesFirst();
    void storeWorkAfterTheWriteLeavesTheChangeSaved_data();
    void storeWorkAfterTheWriteLeavesTheChangeSaved();
    void aBodyThatChangesNothingWritesNothing_data();
    void aBodyThatChangesNothingWritesNothing();
    void eachFailedChangeStaysNamedUntilItIsSaved();
    void aFailedEntryIsNamedAndItsRetryTakesItAway();
    void aLargeChangeOrItsUndoSavedOnARetryIsNoLongerNamed_data();
    void aLargeChangeOrItsUndoSavedOnARetryIsNoLongerNamed();
    void failureSentencesSayWhatToDo_data();
    void failureSentencesSayWhatToDo();
    void aWaitingEditCanBeWithdrawn();
    void anEditAskedForInsideTheRuntimesWorkWaitsItsTurn_data();
    void anEditAskedForInsideTheRuntimesWorkWaitsItsTurn();
    void eachEditIsAnsweredWhenTheRuntimeGoesAway();
};

void RuntimeWriteQueueTests::writeLandsThenTheLedgerChangesOnce() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    const Ledger before = runtime->ledger();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    QSignalSpy saving(runtime.get(), &LedgerRuntime::savingChanged);
    Outcome outcome;

    start(*runtime, noteEdit("Birthday dinner", fixture.now(), true), outcome, changed);
    // Nothing changes in memory until the write has answered.
    QVERIFY(runtime->isSaving());
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!runtime->ledger().undoLabel());

    QVERIFY(QTest::qWaitFor([&] { return !outcome.answers.empty(); }, 20000));
    QCOMPARE(outcome.answers, std::vector<bool>{true});
    QCOMPARE(outcome.changedBefore, 1);  // the screens heard of the change before the caller
    QVERIFY(!outcome.savingWhenDone);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY(runtime->ledger().undoLabel().has_value());
    QVERIFY(runtime->lastChange().touches(RecordKind::transaction));
    QCOMPARE(saving.count(), 2);
    QCOMPARE(saving.at(0).at(0).toBool(), true);
    QCOMPARE(saving.at(1).at(0).toBool(), false);
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(before.undoLabel().has_value(), false);  // the caller's earlier copy is untouched

    // An edit with nothing queued is written away from the window too: it never answers before `edit` returns.
    Outcome next;
    start(*runtime, noteEdit("and cake", fixture.now(), false), next, changed);
    QVERIFY(next.answers.empty());
    QVERIFY(runtime->isSaving());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(next.answers, std::vector<bool>{true});
    runtime.reset();
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().changes.size(), std::size_t(2));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeWriteQueueTests::editsMadeMeanwhileWaitTheirTurnInOrder() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    QSignalSpy saving(runtime.get(), &LedgerRuntime::savingChanged);
    Outcome first, second, entry, third, undo;
    start(*runtime, noteEdit("first", fixture.now(), true), first, changed);

    // Everything below is asked for while the first write is in flight: nothing is refused, nothing written yet.
    start(*runtime, noteEdit("second", fixture.now(), false), second, changed);
    bool entryAnswered = false;
    runtime->commitEntry("the entry", LedgerEdit::keyedByRecords(), mossbridge::testing::cashEntry(fixture.now()),
                         nullptr, [&](bool saved) { entryAnswered = true, entry.answers.push_back(saved); });
    start(*runtime, noteEdit("third", fixture.now(), true), third, changed);
    runtime->undoLastChange();  // waits: it will undo the newest change when its turn comes
    runtime->backUpNow();                 // file work, not a write: it goes on beside the queue

    QVERIFY(runtime->isSaving());
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    QVERIFY(first.answers.empty() && second.answers.empty() && !entryAnswered && third.answers.empty());

    QVERIFY(QTest::qWaitFor([&] { return !runtime->isSaving(); }, 20000));
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QCOMPARE(first.answers, std::vector<bool>{true});
    QCOMPARE(second.answers, std::vector<bool>{true});
    QCOMPARE(entry.answers, std::vector<bool>{true});
    QCOMPARE(third.answers, std::vector<bool>{true});
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->statusMessage().startsWith("Undone.") || runtime->statusMessage().startsWith("Backed up to "),
             true);
    // Written in the order asked: the undo took back the third note, the newest when its turn came.
    const std::vector<std::string> written = labels(runtime->ledger());
    QCOMPARE(written.size(), std::size_t(3));
    QCOMPARE(runtime->revision(), revision + 5);
    QCOMPARE(changed.count(), 5);
    // `savingChanged` told the start of the queue and its end, once each.
    QCOMPARE(saving.count(), 2);
    runtime.reset();
    auto again = fixture.runtime();
    QCOMPARE(labels(again->ledger()), written);
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeWriteQueueTests::failedWriteNamesItsChangeAndTheQueueGoesOn() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    Outcome lost, kept;

    disk.failAt(1);
    start(*runtime, noteEdit("lost?", fixture.now(), true), lost, changed);
    // On another row: a note on the same row would replace the refused one.
    LedgerEdit other = mossbridge::testing::noteOnTransaction(1, "kept", fixture.now(), false);
    other.what = QString::fromUtf8("the note \u201Ckept\u201D");
    start(*runtime, std::move(other), kept, changed);
    QVERIFY(QTest::qWaitFor([&] { return !runtime->isSaving(); }, 20000));
    QVERIFY(disk.tripped());
    disk.disarm();

    QCOMPARE(lost.answers, std::vector<bool>{false});
    QCOMPARE(kept.answers, std::vector<bool>{true});
    QVERIFY2(runtime->errorMessage().startsWith(QString::fromUtf8("Mossbridge couldn't save the note \u201Clost?\u201D: ")),
             qPrintable(runtime->errorMessage()));
    // The edit behind it was applied over what is stored: only it is in memory and in the file.
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(runtime->ledger().changes.size(), std::size_t(1));
    runtime.reset();
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().changes.size(), std::size_t(1));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

// A retry (the same key) makes the records its refused try would have made, under the same ids; once one retry is
// saved those ids are taken, so a later change under that key, the refusal still named, makes records of its own.
void RuntimeWriteQueueTests::aRetryDrawsTheRefusedTrysIdsOnlyUntilOneIsSaved() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    std::vector<UUID> spending;
    for (const auto& category : runtime->ledger().categories) {
        if (category.group == CategoryGroup::expense) spending.push_back(category.id);
    }
    QVERIFY(spending.size() >= 2);
    const QString key = QStringLiteral("budget and currency");
    const auto budget = [&](const UUID& category, Cents amount, bool euro) -> bool {
        std::optional<bool> saved;
        runtime->edit(
            "the budget", key,
            [category, amount, euro](Ledger& ledger) {
                LedgerDelta delta = ledger.setBudget(category, amount);
                if (euro) delta.merge(ledger.updateSettings([](LedgerSettings& s) { s.reportCurrency = "EUR"; }));
                return delta;
            },
            nullptr, [&saved](bool ok) { saved = ok; });
        if (!QTest::qWaitFor([&] { return saved.has_value() && !runtime->isSaving(); }, 20000)) return false;
        return *saved;
    };
    for (const UUID& category : spending) runtime->edit("clear", "clear", [category](Ledger& l) {
        return l.setBudget(category, std::nullopt);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!runtime->isSaving(), 20000);

    disk.failAt(1, /*sticky=*/true);
    QVERIFY(!budget(spending[0], 25000, true));
    disk.disarm();
    // The retry sets the budget, not the currency: the refusal stays named.
    QVERIFY(budget(spending[0], 30000, false));
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QVERIFY(budget(spending[1], 10000, false));
    QCOMPARE(runtime->unsavedChangeCount(), 1);

    std::vector<UUID> ids;
    for (const auto& stored : runtime->ledger().budgets) ids.push_back(stored.id);
    QCOMPARE(ids.size(), std::size_t(2));
    QVERIFY(ids[0] != ids[1]);
    runtime.reset();
    QCOMPARE(fixture.runtime()->ledger().budgets.size(), std::size_t(2));
}

void RuntimeWriteQueueTests::aLaterSaveOfTheSameChangeTakesTheBarAway() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    LedgerEdit account("the account type", LedgerEdit::keyedByRecords(), [](Ledger& ledger) {
        return ledger.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "EUR"; });
    });

    disk.failAt(1);
    std::optional<bool> failed;
    runtime->edit(account, nullptr, [&](bool saved) { failed = saved; });
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    disk.disarm();
    QCOMPARE(failed, std::optional<bool>(false));
    QVERIFY(runtime->errorMessage().startsWith("Mossbridge couldn't save the account type"));

    // Another change going through leaves the bar; the same change going through takes it away.
    Outcome other;
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    start(*runtime, noteEdit("other", fixture.now(), false), other, changed);
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(runtime->errorMessage().startsWith("Mossbridge couldn't save the account type"));
    std::optional<bool> again;
    runtime->edit(account, nullptr, [&](bool saved) { again = saved; });
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(again, std::optional<bool>(true));
    QVERIFY(runtime->errorMessage().isEmpty());
}

void RuntimeWriteQueueTests::restoreWaitsForTheWritesBeforeIt() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    runtime->backUpNow();
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    const auto backups = runtime->backups().list();
    QVERIFY(!backups.empty());
    BackupManager::Info chosen = backups.front();
    for (const auto& backup : backups) {
        if (backup.reason == "manual") chosen = backup;
    }
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    Outcome before, after;

    fixture.advance(60);
    start(*runtime, noteEdit("before the restore", fixture.now(), true), before, changed);
    runtime->setStatusMessage({});
    runtime->restore(chosen);
    QCOMPARE(runtime->statusMessage(),
             QString("Mossbridge will restore the backup once the changes before it are saved."));
    QVERIFY(runtime->isRestoring());
    // Asked for during the restore: written over the restored ledger.
    start(*runtime, noteEdit("after the restore", fixture.now(), false), after, changed);
    QVERIFY(after.answers.empty());

    QVERIFY(QTest::qWaitFor([&] { return !runtime->isSaving() && !runtime->isRestoring(); }, 20000));
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QCOMPARE(before.answers, std::vector<bool>{true});
    QCOMPARE(after.answers, std::vector<bool>{true});
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    // The note made before the restore went into the file the restore replaced (and its "before-restore"
    // backup); the restored ledger has only the one made after.
    QCOMPARE(runtime->ledger().changes.size(), std::size_t(1));
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-restore"), 1);
    runtime.reset();
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().changes.size(), std::size_t(1));
}

void RuntimeWriteQueueTests::runtimeGoingAwayWritesWhatIsQueued() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    Outcome inFlight, queued, queuedAway;
    start(*runtime, noteEdit("in flight at quit", fixture.now(), true), inFlight, changed);
    start(*runtime, noteEdit("queued at quit", fixture.now(), false), queued, changed);
    start(*runtime, noteEdit("queued away at quit", fixture.now(), true), queuedAway, changed);
    runtime.reset();
    QCoreApplication::processEvents();
    // Every write is in the file.
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().changes.size(), std::size_t(3));
    QVERIFY(mossbridge::testing::quickCheckPasses(fixture.dataFile().toStdString()));
}

void RuntimeWriteQueueTests::refusedAtOnceWithoutAStore() {
    AppFixture fixture;
    QVERIFY(QDir().mkpath(fixture.folder()));
    {
        QFile blocker(fixture.dataFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    auto runtime = fixture.runtime();
    QVERIFY(!runtime->store());
    runtime->setErrorMessage({});
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    Outcome outcome;
    start(*runtime, noteEdit("nowhere", fixture.now(), true), outcome, changed);
    QCOMPARE(outcome.answers, std::vector<bool>{false});
    QVERIFY(!runtime->isSaving());
    QCOMPARE(runtime->errorMessage(),
             QString("Mossbridge can't save changes because its data file couldn't be opened."));
    QCoreApplication::processEvents();
    QCOMPARE(outcome.answers.size(), std::size_t(1));
}

void RuntimeWriteQueueTests::safetyBackupComesFirst() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int before = backupCount(fixture.backupsFolder(), "before-import");
    auto importEdit = [&fixture](const char* note) {
        LedgerEdit change = noteEdit(note, fixture.now(), true);
        change.backupFirst = "before-import";
        change.backupFailure = "Mossbridge couldn't make its safety backup, so nothing was imported: ";
        return change;
    };
    std::vector<LedgerEdit::Step> steps;
    LedgerEdit change = importEdit("imported");
    change.onStep = [&steps](LedgerEdit::Step step) { steps.push_back(step); };
    std::optional<bool> made;
    runtime->edit(std::move(change), nullptr, [&made](bool saved) { made = saved; });
    QVERIFY(QTest::qWaitFor([&] { return made.has_value(); }, 20000));
    QCOMPARE(*made, true);
    QCOMPARE(backupCount(fixture.backupsFolder(), "before-import"), before + 1);
    QVERIFY((steps == std::vector<LedgerEdit::Step>{LedgerEdit::Step::backingUp, LedgerEdit::Step::applying,
                                                    LedgerEdit::Step::writing}));
    QVERIFY(runtime->errorMessage().isEmpty());

    // A folder that takes no backup: the sentence, and nothing is written. (The note is another one: a change the
    // ledger already holds would lose nothing, and name nothing.)
    QVERIFY(QDir(fixture.backupsFolder()).removeRecursively());
    {
        QFile blocker(fixture.backupsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }
    made.reset();
    const int revision = runtime->revision();
    runtime->edit(importEdit("imported again"), nullptr, [&made](bool saved) { made = saved; });
    QVERIFY(QTest::qWaitFor([&] { return made.has_value(); }, 20000));
    QCOMPARE(*made, false);
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't make its safety backup, so nothing was imported: "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->revision(), revision);
    QVERIFY(!runtime->isSaving());
}

namespace {

// Rows for a behaviour both kinds of write must share.
void onTheWindowAndAway() {
    QTest::addColumn<bool>("away");
    QTest::newRow("on the window") << false;
    QTest::newRow("away") << true;
}

// Queues one edit and waits for its outcome; none within 20 s reads as no outcome at all.
std::optional<bool> outcomeOf(LedgerRuntime& runtime, LedgerEdit change) {
    std::optional<bool> saved;
    runtime.edit(std::move(change), nullptr, [&saved](bool outcome) { saved = outcome; });
    if (!QTest::qWaitFor([&] { return saved.has_value(); }, 20000)) return std::nullopt;
    return saved;
}

}  // namespace

void RuntimeWriteQueueTests::storeWorkAfterTheWriteLeavesTheChangeSaved_data() { onTheWindowAndAway(); }

void RuntimeWriteQueueTests::storeWorkAfterTheWriteLeavesTheChangeSaved() {
    QFETCH(bool, away);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    LedgerEdit change = noteEdit("kept", fixture.now(), away);
    change.afterWrite = [](LedgerStore&) { throw std::runtime_error("The kept bank lines couldn't be deleted."); };
    // The note is in the file, so it is in memory too, and reported saved; the store work's failure is shown.
    QCOMPARE(outcomeOf(*runtime, std::move(change)), std::optional<bool>(true));
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY(runtime->ledger().undoLabel().has_value());
    QVERIFY2(runtime->errorMessage().contains("The kept bank lines couldn't be deleted."),
             qPrintable(runtime->errorMessage()));
    runtime.reset();
    QCOMPARE(fixture.runtime()->ledger().changes.size(), std::size_t(1));
}

void RuntimeWriteQueueTests::aBodyThatChangesNothingWritesNothing_data() { onTheWindowAndAway(); }

void RuntimeWriteQueueTests::aBodyThatChangesNothingWritesNothing() {
    QFETCH(bool, away);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    LedgerEdit change("the undo", LedgerEdit::keyedByRecords(), [](Ledger&) { return LedgerDelta(); });
    change.away = away;
    change.quietWhenUnchanged = true;
    QCOMPARE(outcomeOf(*runtime, std::move(change)), std::optional<bool>(true));
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(changed.count(), 0);
    QVERIFY(runtime->errorMessage().isEmpty());
    QVERIFY(!runtime->isSaving());
}

void RuntimeWriteQueueTests::eachFailedChangeStaysNamedUntilItIsSaved() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const auto save = [&](std::size_t index, const std::string& note, bool fails) {
        std::optional<bool> outcome;
        if (fails) disk.failAt(1);
        runtime->edit(mossbridge::testing::noteOnTransaction(index, note, fixture.now()), nullptr, [&outcome](bool saved) { outcome = saved; });
        mossbridge::testing::waitForSaves(*runtime);
        disk.disarm();
        return outcome;
    };
    // Failures that read alike are named once, with how many changes they stand for.
    const auto named = [&] {
        const QString text = runtime->errorMessage();
        if (!text.contains("Mossbridge couldn't save the note")) return 0;
        const QRegularExpressionMatch many = QRegularExpression(R"(\((\d+) changes\))").match(text);
        return many.hasMatch() ? many.captured(1).toInt() : 1;
    };

    // Two notes on two transactions fail; a note on a third is saved: both failures are still named.
    QCOMPARE(save(0, "first", true), std::optional<bool>(false));
    QCOMPARE(save(1, "second", true), std::optional<bool>(false));
    QCOMPARE(named(), 2);
    QCOMPARE(save(2, "third", false), std::optional<bool>(true));
    QCOMPARE(named(), 2);
    // The same change failing again is still named once.
    QCOMPARE(save(1, "second, again", true), std::optional<bool>(false));
    QCOMPARE(named(), 2);
    // An error of another kind joins them and leaves them named.
    runtime->setErrorMessage("Something else went wrong.");
    QVERIFY(runtime->errorMessage().endsWith("Something else went wrong."));
    QCOMPARE(named(), 2);
    // Only the note of the same transaction saved takes its own failure away.
    QCOMPARE(save(0, "first, saved", false), std::optional<bool>(true));
    QCOMPARE(named(), 1);
    QCOMPARE(save(1, "second, saved", false), std::optional<bool>(true));
    QCOMPARE(named(), 0);
    QCOMPARE(runtime->errorMessage(), QString("Something else went wrong."));
    // The user's dismissal takes everything away.
    QCOMPARE(save(2, "third, failing", true), std::optional<bool>(false));
    runtime->setErrorMessage({});
    QVERIFY(runtime->errorMessage().isEmpty());
}

void RuntimeWriteQueueTests::aFailedEntryIsNamedAndItsRetryTakesItAway() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const std::size_t before = runtime->ledger().transactions.size();
    const auto commit = [&](bool fails) {
        std::optional<bool> outcome;
        // Sticky: the entry's backup and its write both find the disk refusing.
        if (fails) disk.failAt(1, true);
        runtime->commitEntry("the cash transaction", "sheet-1", mossbridge::testing::cashEntry(fixture.now()),
                             nullptr, [&outcome](bool saved) { outcome = saved; });
        // Its backup and write run away from the window.
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return outcome.has_value(); }, 20000);
        disk.disarm();
        return outcome;
    };
    QCOMPARE(commit(true), std::optional<bool>(false));
    QVERIFY2(runtime->errorMessage().contains("the cash transaction"), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().transactions.size(), before);
    QCOMPARE(commit(false), std::optional<bool>(true));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().transactions.size(), before + 1);
}

void RuntimeWriteQueueTests::aLargeChangeOrItsUndoSavedOnARetryIsNoLongerNamed_data() {
    QTest::addColumn<bool>("undo");
    QTest::addColumn<int>("records");
    QTest::newRow("change of a few rows") << false << 3;
    QTest::newRow("change of many rows") << false << 200;
    QTest::newRow("undo of a few rows") << true << 3;
    QTest::newRow("undo of many rows") << true << 200;
}

// A change of hundreds of selected rows, or the undo of one, that the disk refused and that is saved on a retry is
// no longer named in the bar nor counted when quitting; one that stays refused is named once, however often it was
// tried, and saving other rows does not take it away.
void RuntimeWriteQueueTests::aLargeChangeOrItsUndoSavedOnARetryIsNoLongerNamed() {
    QFETCH(bool, undo);
    QFETCH(int, records);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QVERIFY(runtime->ledger().activeTransactions().size() > std::size_t(records) + 10);
    // Picked before the filing to undo unpairs its rows' transfers, which the refused undo would pair again.
    const UUID other = rowUntouchedByFiling(runtime->ledger(), std::size_t(records));
    const auto attempt = [&](bool fails) {
        std::optional<bool> outcome;
        if (fails) disk.failAt(1);
        if (undo) {
            outcome = mossbridge::testing::undoAndWait(*runtime);
        } else {
            runtime->edit(fileMany(std::size_t(records), "bulk", fixture.now()), nullptr,
                          [&outcome](bool saved) { outcome = saved; });
        }
        [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return !runtime->isSaving(); }, 20000);
        disk.disarm();
        return outcome;
    };
    if (undo) QCOMPARE(outcomeOf(*runtime, fileMany(std::size_t(records), "to undo", fixture.now())), true);
    const std::size_t steps = runtime->ledger().changes.size();

    QCOMPARE(attempt(true), std::optional<bool>(false));
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QCOMPARE(attempt(true), std::optional<bool>(false));
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    // Another change saved meanwhile (a note on a row the change does not touch) leaves the failure named.
    QCOMPARE(outcomeOf(*runtime, LedgerEdit("the note", LedgerEdit::keyedByRecords(),
                                            [other, now = fixture.now()](Ledger& ledger) {
                                                return ledger.setNote("other", other, now);
                                            })),
             true);
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    if (undo) {
        // The note is the newest step now; undoing it is another change than the refused undo.
        QVERIFY(mossbridge::testing::undoAndWait(*runtime));
        QCOMPARE(runtime->unsavedChangeCount(), 1);
    }
    QCOMPARE(attempt(false), std::optional<bool>(true));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().changes.size(), undo ? steps - 1 : steps + 2);
}

void RuntimeWriteQueueTests::failureSentencesSayWhatToDo_data() {
    // What happened is read from SQLite's result code, never from its words, which the sentence never shows.
    QTest::addColumn<QString>("storeWords");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("advice");
    QTest::newRow("full") << "database or disk is full" << SQLITE_FULL << "the disk is full";
    QTest::newRow("read-only") << "attempt to write a readonly database" << SQLITE_READONLY << "not read-only";
    QTest::newRow("found damaged by the check") << QString(StoreError::kDamagedDataFile) << 0 << "Restore a backup";
    QTest::newRow("a read refused") << "disk I/O error" << SQLITE_IOERR_READ << "refused to let it read";
    QTest::newRow("a write refused") << "disk I/O error" << SQLITE_IOERR_WRITE << "Check that the disk";
    QTest::newRow("a bad page met by a statement") << "database disk image is malformed" << SQLITE_CORRUPT
                                                    << "Quit and reopen";
    QTest::newRow("a lock refused") << "locking protocol" << SQLITE_PROTOCOL << "lock";
    QTest::newRow("unknown") << "something new" << 0 << "Check that the disk";
}

void RuntimeWriteQueueTests::failureSentencesSayWhatToDo() {
    QFETCH(QString, storeWords);
    QFETCH(int, code);
    QFETCH(QString, advice);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    LedgerEdit change("the note", LedgerEdit::keyedByRecords(),
                      [words = storeWords.toStdString(), code](Ledger&) -> LedgerDelta {
                          throw StoreError::sql(words, code);
                      });
    runtime->edit(std::move(change));
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    const QString sentence = runtime->errorMessage();
    QVERIFY2(sentence.startsWith("Mossbridge couldn't save the note: "), qPrintable(sentence));
    QVERIFY2(sentence.contains(advice), qPrintable(sentence));
    QVERIFY2(!sentence.contains(storeWords), qPrintable(sentence));
    // Only a file read whole and found damaged is called so.
    QCOMPARE(sentence.contains("damaged"), storeWords == QString(StoreError::kDamagedDataFile));
}

void RuntimeWriteQueueTests::aWaitingEditCanBeWithdrawn() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QSignalSpy changed(runtime.get(), &LedgerRuntime::ledgerChanged);
    const int backups = backupCount(fixture.backupsFolder());
    Outcome first;
    QObject sheet;
    std::optional<bool> entry;

    start(*runtime, noteEdit("in flight", fixture.now(), true), first, changed);
    runtime->commitEntry("the cash transaction", "sheet", mossbridge::testing::cashEntry(fixture.now()), &sheet,
                         [&entry](bool saved) { entry = saved; });
    QVERIFY(runtime->isWaiting(&sheet));
    QVERIFY(runtime->hasPendingEdit(&sheet));
    QVERIFY(runtime->withdraw(&sheet));
    QVERIFY(!runtime->isWaiting(&sheet));
    QVERIFY(!runtime->withdraw(&sheet));

    QVERIFY(QTest::qWaitFor([&] { return !runtime->isSaving(); }, 20000));
    // The note landed; the entry was never written, no backup was made for it and nobody was told anything.
    QCOMPARE(first.answers, std::vector<bool>{true});
    QVERIFY(!entry.has_value());
    QCOMPARE(backupCount(fixture.backupsFolder()), backups);
    QCOMPARE(runtime->ledger().changes.size(), std::size_t(1));
}

void RuntimeWriteQueueTests::anEditAskedForInsideTheRuntimesWorkWaitsItsTurn_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("away");
    for (const char* from : {"ledgerChanged", "onStep", "done"}) {
        QTest::addRow("from a %s, on the window", from) << QString::fromLatin1(from) << false;
        QTest::addRow("from a %s, away", from) << QString::fromLatin1(from) << true;
    }
}

void RuntimeWriteQueueTests::anEditAskedForInsideTheRuntimesWorkWaitsItsTurn() {
    QFETCH(QString, from);
    QFETCH(bool, away);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const int revision = runtime->revision();
    // What happened, in order; each slot notes the revision it was told.
    QStringList events;
    // Whether the inner edit was asked for, and whether it was answered before `edit` returned.
    std::optional<bool> innerAnsweredAtOnce;
    bool asking = false;
    const auto askInner = [&] {
        if (innerAnsweredAtOnce) return;
        innerAnsweredAtOnce = false;
        LedgerEdit inner = mossbridge::testing::noteOnTransaction(1, "inner", fixture.now());
        asking = true;
        runtime->edit(std::move(inner), nullptr, [&events, &asking, &innerAnsweredAtOnce](bool saved) {
            if (asking) innerAnsweredAtOnce = true;
            events << QStringLiteral("inner answered %1").arg(saved);
        });
        asking = false;
    };
    connect(runtime.get(), &LedgerRuntime::ledgerChanged, this, [&] {
        events << QStringLiteral("first slot told %1").arg(runtime->revision());
        if (from == "ledgerChanged") askInner();
    });
    connect(runtime.get(), &LedgerRuntime::ledgerChanged, this,
            [&] { events << QStringLiteral("later slot told %1").arg(runtime->revision()); });

    LedgerEdit outer = mossbridge::testing::noteOnTransaction(0, "outer", fixture.now(), away);
    if (from == "onStep") {
        outer.onStep = [&](LedgerEdit::Step step) {
            if (step == LedgerEdit::Step::applying) askInner();
        };
    }
    runtime->edit(std::move(outer), nullptr, [&](bool saved) {
        events << QStringLiteral("outer answered %1").arg(saved);
        if (from == "done") askInner();
    });
    QVERIFY(QTest::qWaitFor([&] { return events.contains("inner answered 1"); }, 20000));
    QCoreApplication::processEvents();

    // Asked for inside the runtime's work, the inner edit waited for its own turn.
    QCOMPARE(innerAnsweredAtOnce, std::optional<bool>(false));
    // Each revision is told once to every slot, in order, and each edit is answered after its own.
    const QString first = QString::number(revision + 1);
    const QString second = QString::number(revision + 2);
    QStringList expected{"first slot told " + first, "later slot told " + first, "outer answered 1",
                         "first slot told " + second, "later slot told " + second, "inner answered 1"};
    QCOMPARE(events, expected);
    QVERIFY(!runtime->isSaving());
    // Memory holds both notes, as the file does.
    const std::vector<std::string> inMemory = labels(runtime->ledger());
    QCOMPARE(inMemory.size(), std::size_t(2));
    runtime.reset();
    QCOMPARE(labels(fixture.runtime()->ledger()), inMemory);
}

void RuntimeWriteQueueTests::eachEditIsAnsweredWhenTheRuntimeGoesAway() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Screens still there when the runtime goes away hear the outcome of every edit; a screen gone hears nothing.
    QObject screen;
    auto gone = std::make_unique<QObject>();
    std::vector<QString> answers;
    const auto answer = [&answers](const QString& name) {
        return [&answers, name](bool saved) { answers.push_back(name + (saved ? " saved" : " failed")); };
    };
    runtime->edit(mossbridge::testing::noteOnTransaction(0, "in flight", fixture.now(), true), &screen,
                  answer("in flight"));
    runtime->edit(mossbridge::testing::noteOnTransaction(1, "queued", fixture.now()), &screen, answer("queued"));
    runtime->edit(mossbridge::testing::noteOnTransaction(2, "queued away", fixture.now(), true), &screen,
                  answer("queued away"));
    runtime->commitEntry("the cash transaction", {}, mossbridge::testing::cashEntry(fixture.now()), &screen,
                         answer("entry"));
    runtime->edit(mossbridge::testing::noteOnTransaction(3, "screen gone", fixture.now()), gone.get(),
                  answer("screen gone"));
    gone.reset();
    runtime.reset();
    QCOMPARE(answers, (std::vector<QString>{"in flight saved", "queued saved", "queued away saved", "entry saved"}));
    // Every write is in the file, the one whose screen went too.
    QCOMPARE(fixture.runtime()->ledger().changes.size(), std::size_t(5));
}

QTEST_MAIN(RuntimeWriteQueueTests)
#include "RuntimeWriteQueueTests.moc"
