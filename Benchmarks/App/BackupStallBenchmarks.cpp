// How long the window stops answering while Settings' "Back Up Now" and a restore run on a ten-year household
// (100,000 transactions), and while a small edit is saved alone or beside them. A timer beats every 5 ms on the GUI
// thread; the worst gap between two beats is the longest the window could not paint or take a click.
//
//  - "worst_gap_ms": the longest stall from the button until the work has reported back (for the restore: until
//    the restored ledger is taken and its full check has answered; for an edit: until its `done` has answered and
//    the backup or restore beside it has too);
//  - the reported time: the whole piece of work, wall clock.
//
// The edits are saved as the window saves them: a cash entry as the Cash sheet hands it to `commitEntry` (with its
// "manual-entry" backup), alone and while "Back Up Now" is still copying; a note as the detail pane's note goes to
// `edit`, right after a restore has handed its ledger over, while the restored file's full check still runs.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "AppBenchSupport.h"
#include "LedgerGenerator.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"

namespace mossbridge::bench {
namespace {

constexpr std::size_t kTransactions = 100'000;
constexpr int kTimeoutMs = 600'000;
// After an edit has answered, the loop runs this long more, so that a beat held back by the answer's own turn is
// counted.
constexpr int kAfterMs = 50;

// A runtime opened as the application opens it, over a folder holding the household (and a cash wallet), settled.
struct Household {
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;
    UUID walletID = UUID::random();

