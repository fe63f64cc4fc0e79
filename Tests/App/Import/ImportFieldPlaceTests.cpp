// The Import page in the real window, over a real data file: the field in use keeps its place while what lies above
// it changes, and an import that lands shows its outcome in view.
//  - The new account's name typed in on the lower of two file cards: a save that adds a line to the account
//    freshness panel above it, the card above losing its new account's form and gaining it back. The field is drawn
//    where it was in every frame, the page at its top, in the middle and at its end.
//  - An import refused at its safety backup, then Import pressed again with the page scrolled to its foot: once it
//    lands, the outcome is in view and the page ends at its content.

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "DrawnPlace.h"
#include "LayoutAtRest.h"
#include "EveryScreen.h"
#include "FaultyVFS.h"
#include "ImportTestSupport.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Adds the two files of the walk of every screen to the Import page.
void addTwoFiles(AppFixture& fixture, ImportView* view, ImportModel& model) {
    using namespace everyScreenFiles;
    int n = 0;
    for (const QByteArray& bytes : {kChaseFile, kSecondFile}) {
        const QString path = fixture.folder() + QStringLiteral("/statement-%1.csv").arg(++n);
        writeText(path, bytes);
        QVERIFY(dropFiles(view, {path}));
        QVERIFY(waitIdle(model));
    }
    QCOMPARE(model.files().size(), std::size_t(2));
}

bool near(int a, int b) { return std::abs(a - b) <= 2; }

}  // namespace

class ImportFieldPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void theNewAccountsNameKeepsItsPlace_data();
    void theNewAccountsNameKeepsItsPlace();
    void anImportThatLandsShowsItsOutcome();
};

void ImportFieldPlaceTests::theNewAccountsNameKeepsItsPlace_data() {
    QTest::addColumn<QString>("scrolled");
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820)}) {
        for (const char* scrolled : {"top", "middle", "end"})
            QTest::addRow("%dx%d, %s", size.width(), size.height(), scrolled) << QString(scrolled) << size;
    }
}

