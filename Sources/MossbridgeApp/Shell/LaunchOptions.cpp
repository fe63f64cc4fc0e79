#include "Shell/LaunchOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace mossbridge {

namespace {

// Qt's own command-line options (QGuiApplication's, QApplication's and the X11 ones), which Qt removes from the
// arguments once the application object exists. Each with the name of its value, or empty for a bare flag.
struct QtOption {
    const char* name;
    const char* value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", "name"},  {"platformpluginpath", "path"}, {"platformtheme", "theme"}, {"plugin", "plugin"},
    {"qwindowgeometry", "geometry"}, {"qwindowicon", "icon"}, {"qwindowtitle", "title"}, {"session", "session"},
    {"display", "display"}, {"geometry", "geometry"}, {"style", "style"}, {"stylesheet", "file"},
    {"qmljsdebugger", "options"}, {"dialogs", "dialogs"}, {"fontengine", "engine"}, {"reverse", ""},
    {"widgetcount", ""}, {"nograb", ""}, {"dograb", ""}, {"sync", ""},
};

const QCommandLineOption kDemo(QStringLiteral("demo"),
                               QStringLiteral("Open the demo workspace, a fictional household in a temporary folder "
                                              "of its own that is removed at quit."));
const QCommandLineOption kCheckPackage(
    QStringLiteral("check-package"),
    QStringLiteral("Run the self-check of the installed application on the demo workspace, without a display if "
                   "there is none."));
const QCommandLineOption kCheckOutput(QStringLiteral("check-output"),
                                      QStringLiteral("Where the self-check writes its pictures, PDF reports and "
                                                     "verdict."),
                                      QStringLiteral("folder"));
const QCommandLineOption kFinderIcon(QStringLiteral("show-finder-icon"),
                                     QStringLiteral("Give Mossbridge a skin's icon in the desktop's menus and file "
                                                    "manager (\"none\" for the standard one), then exit."),
                                     QStringLiteral("skin|none"));

// Qt's standard help option would add "--help-all" for Qt's own options, which this program leaves unlisted.
const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Print this help, then exit."));
const QCommandLineOption kVersion(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("Print the version, then exit."));

// One parser for reading and for the help text, so the two never disagree.
struct Parser {
    QCommandLineParser parser;

    Parser() {
        parser.setApplicationDescription(QStringLiteral("A private household budgeting ledger."));
        // Qt's own options are single-dash words.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const QCommandLineOption& option : {kHelp, kVersion, kDemo, kCheckPackage, kCheckOutput, kFinderIcon}) {
            parser.addOption(option);
        }
        for (const QtOption& qt : kQtOptions) {
            QCommandLineOption option(QString::fromLatin1(qt.name));
            if (*qt.value != '\0') option.setValueName(QString::fromLatin1(qt.value));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }
};

}  // namespace

LaunchOptions LaunchOptions::parse(const QStringList& arguments) {
    LaunchOptions options;
    options.arguments = arguments;
    Parser reader;
    // The parser wants the program's name first; a list without one is only a program name.
    const bool understood = reader.parser.parse(arguments.isEmpty() ? QStringList{QString()} : arguments);
    options.help = reader.parser.isSet(kHelp);
    options.version = reader.parser.isSet(kVersion);
    options.selfCheck = reader.parser.isSet(kCheckPackage);
    options.demo = options.selfCheck || reader.parser.isSet(kDemo);
    if (const QStringList folders = reader.parser.values(kCheckOutput); !folders.isEmpty()) {
        options.checkOutput = folders.constFirst();
    }
    if (const QStringList values = reader.parser.values(kFinderIcon); !values.isEmpty()) {
        options.finderIcon = values.constFirst();
    }
    if (!understood) {
        options.error = reader.parser.errorText();
    } else if (const QStringList extra = reader.parser.positionalArguments(); !extra.isEmpty()) {
        options.error = QStringLiteral("Unexpected argument '%1'.").arg(extra.constFirst());
    } else if (options.selfCheck && options.checkOutput.isEmpty() && !options.help && !options.version) {
        // Refused here, before anything is made: the check would only end without a place for its verdict.
        options.error = QStringLiteral("'--check-package' needs '--check-output <folder>' for its results.");
    }
    return options;
}

QString LaunchOptions::valueAfter(const QString& flag) const {
    const qsizetype at = arguments.indexOf(flag, 1);
    if (at < 0 || at + 1 >= arguments.size()) return {};
    return arguments.at(at + 1);
}

QString LaunchOptions::helpText(const QString& programName) {
    Parser reader;
    QString text = reader.parser.helpText();
    // Qt names the program by its full path, or "<executable_name>" before the application object exists.
    const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage)) {
        const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
        if (end > 0) text.replace(usage.size(), end - usage.size(), programName);
    }
    return text;
}

QString LaunchOptions::versionText() {
    return QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
           QLatin1Char('\n');
}

}  // namespace mossbridge
