// How long the window stops answering, and how long a small save waits for its answer, while a large change the
// disk refused is still named on the error bar: a ten-year household (100,000 filed transactions) in the real main
// window, the Transactions screen on "All time", every row selected and the action list's "Set Spending Category" ›
// a category chosen while the disk refuses every write. Then, the disk taking writes again, a time zone is chosen
// in Settings' time zone picker:
//
//  - `RefusedCategoryThenTimeZone/barShown`: with the refusal still named on the error bar;
//  - `RefusedCategoryThenTimeZone/barDismissed`: after the bar's "Dismiss";
//  - `RefusedCategoryThenRename/barShown` and `/barDismissed`: in place of the time zone, the category the refused
//    change filed every row under is renamed on its chip in Settings › Categories. A save that writes a name reads
//    again every row under that name in both ledgers, the stored one and the one the refusal would have left (here
//    all 100,000), to tell whether the refusal still loses something; this is what that reading costs;
//  - `CategoryOverEveryRowSaved`: the same category change over every row, the disk taking it;
//  - `CategoryOverEveryRowRefused`: the same category change over every row refused, from the choice in the action
//    list until the refusal is on the error bar and the list shows the rows as stored: "ask_gap_ms" the longest
//    stall until the disk refused the write, "answer_gap_ms" from then until the answer has landed (the bar and the
//    list laid out again; nothing of the write's hundred thousand records is freed on the window thread), and 300 ms
//    after it.
//
// The GUI thread's own event loop runs with a 1 ms timer in it (`LoopGaps`); the worst gap between two shots is the
// longest the window could not paint or take a click. Goal: a small save answered within 0.3 s, and every gap
// under one frame (16 ms); 50 ms at most. Deciding what a refusal loses reads only what the change touched, so the
// refused category answers in at most 0.6 of the time the same category saved takes (compare the two in one run:
// the machine's load moves both).
//
//  - "answered_ms": the slowest run, from the choice in the picker (or the Return in the rename field) until its
//    save has answered (nothing is being saved any more and the zone or the name is stored); for the saved category, from the choice in the action list until it
//    is saved and the list shows the rebuilt rows;
//  - "worst_gap_ms": the longest stall over the same span and 300 ms after it;
//  - "refused_ms" and "refused_gap_ms": from the category's choice until the refusal is on the error bar, and the
//    longest stall meanwhile; "dismiss_gap_ms": the longest stall from the click on "Dismiss" until the bar is gone;
//  - "rows": the rows the category was chosen for;
//  - the reported time: the mean of the answered times, wall clock.
//
// Each run starts from a bar with nothing on it and refuses the category again, so that every run measures the
// first save after one refusal. A case fails (an error in place of figures) when the situation it measures was not
// reached: the disk took the category, the refusal was not named, the zone was not stored, the refusal left the
// bar without a Dismiss or stayed after one.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here), one case or a few by name:
//   RefusedChangeStallBenchmarks --benchmark_filter=barShown

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "AppBenchSupport.h"
#include "FiledHousehold.h"
#include "Runtime/AppSection.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Settings/CategoriesSection.h"
#include "Settings/SettingsView.h"
#include "Shell/MessageBar.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "Updates/UpdateController.h"
#include "Values/Clock.h"
#include "Values/PeriodChoice.h"

// The disk that refuses writes, as the tests make it: a SQLite file system over the default one, installed as the
// default of every connection opened while it lives. Compiled in here, as the benchmark programs do not link the
// tests' support library.
#include "../../Tests/Support/FaultyVFS.cpp"

