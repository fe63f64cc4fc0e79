// Starts the self-check a second after the window shows, when the launch asked for it ("--check-package").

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
        mossbridge::LedgerRuntime* runtime = &app.runtime();
        QTimer::singleShot(kStartDelayMs, &window, [runtime] { mossbridge::PackagedAppCheck::run(*runtime); });
    });

}  // namespace
