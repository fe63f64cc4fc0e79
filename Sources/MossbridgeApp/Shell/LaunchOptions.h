#pragma once

// What the launch arguments ask of this process, read with QCommandLineParser.
//
// The options are those the manual page lists: "--demo", "--check-package", "--check-output <folder>",
// "--show-finder-icon <skin|none>", "--help" and "--version". The self-check always runs in a demo workspace,
// so "--check-package" implies "--demo". A value may follow its option as the next argument or after "=";
// the self-check and the icon command read their values here.
//
// The arguments may be read before the application object exists (so that "--help" and "--version" need no
// display): Qt's own options ("-platform offscreen", "-style fusion", "-reverse" and the like) are known here
// too, without being listed, and are left to Qt. Any other option, an option's missing value, an argument that
// is no option at all and "--check-package" without "--check-output" (unless "--help" or "--version" is asked)
// are errors: `error` holds the sentence.

#include <optional>

#include <QString>
#include <QStringList>

namespace mossbridge {

struct LaunchOptions {
    bool demo = false;
    bool selfCheck = false;
    bool help = false;
    bool version = false;
    // The folder after "--check-output" (the first one, when given twice); empty when absent.
    QString checkOutput;
    // The value of "--show-finder-icon": the icon command runs and the process ends, with or without a display.
    std::optional<QString> finderIcon;
    // Why the arguments cannot be used; empty when they can.
    QString error;
    QStringList arguments;  // all of them, the program's name first

    static LaunchOptions parse(const QStringList& arguments);
    // The argument after the first `flag`, or empty when the flag is absent or last.
    QString valueAfter(const QString& flag) const;
    // Whether this launch can run without a display: the self-check and the icon command render into files.
    bool needsNoDisplay() const { return selfCheck || finderIcon.has_value(); }

    // What "--help" prints: the usage line, a line about the program and the options (Qt's own left out).
    static QString helpText(const QString& programName);
    // What "--version" prints: "Mossbridge" and the version, then a line feed.
    static QString versionText();
};

}  // namespace mossbridge
