#pragma once

// The one save panel of every export (CSV, PDF, layouts).
//
// The panel suggests a name and keeps to one kind of file: a name typed without a suffix gets the kind's suffix
// (".csv", ".pdf", ".json"), and a name that already ends in it (in any letter case) is left as typed.
//
// It opens in the folder the user last saved that kind of file to, remembered in the settings it is given (the
// runtime's, so the demo workspace remembers apart from the user); else in the Documents folder; else in the
// home folder. A remembered folder that no longer exists is passed over. Open panels that remember their folder
// (the Import screen's) start by the same rule, under a key of their own.

#include <QString>

class QSettings;
class QWidget;

namespace mossbridge::SaveDialog {

// Asks where to save; empty when the user cancelled. `suffix` is given without its dot ("csv"). The chosen
// file's folder is remembered in `remembered` for the next panel of the same kind.
QString choose(QWidget* parent, QSettings& remembered, const QString& title, const QString& suggestedName,
               const QString& nameFilter, const QString& suffix);
// `path` with ".<suffix>" added when its file name does not end in it.
QString withSuffix(const QString& path, const QString& suffix);

// The folder a panel for files ending in `suffix` opens in.
QString startFolder(const QSettings& remembered, const QString& suffix);
// The folder kept under `key` while it exists, else Documents when it exists, else home.
QString rememberedFolder(const QSettings& remembered, const QString& key);
// The settings key under which the last folder for `suffix` is kept.
QString folderKey(const QString& suffix);

}  // namespace mossbridge::SaveDialog