    Household() {
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        {
            LedgerStore store((options.dataFolder + "/" + LedgerRuntime::kDataFileName).toStdString(),
                              Date::fromUnixSeconds(1741184553));
            Ledger ledger = generatedLedger(kTransactions);
            Account wallet;
            wallet.id = walletID;
            wallet.name = "Cash wallet";
            wallet.type = AccountType::cash;
            wallet.currency = ledger.settings->reportCurrency;
            ledger.accounts.push_back(std::move(wallet));
            store.saveAll(ledger);
        }
        options.openInBackground = true;
        runtime = std::make_unique<LedgerRuntime>(options);
        settle();
    }
    bool settle() const {
        return QTest::qWaitFor(
            [this] {
                return !runtime->isLoading() && !runtime->isCheckingOrBackingUp() && !runtime->isBackingUp() &&
                       !runtime->isRestoring();
            },
            kTimeoutMs);
    }
};

// A cash purchase as the Cash sheet saves it: a hand-made spending entry in the wallet, filed under a category.
void saveCashEntry(Household& household, int number, std::function<void(bool saved)> done) {
    LedgerRuntime& runtime = *household.runtime;
    const UUID wallet = household.walletID;
    const LocalDate date = runtime.today();
    const std::string description = "Farmers market " + std::to_string(number);
    const std::optional<UUID> category = runtime.ledger().categories.front().id;
    const Date now = runtime.now();
    runtime.commitEntry(
        QStringLiteral("the cash transaction"), QStringLiteral("cash-entry-%1").arg(number),
        [wallet, date, description, category, now](Ledger& ledger) {
            return ledger.addManualTransaction(wallet, date, -1'250, description, TransactionKind::expense, category,
                                               "", false, now);
        },
        nullptr, std::move(done));
}

// Runs `start` from the event loop (as a click would), then runs events until `answered` holds and the household
// has settled, and a short while after. Answers whether it all came back within the time limit.
bool runFromLoop(Household& household, const std::function<void()>& start, const bool& answered) {
    QTimer::singleShot(0, start);
    const bool back = QTest::qWaitFor([&] { return answered; }, kTimeoutMs) && household.settle();
    QTest::qWait(kAfterMs);
    return back;
}

void BackUpNowOnATenYearHousehold(benchmark::State& state) {
    Household household;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Heartbeat beat;
        household.runtime->backUpNow();
        if (!household.settle()) state.SkipWithError("the backup took more than ten minutes");
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        worst = std::max(worst, beat.worstMilliseconds());
        if (!household.runtime->errorMessage().isEmpty()) state.SkipWithError("the backup failed");
    }
    state.counters["worst_gap_ms"] = worst;
}
BENCHMARK(BackUpNowOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void RestoreOnATenYearHousehold(benchmark::State& state) {
    Household household;
    double worst = 0;
    for (auto _ : state) {
        const BackupManager::Info chosen = household.runtime->backups().list().front();
        QElapsedTimer clock;
        clock.start();
        Heartbeat beat;
        household.runtime->restore(chosen);
        if (!household.settle()) state.SkipWithError("the restore took more than ten minutes");
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        worst = std::max(worst, beat.worstMilliseconds());
        if (!household.runtime->errorMessage().isEmpty()) state.SkipWithError("the restore failed");
    }
    state.counters["worst_gap_ms"] = worst;
    state.counters["data_file_mb"] =
        static_cast<double>(household.runtime->backups().list().front().bytes) / (1024.0 * 1024.0);
}
BENCHMARK(RestoreOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void CashEntryOnATenYearHousehold(benchmark::State& state) {
    Household household;
    double worst = 0;
    int number = 0;
    for (auto _ : state) {
        bool answered = false;
        bool saved = false;
        QElapsedTimer clock;
        clock.start();
        Heartbeat beat;
        const bool back = runFromLoop(
            household,
            [&] {
                saveCashEntry(household, ++number, [&](bool ok) {
                    saved = ok;
                    answered = true;
                });
            },
            answered);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        worst = std::max(worst, beat.worstMilliseconds());
        if (!back) state.SkipWithError("the entry took more than ten minutes");
        if (!saved) state.SkipWithError("the entry was not saved");
    }
    state.counters["worst_gap_ms"] = worst;
}
BENCHMARK(CashEntryOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void CashEntryDuringBackUpNowOnATenYearHousehold(benchmark::State& state) {
    Household household;
    double worst = 0;
    int number = 0;
    for (auto _ : state) {
        bool answered = false;
        bool saved = false;
        bool copying = false;
        QElapsedTimer clock;
        clock.start();
        Heartbeat beat;
        const bool back = runFromLoop(
            household,
            [&] {
                household.runtime->backUpNow();
                // The entry comes a moment later, once the copy is under way on the worker.
                QTimer::singleShot(20, [&] {
                    copying = household.runtime->isBackingUp();
                    saveCashEntry(household, ++number, [&](bool ok) {
                        saved = ok;
                        answered = true;
                    });
                });
            },
            answered);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        worst = std::max(worst, beat.worstMilliseconds());
        if (!back) state.SkipWithError("the entry or the backup took more than ten minutes");
        if (!copying) state.SkipWithError("the backup was over before the entry was saved");
        if (!saved) state.SkipWithError("the entry was not saved");
        if (!household.runtime->errorMessage().isEmpty()) state.SkipWithError("the backup failed");
    }
    state.counters["worst_gap_ms"] = worst;
}
BENCHMARK(CashEntryDuringBackUpNowOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void NoteAfterRestoreOnATenYearHousehold(benchmark::State& state) {
    Household household;
    const UUID noted = household.runtime->ledger().transactions.begin()->id;
    double worst = 0;
    double restoreWorst = 0;
    int number = 0;
    for (auto _ : state) {
        const BackupManager::Info chosen = household.runtime->backups().list().front();
        LedgerRuntime& runtime = *household.runtime;
        Heartbeat restoreBeat;
        runtime.restore(chosen);
        if (!QTest::qWaitFor([&] { return !runtime.isRestoring(); }, kTimeoutMs)) {
            state.SkipWithError("the restore took more than ten minutes");
            break;
        }
        restoreWorst = std::max(restoreWorst, restoreBeat.worstMilliseconds());
        // Handed over: the restored ledger is in place and its full check runs on the worker.
        const bool checking = runtime.isCheckingOrBackingUp();
        bool answered = false;
        bool saved = false;
        QElapsedTimer clock;
        clock.start();
        Heartbeat beat;
        const std::string note = "Checked against the receipt " + std::to_string(++number);
        const bool back = runFromLoop(
            household,
            [&] {
                const Date now = runtime.now();
                runtime.edit(
                    "the note", [note, noted, now](Ledger& ledger) { return ledger.setNote(note, noted, now); },
                    nullptr, [&](bool ok) {
                        saved = ok;
                        answered = true;
                    });
            },
            answered);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        worst = std::max(worst, beat.worstMilliseconds());
        if (!back) state.SkipWithError("the note or the full check took more than ten minutes");
        if (!checking) state.SkipWithError("the full check was over before the note was saved");
        if (!saved) state.SkipWithError("the note was not saved");
        if (!runtime.errorMessage().isEmpty()) state.SkipWithError("the restore failed");
    }
    state.counters["worst_gap_ms"] = worst;
    // The restore's own worst gap up to the hand-over, for comparison.
    state.counters["restore_gap_ms"] = restoreWorst;
}
BENCHMARK(NoteAfterRestoreOnATenYearHousehold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
