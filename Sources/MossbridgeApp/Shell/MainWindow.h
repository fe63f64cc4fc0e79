#pragma once

// The application's one window: the sidebar beside the detail pane, the message bar at the top of the detail pane
// (in its own room: the screen below starts under it, so no control of the screen is ever covered by it), and the
// menu bar.
//
// The window keeps no state of its own: the detail pane shows the screen of the runtime's section (only that one:
// other screens are built when visited), built anew from the screen registry each time the section changes, so a screen's own state (search text, selections, open
// sheets) does not survive a visit elsewhere. The status text is cleared five seconds after it was set; setting the
// same text again does not restart that time, and a new text gets its own five seconds. While the runtime is still
// loading the data file the window is already up with its sidebar, and the detail pane shows a quiet loading line;
// the section's screen is built once the ledger has been handed over.

#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

#include "Runtime/AppSection.h"

namespace mossbridge {

class AppMenus;
class LedgerRuntime;
class MessageBarColumn;
class Sidebar;
class UpdateController;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kStatusLifetimeMs = 5000;

    MainWindow(LedgerRuntime& runtime, UpdateController& updates, QWidget* parent = nullptr);

    LedgerRuntime& runtime() const { return runtime_; }
    Sidebar* sidebar() const { return sidebar_; }
    AppMenus* menus() const { return menus_; }
    MessageBarColumn* messageBars() const { return messageBars_; }
    // The screen the detail pane shows now.
    QWidget* currentScreen() const { return screen_; }
    // How long a status text stays; tests shorten it.
    void setStatusLifetimeMs(int milliseconds) { statusTimer_.setInterval(milliseconds); }

protected:
    // Closing while writes are queued or in flight keeps the window, says "Saving…" and closes once the last
    // of them answered: nothing the user saw accepted is lost at exit. When any of them failed meanwhile (an error
    // text was set while the window waited), the window stays open with the failure in the error bar; closing
    // again asks anew.
    void closeEvent(QCloseEvent* event) override;

private:
    void showSection(AppSection section);
    void statusChanged(const QString& text);
    // The writes the window waited for have answered: it closes, or stays open to show what failed.
    void finishClosing();

    LedgerRuntime& runtime_;
    QSplitter* splitter_;
    Sidebar* sidebar_;
    QWidget* detail_;
    QPointer<QWidget> screen_;
    MessageBarColumn* messageBars_;
    AppMenus* menus_;
    QTimer statusTimer_;
    // The user closed the window while writes were pending: it closes once they have answered.
    bool closeWhenSaved_ = false;
    // An error text was set while the window waited to close.
    bool failedWhileClosing_ = false;
};

}  // namespace mossbridge
