// The commands a script runs without a display: the desktop icon command and the self-check end by themselves
// with an exit status; a plain launch without a display says what to do instead.

#include <QFile>
#include <QProcess>
#include <QTest>

#include "AppTestSupport.h"

using mossbridge::testing::AppFixture;

namespace {

// The defaults describe a run that did not start or did not end in time. No test expects -1, so
// such a run fails the comparison of exit codes.
struct Outcome {
    int exitCode = -1;
    QByteArray errors;
};

// Runs the application with no display of any kind and the fixture's folders as the user's.
Outcome runWithoutDisplay(const AppFixture& fixture, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well, so that a platform such as offscreen, set for the test run
    // itself, is not inherited by the application.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    environment.insert("HOME", fixture.folder() + "/home");
    // The desktop icon is written below this folder, so the test leaves the real user's icons
    // alone.
    environment.insert("XDG_DATA_HOME", fixture.folder() + "/xdg-data");
    environment.insert("XDG_CONFIG_HOME", fixture.folder() + "/xdg-config");
    environment.insert("TMPDIR", fixture.folder());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(MOSSBRIDGE_APP_EXECUTABLE, arguments);
    // The limit is two minutes. A command still running then is killed, and the second wait lets
    // it end before the QProcess is destroyed.
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // After a crash the exit code means nothing, so it is reported as -1; what was written to
    // standard error is kept.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}

}  // namespace

class HeadlessCommandsTests : public QObject {
    Q_OBJECT

private slots:
    void commandsEndWithTheirStatus_data();
    void commandsEndWithTheirStatus();
    void desktopIconIsWrittenAndRemovedWithoutADisplay();
};

// Status 1 stands for a launch that cannot open its window, 2 for arguments that are incomplete or
// unknown. The last column is a fragment of the message, not the whole of it.
void HeadlessCommandsTests::commandsEndWithTheirStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("window-without-display") << QStringList{} << 1 << "There is no display here";
    QTest::newRow("self-check-without-folder") << QStringList{"--check-package"} << 2 << "--check-output <folder>";
    QTest::newRow("unknown-skin") << QStringList{"--show-finder-icon", "plaid"} << 2 << "Unknown skin plaid";
}

void HeadlessCommandsTests::commandsEndWithTheirStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    AppFixture fixture;
    const Outcome outcome = runWithoutDisplay(fixture, arguments);
    QCOMPARE(outcome.exitCode, exitCode);
    // On failure the complete standard error output is printed, which shows what was said instead.
    QVERIFY2(outcome.errors.contains(said.toUtf8()), outcome.errors.constData());
}

// Both commands share one fixture, so the second acts on the file the first wrote. Checking that
// the icon exists in between is what gives its later absence a meaning.
void HeadlessCommandsTests::desktopIconIsWrittenAndRemovedWithoutADisplay() {
    AppFixture fixture;
    const QString icon = fixture.folder() + "/xdg-data/icons/hicolor/256x256/apps/mossbridge.png";
    QCOMPARE(runWithoutDisplay(fixture, {"--show-finder-icon", "sky"}).exitCode, 0);
    QVERIFY(QFile::exists(icon));
    QCOMPARE(runWithoutDisplay(fixture, {"--show-finder-icon", "none"}).exitCode, 0);
    QVERIFY(!QFile::exists(icon));
}

QTEST_MAIN(HeadlessCommandsTests)
#include "HeadlessCommandsTests.moc"
