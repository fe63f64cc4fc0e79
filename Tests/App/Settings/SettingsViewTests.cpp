// The Settings screen over a real data file: tabs, the settings kept in the runtime's defaults (the demo's own
// file), the time zone and its fall-backs, report notes, backups and the restore flow, and a picture of each tab.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Pictures.h"
#include "SettingsTestSupport.h"
#include "Appearance/StyledViews.h"
#include "Ledger/Ledger.h"
#include "Runtime/JsonSettings.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/PeopleSection.h"
#include "Settings/SettingsView.h"
#include "Shell/AppMenus.h"
#include "Shell/MainWindow.h"
#include "Store/BackupManager.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::chooseTab;
using mossbridge::testing::content;
using mossbridge::testing::savePicture;

namespace {

// The name of the widget with the keyboard focus (empty when none has it).
QString focusedName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

}  // namespace

// Drives the Settings screen through its own widgets and checks the result in the ledger, the
// stored defaults or the files on disk. No state is shared: each slot builds its own AppFixture,
// then a runtime over it, then a view or window over the runtime, and that order of declaration
// destroys the view first. Widgets are found by object name, so renaming one in the screen breaks
// the lookup here. Ledger edits are made on a copy and saved together with their delta. Saves and
// backups finish later, so a wait comes before the checks that depend on them.
class SettingsViewTests : public QObject {
    Q_OBJECT

private slots:
    void settingsCommandShowsTheScreen();
    void opensOnHouseholdAndRetitles();
    void tabBarTakesTheFocusOnItsCurrentTab();
    void demoSwitchesNeverTouchTheUsersFile();
    void intelligenceSwitchesGateTheirGroup();
    void timeZoneIsStoredAndFallsBack();
    void timeZoneWithoutDataFileKeepsTheZone();
    void updatesTabIsInertHere();
    void reportNotesCountAndShowAll();
    void restoreFromAChosenBackup();
    void decliningRestoreChangesNothing();
    void backupListShowsTwelveNewest();
    void archiveFolderChooseAndDontMove();
    void screenshotsOfEveryTab();
};

// Goes through the menu's action rather than setting the section directly, so the link from
// command to runtime section to shown screen is what gets tested.
void SettingsViewTests::settingsCommandShowsTheScreen() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    UpdateController updates(runtime.get());
    MainWindow window(*runtime, updates);
    window.menus()->settingsAction()->trigger();
    QCOMPARE(runtime->section(), AppSection::settings);
    // The cast gives null when another kind of screen is current, which the next check turns into
    // a failure.
    auto* screen = qobject_cast<SettingsView*>(window.currentScreen());
    QVERIFY(screen);
    QCOMPARE(screen->settingsTab(), QString("Household & Accounts"));
}

// Walks through every tab and compares the header each time. Only the household tab puts its own
// name in the title; the others read "Settings", and the subtitle stays the same throughout.
void SettingsViewTests::opensOnHouseholdAndRetitles() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // No update controller is passed: the view must open, and show each of its tabs, without one.
    SettingsView view(*runtime, nullptr);
    const QString subtitle = "Give every account and card a place in your household.";
    QCOMPARE(view.settingsTab(), QString("Household & Accounts"));
    QCOMPARE(view.page()->header()->titleLabel()->text(), QString("Household & Accounts"));
    for (const QString& title : SettingsView::tabTitles()) {
        chooseTab(view, title);
        QCOMPARE(view.page()->header()->titleLabel()->text(),
                 title == "Household & Accounts" ? title : QString("Settings"));
        QCOMPARE(view.page()->header()->subtitleLabel()->text(), subtitle);
    }
}

