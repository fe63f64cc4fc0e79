#pragma once

// Pictures that tests take of the screens, to look at. They are saved only when MOSSBRIDGE_SCREENSHOTS names a
// folder, and only under it: a test run that does not ask for pictures writes none, and no test writes outside the
// temporary folders it makes.

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace mossbridge::testing {

// "$MOSSBRIDGE_SCREENSHOTS/<subfolder>", made when missing; empty when pictures are not asked for.
inline QString pictureFolder(const QString& subfolder = {}) {
    const QString root = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOTS");
    if (root.isEmpty()) return {};
    const QString folder = subfolder.isEmpty() ? root : root + QLatin1Char('/') + subfolder;
    QDir().mkpath(folder);
    return folder;
}

// Saves `picture` as "<pictureFolder(subfolder)>/<name>.png" when pictures are asked for. False only when a picture
// asked for could not be saved.
inline bool savePicture(const QImage& picture, const QString& name, const QString& subfolder = {}) {
    const QString folder = pictureFolder(subfolder);
    if (folder.isEmpty()) return true;
    return !picture.isNull() && picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline bool savePicture(const QPixmap& picture, const QString& name, const QString& subfolder = {}) {
    if (pictureFolder(subfolder).isEmpty()) return true;
    return savePicture(picture.toImage(), name, subfolder);
}

// A picture of `widget` as it is drawn now; grabbed only when pictures are asked for.
inline bool savePicture(QWidget& widget, const QString& name, const QString& subfolder = {}) {
    if (pictureFolder(subfolder).isEmpty()) return true;
    return savePicture(widget.grab(), name, subfolder);
}

}  // namespace mossbridge::testing
