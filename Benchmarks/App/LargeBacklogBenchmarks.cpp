// How long the window stops answering on a household with a large Review backlog: 100,000 transactions of which
// 50,000 wait in Review in a few hundred groups, as a first import of a few years of history leaves them. The
// main window is shown over the data file, and a timer beats every 1 ms on the GUI thread; the worst gap between
// two beats is the longest the window could not paint or take a click. For each action the program prints
//
//     stall <action> <ms>      the worst gap from the action until the screen is up to date, and 300 ms after;
//     busy <action> <ms>       the GUI thread's own CPU time in its longest turn of the event loop over that span:
//                              the stall without the time the thread waited for a processor, which on a busy
//                              machine can be most of it;
//     uptodate <action> <ms>   how long the screen took to show the result of the action,
//
// for the actions `review-open` (the sidebar's Review row), `review-file` (filing a group of about 200 rows with
// its card's "Save", as spending under a category, "Remember" on; the page is scrolled to the card first),
// `transactions-alltime` (Transactions to "All time" and back to
// "Last 3 months", the worst of both; up to date is the sum) and `reports-alltime` (Reports to "All time"). The
// same figures are the benchmark's counters. Goal: every stall under 50 ms, every screen up to date within 1 s.
//
// With MOSSBRIDGE_BACKLOG_DATA_HOME set, the household's data file is also written to
// $MOSSBRIDGE_BACKLOG_DATA_HOME/Mossbridge/Mossbridge.sqlite, so that the application can be started on it with
// XDG_DATA_HOME pointing there.

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "AppBenchSupport.h"
#include "BacklogHousehold.h"
#include "Ledger/Ledger.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportsModel.h"
#include "Reports/ReportsView.h"
#include "Review/ReviewAndRules.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Transactions/TransactionsView.h"
#include "Updates/UpdateController.h"
#include "Values/Clock.h"

namespace mossbridge::bench {
namespace {

// A few weeks after the household's last transaction, so that the screens' default periods hold rows.
constexpr double kNowUnixSeconds = 1'768'939'200;  // 2026-01-20 20:00 UTC
constexpr int kSettleMs = 300;
constexpr int kTimeoutMs = 120'000;

struct Backlog {
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<UpdateController> updates;
    std::unique_ptr<MainWindow> window;

