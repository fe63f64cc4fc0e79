// The people, accounts and categories editors over a real data file: what each refuses, what each saves, and the
// questions and status texts that follow an outcome; their edits wait their turn behind a write in flight, and a
// failed write leaves every control showing what is stored (and what was typed, to save again).

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QApplication>

#include "AppTestSupport.h"
#include "Appearance/ElidedLabel.h"
#include "Controls/ReportCurrencyPicker.h"
#include "FaultyVFS.h"
#include "Ledger/Ledger.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/AccountsSection.h"
#include "Settings/CategoriesSection.h"
#include "Settings/PeopleSection.h"
#include "Controls/SavingButton.h"
#include "Settings/SettingsView.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// An account of the ledger with no transaction, added for the test.
Account addEmptyAccount(LedgerRuntime& runtime, const std::string& name) {
    Account account;
    account.id = UUID::random();
    account.name = name;
    Ledger copy = runtime.ledger();
    LedgerDelta delta = copy.upsertAccount(account);
    if (!mossbridge::testing::saveCopy(runtime, delta, copy)) qFatal("save failed");
    return account;
}

// Starts a write away from the window (a note on the first transaction, as an import's write would be): it lands
// only when the event loop runs, so every edit made before then waits its turn behind it.
void holdAWrite(LedgerRuntime& runtime, Date now) {
    LedgerEdit note("the note", LedgerEdit::keyedByRecords(),
                    [now](Ledger& ledger) { return mossbridge::testing::addNote(ledger, "held", now); });
    note.away = true;
    runtime.edit(std::move(note));
}

bool hasHeldNote(const Ledger& ledger) {
    return std::any_of(ledger.transactions.begin(), ledger.transactions.end(),
                       [](const LedgerTransaction& transaction) { return transaction.note == "held"; });
}

// Picks `text` in a picker as a click on that entry would.
void pick(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

// One change made through a control of Settings: `make` makes it as the user would; `back` (where the control can)
// changes it back to what was stored before `make`; `shown` is what the control shows; `stored` is what it shows
// for the ledger's value; `typed` is what the user typed, when a field holds it.
struct Change {
    QString what;
    std::function<void()> make;
    std::function<void()> back;
    std::function<QString()> shown;
    std::function<QString(const Ledger&)> stored;
    QString typed;
};

// The Settings screen's changes, by name, over `view` (its tab chosen here); the report currency picker, shared
// by other screens, is made in `extra`.
Change changeNamed(const QString& name, SettingsView& view, LedgerRuntime& runtime,
                   std::unique_ptr<QWidget>& extra) {
    const Account account = runtime.ledger().accounts[0];
    const Person person = runtime.ledger().people[0];
    auto row = [&view, id = account.id] { return view.findChild<AccountsSection*>()->row(id); };
    Change change;
    if (name == "new category") {
        view.setSettingsTab("Categories");
        auto* section = view.findChild<CategoriesSection*>();
        change.what = "the new category";
        change.typed = "Allotment";
        change.make = [section] {
            section->nameField()->setText("Allotment");
            section->addButton()->click();
        };
        change.shown = [section] { return section->nameField()->text(); };
        change.stored = [](const Ledger& ledger) { return QString(ledger.categoryNamed("Allotment") ? "Allotment" : ""); };
    } else if (name == "person name") {
        QPointer<PersonEditor> editor = view.findChild<PeopleSection*>()->openEditor(person);
        change.what = PersonEditor::kWhat;
        change.typed = "Renamed";
        change.make = [editor] {
            editor->nameField()->setText("Renamed");
            editor->findChild<QPushButton*>("savePerson")->click();
        };
        change.shown = [editor] { return editor ? editor->nameField()->text() : QString("(closed)"); };
        change.stored = [id = person.id](const Ledger& ledger) { return QString::fromStdString(ledger.person(id)->name); };
    } else if (name == "account type") {
        change.what = "the account type";
        const QString other = QString::fromStdString(std::string(
            label(account.type == AccountType::creditCard ? AccountType::checking : AccountType::creditCard)));
        change.make = [row, other] { pick(row()->typePicker(), other); };
        change.back = [row, stored = QString::fromStdString(std::string(label(account.type)))] {
            pick(row()->typePicker(), stored);
        };
        change.shown = [row] { return row()->typePicker()->currentText(); };
        change.stored = [id = account.id](const Ledger& ledger) {
            return QString::fromStdString(std::string(label(ledger.account(id)->type)));
        };
    } else if (name == "account mark") {
        change.what = "the \u201CArchived\u201D mark";
        auto box = [row] { return row()->details()->findChild<QCheckBox*>("mark:Archived"); };
        change.make = [box] { box()->click(); };
        change.shown = [box] { return QString(box()->isChecked() ? "archived" : "open"); };
        change.stored = [id = account.id](const Ledger& ledger) {
            return QString(ledger.account(id)->isArchived ? "archived" : "open");
        };
    } else if (name == "account users") {
        change.what = "the account's users";
        auto action = [row] { return row()->findChild<QToolButton*>("usersMenu")->menu()->actions().at(0); };
        change.make = [action] { action()->trigger(); };
        change.shown = [action] { return QString(action()->isChecked() ? "user" : "not a user"); };
        change.stored = [id = account.id, personID = person.id](const Ledger& ledger) {
            const std::vector<UUID>& users = ledger.account(id)->userIDs();
            return QString(std::find(users.begin(), users.end(), personID) != users.end() ? "user" : "not a user");
        };
    } else if (name == "card assignment") {
        // The first card line of the accounts.
        QPointer<QWidget> line;
        UUID accountID;
        for (const Account& candidate : runtime.ledger().accounts) {
            if (AccountRow* found = view.findChild<AccountsSection*>()->row(candidate.id)) {
                line = found->findChild<QWidget*>("cardLine");
                accountID = candidate.id;
            }
            if (line) break;
        }
        if (!line) return change;
        auto* picker = line->findChild<QComboBox*>("cardAssignment");
        const std::string card = line->property("card").toString().toStdString();
        change.what = "the card's assignment";
        const QString other = picker->itemText(picker->currentIndex() == 0 ? 1 : 0);
        change.make = [picker, other] { pick(picker, other); };
        change.shown = [picker] { return picker->currentText(); };
        change.stored = [accountID, card](const Ledger& ledger) {
            return QString::fromStdString(ledger.assignmentName(ledger.defaultAssignment(accountID, card)));
        };
    } else if (name == "time zone") {
        view.setSettingsTab("General");
        QPointer<QComboBox> picker = view.content()->findChild<QComboBox*>("timeZonePicker");
        change.what = "the time zone";
        change.make = [picker] { pick(picker, SettingsView::zoneEntryText("Europe/Berlin")); };
        change.back = [picker, stored = QString::fromStdString(runtime.ledger().settings->timeZoneID)] {
            pick(picker, SettingsView::zoneEntryText(stored));
        };
        change.shown = [picker] { return picker->currentData().toString(); };
        change.stored = [](const Ledger& ledger) { return QString::fromStdString(ledger.settings->timeZoneID); };
    } else if (name == "report currency") {
        auto* picker = new ReportCurrencyPicker(runtime);
        extra.reset(picker);
        change.what = "the report currency";
        change.make = [picker] { pick(picker->picker(), "EUR"); };
        change.back = [picker, stored = QString::fromStdString(runtime.ledger().settings->reportCurrency)] {
            pick(picker->picker(), stored);
        };
        change.shown = [picker] { return picker->picker()->currentText(); };
        change.stored = [](const Ledger& ledger) { return QString::fromStdString(ledger.settings->reportCurrency); };
    } else if (name == "category name") {
        view.setSettingsTab("Categories");
        const LedgerCategory category = runtime.ledger().categories[0];
        QPointer<CategoryChip> chip = view.findChild<CategoriesSection*>()->chip(category.id);
        // Typed into the rename field and sent with Return, the field opened first when it is closed.
        auto rename = [chip](const QString& typed) {
            if (!chip->isEditing()) chip->renameButton()->click();
            chip->renameField()->setText(typed);
            QTest::keyClick(chip->renameField(), Qt::Key_Return);
        };
        change.what = "the category name";
        change.typed = "Renamed";
        change.make = [rename] { rename("Renamed"); };
        change.back = [rename, stored = QString::fromStdString(category.name)] { rename(stored); };
        change.shown = [chip] { return chip->isEditing() ? chip->renameField()->text() : chip->nameLabel()->text(); };
        change.stored = [id = category.id](const Ledger& ledger) {
            return QString::fromStdString(ledger.category(id)->name);
        };
    }
    return change;
}

}  // namespace

