#pragma once

// The main window over a runtime of the test's, shown and active, as the shell and keyboard tests drive it.

#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QSize>
#include <QTest>

#include "AppTestSupport.h"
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

// The main window at `size`, shown once its runtime has done the work it started on its worker and is no longer
// loading, as the layout and text checks read each screen.
struct LoadedWindow {
    LoadedWindow(std::unique_ptr<LedgerRuntime> opened, QSize size)
        : runtime(std::move(opened)), updates(runtime.get()), window(*runtime, updates) {
        waitForWorker(*runtime);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitFor([this] { return !runtime->isLoading(); }, 20000));
        QCoreApplication::processEvents();
    }
    template <class Screen>
    Screen* screen() const {
        return qobject_cast<Screen*>(window.currentScreen());
    }
    std::unique_ptr<LedgerRuntime> runtime;
    UpdateController updates;
    MainWindow window;
};

}  // namespace mossbridge::testing
