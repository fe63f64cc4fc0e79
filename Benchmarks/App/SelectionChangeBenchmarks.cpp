// How long the window stops answering when one change is made to a large selection in the Transactions screen: a
// ledger of 30,000 filed transactions listed over all time, every row selected through the list (as Ctrl+A does),
// and "Mark as Transfer" pressed in the action list for the selected rows, as a user does it. The GUI thread's own
// event loop runs with a 1 ms timer in it (`LoopGaps`); the worst gap between two shots is the longest the window
// could not paint or take a click. Goal: under 50 ms, aiming at 16.
//
//  - "worst_gap_ms": the longest stall from the press until the change is saved, the list shows it with the same
//    rows selected, and the window has painted it;
//  - "press_gap_ms": the same, from the press until the saved ledger reaches the screens;
//  - "landing_gap_ms": the same, from then on (the screens take in the change, the list keeps its selection, the
//    details panel is made again, the table paints the selection);
//  - "select_gap_ms": the longest stall while every row is selected and painted, before the press;
//  - "screen_update_ms": how long the screens' own `ledgerChanged` handlers took when the change was saved;
//  - the reported time: press to painted, wall clock.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>

#include "AppBenchSupport.h"
#include "FiledHousehold.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "Values/Clock.h"

namespace mossbridge::bench {
namespace {

constexpr double kNowUnixSeconds = 1'768'939'200;  // 2026-01-20 20:00 UTC, after the household's last transaction
constexpr int kTimeoutMs = 600'000;
// Long enough after the outcome for the table's and the panel's paints and deferred deletes to run.
constexpr int kAfterMs = 300;

const Ledger& household(std::size_t transactions) {
    static const Ledger ledger = [transactions] {
        SyntheticHouseholdShape shape;
        shape.transactions = transactions;
        return filedHousehold(shape);
    }();
    return ledger;
}

QPushButton* actionButton(TransactionSidePanel& panel, const QString& text) {
    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible()) return button;
    }
    return nullptr;
}

void MarkSelectionAsTransfer(benchmark::State& state) {
    const auto transactions = static_cast<std::size_t>(state.range(0));
    double worst = 0;
    double pressing = 0;
    double landing = 0;
    double selecting = 0;
    double screenUpdate = 0;
    double selected = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        options.clock = fixedClock(Date::fromUnixSeconds(kNowUnixSeconds));
        // The same data file for a look in the real window: MOSSBRIDGE_SELECTION_DATA_HOME names a data home.
        writeDataFile(options, household(transactions), options.clock(), "MOSSBRIDGE_SELECTION_DATA_HOME");
        LedgerRuntime runtime(options);
        QElapsedTimer handlers;
        QObject::connect(&runtime, &LedgerRuntime::ledgerChanged, [&handlers] { handlers.start(); });
        TransactionsView view(runtime);
        QObject::connect(&runtime, &LedgerRuntime::ledgerChanged, [&handlers, &screenUpdate] {
            screenUpdate = std::max(screenUpdate, static_cast<double>(handlers.nsecsElapsed()) / 1e6);
        });
        view.resize(1240, 820);
        view.show();
        view.setPeriod(PeriodChoice::allTime);
        LoopGaps gaps;
        if (!gaps.waitFor([&] { return !view.rebuilding() && !view.rows().empty(); }, kTimeoutMs)) {
            state.SkipWithError("the list did not show every transaction");
            break;
        }
        gaps.takeWorstMilliseconds();
        gaps.run([&] { view.table()->selectAll(); },
                 [&] { return view.inspector()->state() == TransactionSidePanel::State::several; }, kTimeoutMs, kAfterMs);
        selecting = std::max(selecting, gaps.takeWorstMilliseconds());
        selected = static_cast<double>(view.selection().size());
        QPushButton* transfer = actionButton(*view.inspector(), "Mark as Transfer");
        if (!transfer) {
            state.SkipWithError("no \"Mark as Transfer\" in the action list");
            break;
        }
        const int revision = runtime.revision();
        bool landed = false;
        QObject context;
        QObject::connect(&runtime, &LedgerRuntime::ledgerChanged, &context, [&] {
            if (landed) return;
            landed = true;
            pressing = std::max(pressing, gaps.takeWorstMilliseconds());
        });
        const bool shown = gaps.run([&] { transfer->click(); },
                                    [&] {
                                        return runtime.revision() > revision && !runtime.isSaving() &&
                                               !view.rebuilding();
                                    },
                                    kTimeoutMs, kAfterMs);
        if (!shown) state.SkipWithError("the change was not shown in ten minutes");
        state.SetIterationTime(gaps.reachedSeconds());
        landing = std::max(landing, gaps.takeWorstMilliseconds());
        worst = std::max({worst, pressing, landing});
        if (view.selection().size() != static_cast<std::size_t>(selected)) state.SkipWithError("the selection was lost");
        if (!runtime.errorMessage().isEmpty()) state.SkipWithError(runtime.errorMessage().toStdString().c_str());
    }
    state.counters["worst_gap_ms"] = worst;
    state.counters["press_gap_ms"] = pressing;
    state.counters["landing_gap_ms"] = landing;
    state.counters["select_gap_ms"] = selecting;
    state.counters["screen_update_ms"] = screenUpdate;
    state.counters["selected"] = selected;
}
BENCHMARK(MarkSelectionAsTransfer)->Arg(30'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
