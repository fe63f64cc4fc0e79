// Launch arguments, what each start-up makes, the demo folder's removal and the one-instance rule, in process
// and with the real executable.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include "AppTestSupport.h"
#include "Shell/InstanceLock.h"
#include "Shell/LaunchOptions.h"
#include "Shell/MainWindow.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ShellExtensions.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// The environment of the real executable: every standard place inside the fixture's folder. The session's runtime
// folder exists, as a login gives it, so that Qt neither makes one in the temporary folder nor says so.
QProcessEnvironment isolatedEnvironment(const AppFixture& fixture) {
    // The rest of the session's environment, such as PATH and library paths, passes through, and
    // the inserts below replace single entries.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString runtime = fixture.folder() + "/xdg-runtime";
    // The folder has to exist before its permissions can be set. Owner-only access is what Qt
    // expects of a runtime folder; it warns about wider permissions, and that would add text to
    // the standard error that some tests compare.
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("XDG_DATA_HOME", fixture.folder() + "/xdg-data");
    environment.insert("XDG_CONFIG_HOME", fixture.folder() + "/xdg-config");
    // On Unix, Qt takes its temporary folder from TMPDIR, so a demo folder made by the executable
    // lands where the tests list it.
    environment.insert("TMPDIR", fixture.tempFolder());
    // Lets the executable open its window on a machine with no display. The tests about a missing
    // display take this entry out again.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

}  // namespace

// The cases work at three levels: LaunchOptions::parse() on plain lists, MossbridgeApp objects
// inside the test process, and MOSSBRIDGE_APP_EXECUTABLE run as a process of its own. Tests that
// touch the disk make their own AppFixture, so no lock, ledger or demo folder carries over from
// one to the next. A slot ending in _data supplies the rows for the slot of the same name, which
// Qt Test runs once per row.
class LaunchTests : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void valuesFollowASpaceOrAnEqualsSign();
    void startUpPerArguments_data();
    void startUpPerArguments();
    void demoFolderIsRemovedAtQuit();
    void secondInstanceOnOneFolderIsRefused();
    void executableRefusesASecondStart();
    void lockOfAKilledInstanceIsTakenOver();
    void openDemoWorkspaceStartsAProcessThatCleansUp();
    void executableSaysHowToRunWithoutADisplay();
    void commandLineAnswersWithoutADisplay_data();
    void commandLineAnswersWithoutADisplay();
    void manualPageListsEveryOption();
    void earlyCommandEndsTheProcessFirst();
};

