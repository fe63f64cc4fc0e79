/*
 * Installs a skin's icon as the user's own copy in the icon theme folder, or takes that copy away.
 * The launch argument passes from runCommand to runCommandFor, which turns it into a skin or no
 * skin, and then to show, which does the file work. The copy on disk and the settings key describe
 * the same state, so show changes the file first and the key after it.
 */
#include "Appearance/FinderIcon.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

#include "Appearance/AppResources.h"

namespace mossbridge {

namespace {

QString rawName(Skin skin) {
    const std::string_view raw = rawValue(skin);
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

// What the command accepts: every skin but the standard one, whose icon is the application's own and which
// "none" gives back.
QString choicesLine() {
    QStringList names;
    for (const Skin skin : allCases<Skin>()) {
        if (skin != Skins::standard) names << rawName(skin);
    }
    return QStringLiteral("Choose one of: %1, or none for the standard (%2) icon.")
        .arg(names.join(QStringLiteral(", ")), rawName(Skins::standard));
}

}  // namespace

QString FinderIcon::iconPath(Skin skin) {
    const QString folder = AppResources::directory();
    if (folder.isEmpty()) return {};
    const QString path = folder + QStringLiteral("/SkinIcons/icon-") + rawName(skin) + QStringLiteral(".png");
    return QFileInfo(path).isFile() ? path : QString();
}

QString FinderIcon::standardIconPath() {
    const QString folder = AppResources::directory();
    if (folder.isEmpty()) return {};
    const QString path = folder + QStringLiteral("/mossbridge.png");
    return QFileInfo(path).isFile() ? path : QString();
}

QString FinderIcon::customIconPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/icons/hicolor/256x256/apps/mossbridge.png");
}

bool FinderIcon::show(std::optional<Skin> skin, QSettings& defaults) {
    const QString target = customIconPath();
    const bool present = QFileInfo::exists(target);
    if (!skin) {
        // QFile::remove fails on a missing file, so it is tried only when the copy exists; asking
        // for none twice succeeds both times.
        if (present && !QFile::remove(target)) return false;
        defaults.remove(QString::fromLatin1(kShownKey));
        return true;
    }
    // The key alone is not enough: if the copy was deleted by hand, it must be written again.
    if (present && defaults.value(QString::fromLatin1(kShownKey)).toString() == rawName(*skin)) return true;
    const QString source = iconPath(*skin);
    if (source.isEmpty()) return false;
    const QImage image(source);
    if (image.isNull()) return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) return false;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure in any
    // of these steps leaves the earlier copy whole. The proportions are kept: a 512x256 image
    // becomes 256x128.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !image.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                  .save(&file, "PNG") ||
        !file.commit())
        return false;
    defaults.setValue(QString::fromLatin1(kShownKey), rawName(*skin));
    return true;
}

std::optional<int> FinderIcon::runCommand(const QStringList& arguments, const std::function<QSettings&()>& defaults) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--show-finder-icon"));
    // A flag given last, with no value after it, counts as not given.
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return runCommandFor(arguments.at(at + 1), defaults);
}

std::optional<int> FinderIcon::runCommandFor(const QString& value, const std::function<QSettings&()>& defaults) {
    std::optional<Skin> skin;
    if (value != QStringLiteral("none")) {
        skin = fromRawValue<Skin>(value.toStdString());
        // The standard skin's name is refused like an unknown one, with status 2.
        if (!skin || *skin == Skins::standard) {
            const QByteArray message = "Unknown skin " + value.toUtf8() + "\n" + choicesLine().toUtf8() + "\n";
            std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
            std::fflush(stderr);
            return 2;
        }
    }
    // The settings are fetched only here, so a refused value never asks for them.
    return show(skin, defaults()) ? 0 : 1;
}

}  // namespace mossbridge
