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

QStringList candidates() {
    QStringList folders;
    QDir dir(QCoreApplication::applicationDirPath());
    while (true) {
        folders << dir.filePath(QStringLiteral("Resources")) << dir.filePath(QStringLiteral("share/mossbridge"));
        if (!dir.cdUp()) break;
    }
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
    QDir dir(QCoreApplication::applicationDirPath());
    while (true) {
        directories.emplace_back(dir.absolutePath().toStdString());
        directories.emplace_back(dir.filePath(QStringLiteral("share/mossbridge")).toStdString());
        if (!dir.cdUp()) break;
    }
    return directories;
}

void AppResources::configureMerchantIcons() { MerchantIconCatalog::setResourceSearchDirectories(searchDirectories()); }

}  // namespace mossbridge
