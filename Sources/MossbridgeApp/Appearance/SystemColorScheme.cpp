/*
 * Works out whether the desktop is dark, first by a blocking D-Bus question to the settings portal
 * and then by the lightness of the platform's palette. That palette is kept in process-wide state,
 * and has to be captured before a skin replaces the application's palette. A single watcher object
 * listens to the portal's change signal and passes on the changes that concern the colour scheme.
 */
#include "Appearance/SystemColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

namespace mossbridge {

namespace {

const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Settings";
const char* const kGroup = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";

// Anything but 1 or 2, including a value that is no number, gives no answer, so the caller falls
// back to the palette.
std::optional<bool> fromSchemeValue(QVariant value) {
    // The portal wraps the value in one or two variants depending on its version.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == 1) return true;
    if (scheme == 2) return false;
    return std::nullopt;
}

QPalette& platformPalette() {
    static QPalette palette;
    return palette;
}

bool& platformPaletteKnown() {
    static bool known = false;
    return known;
}

}  // namespace

// The time-out applies to each call. When ReadOne fails and Read is tried too, the caller can be
// blocked for twice as long, 500 ms at the default.
std::optional<bool> SystemColorScheme::portalPrefersDark(int timeoutMilliseconds) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "ReadOne");
    call << QString::fromLatin1(kGroup) << QString::fromLatin1(kKey);
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Older portals know only Read.
        QDBusMessage older = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Read");
        older << QString::fromLatin1(kGroup) << QString::fromLatin1(kKey);
        reply = bus.call(older, QDBus::Block, timeoutMilliseconds);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    }
    return fromSchemeValue(reply.arguments().constFirst());
}

// Equal lightness counts as light.
bool SystemColorScheme::paletteIsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

void SystemColorScheme::rememberPlatformPalette() {
    // The first capture wins. By a later call the application's palette may be a skin's, which
    // would make the answer echo the skin.
    if (platformPaletteKnown()) return;
    platformPalette() = QGuiApplication::palette();
    platformPaletteKnown() = true;
}

bool SystemColorScheme::prefersDark() {
    if (const auto portal = portalPrefersDark()) return *portal;
    rememberPlatformPalette();
    return paletteIsDark(platformPalette());
}

SystemColorScheme& SystemColorScheme::watcher() {
    // Never deleted, so no destructor runs while the process is shutting down.
    static SystemColorScheme* instance = new SystemColorScheme();
    return *instance;
}

SystemColorScheme::SystemColorScheme() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the watcher still exists, but never emits changed().
    if (bus.isConnected())
        bus.connect(kService, kPath, kInterface, "SettingChanged", this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void SystemColorScheme::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant&) {
    // The signal carries no value; a listener has to ask prefersDark() again.
    if (group == QLatin1String(kGroup) && key == QLatin1String(kKey)) emit changed();
}

}  // namespace mossbridge
