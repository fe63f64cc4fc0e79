// How long the window stops answering while a large bank file is imported through the Import screen: a file of
// 100,000 card rows dropped on the screen, read, planned and imported into an empty ledger, as a user does it.
// The GUI thread's own event loop runs with a 1 ms timer in it (`LoopGaps`); the worst gap between two shots is the
// longest the window could not paint or take a click. Goal: under 50 ms.
//
//  - "worst_gap_ms": the longest stall from the drop until the import is saved and the screen shows it;
//  - "reading_gap_ms" and "commit_gap_ms": the same, while the file is read and planned, and from the click on
//    Import until the screen shows the saved import;
//  - "screen_update_ms": how long the screen's own `ledgerChanged` handlers took when the import was saved;
//  - the reported time: the whole import, drop to saved, wall clock.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "AppBenchSupport.h"
#include "CardExport.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge::bench {
namespace {

void ImportThroughTheScreen(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const QByteArray bytes = testing::cardRows(rows);
    double worst = 0;
    double reading = 0;
    double committing = 0;
    double screenUpdate = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString file = folder.path() + "/Chase1234.csv";
        {
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
        LedgerRuntime runtime(runtimeOptionsIn(folder.path()));
        // Connected before and after the screen's own handlers, which run in between.
        QElapsedTimer handlers;
        QObject::connect(&runtime, &LedgerRuntime::ledgerChanged, [&handlers] { handlers.start(); });
        ImportView view(runtime);
        QObject::connect(&runtime, &LedgerRuntime::ledgerChanged, [&handlers, &screenUpdate] {
            screenUpdate = std::max(screenUpdate, static_cast<double>(handlers.nsecsElapsed()) / 1e6);
        });
        view.resize(1000, 820);
        view.show();
        QCoreApplication::processEvents();

        LoopGaps gaps;
        if (!gaps.run([&] { view.model().add({file}); }, [&] { return !view.model().isBusy(); }, 600'000, 0)) {
            state.SkipWithError("the file was not read in ten minutes");
            break;
        }
        double took = gaps.reachedSeconds();
        reading = std::max(reading, gaps.takeWorstMilliseconds());
        bool finished = false;
        QObject context;
        QObject::connect(&view.model(), &ImportModel::commitFinished, &context, [&] { finished = true; });
        // Runs on a while after the save, as the screen takes in the saved import.
        if (!gaps.run([&] { view.importButton()->click(); }, [&] { return finished; }, 600'000)) {
            state.SkipWithError("the import was not saved in ten minutes");
        }
        took += gaps.reachedSeconds();
        state.SetIterationTime(took);
        committing = std::max(committing, gaps.takeWorstMilliseconds());
        worst = std::max({worst, reading, committing});
        if (runtime.ledger().transactions.size() != static_cast<std::size_t>(rows)) state.SkipWithError("not imported");
    }
    state.counters["worst_gap_ms"] = worst;
    state.counters["reading_gap_ms"] = reading;
    state.counters["commit_gap_ms"] = committing;
    state.counters["screen_update_ms"] = screenUpdate;
    state.counters["rows"] = rows;
}
BENCHMARK(ImportThroughTheScreen)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