namespace mossbridge::bench {
namespace {

constexpr int kTimeoutMs = 600'000;
// How long a case goes on after its outcome, so that a turn held up by what follows it is counted.
constexpr int kAfterMs = 300;
// 2026-01-06 12:00 in Los Angeles, a few days after the household's last transaction.
constexpr Date kNow = Date::fromUnixSeconds(1767729600);
// The zones chosen in turn, each run the one the ledger does not hold.
constexpr const char* kZones[] = {"America/New_York", "America/Chicago"};

const Ledger& household() {
    static const Ledger ledger = filedHousehold();
    return ledger;
}

// The application as it starts over the household: the data file opened in the background, checked and backed up,
// then the main window shown. The faulty disk is installed before the runtime opens its connection, and disarmed.
struct Home {
    testing::FaultyVFS disk;
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<MainWindow> window;

    Home() {
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        options.clock = fixedClock(kNow);
        options.openInBackground = true;
        writeDataFile(options, household(), kNow);
        runtime = std::make_unique<LedgerRuntime>(options);
        updates = std::make_unique<UpdateController>(runtime.get());
        window = std::make_unique<MainWindow>(*runtime, *updates);
        window->resize(1240, 820);
        window->show();
    }
    bool idle() const { return runtimeIdle(*runtime); }
    bool settle() const { return bench::settle(*runtime, kTimeoutMs, kAfterMs); }
    template <typename Screen>
    Screen* screen() const {
        return shownScreen<Screen>(*window);
    }
    MessageBar& errorBar() const { return *window->messageBars()->errorBar(); }
};

// The Transactions screen on "All time" with every row selected, as a user leaves it with Ctrl+A; null when the
// rows did not come.
TransactionsView* everyRowSelected(Home& home) {
    home.runtime->setSection(AppSection::transactions);
    TransactionsView* view = home.screen<TransactionsView>();
    if (!view) return nullptr;
    view->setPeriod(PeriodChoice::allTime);
    LoopGaps waiting;
    if (!waiting.waitFor([view] { return !view->rebuilding(); }, kTimeoutMs)) return nullptr;
    view->table()->setFocus();
    view->table()->selectAll();
    runFor(kAfterMs);
    if (view->selection().empty() || view->selection().size() != view->rows().size()) return nullptr;
    return view;
}

// The item `index` of the action list's "Set Spending Category" menu, as the side panel shows it for the selection;
// null when there is none.
QAction* spendingCategoryItem(TransactionsView& view, int index) {
    for (auto* button : view.inspector()->findChildren<QPushButton*>()) {
        if (button->text() != QStringLiteral("Set Spending Category") || !button->menu()) continue;
        const QList<QAction*> items = button->menu()->actions();
        return index < items.size() ? items.at(index) : nullptr;
    }
    return nullptr;
}

// The category an item of "Set Spending Category" files under: the spending categories come in the ledger's order.
std::optional<UUID> categoryOfItem(const Ledger& ledger, int index) {
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::income) continue;
        if (index-- == 0) return category.id;
    }
    return std::nullopt;
}

// Settings' first tab (General), as the sidebar and the tab strip open it, settled; its time zone picker, or null.
// (Naming the screen's tabs also links the screen into this program: screens register themselves from static
// initialisers.)
QComboBox* timeZonePicker(Home& home) {
    const QString general = SettingsView::tabTitles().front();
    home.runtime->setSection(AppSection::settings);
    auto* settings = home.screen<SettingsView>();
    if (!settings) return nullptr;
    for (auto* tab : settings->findChildren<QAbstractButton*>()) {
        if (tab->property("tabTitle").toString() == general) QTest::mouseClick(tab, Qt::LeftButton);
    }
    runFor(kAfterMs);
    return settings->findChild<QComboBox*>(QStringLiteral("timeZonePicker"));
}

// Settings' Categories tab, as the sidebar and the tab strip open it, settled; the chip of `category`, or null.
CategoryChip* categoryChip(Home& home, const UUID& category) {
    const QString tab = SettingsView::tabTitles().at(2);
    home.runtime->setSection(AppSection::settings);
    auto* settings = home.screen<SettingsView>();
    if (!settings) return nullptr;
    for (auto* button : settings->findChildren<QAbstractButton*>()) {
        if (button->property("tabTitle").toString() == tab) QTest::mouseClick(button, Qt::LeftButton);
    }
    runFor(kAfterMs);
    auto* section = settings->findChild<CategoriesSection*>();
    return section ? section->chip(category) : nullptr;
}

