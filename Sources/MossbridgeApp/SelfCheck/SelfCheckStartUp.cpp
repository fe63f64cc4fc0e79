// Starts the self-check a second after the window shows, when the launch asked for it ("--check-package"), and
// ends the application when the check ends: exit status 0 after "completed.json", 1 after "failed.txt", so that a
// script, a packager or CI can use it. A launch that asks for the check without a folder to write into never gets
// here: its arguments are refused with the usage (status 2) before any folder is made. An application made in
// process whose arguments name no folder all the same says so and ends with status 1 at once.

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "SelfCheck/PackagedAppCheck.h"
#include "Shell/MainWindow.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ShellExtensions.h"

namespace {

constexpr int kStartDelayMs = 1000;

[[maybe_unused]] const bool kSelfCheckInstalled =
    mossbridge::ShellExtensions::addWindowStep([](mossbridge::MossbridgeApp& app, mossbridge::MainWindow& window) {
        if (!app.options().selfCheck) return;
        if (!mossbridge::PackagedAppCheck::outputFolder(QCoreApplication::arguments())) {
            std::fputs("The self-check needs a folder for its results: --check-package --check-output <folder>\n",
                       stderr);
            QTimer::singleShot(0, &window, [] { QCoreApplication::exit(1); });
            return;
        }
        mossbridge::LedgerRuntime* runtime = &app.runtime();
        QTimer::singleShot(kStartDelayMs, &window, [runtime] {
            const std::optional<bool> passed = mossbridge::PackagedAppCheck::run(*runtime);
            if (passed) QCoreApplication::exit(*passed ? 0 : 1);
        });
    });

}  // namespace
