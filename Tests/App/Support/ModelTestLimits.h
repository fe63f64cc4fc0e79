// Model time limits for tests of the screens and the controller: every task gets the same limit, and a stopped
// exchange is waited for 200 ms, so a scripted model that never answers ends a test quickly.
#pragma once

#include <chrono>

#include "Intelligence/OnDeviceModel.h"

namespace mossbridge::testing {

inline ModelTimeLimits sameModelLimits(std::chrono::milliseconds each) {
    ModelTimeLimits limits;
    limits.guess = limits.layout = limits.tidy = limits.explain = limits.narrative = limits.answer = each;
    limits.stopGrace = std::chrono::milliseconds(200);
    return limits;
}

}  // namespace mossbridge::testing
