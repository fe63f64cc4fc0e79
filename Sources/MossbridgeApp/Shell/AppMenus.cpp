/*
 * Builds the main window's menus and ties their items to the runtime and the update controller.
 * Choosing an item mostly sets state or starts work there, and screens react to that state. In the
 * other direction, signals from both lead to two refresh methods that read the current state
 * afresh and set the text and enabled state of the undo and update items.
 */
#include "Shell/AppMenus.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

#include "Appearance/LiteralText.h"
#include "Runtime/LedgerRuntime.h"
#include "Updates/UpdateController.h"

namespace mossbridge {

namespace {

// A menu item reads "&" as its mnemonic; a title that holds one ("Rules & Merchants", a merchant in an undo
// label) shows it as written.
QString literal(QString text) { return literalText(std::move(text)); }

}  // namespace

// The window owns this object, while the runtime and the controller are kept as references and
// must outlive it.
AppMenus::AppMenus(LedgerRuntime& runtime, UpdateController& updates, QMainWindow& window)
    : QObject(&window), runtime_(runtime), updates_(updates) {
    QMenuBar* bar = window.menuBar();

    QMenu* file = bar->addMenu("&File");
    openDemo_ = file->addAction("Open Demo Workspace");
    connect(openDemo_, &QAction::triggered, this, [] { LedgerRuntime::openDemoWindow(); });
    file->addSeparator();
    import_ = file->addAction("Import Bank Files…");
    import_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(import_, &QAction::triggered, this, [this] {
        // The section is switched before the picker is requested, so whatever answers the request
        // finds the import section already chosen.
        runtime_.setSection(AppSection::importFiles);
        runtime_.setRequestFilePicker(true);
    });
    file->addSeparator();
    QAction* quit = file->addAction("Quit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, &window, &QMainWindow::close);

    QMenu* edit = bar->addMenu("&Edit");
    undo_ = edit->addAction("Undo Last Change");
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
    connect(undo_, &QAction::triggered, this, [this] {
        // Checked again at the moment of the command: the item is disabled through a signal, and a
        // save could have begun before that signal was handled.
        if (!runtime_.isSaving()) runtime_.undoLastChange();
    });
    edit->addSeparator();
    settings_ = edit->addAction("Settings…");
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings_->setMenuRole(QAction::PreferencesRole);
    connect(settings_, &QAction::triggered, this, [this] { runtime_.setSection(AppSection::settings); });

    QMenu* go = bar->addMenu("&Go");
    for (AppSection section : kAllSections) {
        QAction* action = go->addAction(literal(label(section)));
        // Adds the section's number to the key code of 0, so 8 gives Ctrl+8. This works for the
        // single digits 0 to 9.
        action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + goMenuKey(section))));
        connect(action, &QAction::triggered, this, [this, section] { runtime_.setSection(section); });
        // goAction looks sections up with at(), which throws for one that is not in kAllSections.
        go_[section] = action;
    }

    QMenu* help = bar->addMenu("&Help");
    checkForUpdates_ = help->addAction("Check for Updates…");
    connect(checkForUpdates_, &QAction::triggered, this, [this] { updates_.checkForUpdates(); });
    QAction* about = help->addAction("About Mossbridge");
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, &window, [&window] {
        QMessageBox::about(&window, "About Mossbridge",
                           "Mossbridge " + QApplication::applicationVersion() +
                               "\nA private household budgeting ledger. Your financial data stays on this computer.");
    });

    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &AppMenus::refreshUndo);
    connect(&runtime_, &LedgerRuntime::savingChanged, this, &AppMenus::refreshUndo);
    connect(&updates_, &UpdateController::mirrorsChanged, this, &AppMenus::refreshUpdates);
    // The signals report later changes, so both items are set once here for the state at start.
    refreshUndo();
    refreshUpdates();
}

// Saving is tested first, so the undo label is not read while the newest change is still
// unsettled. Otherwise the label decides both text and state: "Rules & Merchants" is stored in the
// item as "Undo Rules && Merchants" and shown with one "&", and no label gives the plain text,
// disabled.
void AppMenus::refreshUndo() {
    if (runtime_.isSaving()) {
        undo_->setText(QString::fromUtf8(kUndoWhileSaving));
        undo_->setEnabled(false);
        return;
    }
    const std::optional<std::string> label = runtime_.ledger().undoLabel();
    undo_->setText(label ? "Undo " + literal(QString::fromStdString(*label)) : QString("Undo Last Change"));
    undo_->setEnabled(label.has_value());
}

void AppMenus::refreshUpdates() { checkForUpdates_->setEnabled(updates_.canCheckForUpdates()); }

}  // namespace mossbridge
