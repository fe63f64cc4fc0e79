#pragma once

// The application's one window: the sidebar beside the detail pane, the error bar at the top of the detail pane
// (in its own room: the screen below starts under it, so no control of the screen is ever covered by it), the
// status strip at its foot (always there, so a confirmation that comes and goes moves nothing), and the menu bar.
//
// The window keeps no state of its own: the detail pane shows the screen of the runtime's section (only that one:
// other screens are built when visited), built anew from the screen registry each time the section changes, so a
// screen's own state (search text, selections, open sheets) does not survive a visit elsewhere. A confirmation in
// the status strip is cleared five seconds after it shows; a new text set meanwhile gets its own five seconds, while
// the text shown set again keeps the time it has. A waiting notice has no time: "Saving…" while the window waits to
// close holds the strip until it closes, and a restore waiting its turn says so until it starts. While the runtime
// is still loading the data file the window is already up with its sidebar, and the detail pane shows a quiet
// loading line; the section's screen is built once the ledger has been handed over.

#include <QMainWindow>
#include <QMessageBox>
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
    // The question asked before closing with changes not saved, while it is open; null otherwise.
    QMessageBox* quitQuestion() const { return quitQuestion_; }
    // The question's words for `count` changes not saved.
    static QString unsavedQuestionText(int count);
    static QString unsavedQuestionDetail(int count);

protected:
    // One rule for every way the window is closed (its close button, "Quit", Ctrl+Q):
    //  1. While writes are queued or in flight, the window stays, says "Saving…" and decides once the last of them
    //     answered (and whatever their `done` queued in turn): nothing the user saw accepted is lost at exit.
    //  2. Then, while any change is still named in the error bar as not saved (`unsavedChangeCount`, a failure from
    //     before the close or from the wait; a retry that saved is no longer one), the window stays open and asks,
    //     naming how many: "Keep Open" (the default, also Return and Escape) or "Quit Anyway", which closes
    //     unless more failed meanwhile.
    //  3. Otherwise it closes.
    // When the application itself is quitting (the session ends, SIGTERM), no question can be asked: the window
    // still waits for the writes, then closes whatever their outcome, and the changes not saved are named on stderr.
    void closeEvent(QCloseEvent* event) override;
    // Notes the application's own quit, which closes the window without asking.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSection(AppSection section);
    void statusChanged(const QString& text);
    // Starts the confirmation's five seconds once it shows.
    void timeConfirmation();
    // The writes the window waited for have answered: it closes, or asks about what failed.
    void finishClosing();
    void askBeforeClosing(int unsaved);

    LedgerRuntime& runtime_;
    QSplitter* splitter_;
    Sidebar* sidebar_;
    QWidget* detail_;
    QPointer<QWidget> screen_;
    MessageBarColumn* messageBars_;
    AppMenus* menus_;
    QTimer statusTimer_;
    // A confirmation was set and its time has not started yet (a waiting notice holds the strip over it).
    bool confirmationToTime_ = false;
    // The confirmation the timer times now.
    QString timedConfirmation_;
    // The user closed the window while writes were pending: it decides once they have answered.
    bool closeWhenSaved_ = false;
    // The application is quitting: the window closes once nothing is saving, without a question (see below).
    bool terminating_ = false;
    // The unsaved changes the user chose to quit without ("Quit Anyway"); more than these asks again.
    int lossAccepted_ = 0;
    QPointer<QMessageBox> quitQuestion_;
};

}  // namespace mossbridge
