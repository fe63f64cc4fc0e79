// How long the window stops answering when the disk is slow to sync (a laptop's disk under load, a network home, a USB
// stick): every fsync and fdatasync of the data folder takes 800 ms more (SlowSync/SlowSync.h; the environment
// variable MOSSBRIDGE_SLOW_SYNC_MS sets another time), while the user makes the small saves of the window, each in
// the real main window over the demo household (the file opened, checked and backed up before syncs are slowed):
//
//  - `ReviewCardApprove`: a Review card's "Approve" (its suggestion, "Remember" off);
//  - `DetailApprove`: the Transactions screen's detail pane, "Approve" of the selected row's suggestion ("Remember"
//    off); `DetailApproveFullSpeed` the same with the disk's syncs as the disk makes them, where what is left of
//    the gaps is the window's own work on the outcome;
//  - `ReportNoteGotIt`: a report note's "Got It";
//  - `Budget`: a monthly budget typed on the Reports page's Budgets tab, then Return;
//  - `TimeZone`: a time zone chosen in Settings' picker;
//  - `ModelAnswer`: On-Device AI's suggestions after an import (a scripted model that answers at once, over the
//    small household of the model's tests: two groups, each answer written as it lands).
//
// The GUI thread's own event loop runs with a 1 ms timer in it (`LoopGaps`); the worst gap between two shots is the
// longest the window could not paint or take a click. Goal: 50 ms at most (one frame, 16 ms, is better), whatever
// the disk's syncs cost.
//
//  - "worst_gap_ms": the longest stall of any run, from the press until the save has answered and 300 ms after;
//  - "answered_ms": the slowest run, from the press until the save has answered (nothing is being saved any more
//    and the ledger's revision went up), which is where the disk's time goes;
//  - "saving_shown": 1 when the pressed control was seen reading "Saving…" (the budget's field: its unit) in every
//    run while its save waited, else 0; not given for the picker and the model, which have no such control;
//  - "slowed_syncs": the syncs of the data folder slowed during the runs;
//  - the reported time: the mean of the answered times, wall clock.
//
// A case fails (an error in place of figures) when the save it measures did not happen.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here), one case or a few by name:
//   SlowDiskStallBenchmarks --benchmark_filter=TimeZone

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppBenchSupport.h"
#include "Controls/SheetSave.h"
#include "Demo/DemoLedger.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Reports/BudgetsTab.h"
#include "Reports/DataNotesView.h"
#include "Reports/ReportsModel.h"
#include "Reports/ReportsView.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewAndRules.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewHousehold.h"
#include "Runtime/AppSection.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsView.h"
#include "Shell/MainWindow.h"
#include "SlowSync.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "Updates/UpdateController.h"
#include "Values/Clock.h"

