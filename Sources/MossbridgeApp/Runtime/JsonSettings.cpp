/*
 * Gives QSettings a JSON file as its storage: readJson fills the settings map from one top-level
 * object and writeJson turns the map back into one. openJsonSettings attaches that pair through
 * the registered format, and boolSetting then relies on the value types the JSON kept.
 */
#include "Runtime/JsonSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

namespace mossbridge {

namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    // An empty or blank file reads as no settings; the parser would reject it as invalid JSON.
    if (bytes.trimmed().isEmpty()) return true;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

}  // namespace

QSettings::Format jsonSettingsFormat() {
    static const QSettings::Format format = QSettings::registerFormat("json", readJson, writeJson);
    return format;
}

std::unique_ptr<QSettings> openJsonSettings(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return std::make_unique<QSettings>(path, jsonSettingsFormat());
}

QString standardSettingsFile(bool demo) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Mossbridge";
    return folder + (demo ? "/Mossbridge.Demo.json" : "/Mossbridge.json");
}

bool boolSetting(const QSettings& settings, const QString& key, bool fallback) {
    const QVariant value = settings.value(key);
    // The stored type is tested because toBool() converts: the text "true" or the number 1 would
    // come back as true, but here both give the fallback, as does a missing key's invalid
    // QVariant.
    if (value.typeId() != QMetaType::Bool) return fallback;
    return value.toBool();
}

}  // namespace mossbridge
