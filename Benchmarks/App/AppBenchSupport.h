#pragma once

// What the benchmarks over the application share: a runtime's places inside one temporary folder, its data file
// written there, and two ways
// of measuring how long the GUI thread goes without answering: `LoopGaps`, which runs the event loop itself, and
// `Heartbeat`, which beats while a benchmark runs the events its own way.

#include <algorithm>
#include <filesystem>
#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Store/LedgerStore.h"

namespace mossbridge::bench {

// The options of a runtime whose data, settings and temporary files all live in `folder`, in a fixed time zone.
inline RuntimeOptions runtimeOptionsIn(const QString& folder) {
    RuntimeOptions options;
    options.dataFolder = folder + "/data";
    options.settingsFile = folder + "/settings/Mossbridge.json";
    options.tempFolder = folder + "/tmp";
    options.systemZoneID = "America/Los_Angeles";
    return options;
}

// Writes `ledger` as the data file a runtime opened with `options` reads, made at `now`. When the environment
// variable `lookHome` is set, it names a data home, and a copy of the file goes to "<home>/Mossbridge" for a look
// in the real window.
inline void writeDataFile(const RuntimeOptions& options, const Ledger& ledger, Date now,
                          const char* lookHome = nullptr) {
    const QString file = options.dataFolder + "/" + LedgerRuntime::kDataFileName;
    std::filesystem::create_directories(options.dataFolder.toStdString());
    {
        LedgerStore store(file.toStdString(), now);
        store.saveAll(ledger);
    }
    if (!lookHome) return;
    if (const QString home = qEnvironmentVariable(lookHome); !home.isEmpty()) {
        QDir().mkpath(home + "/Mossbridge");
        QFile::remove(home + "/Mossbridge/" + LedgerRuntime::kDataFileName);
        QFile::copy(file, home + "/Mossbridge/" + LedgerRuntime::kDataFileName);
    }
}

// Runs the GUI thread's event loop and measures the longest it went between two of its turns. A 1 ms precise timer
// fires on every turn that finds it due, so the worst interval between two consecutive shots is the longest the
// window could not paint or take a click, to within about a millisecond (a loop driven by `QTest::qWaitFor` sleeps
// up to 10 ms between passes, and every figure would carry that).
//
//   LoopGaps gaps;
//   const bool back = gaps.run([&] { sheet.saveButton()->click(); }, [&] { return answered; }, kTimeoutMs);
//   state.counters["worst_gap_ms"] = gaps.worstMilliseconds();
class LoopGaps {
public:
    // How long the loop goes on after `reached` first held, so that a turn held up by the outcome's own work (a
    // slot of `ledgerChanged`, a deferred delete) is counted.
    static constexpr int kAfterMs = 50;

    // Posts `start` to the event loop (as a click arrives), then runs a QEventLoop until `reached` holds (asked
    // at every shot) and `afterMs` more have passed, or until `timeoutMs` have. The gaps are measured from the
    // moment the loop starts, `start` included; the worst one adds to what earlier runs found. Answers whether
    // `reached` held in time.
    bool run(const std::function<void()>& start, const std::function<bool()>& reached, int timeoutMs,
             int afterMs = kAfterMs) {
        QEventLoop loop;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        bool held = false;
        qint64 heldAt = 0;
        // `reached` is first asked once `start` has run.
        bool begun = !start;
        const qint64 timeout = static_cast<qint64>(timeoutMs) * 1'000'000;
        const qint64 after = static_cast<qint64>(afterMs) * 1'000'000;
        QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
            const qint64 now = turn();
            if (!held && begun && reached()) {
                held = true;
                heldAt = now;
                reachedAfter_ = now;
            }
            if ((held && now - heldAt >= after) || (!held && now >= timeout)) loop.quit();
        });
        if (start) {
            QTimer::singleShot(0, &loop, [&] {
                start();
                begun = true;
            });
        }
        clock_.start();
        last_ = 0;
        reachedAfter_ = 0;
        running_ = true;
        beat.start();
        loop.exec();
        running_ = false;
        return held;
    }
    // A run that only waits, starting nothing.
    bool waitFor(const std::function<bool()>& reached, int timeoutMs, int afterMs = 0) {
        return run({}, reached, timeoutMs, afterMs);
    }

    double worstMilliseconds() const { return static_cast<double>(worst_) / 1e6; }
    // How long the last run took until `reached` was seen to hold, in seconds.
    double reachedSeconds() const { return static_cast<double>(reachedAfter_) / 1e9; }
    // The worst gap so far, starting over from now. Called from inside a run (a slot, `start`) it parts the run into
    // phases: the stall under way up to the call counts toward the phase that ends.
    double takeWorstMilliseconds() {
        if (running_) turn();
        const double worst = worstMilliseconds();
        worst_ = 0;
        return worst;
    }

private:
    // Counts a turn of the loop now; answers the time since the run started.
    qint64 turn() {
        const qint64 now = clock_.nsecsElapsed();
        worst_ = std::max(worst_, now - last_);
        last_ = now;
        return now;
    }

    QElapsedTimer clock_;
    bool running_ = false;
    qint64 last_ = 0;
    qint64 worst_ = 0;
    qint64 reachedAfter_ = 0;
};

// The worst gap between the beats of a 1 ms timer on the GUI thread, from when it starts, for a benchmark that runs
// the events itself (and whose loop the beats keep awake). It beats only while something runs events: under
// `QTest::qWaitFor`, which sleeps up to 10 ms between its passes, every figure would carry that; `LoopGaps` runs the
// loop as well.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double worstMilliseconds() const { return static_cast<double>(worst_) / 1e6; }
    // The worst gap so far, starting over from now.
    double takeWorstMilliseconds() {
        const double worst = worstMilliseconds();
        worst_ = 0;
        return worst;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// Nothing is opening, checking, backing up, restoring or saving.
inline bool runtimeIdle(const LedgerRuntime& runtime) {
    return !runtime.isLoading() && !runtime.isCheckingOrBackingUp() && !runtime.isBackingUp() && !runtime.isRestoring() &&
           !runtime.isSaving();
}

// Runs the GUI thread's event loop for `milliseconds`, so that what an earlier step left to do is done before a
// measurement starts.
inline void runFor(int milliseconds) {
    LoopGaps idle;
    idle.waitFor([] { return false; }, milliseconds);
}

// Runs the event loop until `runtime` is idle (at most `timeoutMs`), then `afterMs` more; answers whether it became idle.
inline bool settle(const LedgerRuntime& runtime, int timeoutMs, int afterMs = 0) {
    LoopGaps waiting;
    const bool settled = waiting.waitFor([&runtime] { return runtimeIdle(runtime); }, timeoutMs);
    if (afterMs > 0) runFor(afterMs);
    return settled;
}

// The screen of type `Screen` the window shows now (itself or inside it); null when it shows another.
template <typename Screen>
Screen* shownScreen(const MainWindow& window) {
    QWidget* shown = window.currentScreen();
    if (!shown) return nullptr;
    if (auto* own = qobject_cast<Screen*>(shown)) return own;
    return shown->findChild<Screen*>();
}

}  // namespace mossbridge::bench
