#pragma once

// What the benchmarks over the application share: a runtime's places inside one temporary folder.

#include <QString>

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

}  // namespace mossbridge::bench