void SettingsViewTests::tabBarTakesTheFocusOnItsCurrentTab() {
    // The row of tabs is one Tab stop, its current tab, wherever that is in the row; Right chooses the next tab
    // at the first press, and Shift+Tab from the new tab's content comes back to it.
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SettingsView view(*runtime, nullptr);
    view.resize(1100, 800);
    view.show();
    view.activateWindow();
    // Keyboard focus exists only in an active window; without this wait
    // QApplication::focusWidget() could still be null when the keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    chooseTab(view, "Categories");
    // Accepts null because the loop below asks before anything has the focus.
    const auto isTab = [](QWidget* widget) { return widget && widget->objectName().startsWith("tab:"); };
    QWidget* focused = nullptr;
    // Presses Tab until some tab button has the focus. The limit of 40 presses ends the loop if
    // none ever gets it. The first tab button reached must be the current one, since a row with
    // several stops could give another first.
    for (int i = 0; i < 40 && !isTab(focused); ++i) {
        // The view itself takes the key while no widget has the focus, so the first press has
        // somewhere to go.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), QString("tab:Categories"));

    // One press has to both choose the next tab and move the focus onto its button; the choice is
    // checked at once, the focus by polling.
    QTest::keyClick(focused, Qt::Key_Right);
    QCOMPARE(view.settingsTab(), QString("Intelligence"));
    QTRY_COMPARE(focusedName(), QString("tab:Intelligence"));
    QCoreApplication::processEvents();  // the tab's content shows
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Content is looked up afresh on each try, so the check holds for whatever widget is the tab's
    // content at that moment.
    QTRY_VERIFY(content(view)->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_COMPARE(focusedName(), QString("tab:Intelligence"));
    // Left undoes the earlier Right: from Intelligence back to Categories, its neighbour in the
    // row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(view.settingsTab(), QString("Categories"));
}

// Two settings files are in play: the user's, written first and kept as raw bytes, and the demo's,
// which the runtime under test is given. Changes made in the view must land in the second and
// leave the first as it was.
void SettingsViewTests::demoSwitchesNeverTouchTheUsersFile() {
    AppFixture fixture;
    // The user's file holds a value of their own.
    {
        auto user = openJsonSettings(fixture.settingsFile());
        // The opposite of what the demo run stores later, so a write that went to the wrong file
        // would change the bytes.
        user->setValue("Mossbridge.aiEnabled", true);
        // Puts the value on disk before the file is read back as bytes below.
        user->sync();
    }
    QFile userFile(fixture.settingsFile());
    QVERIFY(userFile.open(QIODevice::ReadOnly));
    const QByteArray before = userFile.readAll();
    userFile.close();

    RuntimeOptions options = fixture.options(true);
    // The demo runtime gets a settings file of its own; this is the path the checks below open.
    options.settingsFile = fixture.folder() + "/settings/Mossbridge.Demo.json";
    LedgerRuntime demo(options);
    SettingsView view(demo, nullptr);
    chooseTab(view, "Intelligence");
    auto* enabled = content(view)->findChild<QCheckBox*>("aiEnabled");
    // The box has to start checked, because the click is expected to turn it off and store false.
    QVERIFY(enabled && enabled->isChecked());
    enabled->click();
    view.setArchiveFolder("/somewhere/archive");

    // Reads the values back from the file rather than asking the runtime, so they must really have
    // been written.
    auto demoFile = openJsonSettings(options.settingsFile);
    // The type is checked as well as the value: a stored string "false" would also convert to
    // false and pass the next line alone.
    QCOMPARE(demoFile->value("Mossbridge.aiEnabled").typeId(), QMetaType::Bool);
    QCOMPARE(demoFile->value("Mossbridge.aiEnabled").toBool(), false);
    QCOMPARE(demoFile->value("Mossbridge.archiveFolder").toString(), QString("/somewhere/archive"));
    QVERIFY(userFile.open(QIODevice::ReadOnly));
    // Comparing bytes rather than values also catches a rewrite that keeps the same settings but
    // changes the file's layout.
    QCOMPARE(userFile.readAll(), before);
}

// Checks the starting state first, then turns the main switch off: the dependent group is disabled
// as a whole, while the line about availability stays visible.
void SettingsViewTests::intelligenceSwitchesGateTheirGroup() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "Intelligence");
    QWidget* tab = content(view);
    // The object name doubles as the failure message, so a failing run says which of the four
    // boxes was off.
    for (const char* name : {"aiEnabled", "aiAutoSuggest", "aiTidyNames", "aiSetUpLayouts"}) {
        QVERIFY2(tab->findChild<QCheckBox*>(name)->isChecked(), name);
    }
    QCOMPARE(tab->findChild<QComboBox*>("aiAutoFile")->currentText(), QString("File it, marked for you to check"));
    // No model server is named: the line says how to set one up and the tidy button is off.
    QVERIFY(!tab->findChild<QPushButton*>("tidyNow")->isEnabled());
    QCOMPARE(tab->findChild<QLabel*>("availabilityText")->text(), QString(mossbridge::testing::kNoModelServer));

    tab->findChild<QCheckBox*>("aiEnabled")->click();
    QVERIFY(!tab->findChild<QWidget*>("aiDependent")->isEnabled());
    QVERIFY(tab->findChild<QCheckBox*>("aiAutoSuggest")->isChecked());  // keeps its value while disabled
    QVERIFY(tab->findChild<QLabel*>("availabilityText")->isVisibleTo(tab));
    QCOMPARE(tab->findChild<QLabel*>("availabilityText")->text(), QString(mossbridge::testing::kNoModelServer));
    QCOMPARE(runtime->defaults().value("Mossbridge.aiEnabled").toBool(), false);

    // Emits the signal a user's choice would send, without opening the popup. Emitting it does not
    // move the current index, so only the handler's effect is tested: entry 1 stores false.
    tab->findChild<QComboBox*>("aiAutoFile")->activated(1);
    QCOMPARE(runtime->defaults().value("Mossbridge.aiAutoFile").toBool(), false);
}

