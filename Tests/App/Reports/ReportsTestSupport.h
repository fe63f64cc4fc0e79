#pragma once

// What the Reports screen tests share.

#include <QTest>

#include "Reports/BudgetsTab.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportsView.h"

namespace mossbridge::testing {

// Waits until the screen shows the page of its current controls.
inline bool settle(ReportsView& view) {
    return QTest::qWaitFor([&] { return !view.isBuilding() && view.page() != nullptr &&
                                        view.page()->bundle->filter == view.currentFilter(); },
                           30'000);
}

// Shows the screen at `size` and waits for its first page.
inline bool showSettled(ReportsView& view, QSize size) {
    view.resize(size);
    view.show();
    return settle(view);
}

// Chooses `period` as the period picker would and waits for its page.
inline bool settleOn(ReportsView& view, PeriodChoice period) {
    view.periodPicker()->setChoice(period);
    return settle(view);
}

// Shows the screen at its usual size in an active window, so that the focus is real, and opens the Budgets tab once
// the first page is in; null when any of it did not happen.
inline BudgetsTabView* showActiveOnBudgets(ReportsView& view) {
    view.resize(1240, 820);
    view.show();
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view) || !settle(view)) return nullptr;
    view.setTab(ReportTab::budgets);
    return dynamic_cast<BudgetsTabView*>(view.tabContent());
}

}  // namespace mossbridge::testing
