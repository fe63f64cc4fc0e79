#pragma once

// The one save panel of every export (CSV, PDF, layouts).
//
// The panel suggests a name and keeps to one kind of file: a name typed without a suffix gets the kind's suffix
// (".csv", ".pdf", ".json"), and a name that already ends in it (in any letter case) is left as typed.

#include <QString>

class QWidget;

namespace mossbridge::SaveDialog {

// Asks where to save; empty when the user cancelled. `suffix` is given without its dot ("csv").
QString choose(QWidget* parent, const QString& title, const QString& suggestedName, const QString& nameFilter,
               const QString& suffix);
// `path` with ".<suffix>" added when its file name does not end in it.
QString withSuffix(const QString& path, const QString& suffix);

}  // namespace mossbridge::SaveDialog
