#pragma once

// What the launch arguments ask of this process.
//
// Each flag counts only as one whole argument, in any position. The self-check always runs in a demo workspace,
// so "--check-package" implies "--demo". "--check-output <folder>" and "--show-finder-icon <value>" are read by the
// self-check and the icon command themselves; they are kept here only so those can find them.

#include <QString>
#include <QStringList>

namespace mossbridge {

struct LaunchOptions {
    bool demo = false;
    bool selfCheck = false;
    QStringList arguments;  // all of them, the program's name first

    static LaunchOptions parse(const QStringList& arguments);
    // The argument after the first `flag`, or empty when the flag is absent or last.
    QString valueAfter(const QString& flag) const;
};

}  // namespace mossbridge
