// A large import through the Import screen: the screen says how far it is while the file is read and while the
// import commits, the import lands whole with one ledger change, and an edit made while its write is in flight
// waits its turn and is saved after it.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "CardExport.h"
#include "FaultyVFS.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "ImportTestSupport.h"
#include "Runtime/LedgerRuntime.h"
#include "StoreTestSupport.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// What the import bar showed at one step of the commit.
struct Seen {
    ImportModel::CommitStage stage;
    QString headline;
    QString caption;
    bool barVisible = false;
    int barMaximum = -1;
};

// The Import screen over a fixture's data file, in a window of the application's size.
struct Screen {
    explicit Screen(std::unique_ptr<LedgerRuntime> opened) : runtime(std::move(opened)) {
        ImportModel::setAfterImport([](LedgerRuntime&) {});
        view = std::make_unique<ImportView>(*runtime);
        view->resize(1000, 820);
        view->show();
    }
    ~Screen() { ImportModel::setAfterImport({}); }
    ImportModel& model() const { return view->model(); }

    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<ImportView> view;
};

QString screenshotFolder() { return testing::pictureFolder(); }

// Drops a card export of `rows` purchases on a new Import screen and waits until it is ready to import.
bool dropAndWait(Screen& screen, const AppFixture& fixture, int rows) {
    const QString path = fixture.folder() + "/inbox/Card.csv";
    writeText(path, cardRows(rows));
    return dropFiles(screen.view.get(), {path}) && waitIdle(screen.model(), 60000) &&
           screen.model().totalToImport() == static_cast<std::size_t>(rows);
}

}  // namespace

class ImportProgressTests : public QObject {
    Q_OBJECT

private slots:
    void readingShowsTheFilesLines();
    void commitShowsItsStepsAndLandsWhole();
    void picturesWhileReadingAndSaving();
    void importHoldsItsCardsAndTheFocusWhileItWaits_data();
    void importHoldsItsCardsAndTheFocusWhileItWaits();
};

void ImportProgressTests::readingShowsTheFilesLines() {
    AppFixture fixture;
    Screen screen(fixture.runtime());
    const QString path = fixture.folder() + "/inbox/Card.csv";
    // Large enough that its analysis is still running when the count comes back.
    writeText(path, cardRows(50000));
    QVERIFY(dropFiles(screen.view.get(), {path}));

    // The line appears as soon as the file is read, before its analysis comes back.
    QCOMPARE(screen.model().pendingAnalyses(), 1);
    auto* reading = screen.view->findChild<QLabel*>("readingProgress");
    QVERIFY(reading);
    auto* bar = reading->parentWidget()->findChild<QProgressBar*>();
    QVERIFY(bar);
    QVERIFY(!bar->isHidden());
    // The count follows as soon as the worker has read the file.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const auto pending = screen.model().pendingFiles();
            return !pending.empty() && pending.front().lines.has_value();
        },
        20000));
    QCOMPARE(screen.model().pendingFiles().front().lines.value_or(-1), std::int64_t(50001));
    reading = screen.view->findChild<QLabel*>("readingProgress");
    QVERIFY(reading);
    QCOMPARE(reading->text(), QString("Reading and checking 50,001 lines…"));

    QVERIFY(waitIdle(screen.model(), 60000));
    QVERIFY(!screen.view->findChild<QLabel*>("readingProgress"));
    QCOMPARE(screen.model().files().size(), std::size_t(1));

    // An OFX statement's lines say nothing about its transactions.
    const QString ofx = fixture.folder() + "/inbox/Statement.ofx";
    writeText(ofx, "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n</OFX>\n");
    QVERIFY(dropFiles(screen.view.get(), {ofx}));
    reading = screen.view->findChild<QLabel*>("readingProgress");
    QVERIFY(reading);
    QCOMPARE(reading->text(), QString("Reading and checking every row…"));
    QVERIFY(waitIdle(screen.model()));
}