class HouseholdEditorsTests : public QObject {
    Q_OBJECT

private slots:
    void addPersonTrimsAndRefusesBlank();
    void personSaveValidatesTheAllowance_data();
    void personSaveValidatesTheAllowance();
    void personSaveSplitsBankNames();
    void removingAPersonAsksFirst();
    void personEditorFollowsSavesAndKeepsTyping();
    void cardInitials_data();
    void cardInitials();
    void lastFourKeepsFourDigits_data();
    void lastFourKeepsFourDigits();
    void accountRowSavesNameAndRefusesDelete();
    void applyDefaultStatusFollowsTheOutcome();
    void applyDefaultPressedAgainAfterARefusalSaysItApplied();
    void cardPickerUsesTheEnginesLookUp();
    void addCategoryRefusesDuplicatesAndColours();
    void deleteCategorySheetCountsAndSaysWhatHappens();
    void editsWaitForTheWriteInFlight_data();
    void editsWaitForTheWriteInFlight();
    void failedWriteShowsWhatIsStored_data();
    void failedWriteShowsWhatIsStored();
    void changedBackWhileWaitingIsWrittenToo_data();
    void changedBackWhileWaitingIsWrittenToo();
    void addPersonPressedAgainWhileWaitingAddsNothingMore();
    void addCategoryPressedAgainWhileWaitingIsHeld();
    void applyToPastStatusComesAfterTheRowIsGone_data();
    void applyToPastStatusComesAfterTheRowIsGone();
    void retriedAddTakesItsFailureOffTheBar_data();
    void retriedAddTakesItsFailureOffTheBar();
    void writesOfManyRecordsRunAwayAndSayTheyAreSaving_data();
    void writesOfManyRecordsRunAwayAndSayTheyAreSaving();
    void aSavingButtonMovesNothingAndKeepsTheFocus();
    void aMembersChangeHoldsTheRestOfItsSheet_data();
    void aMembersChangeHoldsTheRestOfItsSheet();
    void aControlWaitingForItsWriteKeepsTheFocus_data();
    void aControlWaitingForItsWriteKeepsTheFocus();
    void usersMenuTurnsARepeatedMemberOff();
    void aChangeSavedAgainTakesItsOwnFailureAway_data();
    void aChangeSavedAgainTakesItsOwnFailureAway();
    void aDeletionSavedAgainLetsTheWindowCloseWithoutAsking();
};

void HouseholdEditorsTests::addPersonTrimsAndRefusesBlank() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    PeopleSection section(*runtime);
    section.nameField()->setText("   ");
    QVERIFY(!section.addButton()->isEnabled());
    const std::size_t before = runtime->ledger().people.size();
    section.add();
    QCOMPARE(runtime->ledger().people.size(), before);
    section.nameField()->setText("  Ana  ");
    QVERIFY(section.addButton()->isEnabled());
    section.addButton()->click();
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->ledger().people.size(), before + 1);
    const Person& added = runtime->ledger().people[before];
    QCOMPARE(added.name, std::string("Ana"));
    QVERIFY(added.bankNames.empty() && !added.monthlyAllowance);
    QCOMPARE(section.nameField()->text(), QString());
    QCOMPARE(PeopleSection::cardCaption(added), QString("Household member"));
}

void HouseholdEditorsTests::personSaveValidatesTheAllowance_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("cents");  // -1: no allowance
    QTest::newRow("whole-amount") << "250" << true << qint64(25000);
    QTest::newRow("empty-removes") << "" << true << qint64(-1);
    QTest::newRow("spaces-remove") << "   " << true << qint64(-1);
    QTest::newRow("zero-refused") << "0" << false << qint64(0);
    QTest::newRow("negative-refused") << "-5" << false << qint64(0);
    QTest::newRow("letters-refused") << "lots" << false << qint64(0);
}

void HouseholdEditorsTests::personSaveValidatesTheAllowance() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(qint64, cents);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Person original = runtime->ledger().people[0];
    PersonEditor editor(*runtime, original);
    editor.nameField()->setText("Renamed");
    editor.allowanceField()->setText(typed);
    QCOMPARE(editor.save(), accepted);
    QTRY_VERIFY(!runtime->isSaving());
    const Person* stored = runtime->ledger().person(original.id);
    QVERIFY(stored);
    if (!accepted) {
        QCOMPARE(runtime->errorMessage(), QString(PeopleSection::kAllowanceError));
        QCOMPARE(*stored, original);  // not even the name
        QCOMPARE(editor.allowanceField()->text(), typed);
        // Mended and saved, the refusal of what was typed leaves the bar.
        editor.allowanceField()->setText("250");
        QVERIFY(editor.save());
        QTRY_VERIFY(!runtime->isSaving());
        QCOMPARE(runtime->errorMessage(), QString());
        return;
    }
    QCOMPARE(stored->name, std::string("Renamed"));
    QCOMPARE(stored->monthlyAllowance.has_value(), cents >= 0);
    if (cents >= 0) {
        QCOMPARE(*stored->monthlyAllowance, Cents(cents));
        QCOMPARE(PeopleSection::cardCaption(*stored), QString("$250.00 monthly allowance"));
    }
}

void HouseholdEditorsTests::personSaveSplitsBankNames() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Person original = runtime->ledger().people[0];
    {
        PersonEditor editor(*runtime, original);
        editor.nameField()->setText("   ");
        editor.bankNamesField()->setText(" ANA M ,, Ana Maria , ");
        QVERIFY(editor.save());
        QTRY_VERIFY(!runtime->isSaving());
    }
    const Person* stored = runtime->ledger().person(original.id);
    QCOMPARE(stored->name, original.name);  // a blank name keeps the old one
    QCOMPARE(stored->bankNames, (std::vector<std::string>{"ANA M", "Ana Maria"}));
    PersonEditor reopened(*runtime, *stored);
    QCOMPARE(reopened.bankNamesField()->text(), QString("ANA M, Ana Maria"));
}

void HouseholdEditorsTests::removingAPersonAsksFirst() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Person person = runtime->ledger().people[0];
    const QString summary = PersonEditor::removalSummary(runtime->ledger(), person);
    QVERIFY2(summary.contains("can't be undone"), qPrintable(summary));
    QVERIFY(summary.startsWith(QString::fromStdString(person.name) + " is taken off "));

    QPointer<PersonEditor> editor = new PersonEditor(*runtime, person);
    editor->show();
    editor->remove();
    QVERIFY(editor->removeConfirmation());
    QCOMPARE(editor->removeConfirmation()->text(), summary);
    editor->removeConfirmation()->button(QMessageBox::Cancel)->click();
    QVERIFY(runtime->ledger().person(person.id));  // declined: nothing changed

    QTRY_VERIFY(!editor->removeConfirmation());
    editor->remove();
    QPushButton* confirm = nullptr;
    for (QAbstractButton* button : editor->removeConfirmation()->buttons()) {
        if (button->text() == "Remove") confirm = static_cast<QPushButton*>(button);
    }
    QVERIFY(confirm);
    confirm->click();
    QTRY_VERIFY(!editor);  // the sheet goes with its member
    QVERIFY(!runtime->ledger().person(person.id));
    for (const Account& account : runtime->ledger().accounts) {
        QVERIFY(std::find(account.userIDs().begin(), account.userIDs().end(), person.id) == account.userIDs().end());
    }
}

