#include "Appearance/SaveDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace mossbridge::SaveDialog {

QString withSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty()) return path;
    const QString ending = QLatin1Char('.') + suffix;
    if (QFileInfo(path).fileName().endsWith(ending, Qt::CaseInsensitive)) return path;
    return path + ending;
}

QString choose(QWidget* parent, const QString& title, const QString& suggestedName, const QString& nameFilter,
               const QString& suffix) {
    QFileDialog panel(parent, title, suggestedName, nameFilter);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setDefaultSuffix(suffix);
    panel.setWindowModality(Qt::WindowModal);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return {};
    // A native panel may hand back the name as typed: the suffix is made sure of here too.
    return withSuffix(panel.selectedFiles().constFirst(), suffix);
}

}  // namespace mossbridge::SaveDialog