// Follows one zone from the picker into the ledger, through a reopening of the data file, and then
// replaces it with an id that no platform knows.
void SettingsViewTests::timeZoneIsStoredAndFallsBack() {
    QVERIFY(SettingsView::knownZoneIDs().contains("America/Los_Angeles"));
    // Underscores become spaces for display only; lookups in the picker go by the id kept as item
    // data, as findData does below.
    QCOMPARE(SettingsView::zoneEntryText("America/Port_of_Spain"), QString("America/Port of Spain"));
    QCOMPARE(SettingsView::zoneEntryText("Europe/Berlin"), QString("Europe/Berlin"));

    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Start from an empty backup folder (opening makes the day's backup).
    QDir backups(fixture.backupsFolder());
    for (const QString& name : backups.entryList(QDir::Files)) QVERIFY(backups.remove(name));
    {
        // The inner block destroys the view before the runtime is reset, since the view works on
        // that runtime by reference.
        SettingsView view(*runtime, nullptr);
        chooseTab(view, "General");
        auto* picker = content(view)->findChild<QComboBox*>("timeZonePicker");
        QCOMPARE(picker->currentText(), QString("America/Los Angeles"));
        const int berlin = picker->findData("Europe/Berlin");
        // findData answers -1 for an id that is not listed, which must not be passed on as a
        // choice.
        QVERIFY(berlin >= 0);
        picker->activated(berlin);
        QVERIFY(mossbridge::testing::waitForSaves(*runtime));
        QCOMPARE(runtime->ledger().settings->timeZoneID, std::string("Europe/Berlin"));
    }
    // Dropped before the next one is made: a plain assignment would build the new runtime on the
    // same data file while the old one was still alive.
    runtime.reset();
    runtime = fixture.runtime();  // reopening the data file shows the same choice
    QCOMPARE(runtime->ledger().settings->timeZoneID, std::string("Europe/Berlin"));
    QCOMPARE(runtime->timeZoneID(), std::string("Europe/Berlin"));

    // A stored id the platform does not know: no entry chosen, while "today" uses the fall-back zone.
    Ledger copy = runtime->ledger();
    // Set through the ledger because the picker offers only listed zones and so could not produce
    // this id.
    LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) { settings.timeZoneID = "Mars/Olympus_Mons"; });
    QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "General");
    // Index -1 means no entry is selected, so the picker does not present the fall-back zone as if
    // it had been chosen.
    QCOMPARE(content(view)->findChild<QComboBox*>("timeZonePicker")->currentIndex(), -1);
    QCOMPARE(runtime->timeZoneID(), std::string("America/Los_Angeles"));
}