void ImportProgressTests::commitShowsItsStepsAndLandsWhole() {
    constexpr int kRows = 3000;
    AppFixture fixture;
    Screen screen(fixture.runtime());
    QVERIFY(dropAndWait(screen, fixture, kRows));
    QVERIFY(!screen.view->commitProgress()->isVisibleTo(screen.view.get()));

    LedgerRuntime& runtime = *screen.runtime;
    const int revision = runtime.revision();
    QSignalSpy changed(&runtime, &LedgerRuntime::ledgerChanged);
    QSignalSpy finished(&screen.model(), &ImportModel::commitFinished);

    // What the bar shows at each step; at the write, a save from elsewhere is tried.
    std::vector<Seen> seen;
    std::optional<bool> otherSave;
    bool otherWaited = false;
    QString otherSentence;
    connect(&screen.model(), &ImportModel::commitStageChanged, this, [&] {
        QProgressBar* bar = screen.view->commitProgress();
        seen.push_back({screen.model().commitStage(), screen.view->importBarHeadline()->text(),
                        screen.view->importBarCaption()->text(), bar->isVisibleTo(screen.view.get()),
                        bar->maximum()});
        if (screen.model().commitStage() != ImportModel::CommitStage::saving) return;
        QVERIFY(runtime.isSaving());
        runtime.edit(
            "the setting", LedgerEdit::keyedByRecords(),
            [](Ledger& ledger) {
                return ledger.updateSettings([](LedgerSettings& s) { s.keepSourceText = !s.keepSourceText; });
            },
            nullptr,
            [&](bool saved) {
                otherSave = saved;
                otherSentence = runtime.errorMessage();
            });
        otherWaited = !otherSave.has_value();
    });

    QTest::mouseClick(screen.view->importButton(), Qt::LeftButton);
    QVERIFY(finished.wait(60000) || !finished.isEmpty());
    QCOMPARE(finished.front().front().toBool(), true);

    const QString headline = "Importing 3,000 transactions…";
    QCOMPARE(seen.size(), std::size_t(4));
    const std::vector<std::pair<ImportModel::CommitStage, QString>> steps = {
        {ImportModel::CommitStage::backingUp, "Making a backup of your data first."},
        {ImportModel::CommitStage::importing, "Matching the rows with the transactions already saved."},
        {ImportModel::CommitStage::saving, "Saving to your data file."},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        QVERIFY(seen[i].stage == steps[i].first);
        QCOMPARE(seen[i].headline, headline);
        QCOMPARE(seen[i].caption, steps[i].second);
        QVERIFY(seen[i].barVisible);
        QCOMPARE(seen[i].barMaximum, 0);  // a moving bar: no step has a count to fill it by
    }
    QVERIFY(seen.back().stage == ImportModel::CommitStage::none);

    // The edit made during the write waited its turn and was saved after it, over the import.
    QVERIFY(otherWaited);
    QVERIFY(QTest::qWaitFor([&] { return otherSave.has_value(); }, 20000));
    QCOMPARE(otherSave, std::optional<bool>(true));
    QVERIFY(otherSentence.isEmpty());

    // The import is in memory and in the file, whole, after one ledger change (and the setting's after it).
    QCOMPARE(changed.count(), 2);
    QCOMPARE(runtime.revision(), revision + 2);
    QCOMPARE(runtime.ledger().transactions.size(), std::size_t(kRows));
    QVERIFY(!runtime.isSaving());
    QVERIFY(!screen.view->commitProgress()->isVisibleTo(screen.view.get()));
    QVERIFY(screen.model().files().empty());
    QCOMPARE(screen.model().lastResult().value_or(QString()), QString("Imported 3000 transactions from 1 file."));
    const bool keptSourceText = runtime.ledger().settings->keepSourceText;
    screen.view.reset();
    screen.runtime.reset();
    auto again = fixture.runtime();
    QCOMPARE(again->ledger().transactions.size(), std::size_t(kRows));
    QCOMPARE(again->ledger().batches.size(), std::size_t(1));
    QCOMPARE(again->ledger().settings->keepSourceText, keptSourceText);
    QVERIFY(quickCheckPasses(fixture.dataFile().toStdString()));
}

// Pictures of the screen while a file is read and while an import is written, light and dark, into
// $MOSSBRIDGE_SCREENSHOTS. The skin is chosen before the screen is made; the picture of the write is taken
// while the write is in flight, without letting the event loop run (which would let the import finish).
void ImportProgressTests::picturesWhileReadingAndSaving() {
    const QString folder = screenshotFolder();
    if (folder.isEmpty()) QSKIP("MOSSBRIDGE_SCREENSHOTS is not set");
    for (const AppearanceMode mode : {AppearanceMode::light, AppearanceMode::dark}) {
        const QString suffix = mode == AppearanceMode::dark ? "-dark.png" : "-light.png";
        SkinStore::shared().update({Skin::forest, mode, false});
        AppFixture fixture;
        Screen screen(fixture.runtime());
        const QString path = fixture.folder() + "/inbox/Card.csv";
        writeText(path, cardRows(100000));
        QVERIFY(dropFiles(screen.view.get(), {path}));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto pending = screen.model().pendingFiles();
                return !pending.empty() && pending.front().lines.has_value();
            },
            20000));
        QTest::qWait(20);  // the new line is shown by the event loop
        if (!screen.model().pendingFiles().empty()) screen.view->grab().save(folder + "/import-reading" + suffix);
        QVERIFY(waitIdle(screen.model(), 60000));

        bool grabbed = false;
        connect(&screen.model(), &ImportModel::commitStageChanged, this, [&] {
            if (screen.model().commitStage() != ImportModel::CommitStage::saving) return;
            screen.view->ensureWidgetVisible(screen.view->importBar());
            grabbed = screen.view->grab().save(folder + "/import-saving" + suffix);
        });
        QSignalSpy finished(&screen.model(), &ImportModel::commitFinished);
        QTest::mouseClick(screen.view->importButton(), Qt::LeftButton);
        QVERIFY(finished.wait(60000) || !finished.isEmpty());
        QVERIFY(grabbed);
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

QTEST_MAIN(ImportProgressTests)
#include "ImportProgressTests.moc"