// A row holds a full argument list, program name included, and the three fields expected from it.
// Flags and error are independent: several rows expect a flag to be set and an error as well.
void LaunchTests::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("selfCheck");
    QTest::addColumn<QString>("error");
    const QString none;
    QTest::newRow("none") << QStringList{"Mossbridge"} << false << false << none;
    QTest::newRow("demo") << QStringList{"Mossbridge", "--demo"} << true << false << none;
    // The demo flag comes out true with no "--demo" in the list. The missing folder is reported in
    // the error and does not undo either flag.
    QTest::newRow("self-check alone implies demo, but wants its folder")
        << QStringList{"Mossbridge", "--check-package"} << true << true
        << QString("'--check-package' needs '--check-output <folder>' for its results.");
    QTest::newRow("both, any order") << QStringList{"Mossbridge", "--check-package", "--demo", "--check-output", "/tmp/out"}
                                     << true << true << none;
    // The same list without "--help" gives the missing-folder error; asking for help lifts that
    // requirement.
    QTest::newRow("help beside a self-check without its folder")
        << QStringList{"Mossbridge", "--check-package", "--help"} << true << true << none;
    // The option is present and has a value, but the value is empty, which counts the same as
    // leaving the option out.
    QTest::newRow("an empty folder is no folder")
        << QStringList{"Mossbridge", "--check-package", "--check-output="} << true << true
        << QString("'--check-package' needs '--check-output <folder>' for its results.");
    QTest::newRow("self-check with its folder")
        << QStringList{"Mossbridge", "--check-package", "--check-output", "/tmp/out"} << true << true << none;
    QTest::newRow("folder after an equals sign")
        << QStringList{"Mossbridge", "--check-output=/tmp/out", "--check-package"} << true << true << none;
    QTest::newRow("icon command") << QStringList{"Mossbridge", "--show-finder-icon", "none"} << false << false << none;
    // "offscreen" has no dash and would read as a stray argument, like "statement.csv" below, if
    // the parser did not know that "-platform" takes a value. "-style=fusion" carries its value in
    // the same argument, and "-reverse" has none.
    QTest::newRow("Qt's own options are left to Qt")
        << QStringList{"Mossbridge", "-platform", "offscreen", "-style=fusion", "-reverse", "--demo"} << true << false
        << none;
    // Two things are amiss here, the unknown option and the self-check without a folder. The
    // single error field must name the unknown option.
    QTest::newRow("an unknown option is an error, the known ones still count")
        << QStringList{"Mossbridge", "--check-package", "--x", "--demo"} << true << true
        << QString("Unknown option 'x'.");
    QTest::newRow("a misspelt option") << QStringList{"Mossbridge", "--check-packages"} << false << false
                                       << QString("Unknown option 'check-packages'.");
    QTest::newRow("a flag takes no value") << QStringList{"Mossbridge", "--demo=1"} << true << false
                                           << QString("Unexpected value after '--demo'.");
    // The option is the last argument, so nothing is left to be its value.
    QTest::newRow("a missing value") << QStringList{"Mossbridge", "--show-finder-icon"} << false << false
                                     << QString("Missing value after '--show-finder-icon'.");
    QTest::newRow("a stray argument") << QStringList{"Mossbridge", "statement.csv"} << false << false
                                      << QString("Unexpected argument 'statement.csv'.");
    // Parsing starts at the second argument. With "--demo" in the first place the demo flag stays
    // false and there is no error.
    QTest::newRow("the program's own name is no flag") << QStringList{"--demo"} << false << false << none;
}

// All three fields are compared in rows with an error too, so parse() may not stop filling in
// known flags once it meets a fault. It has no separate failure result: an empty error is what
// tells a good command line from a bad one.
void LaunchTests::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, demo);
    QFETCH(bool, selfCheck);
    QFETCH(QString, error);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    QCOMPARE(options.demo, demo);
    QCOMPARE(options.selfCheck, selfCheck);
    QCOMPARE(options.error, error);
}

// The table of parse() compares flags and errors, so the values themselves are checked here, in
// both spellings. An icon of "none" is a real value and differs from an optional that holds
// nothing, which would mean that no icon command was given.
void LaunchTests::valuesFollowASpaceOrAnEqualsSign() {
    const LaunchOptions spaced = LaunchOptions::parse({"Mossbridge", "--check-package", "--check-output", "/tmp/a"});
    QCOMPARE(spaced.checkOutput, QString("/tmp/a"));
    QCOMPARE(LaunchOptions::parse({"Mossbridge", "--check-output=/tmp/b"}).checkOutput, QString("/tmp/b"));
    QCOMPARE(LaunchOptions::parse({"Mossbridge", "--show-finder-icon", "sky"}).finderIcon,
             std::optional<QString>("sky"));
    const LaunchOptions icon = LaunchOptions::parse({"Mossbridge", "--show-finder-icon=none"});
    QCOMPARE(icon.finderIcon, std::optional<QString>("none"));
    // The icon command can be answered without a window, while the demo has to open one.
    QVERIFY(icon.needsNoDisplay());
    QVERIFY(!LaunchOptions::parse({"Mossbridge", "--demo"}).needsNoDisplay());
}

