/*
 * Checks how a Ledger decides whose spending a transaction is, and how it rewrites that decision
 * in bulk. A transaction can carry a hand assignment and an inherited one; when neither is set,
 * the answer is worked out live from the account's card entries, users and unassigned flag. The
 * first tests set these levels directly and read back the resolved assignment, the users and the
 * names. The later ones run assignSpending and applySpendingDefault and check the returned delta
 * together with the steps in ledger.changes. Each test starts from a fresh household fixture, so
 * edits in one can't reach another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ledger/Household.h"
#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::id;
using H = Fixtures::HouseholdIDs;

const UUID kAlex = id(H::kAlex);
const UUID kSam = id(H::kSam);
const UUID kChecking = id(H::kChecking);
const UUID kCard = id(H::kCard);
const UUID kCoffee = id(H::kFirstTransaction);      // on the card
const UUID kGroceries = id(H::kFirstTransaction + 1);  // on the card
const UUID kSalary = id(H::kFirstTransaction + 2);  // on checking
// The cases for departed people rest on no one in the fixture having this id.
const UUID kGone = id(404);                         // a person no longer in the household

// Carries just the id and looks nobody up, so it can also name someone the household doesn't have,
// as person(kGone) does.
SpendingAssignment person(const UUID& personID) { return SpendingAssignment::person(personID); }

// The levels are asked in the order own, inherited, account default. A level that is set ends the
// search even if its person is gone: own kGone over inherited kSam gives unassigned, not Sam.
TEST(HouseholdResolutionTests, StrongestLevelWinsAndDepartedPeopleOwnNothing) {
    const struct {
        const char* name;
        // nullopt means the level isn't set and the next one is asked.
        std::optional<SpendingAssignment> own;
        std::optional<SpendingAssignment> inherited;
        UUID account;
        SpendingAssignment expected;
    } kCases[] = {
        {"own beats inherited", person(kSam), SpendingAssignment::shared(), kCard, person(kSam)},
        {"inherited beats the live default", std::nullopt, person(kSam), kCard, person(kSam)},
        {"live default of a one-user account", std::nullopt, std::nullopt, kCard, person(kAlex)},
        {"live default of a two-user account", std::nullopt, std::nullopt, kChecking, SpendingAssignment::shared()},
        {"no such account", std::nullopt, std::nullopt, id(9999), SpendingAssignment::unassigned()},
        {"own names a departed person", person(kGone), person(kSam), kCard, SpendingAssignment::unassigned()},
        {"inherited names a departed person", std::nullopt, person(kGone), kCard, SpendingAssignment::unassigned()},
    };
    const Ledger ledger = Fixtures::householdLedger();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A copy is enough, because assignment() reads both levels and the account id from the
        // transaction it is handed. The ledger can stay const and serve all the cases.
        LedgerTransaction t = ledger.transactions.at(kCoffee);
        t.accountID = c.account;
        t.spendingAssignment = c.own;
        t.inheritedAssignment = c.inherited;
        EXPECT_EQ(ledger.assignment(t), c.expected);
    }
}

TEST(HouseholdResolutionTests, AccountWithoutUsersFollowsItsUnassignedFlag) {
    Ledger ledger = Fixtures::householdLedger();
    // Accounts are updated by position, 0 being checking and 1 the card account, while
    // transactions are updated by id.
    ledger.accounts.update(0, [](Account& a) { a.setDefaultAssignment(SpendingAssignment::unassigned()); });
    // Held across the account edit below: the answer moves from unassigned to shared although the
    // transaction isn't touched, since the account default is read at the time of the call.
    const LedgerTransaction& salary = ledger.transactions.at(kSalary);
    EXPECT_EQ(ledger.assignment(salary), SpendingAssignment::unassigned());
    EXPECT_TRUE(ledger.cardIsUndecided(salary));
    ledger.accounts.update(0, [](Account& a) { a.isUnassigned = false; });
    EXPECT_EQ(ledger.assignment(salary), SpendingAssignment::shared());
}

// Card entries: `cardAssignments` is keyed by the bank's card text, matched exactly first, then ignoring case.
TEST(HouseholdCardTests, CardEntriesDecideUsersAndUndecidedness) {
    const struct {
        const char* name;
        std::optional<SpendingAssignment> cardEntry;  // stored under "Card ending 1234"
        const char* transactionCard;
        // The default is the entry as stored, even person(kGone); leaving out departed people is
        // done by cardUsers, not here.
        SpendingAssignment expectedDefault;
        std::vector<UUID> expectedUsers;
        // An empty user list doesn't make a card undecided: a shared card and one for a departed
        // person both list nobody and still count as decided.
        bool expectedUndecided;
    } kCases[] = {
        {"no entry: the account's users", std::nullopt, "Card ending 1234", person(kAlex), {kAlex}, false},
        {"entry for another person", person(kSam), "Card ending 1234", person(kSam), {kSam}, false},
        {"entry matched ignoring case", person(kSam), "CARD ENDING 1234", person(kSam), {kSam}, false},
        {"shared card has no users", SpendingAssignment::shared(), "Card ending 1234", SpendingAssignment::shared(),
         {}, false},
        {"unassigned card has no users and is undecided", SpendingAssignment::unassigned(), "Card ending 1234",
         SpendingAssignment::unassigned(), {}, true},
        {"entry for a departed person lists nobody", person(kGone), "Card ending 1234", person(kGone), {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = Fixtures::householdLedger();
        ledger.accounts.update(1, [&](Account& a) {
            // With no entry added, the default falls back to the account's one user, Alex.
            if (c.cardEntry) a.cardAssignments.emplace("Card ending 1234", *c.cardEntry);
        });
        ledger.transactions.update(kCoffee, [&](LedgerTransaction& t) { t.cardIdentifier = c.transactionCard; });
        const LedgerTransaction& t = ledger.transactions.at(kCoffee);
        EXPECT_EQ(ledger.defaultAssignment(kCard, t.cardIdentifier), c.expectedDefault);
        EXPECT_EQ(ledger.cardUsers(t), c.expectedUsers);
        EXPECT_EQ(ledger.cardIsUndecided(t), c.expectedUndecided);
    }
}

// A transaction whose account can't be found gets the same answers as an unassigned card: no
// users, undecided, default unassigned.
TEST(HouseholdCardTests, UsersOfAnUnknownAccountAndNames) {
    Ledger ledger = Fixtures::householdLedger();
    LedgerTransaction orphan = ledger.transactions.at(kCoffee);
    orphan.accountID = id(9999);
    EXPECT_TRUE(ledger.cardUsers(orphan).empty());
    EXPECT_TRUE(ledger.cardIsUndecided(orphan));
    EXPECT_EQ(ledger.defaultAssignment(id(9999), std::nullopt), SpendingAssignment::unassigned());

    // The departed id sits between the two others to show that it is passed over without
    // disturbing the order: Sam, gone, Alex becomes "Sam, Alex".
    ledger.accounts.update(0, [&](Account& a) { a.setUserIDs({kSam, kGone, kAlex}); });
    EXPECT_EQ(ledger.cardUserNames(ledger.transactions.at(kSalary)), (std::vector<std::string>{"Sam", "Alex"}));
}

TEST(HouseholdNameTests, AssignmentNamesAndUserLabels) {
    const Ledger ledger = Fixtures::householdLedger();
    EXPECT_EQ(ledger.assignmentName(person(kAlex)), "Alex");
    // A departed person reads the same as no assignment, in line with how assignment() resolves
    // one.
    EXPECT_EQ(ledger.assignmentName(person(kGone)), "Unassigned");
    EXPECT_EQ(ledger.assignmentName(SpendingAssignment::shared()), "Shared household");
    EXPECT_EQ(ledger.assignmentName(SpendingAssignment::unassigned()), "Unassigned");

    // Departed users are left out before the label is chosen, so {kGone} reads like an empty list
    // and the flag picks the text: "Unassigned" when set, "Household" when not.
    const struct {
        const char* name;
        std::vector<UUID> users;
        bool isUnassigned;
        const char* expected;
    } kCases[] = {
        {"two users in list order", {kSam, kAlex}, false, "Sam, Alex"},
        {"only user departed", {kGone}, false, "Household"},
        {"only user departed, unassigned", {kGone}, true, "Unassigned"},
        {"no users", {}, false, "Household"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // This account isn't added to the ledger: usersLabel takes users and flag from its
        // argument and needs the ledger for the people's names.
        Account account = Fixtures::account(id(50), "A", AccountType::checking, c.users);
        account.isUnassigned = c.isUnassigned;
        EXPECT_EQ(ledger.usersLabel(account), c.expected);
    }
}

TEST(AssignSpendingTests, SetsAndClearsHandAssignmentsAsOneUndoableStep) {
    Ledger ledger = Fixtures::householdLedger();
    // Fills the level below the hand one, to show that assigning leaves it alone and that clearing
    // falls back to it.
    ledger.transactions.update(kCoffee, [](LedgerTransaction& t) { t.inheritedAssignment = person(kSam); });
    // Taken after the inherited value is set, because that direct update records no step and the
    // undos below can't take it back.
    const LedgerTransaction coffeeBefore = ledger.transactions.at(kCoffee);

    // Four ids make two changes: kCoffee is given twice and id(9999) belongs to no transaction,
    // which leaves kCoffee and kGroceries.
    LedgerDelta delta = ledger.assignSpending(SpendingAssignment::shared(), {kCoffee, kGroceries, kCoffee, id(9999)},
                                              Fixtures::now());
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
    ASSERT_EQ(ledger.changes.size(), 1u);
    const ChangeSet& step = ledger.changes.back();
    EXPECT_EQ(step.label, "Assign household spending");
    EXPECT_EQ(step.date, Fixtures::now());
    EXPECT_EQ(step.before.size(), 2u) << "an id given twice is one before-image";
    // The step is a ledger record too, so the delta has to name it along with the transactions.
    EXPECT_TRUE(delta.isChanged(RecordKind::change, step.id));
    EXPECT_EQ(ledger.assignment(ledger.transactions.at(kCoffee)), SpendingAssignment::shared());
    EXPECT_EQ(ledger.transactions.at(kCoffee).inheritedAssignment, person(kSam)) << "only the hand level changes";

    EXPECT_TRUE(ledger.assignSpending(SpendingAssignment::shared(), {kCoffee, kGroceries}, Fixtures::now(1)).isEmpty())
        << "nothing to change: no delta";
    EXPECT_EQ(ledger.changes.size(), 1u) << "and no step";

    // nullopt removes the hand level rather than setting a value, so the inherited Sam shows
    // through again.
    ledger.assignSpending(std::nullopt, {kCoffee}, Fixtures::now(2));
    EXPECT_EQ(ledger.assignment(ledger.transactions.at(kCoffee)), person(kSam)) << "cleared: inherited again";

    // Two steps are on record, the assignment to shared and the clearing. The call in between
    // changed nothing and added none, so two undos lead back to the start.
    ASSERT_TRUE(ledger.undoLastChange());
    ASSERT_TRUE(ledger.undoLastChange());
    EXPECT_EQ(ledger.transactions.at(kCoffee), coffeeBefore);
}

// Four of the card account's transactions are followed: kCoffee takes its card's entry, Sam;
// payment takes the account's user, Alex; kGroceries is passed over for its hand value and pending
// because it already holds Alex. That leaves two rewrites.
TEST(ApplySpendingDefaultTests, RewritesInheritedValuesAndSparesHandAssignments) {
    Ledger ledger = Fixtures::householdLedger();
    ledger.accounts.update(1, [](Account& a) { a.cardAssignments.emplace("Card ending 1234", person(kSam)); });
    ledger.transactions.update(kCoffee, [](LedgerTransaction& t) { t.cardIdentifier = "Card ending 1234"; });
    ledger.transactions.update(kGroceries, [](LedgerTransaction& t) {
        t.spendingAssignment = SpendingAssignment::shared();
        // Differs from the default, Alex, so a wrong rewrite would show.
        t.inheritedAssignment = SpendingAssignment::unassigned();
    });
    const UUID payment = id(H::kFirstTransaction + 4);
    const UUID pending = id(H::kFirstTransaction + 5);
    ledger.transactions.update(pending, [](LedgerTransaction& t) {
        t.supersededBy = id(1);
        t.inheritedAssignment = person(kAlex);  // already the default
    });

    // nullopt as the card means the whole account, with each transaction's default worked out from
    // its own card text.
    LedgerDelta delta = ledger.applySpendingDefault(kCard, std::nullopt, Fixtures::now());
    EXPECT_EQ(ledger.transactions.at(kCoffee).inheritedAssignment, person(kSam)) << "each card its own default";
    EXPECT_EQ(ledger.transactions.at(payment).inheritedAssignment, person(kAlex));
    EXPECT_EQ(ledger.transactions.at(kGroceries).inheritedAssignment, SpendingAssignment::unassigned())
        << "hand assignment: untouched";
    EXPECT_FALSE(delta.isChanged(RecordKind::transaction, pending)) << "already equal: skipped";
    EXPECT_FALSE(delta.isChanged(RecordKind::transaction, kSalary)) << "other account";
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
    ASSERT_EQ(ledger.changes.size(), 1u);
    EXPECT_EQ(ledger.changes.back().label, "Apply account assignment");

    EXPECT_TRUE(ledger.applySpendingDefault(kCard, std::nullopt, Fixtures::now(1)).isEmpty());
    EXPECT_EQ(ledger.changes.size(), 1u) << "a second run records nothing";
}

TEST(ApplySpendingDefaultTests, OneCardMatchesItsIdentifierExactly) {
    Ledger ledger = Fixtures::householdLedger();
    // Stored in lower case: kGroceries below equals this text, kCoffee differs from it by one
    // capital letter.
    ledger.accounts.update(1, [](Account& a) { a.cardAssignments.emplace("card ending 1234", person(kSam)); });
    ledger.transactions.update(kCoffee, [](LedgerTransaction& t) { t.cardIdentifier = "Card ending 1234"; });
    ledger.transactions.update(kGroceries, [](LedgerTransaction& t) { t.cardIdentifier = "card ending 1234"; });

    EXPECT_EQ(ledger.assignment(ledger.transactions.at(kCoffee)), person(kSam)) << "resolution ignores case";
    // Naming a card narrows the rewrite to transactions whose text is exactly equal. kCoffee still
    // resolves to Sam through the live default, but nothing is written into it.
    ledger.applySpendingDefault(kCard, std::string("card ending 1234"), Fixtures::now());
    EXPECT_EQ(ledger.transactions.at(kCoffee).inheritedAssignment, std::nullopt) << "applying does not";
    EXPECT_EQ(ledger.transactions.at(kGroceries).inheritedAssignment, person(kSam));
}

}  // namespace
}  // namespace mossbridge
