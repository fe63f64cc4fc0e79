#pragma once

// The Settings screen: one page with a row of six tabs.
//
// What it keeps true:
//  1. Everything it changes in the household or the ledger's settings record is one ledger edit: one engine call,
//     queued through `LedgerRuntime::edit` and run over the ledger as the writes before it left it. A failed save
//     leaves the runtime's ledger as it was, and the control that asked for it shows what is stored again; the
//     runtime shows the error, naming the change.
//  2. Preferences of this computer (the model switches, the archive folder) are read and written only through
//     `LedgerRuntime::defaults()`, so a demo workspace never touches the user's own settings file.
//  3. The shown tab is built when it is chosen and then updated in place after every load and save (and after
//     the update controller's and the model's news), from what `LedgerRuntime::lastChange` names: it never shows a
//     value the runtime does not hold, and it keeps what the user is doing — typed text, open details and rename
//     fields, the focused control and the page's scroll position. Open sheets are separate windows. The control
//     in use keeps its place on screen while what lies around it changes size (`FieldPlace`).
//  4. A backup chosen for restore is held only while its confirmation is open; however it closes, none is pending.
//  5. The row of tabs is one Tab stop, the chosen tab; Left and Right choose the tab beside it.
//
// The update controller is optional: without one (no window yet, or tests) the Updates tab shows the state of a
// controller that started no updater, which is this platform's state anyway.

#include <functional>
#include <optional>

#include <QButtonGroup>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "Records/HouseholdModels.h"
#include "Runtime/LedgerChange.h"
#include "Settings/SettingsGroups.h"
#include "Store/BackupManager.h"

class QGroupBox;
class QVBoxLayout;

namespace mossbridge {

class LedgerRuntime;
class Page;
class UpdateController;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kArchiveFolderKey = SettingsGroups::kArchiveFolderKey;
    static constexpr int kBackupRowsShown = SettingsGroups::kBackupRowsShown;

    // The tab titles, in the picker's order.
    static const QStringList& tabTitles();

    SettingsView(LedgerRuntime& runtime, UpdateController* updates, QWidget* parent = nullptr);

    LedgerRuntime& runtime() const { return runtime_; }
    Page* page() const { return page_; }
    const QString& settingsTab() const { return settingsTab_; }
    // Chooses a tab by its title; any other text shows the General content.
    void setSettingsTab(const QString& title);

    // The backup waiting for its restore confirmation, if any.
    const std::optional<BackupManager::Info>& backupToRestore() const { return backupToRestore_; }
    // Asks to restore `backup`: holds it and opens the confirmation (window-modal; `restoreConfirmation()`).
    void requestRestore(const BackupManager::Info& backup);
    QMessageBox* restoreConfirmation() const { return restoreBox_; }

    // The category waiting in its deletion sheet, if any; asking opens the sheet (`deleteSheet()`).
    const std::optional<LedgerCategory>& categoryToDelete() const { return categoryToDelete_; }
    void requestCategoryDeletion(const LedgerCategory& category);
    QDialog* deleteSheet() const { return deleteSheet_; }

    // The archive folder as stored (empty: files stay where they are).
    QString archiveFolder() const;
    void setArchiveFolder(const QString& folder);

    // The update controller the shell made; `setSharedUpdateController` is called once the window exists.
    static UpdateController* sharedUpdateController();
    static void setSharedUpdateController(UpdateController* controller);

    // Text helpers shared by the tabs (and read by the tests).
    // The report-notes count line.
    static QString noteCountLine(std::size_t count) { return SettingsGroups::noteCountLine(count); }
    // The known zone ids in the platform's order, and an id as an entry shows it.
    static QStringList knownZoneIDs() { return SettingsGroups::knownZoneIDs(); }
    static QString zoneEntryText(const QString& zoneID) { return SettingsGroups::zoneEntryText(zoneID); }

    // The content of the shown tab, and its way of catching up with the runtime.
    QWidget* content() const { return content_; }

private:
    // Marks the segment of `title` as chosen and makes it the strip's Tab stop.
    void chooseSegment(const QString& title);
    // Builds the chosen tab's content in place of the old one.
    void showTab();
    // Brings the shown tab up to date with the runtime (what `change` names).
    void refresh(const LedgerChange& change);
    QWidget* buildGeneral();
    QWidget* buildHousehold();
    QWidget* buildCategories();
    QWidget* buildData();
    void restoreClosed(bool confirmed);

    LedgerRuntime& runtime_;
    QPointer<UpdateController> updates_;
    Page* page_;
    QButtonGroup* tabs_;
    QVBoxLayout* contentHolder_;
    QPointer<QWidget> content_;
    // Set by the builder of the shown tab.
    std::function<void(const LedgerChange&)> refreshContent_;
    SettingsGroups* groups_;
    QString settingsTab_;
    std::optional<BackupManager::Info> backupToRestore_;
    QPointer<QMessageBox> restoreBox_;
    std::optional<LedgerCategory> categoryToDelete_;
    QPointer<QDialog> deleteSheet_;
};

}  // namespace mossbridge