// Fills the data file with bytes that cannot be opened as data, so the runtime comes up without a
// store. Choosing a zone must then leave the ledger alone, set an error message and return the
// picker to the zone in force.
void SettingsViewTests::timeZoneWithoutDataFileKeepsTheZone() {
    AppFixture fixture;
    QDir().mkpath(fixture.dataFolder());
    QFile garbage(fixture.dataFile());
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    auto runtime = fixture.runtime();
    // The rest of the test depends on this: with a store present, the choice would simply be
    // saved.
    QVERIFY(!runtime->store());
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "General");
    auto* picker = content(view)->findChild<QComboBox*>("timeZonePicker");
    picker->activated(picker->findData("Europe/Berlin"));
    QCOMPARE(runtime->ledger().settings->timeZoneID, std::string("America/Los_Angeles"));
    QVERIFY(!runtime->errorMessage().isEmpty());
    // Polled, with the picker looked up on each try, because the picker may return to the old
    // entry only after events have run.
    QTRY_COMPARE(content(view)->findChild<QComboBox*>("timeZonePicker")->currentText(), QString("America/Los Angeles"));
}

// A controller is passed here, unlike in most of the other tests, yet the tab's controls must all
// stay off.
void SettingsViewTests::updatesTabIsInertHere() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    UpdateController updates(runtime.get());
    SettingsView view(*runtime, &updates);
    chooseTab(view, "Updates");
    QWidget* tab = content(view);
    auto* checks = tab->findChild<QCheckBox*>("autoCheck");
    QVERIFY(!checks->isChecked());
    // No updater: the switches are off and disabled, and a flip goes nowhere.
    QVERIFY(!checks->isEnabled());
    QVERIFY(!tab->findChild<QCheckBox*>("autoInstall")->isEnabled());
    // click() does nothing on a disabled button, so the box has to stay unchecked.
    checks->click();
    QVERIFY(!checks->isChecked());
    QVERIFY(!tab->findChild<QCheckBox*>("autoInstall")->isChecked());
    QCOMPARE(tab->findChild<QLabel*>("lastChecked")->text(), QString("Never"));
    QVERIFY(!tab->findChild<QPushButton*>("checkForUpdates")->isEnabled());
}

// Starts with the wording for none, one and many; 1234 is written without a thousands separator.
// Then marks are saved into the ledger and cleared through the button.
void SettingsViewTests::reportNotesCountAndShowAll() {
    QCOMPARE(SettingsView::noteCountLine(0), QString("Every report note is showing."));
    QCOMPARE(SettingsView::noteCountLine(1), QString("1 report note is marked as fine."));
    QCOMPARE(SettingsView::noteCountLine(1234), QString("1234 report notes are marked as fine."));

    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Ledger copy = runtime->ledger();
    // Account values are copied, changed and put back with upsertAccount, so the ledger copy and
    // the delta record the same edit.
    Account first = copy.accounts[0];
    first.rarelyUsed = true;
    Account second = copy.accounts[1];
    second.rarelyUsed = true;
    second.historyStartsOn = LocalDate{2025, 1, 1};
    LedgerDelta delta = copy.upsertAccount(first);
    // Both accounts go into one delta, so a single save carries them.
    delta.merge(copy.upsertAccount(second));
    QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "Data & Backups");
    const std::size_t count = runtime->ledger().acknowledgedNoteCount();
    // At least two are needed because the expected line below uses the plural; a count of one
    // would read differently.
    QVERIFY(count >= 2);
    QCOMPARE(content(view)->findChild<QLabel*>("noteCount")->text(),
             QString::number(count) + " report notes are marked as fine.");
    // The button's text is compared straight after the click, before any events run, to catch the
    // state in between; only then does the test wait for the save.
    content(view)->findChild<QPushButton*>("showAllNotes")->click();
    // Its write runs away from the window: meanwhile the button reads "Saving…".
    QCOMPARE(content(view)->findChild<QPushButton*>("showAllNotes")->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().acknowledgedNoteCount(), std::size_t(0));
    QTRY_COMPARE(content(view)->findChild<QLabel*>("noteCount")->text(), QString("Every report note is showing."));
    QVERIFY(!content(view)->findChild<QPushButton*>("showAllNotes")->isEnabled());
}

