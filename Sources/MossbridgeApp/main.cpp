// Mossbridge's entry point.

#include <time.h>

#include <cstdio>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include "Runtime/LedgerRuntime.h"
#include "Shell/LaunchOptions.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ShellExtensions.h"
#include "Shell/Termination.h"

namespace {

// Qt aborts when it cannot reach a display; say what to do instead.
bool hasDisplay() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// With MOSSBRIDGE_STARTUP_PROBE set (the start-up benchmark), standard error gets the moment the window is shown
// and the moment the household's data is shown with nothing left to do ("startup window|data <monotonic ns>"), and
// the application then quits.
void probeStartUp(mossbridge::MossbridgeApp& app) {
    auto stamp = [](const char* what) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "startup %s %lld\n", what,
                     static_cast<long long>(now.tv_sec) * 1'000'000'000LL + static_cast<long long>(now.tv_nsec));
        std::fflush(stderr);
    };
    QTimer::singleShot(0, [stamp] { stamp("window"); });
    // Two turns of the event loop after the screen was built: what it posted for itself has run.
    auto dataShown = [stamp] {
        QTimer::singleShot(0, [stamp] {
            QTimer::singleShot(0, [stamp] {
                stamp("data");
                QApplication::quit();
            });
        });
    };
    if (!app.runtime().isLoading()) {
        dataShown();
        return;
    }
    QObject::connect(&app.runtime(), &mossbridge::LedgerRuntime::loadingChanged, &app, [dataShown](bool loading) {
        if (!loading) dataShown();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication::setApplicationName("Mossbridge");
    QApplication::setApplicationVersion(QStringLiteral(MOSSBRIDGE_VERSION));

    // The arguments are read before the application object exists: "--help", "--version", a mistyped option and
    // a self-check without its "--check-output" folder are answered without a display, and without touching any
    // folder.
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    const mossbridge::LaunchOptions asked = mossbridge::LaunchOptions::parse(given);
    const QString program = given.isEmpty() ? QStringLiteral("mossbridge") : QFileInfo(given.constFirst()).fileName();
    if (!asked.error.isEmpty()) {
        const QString text = program + QStringLiteral(": ") + asked.error + QStringLiteral("\n\n") +
                             mossbridge::LaunchOptions::helpText(program);
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return 2;
    }
    if (asked.help || asked.version) {
        const QString text =
            asked.help ? mossbridge::LaunchOptions::helpText(program) : mossbridge::LaunchOptions::versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    if (!hasDisplay()) {
        // The self-check renders into files and the desktop icon command writes one: neither needs a screen.
        if (!asked.needsNoDisplay()) {
            std::fputs("There is no display here, so Mossbridge can't show its window; to run it headless, run its "
                       "self-check: mossbridge --check-package --check-output <folder>\n",
                       stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral(MOSSBRIDGE_DESKTOP_ID));

    const QStringList arguments = QApplication::arguments();
    if (std::optional<int> status = mossbridge::ShellExtensions::runEarlyCommands(arguments)) return *status;

    // Before the data folder exists, so that a termination at any point after it still cleans up.
    mossbridge::Termination::quitOnSignals(application);
    // The data file is opened and loaded on a worker thread while the window comes up.
    mossbridge::RuntimeOptions places;
    places.openInBackground = true;
    mossbridge::MossbridgeApp app(mossbridge::LaunchOptions::parse(arguments), places);
    QString refusal;
    if (!app.start(&refusal)) {
        std::fprintf(stderr, "%s\n", refusal.toUtf8().constData());
        // Headless runs (the offscreen platform) have no one to click the box away.
        if (QGuiApplication::platformName() != "offscreen") QMessageBox::critical(nullptr, "Mossbridge", refusal);
        return 1;
    }
    app.showWindow();
    if (qEnvironmentVariableIsSet("MOSSBRIDGE_STARTUP_PROBE")) probeStartUp(app);
    return QApplication::exec();
}
