#pragma once

// Shared by the appearance tests: settings that keep each value's type and live in memory, and a clean skin
// store over them.

#include <map>
#include <memory>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "Appearance/SkinStore.h"

namespace mossbridge::AppearanceTest {

inline std::map<QString, QSettings::SettingsMap>& memoryFiles() {
    static std::map<QString, QSettings::SettingsMap> files;
    return files;
}

inline bool readMemory(QIODevice& device, QSettings::SettingsMap& map) {
    auto* file = qobject_cast<QFile*>(&device);
    if (file) map = memoryFiles()[file->fileName()];
    return true;
}

inline bool writeMemory(QIODevice& device, const QSettings::SettingsMap& map) {
    auto* file = qobject_cast<QFile*>(&device);
    if (file) memoryFiles()[file->fileName()] = map;
    return true;
}

// Settings in memory under a name; values keep their types (a Boolean stays a Boolean).
inline std::unique_ptr<QSettings> memorySettings(const QString& name) {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("memory"), readMemory, writeMemory);
    return std::make_unique<QSettings>(QDir::temp().filePath(QStringLiteral("mossbridge-test-") + name + QStringLiteral(".memory")),
                                       format);
}

// Installs a new shared store over `settings` and applies its appearance.
inline SkinStore& installStore(QSettings& settings, bool managesFinderIcon = false) {
    SkinStore::setShared(std::make_unique<SkinStore>(settings, managesFinderIcon));
    SkinStore::shared().applyAppearance();
    return SkinStore::shared();
}

}  // namespace mossbridge::AppearanceTest