// Makes a backup, adds a person, then restores that backup. The person count shows the whole path:
// one more after the edit, and back to the starting number after the restore.
void SettingsViewTests::restoreFromAChosenBackup() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const std::size_t peopleBefore = runtime->ledger().people.size();
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "Data & Backups");
    content(view)->findChild<QPushButton*>("backUpNow")->click();
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QTRY_VERIFY(content(view)->findChild<QWidget*>("backupRow"));
    // The path identifies the backup from here on; rows may be rebuilt or joined by others, so a
    // kept widget pointer would not do.
    const QString chosenPath = content(view)->findChild<QWidget*>("backupRow")->property("backupPath").toString();

    fixture.advance(120);
    Ledger copy = runtime->ledger();
    Person extra;
    extra.id = UUID::random();
    extra.name = "Later";
    QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.upsertPerson(extra), copy));
    QCOMPARE(runtime->ledger().people.size(), peopleBefore + 1);

    QTRY_VERIFY(content(view)->findChild<QWidget*>("backupRow"));
    QWidget* row = nullptr;
    // Searches by path because the first row found need not be the backup made above.
    for (QWidget* candidate : content(view)->findChildren<QWidget*>("backupRow")) {
        if (candidate->property("backupPath").toString() == chosenPath) row = candidate;
    }
    QVERIFY(row);
    row->findChild<QPushButton*>("restoreBackup")->click();
    // The chosen backup is remembered while the question is open and is cleared by either answer;
    // this test confirms, the next one cancels.
    QVERIFY(view.backupToRestore());
    QMessageBox* box = view.restoreConfirmation();
    QVERIFY(box);
    // Only the start and end of the text are compared, since the date and time in between vary
    // with the backup.
    QVERIFY(box->text().startsWith("Your data goes back to how it was on "));
    QVERIFY(box->text().endsWith(". A backup of the current data is made first, so you can switch back."));
    box->findChild<QPushButton*>("confirmRestore")->click();
    // Cleared as soon as the answer is given, before the worker has finished the restore.
    QVERIFY(!view.backupToRestore());
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));

    QCOMPARE(runtime->ledger().people.size(), peopleBefore);  // the data is replaced
    QVERIFY(QFile::exists(chosenPath));                       // the chosen backup is kept
    const auto replaced = BackupManager::replacedFile(fixture.dataFile().toStdString());
    QVERIFY(QFile::exists(QString::fromStdString(replaced.string())));  // the old file is kept as replaced
    // Exactly one safety backup of the replaced data is expected; a declined restore makes none.
    QCOMPARE(mossbridge::testing::backupCount(fixture.backupsFolder(), "before-restore"), 1);
}

// Takes the runtime's revision before the view exists and compares it after Cancel, so an edit
// made by merely asking the question would show.
void SettingsViewTests::decliningRestoreChangesNothing() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    runtime->backUpNow();
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    const int revision = runtime->revision();
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "Data & Backups");
    // Takes whichever restore button is found first; which backup it belongs to makes no
    // difference when the answer is no.
    content(view)->findChild<QPushButton*>("restoreBackup")->click();
    QVERIFY(view.restoreConfirmation());
    view.restoreConfirmation()->button(QMessageBox::Cancel)->click();
    QVERIFY(!view.backupToRestore());
    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(mossbridge::testing::backupCount(fixture.backupsFolder(), "before-restore"), 0);
}

// Checks both ends of the list: the "No backups yet." line for an empty folder, then the cap, with
// fifteen backups made and twelve rows shown.
void SettingsViewTests::backupListShowsTwelveNewest() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Start from an empty backup folder (opening makes the day's backup).
    QDir backups(fixture.backupsFolder());
    for (const QString& name : backups.entryList(QDir::Files)) QVERIFY(backups.remove(name));
    {
        SettingsView view(*runtime, nullptr);
        chooseTab(view, "Data & Backups");
        QVERIFY(content(view)->findChildren<QWidget*>("backupRow").isEmpty());
        bool saysNone = false;
        // The label is searched for by its text, so the result is gathered over all labels of the
        // tab.
        for (QLabel* label : content(view)->findChildren<QLabel*>()) saysNone |= label->text() == "No backups yet.";
        QVERIFY(saysNone);
    }
    // Each backup is waited for and the fixture advanced before the next, so the fifteen are made
    // one after another at separate times.
    for (int index = 0; index < 15; ++index) {
        runtime->backUpNow();
        QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
        fixture.advance(60);
    }
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "Data & Backups");
    const auto rows = content(view)->findChildren<QWidget*>("backupRow");
    QCOMPARE(rows.size(), 12);
    const auto listed = runtime->backups().list();
    // The first row must be the first entry of the manager's own list, which ties the order on
    // screen to the order of that list.
    QCOMPARE(rows.first()->property("backupPath").toString(), QString::fromStdString(listed.front().url.string()));
}