void HouseholdEditorsTests::personEditorFollowsSavesAndKeepsTyping() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Person person = runtime->ledger().people[0];
    PersonEditor editor(*runtime, person);
    QCOMPARE(editor.allowanceCurrency()->text(), QString("USD"));
    editor.allowanceField()->setText("125");
    editor.bankNamesField()->setText("TYPED NOT SAVED");

    // A save elsewhere changes the report currency: the caption follows, the typed text stays.
    Ledger copy = runtime->ledger();
    LedgerDelta delta = copy.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "EUR"; });
    QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    QCOMPARE(editor.allowanceCurrency()->text(), QString("EUR"));
    QCOMPARE(editor.allowanceField()->text(), QString("125"));
    QCOMPARE(editor.bankNamesField()->text(), QString("TYPED NOT SAVED"));

    // Another screen renames the member; the editor's next save keeps that name when its own field is blank.
    Person renamed = *runtime->ledger().person(person.id);
    renamed.name = "Renamed Elsewhere";
    copy = runtime->ledger();
    delta = copy.upsertPerson(renamed);
    QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    editor.nameField()->clear();
    QVERIFY(editor.save());
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->ledger().person(person.id)->name, std::string("Renamed Elsewhere"));
    QCOMPARE(runtime->ledger().person(person.id)->monthlyAllowance, std::optional<Cents>(12'500));
}

void HouseholdEditorsTests::cardInitials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initial");
    QTest::newRow("lower-case") << "ana" << "A";
    QTest::newRow("accented") << "élodie" << "É";
    QTest::newRow("sharp-s") << "ßigrid" << "SS";
    QTest::newRow("emoji") << "👩‍👧 family" << "👩‍👧";
    QTest::newRow("empty") << "" << "";
}

void HouseholdEditorsTests::cardInitials() {
    QFETCH(QString, name);
    QFETCH(QString, initial);
    QCOMPARE(PeopleSection::initial(name.toStdString()), initial);
}

void HouseholdEditorsTests::lastFourKeepsFourDigits_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: cleared
    QTest::newRow("dash") << "12-34" << "1234";
    QTest::newRow("five-digits") << "12345" << "";
    QTest::newRow("three-digits") << "123" << "";
    QTest::newRow("emptied") << "" << "";
    QTest::newRow("arabic-indic-digits-dropped") << "١٢٣٤" << "";
}

void HouseholdEditorsTests::lastFourKeepsFourDigits() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    auto kept = AccountsSection::lastFour(typed);
    QCOMPARE(kept ? QString::fromStdString(*kept) : QString(), stored);
}

void HouseholdEditorsTests::accountRowSavesNameAndRefusesDelete() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Account used = runtime->ledger().accounts[0];
    AccountRow row(*runtime, used);
    row.nameField()->setText("   ");
    row.lastFourField()->setText("9876");
    row.saveName();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().account(used.id)->name, used.name);
    QCOMPARE(runtime->ledger().account(used.id)->last4, std::optional<std::string>("9876"));

    row.deleteAccount();  // the demo's accounts all have transactions
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->errorMessage(), QString(AccountsSection::kHasTransactionsError));
    QVERIFY(runtime->ledger().account(used.id));

    const Account empty = addEmptyAccount(*runtime, "Spare");
    AccountRow spare(*runtime, empty);
    spare.deleteAccount();
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!runtime->ledger().account(empty.id));
}

void HouseholdEditorsTests::applyDefaultStatusFollowsTheOutcome() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // An account without transactions: nothing to apply, so no promise of an undo.
    const Account empty = addEmptyAccount(*runtime, "Spare");
    const std::size_t steps = runtime->ledger().changes.size();
    AccountRow(*runtime, empty).applyAccountDefault();
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->ledger().changes.size(), steps);
    QCOMPARE(runtime->statusMessage(), QString(AccountsSection::kNothingToApplyStatus));

    // Change an account's default so that past transactions differ, then apply: one undo step and the promise.
    Account account = runtime->ledger().accounts[0];
    account.setDefaultAssignment(SpendingAssignment::shared());
    account.cardAssignments.clear();
    {
        Ledger copy = runtime->ledger();
        QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.upsertAccount(account), copy));
    }
    runtime->setStatusMessage({});
    AccountRow(*runtime, account).applyAccountDefault();
    QTRY_VERIFY(!runtime->isSaving());
    if (runtime->ledger().changes.size() > steps) {
        QCOMPARE(runtime->statusMessage(), QString(AccountsSection::kAppliedStatus));
        QVERIFY(mossbridge::testing::undoAndWait(*runtime));
        QCOMPARE(runtime->ledger().changes.size(), steps);
        QCOMPARE(runtime->statusMessage(), QString("Undone."));
    } else {
        QCOMPARE(runtime->statusMessage(), QString(AccountsSection::kNothingToApplyStatus));
    }

    // A failed save shows the runtime's error and no status.
    mossbridge::testing::setReadOnly(fixture.dataFolder(), true);
    runtime->setStatusMessage({});
    account.setDefaultAssignment(SpendingAssignment::unassigned());
    AccountRow(*runtime, account).applyAccountDefault();
    QTRY_VERIFY(!runtime->isSaving());
    mossbridge::testing::setReadOnly(fixture.dataFolder(), false);
    if (!runtime->errorMessage().isEmpty()) QCOMPARE(runtime->statusMessage(), QString());
}

// "Apply to Past Transactions" refused by the disk, then pressed again and saved, says it applied the default: its
// body, made again after it ran over the ledger the refused press would have left (where nothing is left to apply),
// leaves what its own run found.
void HouseholdEditorsTests::applyDefaultPressedAgainAfterARefusalSaysItApplied() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Account account = runtime->ledger().accounts[0];
    account.setDefaultAssignment(SpendingAssignment::shared());
    account.cardAssignments.clear();
    {
        // The account's transactions assigned to nothing of their own, so that the default reaches every one.
        Ledger copy = runtime->ledger();
        LedgerDelta delta = copy.upsertAccount(account);
        std::vector<UUID> ids;
        for (const LedgerTransaction& transaction : copy.transactions) {
            if (transaction.accountID == account.id) ids.push_back(transaction.id);
        }
        QVERIFY(!ids.empty());
        for (const UUID& id : ids) {
            copy.transactions.update(id, [&](LedgerTransaction& transaction) {
                transaction.spendingAssignment.reset();
                transaction.inheritedAssignment = SpendingAssignment::unassigned();
            });
            delta.change(RecordKind::transaction, id);
        }
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    }
    AccountRow row(*runtime, account);
    disk.failAt(1, /*sticky=*/true);
    row.applyAccountDefault();
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(disk.tripped());
    disk.disarm();
    QCOMPARE(runtime->unsavedChangeCount(), 1);

    runtime->setStatusMessage({});
    const std::size_t steps = runtime->ledger().changes.size();
    row.applyAccountDefault();
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->ledger().changes.size(), steps + 1);
    QCOMPARE(runtime->statusMessage(), QString(AccountsSection::kAppliedStatus));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
}

void HouseholdEditorsTests::cardPickerUsesTheEnginesLookUp() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Account account = runtime->ledger().accounts[0];
    account.setDefaultAssignment(SpendingAssignment::unassigned());
    account.cardAssignments = {{"Amex Gold", SpendingAssignment::shared()}, {"4321", SpendingAssignment::shared()}};
    {
        Ledger copy = runtime->ledger();
        QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.upsertAccount(account), copy));
    }
    const auto cards = AccountsSection::cardIdentifiers(runtime->ledger(), account);
    QVERIFY(std::find(cards.begin(), cards.end(), "4321") < std::find(cards.begin(), cards.end(), "Amex Gold"));

    // A card that differs only in case from a stored entry: the picker shows what the engine files it under.
    Account withCase = account;
    withCase.cardAssignments["AMEX GOLD"];  // a line of its own...
    withCase.cardAssignments.erase("AMEX GOLD");
    AccountRow row(*runtime, account);
    const SpendingAssignment engine = runtime->ledger().defaultAssignment(account.id, std::string("AMEX GOLD"));
    QVERIFY(engine.isShared());  // ...is filed as the stored "Amex Gold", not as the account's unassigned default
    for (QWidget* line : row.findChildren<QWidget*>("cardLine")) {
        auto* picker = line->findChild<QComboBox*>("cardAssignment");
        QCOMPARE(picker->currentText(), QString("Shared household"));
    }
}

