#pragma once

// The preference groups of the Settings screen: time zone, software updates, the model switches, report notes, and
// the data file with its backups.
//
// The screen (SettingsView.h) makes one `SettingsGroups` and asks it for a group when it builds a tab; the groups
// know nothing of the screen. They receive what they need when made: the runtime, the update controller (or none),
// the widget that owns them (it parents their panels and outlives their connections), the place where the shown
// tab keeps its way of catching up with the runtime (a group that needs one sets it), and how to ask for a
// restore, whose confirmation the screen holds.

#include <cstddef>
#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "Runtime/LedgerChange.h"
#include "Store/BackupManager.h"

class QGroupBox;
class QWidget;

namespace mossbridge {

class LedgerRuntime;
class UpdateController;

class SettingsGroups : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kArchiveFolderKey = "Mossbridge.archiveFolder";
    static constexpr int kBackupRowsShown = 12;

    using Refresh = std::function<void(const LedgerChange&)>;
    using RestoreRequest = std::function<void(const BackupManager::Info&)>;

    // `owner` is also the parent; `refreshContent` must outlive the groups.
    SettingsGroups(LedgerRuntime& runtime, UpdateController* updates, QWidget* owner, Refresh& refreshContent,
                   RestoreRequest requestRestore);

    // The groups; those that keep themselves up to date set the shown tab's refresh.
    QWidget* timeZoneSection();
    QWidget* buildUpdates();
    QWidget* buildIntelligence();
    QWidget* reportNotesSection();
    QWidget* dataSection();
    // Brings a tab holding the report-notes and data groups up to date.
    void refreshData(QWidget* content);

    // The archive folder as stored (empty: files stay where they are).
    QString archiveFolder() const;
    void setArchiveFolder(const QString& folder);

    // The report-notes count line.
    static QString noteCountLine(std::size_t count);
    // The known zone ids in the platform's order, and an id as an entry shows it.
    static QStringList knownZoneIDs();
    static QString zoneEntryText(const QString& zoneID);

private:
    void refresh(const LedgerChange& change);
    void showBackups(QWidget* list);
    // The busy line of a backup or restore in progress, and the buttons that wait for it.
    void showBackupWork(QWidget* content);
    void chooseArchiveFolder();
    void requestRestore(const BackupManager::Info& backup) { requestRestore_(backup); }

    LedgerRuntime& runtime_;
    QPointer<UpdateController> updates_;
    QWidget* owner_;
    Refresh& refreshContent_;
    RestoreRequest requestRestore_;
};

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1.ShowItems over D-Bus), or,
// when no file manager answers, opens its folder. Does not check that the file exists.
void revealInFileManager(const QString& filePath);

// A titled group box around `content`.
QGroupBox* settingsGroup(const QString& title, QWidget* content);

}  // namespace mossbridge