// The zone of `kZones` the ledger does not hold.
QString otherZone(const LedgerRuntime& runtime) {
    return runtime.ledger().settings->timeZoneID == kZones[0] ? QString(kZones[1]) : QString(kZones[0]);
}

// What the benchmark itself let go of (the sets of 100,000 ids it reads the selection into and compares) is folded
// back into the heap before a measured span: otherwise the first large allocation in the span pays for it, a stall
// that is the benchmark's, not the window's.
void foldBenchmarkGarbage() { malloc_trim(0); }

// Clicks the error bar's "Dismiss" and runs until the bar is empty; the stall goes to `gaps`.
bool dismiss(Home& home, LoopGaps& gaps) {
    QPushButton* button = home.errorBar().dismissButton();
    if (!home.errorBar().isVisible() || !button->isVisible()) return false;
    return gaps.run([button] { QTest::mouseClick(button, Qt::LeftButton); },
                    [&home] { return home.runtime->errorMessage().isEmpty(); }, kTimeoutMs, kAfterMs);
}

// The bar cleared, every row of the list selected and its "Set Spending Category" item for the first category; null
// (the run told why) when one of them can't be had. `rows`: how many rows are selected; `list`: the list.
QAction* categoryOverEveryRow(Home& home, benchmark::State& state, double& rows, TransactionsView** list = nullptr) {
    if (!home.runtime->errorMessage().isEmpty()) {
        LoopGaps unmeasured;
        if (!dismiss(home, unmeasured)) {
            state.SkipWithError("the bar left from the run before could not be dismissed");
            return nullptr;
        }
    }
    TransactionsView* view = everyRowSelected(home);
    if (!view) {
        state.SkipWithError("the list did not show every row selected");
        return nullptr;
    }
    rows = static_cast<double>(view->selection().size());
    if (list) *list = view;
    QAction* item = spendingCategoryItem(*view, 0);
    if (!item) state.SkipWithError("the action list has no \"Set Spending Category\"");
    return item;
}

// What follows the refusal: a time zone chosen in Settings › General, or the refused category renamed.
enum class Then { timeZone, rename };

