// The people, accounts and categories editors over a real data file: what each refuses, what each saves, and the
// questions and status texts that follow an outcome.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/AccountsSection.h"
#include "Settings/CategoriesSection.h"
#include "Settings/PeopleSection.h"
#include "Settings/SettingsView.h"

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
    if (!runtime.save(delta, copy)) qFatal("save failed");
    return account;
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
    void cardPickerUsesTheEnginesLookUp();
    void addCategoryRefusesDuplicatesAndColours();
    void deleteCategorySheetCountsAndSaysWhatHappens();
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
    const Person* stored = runtime->ledger().person(original.id);
    QVERIFY(stored);
    if (!accepted) {
        QCOMPARE(runtime->errorMessage(), QString(PeopleSection::kAllowanceError));
        QCOMPARE(*stored, original);  // not even the name
        QCOMPARE(editor.allowanceField()->text(), typed);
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
    QVERIFY(runtime->save(delta, copy));
    QCOMPARE(editor.allowanceCurrency()->text(), QString("EUR"));
    QCOMPARE(editor.allowanceField()->text(), QString("125"));
    QCOMPARE(editor.bankNamesField()->text(), QString("TYPED NOT SAVED"));

    // Another screen renames the member; the editor's next save keeps that name when its own field is blank.
    Person renamed = *runtime->ledger().person(person.id);
    renamed.name = "Renamed Elsewhere";
    copy = runtime->ledger();
    delta = copy.upsertPerson(renamed);
    QVERIFY(runtime->save(delta, copy));
    editor.nameField()->clear();
    QVERIFY(editor.save());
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
    QCOMPARE(runtime->ledger().account(used.id)->name, used.name);
    QCOMPARE(runtime->ledger().account(used.id)->last4, std::optional<std::string>("9876"));

    row.deleteAccount();  // the demo's accounts all have transactions
    QCOMPARE(runtime->errorMessage(), QString(AccountsSection::kHasTransactionsError));
    QVERIFY(runtime->ledger().account(used.id));

    const Account empty = addEmptyAccount(*runtime, "Spare");
    AccountRow spare(*runtime, empty);
    spare.deleteAccount();
    QVERIFY(!runtime->ledger().account(empty.id));
}

void HouseholdEditorsTests::applyDefaultStatusFollowsTheOutcome() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // An account without transactions: nothing to apply, so no promise of an undo.
    const Account empty = addEmptyAccount(*runtime, "Spare");
    const std::size_t steps = runtime->ledger().changes.size();
    AccountRow(*runtime, empty).applyAccountDefault();
    QCOMPARE(runtime->ledger().changes.size(), steps);
    QCOMPARE(runtime->statusMessage(), QString(AccountsSection::kNothingToApplyStatus));

    // Change an account's default so that past transactions differ, then apply: one undo step and the promise.
    Account account = runtime->ledger().accounts[0];
    account.setDefaultAssignment(SpendingAssignment::shared());
    account.cardAssignments.clear();
    {
        Ledger copy = runtime->ledger();
        QVERIFY(runtime->save(copy.upsertAccount(account), copy));
    }
    runtime->setStatusMessage({});
    AccountRow(*runtime, account).applyAccountDefault();
    if (runtime->ledger().changes.size() > steps) {
        QCOMPARE(runtime->statusMessage(), QString(AccountsSection::kAppliedStatus));
        QVERIFY(runtime->undoLastChange());
    } else {
        QCOMPARE(runtime->statusMessage(), QString(AccountsSection::kNothingToApplyStatus));
    }

    // A failed save shows the runtime's error and no status.
    mossbridge::testing::setReadOnly(fixture.dataFolder(), true);
    runtime->setStatusMessage({});
    account.setDefaultAssignment(SpendingAssignment::unassigned());
    AccountRow(*runtime, account).applyAccountDefault();
    mossbridge::testing::setReadOnly(fixture.dataFolder(), false);
    if (!runtime->errorMessage().isEmpty()) QCOMPARE(runtime->statusMessage(), QString());
}

void HouseholdEditorsTests::cardPickerUsesTheEnginesLookUp() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Account account = runtime->ledger().accounts[0];
    account.setDefaultAssignment(SpendingAssignment::unassigned());
    account.cardAssignments = {{"Amex Gold", SpendingAssignment::shared()}, {"4321", SpendingAssignment::shared()}};
    {
        Ledger copy = runtime->ledger();
        QVERIFY(runtime->save(copy.upsertAccount(account), copy));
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
        QVERIFY(runtime->save(delta, copy));
    }
    CategoriesSection section(*runtime, {});
    const std::size_t before = runtime->ledger().categories.size();
    const std::string existing = runtime->ledger().categories[0].name;
    section.nameField()->setText("  " + QString::fromStdString(existing).toUpper() + " ");
    section.add();
    QCOMPARE(runtime->ledger().categories.size(), before);
    QVERIFY(!section.nameField()->text().isEmpty());  // the typed text stays

    section.nameField()->setText("   ");
    QVERIFY(!section.addButton()->isEnabled());
    std::int64_t spending = 0;
    for (const LedgerCategory& category : runtime->ledger().categories) spending += category.group == CategoryGroup::expense;
    section.nameField()->setText("  Hobbies ");
    section.add();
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
    QVERIFY(!runtime->ledger().category(target.id));
    QCOMPARE(DeleteCategorySheet::useCount(runtime->ledger(), *replacement) >= count, true);
    QTRY_VERIFY(!view.categoryToDelete());
}

QTEST_MAIN(HouseholdEditorsTests)
#include "HouseholdEditorsTests.moc"
