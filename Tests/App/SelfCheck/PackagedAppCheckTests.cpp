// The self-check: its arguments, what it clears, how it finds and measures the transactions table, a run that
// must stop before any picture, and the real executable's whole run into a folder holding an earlier run's files.

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "AppTestSupport.h"
#include "SelfCheck/PackagedAppCheck.h"
#include "Shell/LaunchOptions.h"
#include "Shell/MainWindow.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ScreenRegistry.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file. Tests that care about
// the difference check QFile::exists as well.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing empties an existing file; the parent folder must already exist. A failing
// QVERIFY marks the test as failed but returns from this helper only, so the caller runs on.
void writeText(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The parent must already have a layout. The model is a child of the table and goes with it.
// Column widths are set last because the header has no sections until the model is in place.
QTableView* addTable(QWidget* parent, int columns, int rows, int columnWidth = 60) {
    auto* table = new QTableView(parent);
    auto* model = new QStandardItemModel(rows, columns, table);
    table->setModel(model);
    parent->layout()->addWidget(table);
    for (int c = 0; c < columns; ++c) table->horizontalHeader()->resizeSection(c, columnWidth);
    return table;
}

// Gives the sentence of a failed check, or an empty string if the body ends normally. Exceptions
// of other types pass through to the caller.
QString failureText(const std::function<void()>& body) {
    try {
        body();
    } catch (const PackagedAppCheck::CheckFailed& error) {
        return error.text();
    }
    return {};
}

}  // namespace

