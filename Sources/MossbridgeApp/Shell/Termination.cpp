#include "Shell/Termination.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

namespace mossbridge::Termination {

namespace {

// [0] is written by the handler, [1] read by the event loop.
int gQuitPipe[2] = {-1, -1};

void askToQuit(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gQuitPipe[0], &byte, 1);
}

void quitNow() {
    // What the handler wrote is read: a byte left in the socket would wake the loop again at once, for ever.
    char bytes[16];
    while (::recv(gQuitPipe[1], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* sheet = qobject_cast<QDialog*>(widget); sheet && sheet->isVisible()) sheet->done(QDialog::Rejected);
    }
    QApplication::quit();
}

}  // namespace

void quitOnSignals(QApplication& application) {
    if (gQuitPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gQuitPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gQuitPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] { quitNow(); });
    struct sigaction action {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace mossbridge::Termination
