/*
 * Runs a window-modal save panel and returns the chosen path with its suffix made sure of. The
 * folder to open in is read under a key made from the suffix, and the folder of an accepted choice
 * is written back under that same key, so the two steps meet through the settings object passed
 * in.
 */
#include "Controls/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace mossbridge::SaveDialog {

QString withSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty()) return path;
    const QString ending = QLatin1Char('.') + suffix;
    // With suffix "csv", "may.CSV" stays as it is and "may.v2" becomes "may.v2.csv": a different
    // ending is added to, not replaced.
    if (QFileInfo(path).fileName().endsWith(ending, Qt::CaseInsensitive)) return path;
    return path + ending;
}

QString folderKey(const QString& suffix) {
    // Lower-cased, so "CSV" and "csv" share one remembered folder.
    return QStringLiteral("Mossbridge.lastSaveFolder.") + (suffix.isEmpty() ? QStringLiteral("any") : suffix.toLower());
}

QString startFolder(const QSettings& remembered, const QString& suffix) {
    return rememberedFolder(remembered, folderKey(suffix));
}

QString rememberedFolder(const QSettings& remembered, const QString& key) {
    const QVariant last = remembered.value(key);
    if (last.typeId() == QMetaType::QString && !last.toString().isEmpty() && QFileInfo(last.toString()).isDir()) {
        return last.toString();
    }
    // Without a user-dirs entry Qt names ~/Documents whether or not it exists.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString choose(QWidget* parent, QSettings& remembered, const QString& title, const QString& suggestedName,
               const QString& nameFilter, const QString& suffix) {
    QFileDialog panel(parent, title, QDir(startFolder(remembered, suffix)).filePath(suggestedName), nameFilter);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setDefaultSuffix(suffix);
    panel.setWindowModality(Qt::WindowModal);
    // Returning here on a cancel leaves the remembered folder as it was.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    // A native panel may hand back the name as typed: the suffix is made sure of here too.
    const QString path = withSuffix(panel.selectedFiles().constFirst(), suffix);
    remembered.setValue(folderKey(suffix), QFileInfo(path).absolutePath());
    // Written out now rather than at some later turn of the event loop.
    remembered.sync();
    return path;
}

}  // namespace mossbridge::SaveDialog