// Most of these tests call the check's functions inside this process on small hand-made widgets;
// the last one starts the built executable and judges the files it leaves behind.
class PackagedAppCheckTests : public QObject {
    Q_OBJECT

private slots:
    // The first element of each list is the program's name, as on a real command line. An empty
    // expected text means that no output folder is given.
    void outputFolderNeedsBothFlags_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no check flag") << QStringList{"Mossbridge", "--check-output", "/tmp/out"} << QString();
        QTest::newRow("no output flag") << QStringList{"Mossbridge", "--check-package"} << QString();
        QTest::newRow("output flag last") << QStringList{"Mossbridge", "--check-package", "--check-output"} << QString();
        // The only --check-package here is in the program's place, where it does not count as a
        // flag.
        QTest::newRow("program named like the flag")
            << QStringList{"--check-package", "--check-output", "/tmp/out"} << QString();
        // The first --check-output wins, even though it stands before --check-package; the order
        // of the two flags does not matter.
        QTest::newRow("first of two") << QStringList{"Mossbridge", "--check-output", "/tmp/a", "--check-package",
                                                     "--check-output", "/tmp/b"}
                                      << QString("/tmp/a");
        // A relative folder is resolved against the current directory: started in /work, out/x
        // becomes /work/out/x.
        QTest::newRow("relative") << QStringList{"Mossbridge", "--check-package", "--check-output", "out/x"}
                                  << QDir::current().absoluteFilePath("out/x");
        QTest::newRow("after an equals sign") << QStringList{"Mossbridge", "--check-output=/tmp/out", "--check-package"}
                                              << QString("/tmp/out");
    }
    void outputFolderNeedsBothFlags() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // value_or turns a missing folder into the empty string that the rows expect.
        QCOMPARE(PackagedAppCheck::outputFolder(arguments).value_or(QString()), expected);
    }

    // Only the check's own files go; a user's file, and a folder under one of the names, stay.
    void clearingRemovesOnlyTheCheckFiles() {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        for (const char* name : {"failed.txt", "completed.json", "transactions-1000.png", "everyday.pdf", "notes.txt"})
            writeText(dir.filePath(name), "old");
        // A folder named like one of the check's pictures, to show that the name alone is not
        // enough for removal.
        QVERIFY(dir.mkdir("cash.png"));
        PackagedAppCheck::clearResults(folder.path());
        // entryList sorts by name by default, so the expected order is fixed.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"cash.png", "notes.txt"}));
        // Eleven pictures, four PDFs and three further files: failed.txt, completed.json and
        // transaction-viewports.json. A new output file has to be added to this sum and to the
        // counts in executableRunsTheWholeCheck.
        QCOMPARE(PackagedAppCheck::resultFileNames().size(), 11 + 4 + 3);
    }

    // Depth first, in child order; the wrong column counts are passed over and a hidden branch is not entered.
    void tableSearch() {
        // This window is not shown, so isVisible() is false for all the widgets in it. A search
        // that relied on it would find nothing; what counts here is whether a widget was hidden
        // explicitly.
        QWidget root;
        root.setLayout(new QVBoxLayout);
        addTable(&root, 4, 1);
        auto* hidden = new QWidget(&root);
        hidden->setLayout(new QVBoxLayout);
        root.layout()->addWidget(hidden);
        addTable(hidden, 5, 1);
        hidden->hide();
        addTable(&root, 6, 1);
        QTableView* wanted = addTable(&root, 5, 1);
        // The tables with 4 and 6 columns do not match and the first one with 5 sits in the hidden
        // branch, which leaves the last one added.
        QCOMPARE(PackagedAppCheck::transactionTable(&root), wanted);
        wanted->hide();
        QCOMPARE(PackagedAppCheck::transactionTable(&root), nullptr);
        // The wanted table is still hidden, so the only match left is the table inside this
        // branch.
        hidden->show();
        QVERIFY(PackagedAppCheck::transactionTable(&root) != nullptr);
    }

    // The Amount column may end up to 2 points past the visible edge; more needs scrolling and fails.
    void viewportEdges() {
        QWidget window;
        window.setLayout(new QVBoxLayout);
        QTableView* table = addTable(&window, 5, 3);
        // With stretching on, the last column would follow the viewport's width instead of the
        // widths set below.
        table->horizontalHeader()->setStretchLastSection(false);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.resize(600, 400);
        window.show();
        // The viewport gets its final width when the window is laid out and shown, so it is
        // measured only after this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int visible = table->viewport()->width();
        auto* header = table->horizontalHeader();
        // The fifth column starts after four of 60 each, at 240. This is subtracted below to place
        // the column's right edge exactly.
        const int firstFour = header->sectionPosition(4);

        // If the visible width were 560, the column would become 560 - 240 + 2 = 322 wide and end
        // at 562, the furthest position still accepted.
        header->resizeSection(4, visible - firstFour + 2);
        const QJsonObject record = PackagedAppCheck::checkTransactionViewport(&window, 1000, "resize");
        QCOMPARE(record.value("amountMaxX").toDouble(), double(visible + 2));
        QCOMPARE(record.value("visibleMinX").toDouble(), 0.0);
        // The record carries the width passed in as an argument, not the window's own, which is
        // 600 here.
        QCOMPARE(record.value("windowWidth").toInt(), 1000);
        // QJsonObject returns its keys sorted, so this list is alphabetical whatever the order of
        // insertion.
        QCOMPARE(record.keys(), (QStringList{"amountMaxX", "path", "visibleMaxX", "visibleMinX", "windowWidth"}));

        // One point further than before. With a visible width of 560 the sentence would read
        // "visible 0.0...560.0, Amount ends at 563.0".
        header->resizeSection(4, visible - firstFour + 3);
        QCOMPARE(failureText([&] { PackagedAppCheck::checkTransactionViewport(&window, 1160, "return-from-review"); }),
                 QString("Transactions requires horizontal scrolling after return-from-review at width 1160: visible "
                         "0.0...%1.0, Amount ends at %2.0.")
                     .arg(visible)
                     .arg(visible + 3));

        // A table with the right columns but no rows counts as missing and gives the same sentence
        // as no table at all. The cast holds because addTable made the model.
        static_cast<QStandardItemModel*>(table->model())->setRowCount(0);
        QCOMPARE(failureText([&] { PackagedAppCheck::checkTransactionViewport(&window, 1680, "resize"); }),
                 QString("The Transactions native table is missing after resize at width 1680."));
    }

    // A render that varies by itself proves nothing about the skin, so it fails like a skin that is ignored.
    void skinComparison_data() {
        // Short strings stand in for the bytes of the PDFs, since only their being equal or
        // different matters. The skin counts as used when each pair agrees within itself and the
        // two pairs differ.
        QTest::addColumn<QStringList>("renders");  // standard, standard again, bordeaux, bordeaux again
        QTest::addColumn<bool>("taken");
        QTest::newRow("skin used, stable") << QStringList{"F", "F", "B", "B"} << true;
        QTest::newRow("skin ignored") << QStringList{"F", "F", "F", "F"} << false;
        // F1 and F3 differ, so a comparison across the skins alone would accept this row; F1
        // against F2 shows that the bytes change without any change of skin.
        QTest::newRow("skin ignored, clock in the bytes") << QStringList{"F1", "F2", "F3", "F4"} << false;
        // The standard pair is steady, so only the second bordeaux render gives the variation
        // away.
        QTest::newRow("bordeaux unstable") << QStringList{"F", "F", "B1", "B2"} << false;
    }
    void skinComparison() {
        QFETCH(QStringList, renders);
        QFETCH(bool, taken);
        QCOMPARE(PackagedAppCheck::skinReachesPDF(renders[0].toStdString(), renders[1].toStdString(),
                                                  renders[2].toStdString(), renders[3].toStdString()),
                 taken);
    }

    // Whole numbers keep a ".0", as the sentence in viewportEdges expects, while other fractions
    // are written as they are.
    void doublesKeepAFraction_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << QString("0.0");
        QTest::newRow("whole") << 1012.0 << QString("1012.0");
        QTest::newRow("half") << 1012.5 << QString("1012.5");
        QTest::newRow("negative") << -2.25 << QString("-2.25");
    }
    void doublesKeepAFraction() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(PackagedAppCheck::formatDouble(value), text);
    }

    // An error showing when the run starts stops it with the catalog sentence before any picture; outside the
    // demo workspace nothing is written at all.
    void runStopsBeforeAnyPicture() {
        AppFixture fixture;
        RuntimeOptions places = fixture.options();
        places.dataFolder.clear();
        MossbridgeApp app(LaunchOptions::parse({"Mossbridge", "--demo"}), places);
        QString refusal;
        // On failure the application's own reason for not starting is printed.
        QVERIFY2(app.start(&refusal), qPrintable(refusal));
        app.showWindow();
        const QString out = fixture.folder() + "/out";
        const QStringList arguments{"Mossbridge", "--check-package", "--check-output", out};

        // Set after the start and before the run, so the check meets it at its beginning.
        app.runtime().setErrorMessage("Something went wrong.");
        // The result has three states: no value when the check does not apply, false when it
        // failed and true when it passed.
        QCOMPARE(PackagedAppCheck::run(app.runtime(), arguments), std::optional<bool>(false));
        QCOMPARE(readAll(out + "/failed.txt"),
                 QByteArray("The installed app did not load its bundled merchant catalog from share/mossbridge."));
        // With failed.txt as the only file, no picture, PDF or record was written before the stop.
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"failed.txt"});

        auto notDemo = fixture.runtime();
        const QString elsewhere = fixture.folder() + "/elsewhere";
        // The negation asks whether the optional is empty. A failed run, which holds false, would
        // not satisfy it, so this line tells "not run" from "failed".
        QVERIFY(!PackagedAppCheck::run(*notDemo, {"Mossbridge", "--check-package", "--check-output", elsewhere}));
        QVERIFY(!QDir(elsewhere).exists());
    }

    // The real executable, headless, into a folder holding an earlier run's results and a file of the user's.
    void executableRunsTheWholeCheck() {
        AppFixture fixture;
        // The space in the name shows that the path is taken as a single argument; QProcess hands
        // the list over without a shell.
        const QString out = fixture.folder() + "/check output";
        QVERIFY(QDir().mkpath(out));
        QVERIFY(QDir().mkpath(fixture.tempFolder()));
        // Both final files are planted, though a run leaves only one of them, so whichever verdict
        // comes, a stale file has to be gone.
        writeText(out + "/failed.txt", "An earlier run failed.");
        writeText(out + "/completed.json", "{\"status\":\"stale\"}");
        writeText(out + "/keep.txt", "mine");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", fixture.folder() + "/xdg-data");
        environment.insert("XDG_CONFIG_HOME", fixture.folder() + "/xdg-config");
        environment.insert("TMPDIR", fixture.tempFolder());
        // Gives Qt a platform that renders without a display, so windows can still be laid out and
        // pictured.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess process;
        process.setProcessEnvironment(environment);
        // The application's output appears in the test's own output, which helps when the run
        // fails.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(MOSSBRIDGE_APP_EXECUTABLE, {"--check-package", "--check-output", out});
        QVERIFY(process.waitForStarted());
        // The stale results go first; then one of the two final files appears, and the application ends with the
        // check's verdict as its exit status.
        QVERIFY(process.waitForFinished(180000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The exit status must agree with the file left behind: 0 with completed.json, 1 without
        // it.
        QCOMPARE(process.exitCode(), QFile::exists(out + "/completed.json") ? 0 : 1);
        // Comparing the two answers with != demands exactly one of the files; both or neither
        // fails.
        QVERIFY(QFile::exists(out + "/failed.txt") != QFile::exists(out + "/completed.json"));
        QCOMPARE(readAll(out + "/keep.txt"), QByteArray("mine"));

        // The failing run is checked in full before QSKIP, which ends the function, so nothing
        // below runs in such a build.
        if (!ScreenRegistry::has(AppSection::transactions)) {
            // Without a Transactions screen there is no table to measure: the check says so after its first picture.
            QCOMPARE(readAll(out + "/failed.txt"),
                     QByteArray("The Transactions native table is missing after resize at width 1000."));
            QVERIFY(!QFile::exists(out + "/completed.json"));
            QVERIFY(!QImage(out + "/transactions.png").isNull());
            QSKIP("No Transactions screen is installed in this build; the passing run was not checked.");
        }

        QVERIFY2(!QFile::exists(out + "/failed.txt"), readAll(out + "/failed.txt").constData());
        const QByteArray completedBytes = readAll(out + "/completed.json");
        // The summary is a single line of JSON with no line break at its end.
        QVERIFY(!completedBytes.contains('\n'));
        const QJsonObject completed = QJsonDocument::fromJson(completedBytes).object();
        QCOMPARE(completed.keys(), (QStringList{"brands", "pdfStyles", "section", "status", "transactionViewportChecks"}));
        QCOMPARE(completed.value("status").toString(), QString("passed"));
        QVERIFY(completed.value("brands").toInt() > 0);
        QCOMPARE(completed.value("section").toString(), QString("transactions"));
        // Three styles, although four PDFs are read below: everyday-bordeaux is the everyday style
        // in another skin.
        QCOMPARE(completed.value("pdfStyles").toInt(), 3);
        // Three window widths, each measured on three paths: 3 * 3 = 9.
        QCOMPARE(completed.value("transactionViewportChecks").toInt(), 9);

        const QJsonArray records = QJsonDocument::fromJson(readAll(out + "/transaction-viewports.json")).array();
        QCOMPARE(records.size(), 9);
        const int widths[] = {1000, 1160, 1680};
        const char* paths[] = {"resize", "return-from-reports", "return-from-review"};
        // The records are grouped by width, with the paths in a fixed order inside each group.
        // Record 5 has 5 / 3 = 1 and 5 % 3 = 2, so it must be width 1160 after return-from-review.
        for (int i = 0; i < 9; ++i) {
            const QJsonObject record = records.at(i).toObject();
            QCOMPARE(record.value("windowWidth").toInt(), widths[i / 3]);
            QCOMPARE(record.value("path").toString(), QString(paths[i % 3]));
            // The same allowance of 2 points that viewportEdges tests at its limit.
            QVERIFY(record.value("amountMaxX").toDouble() <= record.value("visibleMaxX").toDouble() + 2);
        }

        // Pictures: each decodes, at the width it was taken at.
        const QImage first(out + "/transactions.png");
        QVERIFY(!first.isNull());
        for (int width : widths) {
            // Two pictures per width, one of them named for the return, make six in all.
            for (const QString& name : {QString("transactions-%1.png"), QString("transactions-return-%1.png")}) {
                const QImage image(out + "/" + name.arg(width));
                QVERIFY2(!image.isNull(), qPrintable(name.arg(width)));
                QCOMPARE(image.width(), width);
                QCOMPARE(image.height(), 820);
            }
        }
        for (const char* screen : {"reports", "cash", "review", "importFiles"}) {
            const QImage image(out + "/" + screen + ".png");
            QVERIFY2(!image.isNull(), screen);
            QCOMPARE(image.size(), first.size());  // the window's size was given back after the widths
        }

        // PDFs: each opens with the report's pages and the demo merchant; the skin changes the bytes, not the pages.
        int everydayPages = 0;
        // The order matters: everyday must come before everyday-bordeaux, because its page count
        // is stored for the comparison. Otherwise the count would still be 0.
        for (const char* name : {"signature", "everyday", "precision", "everyday-bordeaux"}) {
            QPdfDocument document;
            QCOMPARE(document.load(out + "/" + name + ".pdf"), QPdfDocument::Error::None);
            QVERIFY2(document.pageCount() >= 3, name);
            // The first page must hold real text that can be extracted, not just drawn shapes or a
            // picture.
            QVERIFY(document.getAllText(0).text().size() > 0);
            if (QByteArray(name) == "everyday") everydayPages = document.pageCount();
            if (QByteArray(name) == "everyday-bordeaux") QCOMPARE(document.pageCount(), everydayPages);
        }
        QVERIFY(readAll(out + "/everyday.pdf") != readAll(out + "/everyday-bordeaux.pdf"));
        // transactions.png, six pictures by width and four of other screens: 1 + 6 + 4 = 11. An
        // extra or missing picture fails here.
        QCOMPARE(QDir(out).entryList({"*.png"}, QDir::Files).size(), 11);
    }
};

QTEST_MAIN(PackagedAppCheckTests)
#include "PackagedAppCheckTests.moc"