// The section is kept as an int, which Qt Test stores and prints without any registration; the
// test casts the runtime's section the same way before comparing.
void LaunchTests::startUpPerArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("revision");
    QTest::newRow("user's data on Import") << QStringList{"Mossbridge"} << false
                                           << static_cast<int>(AppSection::importFiles) << 1;
    QTest::newRow("demo on Reports") << QStringList{"Mossbridge", "--demo"} << true
                                     << static_cast<int>(AppSection::reports) << 2;
    // With both flags given, the self-check decides the opening section: Transactions, not the
    // demo's Reports. These arguments lack the results folder, so the parsed options carry an
    // error, yet start() is expected to succeed. Acting on that error is left to whoever parses
    // the command line.
    QTest::newRow("self-check on Transactions") << QStringList{"Mossbridge", "--demo", "--check-package"} << true
                                                << static_cast<int>(AppSection::transactions) << 2;
}

void LaunchTests::startUpPerArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, demo);
    QFETCH(int, section);
    QFETCH(int, revision);
    AppFixture fixture;
    RuntimeOptions places = fixture.options();
    places.dataFolder.clear();  // chosen by the application: the demo gets a new folder
    // The user's case gets the fixture's folder, so the check on the data file below looks at the
    // place this start-up writes to.
    if (!demo) places.dataFolder = fixture.dataFolder();
    MossbridgeApp app(LaunchOptions::parse(arguments), places);
    QString refusal;
    QVERIFY(app.start(&refusal));
    QCOMPARE(app.runtime().isDemo(), demo);
    QCOMPARE(static_cast<int>(app.runtime().section()), section);
    QCOMPARE(app.runtime().revision(), revision);
    QVERIFY(app.runtime().errorMessage().isEmpty());
    // This works in both directions: a normal start must have created the ledger file in the
    // fixture's data folder, and a demo start must not have put one there.
    QCOMPARE(QFile::exists(fixture.dataFile()), !demo);
    // The updater is never started: the menu item stays disabled.
    MainWindow& window = app.showWindow();
    QVERIFY(!app.updates().canCheckForUpdates());
    QVERIFY(!app.updates().updater());
    QCOMPARE(window.windowTitle(), QString("Mossbridge"));
    QCOMPARE(window.size(), QSize(1240, 820));
}

