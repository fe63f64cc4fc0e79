#pragma once

// User defaults kept as a JSON file.
//
// The settings keep Booleans, numbers and texts apart (a switch stored as `true` is not the text "true"), which
// an INI file would blur; so QSettings gets a JSON format of its own. Keys are stored flat, exactly as the
// application names them ("Mossbridge.aiEnabled"), and the file is written with sorted keys.

#include <memory>

#include <QSettings>
#include <QString>

namespace mossbridge {

// The registered JSON format; registering happens once per process, on first use.
QSettings::Format jsonSettingsFormat();

// Settings over the JSON file at `path` (created on first write, with its folder).
std::unique_ptr<QSettings> openJsonSettings(const QString& path);

// "<config folder>/Mossbridge/Mossbridge.json", or "Mossbridge.Demo.json" for the demo workspace's suite.
QString standardSettingsFile(bool demo);

// The Boolean stored under `key`; `fallback` when missing or not a Boolean.
bool boolSetting(const QSettings& settings, const QString& key, bool fallback);

}  // namespace mossbridge