void HouseholdEditorsTests::addCategoryRefusesDuplicatesAndColours() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    QVERIFY(runtime->store());
    {
        Ledger starter = Ledger::starter();
        Ledger copy = runtime->ledger();
        LedgerDelta delta;
        for (const LedgerCategory& category : starter.categories) delta.merge(copy.upsertCategory(category));
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    }
    CategoriesSection section(*runtime, {});
    const std::size_t before = runtime->ledger().categories.size();
    const std::string existing = runtime->ledger().categories[0].name;
    section.nameField()->setText("  " + QString::fromStdString(existing).toUpper() + " ");
    section.add();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().categories.size(), before);
    QVERIFY(!section.nameField()->text().isEmpty());  // the typed text stays

    section.nameField()->setText("   ");
    QVERIFY(!section.addButton()->isEnabled());
    std::int64_t spending = 0;
    for (const LedgerCategory& category : runtime->ledger().categories) spending += category.group == CategoryGroup::expense;
    section.nameField()->setText("  Hobbies ");
    section.add();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().categories.size(), before + 1);
    const LedgerCategory& added = runtime->ledger().categories[before];
    QCOMPARE(added.name, std::string("Hobbies"));
    QCOMPARE(added.colorIndex, spending);
    QCOMPARE(section.nameField()->text(), QString());
}

void HouseholdEditorsTests::deleteCategorySheetCountsAndSaysWhatHappens() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Ledger& ledger = runtime->ledger();
    const LedgerCategory* used = nullptr;
    std::size_t count = 0;
    for (const LedgerCategory& category : ledger.categories) {
        count = DeleteCategorySheet::useCount(ledger, category.id);
        if (category.group == CategoryGroup::expense && count > 0) {
            used = &category;
            break;
        }
    }
    QVERIFY(used);
    const LedgerCategory target = *used;
    SettingsView view(*runtime, nullptr);
    view.requestCategoryDeletion(target);
    auto* sheet = qobject_cast<DeleteCategorySheet*>(view.deleteSheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<QLabel*>("useCount")->text(),
             QString("%1 transactions use it. Choose where they go.").arg(count));
    bool captionTrue = false;
    for (QLabel* label : sheet->findChildren<QLabel*>()) captionTrue |= label->text() == DeleteCategorySheet::kCaption;
    QVERIFY(captionTrue);
    QComboBox* picker = sheet->replacementPicker();
    QCOMPARE(picker->itemText(0), QString("Needs review"));
    for (int index = 1; index < picker->count(); ++index) {
        const auto id = UUID::parse(picker->itemData(index).toString().toStdString());
        QVERIFY(id && *id != target.id);
        QCOMPARE(runtime->ledger().category(*id)->group, CategoryGroup::expense);
    }
    picker->setCurrentIndex(1);
    const auto replacement = UUID::parse(picker->itemData(1).toString().toStdString());
    sheet->findChild<QPushButton*>("confirmDelete")->click();
    QTRY_VERIFY(!runtime->ledger().category(target.id));
    QCOMPARE(DeleteCategorySheet::useCount(runtime->ledger(), *replacement) >= count, true);
    QTRY_VERIFY(!view.categoryToDelete());
}

void HouseholdEditorsTests::editsWaitForTheWriteInFlight_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("new category") << "new category";
    QTest::newRow("account type") << "account type";
    QTest::newRow("person name") << "person name";
}

// An edit made while another write is in flight waits for it, keeps on screen what it shows or was typed until
// its own write has an outcome, is then saved over that write's change (which stays), and tells one outcome.
void HouseholdEditorsTests::editsWaitForTheWriteInFlight() {
    QFETCH(QString, change);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    auto view = std::make_unique<SettingsView>(*runtime, nullptr);
    view->resize(1100, 700);
    view->show();
    std::unique_ptr<QWidget> extra;
    const Change made = changeNamed(change, *view, *runtime, extra);
    QVERIFY(made.make);
    const QString storedBefore = made.stored(runtime->ledger());
    QSignalSpy errors(runtime.get(), &LedgerRuntime::errorMessageChanged);
    QCoreApplication::processEvents();  // the chosen tab shows

    holdAWrite(*runtime, fixture.now());
    QVERIFY(runtime->isSaving());
    made.make();
    const QString chosen = made.shown();
    // Not written yet, and what the user did is still on screen.
    QVERIFY(runtime->isSaving());
    QVERIFY(!hasHeldNote(runtime->ledger()));
    QCOMPARE(made.stored(runtime->ledger()), storedBefore);
    if (!made.typed.isEmpty()) QCOMPARE(chosen, made.typed);
    QVERIFY(chosen != storedBefore || !made.typed.isEmpty());

    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(hasHeldNote(runtime->ledger()));
    const QString storedAfter = made.stored(runtime->ledger());
    QVERIFY(storedAfter != storedBefore);
    QCOMPARE(storedAfter, made.typed.isEmpty() ? chosen : made.typed);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(errors.count(), 0);
    // The add field empties once its category is saved; a picker and the member's sheet show the saved value.
    QCOMPARE(made.shown(), change == "new category" ? QString() : storedAfter);

    // Both changes are in the data file.
    extra.reset();
    view.reset();
    runtime.reset();
    auto reopened = fixture.runtime();
    QVERIFY(hasHeldNote(reopened->ledger()));
    QCOMPARE(made.stored(reopened->ledger()), storedAfter);
}

void HouseholdEditorsTests::failedWriteShowsWhatIsStored_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"account type", "account mark", "account users", "card assignment", "time zone",
                               "report currency", "new category", "person name", "category name"}) {
        QTest::newRow(change) << QString(change);
    }
}

// A write that fails leaves the ledger as it was; the failure's sentence names the change; a picker, mark or menu
// shows the stored value again, and typed text stays to be saved again.
void HouseholdEditorsTests::failedWriteShowsWhatIsStored() {
    QFETCH(QString, change);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    {
        // A second currency, for the report currency picker to offer.
        Account euro;
        euro.id = UUID::random();
        euro.name = "Euro Savings";
        euro.currency = "EUR";
        Ledger copy = runtime->ledger();
        QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.upsertAccount(euro), copy));
    }
    SettingsView view(*runtime, nullptr);
    view.resize(1100, 700);
    view.show();
    std::unique_ptr<QWidget> extra;
    const Change made = changeNamed(change, view, *runtime, extra);
    QVERIFY(made.make);
    const QString storedBefore = made.stored(runtime->ledger());
    const int revision = runtime->revision();
    QSignalSpy errors(runtime.get(), &LedgerRuntime::errorMessageChanged);

    disk.failAt(1, /*sticky=*/true);
    made.make();
    QCoreApplication::processEvents();
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(disk.tripped());
    disk.disarm();

    QCOMPARE(runtime->revision(), revision);
    QCOMPARE(made.stored(runtime->ledger()), storedBefore);
    QCOMPARE(errors.count(), 1);
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save " + made.what + ": "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(made.shown(), made.typed.isEmpty() ? storedBefore : made.typed);
}

void HouseholdEditorsTests::changedBackWhileWaitingIsWrittenToo_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"report currency", "category name", "time zone", "account type"}) {
        QTest::newRow(change) << QString(change);
    }
}

