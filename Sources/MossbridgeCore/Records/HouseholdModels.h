#pragma once

// The household: its members, its accounts, cards and cash wallets, and its
// spending and income categories.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Records/ModelsJSON.h"
#include "Records/SpendingAssignment.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

struct Person {
    UUID id;
    std::string name;
    // The forms in which bank text shows the person's name.
    std::vector<std::string> bankNames;
    std::optional<Cents> monthlyAllowance;

    auto fields() const { return std::tie(id, name, bankNames, monthlyAllowance); }
    MOSSBRIDGE_RECORD_VALUE(Person)
};

enum class AccountType { checking, savings, creditCard, other, cash };

template <>
struct EnumTraits<AccountType> {
    static constexpr std::string_view kTypeName = "account type";
    static constexpr std::array<std::pair<AccountType, std::string_view>, 5> kCases{{
        {AccountType::checking, "checking"},
        {AccountType::savings, "savings"},
        {AccountType::creditCard, "creditCard"},
        {AccountType::other, "other"},
        {AccountType::cash, "cash"},
    }};
};

// "Checking", "Savings", "Credit card", "Other", "Cash wallet".
std::string_view label(AccountType type);
// The symbol name drawn for the type ("building.columns", "banknote", ...).
std::string_view symbol(AccountType type);

// A bank account, a card or a cash wallet.
//
// `personID` follows the user list: every change made through setUserIDs()
// sets it to the only user, or clears it when there is not exactly one. That
// is why the list is reached only through userIDs()/setUserIDs(). Setting
// `personID` directly changes nothing else, and a record read from JSON keeps
// both exactly as stored.
class Account {
public:
    UUID id;
    std::string name;
    std::optional<UUID> personID;
    AccountType type = AccountType::checking;
    std::string currency = "USD";
    std::optional<std::string> last4;
    std::optional<std::string> profileID;
    bool flipSigns = false;
    bool isArchived = false;
    bool rarelyUsed = false;
    std::optional<LocalDate> upToDateThrough;
    std::optional<LocalDate> historyStartsOn;
    bool isUnassigned = false;
    // Keyed by the card identifier that bank rows carry.
    std::map<std::string, SpendingAssignment> cardAssignments;

    Account() = default;
    // The user list is `userIDs` when given, else [personID] when that is
    // given, else empty; `personID` is then derived from the list, so a
    // `personID` given together with a list is ignored.
    Account(UUID id, std::string name, std::optional<UUID> personID, AccountType type, std::string currency,
            std::optional<std::string> last4, std::optional<std::string> profileID, bool flipSigns, bool isArchived,
            bool rarelyUsed, std::optional<LocalDate> upToDateThrough, std::optional<LocalDate> historyStartsOn,
            bool isUnassigned, std::map<std::string, SpendingAssignment> cardAssignments,
            std::optional<std::vector<UUID>> userIDs = std::nullopt);

    // The household members who use the account, in the order chosen.
    const std::vector<UUID>& userIDs() const { return userIDs_; }
    void setUserIDs(std::vector<UUID> userIDs);

    // No users: unassigned when `isUnassigned`, else shared; one user: that
    // person; two or more: shared.
    SpendingAssignment defaultAssignment() const;
    // person(id) makes the users [id]; shared and unassigned empty the list.
    // `isUnassigned` becomes whether the value is unassigned. The card
    // assignments are left alone.
    void setDefaultAssignment(const SpendingAssignment& assignment);

    auto fields() const {
        return std::tie(id, name, personID, type, currency, last4, profileID, flipSigns, isArchived, rarelyUsed,
                        upToDateThrough, historyStartsOn, isUnassigned, cardAssignments, userIDs_);
    }
    MOSSBRIDGE_RECORD_VALUE(Account)

private:
    friend Account fromJSON<Account>(const Json& json);

    std::vector<UUID> userIDs_;
};

enum class CategoryGroup { expense, income };

template <>
struct EnumTraits<CategoryGroup> {
    static constexpr std::string_view kTypeName = "category group";
    static constexpr std::array<std::pair<CategoryGroup, std::string_view>, 2> kCases{{
        {CategoryGroup::expense, "expense"},
        {CategoryGroup::income, "income"},
    }};
};

struct LedgerCategory {
    UUID id;
    std::string name;
    CategoryGroup group = CategoryGroup::expense;
    // The category's colour slot in the screens' and charts' palettes.
    std::int64_t colorIndex = 0;

    // The 23 starting categories (19 spending, then 4 income), each with a
    // new id from `newID`.
    static std::vector<LedgerCategory> defaults(const std::function<UUID()>& newID = &UUID::random);

    auto fields() const { return std::tie(id, name, group, colorIndex); }
    MOSSBRIDGE_RECORD_VALUE(LedgerCategory)
};

Json toJSON(const Person& person);
Json toJSON(const Account& account);
Json toJSON(const LedgerCategory& category);
// Strict.
template <>
Person fromJSON<Person>(const Json& json);
// Tolerant: only "id", "name" and "type" are required.
template <>
Account fromJSON<Account>(const Json& json);
// Strict.
template <>
LedgerCategory fromJSON<LedgerCategory>(const Json& json);

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::Person)
MOSSBRIDGE_RECORD_HASH(mossbridge::Account)
MOSSBRIDGE_RECORD_HASH(mossbridge::LedgerCategory)
