#pragma once

// What the benchmarks over the application share: a runtime's places inside one temporary folder, and a
// heartbeat that measures how long the GUI thread goes without answering.

#include <algorithm>

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "Runtime/LedgerRuntime.h"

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

// The worst gap between the beats of a timer on the GUI thread, from when it starts.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setInterval(5);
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

}  // namespace mossbridge::bench