// The folder is set by a direct call, so no file dialog opens, and then cleared through the button
// that is offered only while a folder is set.
void SettingsViewTests::archiveFolderChooseAndDontMove() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    SettingsView view(*runtime, nullptr);
    chooseTab(view, "Data & Backups");
    QCOMPARE(content(view)->findChild<QLabel*>("archiveFolder")->text(), QString("Leave files where they are"));
    // The view is never shown here, so isVisible() would be false for everything; isVisibleTo()
    // tells whether the button would show if the view did.
    QVERIFY(!content(view)->findChild<QPushButton*>("dontMove")->isVisibleTo(&view));
    view.setArchiveFolder("/home/someone/Bank files/archive");
    QCOMPARE(content(view)->findChild<QLabel*>("archiveFolder")->text(), QString("/home/someone/Bank files/archive"));
    QVERIFY(content(view)->findChild<QPushButton*>("dontMove")->isVisibleTo(&view));
    content(view)->findChild<QPushButton*>("dontMove")->click();
    QVERIFY(!content(view)->findChild<QPushButton*>("dontMove")->isVisibleTo(&view));
    QCOMPARE(view.archiveFolder(), QString());
    QCOMPARE(runtime->defaults().value(SettingsView::kArchiveFolderKey).toString(), QString());
}

void SettingsViewTests::screenshotsOfEveryTab() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // Gives the Data & Backups tab a backup to list in its picture.
    runtime->backUpNow();
    QVERIFY(mossbridge::testing::waitForWorker(*runtime));
    SettingsView view(*runtime, nullptr);
    view.resize(1100, 1500);
    view.show();
    for (const QString& title : SettingsView::tabTitles()) {
        chooseTab(view, title);
        QApplication::processEvents();
        QWidget* column = view.page()->widget();
        // Stretches the page to the full height it asks for, so the picture holds content that
        // would otherwise lie below the view's edge.
        column->resize(1100, column->sizeHint().height());
        QString name = title;
        // Each run of other characters becomes one hyphen: "Data & Backups" gives "Data-Backups",
        // and the picture is named "settings-Data-Backups".
        name.replace(QRegularExpression("[^A-Za-z]+"), "-");
        QVERIFY(savePicture(column->grab(), "settings-" + name, "settings"));
    }
    // The two sheets.
    auto* editor = view.findChild<QWidget*>("settingsContent");
    QVERIFY(editor);
    // The view is its parent and so deletes it if nothing else has. Index 1 needs at least two
    // people in the demo ledger, just as index 2 below needs three categories.
    PersonEditor* person = new PersonEditor(*runtime, runtime->ledger().people[1], &view);
    person->show();
    QApplication::processEvents();
    QVERIFY(savePicture(person->grab(), "settings-person-editor", "settings"));
    person->close();
    view.requestCategoryDeletion(runtime->ledger().categories[2]);
    // The sheet must exist once deletion is requested, because it is grabbed and closed below. It
    // is only closed, so the deletion is never confirmed.
    QVERIFY(view.deleteSheet());
    QApplication::processEvents();
    QVERIFY(savePicture(view.deleteSheet()->grab(), "settings-delete-category", "settings"));
    view.deleteSheet()->close();
}

// Supplies main(), which creates the application object and runs the private slots in the order
// they are declared. The moc file is included after it because the Q_OBJECT class is defined in
// this source file rather than in a header.
QTEST_MAIN(SettingsViewTests)
#include "SettingsViewTests.moc"
