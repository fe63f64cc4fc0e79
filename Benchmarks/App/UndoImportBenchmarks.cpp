// A household's large import and its undo, through the application's own paths, in the main window.
//
// A card export of 100,000 rows is read and imported through the import model (as the Import screen does), three
// bulk changes are made on its newest 12,000 rows as the Transactions screen makes them, then a note and a hand-made
// entry, and finally "Undo Import" removes the whole file again. The GUI thread's event loop runs with a 1 ms timer
// in it (`LoopGaps`); the worst gap between two shots is the longest the window could not paint or take a click.
//
//  - "import_ms": from the click on Import until the import is saved and answered;
//  - "undo_ms": from "Undo Import" until the undo is saved and answered (goal: at most twice "import_ms");
//  - "landing_gap_ms": the longest stall while the import is written and lands in the window (goal: under 50 ms);
//  - "worst_gap_ms": the longest stall from the bulk changes to the end of the undo (goal: under 50 ms);
//  - "undo_gap_ms": the longest stall while the undo waits, is written and lands;
//  - "store_ms": the first small write after a large one (the note after the third bulk change), from its asking to
//    its answer: the write's own time, whichever thread makes it.
//
// "ImportLanding" is the landing alone ("worst_gap_ms"), with a model that is available but slow to answer, as a
// model server that is named and busy would be, so that what the model does after an import runs too.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

#include "AppBenchSupport.h"
#include "CardExport.h"
#include "Import/ImportModel.h"
#include "Intelligence/IntelligenceController.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Transactions/TransactionEdits.h"
#include "Updates/UpdateController.h"

namespace mossbridge::bench {
namespace {

constexpr int kRows = 100'000;
constexpr std::size_t kNewest = 12'000;
constexpr int kTimeoutMs = 600'000;

// The main window over an empty data file, on the Import screen, with a bank file of `rows` card rows beside it.
struct Household {
    QTemporaryDir folder;
    QString file;
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<MainWindow> window;

    explicit Household(int rows) {
        file = folder.path() + "/Chase1234.csv";
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(testing::cardRows(rows));
        out.close();
        runtime = std::make_unique<LedgerRuntime>(runtimeOptionsIn(folder.path()));
        updates = std::make_unique<UpdateController>(runtime.get());
        window = std::make_unique<MainWindow>(*runtime, *updates);
        runtime->setSection(AppSection::importFiles);
        window->resize(1000, 680);
        window->show();
        QCoreApplication::processEvents();
    }
    ~Household() {
        window.reset();
        updates.reset();
        runtime.reset();
    }

    ImportModel& model() const { return ImportModel::of(*runtime); }