void ImportFieldPlaceTests::theNewAccountsNameKeepsItsPlace() {
    QFETCH(QString, scrolled);
    QFETCH(QSize, size);
    AppFixture fixture;
    // No account confirmed current yet: confirming one adds its line to the freshness panel.
    Ledger ledger = everyScreenLedger(fixture);
    for (std::size_t i = 0; i < ledger.accounts.size(); ++i)
        ledger.accounts.update(i, [](Account& account) { account.upToDateThrough.reset(); });
    ShownWindow w(fixture.runtimeWith(ledger), size);
    w.runtime->setSection(AppSection::importFiles);
    settle();
    auto* view = qobject_cast<ImportView*>(w.window.currentScreen());
    QVERIFY(view);
    ImportModel& model = ImportModel::of(*w.runtime);
    addTwoFiles(fixture, view, model);
    for (const ImportFile& file : model.files()) model.setChoice(ImportFile::AccountChoice::newAccount(), file.id);
    QVERIFY(waitIdle(model));
    settle();
    QCOMPARE(view->cards().size(), std::size_t(2));
    QLineEdit* name = view->cards()[1]->newAccountForm()->nameField();
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The page where the row asks, as near as still shows the field.
    bar->setValue(scrolled == "top" ? 0 : scrolled == "middle" ? bar->maximum() / 2 : bar->maximum());
    settle();
    const int fieldTop = name->mapTo(view->viewport(), QPoint()).y();
    if (fieldTop < 0 || fieldTop + name->height() > view->viewport()->height()) {
        bar->setValue(bar->value() + fieldTop - view->viewport()->height() / 2);
        settle();
    }
    QTest::mouseClick(name, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    QTest::keyClicks(name, "Joint");
    const QString typed = name->text();
    settle();
    const QPoint place = drawnAt(name);

    auto* freshness = view->findChild<AccountFreshnessView*>();
    QVERIFY(freshness);
    QString unconfirmed;
    for (const QString& id : freshness->accountIDs()) {
        if (freshness->row(id)->confirmationText().isEmpty()) unconfirmed = id;
    }
    QVERIFY(!unconfirmed.isEmpty());
    const UUID above = model.files().front().id;
    const UUID checking = firstCheckingAccount(w.runtime->ledger());
    const struct {
        const char* what;
        std::function<void()> change;
    } kChanges[] = {
        {"a save adds a line to the freshness panel",
         [&] {
             freshness->confirmCurrent(unconfirmed);
             QTRY_VERIFY(!w.runtime->isSaving());
             QTRY_VERIFY(!freshness->row(unconfirmed)->confirmationText().isEmpty());
         }},
        {"the card above loses its new account's form",
         [&] {
             model.setChoice(ImportFile::AccountChoice::existing(checking), above);
             QVERIFY(waitIdle(model));
         }},
        {"the card above gains its new account's form",
         [&] {
             model.setChoice(ImportFile::AccountChoice::newAccount(), above);
             QVERIFY(waitIdle(model));
         }},
    };
    for (const auto& c : kChanges) {
        DrawnPlaces frames(name);
        c.change();
        settle();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
        QVERIFY2(near(drawnAt(name).y(), place.y()),
                 qPrintable(QString("%1: the field at %2, was at %3").arg(c.what).arg(drawnAt(name).y()).arg(place.y())));
        for (const QPoint& frame : frames.frames())
            QVERIFY2(near(frame.y(), place.y()), qPrintable(QString(c.what) + ": " + frames.describe()));
    }
    QCOMPARE(name->text(), typed);
}

// What was seen: the page grown to 1727 px while its boxes ended at 802, scrolled to its end, the outcome 351 px
// above the view: the page showed nothing at all until the user scrolled up.
void ImportFieldPlaceTests::anImportThatLandsShowsItsOutcome() {
    AppFixture fixture;
    FaultyVFS faulty;
    ShownWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), QSize(1000, 680));
    w.runtime->setSection(AppSection::importFiles);
    settle();
    auto* view = qobject_cast<ImportView*>(w.window.currentScreen());
    QVERIFY(view);
    ImportModel& model = ImportModel::of(*w.runtime);
    addTwoFiles(fixture, view, model);
    const UUID checking = firstCheckingAccount(w.runtime->ledger());
    for (const ImportFile& file : model.files()) model.setChoice(ImportFile::AccountChoice::existing(checking), file.id);
    QVERIFY(waitIdle(model));
    settle();
    QScrollBar* bar = view->verticalScrollBar();

    // The safety backup refused: the disk fails the first write after as many as one backup of this file takes.
    faulty.failAt(1'000'000);
    QVERIFY(backUpBeforeImport(*w.runtime));
    const std::int64_t backupWrites = faulty.operations();
    QVERIFY(backupWrites > 0);
    const auto armed = connect(&model, &ImportModel::commitStageChanged, this, [&] {
        if (model.commitStage() == ImportModel::CommitStage::backingUp) faulty.failAt(backupWrites + 1, true);
    });
    bar->setValue(bar->maximum());
    settle();
    {
        QSignalSpy finished(&model, &ImportModel::commitFinished);
        QTest::mouseClick(view->importButton(), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().toBool(), false);
    }
    disconnect(armed);
    faulty.disarm();
    settle();
    QVERIFY(!w.runtime->errorMessage().isEmpty());

    // Import pressed again at the page's foot.
    bar->setValue(bar->maximum());
    settle();
    {
        QSignalSpy finished(&model, &ImportModel::commitFinished);
        QTest::mouseClick(view->importButton(), Qt::LeftButton);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.front().front().toBool(), true);
    }
    // The outcome shows once the window has laid out what the import left.
    QVERIFY(layoutAtRest(w.window));
    QLabel* outcome = view->resultLabel();
    QVERIFY(outcome->isVisible());
    const int top = outcome->mapTo(view->viewport(), QPoint()).y();
    QVERIFY2(top >= 0 && top + outcome->height() <= view->viewport()->height(),
             qPrintable(QString("the outcome at %1 in a view %2 tall (page %3 tall, scrolled %4 of %5)")
                            .arg(top)
                            .arg(view->viewport()->height())
                            .arg(view->widget()->height())
                            .arg(bar->value())
                            .arg(bar->maximum())));
    // Scrolled to its end, the page ends at its last box.
    bar->setValue(bar->maximum());
    settle();
    int bottom = 0;
    for (QWidget* widget : view->widget()->findChildren<QWidget*>()) {
        if (widget->isVisible() && !widget->isWindow())
            bottom = std::max(bottom, widget->mapTo(view->viewport(), QPoint(0, widget->height())).y());
    }
    QVERIFY2(bar->maximum() == 0 || view->viewport()->height() - bottom <= 48,
             qPrintable(QString("the page scrolls %1 px past its last box").arg(view->viewport()->height() - bottom)));
}

QTEST_MAIN(ImportFieldPlaceTests)
#include "ImportFieldPlaceTests.moc"