void ImportProgressTests::importHoldsItsCardsAndTheFocusWhileItWaits_data() {
    QTest::addColumn<QString>("focused");  // the control that has the focus when Import is pressed
    QTest::addColumn<bool>("saved");       // whether the import's turn goes through (else its backup fails)
    QTest::newRow("Include focused, imported") << QString("include") << true;
    QTest::newRow("Include focused, not imported: Include has the focus again") << QString("include") << false;
    QTest::newRow("account picker focused, not imported: the picker has it again") << QString("account") << false;
    QTest::newRow("Import pressed from the keyboard, imported") << QString("import") << true;
    QTest::newRow("Import pressed from the keyboard, not imported: Import has it again") << QString("import") << false;
}

// Import pressed while another write is in flight: the import waits its turn with the files as they stood. Every
// control of the card is held meanwhile, Include too, so a file can't be switched off (and still be imported) or
// changed; Import reads "Saving…"; the focus waits beside the controls, so keys typed meanwhile change nothing, and
// it goes back to its control after the outcome, or stays on the page when the card went with its imported file.
void ImportProgressTests::importHoldsItsCardsAndTheFocusWhileItWaits() {
    QFETCH(QString, focused);
    QFETCH(bool, saved);
    FaultyVFS disk;
    AppFixture fixture;
    Screen screen(fixture.runtime());
    screen.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.view.get()));
    QVERIFY(dropAndWait(screen, fixture, 3));
    ImportModel& model = screen.model();
    const UUID fileID = model.files().front().id;
    ImportFileCard* card = screen.view->card(fileID);
    QVERIFY(card);
    LedgerRuntime& runtime = *screen.runtime;

    WriteGate gate;
    runtime.edit(gate.held(), nullptr, [&disk, saved](bool) {
        // The import's turn comes next: its safety backup meets a disk that refuses it.
        if (!saved) disk.failAt(1, true);
    });
    QWidget* control = focused == "include"   ? static_cast<QWidget*>(card->includeSwitch())
                       : focused == "account" ? static_cast<QWidget*>(card->accountPicker())
                                              : static_cast<QWidget*>(screen.view->importButton());
    control->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), control);
    if (focused == "import") {
        QTest::keyClick(control, Qt::Key_Space);
    } else {
        QTest::keyClick(control, Qt::Key_Return, Qt::ControlModifier);
    }
    // A shortcut clicks its button a moment later.
    QTRY_VERIFY(model.isCommitting());
    QVERIFY(model.commitStage() == ImportModel::CommitStage::waiting);

    // Held: no control of the card can be used, and the focus is on none of them.
    for (QWidget* child : card->findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child) ||
            qobject_cast<QLineEdit*>(child)) {
            QVERIFY2(!child->isEnabled() || !child->isVisibleTo(card),
                     qPrintable(child->metaObject()->className() + QString(" ") + child->objectName()));
        }
    }
    QCOMPARE(screen.view->importButton()->text(), QString::fromUtf8("Saving\u2026"));
    QTRY_VERIFY(QApplication::focusWidget() == card ||
                QApplication::focusWidget() == screen.view->importButton()->parentWidget());
    QWidget* waiting = QApplication::focusWidget();
    // Keys typed change nothing, and the focus stays where it waits.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_X, Qt::Key_Return}) {
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    QTRY_COMPARE(QApplication::focusWidget(), waiting);
    // Neither does a click on Include (a click outside the card would move the focus, as the user chose), nor the
    // model asked directly.
    if (waiting == card) QTest::mouseClick(card->includeSwitch(), Qt::LeftButton);
    model.setInclude(fileID, false);
    QVERIFY(model.files().front().include);
    QVERIFY(card->includeSwitch()->isChecked());
    QCOMPARE(static_cast<QGraphicsOpacityEffect*>(card->graphicsEffect())->opacity(), 1.0);
    QTRY_COMPARE(QApplication::focusWidget(), waiting);

    QSignalSpy finished(&model, &ImportModel::commitFinished);
    gate.open = true;
    QVERIFY(finished.wait(30000) || !finished.isEmpty());
    disk.disarm();
    QCOMPARE(finished.front().front().toBool(), saved);
    QVERIFY(!model.isCommitting());
    if (saved) {
        // The file went with its card; the focus stays on the page rather than moving to another control.
        QCOMPARE(runtime.ledger().transactions.size(), std::size_t(3));
        QVERIFY(model.files().empty());
        QTest::qWait(50);
        QWidget* after = QApplication::focusWidget();
        QVERIFY(!qobject_cast<QAbstractButton*>(after) && !qobject_cast<QComboBox*>(after) &&
                !qobject_cast<QLineEdit*>(after));
        return;
    }
    QCOMPARE(runtime.ledger().transactions.size(), std::size_t(0));
    QCOMPARE(model.files().size(), std::size_t(1));
    QVERIFY(model.files().front().include);
    QVERIFY(card->includeSwitch()->isEnabled());
    QCOMPARE(screen.view->importButton()->text(), QString("Import"));
    QTRY_COMPARE(QApplication::focusWidget(), control);
}
