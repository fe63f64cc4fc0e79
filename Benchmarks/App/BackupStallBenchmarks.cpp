// How long the window stops answering while Settings' "Back Up Now" and a restore run on a ten-year household
// (100,000 transactions). A timer beats every 5 ms on the GUI thread; the worst gap between two beats is the
// longest the window could not paint or take a click.
//
//  - "worst_gap_ms": the longest stall from the button until the work has reported back (for the restore: until
//    the restored ledger is taken and its full check has answered);
//  - the reported time: the whole piece of work, wall clock.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "AppBenchSupport.h"
#include "LedgerGenerator.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"

namespace mossbridge::bench {
namespace {

constexpr std::size_t kTransactions = 100'000;

// A runtime opened as the application opens it, over a folder holding the household, settled.
struct Household {
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;

    Household() {
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        {
            LedgerStore store((options.dataFolder + "/" + LedgerRuntime::kDataFileName).toStdString(),
                              Date::fromUnixSeconds(1741184553));
            store.saveAll(generatedLedger(kTransactions));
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
            600'000);
    }
};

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

}  // namespace
}  // namespace mossbridge::bench
