#pragma once

// Whether the desktop prefers dark colours, for the "Follow system" appearance.
//
// Qt 6.4 has no colour-scheme API, so this asks the freedesktop settings portal
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 no preference) with a short time-out, and when the
// portal is missing, slow or has no preference, judges the palette the platform gave the application before any
// skin was applied: dark when its window colour is darker than its text.

#include <optional>

#include <QObject>
#include <QDBusVariant>
#include <QPalette>

namespace mossbridge {

class SystemColorScheme : public QObject {
    Q_OBJECT

public:
    // The portal's answer: dark, light, or absent (no portal, no answer in time, or no preference).
    static std::optional<bool> portalPrefersDark(int timeoutMilliseconds = 250);
    // The lightness test on a palette.
    static bool paletteIsDark(const QPalette& palette);
    // Remembers the platform's own palette; call once before the application's palette is replaced.
    static void rememberPlatformPalette();
    // The portal's answer, else the remembered platform palette's lightness.
    static bool prefersDark();

    // One watcher per process: tells when the desktop's colour scheme changes (when the portal reports it).
    static SystemColorScheme& watcher();

signals:
    void changed();

private:
    SystemColorScheme();
private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace mossbridge