// A change and its undoing, both made while another write is in flight: the second is compared with what the
// first will leave, not with what is stored, so both are written in turn and the last choice is what stays.
void HouseholdEditorsTests::changedBackWhileWaitingIsWrittenToo() {
    QFETCH(QString, change);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    {
        Account euro;
        euro.id = UUID::random();
        euro.name = "Euro Savings";
        euro.currency = "EUR";
        Ledger copy = runtime->ledger();
        QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.upsertAccount(euro), copy));
    }
    auto view = std::make_unique<SettingsView>(*runtime, nullptr);
    view->resize(1100, 700);
    view->show();
    std::unique_ptr<QWidget> extra;
    const Change made = changeNamed(change, *view, *runtime, extra);
    QVERIFY(made.make && made.back);
    QCoreApplication::processEvents();
    const QString storedBefore = made.stored(runtime->ledger());
    // Each value the ledger takes on, in order.
    QStringList taken{storedBefore};
    connect(runtime.get(), &LedgerRuntime::ledgerChanged, this, [&] {
        const QString now = made.stored(runtime->ledger());
        if (taken.back() != now) taken << now;
    });

    holdAWrite(*runtime, fixture.now());
    made.make();
    const QString chosen = made.shown();
    QVERIFY(chosen != storedBefore);
    made.back();
    // The last choice is what the control shows while both wait.
    QCOMPARE(made.shown(), storedBefore);
    QCOMPARE(made.stored(runtime->ledger()), storedBefore);

    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(hasHeldNote(runtime->ledger()));
    QCOMPARE(taken, (QStringList{storedBefore, chosen, storedBefore}));
    QCOMPARE(made.shown(), storedBefore);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    extra.reset();
    view.reset();
    runtime.reset();
    QCOMPARE(made.stored(fixture.runtime()->ledger()), storedBefore);
}

// "Add Person" pressed again (or Return) while the add of that name waits adds nothing more; the screen says the add
// waits, and another name can still be added.
void HouseholdEditorsTests::addPersonPressedAgainWhileWaitingAddsNothingMore() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    PeopleSection section(*runtime);
    const std::size_t before = runtime->ledger().people.size();
    QVERIFY(section.addWaitingLine()->isHidden());
    holdAWrite(*runtime, fixture.now());

    section.nameField()->setText("Robin");
    section.addButton()->click();
    QVERIFY(section.isAdding("Robin"));
    QVERIFY(!section.addButton()->isEnabled());
    QVERIFY(!section.addWaitingLine()->isHidden());
    QCOMPARE(section.addWaitingLine()->text(), QString("Waiting for the changes before it to be saved."));
    QTest::keyClick(section.nameField(), Qt::Key_Return);
    section.add();
    section.nameField()->setText("Sasha");
    QVERIFY(section.addButton()->isEnabled());
    section.addButton()->click();
    section.nameField()->setText(" Robin ");
    QVERIFY(!section.addButton()->isEnabled());

    QTRY_VERIFY(!runtime->isSaving());
    const auto named = [&](const std::string& name) {
        return std::count_if(runtime->ledger().people.begin(), runtime->ledger().people.end(),
                             [&](const Person& person) { return person.name == name; });
    };
    QCOMPARE(runtime->ledger().people.size(), before + 2);
    QCOMPARE(named("Robin"), 1);
    QCOMPARE(named("Sasha"), 1);
    QVERIFY(section.addWaitingLine()->isHidden());
    QVERIFY(!section.isAdding("Robin"));
    // The field held another text when the adds landed, so it keeps it; "Add Person" is there for it again.
    QCOMPARE(section.nameField()->text(), QString(" Robin "));
    QVERIFY(section.addButton()->isEnabled());
}

// What was seen: while the add of "Aquarium" waited its turn, "Add" stayed available; a second press queued an add that
// did nothing and said nothing. Held for that name (in any letter case) until its outcome; another name adds at once.
void HouseholdEditorsTests::addCategoryPressedAgainWhileWaitingIsHeld() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    CategoriesSection section(*runtime, [](const LedgerCategory&) {});
    const std::size_t before = runtime->ledger().categories.size();
    holdAWrite(*runtime, fixture.now());
    section.nameField()->setText("Aquarium");
    section.addButton()->click();
    QVERIFY(!section.addButton()->isEnabled());
    QTest::keyClick(section.nameField(), Qt::Key_Return);
    section.nameField()->setText(" aquarium ");
    QVERIFY(!section.addButton()->isEnabled());
    section.nameField()->setText("Allotment");
    QVERIFY(section.addButton()->isEnabled());
    section.addButton()->click();

    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->ledger().categories.size(), before + 2);
    QVERIFY(runtime->ledger().categoryNamed("Aquarium"));
    QVERIFY(runtime->ledger().categoryNamed("Allotment"));
    QVERIFY(runtime->errorMessage().isEmpty());
}

void HouseholdEditorsTests::applyToPastStatusComesAfterTheRowIsGone_data() {
    QTest::addColumn<bool>("card");
    QTest::newRow("Apply to Past Transactions") << false;
    QTest::newRow("a card's Apply to Past") << true;
}

// The account's "Apply to Past Transactions" sets its status when its write lands, also when the Settings screen (and
// the row with it) was left while it waited; a card's "Apply to Past" lands the same way and sets no status.
void HouseholdEditorsTests::applyToPastStatusComesAfterTheRowIsGone() {
    QFETCH(bool, card);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Account* withCard = nullptr;
    std::string cardText;
    for (const Account& account : runtime->ledger().accounts) {
        const auto cards = AccountsSection::cardIdentifiers(runtime->ledger(), account);
        if (!cards.empty()) {
            withCard = &account;
            cardText = cards.front();
            break;
        }
    }
    QVERIFY(withCard);
    auto row = std::make_unique<AccountRow>(*runtime, *withCard);
    runtime->setStatusMessage({});
    holdAWrite(*runtime, fixture.now());
    if (card) {
        row->applyCardDefault(cardText);
    } else {
        row->applyAccountDefault();
    }
    row.reset();
    QVERIFY(runtime->isSaving());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    if (card) {
        QCOMPARE(runtime->statusMessage(), QString());
        return;
    }
    QVERIFY2(runtime->statusMessage() == AccountsSection::kAppliedStatus ||
                 runtime->statusMessage() == AccountsSection::kNothingToApplyStatus,
             qPrintable(runtime->statusMessage()));
}

void HouseholdEditorsTests::retriedAddTakesItsFailureOffTheBar_data() {
    QTest::addColumn<bool>("person");
    QTest::addColumn<QString>("retried");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("new category, same name") << false << "Allotment" << true;
    // Had the first add been saved, the second would have added nothing: the category would read "Allotment", not
    // "allotment", so the first add is lost. A person typed in other case sets another name than the refused add, so
    // it is no retry of it: had that add been saved, the household would hold both "Robin" and "ROBIN".
    QTest::newRow("new category, same name typed in other case") << false << "  allotment " << false;
    QTest::newRow("new category, another name") << false << "Garden" << false;
    QTest::newRow("new person, same name") << true << "Robin" << true;
    QTest::newRow("new person, same name typed in other case") << true << " ROBIN  " << false;
    QTest::newRow("new person, another name") << true << "Sasha" << false;
}

// An add refused by the disk names the name asked for on the message bar; adding that name again and saving it
// takes the failure off the bar (nothing is left unsaved), while adding another name leaves it there.
void HouseholdEditorsTests::retriedAddTakesItsFailureOffTheBar() {
    QFETCH(bool, person);
    QFETCH(QString, retried);
    QFETCH(bool, cleared);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    CategoriesSection categories(*runtime, {});
    PeopleSection people(*runtime);
    QLineEdit* field = person ? people.nameField() : categories.nameField();
    QPushButton* add = person ? people.addButton() : categories.addButton();
    const QString first = person ? "Robin" : "Allotment";
    const QString what = person ? "the new person" : "the new category";

    disk.failAt(1, /*sticky=*/true);
    field->setText(first);
    add->click();
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(disk.tripped());
    disk.disarm();
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save " + what + ": "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QCOMPARE(field->text(), first);  // kept, to add again

    field->setText(retried);
    QVERIFY(add->isEnabled());
    add->click();
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(field->text(), QString());
    const std::string saved = retried.trimmed().toStdString();
    if (person) {
        QVERIFY(std::any_of(runtime->ledger().people.begin(), runtime->ledger().people.end(),
                            [&](const Person& member) { return member.name == saved; }));
    } else {
        QVERIFY(runtime->ledger().categoryNamed(saved));
    }
    if (cleared) {
        QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
        QCOMPARE(runtime->unsavedChangeCount(), 0);
    } else {
        QVERIFY(runtime->errorMessage().startsWith("Mossbridge couldn't save " + what + ": "));
        QCOMPARE(runtime->unsavedChangeCount(), 1);
    }
}