void RefusedCategoryThen(benchmark::State& state, bool dismissed, Then then) {
    Home home;
    if (!home.settle()) {
        state.SkipWithError("the data file took more than ten minutes to open");
        return;
    }
    LedgerRuntime& runtime = *home.runtime;
    double answered = 0;
    double worstGap = 0;
    double refused = 0;
    double refusedGap = 0;
    double dismissGap = 0;
    double rows = 0;
    for (auto _ : state) {
        QAction* item = categoryOverEveryRow(home, state, rows);
        if (!item) break;

        // The category over every row, refused.
        const int revision = runtime.revision();
        foldBenchmarkGarbage();
        LoopGaps gaps;
        home.disk.failAt(1, /*sticky=*/true);
        const bool refusal = gaps.run([item] { item->trigger(); },
                                      [&runtime] { return !runtime.isSaving() && !runtime.errorMessage().isEmpty(); },
                                      kTimeoutMs, kAfterMs);
        const bool tripped = home.disk.tripped();
        home.disk.disarm();
        refused = std::max(refused, gaps.reachedSeconds() * 1e3);
        refusedGap = std::max(refusedGap, gaps.takeWorstMilliseconds());
        if (!refusal || !tripped || runtime.revision() != revision) {
            state.SkipWithError("the category was not refused");
            break;
        }
        if (!home.errorBar().isVisible()) {
            state.SkipWithError("the refusal is not on the error bar");
            break;
        }
        if (dismissed) {
            foldBenchmarkGarbage();
            if (!dismiss(home, gaps)) {
                state.SkipWithError("the bar did not go with its Dismiss");
                break;
            }
            dismissGap = std::max(dismissGap, gaps.takeWorstMilliseconds());
        }

        bool back = false;
        if (then == Then::timeZone) {
            // A time zone chosen in Settings › General.
            QComboBox* picker = timeZonePicker(home);
            const QString zone = otherZone(runtime);
            const int chosen = picker ? picker->findData(zone) : -1;
            if (chosen < 0) {
                state.SkipWithError("Settings shows no time zone picker with the zone");
                break;
            }
            gaps.takeWorstMilliseconds();
            foldBenchmarkGarbage();
            back = gaps.run(
                [picker, chosen] {
                    picker->setCurrentIndex(chosen);
                    emit picker->activated(chosen);
                },
                [&runtime] { return !runtime.isSaving(); }, kTimeoutMs, kAfterMs);
            if (back && runtime.ledger().settings->timeZoneID != zone.toStdString()) {
                state.SkipWithError("the time zone was not saved");
                break;
            }
        } else {
            // The category the refused change filed every row under, renamed on its chip.
            const std::optional<UUID> category = categoryOfItem(runtime.ledger(), 0);
            CategoryChip* chip = category ? categoryChip(home, *category) : nullptr;
            if (!chip) {
                state.SkipWithError("Settings shows no chip for the category");
                break;
            }
            QTest::mouseClick(chip->renameButton(), Qt::LeftButton);
            runFor(kAfterMs);
            const std::string name = chip->category().name == "Renamed A" ? "Renamed B" : "Renamed A";
            chip->renameField()->setText(QString::fromStdString(name));
            gaps.takeWorstMilliseconds();
            foldBenchmarkGarbage();
            back = gaps.run([chip] { QTest::keyClick(chip->renameField(), Qt::Key_Return); },
                            [&runtime] { return !runtime.isSaving(); }, kTimeoutMs, kAfterMs);
            const LedgerCategory* renamed = runtime.ledger().category(*category);
            if (back && (!renamed || renamed->name != name)) {
                state.SkipWithError("the name was not saved");
                break;
            }
        }
        state.SetIterationTime(gaps.reachedSeconds());
        answered = std::max(answered, gaps.reachedSeconds() * 1e3);
        worstGap = std::max(worstGap, gaps.takeWorstMilliseconds());
        if (!back) {
            state.SkipWithError("the save did not answer");
            break;
        }
        // The category is not stored: its refusal stays named until dismissed.
        if (runtime.errorMessage().isEmpty() != dismissed) {
            state.SkipWithError(dismissed ? "the error bar came back" : "the refusal left the bar");
            break;
        }
    }
    state.counters["answered_ms"] = answered;
    state.counters["worst_gap_ms"] = worstGap;
    state.counters["refused_ms"] = refused;
    state.counters["refused_gap_ms"] = refusedGap;
    if (dismissed) state.counters["dismiss_gap_ms"] = dismissGap;
    state.counters["rows"] = rows;
}

