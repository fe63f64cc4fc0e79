// The backups part of Settings while a backup or a restore is under way: what it shows, which buttons wait, and
// that the tab stays in place when the work is over.

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Controls/ScreenParts.h"
#include "Pictures.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsView.h"
#include "SettingsTestSupport.h"
#include "Shell/MainWindow.h"
#include "Store/BackupManager.h"
#include "TextRoles.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::chooseTab;
using mossbridge::testing::content;
using mossbridge::testing::waitForWorker;

namespace {

// What the backups part shows about work under way.
struct WorkShown {
    // Stays false when there is no "backupWork" widget. Otherwise it tells whether that widget
    // would show along with the view.
    bool busyLine = false;
    QString text;
    bool backUpEnabled = false;
    // Counts the rows not hidden, while the next field counts those whose button can be clicked.
    // The two are equal when idle, and the second is 0 while work is under way.
    int restoreButtons = 0;
    int restoreButtonsEnabled = 0;
};

// Reads the state as it is at the moment of the call and waits for nothing, so a test can take one
// snapshot right after a click and another once the worker is done.
WorkShown workShown(SettingsView& view) {
    WorkShown shown;
    QWidget* tab = content(view);
    if (auto* busy = tab->findChild<QWidget*>("backupWork")) shown.busyLine = busy->isVisibleTo(&view);
    // Rows replaced by a newer list are hidden until they are deleted.
    for (QWidget* row : tab->findChildren<QWidget*>("backupRow")) {
        if (row->isHidden()) continue;
        ++shown.restoreButtons;
        // Every row is expected to hold a "restoreBackup" button, as the pointer is used without a
        // check.
        shown.restoreButtonsEnabled += row->findChild<QPushButton*>("restoreBackup")->isEnabled() ? 1 : 0;
    }
    // The text is read whether or not the line is visible, so busyLine must be looked at too.
    if (auto* text = tab->findChild<QLabel*>("backupWorkText")) shown.text = text->text();
    shown.backUpEnabled = tab->findChild<QPushButton*>("backUpNow")->isEnabled();
    return shown;
}

// Goes through both clicks a user makes, the row's button and then the confirmation. It returns
// with the restore still under way, so callers can look at the busy state before they call
// waitForWorker.
void confirmRestoreOfFirstRow(SettingsView& view) {
    auto* row = content(view)->findChild<QWidget*>("backupRow");
    QVERIFY(row);
    row->findChild<QPushButton*>("restoreBackup")->click();
    QVERIFY(view.restoreConfirmation());
    view.restoreConfirmation()->findChild<QPushButton*>("confirmRestore")->click();
}

}  // namespace

// The tests that start work share one pattern: click, look at once, wait for the worker, look
// again. Running the event loop between the click and the first look could let the work finish and
// the busy state go unseen.
class SettingsBackupTests : public QObject {
    Q_OBJECT

private slots:
    void backUpNowShowsItsWorkUntilTheBackupIsListed();
    void restoreShowsItsWorkAndTheTabStaysInPlace();
    void screenshotsDuringAndAfterInLightAndDark();
    void dataTextsTakeTheirNamedStyles();
};

void SettingsBackupTests::backUpNowShowsItsWorkUntilTheBackupIsListed() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SettingsView view(*runtime, nullptr);
    view.show();
    chooseTab(view, "Data & Backups");
    WorkShown idle = workShown(view);
    QVERIFY(!idle.busyLine);
    QVERIFY(idle.backUpEnabled);
    // Without at least one row the comparison below would hold as 0 equals 0 and prove nothing.
    QVERIFY(idle.restoreButtons > 0);
    QCOMPARE(idle.restoreButtonsEnabled, idle.restoreButtons);

    content(view)->findChild<QPushButton*>("backUpNow")->click();
    // Taken straight after the click, before any events are processed, so the end of the backup
    // cannot have reached the view yet.
    const WorkShown busy = workShown(view);
    QVERIFY(busy.busyLine);
    QCOMPARE(busy.text, QString("Making a backup…"));
    QVERIFY(!busy.backUpEnabled);
    QCOMPARE(busy.restoreButtonsEnabled, 0);

    QVERIFY(waitForWorker(*runtime));
    idle = workShown(view);
    QVERIFY(!idle.busyLine);
    QVERIFY(idle.backUpEnabled);
    QCOMPARE(idle.restoreButtonsEnabled, idle.restoreButtons);
    // The new backup heads the list.
    const auto listed = runtime->backups().list();
    // The reason tells the backup just made by the button from those the list already held.
    QCOMPARE(listed.front().reason, std::string("manual"));
    // The row carries its file's path as a property, which ties the first row shown to the first
    // backup listed and not just to a similar text.
    QCOMPARE(content(view)->findChild<QWidget*>("backupRow")->property("backupPath").toString(),
             QString::fromStdString(listed.front().url.string()));
    QVERIFY(runtime->statusMessage().startsWith("Backed up to "));
}