void HouseholdEditorsTests::writesOfManyRecordsRunAwayAndSayTheyAreSaving_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"account Apply to Past", "card Apply to Past", "account deletion", "category deletion",
                               "person removal", "person save", "new person", "account users", "card assignment"}) {
        QTest::newRow(change) << QString(change);
    }
}

// The edits of Settings that re-file or touch many transactions run away from the window: with nothing else in
// flight, the press returns before anything is written, the control that asked reads "Saving…" (or the add row's
// line says so; a menu or picker is unavailable) and takes no second press; then the change lands and the control is
// back.
void HouseholdEditorsTests::writesOfManyRecordsRunAwayAndSayTheyAreSaving() {
    QFETCH(QString, change);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Account spare = addEmptyAccount(*runtime, "Spare");
    const Account* withCard = nullptr;
    std::string card;
    for (const Account& account : runtime->ledger().accounts) {
        const auto cards = AccountsSection::cardIdentifiers(runtime->ledger(), account);
        if (!cards.empty()) {
            withCard = &account;
            card = cards.front();
            break;
        }
    }
    QVERIFY(withCard);
    const Account account = *withCard;
    const Person member = runtime->ledger().people[0];
    LedgerCategory used;
    for (const LedgerCategory& category : runtime->ledger().categories) {
        if (category.group == CategoryGroup::expense && DeleteCategorySheet::useCount(runtime->ledger(), category.id) > 0) {
            used = category;
            break;
        }
    }

    std::unique_ptr<QWidget> owner;
    QPointer<PersonEditor> sheet;  // deletes itself once closed
    QPointer<QWidget> control;        // the control that says it is saving
    std::function<QString()> saying;  // what it says
    QString says = QString::fromUtf8(SavingButton::kSavingTitle);
    std::function<bool(const Ledger&)> landed;
    if (change == "account Apply to Past" || change == "card Apply to Past" || change == "account deletion") {
        auto* row = new AccountRow(*runtime, change == "account deletion" ? spare : account);
        owner.reset(row);
        control = change == "account deletion"      ? static_cast<QWidget*>(row->deleteButton())
                  : change == "card Apply to Past" ? row->cardLine(card)->applyButton()
                                                    : row->applyButton();
        if (change == "account deletion") {
            landed = [id = spare.id](const Ledger& ledger) { return ledger.account(id) == nullptr; };
        } else {
            landed = [](const Ledger&) { return true; };
        }
        static_cast<QAbstractButton*>(control.data())->click();
    } else if (change == "account users" || change == "card assignment") {
        auto* row = new AccountRow(*runtime, account);
        owner.reset(row);
        says = "unavailable";
        saying = [&control] { return control && !control->isEnabled() ? QString("unavailable") : QString("available"); };
        if (change == "account users") {
            auto* users = row->findChild<QToolButton*>("usersMenu");
            control = users;
            // Everyone who used it stops, or the first person starts: either way the default changes.
            users->menu()->actions().at(0)->trigger();
            landed = [id = account.id, before = account.userIDs()](const Ledger& ledger) {
                return ledger.account(id)->userIDs() != before;
            };
        } else {
            QComboBox* picker = row->cardLine(card)->picker();
            control = picker;
            const QString other = picker->itemText(picker->currentIndex() == 0 ? 1 : 0);
            pick(picker, other);
            landed = [id = account.id, card, other](const Ledger& ledger) {
                return QString::fromStdString(ledger.assignmentName(ledger.defaultAssignment(id, card))) == other;
            };
        }
    } else if (change == "category deletion") {
        auto* view = new SettingsView(*runtime, nullptr);
        owner.reset(view);
        view->requestCategoryDeletion(used);
        auto* deletion = qobject_cast<DeleteCategorySheet*>(view->deleteSheet());
        QVERIFY(deletion);
        control = deletion->confirmButton();
        landed = [id = used.id](const Ledger& ledger) { return ledger.category(id) == nullptr; };
        deletion->confirmButton()->click();
        // The choice it was asked with is the one written: nobody can change it meanwhile.
        QVERIFY(!deletion->replacementPicker()->isEnabled());
        // Cancel can't take back a deletion that is being written: the sheet stays for its outcome.
        deletion->reject();
        QVERIFY(deletion->isVisible());
    } else if (change == "person removal" || change == "person save") {
        auto* editor = new PersonEditor(*runtime, member);
        sheet = editor;
        editor->show();
        if (change == "person save") {
            editor->bankNamesField()->setText("ROBIN Q");
            control = editor->saveButton();
            landed = [id = member.id](const Ledger& ledger) {
                return ledger.person(id)->bankNames == std::vector<std::string>{"ROBIN Q"};
            };
            editor->saveButton()->click();
            QVERIFY(!editor->save());  // Return while it saves queues nothing more
        } else {
            control = editor->removeButton();
            landed = [id = member.id](const Ledger& ledger) { return ledger.person(id) == nullptr; };
            editor->remove();
            for (QAbstractButton* button : editor->removeConfirmation()->buttons()) {
                if (button->text() == "Remove") button->click();
            }
        }
    } else {
        auto* section = new PeopleSection(*runtime);
        owner.reset(section);
        section->nameField()->setText("Robin");
        section->addButton()->click();
        control = section->addButton();
        saying = [section] { return section->addWaitingLine()->isHidden() ? QString() : section->addWaitingLine()->text(); };
        landed = [](const Ledger& ledger) {
            return std::any_of(ledger.people.begin(), ledger.people.end(),
                               [](const Person& person) { return person.name == "Robin"; });
        };
    }
    if (!saying) {
        saying = [&control] {
            auto* button = qobject_cast<QAbstractButton*>(control.data());
            return button ? button->text() : QString("(gone)");
        };
    }
    QVERIFY(control);

    const int revision = runtime->revision();
    QVERIFY(runtime->isSaving());
    QCOMPARE(runtime->revision(), revision);  // nothing written on the window's thread
    QCOMPARE(saying(), says);
    QVERIFY(!control->isEnabled());
    if (QWidget* shown = owner ? owner.get() : sheet.data()) {
        testing::savePicture(shown->grab(), "saving-" + QString(change).replace(' ', '-'), "settings");
    }

    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY(landed(runtime->ledger()));
    if (change == "card Apply to Past") QCOMPARE(runtime->statusMessage(), QString());
    // The control is back where it still exists (the removed member's sheet closes).
    if (change == "person removal") {
        QTRY_VERIFY(!sheet || !sheet->isVisible());
    } else if (change == "category deletion") {
        QTRY_VERIFY(!static_cast<SettingsView*>(owner.get())->deleteSheet() ||
                    !static_cast<SettingsView*>(owner.get())->deleteSheet()->isVisible());
    } else if (change == "new person") {
        QVERIFY(saying().isEmpty());
    } else {
        QVERIFY(control->isEnabled());
        QVERIFY(saying() != says);
    }
    delete sheet.data();
}

void HouseholdEditorsTests::aMembersChangeHoldsTheRestOfItsSheet_data() {
    QTest::addColumn<bool>("removal");
    QTest::newRow("save pressed") << false;
    QTest::newRow("removal confirmed") << true;
}