void CategoryOverEveryRowSaved(benchmark::State& state) {
    Home home;
    if (!home.settle()) {
        state.SkipWithError("the data file took more than ten minutes to open");
        return;
    }
    LedgerRuntime& runtime = *home.runtime;
    TransactionsView* view = everyRowSelected(home);
    if (!view) {
        state.SkipWithError("the list did not show every row selected");
        return;
    }
    const std::set<UUID> selected = view->selection();
    double answered = 0;
    double worstGap = 0;
    int run = 0;
    for (auto _ : state) {
        // Another category each run, so that every run changes every row.
        const int index = run++ % 2;
        QAction* item = spendingCategoryItem(*view, index);
        const std::optional<UUID> category = categoryOfItem(runtime.ledger(), index);
        if (!item || !category) {
            state.SkipWithError("the action list has no \"Set Spending Category\"");
            break;
        }
        runFor(kAfterMs);
        const int revision = runtime.revision();
        foldBenchmarkGarbage();
        LoopGaps gaps;
        const bool back = gaps.run(
            [item] { item->trigger(); },
            [&] { return !runtime.isSaving() && runtime.revision() != revision && !view->rebuilding(); },
            kTimeoutMs, kAfterMs);
        state.SetIterationTime(gaps.reachedSeconds());
        answered = std::max(answered, gaps.reachedSeconds() * 1e3);
        worstGap = std::max(worstGap, gaps.takeWorstMilliseconds());
        if (!back || !runtime.errorMessage().isEmpty()) {
            state.SkipWithError("the category was not saved");
            break;
        }
        const auto filed = std::count_if(selected.begin(), selected.end(), [&](const UUID& id) {
            const LedgerTransaction* transaction = runtime.ledger().transaction(id);
            return transaction && transaction->categoryID == category;
        });
        if (static_cast<std::size_t>(filed) != selected.size()) {
            state.SkipWithError(("only " + std::to_string(filed) + " rows hold the category").c_str());
            break;
        }
        if (view->selection() != selected) {
            state.SkipWithError("the selection did not stay");
            break;
        }
    }
    state.counters["answered_ms"] = answered;
    state.counters["worst_gap_ms"] = worstGap;
    state.counters["rows"] = static_cast<double>(selected.size());
}

void CategoryOverEveryRowRefused(benchmark::State& state) {
    Home home;
    if (!home.settle()) {
        state.SkipWithError("the data file took more than ten minutes to open");
        return;
    }
    LedgerRuntime& runtime = *home.runtime;
    double answered = 0;
    double askGap = 0;
    double answerGap = 0;
    double rows = 0;
    for (auto _ : state) {
        TransactionsView* view = nullptr;
        QAction* item = categoryOverEveryRow(home, state, rows, &view);
        if (!item) break;
        const int revision = runtime.revision();
        foldBenchmarkGarbage();
        // Two spans: from the choice until the disk refused the write (made away from the window meanwhile), then
        // from there until the answer has landed: the refusal on the bar and the list showing the rows as stored.
        LoopGaps asking;
        home.disk.failAt(1, /*sticky=*/true);
        const bool tripped =
            asking.run([item] { item->trigger(); }, [&home] { return home.disk.tripped(); }, kTimeoutMs, 0);
        LoopGaps landing;
        const bool refusal = landing.waitFor(
            [&runtime, view] { return !runtime.isSaving() && !runtime.errorMessage().isEmpty() && !view->rebuilding(); },
            kTimeoutMs, kAfterMs);
        home.disk.disarm();
        const double took = asking.reachedSeconds() + landing.reachedSeconds();
        state.SetIterationTime(took);
        answered = std::max(answered, took * 1e3);
        askGap = std::max(askGap, asking.takeWorstMilliseconds());
        answerGap = std::max(answerGap, landing.takeWorstMilliseconds());
        if (!refusal || !tripped || runtime.revision() != revision) {
            state.SkipWithError("the category was not refused");
            break;
        }
        if (!home.errorBar().isVisible()) {
            state.SkipWithError("the refusal is not on the error bar");
            break;
        }
    }
    state.counters["answered_ms"] = answered;
    state.counters["worst_gap_ms"] = std::max(askGap, answerGap);
    state.counters["ask_gap_ms"] = askGap;
    state.counters["answer_gap_ms"] = answerGap;
    state.counters["rows"] = rows;
}

void RefusedCategoryThenTimeZone(benchmark::State& state, bool dismissed) {
    RefusedCategoryThen(state, dismissed, Then::timeZone);
}
void RefusedCategoryThenRename(benchmark::State& state, bool dismissed) {
    RefusedCategoryThen(state, dismissed, Then::rename);
}

}  // namespace

BENCHMARK_CAPTURE(RefusedCategoryThenTimeZone, barShown, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RefusedCategoryThenTimeZone, barDismissed, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RefusedCategoryThenRename, barShown, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RefusedCategoryThenRename, barDismissed, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CategoryOverEveryRowSaved)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CategoryOverEveryRowRefused)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace mossbridge::bench
