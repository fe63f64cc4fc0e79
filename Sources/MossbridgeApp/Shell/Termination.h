#pragma once

// A session that ends sends SIGTERM (or SIGINT from a terminal): the application then leaves as "Quit" does, so
// that the demo workspace's folder is removed and the lock released, and asks nothing.
//
// What it keeps true:
//  1. The signal handler only writes to a socket; the event loop does the rest, once for each signal.
//  2. A sheet left open does not hold the quit back. A sheet closes only by its own buttons, which no one is there to
//     press: it is closed as Cancel would close it, and nothing it holds is saved, as nothing is saved at quit that
//     was not asked for. A write already asked for is still made before the window closes.

class QApplication;

namespace mossbridge::Termination {

// Installs the handlers of SIGTERM and SIGINT for `application`; once per process.
void quitOnSignals(QApplication& application);

}  // namespace mossbridge::Termination