// What was seen: while a member's removal waited, the member's "Save" stayed enabled, and a press did nothing and said
// nothing. From the press until the outcome the other button and the fields are held, also after another write
// lands meanwhile; the button pressed reads "Saving…"; a save's outcome gives everything back.
void HouseholdEditorsTests::aMembersChangeHoldsTheRestOfItsSheet() {
    QFETCH(bool, removal);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Person member = runtime->ledger().people[0];
    QPointer<PersonEditor> editor = new PersonEditor(*runtime, member);
    editor->show();
    const int revision = runtime->revision();
    // Two slow writes before it: the first lands while the member's change still waits behind the second.
    for (int takes : {600, 800}) {
        LedgerEdit write("the note", LedgerEdit::keyedByRecords(), [takes, now = runtime->now()](Ledger& ledger) {
            std::this_thread::sleep_for(std::chrono::milliseconds(takes));
            return mossbridge::testing::addNote(ledger, "held", now);
        });
        write.away = true;
        runtime->edit(std::move(write));
    }
    SavingButton* pressed = removal ? editor->removeButton() : editor->saveButton();
    SavingButton* other = removal ? editor->saveButton() : editor->removeButton();
    if (removal) {
        editor->remove();
        for (QAbstractButton* button : editor->removeConfirmation()->buttons()) {
            if (button->text() == "Remove") button->click();
        }
    } else {
        editor->bankNamesField()->setText("ROBIN Q");
        pressed->click();
    }
    QVERIFY(runtime->hasPendingEdit(editor));
    const QString otherTitle = other->text();
    const auto held = [&] {
        QCOMPARE(pressed->text(), QString::fromUtf8(SavingButton::kSavingTitle));
        QVERIFY2(!other->isEnabled(), qPrintable(other->objectName() + " is not held"));
        QCOMPARE(other->text(), otherTitle);
        for (QLineEdit* field : {editor->nameField(), editor->bankNamesField(), editor->allowanceField()}) {
            QVERIFY(!field->isEnabled());
        }
        QVERIFY(!editor->save());  // Return queues nothing either
    };
    held();
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY_WITH_TIMEOUT(runtime->revision() > revision, 10000);
    QVERIFY(runtime->hasPendingEdit(editor));
    held();
    if (QTest::currentTestFailed()) return;

    QTRY_VERIFY_WITH_TIMEOUT(!editor || !runtime->hasPendingEdit(editor), 20000);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    if (removal) {
        QTRY_VERIFY(!editor);
        QVERIFY(!runtime->ledger().person(member.id));
        return;
    }
    QCOMPARE(runtime->ledger().person(member.id)->bankNames, std::vector<std::string>{"ROBIN Q"});
    QCOMPARE(pressed->text(), QString("Save"));
    QVERIFY(other->isEnabled());
    for (QLineEdit* field : {editor->nameField(), editor->bankNamesField(), editor->allowanceField()}) {
        QVERIFY(field->isEnabled());
    }
    delete editor.data();
}

// "Apply to Past Transactions" pressed from the keyboard on a real account row: while it reads "Saving…" nothing of
// the row moves (the button keeps its width, the caption beside it its lines), and the focus stays off the fields, so
// typing meanwhile changes no account name; once saved the focus is back on the button.
void HouseholdEditorsTests::aSavingButtonMovesNothingAndKeepsTheFocus() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new AccountRow(*runtime, runtime->ledger().accounts[0], &window);
    auto* second = new AccountRow(*runtime, runtime->ledger().accounts[1], &window);
    column->addWidget(first);
    column->addWidget(second);
    window.resize(700, window.sizeHint().height());
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    SavingButton* apply = first->applyButton();
    const auto places = [&window] {
        QList<QRect> rects;
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (child->isVisible()) rects << QRect(child->mapTo(&window, QPoint()), child->size());
        }
        return rects;
    };
    apply->setFocus();
    QTRY_VERIFY(apply->hasFocus());
    const QList<QRect> before = places();

    QTest::keyClick(apply, Qt::Key_Space);
    QVERIFY(apply->isSaving());
    QCoreApplication::processEvents();
    QCOMPARE(places(), before);
    QTRY_VERIFY2(!qobject_cast<QLineEdit*>(QApplication::focusWidget()),
             qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString()));
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &window, "typed meanwhile");

    QTRY_VERIFY(!runtime->isSaving());
    QTRY_VERIFY(!apply->isSaving());
    QCOMPARE(places(), before);
    QTRY_VERIFY(apply->hasFocus());
    for (const Account& account : runtime->ledger().accounts) {
        QVERIFY(account.name.find("typed meanwhile") == std::string::npos);
    }
}

void HouseholdEditorsTests::aControlWaitingForItsWriteKeepsTheFocus_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Add Person, in a household with no people yet") << "add person";
    QTest::newRow("an account's users menu") << "account users";
    QTest::newRow("a card's assignment picker") << "card assignment";
}

// A control of Settings that is unavailable while its write waits keeps the focus beside itself, on nothing that
// takes keys: a name typed meanwhile and Return rename no account and change no picker. After the outcome the focus is
// back on the control, or, for "Add Person" (which has no name left to add), in the field for the next name.
void HouseholdEditorsTests::aControlWaitingForItsWriteKeepsTheFocus() {
    QFETCH(QString, control);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    if (control == "add person") {
        Ledger copy = runtime->ledger();
        LedgerDelta delta;
        const std::vector<Person> people(copy.people.begin(), copy.people.end());
        for (const Person& person : people) delta.merge(copy.deletePerson(person.id));
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
        QVERIFY(runtime->ledger().people.empty());
    }
    SettingsView view(*runtime, nullptr);
    view.setSettingsTab("Household & Accounts");
    view.resize(1000, 680);
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const Ledger before = runtime->ledger();
    auto* people = view.findChild<PeopleSection*>();
    auto* accounts = view.findChild<AccountsSection*>();
    QVERIFY(people && accounts);

    QWidget* pressed = nullptr;
    QWidget* focusAfter = nullptr;
    if (control == "add person") {
        people->nameField()->setText("Robin");
        pressed = people->addButton();
        focusAfter = people->nameField();
        QTest::mouseClick(people->addButton(), Qt::LeftButton);
    } else {
        const Account* withCard = nullptr;
        std::string card;
        for (const Account& account : before.accounts) {
            const auto cards = AccountsSection::cardIdentifiers(before, account);
            if (!cards.empty()) {
                withCard = &account;
                card = cards.front();
                break;
            }
        }
        QVERIFY(withCard);
        AccountRow* row = accounts->row(withCard->id);
        if (control == "account users") {
            auto* users = row->findChild<QToolButton*>("usersMenu");
            pressed = users;
            users->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(users->hasFocus());
            users->menu()->actions().at(0)->trigger();
        } else {
            QComboBox* picker = row->cardLine(card)->picker();
            pressed = picker;
            picker->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(picker->hasFocus());
            pick(picker, picker->itemText(picker->currentIndex() == 0 ? 1 : 0));
        }
        focusAfter = pressed;
    }
    QVERIFY(runtime->isSaving());
    QVERIFY(!pressed->isEnabled());
    QWidget* waiting = QApplication::focusWidget();
    QVERIFY(waiting);
    QVERIFY2(waiting->focusPolicy() == Qt::NoFocus,
             qPrintable(waiting->objectName() + " " + waiting->metaObject()->className()));
    QTest::keyClicks(waiting, "Sam");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    for (const Account& account : runtime->ledger().accounts) {
        const Account* was = before.account(account.id);
        QVERIFY(was);
        QCOMPARE(account.name, was->name);
        QCOMPARE(account.type, was->type);
    }
    QTRY_COMPARE(QApplication::focusWidget(), focusAfter);
    if (control == "add person") {
        QCOMPARE(runtime->ledger().people.size(), std::size_t(1));
        QCOMPARE(runtime->ledger().people[0].name, std::string("Robin"));
        QCOMPARE(people->nameField()->text(), QString());
    }
}

// Stored users that name one member twice (Ana, Ana): the account row's users menu shows Ana on, and turning her off
// takes her off the account altogether.
void HouseholdEditorsTests::usersMenuTurnsARepeatedMemberOff() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Person ana = runtime->ledger().people[0];
    Account account = runtime->ledger().accounts[0];
    account.setUserIDs({ana.id, ana.id});
    account.isUnassigned = false;
    Ledger copy = runtime->ledger();
    QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.upsertAccount(account), copy));
    QCOMPARE(runtime->ledger().account(account.id)->userIDs(), (std::vector<UUID>{ana.id, ana.id}));

    SettingsView view(*runtime, nullptr);
    view.setSettingsTab("Household & Accounts");
    AccountRow* row = view.findChild<AccountsSection*>()->row(account.id);
    QVERIFY(row);
    auto* users = row->findChild<QToolButton*>("usersMenu");
    QVERIFY(users);
    QAction* toggle = nullptr;
    for (QAction* action : users->menu()->actions()) {
        if (action->text() == QString::fromStdString(ana.name)) toggle = action;
    }
    QVERIFY(toggle);
    QVERIFY(toggle->isChecked());
    toggle->trigger();
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    const Account* stored = runtime->ledger().account(account.id);
    QVERIFY(std::find(stored->userIDs().begin(), stored->userIDs().end(), ana.id) == stored->userIDs().end());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(users->text(), QString("Household"));
}

