#pragma once

// What the Reports screen tests share.

#include <QTest>

#include "Reports/ReportsView.h"

namespace mossbridge::testing {

// Waits until the screen shows the page of its current controls.
inline bool settle(ReportsView& view) {
    return QTest::qWaitFor([&] { return !view.isBuilding() && view.page() != nullptr &&
                                        view.page()->bundle->filter == view.currentFilter(); },
                           30'000);
}

}  // namespace mossbridge::testing
