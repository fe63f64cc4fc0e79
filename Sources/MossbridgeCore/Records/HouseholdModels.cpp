/*
 * Implements the household's records: the rules that tie an account's users to its default
 * spending assignment, the starting categories, the display names and symbols of account types,
 * and conversion to and from JSON. Changes to an account's users go through setUserIDs(), which
 * recomputes `personID`; the constructor and setDefaultAssignment() both rely on it. Reading from
 * JSON bypasses it on purpose, so that stored values come back unchanged.
 */
#include "Records/HouseholdModels.h"

#include <cassert>

namespace mossbridge {

namespace {

// The size test comes first because front() on an empty vector is undefined. The list is counted
// as it stands, so the same id listed twice gives no only user.
std::optional<UUID> onlyUser(const std::vector<UUID>& userIDs) {
    return userIDs.size() == 1 ? std::optional<UUID>(userIDs.front()) : std::nullopt;
}

}  // namespace

std::string_view label(AccountType type) {
    switch (type) {
    case AccountType::checking:
        return "Checking";
    case AccountType::savings:
        return "Savings";
    case AccountType::creditCard:
        return "Credit card";
    case AccountType::other:
        return "Other";
    case AccountType::cash:
        return "Cash wallet";
    }
    assert(false && "unknown AccountType");
    return {};
}

std::string_view symbol(AccountType type) {
    switch (type) {
    case AccountType::checking:
        return "building.columns";
    case AccountType::savings:
        return "banknote";
    case AccountType::creditCard:
        return "creditcard";
    case AccountType::other:
        return "wallet.bifold";
    case AccountType::cash:
        // Shares its symbol with savings, so a symbol name cannot be mapped back to one account
        // type.
        return "banknote";
    }
    assert(false && "unknown AccountType");
    return {};
}

// The initialiser list leaves out `personID`, since the body derives it through setUserIDs().
// `isUnassigned` is stored as passed, even when there are users.
Account::Account(UUID id_, std::string name_, std::optional<UUID> personID_, AccountType type_,
                 std::string currency_, std::optional<std::string> last4_, std::optional<std::string> profileID_,
                 bool flipSigns_, bool isArchived_, bool rarelyUsed_, std::optional<LocalDate> upToDateThrough_,
                 std::optional<LocalDate> historyStartsOn_, bool isUnassigned_,
                 std::map<std::string, SpendingAssignment> cardAssignments_,
                 std::optional<std::vector<UUID>> userIDs_given)
    : id(id_),
      name(std::move(name_)),
      type(type_),
      currency(std::move(currency_)),
      last4(std::move(last4_)),
      profileID(std::move(profileID_)),
      flipSigns(flipSigns_),
      isArchived(isArchived_),
      rarelyUsed(rarelyUsed_),
      upToDateThrough(upToDateThrough_),
      historyStartsOn(historyStartsOn_),
      isUnassigned(isUnassigned_),
      cardAssignments(std::move(cardAssignments_)) {
    // Tests whether a list was passed, not whether it has entries: an empty list given together
    // with a person still yields an account with no users and no `personID`.
    if (userIDs_given) {
        setUserIDs(std::move(*userIDs_given));
    } else if (personID_) {
        setUserIDs({*personID_});
    } else {
        setUserIDs({});
    }
}

void Account::setUserIDs(std::vector<UUID> userIDs) {
    userIDs_ = std::move(userIDs);
    // Reads the member, not the parameter, which has just been moved from. A list [A] sets
    // `personID` to A; [A, B] or an empty list clears it. `isUnassigned` is not touched.
    personID = onlyUser(userIDs_);
}

SpendingAssignment Account::defaultAssignment() const {
    // `isUnassigned` matters only while there are no users. An account with the one user A and the
    // flag set still gives person(A).
    if (userIDs_.empty()) {
        return isUnassigned ? SpendingAssignment::unassigned() : SpendingAssignment::shared();
    }
    if (userIDs_.size() == 1) {
        // Taken from the user list and not from `personID`, which can be set directly or read from
        // JSON with a different value.
        return SpendingAssignment::person(userIDs_.front());
    }
    return SpendingAssignment::shared();
}

void Account::setDefaultAssignment(const SpendingAssignment& assignment) {
    if (auto person = assignment.personID()) {
        setUserIDs({*person});
    } else {
        // Applies to shared as well: setting shared on an account used by A and B forgets both
        // users, although its default was already shared.
        setUserIDs({});
    }
    // Set in both branches, so a flag left from an earlier unassigned state cannot come back when
    // the user list is emptied later.
    isUnassigned = assignment.isUnassigned();
}

// Calls `newID` once per category, in list order, so a generator with a fixed sequence gives
// repeatable ids. An empty function would throw std::bad_function_call.
std::vector<LedgerCategory> LedgerCategory::defaults(const std::function<UUID()>& newID) {
    // The size must match the names: too many fail to compile, while too few leave empty entries
    // that would become categories without a name.
    static constexpr std::array<std::string_view, 19> kSpending = {
        "Housing",       "Utilities", "Groceries",  "Dining",    "Transportation",    "Shopping",
        "Subscriptions", "Health",    "Personal Care", "Entertainment", "Travel",      "Education",
        "Insurance",     "Pets",      "Gifts & Donations", "Cash & ATM", "Fees & Interest", "Taxes",
        "Other Spending",
    };
    static constexpr std::array<std::string_view, 4> kIncome = {
        "Salary",
        "Interest & Rewards",
        "Refunds & Settlements",
        "Other Income",
    };
    std::vector<LedgerCategory> categories;
    categories.reserve(kSpending.size() + kIncome.size());
    for (std::size_t i = 0; i < kSpending.size(); ++i) {
        categories.push_back({newID(), std::string(kSpending[i]), CategoryGroup::expense, std::int64_t(i)});
    }
    for (std::size_t i = 0; i < kIncome.size(); ++i) {
        // The index starts again at 0 for income, so "Salary" shares slot 0 with "Housing", and
        // "Other Income" gets 3 while "Other Spending" gets 18.
        categories.push_back({newID(), std::string(kIncome[i]), CategoryGroup::income, std::int64_t(i)});
    }
    return categories;
}

Json toJSON(const Person& person) {
    return JSONObjectWriter()
        .put("id", person.id)
        .put("name", person.name)
        .put("bankNames", person.bankNames)
        .put("monthlyAllowance", person.monthlyAllowance)
        .take();
}

// Writes both `personID` and the user list, because the two can differ and the reader restores
// each as stored.
Json toJSON(const Account& account) {
    return JSONObjectWriter()
        .put("id", account.id)
        .put("name", account.name)
        .put("personID", account.personID)
        .put("type", account.type)
        .put("currency", account.currency)
        .put("last4", account.last4)
        .put("profileID", account.profileID)
        .put("flipSigns", account.flipSigns)
        .put("isArchived", account.isArchived)
        .put("rarelyUsed", account.rarelyUsed)
        .put("upToDateThrough", account.upToDateThrough)
        .put("historyStartsOn", account.historyStartsOn)
        .put("isUnassigned", account.isUnassigned)
        .put("cardAssignments", account.cardAssignments)
        .put("userIDs", account.userIDs())
        .take();
}

Json toJSON(const LedgerCategory& category) {
    return JSONObjectWriter()
        .put("id", category.id)
        .put("name", category.name)
        .put("group", category.group)
        .put("colorIndex", category.colorIndex)
        .take();
}

template <>
Person fromJSON<Person>(const Json& json) {
    JSONObjectReader r(json);
    Person person;
    person.id = r.required<UUID>("id");
    person.name = r.required<std::string>("name");
    person.bankNames = r.required<std::vector<std::string>>("bankNames");
    person.monthlyAllowance = r.optional<Cents>("monthlyAllowance");
    return person;
}

template <>
Account fromJSON<Account>(const Json& json) {
    JSONObjectReader r(json);
    Account account;
    account.id = r.required<UUID>("id");
    account.name = r.required<std::string>("name");
    // Read before the user list, which falls back on it; neither is derived
    // from the other here.
    account.personID = r.optional<UUID>("personID");
    account.type = r.required<AccountType>("type");
    // The same default as the member's initialiser in the class; change both together, or new
    // accounts and accounts read without a currency would differ.
    account.currency = r.orDefault<std::string>("currency", "USD");
    account.last4 = r.optional<std::string>("last4");
    account.profileID = r.optional<std::string>("profileID");
    account.flipSigns = r.orDefault("flipSigns", false);
    account.isArchived = r.orDefault("isArchived", false);
    account.rarelyUsed = r.orDefault("rarelyUsed", false);
    account.upToDateThrough = r.optional<LocalDate>("upToDateThrough");
    account.historyStartsOn = r.optional<LocalDate>("historyStartsOn");
    account.isUnassigned = r.orDefault("isUnassigned", false);
    account.cardAssignments =
        r.orDefault<std::map<std::string, SpendingAssignment>>("cardAssignments", {});
    std::vector<UUID> fallbackUsers;
    // A record with `personID` A and no `userIDs` gets the list [A]; with neither it gets an empty
    // list.
    if (account.personID) {
        fallbackUsers.push_back(*account.personID);
    }
    // Assigns the private member directly, which the friend declaration allows. Going through
    // setUserIDs() would recompute `personID` and lose a stored value that disagrees with the
    // list.
    account.userIDs_ = r.orDefault<std::vector<UUID>>("userIDs", std::move(fallbackUsers));
    return account;
}

template <>
LedgerCategory fromJSON<LedgerCategory>(const Json& json) {
    JSONObjectReader r(json);
    LedgerCategory category;
    category.id = r.required<UUID>("id");
    category.name = r.required<std::string>("name");
    category.group = r.required<CategoryGroup>("group");
    // Read as stored, with no range check here, so code that indexes a palette with it cannot
    // assume a bound.
    category.colorIndex = r.required<std::int64_t>("colorIndex");
    return category;
}

}  // namespace mossbridge
