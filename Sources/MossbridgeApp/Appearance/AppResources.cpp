#include "Appearance/AppResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "Appearance/MerchantIcons.h"

namespace mossbridge {

namespace {

QString& chosen() {
    static QString folder;
    return folder;
}

// The installed folder and the build tree's, in the order they are tried.
QStringList candidates() {
    const QDir programs(QCoreApplication::applicationDirPath());
    QStringList folders{QDir::cleanPath(programs.filePath(QStringLiteral("../share/mossbridge")))};
#if defined(MOSSBRIDGE_SOURCE_RESOURCES) && defined(MOSSBRIDGE_BUILD_TREE)
    // Only a program that still lies in its build folder uses the source tree: an installed copy must find its
    // own artwork, or its self-check would pass on files the package does not hold.
    const QString buildTree = QDir(QStringLiteral(MOSSBRIDGE_BUILD_TREE)).canonicalPath();
    const QString here = QDir(QCoreApplication::applicationDirPath()).canonicalPath();
    if (!buildTree.isEmpty() && (here == buildTree || here.startsWith(buildTree + QLatin1Char('/'))))
        folders << QStringLiteral(MOSSBRIDGE_SOURCE_RESOURCES);
#endif
    return folders;
}

}  // namespace

QString AppResources::directory() {
    if (!chosen().isEmpty()) return chosen();
    if (const QString given = qEnvironmentVariable("MOSSBRIDGE_RESOURCES"); !given.isEmpty()) return given;
    for (const QString& folder : candidates()) {
        if (QFileInfo(folder + QStringLiteral("/SkinIcons")).isDir()) return folder;
    }
    return {};
}

void AppResources::setDirectory(const QString& folder) { chosen() = folder; }

std::vector<std::filesystem::path> AppResources::searchDirectories() {
    std::vector<std::filesystem::path> directories;
    if (const QString folder = directory(); !folder.isEmpty()) directories.emplace_back(folder.toStdString());
    for (const QString& folder : candidates()) directories.emplace_back(folder.toStdString());
    return directories;
}

void AppResources::configureMerchantIcons() { MerchantIconCatalog::setResourceSearchDirectories(searchDirectories()); }

}  // namespace mossbridge
