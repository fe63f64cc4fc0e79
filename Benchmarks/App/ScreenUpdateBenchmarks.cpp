// What one edit costs each screen: the main window over the ten-year household of 100,000 filed transactions,
// one screen open at a time, and the user filing one transaction under another category (a classify save, one
// undo step). Measured from the runtime's `ledgerChanged` until the GUI thread has nothing left to do for it:
//
//  - the reported time is the GUI thread's own CPU time over that span (work done on a worker, such as the report
//    bundle, is not the GUI thread's and is not counted; handing its result back is);
//  - the counter "wall_ms" is the wall-clock time from the signal to the last event the save caused, which
//    includes waiting for a worker's answer.
//
// Goal: under one frame (16 ms) of GUI-thread time on every screen for a one-transaction edit. The Reports screen
// is measured on its Overview and on the tabs that list report lines.

#include <benchmark/benchmark.h>

#include <time.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "AppBenchSupport.h"
#include "FiledHousehold.h"
#include "Ledger/Ledger.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Store/LedgerStore.h"
#include "SyntheticHousehold.h"
#include "Updates/UpdateController.h"
#include "Values/Clock.h"

namespace mossbridge::bench {
namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The main window over a data file holding the household, built once for every benchmark.
struct Household {
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<MainWindow> window;
    std::vector<UUID> spendingCategories;
    UUID transaction{};
    int flips = 0;
    // The moment the runtime announced the last save, taken before any screen hears of it.
    double cpuAtSignal = 0;
    qint64 wallAtSignal = 0;
    QElapsedTimer clock;

    Household() {
        const Ledger ledger = filedHousehold(SyntheticHouseholdShape{});
        const RuntimeOptions options = runtimeOptionsIn(folder.path());
        std::filesystem::create_directories(options.dataFolder.toStdString());
        {
            LedgerStore store((options.dataFolder + "/" + LedgerRuntime::kDataFileName).toStdString(),
                              systemClock()());
            store.saveAll(ledger);
        }
        runtime = std::make_unique<LedgerRuntime>(options);
        // Connected before any screen, so it runs first of everything the signal calls.
        clock.start();
        QObject::connect(runtime.get(), &LedgerRuntime::ledgerChanged, runtime.get(), [this] {
            cpuAtSignal = threadSeconds();
            wallAtSignal = clock.nsecsElapsed();
        });
        updates = std::make_unique<UpdateController>(runtime.get());

        for (const LedgerCategory& category : runtime->ledger().categories) {
            if (category.group == CategoryGroup::expense) spendingCategories.push_back(category.id);
            if (spendingCategories.size() == 2) break;
        }
        // The newest transaction: the one every screen's default period shows.
        const LedgerTransaction* newest = nullptr;
        for (const auto& candidate : runtime->ledger().activeTransactions()) {
            if (!newest || candidate->date > newest->date) newest = candidate.get();
        }
        transaction = newest->id;
    }

    // Runs events until none is left and no report is being built. Answers the wall-clock moment and the GUI
    // thread's CPU time of the last event handled; waiting in between sleeps (blocked in the dispatcher while a
    // worker builds), so it costs the thread nothing.
    struct Drained {
        qint64 wall = 0;
        double cpu = 0;
    };
    Drained drain() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        Drained last{clock.nsecsElapsed(), threadSeconds()};
        qint64 quietSince = last.wall;
        while (true) {
            QCoreApplication::sendPostedEvents();
            const bool worked = dispatcher->processEvents(QEventLoop::AllEvents);
            const qint64 now = clock.nsecsElapsed();
            if (worked) {
                last = {now, threadSeconds()};
                quietSince = now;
            } else if (runtime->activeReportBuilds > 0 || runtime->activePDFBuilds > 0) {
                // A worker is building: sleep in the dispatcher until an event comes (the worker's answer is one).
                // Polling here would charge the GUI thread for the benchmark's own spinning while it waits.
                if (dispatcher->processEvents(QEventLoop::WaitForMoreEvents))
                    last = {clock.nsecsElapsed(), threadSeconds()};
                quietSince = clock.nsecsElapsed();
            } else if (now - quietSince > 30'000'000) {
                return last;  // 30 ms with nothing to do: the screen is up to date
            } else {
                QThread::usleep(200);
            }
        }
    }

    void classifyOne() {
        const UUID category = spendingCategories[static_cast<std::size_t>(flips++ % 2)];
        runtime->edit("the category", LedgerEdit::keyedByRecords(), [id = transaction, category](Ledger& ledger) {
            return ledger.classify({id}, std::nullopt, TransactionKind::expense, category, false, "Change Category",
                                   systemClock()());
        });
    }
};

Household& household() {
    static Household shared;
    return shared;
}

// `prepare` readies the screen (another tab, say) once it is shown, before the first save.
void measureClassifySaves(benchmark::State& state, AppSection section,
                          const std::function<void(MainWindow&)>& prepare) {
    Household& home = household();
    // A window of its own, so that only this screen (with the sidebar and menus) is built.
    home.runtime->setSection(section);
    home.window = std::make_unique<MainWindow>(*home.runtime, *home.updates);
    home.window->resize(1280, 820);
    home.window->show();
    home.drain();
    if (prepare) {
        prepare(*home.window);
        home.drain();
    }

    double wallSeconds = 0;
    for (auto _ : state) {
        // The save's own writing comes before the signal and is the store's, measured in its own benchmarks.
        home.classifyOne();
        const Household::Drained last = home.drain();
        state.SetIterationTime(std::max(last.cpu - home.cpuAtSignal, 0.0));
        wallSeconds += static_cast<double>(std::max(last.wall - home.wallAtSignal, qint64{0})) * 1e-9;
    }
    state.counters["wall_ms"] = benchmark::Counter(wallSeconds * 1e3 / static_cast<double>(state.iterations()));
    home.window.reset();
    home.drain();
}

void ClassifySave(benchmark::State& state, AppSection section) { measureClassifySaves(state, section, {}); }

// The Reports screen on another tab than the Overview it opens on.
void ClassifySaveOnReportTab(benchmark::State& state, ReportTab tab) {
    measureClassifySaves(state, AppSection::reports, [tab](MainWindow& window) {
        if (auto* reports = window.findChild<ReportsView*>()) reports->setTab(tab);
    });
}

}  // namespace

BENCHMARK_CAPTURE(ClassifySave, importFiles, AppSection::importFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySave, review, AppSection::review)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySave, transactions, AppSection::transactions)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySave, reports, AppSection::reports)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySaveOnReportTab, reportsCategories, ReportTab::categories)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySaveOnReportTab, reportsMerchants, ReportTab::merchants)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySaveOnReportTab, reportsTrends, ReportTab::trends)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySaveOnReportTab, reportsRecurring, ReportTab::recurring)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySave, cash, AppSection::cash)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySave, ask, AppSection::ask)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySave, rules, AppSection::rules)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassifySave, settings, AppSection::settings)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace mossbridge::bench
