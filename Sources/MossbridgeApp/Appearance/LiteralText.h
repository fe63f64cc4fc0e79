#pragma once

// A text for a widget that reads mnemonics (a menu item, an action, a button, a tab, a group box title, a check box,
// a label with a buddy): every "&" shown as itself. Names the user or the defaults give ("Gifts & Donations", a
// merchant, a member, a file) go through here on their way into such a widget, so that none loses its "&" or
// underlines the letter after it.

#include <QString>

namespace mossbridge {

inline QString literalText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace mossbridge