    Backlog() {
        const Ledger ledger = backlogHousehold();
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        options.clock = fixedClock(Date::fromUnixSeconds(kNowUnixSeconds));
        writeDataFile(options, ledger, options.clock(), "MOSSBRIDGE_BACKLOG_DATA_HOME");
        runtime = std::make_unique<LedgerRuntime>(options);
        updates = std::make_unique<UpdateController>(runtime.get());
        window = std::make_unique<MainWindow>(*runtime, *updates);
        window->resize(1240, 820);
        window->show();
    }
};

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The GUI thread's CPU time in its longest turn of the event loop: from waking up to going back to wait.
class LongestTurn {
public:
    LongestTurn() {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &context_, [this] {
            if (!inTurn_) start_ = threadMilliseconds();
            inTurn_ = true;
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context_, [this] {
            if (inTurn_) longest_ = std::max(longest_, threadMilliseconds() - start_);
            inTurn_ = false;
        });
    }
    double take() { return std::exchange(longest_, 0.0); }

private:
    QObject context_;
    bool inTurn_ = false;
    double start_ = 0;
    double longest_ = 0;
};

// Runs events until `done` holds, without ever sleeping on the GUI thread itself: the heartbeat's timer wakes the
// loop every millisecond. Answers the milliseconds it took, or a negative number when it timed out.
double runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    auto* dispatcher = QAbstractEventDispatcher::instance();
    while (!done()) {
        if (clock.elapsed() > kTimeoutMs) return -1;
        QCoreApplication::sendPostedEvents();
        dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void settle() {
    QElapsedTimer clock;
    clock.start();
    runUntil([&clock] { return clock.elapsed() >= kSettleMs; });
}

// Starts `action` from the event loop (as a click would), runs until `upToDate` holds and a while longer, and
// prints and records the worst stall and the time to be up to date.
struct Figures {
    double stall = 0;
    double busy = 0;
    double upToDate = 0;
};
LongestTurn& turns() {
    static LongestTurn shared;
    return shared;
}

Figures measure(Heartbeat& beat, const std::function<void()>& action, const std::function<bool()>& upToDate) {
    settle();
    beat.takeWorstMilliseconds();
    turns().take();
    QElapsedTimer clock;
    bool started = false;
    QTimer::singleShot(0, [&] {
        clock.start();
        started = true;
        action();
    });
    runUntil([&] { return started; });
    Figures figures;
    const double waited = runUntil(upToDate);
    figures.upToDate = waited < 0 ? -1 : static_cast<double>(clock.nsecsElapsed()) / 1e6;
    settle();
    figures.stall = beat.takeWorstMilliseconds();
    figures.busy = turns().take();
    return figures;
}

void report(benchmark::State& state, const char* action, const Figures& figures) {
    std::printf("stall %s %.1f\n", action, figures.stall);
    std::printf("busy %s %.1f\n", action, figures.busy);
    std::printf("uptodate %s %.1f\n", action, figures.upToDate);
    std::fflush(stdout);
    state.counters[std::string("stall_") + action] = figures.stall;
    state.counters[std::string("busy_") + action] = figures.busy;
    state.counters[std::string("uptodate_") + action] = figures.upToDate;
}

QString countLineText(ReviewView& view) {
    auto* label = view.findChild<QLabel*>("countLine");
    return label ? label->text() : QString();
}

QString expectedCountLine(const Ledger& ledger) {
    const auto groups = ReviewQueue::groups(ledger);
    std::size_t total = 0;
    for (const ReviewGroup& group : groups) total += group.count();
    return ReviewView::countLine(total, groups.size());
}

void LargeBacklog(benchmark::State& state) {
    for (auto _ : state) {
        Backlog home;
        LedgerRuntime& runtime = *home.runtime;
        MainWindow& window = *home.window;
        settle();
        Heartbeat beat;

        // Review, from the Import screen the window opens on.
        const auto groups = ReviewQueue::groups(runtime.ledger());
        QString expected = expectedCountLine(runtime.ledger());
        std::printf("household %zu transactions, %s\n", runtime.ledger().transactions.size(),
                    qPrintable(expected));
        auto reviewShown = [&] {
            auto* view = window.findChild<ReviewView*>();
            return view && view->isUpToDate() && countLineText(*view) == expected;
        };
        report(state, "review-open", measure(beat, [&] { runtime.setSection(AppSection::review); }, reviewShown));

        // The group nearest 200 rows, filed with its card's "Save": spending under a category, remembered.
        const ReviewGroup* chosen = &groups.front();
        for (const ReviewGroup& group : groups) {
            if (std::abs(static_cast<long>(group.count()) - 200) < std::abs(static_cast<long>(chosen->count()) - 200))
                chosen = &group;
        }
        const ReviewGroup group = *chosen;
        auto* review = window.findChild<ReviewView*>();
        auto cardOf = [review, &group]() -> ReviewGroupCard* {
            for (ReviewGroupCard* card : review->cards()) {
                if (card->group().id == group.id) return card;
            }
            return nullptr;
        };
        QScrollBar* scroll = review->findChild<QScrollArea*>()->verticalScrollBar();
        beat.takeWorstMilliseconds();
        turns().take();
        runUntil([&] {
            if (cardOf()) return true;
            scroll->setValue(scroll->maximum());
            return false;
        });
        const double scrollStall = beat.takeWorstMilliseconds();
        std::printf("scrolled to card %lld of %zu: stall %.1f, busy %.1f\n", static_cast<long long>(review->cards().size()), groups.size(),
                    scrollStall, turns().take());
        ReviewGroupCard* card = cardOf();
        scroll->setValue(scroll->value() + card->mapTo(review->findChild<QScrollArea*>()->viewport(), QPoint()).y());
        card->nameField()->setText(QString::fromStdString(group.displayName));
        emit card->nameField()->textEdited(card->nameField()->text());
        card->kindButton(TransactionKind::expense)->click();
        card->categoryMenu()->setCurrentIndex(1);
        emit card->categoryMenu()->activated(1);
        {
            Ledger preview = runtime.ledger();
            preview.classify(group.transactionIDs, group.displayName, TransactionKind::expense,
                             UUID::parse(card->categoryMenu()->itemData(1).toString().toStdString()), true,
                             "Review " + group.displayName, runtime.now());
            expected = expectedCountLine(preview);
        }
        std::printf("filing %zu rows of \"%s\"\n", group.count(), group.displayName.c_str());
        report(state, "review-file", measure(beat, [&] { card->saveButton()->click(); }, reviewShown));

        // Transactions: to "All time" and back.
        const Figures opened = measure(beat, [&] { runtime.setSection(AppSection::transactions); }, [&] {
            auto* view = window.findChild<TransactionsView*>();
            return view && !view->rebuilding();
        });
        std::printf("opened transactions: stall %.1f, busy %.1f, up to date %.1f\n", opened.stall, opened.busy, opened.upToDate);
        auto* transactions = window.findChild<TransactionsView*>();
        const PeriodChoice wasPeriod = transactions->period();
        auto periodShown = [transactions](PeriodChoice period) {
            return [transactions, period] { return transactions->period() == period && !transactions->rebuilding(); };
        };
        const Figures allTime =
            measure(beat, [&] { transactions->setPeriod(PeriodChoice::allTime); }, periodShown(PeriodChoice::allTime));
        std::printf("transactions all time: %zu rows, stall %.1f, up to date %.1f\n", transactions->rows().size(),
                    allTime.stall, allTime.upToDate);
        const Figures back = measure(beat, [&] { transactions->setPeriod(wasPeriod); }, periodShown(wasPeriod));
        std::printf("transactions back: %zu rows, stall %.1f, up to date %.1f\n", transactions->rows().size(),
                    back.stall, back.upToDate);
        report(state, "transactions-alltime",
               {std::max(allTime.stall, back.stall), std::max(allTime.busy, back.busy),
                allTime.upToDate < 0 || back.upToDate < 0 ? -1 : allTime.upToDate + back.upToDate});

        // Reports: to "All time".
        const Figures reportsOpened = measure(beat, [&] { runtime.setSection(AppSection::reports); }, [&] {
            auto* view = window.findChild<ReportsView*>();
            return view && view->page() && !view->isBuilding();
        });
        std::printf("opened reports: stall %.1f, busy %.1f, up to date %.1f\n", reportsOpened.stall, reportsOpened.busy, reportsOpened.upToDate);
        auto* reports = window.findChild<ReportsView*>();
        const DateSpan allTimeSpan = reportFilter(runtime, PeriodChoice::allTime, {}, {}, reports->people(),
                                                  runtime.today())
                                         .span;
        report(state, "reports-alltime",
               measure(beat, [&] { reports->periodPicker()->setChoice(PeriodChoice::allTime); }, [&] {
                   return reports->page() && !reports->isBuilding() &&
                          reports->page()->bundle->filter.span == allTimeSpan;
               }));
    }
}
BENCHMARK(LargeBacklog)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
