#pragma once

// The application's icon in the desktop's menus and file manager ("--show-finder-icon <skin|none>").
//
// The desktop entry names the icon "mossbridge"; a copy of a skin's icon in the user's own icon theme folder
// ($XDG_DATA_HOME/icons/hicolor/256x256/apps/mossbridge.png) takes the place of the installed one, and removing
// that copy gives the installed icon back.
//
// What it keeps true:
//  1. The key "Mossbridge.appearance.finderIconShown.v1" names the skin whose icon the copy shows, and follows
//     the outcome: it is written only after the copy was written, and removed only once the copy is gone (or was
//     never there). A refused write or removal leaves both as they were.
//  2. Asking again for the skin already shown, with the copy still in place, touches nothing.
//  3. The launch command uses the user's own settings, never the demo workspace's.

#include <functional>
#include <optional>

#include <QSettings>
#include <QString>
#include <QStringList>

#include "Appearance/Skins.h"

namespace mossbridge::FinderIcon {

inline constexpr const char* kShownKey = "Mossbridge.appearance.finderIconShown.v1";

// The skin's icon among the application's resources ("SkinIcons/icon-<skin>.png"), or empty when missing.
QString iconPath(Skin skin);
// The application's own icon, which stands for forest.
QString standardIconPath();
// Where the desktop's custom icon goes.
QString customIconPath();
// Sets the custom icon to the skin's icon, or removes it for none; true on success.
bool show(std::optional<Skin> skin, QSettings& defaults);

// The launch command: absent when the arguments do not ask for it (or name no value), else the process's exit
// status: 0 done, 1 refused, 2 unknown skin ("Unknown skin <value>" on standard error, then a line naming the
// values it takes). `defaults` gives the user's settings when the command runs.
std::optional<int> runCommand(const QStringList& arguments, const std::function<QSettings&()>& defaults);
// The same command for a value already read from the arguments.
std::optional<int> runCommandFor(const QString& value, const std::function<QSettings&()>& defaults);

}  // namespace mossbridge::FinderIcon