namespace mossbridge::bench {
namespace {

constexpr int kTimeoutMs = 120'000;
// How long a case goes on after its outcome, so that a turn held up by what follows it is counted.
constexpr int kAfterMs = 300;
constexpr int kSlowSyncMs = 800;
// 2026-03-15 12:00 in Los Angeles, the moment the application's tests run at.
constexpr Date kNow = Date::fromUnixSeconds(1773601200);
// The zones chosen in turn, each run the one the ledger does not hold.
constexpr const char* kZones[] = {"America/New_York", "America/Chicago"};
// How many Review groups get a suggestion to approve: one for each run of the cases that approve.
constexpr std::size_t kSuggested = 10;

int slowSyncMs() {
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("MOSSBRIDGE_SLOW_SYNC_MS", &ok);
    return ok ? set : kSlowSyncMs;
}

// The demo household with a charge of each of eight more shops waiting in Review, each Review group given a
// suggestion to approve.
const Ledger& household() {
    static const Ledger ledger = [] {
        const LocalDate today = LocalDate::today("America/Los_Angeles", kNow);
        Ledger made = DemoLedger::make(today);
        const char* shops[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELDER", "FIRWOOD", "HAZEL", "JUNIPER"};
        for (std::size_t i = 0; i < std::size(shops); ++i) {
            const LocalDate date = today.addingDays(-3 - static_cast<int>(i));
            const Cents amount = -1500 - static_cast<Cents>(i);
            const std::string text = std::string(shops[i]) + " GARDEN SUPPLY";
            made.transactions.put(LedgerTransaction(UUID::random(), made.accounts[0].id, std::nullopt, 0, date,
                                                    std::nullopt, amount, "USD", text, std::nullopt, std::nullopt,
                                                    std::nullopt, TransactionStatus::posted,
                                                    date.iso() + "|" + std::to_string(amount) + "|" + text, 1));
        }
        const std::vector<ReviewGroup> groups = ReviewQueue::groups(made);
        for (std::size_t i = 0; i < groups.size() && i < kSuggested; ++i) {
            Suggestion suggestion;
            suggestion.merchantName = "Taylor";
            suggestion.kind = TransactionKind::transfer;
            suggestion.source = MatchMethod::directory;
            suggestion.reason = "Looks like money moved between people";
            made.setSuggestion(suggestion, "bench", groups[i].transactionIDs);
        }
        return made;
    }();
    return ledger;
}

// The application as it starts over `ledger`: the data file opened in the background, checked and backed up, then
// the main window shown; `beforeWindow` runs between the runtime and the window (the model's controller).
struct Home {
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<MainWindow> window;

    explicit Home(const Ledger& ledger, const std::function<void(LedgerRuntime&)>& beforeWindow = {}) {
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        options.clock = fixedClock(kNow);
        options.openInBackground = true;
        writeDataFile(options, ledger, kNow);
        runtime = std::make_unique<LedgerRuntime>(options);
        if (beforeWindow) beforeWindow(*runtime);
        updates = std::make_unique<UpdateController>(runtime.get());
        window = std::make_unique<MainWindow>(*runtime, *updates);
        window->resize(1240, 820);
        window->show();
    }
    ~Home() { mossbridgeSlowSyncs(nullptr, 0); }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    bool idle() const { return runtimeIdle(*runtime); }
    // Waits until the opening's work is over, then slows every sync of the data folder (unless `slowed` is false).
    bool settleThenSlowDown(bool slowed = true) const {
        const bool settled = settle(*runtime, kTimeoutMs, kAfterMs);
        mossbridgeSlowSyncs(runtime->dataFolder().toUtf8().constData(), slowed ? slowSyncMs() : 0);
        return settled;
    }
    template <typename Screen>
    Screen* screen() const {
        return shownScreen<Screen>(*window);
    }
};

// What one case found over its runs.
struct Figures {
    double worstGap = 0;
    double answered = 0;
    bool savingShown = true;
    long slowedBefore = mossbridgeSlowedSyncs();

    // One press measured: `press` runs as a click arrives, the run lasts until the save answered (nothing saving,
    // the revision up) and 300 ms more. `saving`: asked at every beat, whether the pressed control reads "Saving…".
    bool measure(benchmark::State& state, LedgerRuntime& runtime, const std::function<void()>& press,
                 const std::function<bool()>& saving = {}) {
        const int revision = runtime.revision();
        bool sawSaving = false;
        LoopGaps gaps;
        const bool back = gaps.run(press,
                                   [&] {
                                       if (saving && saving()) sawSaving = true;
                                       return !runtime.isSaving() && runtime.revision() > revision;
                                   },
                                   kTimeoutMs, kAfterMs);
        state.SetIterationTime(gaps.reachedSeconds());
        answered = std::max(answered, gaps.reachedSeconds() * 1e3);
        worstGap = std::max(worstGap, gaps.takeWorstMilliseconds());
        if (saving && !sawSaving) savingShown = false;
        return back;
    }
    void report(benchmark::State& state, bool withSaving) const {
        state.counters["worst_gap_ms"] = worstGap;
        state.counters["answered_ms"] = answered;
        if (withSaving) state.counters["saving_shown"] = savingShown ? 1 : 0;
        state.counters["slowed_syncs"] = static_cast<double>(mossbridgeSlowedSyncs() - slowedBefore);
    }
};

bool readsSaving(const QPointer<QAbstractButton>& button) {
    return button && button->text() == QString::fromUtf8(SheetSave::kSavingTitle);
}

void ReviewCardApprove(benchmark::State& state) {
    Home home(household());
    if (!home.settleThenSlowDown()) return state.SkipWithError("the data file did not open");
    LedgerRuntime& runtime = *home.runtime;
    runtime.setSection(AppSection::review);
    auto* view = home.screen<ReviewView>();
    if (!view) return state.SkipWithError("no Review screen");
    Figures figures;
    for (auto _ : state) {
        LoopGaps waiting;
        waiting.waitFor([view] { return view->isUpToDate(); }, kTimeoutMs);
        runFor(kAfterMs);
        ReviewGroupCard* card = nullptr;
        for (ReviewGroupCard* shown : view->cards()) {
            if (!card && shown->approveButton() && shown->approveButton()->isVisible() &&
                shown->approveButton()->isEnabled())
                card = shown;
        }
        if (!card) return state.SkipWithError("no card offers Approve");
        card->rememberBox()->setChecked(false);
        QPointer<QAbstractButton> approve = card->approveButton();
        if (!figures.measure(
                state, runtime, [approve] { QTest::mouseClick(approve, Qt::LeftButton); },
                [approve] { return readsSaving(approve); }))
            return state.SkipWithError("the approval was not saved");
    }
    figures.report(state, true);
}

void detailApprove(benchmark::State& state, bool slowed) {
    Home home(household());
    if (!home.settleThenSlowDown(slowed)) return state.SkipWithError("the data file did not open");
    LedgerRuntime& runtime = *home.runtime;
    const std::vector<ReviewGroup> groups = ReviewQueue::groups(runtime.ledger());
    runtime.setSection(AppSection::transactions);
    auto* view = home.screen<TransactionsView>();
    if (!view) return state.SkipWithError("no Transactions screen");
    Figures figures;
    std::size_t next = 0;
    for (auto _ : state) {
        // The first row of the next group that still has its suggestion.
        std::optional<UUID> id;
        for (; next < groups.size() && !id; ++next) {
            const LedgerTransaction* row = runtime.ledger().transaction(groups[next].transactionIDs.front());
            if (row && row->suggestion) id = row->id;
        }
        if (!id) return state.SkipWithError("no row with a suggestion left");
        view->select({*id});
        SingleTransactionDetail* detail = nullptr;
        LoopGaps waiting;
        waiting.waitFor(
            [&] {
                detail = view->inspector()->detail();
                return detail && detail->transactionID() == *id && detail->approveButton() &&
                       detail->approveButton()->isVisible();
            },
            kTimeoutMs);
        runFor(kAfterMs);
        detail = view->inspector()->detail();
        if (!detail || detail->transactionID() != *id || !detail->approveButton())
            return state.SkipWithError("the detail pane offers no Approve");
        detail->rememberSwitch()->setChecked(false);
        QPointer<QAbstractButton> approve = detail->approveButton();
        if (!figures.measure(
                state, runtime, [approve] { QTest::mouseClick(approve, Qt::LeftButton); },
                [view] {
                    // The pane may be made again while it waits: the Approve shown now.
                    SingleTransactionDetail* shown = view->inspector()->detail();
                    return shown && readsSaving(QPointer<QAbstractButton>(shown->approveButton()));
                }))
            return state.SkipWithError("the approval was not saved");
    }
    figures.report(state, true);
}

void DetailApprove(benchmark::State& state) { detailApprove(state, true); }
void DetailApproveFullSpeed(benchmark::State& state) { detailApprove(state, false); }

void ReportNoteGotIt(benchmark::State& state) {
    Home home(household());
    if (!home.settleThenSlowDown()) return state.SkipWithError("the data file did not open");
    LedgerRuntime& runtime = *home.runtime;
    runtime.setSection(AppSection::reports);
    runFor(kAfterMs);
    Figures figures;
    int run = 0;
    for (auto _ : state) {
        // A note of its own each run, shown in the real panel beside the window.
        const std::string key = "bench-note-" + std::to_string(run++);
        DataNotesView panel(runtime, {DataNote(key, DataNote::Severity::info, "An old bank file.",
                                               DataNote::Acknowledgement::dismiss(key))});
        panel.resize(600, 200);
        panel.show();
        runFor(kAfterMs);
        QPointer<QAbstractButton> gotIt;
        for (QPushButton* button : panel.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Got It")) gotIt = button;
        }
        if (!gotIt) return state.SkipWithError("the note offers no Got It");
        if (!figures.measure(
                state, runtime, [gotIt] { QTest::mouseClick(gotIt, Qt::LeftButton); },
                [gotIt] { return readsSaving(gotIt); }))
            return state.SkipWithError("the answer was not saved");
    }
    figures.report(state, true);
}

void Budget(benchmark::State& state) {
    Home home(household());
    if (!home.settleThenSlowDown()) return state.SkipWithError("the data file did not open");
    LedgerRuntime& runtime = *home.runtime;
    runtime.setSection(AppSection::reports);
    auto* reports = home.screen<ReportsView>();
    if (!reports) return state.SkipWithError("no Reports screen");
    reports->setTab(ReportTab::budgets);
    runFor(kAfterMs);
    auto* tab = dynamic_cast<BudgetsTabView*>(reports->tabContent());
    std::optional<UUID> category;
    for (const LedgerCategory& each : runtime.ledger().categories) {
        if (!category && each.group == CategoryGroup::expense) category = each.id;
    }
    if (!tab || !category) return state.SkipWithError("no Budgets tab");
    Figures figures;
    int run = 0;
    for (auto _ : state) {
        BudgetEditorRow* row = tab->editor(*category);
        if (!row) return state.SkipWithError("no budget field");
        QLineEdit* field = row->field();
        field->setFocus();
        field->setText(QString::number(300 + run++) + QStringLiteral(".00"));
        runFor(kAfterMs);
        QPointer<QLabel> unit = row->unitLabel();
        if (!figures.measure(
                state, runtime, [field] { QTest::keyClick(field, Qt::Key_Return); },
                [unit] { return unit && unit->text() == QString::fromUtf8(SheetSave::kSavingTitle); }))
            return state.SkipWithError("the budget was not saved");
    }
    figures.report(state, true);
}

void TimeZone(benchmark::State& state) {
    Home home(household());
    if (!home.settleThenSlowDown()) return state.SkipWithError("the data file did not open");
    LedgerRuntime& runtime = *home.runtime;
    runtime.setSection(AppSection::settings);
    auto* settings = home.screen<SettingsView>();
    if (!settings) return state.SkipWithError("no Settings screen");
    const QString general = SettingsView::tabTitles().front();
    for (auto* tab : settings->findChildren<QAbstractButton*>()) {
        if (tab->property("tabTitle").toString() == general) QTest::mouseClick(tab, Qt::LeftButton);
    }
    runFor(kAfterMs);
    auto* picker = settings->findChild<QComboBox*>(QStringLiteral("timeZonePicker"));
    if (!picker) return state.SkipWithError("Settings shows no time zone picker");
    Figures figures;
    for (auto _ : state) {
        const QString zone = runtime.ledger().settings->timeZoneID == kZones[0] ? kZones[1] : kZones[0];
        const int chosen = picker->findData(zone);
        if (chosen < 0) return state.SkipWithError("the picker has no such zone");
        if (!figures.measure(state, runtime, [picker, chosen] {
                picker->setCurrentIndex(chosen);
                emit picker->activated(chosen);
            }))
            return state.SkipWithError("the time zone was not saved");
        if (runtime.ledger().settings->timeZoneID != zone.toStdString())
            return state.SkipWithError("the time zone is not the one chosen");
        runFor(kAfterMs);
    }
    figures.report(state, false);
}

void ModelAnswer(benchmark::State& state) {
    Figures figures;
    for (auto _ : state) {
        // A fresh household each run: its groups are still without a suggestion.
        auto model = std::make_shared<ScriptedModel>();
        model->setFallback([](const ModelRequest& request) {
            const bool taco = request.prompt.find("TACO SHACK") != std::string::npos;
            return ScriptedModel::Reply::structured(
                {{"merchant", taco ? "Taco Shack" : "Book Nook"},
                 {"category", taco ? "Dining" : "Books"},
                 {"kind", "expense"},
                 {"reason", "Seen before."}});
        });
        IntelligenceController* controller = nullptr;
        Home home(testing::reviewHousehold(), [&](LedgerRuntime& runtime) {
            runtime.defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey), false);
            runtime.defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
            controller = new IntelligenceController(runtime, ModelGateway(model));
        });
        if (!home.settleThenSlowDown()) return state.SkipWithError("the data file did not open");
        LedgerRuntime& runtime = *home.runtime;
        runtime.setSection(AppSection::review);
        runFor(kAfterMs);
        const int revision = runtime.revision();
        LoopGaps gaps;
        const bool back = gaps.run([controller] { controller->afterImport(); },
                                   [&] {
                                       return !controller->isGathering() && !controller->isSuggesting() &&
                                              !controller->isTidying() && !runtime.isSaving() &&
                                              runtime.revision() > revision;
                                   },
                                   kTimeoutMs, kAfterMs);
        state.SetIterationTime(gaps.reachedSeconds());
        figures.answered = std::max(figures.answered, gaps.reachedSeconds() * 1e3);
        figures.worstGap = std::max(figures.worstGap, gaps.takeWorstMilliseconds());
        if (!back) return state.SkipWithError("the model's suggestions were not saved");
    }
    figures.report(state, false);
}

}  // namespace

BENCHMARK(ReviewCardApprove)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DetailApprove)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DetailApproveFullSpeed)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReportNoteGotIt)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Budget)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TimeZone)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ModelAnswer)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace mossbridge::bench
