#pragma once

// The menu bar of the main window. Every command acts on the runtime, so a command and the sidebar change the
// same state.
//
//  File: "Open Demo Workspace"; "Import Bank Files…" (Ctrl+O); "Quit" (Ctrl+Q), which closes the window as its
//        close button does (it waits for the writes and asks before losing a change that couldn't be saved).
//  Edit: the undo item, "Undo Last Change" or "Undo <label of the newest change>" (Ctrl+Alt+Z), disabled while the
//        undo log is empty; while writes are in flight or waiting their turn it reads "Undo (Saving Changes…)" and
//        is disabled, since the newest change is not known until they have landed (an undo chosen then would
//        revert whichever change lands last, not the one it named); "Settings…" (Ctrl+,), which shows the
//        Settings section.
//  Go:   one item per section in sidebar order, Ctrl+1 … Ctrl+8 (Cash is Ctrl+8).
//  Help: "Check for Updates…", disabled while the update controller cannot check; "About Mossbridge".
//
// Titles and enabled states follow the runtime and the update controller as they change.

#include <map>

#include <QAction>
#include <QObject>

#include "Runtime/AppSection.h"

class QMainWindow;

namespace mossbridge {

class LedgerRuntime;
class UpdateController;

class AppMenus : public QObject {
    Q_OBJECT

public:
    AppMenus(LedgerRuntime& runtime, UpdateController& updates, QMainWindow& window);

    QAction* openDemoAction() const { return openDemo_; }
    QAction* importAction() const { return import_; }
    static constexpr const char* kUndoWhileSaving = "Undo (Saving Changes\u2026)";

    QAction* undoAction() const { return undo_; }
    QAction* settingsAction() const { return settings_; }
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    QAction* goAction(AppSection section) const { return go_.at(section); }

private:
    void refreshUndo();
    void refreshUpdates();

    LedgerRuntime& runtime_;
    UpdateController& updates_;
    QAction* openDemo_;
    QAction* import_;
    QAction* undo_;
    QAction* settings_;
    QAction* checkForUpdates_;
    std::map<AppSection, QAction*> go_;
};

}  // namespace mossbridge
