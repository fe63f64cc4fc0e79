// Mossbridge's entry point.

#include <cstdio>

#include <QApplication>
#include <QMessageBox>

#include "Shell/LaunchOptions.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ShellExtensions.h"

namespace {

// Qt aborts when it cannot reach a display; say what to do instead.
bool hasDisplay() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!hasDisplay()) {
        std::fputs("Mossbridge needs a desktop to show its window; without one, run its self-check headless with "
                   "\"--check-package --check-output <folder>\".\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Mossbridge");
    QApplication::setApplicationVersion(QStringLiteral(MOSSBRIDGE_VERSION));
    QApplication::setDesktopFileName("mossbridge");

    const QStringList arguments = QApplication::arguments();
    if (std::optional<int> status = mossbridge::ShellExtensions::runEarlyCommands(arguments)) return *status;

    mossbridge::MossbridgeApp app(mossbridge::LaunchOptions::parse(arguments));
    QString refusal;
    if (!app.start(&refusal)) {
        std::fprintf(stderr, "%s\n", refusal.toUtf8().constData());
        QMessageBox::critical(nullptr, "Mossbridge", refusal);
        return 1;
    }
    app.showWindow();
    return QApplication::exec();
}
