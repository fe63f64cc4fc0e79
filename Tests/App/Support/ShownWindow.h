#pragma once

// The main window over a runtime of the test's, shown and active, as the shell and keyboard tests drive it.

#include <memory>
#include <utility>

#include <QSize>
#include <QTest>

#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

namespace mossbridge::testing {

struct ShownWindow {
    // `size`: the window's size; empty, the size the window chooses itself.
    explicit ShownWindow(std::unique_ptr<LedgerRuntime> opened, QSize size = {})
        : runtime(std::move(opened)), updates(runtime.get()), window(*runtime, updates) {
        if (size.isValid()) window.resize(size);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    std::unique_ptr<LedgerRuntime> runtime;
    UpdateController updates;
    MainWindow window;
};

}  // namespace mossbridge::testing