void HouseholdEditorsTests::aChangeSavedAgainTakesItsOwnFailureAway_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("retried");
    QTest::addColumn<bool>("cleared");
    for (const char* change : {"category deletion", "account Apply to Past", "card Apply to Past", "person save",
                               "person removal", "account users", "card assignment"}) {
        QTest::newRow(change) << QString(change) << QString(change) << true;
    }
    QTest::newRow("category deletion, then another category's") << "category deletion" << "other category deletion"
                                                                 << false;
    QTest::newRow("account Apply to Past, then its card's") << "account Apply to Past" << "card Apply to Past" << false;
    QTest::newRow("account users, then a card's assignment") << "account users" << "card assignment" << false;
}

// A change of many records refused by the disk stays on the message bar and counts as unsaved until that very change
// is saved: pressed again and saved, its failure goes (nothing is left unsaved, so quitting asks nothing); another
// change saved meanwhile leaves it there. Each change here touches far more records than the runtime names one by
// one.
void HouseholdEditorsTests::aChangeSavedAgainTakesItsOwnFailureAway() {
    QFETCH(QString, change);
    QFETCH(QString, retried);
    QFETCH(bool, cleared);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Person member = runtime->ledger().people[0];
    // The account with the most transactions among those with a card, and its card with the most.
    UUID accountID;
    std::string card;
    std::size_t most = 0;
    for (const Account& account : runtime->ledger().accounts) {
        const auto cards = AccountsSection::cardIdentifiers(runtime->ledger(), account);
        std::map<std::string, std::size_t> perCard;
        std::size_t count = 0;
        for (const LedgerTransaction& transaction : runtime->ledger().transactions) {
            if (transaction.accountID != account.id) continue;
            ++count;
            if (transaction.cardIdentifier) ++perCard[*transaction.cardIdentifier];
        }
        if (cards.empty() || count <= most) continue;
        most = count;
        accountID = account.id;
        card = std::max_element(perCard.begin(), perCard.end(), [](const auto& a, const auto& b) {
                   return a.second < b.second;
               })->first;
    }
    QVERIFY(most > 64);
    std::vector<LedgerCategory> expenses;
    for (const LedgerCategory& category : runtime->ledger().categories) {
        if (category.group == CategoryGroup::expense) expenses.push_back(category);
    }
    QVERIFY(expenses.size() >= 2);
    // The account's transactions all filed under the first spending category, with what they were assigned to left
    // open (or the member's, for the member's removal): each change below then touches every one of them.
    {
        Ledger copy = runtime->ledger();
        std::vector<UUID> ids;
        for (const LedgerTransaction& transaction : copy.transactions) {
            if (transaction.accountID == accountID) ids.push_back(transaction.id);
        }
        LedgerDelta delta;
        for (const UUID& id : ids) {
            copy.transactions.update(id, [&](LedgerTransaction& transaction) {
                transaction.categoryID = expenses[0].id;
                transaction.spendingAssignment.reset();
                if (change == "person removal") {
                    transaction.inheritedAssignment = SpendingAssignment::person(member.id);
                } else {
                    transaction.inheritedAssignment.reset();
                }
            });
            delta.change(RecordKind::transaction, id);
        }
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    }

    AccountRow row(*runtime, *runtime->ledger().account(accountID));
    QVERIFY(row.cardLine(card));
    QPointer<PersonEditor> editor = new PersonEditor(*runtime, member);
    QPointer<DeleteCategorySheet> deletion = new DeleteCategorySheet(*runtime, expenses[0]);
    QPointer<DeleteCategorySheet> otherDeletion = new DeleteCategorySheet(*runtime, expenses[1]);
    QComboBox* cardPicker = row.cardLine(card)->picker();
    const QString otherAssignment = cardPicker->itemText(cardPicker->currentIndex() == 0 ? 1 : 0);
    const auto press = [&](const QString& what) {
        if (what == "category deletion") {
            QVERIFY(deletion);
            deletion->confirmButton()->click();
        } else if (what == "other category deletion") {
            otherDeletion->confirmButton()->click();
        } else if (what == "account Apply to Past") {
            row.applyButton()->click();
        } else if (what == "card Apply to Past") {
            row.cardLine(card)->applyButton()->click();
        } else if (what == "person save") {
            editor->bankNamesField()->setText("ROBIN Q");
            editor->saveButton()->click();
        } else if (what == "person removal") {
            QTRY_VERIFY(!editor->removeConfirmation());
            editor->remove();
            for (QAbstractButton* button : editor->removeConfirmation()->buttons()) {
                if (button->text() == "Remove") button->click();
            }
        } else if (what == "account users") {
            row.findChild<QToolButton*>("usersMenu")->menu()->actions().at(0)->trigger();
        } else if (what == "card assignment") {
            pick(row.cardLine(card)->picker(), otherAssignment);
        }
        QTRY_VERIFY(!runtime->isSaving());
    };

    disk.failAt(1, /*sticky=*/true);
    press(change);
    QVERIFY(disk.tripped());
    disk.disarm();
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save "), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 1);

    const int revision = runtime->revision();
    press(retried);
    QCOMPARE(runtime->revision(), revision + 1);  // the retry was saved
    if (cleared) {
        QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
        QCOMPARE(runtime->unsavedChangeCount(), 0);
    } else {
        QVERIFY(runtime->errorMessage().startsWith("Mossbridge couldn't save "));
        QCOMPARE(runtime->unsavedChangeCount(), 1);
    }
    delete editor.data();
    delete deletion.data();
    delete otherDeletion.data();
}

// In the window: a category deletion of hundreds of transactions refused by the disk shows on the bar and would make
// quitting ask; pressed again and saved, it leaves the bar and the window closes without a question.
void HouseholdEditorsTests::aDeletionSavedAgainLetsTheWindowCloseWithoutAsking() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    LedgerCategory doomed;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) {
            doomed = category;
            break;
        }
    }
    std::vector<UUID> ids;
    for (const LedgerTransaction& transaction : ledger.transactions) ids.push_back(transaction.id);
    for (const UUID& id : ids) {
        ledger.transactions.update(id, [&](LedgerTransaction& transaction) { transaction.categoryID = doomed.id; });
    }
    QVERIFY(ids.size() > 64);
    auto runtime = fixture.runtimeWith(ledger);
    UpdateController updates(runtime.get());
    MainWindow window(*runtime, updates);
    window.resize(1000, 680);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    runtime->setSection(AppSection::settings);
    QCoreApplication::processEvents();
    auto* view = window.findChild<SettingsView*>();
    QVERIFY(view);
    view->setSettingsTab("Categories");
    view->requestCategoryDeletion(doomed);
    QPointer<DeleteCategorySheet> sheet = qobject_cast<DeleteCategorySheet*>(view->deleteSheet());
    QVERIFY(sheet);

    disk.failAt(1, /*sticky=*/true);
    sheet->confirmButton()->click();
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(disk.tripped());
    disk.disarm();
    QVERIFY(sheet && sheet->isVisible());  // it stays, to press again
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QCoreApplication::processEvents();
    const QString folder = qEnvironmentVariable("MOSSBRIDGE_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().save(folder + "/category-deletion-refused.png");
    }

    sheet->confirmButton()->click();
    QTRY_VERIFY(!runtime->isSaving());
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!runtime->ledger().category(doomed.id));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
    QCoreApplication::processEvents();
    if (!folder.isEmpty()) window.grab().save(folder + "/category-deletion-retried.png");
    QVERIFY(window.close());
    QVERIFY(!window.findChild<QMessageBox*>("quitQuestion"));
}

QTEST_MAIN(HouseholdEditorsTests)
#include "HouseholdEditorsTests.moc"