void SettingsBackupTests::restoreShowsItsWorkAndTheTabStaysInPlace() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SettingsView view(*runtime, nullptr);
    view.show();
    chooseTab(view, "Data & Backups");
    // The pointer is kept to be compared after the restore: the same address means the tab was
    // updated and not built anew.
    QWidget* tab = content(view);
    // Kept so that the restore can be shown to raise the revision by exactly one.
    const int revision = runtime->revision();

    confirmRestoreOfFirstRow(view);
    const WorkShown busy = workShown(view);
    QVERIFY(busy.busyLine);
    QCOMPARE(busy.text, QString("Restoring the backup…"));
    QVERIFY(!busy.backUpEnabled);
    QCOMPARE(busy.restoreButtonsEnabled, 0);

    QVERIFY(waitForWorker(*runtime));
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY(runtime->statusMessage().startsWith("Restored the backup from "));
    // The same tab, updated where it stands.
    QCOMPARE(view.settingsTab(), QString("Data & Backups"));
    QCOMPARE(content(view), tab);
    const WorkShown idle = workShown(view);
    QVERIFY(!idle.busyLine);
    QVERIFY(idle.backUpEnabled);
    QCOMPARE(idle.restoreButtonsEnabled, idle.restoreButtons);
    // The restore leaves exactly one "before-restore" backup in the folder.
    QCOMPARE(mossbridge::testing::backupCount(fixture.backupsFolder(), "before-restore"), 1);
}

void SettingsBackupTests::screenshotsDuringAndAfterInLightAndDark() {
    mossbridge::testing::inLightAndDark([](mossbridge::testing::SettingsWindow& shown, const QString& appearance) {
        SettingsView* view = shown.view;
        chooseTab(*view, "Data & Backups");
        // The group is found by its title because the pictures are of this box alone. A changed
        // title fails the check after the loop.
        QGroupBox* group = nullptr;
        for (QGroupBox* box : content(*view)->findChildren<QGroupBox*>()) {
            if (box->title() == ScreenParts::literal("Data and backups")) group = box;
        }
        QVERIFY(group);
        const QString suffix = appearance;
        // Work under way is shot before the event loop can finish it: only the layouts catch up.
        auto shoot = [&](const QString& name, bool underWay) {
            if (underWay) {
                // Delivers posted layout requests to all objects and no other kind of event, so
                // the worker's result stays queued and the busy state is still there to be
                // grabbed.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            } else {
                // With the work over, the event loop may run freely, which lets repaints and the
                // removal of replaced rows happen first.
                QTest::qWait(30);
            }
            QVERIFY(testing::savePicture(group->grab(), name + suffix, "backups"));
        };

        content(*view)->findChild<QPushButton*>("backUpNow")->click();
        shoot("backing-up", true);
        // The restore cannot be started until the backup is over, since the restore buttons are
        // disabled while work is under way.
        QVERIFY(waitForWorker(*shown.runtime));
        shoot("backed-up", false);
        confirmRestoreOfFirstRow(*view);
        shoot("restoring", true);
        QVERIFY(waitForWorker(*shown.runtime));
        shoot("restored", false);
        testing::savePicture(shown.window.grab(), "window-restored" + suffix, "backups");
    });
}

// The data tab's texts in the styles they are named in: the data file's path in the caption's monospaced form,
// the archive folder at the body size in the secondary colour, the backups' heading in the callout at medium
// weight, and each backup's row in the callout, its reason and size in the secondary colour.
void SettingsBackupTests::dataTextsTakeTheirNamedStyles() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SettingsView view(*runtime, nullptr);
    view.resize(1000, 680);
    view.show();
    chooseTab(view, "Data & Backups");
    // The expected date, reason and size are taken from the newest backup, so the table below
    // follows the fixture and holds no fixed values.
    const std::vector<BackupManager::Info> backups = runtime->backups().list();
    QVERIFY(!backups.empty());
    const BackupManager::Info& newest = backups.front();
    const QFont callout = Theme::calloutFont();
    const struct {
        QString text;
        bool whole;  // the whole text drawn, or a part of one
        QFont role;
        // True asks for the secondary colour. False leaves the colour unchecked and does not
        // demand the primary one.
        bool secondary;
    } kNamed[] = {
        {QString::fromUtf8(LedgerRuntime::kDataFileName), false, Theme::monospaced(Theme::captionFont()), false},
        {"Leave files where they are", true, Theme::bodyFont(), true},
        {"Backups (made automatically", false, Theme::withWeight(callout, QFont::Medium), false},
        {DateTimeText::dateAndTime(newest.date, runtime->timeZoneID()), true, callout, false},
        {QString::fromStdString(newest.reason), true, callout, true},
        {QLocale().formattedDataSize(newest.bytes, 1, QLocale::DataSizeSIFormat), true, callout, true},
        {QString::fromUtf8("Restore…"), true, callout, false},
    };
    // Collected once, after the tab is chosen, and searched again for each entry of the table.
    const QList<testing::ShownText> texts = testing::shownTexts(*content(view));
    QStringList wrong;
    for (const auto& named : kNamed) {
        QList<testing::ShownText> found = testing::textsHolding(texts, named.text);
        // The search also finds longer texts that contain the wanted one, and those are dropped
        // when the whole text is meant. "Backups (made automatically" is just the start of its
        // heading, so its entry skips this step.
        if (named.whole) found.removeIf([&](const testing::ShownText& text) { return text.text != named.text; });
        // A text that is not found counts as wrong; otherwise a missing label would pass with
        // nothing to check.
        if (found.isEmpty()) wrong << "nothing drawn for " + named.text;
        // All matches must have the style, so a text drawn in two places fails if either is wrong.
        for (const testing::ShownText& text : found) {
            if (!testing::inRole(text.font, named.role)) {
                wrong << testing::describe(text) + " — wants " + testing::describe(named.role);
            }
            if (named.secondary && !testing::isSecondary(text)) wrong << testing::describe(text) + " — wants secondary";
        }
    }
    // Mistakes are gathered first and reported together, so one run names every text that is off.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_MAIN(SettingsBackupTests)
#include "SettingsBackupTests.moc"
