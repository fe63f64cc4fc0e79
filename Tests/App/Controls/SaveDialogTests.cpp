// The save panel: the kind's suffix is added only when the name lacks it, and each kind of file opens in the
// folder it was last saved to, else Documents, else home.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Controls/SaveDialog.h"

using namespace mossbridge;

namespace {

// Points HOME and the XDG user folders into a temporary folder for the test's life.
class Home {
public:
    Home() : savedHome_(qgetenv("HOME")), savedConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", root_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (root_.path() + "/.config").toUtf8());
    }
    ~Home() {
        qputenv("HOME", savedHome_);
        if (savedConfig_.isEmpty()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", savedConfig_);
        }
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    QString path() const { return root_.path(); }
    QString made(const QString& name) const {
        QDir().mkpath(root_.path() + "/" + name);
        return root_.path() + "/" + name;
    }
    // The user's own name for Documents, as xdg-user-dirs writes it.
    void nameDocuments(const QString& relative) const {
        QDir().mkpath(root_.path() + "/.config");
        QFile file(root_.path() + "/.config/user-dirs.dirs");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("XDG_DOCUMENTS_DIR=\"$HOME/" + relative.toUtf8() + "\"\n");
    }

private:
    QTemporaryDir root_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
};

// Answers the next save panel: records the folder it opened in and chooses `path` (or cancels when empty).
void answerNextPanel(QString* openedIn, const QString& path) {
    QTimer::singleShot(0, [openedIn, path] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(panel);
        *openedIn = panel->directory().absolutePath();
        if (path.isEmpty()) {
            panel->reject();
            return;
        }
        panel->selectFile(path);
        QMetaObject::invokeMethod(panel, "accept");  // what the Save button does
    });
}

}  // namespace

class SaveDialogTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void suffixIsAddedOnlyWhenMissing_data();
    void suffixIsAddedOnlyWhenMissing();
    void startsInTheLastFolderElseDocumentsElseHome();
    void theChosenFolderIsWhereTheNextPanelOfThatKindOpens();
};

void SaveDialogTests::initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

void SaveDialogTests::suffixIsAddedOnlyWhenMissing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bare-name") << "/home/a/export" << "csv" << "/home/a/export.csv";
    QTest::newRow("already-there") << "/home/a/export.csv" << "csv" << "/home/a/export.csv";
    QTest::newRow("other-case") << "/home/a/Export.CSV" << "csv" << "/home/a/Export.CSV";
    QTest::newRow("dotted-folder") << "/home/a.b/export" << "pdf" << "/home/a.b/export.pdf";
    QTest::newRow("other-kind") << "/home/a/report.pdf" << "csv" << "/home/a/report.pdf.csv";
    QTest::newRow("suffix-inside-name") << "/home/a/csv" << "csv" << "/home/a/csv.csv";
    QTest::newRow("cancelled") << "" << "csv" << "";
}

void SaveDialogTests::suffixIsAddedOnlyWhenMissing() {
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    QFETCH(QString, saved);
    QCOMPARE(SaveDialog::withSuffix(path, suffix), saved);
}

void SaveDialogTests::startsInTheLastFolderElseDocumentsElseHome() {
    Home home;
    QSettings remembered(home.path() + "/settings.ini", QSettings::IniFormat);

    // No Documents folder and nothing remembered: home.
    QCOMPARE(SaveDialog::startFolder(remembered, "csv"), home.path());
    // The standard Documents folder once it exists.
    const QString documents = home.made("Documents");
    QCOMPARE(SaveDialog::startFolder(remembered, "csv"), documents);
    // The user's own Documents folder, named in user-dirs.dirs.
    home.nameDocuments("Papers");
    QCOMPARE(SaveDialog::startFolder(remembered, "csv"), home.path());  // named, but not made yet
    const QString papers = home.made("Papers");
    QCOMPARE(SaveDialog::startFolder(remembered, "csv"), papers);

    // A remembered folder counts for its own kind only, and only while it exists.
    const QString exports = home.made("Exports");
    remembered.setValue(SaveDialog::folderKey("csv"), exports);
    QCOMPARE(SaveDialog::startFolder(remembered, "csv"), exports);
    QCOMPARE(SaveDialog::startFolder(remembered, "CSV"), exports);
    QCOMPARE(SaveDialog::startFolder(remembered, "pdf"), papers);
    QVERIFY(QDir(exports).removeRecursively());
    QCOMPARE(SaveDialog::startFolder(remembered, "csv"), papers);
    // Something that is not a folder's name is passed over.
    remembered.setValue(SaveDialog::folderKey("csv"), 42);
    QCOMPARE(SaveDialog::startFolder(remembered, "csv"), papers);
}

void SaveDialogTests::theChosenFolderIsWhereTheNextPanelOfThatKindOpens() {
    Home home;
    const QString documents = home.made("Documents");
    const QString reports = home.made("Reports");
    QSettings remembered(home.path() + "/settings.ini", QSettings::IniFormat);
    QWidget window;
    window.show();

    QString openedIn;
    answerNextPanel(&openedIn, reports + "/March");
    const QString chosen = SaveDialog::choose(&window, remembered, "Export CSV", "Mossbridge transactions.csv",
                                              "Comma-separated text (*.csv)", "csv");
    QCOMPARE(openedIn, documents);
    QCOMPARE(chosen, reports + "/March.csv");
    QCOMPARE(remembered.value(SaveDialog::folderKey("csv")).toString(), reports);

    // The next CSV panel opens there; a PDF panel still opens in Documents; a cancel remembers nothing.
    answerNextPanel(&openedIn, QString());
    QVERIFY(SaveDialog::choose(&window, remembered, QString(), "a.csv", "Comma-separated text (*.csv)", "csv")
                .isEmpty());
    QCOMPARE(openedIn, reports);
    answerNextPanel(&openedIn, QString());
    QVERIFY(SaveDialog::choose(&window, remembered, QString(), "a.pdf", "PDF (*.pdf)", "pdf").isEmpty());
    QCOMPARE(openedIn, documents);
    QVERIFY(!remembered.contains(SaveDialog::folderKey("pdf")));
}

QTEST_MAIN(SaveDialogTests)
#include "SaveDialogTests.moc"
