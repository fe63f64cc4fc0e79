/*
 * Checks how people, accounts and categories are built, changed, compared and stored. The account
 * tests centre on the link between the user list, the single personID and the unassigned flag: the
 * initialiser and the setters keep them in step, while direct assignment and reading from JSON
 * leave them as given. Accounts read tolerantly, with defaults for many missing fields, whereas
 * people and categories require theirs. As with the other records, a field is removed or replaced
 * in a copy of valid JSON to show what is refused.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ModelSamples.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using testing::fullAccount;
using testing::testUUID;
using testing::with;
using testing::without;

// Builds a plain card account in which only the person and the users vary. A missing list and an
// empty list are different inputs: the first lets the person fill the list, the second means no
// users.
Account accountWith(std::optional<UUID> personID, std::optional<std::vector<UUID>> users) {
    return Account(testUUID(1), "Card", personID, AccountType::creditCard, "USD", std::nullopt, std::nullopt, false,
                   false, false, std::nullopt, std::nullopt, false, {}, users);
}

TEST(HouseholdModelsTests, PersonRoundTripAndStrictReading) {
    Person person{testUUID(1), "Ana", {"ANA GARCIA", "A GARCIA"}, 20000};
    EXPECT_EQ(fromJSON<Person>(toJSON(person)), person);

    // Without an allowance the key is left out, but the empty list of bank names is written,
    // because reading requires it.
    Person noAllowance{testUUID(1), "Ana", {}, std::nullopt};
    Json json = toJSON(noAllowance);
    EXPECT_EQ(dumpJSON(json), R"({"id":"00000000-0000-4000-8000-000000000001","name":"Ana","bankNames":[]})");
    EXPECT_EQ(fromJSON<Person>(with(json, "monthlyAllowance", nullptr)), noAllowance);
    EXPECT_THROW(fromJSON<Person>(without(json, "bankNames")), RecordReadError);
    EXPECT_THROW(fromJSON<Person>(without(json, "name")), RecordReadError);
    // An allowance is a whole number, so a fraction is refused and not rounded.
    EXPECT_THROW(fromJSON<Person>(with(json, "monthlyAllowance", 10.5)), RecordReadError);
}

// The list is settled first: a given list wins, and without one the person becomes the only user.
// personID is then derived from the list and is set only when it holds exactly one user. So person
// p with users a and b ends with no personID.
TEST(HouseholdModelsTests, AccountInitialiserSettlesUsersThenPersonID) {
    const UUID p = testUUID(10), a = testUUID(11), b = testUUID(12);
    const struct {
        const char* name;
        std::optional<UUID> personID;
        std::optional<std::vector<UUID>> users;
        std::vector<UUID> expectedUsers;
        std::optional<UUID> expectedPerson;
    } kCases[] = {
        {"person without list", p, std::nullopt, {p}, p},
        {"person with two users", p, std::vector<UUID>{a, b}, {a, b}, std::nullopt},
        {"person with empty list", p, std::vector<UUID>{}, {}, std::nullopt},
        {"one user without person", std::nullopt, std::vector<UUID>{a}, {a}, a},
        {"nothing", std::nullopt, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Account account = accountWith(c.personID, c.users);
        EXPECT_EQ(account.userIDs(), c.expectedUsers);
        EXPECT_EQ(account.personID, c.expectedPerson);
    }
}

// Walks one account from one user to two, to another one and to none. personID goes from p to
// empty, to b and to empty again, so a value left over from an earlier step would show.
TEST(HouseholdModelsTests, ChangingUsersKeepsPersonIDInStep) {
    const UUID p = testUUID(10), a = testUUID(11), b = testUUID(12);
    Account account = accountWith(p, std::nullopt);
    account.setUserIDs({a, b});
    EXPECT_EQ(account.personID, std::nullopt);
    account.setUserIDs({b});
    EXPECT_EQ(account.personID, b);
    account.setUserIDs({});
    EXPECT_EQ(account.personID, std::nullopt);
    // Setting personID directly touches nothing else.
    account.personID = a;
    EXPECT_TRUE(account.userIDs().empty());
}

// The default assignment is not a field of its own but is worked out from the users and the
// unassigned flag. Two users give shared; no users give shared or unassigned, depending on the
// flag.
TEST(HouseholdModelsTests, DefaultAssignmentReadsAndWrites) {
    const UUID a = testUUID(11), b = testUUID(12);
    Account account = accountWith(std::nullopt, std::vector<UUID>{a, b});
    EXPECT_EQ(account.defaultAssignment(), SpendingAssignment::shared());
    account.setUserIDs({});
    EXPECT_EQ(account.defaultAssignment(), SpendingAssignment::shared());
    // The list is still empty here, so the flag alone turns shared into unassigned.
    account.isUnassigned = true;
    EXPECT_EQ(account.defaultAssignment(), SpendingAssignment::unassigned());

    // An entry for one card is planted so that the last line can show that changing the default
    // leaves the card map alone.
    account.cardAssignments["1234"] = SpendingAssignment::shared();
    // Setting a person must also clear the flag set above, besides filling both the list and
    // personID.
    account.setDefaultAssignment(SpendingAssignment::person(a));
    EXPECT_EQ(account.userIDs(), std::vector<UUID>{a});
    EXPECT_EQ(account.personID, a);
    EXPECT_FALSE(account.isUnassigned);
    EXPECT_EQ(account.defaultAssignment(), SpendingAssignment::person(a));

    // Going back to unassigned has to remove the user as well as set the flag, or personID would
    // still name someone.
    account.setDefaultAssignment(SpendingAssignment::unassigned());
    EXPECT_TRUE(account.userIDs().empty());
    EXPECT_EQ(account.personID, std::nullopt);
    EXPECT_TRUE(account.isUnassigned);
    EXPECT_EQ(account.defaultAssignment(), SpendingAssignment::unassigned());

    // Both states have no users, so this step depends on the flag being cleared.
    account.setDefaultAssignment(SpendingAssignment::shared());
    EXPECT_FALSE(account.isUnassigned);
    EXPECT_EQ(account.defaultAssignment(), SpendingAssignment::shared());
    EXPECT_EQ(account.cardAssignments.size(), 1u);
}

TEST(HouseholdModelsTests, AccountRoundTripWritesOptionalsOnlyWhenPresent) {
    Account full = fullAccount();
    // This round trip goes through encodeRecord and decodeRecord, while the bare account below
    // uses the Json value directly.
    EXPECT_EQ(decodeRecord<Account>(encodeRecord(full)), full);

    Account bare = accountWith(std::nullopt, std::nullopt);
    Json json = toJSON(bare);
    // Absent optionals leave no key behind, but the empty card map and user list are written as an
    // empty object and an empty array.
    EXPECT_FALSE(json.contains("last4"));
    EXPECT_FALSE(json.contains("personID"));
    EXPECT_EQ(json["cardAssignments"], Json::object());
    EXPECT_EQ(json["userIDs"], Json::array());
    EXPECT_EQ(fromJSON<Account>(json), bare);
}

TEST(HouseholdModelsTests, AccountReadsTolerantly) {
    // Id, name and type are the least an account can be read from; everything checked below comes
    // from defaults.
    Json minimal = Json::parse(R"({"id":"00000000-0000-4000-8000-000000000001","name":"Cash","type":"cash"})");
    Account account = fromJSON<Account>(minimal);
    EXPECT_EQ(account.currency, "USD");
    EXPECT_FALSE(account.flipSigns || account.isArchived || account.rarelyUsed || account.isUnassigned);
    EXPECT_FALSE(account.personID || account.last4 || account.profileID || account.upToDateThrough ||
                 account.historyStartsOn);
    EXPECT_TRUE(account.cardAssignments.empty());
    EXPECT_TRUE(account.userIDs().empty());

    // Null is as good as missing for a tolerant record.
    Json nulls = minimal;
    for (const char* key : {"currency", "flipSigns", "cardAssignments", "userIDs", "last4"}) {
        nulls[key] = nullptr;
    }
    EXPECT_EQ(fromJSON<Account>(nulls), account);

    const std::string p = testUUID(10).text();
    // A stored person without a list becomes the only user, the same rule as in the initialiser.
    Account fromPerson = fromJSON<Account>(with(minimal, "personID", p));
    EXPECT_EQ(fromPerson.userIDs(), std::vector<UUID>{testUUID(10)});
    EXPECT_EQ(fromPerson.personID, testUUID(10));

    // Stored as written: no re-derivation of personID from the list.
    Json both = with(with(minimal, "personID", p), "userIDs", Json::array({testUUID(11).text(), testUUID(12).text()}));
    // The initialiser, given the same values, would clear personID because there are two users.
    // Reading keeps both, so stored data comes back unchanged.
    Account asStored = fromJSON<Account>(both);
    EXPECT_EQ(asStored.personID, testUUID(10));
    EXPECT_EQ(asStored.userIDs(), (std::vector<UUID>{testUUID(11), testUUID(12)}));
}

// Each case spoils one field of a full, valid account, so the error can only come from that field.
// Missing optional values are fine, but a value that is present must have the right type and form.
TEST(HouseholdModelsTests, AccountRefusesMalformedPresentValues) {
    const Json full = toJSON(fullAccount());
    const struct {
        const char* name;
        Json json;
    } kCases[] = {
        {"no type", without(full, "type")},
        {"no id", without(full, "id")},
        {"no name", without(full, "name")},
        {"type label", with(full, "type", "Credit card")},
        {"currency number", with(full, "currency", 840)},
        {"flag text", with(full, "flipSigns", "true")},
        {"card map list", with(full, "cardAssignments", Json::array())},
        {"card assignment bad", with(full, "cardAssignments", Json::parse(R"({"1234":{}})"))},
        {"userIDs bad uuid", with(full, "userIDs", Json::array({"x"}))},
        {"date bad", with(full, "upToDateThrough", "2024-02-30")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(fromJSON<Account>(c.json), RecordReadError);
    }
}

TEST(HouseholdModelsTests, AccountEqualityCoversUsersAndCardMap) {
    Account a = fullAccount();
    Account b = fullAccount();
    EXPECT_EQ(a, b);
    // Equal accounts must hash alike for use in hashed containers. Unequal ones may collide, so no
    // hash is compared after the changes below.
    EXPECT_EQ(std::hash<Account>{}(a), std::hash<Account>{}(b));
    b.setUserIDs({testUUID(22), testUUID(21)});
    EXPECT_NE(a, b);
    // Starts again from a fresh account, so the card map is the only difference left to detect.
    b = fullAccount();
    b.cardAssignments["1234"] = SpendingAssignment::person(testUUID(22));
    EXPECT_NE(a, b);
}

// The rows follow the order of allCases, in which other comes before cash. Savings and cash share
// the symbol "banknote", so a symbol does not identify a type.
TEST(HouseholdModelsTests, AccountTypeTexts) {
    const struct {
        AccountType type;
        const char* raw;
        const char* label;
        const char* symbol;
    } kCases[] = {
        {AccountType::checking, "checking", "Checking", "building.columns"},
        {AccountType::savings, "savings", "Savings", "banknote"},
        {AccountType::creditCard, "creditCard", "Credit card", "creditcard"},
        {AccountType::other, "other", "Other", "wallet.bifold"},
        {AccountType::cash, "cash", "Cash wallet", "banknote"},
    };
    auto all = allCases<AccountType>();
    ASSERT_EQ(all.size(), std::size(kCases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(all[i], c.type);
        EXPECT_EQ(rawValue(c.type), c.raw);
        EXPECT_EQ(label(c.type), c.label);
        EXPECT_EQ(symbol(c.type), c.symbol);
    }
    // The label differs from the stored "checking" only in its capital letter and must still be
    // refused.
    EXPECT_EQ(fromRawValue<AccountType>("Checking"), std::nullopt);
    EXPECT_EQ(allCases<CategoryGroup>(), (std::array{CategoryGroup::expense, CategoryGroup::income}));
}

// Two calls must agree on names, groups and colours, yet give every category an id of its own.
TEST(HouseholdModelsTests, DefaultCategories) {
    auto first = LedgerCategory::defaults();
    auto second = LedgerCategory::defaults();
    // Both sizes are asserted before the loop, which indexes the two lists together.
    ASSERT_EQ(first.size(), 23u);
    ASSERT_EQ(second.size(), 23u);
    std::set<UUID> ids;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].group, second[i].group);
        EXPECT_EQ(first[i].colorIndex, second[i].colorIndex);
        ids.insert(first[i].id);
        ids.insert(second[i].id);
    }
    // 2 × 23 ids with no repeats, either within one list or between the two.
    EXPECT_EQ(ids.size(), 46u);

    const struct {
        std::size_t index;
        const char* name;
        CategoryGroup group;
        std::int64_t colorIndex;
    } kSpots[] = {
        {0, "Housing", CategoryGroup::expense, 0},
        {14, "Gifts & Donations", CategoryGroup::expense, 14},
        {18, "Other Spending", CategoryGroup::expense, 18},
        {19, "Salary", CategoryGroup::income, 0},
        {20, "Interest & Rewards", CategoryGroup::income, 1},
        {22, "Other Income", CategoryGroup::income, 3},
    };
    for (const auto& c : kSpots) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first[c.index].name, c.name);
        EXPECT_EQ(first[c.index].group, c.group);
        EXPECT_EQ(first[c.index].colorIndex, c.colorIndex);
    }
}

// A category has no optional fields: removing any of its four keys makes reading fail, and the
// group must match its stored lower-case text.
TEST(HouseholdModelsTests, CategoryReadsStrictly) {
    LedgerCategory category{testUUID(1), "Dining", CategoryGroup::expense, 3};
    Json json = toJSON(category);
    EXPECT_EQ(dumpJSON(json),
              R"({"id":"00000000-0000-4000-8000-000000000001","name":"Dining","group":"expense","colorIndex":3})");
    EXPECT_EQ(fromJSON<LedgerCategory>(json), category);
    for (const char* key : {"id", "name", "group", "colorIndex"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<LedgerCategory>(without(json, key)), RecordReadError);
    }
    EXPECT_THROW(fromJSON<LedgerCategory>(with(json, "group", "Expense")), RecordReadError);
}

}  // namespace
}  // namespace mossbridge