// The removal is tied to the end of the MossbridgeApp object. The inner block ends its life while
// the fixture still stands, so the disk can be examined afterwards.
void LaunchTests::demoFolderIsRemovedAtQuit() {
    AppFixture fixture;
    RuntimeOptions places = fixture.options();
    places.dataFolder.clear();
    // Declared outside the block because the path is needed after the application that chose it is
    // gone.
    QString folder;
    {
        MossbridgeApp app(LaunchOptions::parse({"Mossbridge", "--demo"}), places);
        QVERIFY(app.start(nullptr));
        app.showWindow();
        // The data folder was left empty in the options, so the path is known only once the
        // application has started.
        folder = app.runtime().dataFolder();
        QVERIFY(QFile::exists(folder + "/Mossbridge.sqlite"));
        // The backup runs on a worker, hence the wait before its folder is looked for. It also
        // gives the removal a nested folder to deal with, not just the ledger file.
        app.runtime().backUpNow();
        QVERIFY(mossbridge::testing::waitForWorker(app.runtime()));
        QVERIFY(QDir(folder + "/Backups").exists());
    }
    QVERIFY(!QDir(folder).exists());
    // Wider than the check before it: nothing else may be left in the temporary folder either.
    QVERIFY(QDir(fixture.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// All the applications here live until the end of the function, so the first holds its folder
// throughout. The refusal goes by folder, not by process: the second start fails although both
// objects are in the same process.
void LaunchTests::secondInstanceOnOneFolderIsRefused() {
    AppFixture fixture;
    MossbridgeApp first(LaunchOptions::parse({"Mossbridge"}), fixture.options());
    QVERIFY(first.start(nullptr));

    MossbridgeApp second(LaunchOptions::parse({"Mossbridge"}), fixture.options());
    QString refusal;
    QVERIFY(!second.start(&refusal));
    QCOMPARE(refusal, QString::fromUtf8(InstanceLock::kInUseSentence));

    // The demo workspace runs beside it, in a folder of its own.
    RuntimeOptions demoPlaces = fixture.options();
    // With the folder cleared, the demo picks a new one and meets no lock. Left as it was, it
    // would name the folder that the first instance holds.
    demoPlaces.dataFolder.clear();
    MossbridgeApp demo(LaunchOptions::parse({"Mossbridge", "--demo"}), demoPlaces);
    QVERIFY(demo.start(nullptr));
}

// The test process plays the running instance by taking the lock itself. That works only if
// dataFolder is the very path the executable derives from XDG_DATA_HOME, which is "xdg-data" in
// the fixture's folder plus "/Mossbridge".
void LaunchTests::executableRefusesASecondStart() {
    AppFixture fixture;
    const QString dataFolder = fixture.folder() + "/xdg-data/Mossbridge";
    InstanceLock running;
    QVERIFY(running.acquire(dataFolder, nullptr));

    QProcess second;
    second.setProcessEnvironment(isolatedEnvironment(fixture));
    second.start(MOSSBRIDGE_APP_EXECUTABLE, {});
    QVERIFY(second.waitForFinished(30000));
    // Checked apart from the code, since a crash also ends the process. Code 1 stands for a
    // refused start; faults in the arguments give 2, as commandLineAnswersWithoutADisplay()
    // expects.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(second.readAllStandardError()).contains(InstanceLock::kInUseSentence),
             "the refusal is written to standard error");
    // The refusal has to come before the ledger is opened, or a second start could create or
    // change files that belong to the first.
    QVERIFY(!QFile::exists(dataFolder + "/Mossbridge.sqlite"));
}

void LaunchTests::lockOfAKilledInstanceIsTakenOver() {
    AppFixture fixture;
    const QString dataFolder = fixture.folder() + "/xdg-data/Mossbridge";
    QProcess first;
    first.setProcessEnvironment(isolatedEnvironment(fixture));
    first.start(MOSSBRIDGE_APP_EXECUTABLE, {});
    QVERIFY(first.waitForStarted(30000));
    // waitForStarted() says only that the process exists. The ledger file appears after the lock
    // is taken, so once it is there the attempt below must be refused; tried earlier, it could win
    // the lock from a process still starting.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dataFolder + "/Mossbridge.sqlite"), 30000);
    QString refusal;
    InstanceLock second;
    QVERIFY(!second.acquire(dataFolder, &refusal));
    QCOMPARE(refusal, QString::fromUtf8(InstanceLock::kInUseSentence));

    first.kill();  // no chance to release its lock
    // This also collects the ended child. Until then its process id still exists, and a check for
    // a living owner could take it for a running instance.
    QVERIFY(first.waitForFinished(30000));
    // The object whose first attempt was refused is used again: a failed acquire() must leave it
    // able to try once more.
    QVERIFY(second.acquire(dataFolder, &refusal));
}

void LaunchTests::openDemoWorkspaceStartsAProcessThatCleansUp() {
    AppFixture fixture;
    // The new instance inherits this process's environment.
    const QProcessEnvironment environment = isolatedEnvironment(fixture);
    // An optional keeps a variable that was not set apart from one set to an empty value, so that
    // restoring brings back exactly the earlier state.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, environment.value(name).toUtf8());
    }
    qint64 pid = 0;
    LedgerRuntime::openDemoWindow(MOSSBRIDGE_APP_EXECUTABLE, &pid);
    // Restored before the first QVERIFY, because a failing QVERIFY returns from the function at
    // once and would leave the later tests with this fixture's folders in their environment.
    for (const auto& [name, value] : saved) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    // More than a check of the start: kill() with process id 0 would signal the test's whole
    // process group, so the calls below need a positive id.
    QVERIFY(pid > 0);
    // A function rather than a stored list, because the wait below evaluates its expression again
    // on each try and must read the folder afresh.
    auto demoFolders = [&fixture] {
        return QDir(fixture.tempFolder()).entryList({"Mossbridge-Demo-*"}, QDir::Dirs);
    };
    QTRY_COMPARE_WITH_TIMEOUT(demoFolders().size(), 1, 30000);
    const QString folder = fixture.tempFolder() + "/" + demoFolders().front();
    // The folder comes before the ledger inside it. Waiting for the file makes sure that the
    // signal meets an instance with something to clean up.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/Mossbridge.sqlite"), 30000);
    // The user's data folder is never touched.
    QVERIFY(!QDir(fixture.folder() + "/xdg-data/Mossbridge").exists());

    ::kill(static_cast<pid_t>(pid), SIGTERM);  // a session that ends
    // SIGTERM left to its default action would end the process with the folder still in place, so
    // this passes only if the signal leads to an orderly quit.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).exists(), 30000);
    // Signal 0 delivers nothing and only asks whether the process exists; the result turns nonzero
    // once it has gone. There is no QProcess object to wait on here, just the id.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(pid), 0) != 0, 30000);
}

void LaunchTests::executableSaysHowToRunWithoutADisplay() {
    AppFixture fixture;
    QProcessEnvironment environment = isolatedEnvironment(fixture);
    // With the platform unset, Qt would look for a real display, and the two variables after it
    // are where it would find one.
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(MOSSBRIDGE_APP_EXECUTABLE, {"--demo"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    const QString text = QString::fromUtf8(process.readAllStandardError());
    // The message has to point to the self-check, with its folder, as the way to run without a
    // display. The captured text is passed along so that a failure shows what was printed.
    QVERIFY2(text.contains("--check-package --check-output <folder>"), qPrintable(text));
    QVERIFY(!QDir(fixture.tempFolder()).entryList({"Mossbridge-Demo-*"}, QDir::Dirs).size());
}

// These rows leave out the program name, unlike those of parse_data(), because QProcess supplies
// it. The texts are the expected beginnings of the output, and an empty one means that the stream
// must stay empty.
void LaunchTests::commandLineAnswersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");  // what standard output holds
    QTest::addColumn<QString>("err");  // what standard error holds
    const QString usage = "Usage: Mossbridge [options]";
    const QString version = QString("Mossbridge ") + MOSSBRIDGE_VERSION + "\n";
    QTest::newRow("help") << QStringList{"--help"} << 0 << usage << QString();
    QTest::newRow("short help") << QStringList{"-h"} << 0 << usage << QString();
    QTest::newRow("help beside the demo") << QStringList{"--demo", "--help"} << 0 << usage << QString();
    QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString();
    QTest::newRow("short version") << QStringList{"-v"} << 0 << version << QString();
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << QString()
                                    << "Mossbridge: Unknown option 'frobnicate'.\n\n" + usage;
    // An unknown option outweighs "--help": the status is 2, and the usage goes to standard error
    // after the message. A self-check without its folder, further down, gives way to help and ends
    // with 0.
    QTest::newRow("unknown beside help") << QStringList{"--help", "--frobnicate"} << 2 << QString()
                                         << "Mossbridge: Unknown option 'frobnicate'.\n\n" + usage;
    QTest::newRow("missing value") << QStringList{"--show-finder-icon"} << 2 << QString()
                                   << "Mossbridge: Missing value after '--show-finder-icon'.\n\n" + usage;
    const QString noFolder = "Mossbridge: '--check-package' needs '--check-output <folder>' for its results.\n\n";
    QTest::newRow("self-check without its folder") << QStringList{"--check-package"} << 2 << QString()
                                                   << noFolder + usage;
    QTest::newRow("self-check with its folder left empty")
        << QStringList{"--demo", "--check-output=", "--check-package"} << 2 << QString() << noFolder + usage;
    QTest::newRow("self-check beside help") << QStringList{"--check-package", "--help"} << 0 << usage << QString();
    const QString skins = "Choose one of: sky, slate, turquoise, bordeaux, wisteria, or none for the standard "
                          "(forest) icon.\n";
    QTest::newRow("unknown skin") << QStringList{"--show-finder-icon", "plaid"} << 2 << QString()
                                  << "Unknown skin plaid\n" + skins;
    // The standard icon is asked for with "none", so its own name is refused like any unknown one,
    // with the same list of choices.
    QTest::newRow("the standard skin is no icon skin") << QStringList{"--show-finder-icon", "forest"} << 2
                                                        << QString() << "Unknown skin forest\n" + skins;
}

// "--help", "--version", a mistyped option, a self-check without its folder and an unknown skin are answered before
// anything needs a display or a folder: run with no display at all (and no offscreen platform), no data, settings
// or demo folder is made and the window never opens.
void LaunchTests::commandLineAnswersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    AppFixture fixture;
    QProcessEnvironment environment = isolatedEnvironment(fixture);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(MOSSBRIDGE_APP_EXECUTABLE, arguments);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), status);
    // An empty expectation is a check in itself: a stray warning on the other stream fails the
    // row. Otherwise the beginning is compared, since the usage text goes on after its first line.
    if (out.isEmpty()) {
        QCOMPARE(standardOutput, QString());
    } else {
        QVERIFY2(standardOutput.startsWith(out), qPrintable(standardOutput));
    }
    if (err.isEmpty()) {
        QCOMPARE(standardError, QString());
    } else {
        QVERIFY2(standardError.startsWith(err), qPrintable(standardError));
    }
    // The usage names every option the program takes, and none of Qt's own.
    const QString usage = status == 0 ? standardOutput : standardError;
    // The version and unknown-skin rows print no usage and skip this block.
    if (usage.contains("Usage:")) {
        for (const char* option : {"--demo", "--check-package", "--check-output <folder>",
                                   "--show-finder-icon <skin|none>", "--help", "--version"}) {
            QVERIFY2(usage.contains(option), option);
        }
        QVERIFY(!usage.contains("platform"));
    }
    // The whole data root is checked, not just the application's folder in it, so a folder made
    // there under any name would fail the row.
    QVERIFY(!QDir(fixture.folder() + "/xdg-data").exists());
    QVERIFY(!QDir(fixture.folder() + "/xdg-config").exists());
    QVERIFY(QDir(fixture.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The manual page lists each option the parser knows.
void LaunchTests::manualPageListsEveryOption() {
    QFile page(MOSSBRIDGE_MANUAL_PAGE);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    // The help text serves as the list of options, so an option added there fails this test until
    // the page has it too. An entry found only in the page goes unnoticed.
    const QString help = LaunchOptions::helpText("mossbridge");
    for (const QString& line : help.split('\n')) {
        const QString trimmed = line.trimmed();
        // The usage line and other prose do not begin with a dash and are passed over.
        if (!trimmed.startsWith("-")) continue;
        // "-h, --help  Print…" or "--check-output <folder>  Where…": the long name, without its value.
        const QString names = trimmed.section(QStringLiteral("  "), 0, 0);
        // "-h, --help" splits into two names and the last, "--help", is kept. "--check-output
        // <folder>" has no comma, stays whole, and is cut at its first space to "--check-output".
        const QString longName = names.split(QStringLiteral(", ")).constLast().section(' ', 0, 0);
        QVERIFY2(longName.startsWith("--"), qPrintable(line));
        QString escaped = longName;
        // Hyphens inside the name are escaped as well: "--check-output" is looked for as
        // "\-\-check\-output".
        escaped.replace("-", "\\-");  // roff writes "\-\-demo"
        QVERIFY2(text.contains(escaped), qPrintable(longName));
    }
}

// A command returns an exit status to end the process, or nothing to let the start go on. Nothing
// here takes the command off again, so it answers to an argument that no other test uses.
void LaunchTests::earlyCommandEndsTheProcessFirst() {
    ShellExtensions::addEarlyCommand([](const QStringList& arguments) -> std::optional<int> {
        if (arguments.contains("--test-early-command")) return 7;
        return std::nullopt;
    });
    QCOMPARE(ShellExtensions::runEarlyCommands({"Mossbridge", "--test-early-command"}), std::optional<int>(7));
    QCOMPARE(ShellExtensions::runEarlyCommands({"Mossbridge", "--demo"}), std::optional<int>());
}

// The main function it makes sets up the Qt application object that the in-process windows need.
// The include after it brings in the meta-object code, which a Q_OBJECT class defined in a source
// file requires.
QTEST_MAIN(LaunchTests)
#include "LaunchTests.moc"