    // Reads the file and imports it; answers the import's own time in milliseconds, or, when it failed, marks the
    // benchmark's run failed and answers nothing.
    std::optional<double> import(benchmark::State& state, LoopGaps& gaps, double& readingGap) {
        const std::optional<double> took = importFile(gaps, readingGap);
        if (!took) state.SkipWithError("the file was not imported");
        return took;
    }

private:
    std::optional<double> importFile(LoopGaps& gaps, double& readingGap) {
        if (!gaps.run([&] { model().add({file}); }, [&] { return !model().isBusy(); }, kTimeoutMs, 0)) {
            return std::nullopt;
        }
        readingGap = gaps.takeWorstMilliseconds();
        bool finished = false;
        bool saved = false;
        QObject context;
        QObject::connect(&model(), &ImportModel::commitFinished, &context, [&](bool ok) {
            finished = true;
            saved = ok;
        });
        if (!gaps.run([&] { model().commit({}); }, [&] { return finished; }, kTimeoutMs) || !saved) return std::nullopt;
        return gaps.reachedSeconds() * 1000;
    }
};

// Runs `write`, which calls its argument once it is answered; answers its time in milliseconds (asking to answer).
double timedWrite(LoopGaps& gaps, const std::function<void(std::function<void(bool)>)>& write, bool& saved) {
    bool answered = false;
    QElapsedTimer clock;
    double took = 0;
    gaps.run(
        [&] {
            clock.start();
            write([&](bool ok) {
                took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                saved = ok;
                answered = true;
            });
        },
        [&] { return answered; }, kTimeoutMs);
    return took;
}

void UndoImportAfterBulkChanges(benchmark::State& state) {
    double importMs = 0;
    double undoMs = 0;
    double landingGap = 0;
    double worstGap = 0;
    double undoGap = 0;
    double storeMs = 0;
    double readingGap = 0;
    for (auto _ : state) {
        Household home(kRows);
        LoopGaps gaps;
        const std::optional<double> imported = home.import(state, gaps, readingGap);
        if (!imported) break;
        importMs = *imported;
        landingGap = gaps.takeWorstMilliseconds();
        LedgerRuntime& runtime = *home.runtime;
        runtime.setSection(AppSection::transactions);
        gaps.waitFor([] { return false; }, 200);
        gaps.takeWorstMilliseconds();

        // The newest 12,000 rows, as a selection of the Transactions screen.
        std::vector<const LedgerTransaction*> newest;
        for (const auto& transaction : runtime.ledger().activeTransactions()) newest.push_back(transaction.get());
        std::sort(newest.begin(), newest.end(),
                  [](const LedgerTransaction* a, const LedgerTransaction* b) { return a->date > b->date; });
        newest.resize(std::min(newest.size(), kNewest));
        std::vector<UUID> ids;
        for (const LedgerTransaction* transaction : newest) ids.push_back(transaction->id);
        std::vector<std::pair<UUID, std::string>> categories;
        for (const LedgerCategory& category : runtime.ledger().categories) {
            if (category.group == CategoryGroup::expense) categories.emplace_back(category.id, category.name);
        }
        if (categories.size() < 2) {
            state.SkipWithError("no spending categories");
            break;
        }

        bool saved = true;
        bool allSaved = true;
        QObject context;
        for (const auto& [category, name] : {categories[0], categories[1]}) {
            timedWrite(gaps, [&](auto done) {
                TransactionEdits::setKind(runtime, ids, TransactionKind::expense, category, name, &context, done);
            }, saved);
            allSaved = allSaved && saved;
        }
        timedWrite(gaps, [&](auto done) { TransactionEdits::resetToAutomatic(runtime, ids, &context, done); }, saved);
        allSaved = allSaved && saved;

        // The small writes that follow: a note on one of the rows, then a hand-made entry.
        const UUID noted = ids.front();
        const Date now = runtime.now();
        storeMs = timedWrite(gaps, [&](auto done) {
            runtime.edit(
                "the note",
#if __has_include("Controls/SavingNote.h")
                LedgerEdit::keyedByRecords(),
#endif
                [noted, now](Ledger& ledger) { return ledger.setNote("Checked against the receipt", noted, now); },
                &context, done);
        }, saved);
        allSaved = allSaved && saved;
        std::optional<UUID> account;
        for (const Account& candidate : runtime.ledger().accounts) account = candidate.id;
        const std::optional<UUID> category = categories[0].first;
        timedWrite(gaps, [&](auto done) {
            runtime.commitEntry(
                QStringLiteral("the entry"), QStringLiteral("entry-1"),
                [account, category, now](Ledger& ledger) {
                    return ledger.addManualTransaction(*account, LocalDate::today("America/Los_Angeles", now), -1'250,
                                                       "Farmers market", TransactionKind::expense, category, "", false,
                                                       now);
                },
                &context, done);
        }, saved);
        allSaved = allSaved && saved;
        worstGap = gaps.takeWorstMilliseconds();

        // Undo Import, asked for from the Import screen's history.
        runtime.setSection(AppSection::importFiles);
        gaps.waitFor([] { return false; }, 200);
        worstGap = std::max(worstGap, gaps.takeWorstMilliseconds());
        const ImportBatch batch = runtime.ledger().batches.front();
        if (!gaps.run([&] { home.model().undoImport(batch); },
                      [&] { return !home.model().isUndoing(batch.id) && !runtime.isSaving(); }, kTimeoutMs)) {
            state.SkipWithError("the import was not undone in ten minutes");
            break;
        }
        undoMs = gaps.reachedSeconds() * 1000;
        undoGap = gaps.takeWorstMilliseconds();
        worstGap = std::max(worstGap, undoGap);
        state.SetIterationTime(undoMs / 1000);
        if (!allSaved || !runtime.ledger().batches.empty() || runtime.ledger().transactions.size() > 1) {
            state.SkipWithError("a change was not saved");
        }
    }
    state.counters["import_ms"] = importMs;
    state.counters["undo_ms"] = undoMs;
    state.counters["undo_to_import"] = importMs > 0 ? undoMs / importMs : 0;
    state.counters["landing_gap_ms"] = landingGap;
    state.counters["reading_gap_ms"] = readingGap;
    state.counters["worst_gap_ms"] = worstGap;
    state.counters["undo_gap_ms"] = undoGap;
    state.counters["store_ms"] = storeMs;
}
BENCHMARK(UndoImportAfterBulkChanges)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A model that is there and answers nothing before its request is cancelled (or two seconds passed).
class SlowModel final : public OnDeviceModel {
public:
    ModelStatus status() const override { return {ModelAvailability::available, {}}; }
    ModelResponse respond(const ModelRequest&, const CancellationToken& cancel) override {
        for (int i = 0; i < 200; ++i) {
            if (cancel.isCancelled()) throw ModelCancelled();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        throw ModelError("The model did not answer.");
    }
};

void ImportLanding(benchmark::State& state) {
    IntelligenceController::setDefaultGateway(ModelGateway(std::make_shared<SlowModel>()));
    double importMs = 0;
    double landingGap = 0;
    double readingGap = 0;
    for (auto _ : state) {
        Household home(kRows);
        LoopGaps gaps;
        const std::optional<double> imported = home.import(state, gaps, readingGap);
        if (!imported) break;
        importMs = *imported;
        // What the screens and the model start once it landed runs on a while.
        gaps.waitFor([] { return false; }, 1000);
        landingGap = gaps.takeWorstMilliseconds();
        state.SetIterationTime(importMs / 1000);
    }
    IntelligenceController::setDefaultGateway(ModelGateway(std::make_shared<UnavailableModel>()));
    state.counters["import_ms"] = importMs;
    state.counters["worst_gap_ms"] = landingGap;
    state.counters["reading_gap_ms"] = readingGap;
}
BENCHMARK(ImportLanding)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
