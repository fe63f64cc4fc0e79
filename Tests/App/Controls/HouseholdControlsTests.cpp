// The card users menu and the assignment picker over a real data file: what they show, what each action hands
// back, and that they never save.

#include <QKeySequence>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Controls/HouseholdControls.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/TransactionEdits.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

namespace {

QAction* item(CardUsersMenu& menu, const QString& title) {
    for (QAction* action : menu.menu()->actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

}  // namespace

class HouseholdControlsTests : public QObject {
    Q_OBJECT

private slots:
    void cardUsersMenuLabelsAndEdits();
    void assignmentPickerWritesTheChosenValue();
    void aMemberNamedWithAnAmpersandReadsAsWritten();
};

void HouseholdControlsTests::cardUsersMenuLabelsAndEdits() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    const int revision = runtime->revision();
    Account account = *runtime->ledger().account(fixedID(T::kChecking));  // Ben then Ana
    CardUsersMenu menu(*runtime, account);
    QCOMPARE(menu.text(), QString("Ben, Ana"));
    QVERIFY(item(menu, "Ana")->isChecked());

    Account bare = account;
    bare.setUserIDs({});
    menu.setAccount(bare);
    QCOMPARE(menu.text(), QString("Household"));
    bare.isUnassigned = true;
    menu.setAccount(bare);
    QCOMPARE(menu.text(), QString("Unassigned"));

    QSignalSpy edited(&menu, &CardUsersMenu::accountEdited);
    item(menu, "Ana")->trigger();
    QCOMPARE(edited.count(), 1);
    const Account ana = edited.takeFirst().at(0).value<Account>();
    QCOMPARE(ana.userIDs(), std::vector<UUID>{fixedID(T::kAna)});
    QCOMPARE(ana.personID, std::optional<UUID>(fixedID(T::kAna)));
    QVERIFY(!ana.isUnassigned);
    // The menu shows the account it was given until the screen passes the edited one back.
    QCOMPARE(menu.text(), QString("Unassigned"));

    menu.setAccount(ana);
    item(menu, "Ben")->trigger();
    const Account both = edited.takeFirst().at(0).value<Account>();
    QCOMPARE(both.userIDs(), (std::vector<UUID>{fixedID(T::kAna), fixedID(T::kBen)}));
    QVERIFY(!both.personID);
    QCOMPARE(both.defaultAssignment(), SpendingAssignment::shared());

    menu.setAccount(both);
    item(menu, "Not decided yet (unassigned)")->trigger();
    const Account undecided = edited.takeFirst().at(0).value<Account>();
    QVERIFY(undecided.userIDs().empty());
    QVERIFY(undecided.isUnassigned);
    item(menu, "Household card, no one in particular")->trigger();
    QVERIFY(!edited.takeFirst().at(0).value<Account>().isUnassigned);

    // A member stored twice among the users reads on, and turning them off takes every occurrence away.
    Account twice = account;
    twice.setUserIDs({fixedID(T::kAna), fixedID(T::kBen), fixedID(T::kAna)});
    menu.setAccount(twice);
    QCOMPARE(menu.text(), QString("Ana, Ben"));
    QVERIFY(item(menu, "Ana")->isChecked());
    item(menu, "Ana")->trigger();
    QCOMPARE(edited.takeFirst().at(0).value<Account>().userIDs(), std::vector<UUID>{fixedID(T::kBen)});
    // Refused, the edit comes back as the account it was: the toggle the menu turned shows it again.
    menu.setAccount(twice);
    QVERIFY(item(menu, "Ana")->isChecked());
    QCOMPARE(runtime->revision(), revision);  // nothing saved
}

void HouseholdControlsTests::assignmentPickerWritesTheChosenValue() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    AssignmentPicker picker(*runtime, "Assign spending to");
    QSignalSpy picked(&picker, &AssignmentPicker::assignmentPicked);
    const int shared = picker.combo()->findText("Shared household");
    QCOMPARE(picker.combo()->count(), 4);
    QCOMPARE(shared, 2);
    picker.combo()->setCurrentIndex(shared);
    emit picker.combo()->activated(shared);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.takeFirst().at(0).value<SpendingAssignment>(), SpendingAssignment::shared());
    const int ben = picker.combo()->findText("Ben");
    emit picker.combo()->activated(ben);
    QCOMPARE(picked.takeFirst().at(0).value<SpendingAssignment>(), SpendingAssignment::person(fixedID(T::kBen)));
    // A member renamed elsewhere shows under the new name.
    Ledger copy = runtime->ledger();
    Person renamed = *copy.person(fixedID(T::kBen));
    renamed.name = "Benjamin";
    const LedgerDelta delta = copy.upsertPerson(renamed);
    QVERIFY(saveCopy(*runtime, delta, copy));
    QVERIFY(picker.combo()->findText("Benjamin") >= 0);
}

// A menu item and a button read "&" as the mark of a shortcut letter: "Ana & Co" showed as "Ana  Co" with the space
// underlined. Every control that reads mnemonics shows the name as written, and a picker (which reads none) too.
void HouseholdControlsTests::aMemberNamedWithAnAmpersandReadsAsWritten() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    Ledger copy = runtime->ledger();
    Person renamed = *copy.person(fixedID(T::kAna));
    renamed.name = "Ana & Co";
    const LedgerDelta delta = copy.upsertPerson(renamed);
    QVERIFY(saveCopy(*runtime, delta, copy));

    Account account = *runtime->ledger().account(fixedID(T::kChecking));
    account.setUserIDs({fixedID(T::kAna)});
    CardUsersMenu menu(*runtime, account);
    QAction* toggle = item(menu, "Ana && Co");
    QVERIFY2(toggle, "the member's menu item reads \"&\" as a shortcut mark");
    QVERIFY(QKeySequence::mnemonic(toggle->text()).isEmpty());
    QCOMPARE(menu.text(), QString("Ana && Co"));
    QVERIFY(QKeySequence::mnemonic(menu.text()).isEmpty());

    AssignmentPicker picker(*runtime, "Assign spending to");
    QVERIFY(picker.combo()->findText("Ana & Co") >= 0);
}

QTEST_MAIN(HouseholdControlsTests)
#include "HouseholdControlsTests.moc"
