/*
 * Turns a choice of people into a `ReportFilter` and edits who uses an account. The setters change
 * the selection in place, and `canApply` tells whether the result covers anyone, while the
 * `CardUsers` functions work on an account taken by value and return it.
 */
#include "Reports/HouseholdScope.h"

#include <algorithm>
#include <utility>

#include "Ledger/Ledger.h"

namespace mossbridge {

ReportFilter PeopleSelection::filter(DateSpan span, std::set<UUID> accountIDs, std::string currency) const {
    return ReportFilter(span, people, std::move(accountIDs), std::move(currency), wholeHousehold, shared,
                        unassigned, mode);
}

std::string PeopleSelection::scopeLabel(const Ledger& ledger) const {
    // The span, accounts and currency are placeholders; only the people fields are carried over
    // from the selection.
    return filter(DateSpan{}, {}, {}).scopeLabel(ledger);
}

bool PeopleSelection::canApply() const { return wholeHousehold || !people.empty() || shared || unassigned; }

bool PeopleSelection::memberChecked(const UUID& personID) const {
    return !wholeHousehold && people.contains(personID);
}

void PeopleSelection::setMember(const UUID& personID, bool on) {
    // Members and flags chosen earlier come back into force here. Unticking a member on a fresh
    // selection leaves it empty, which `canApply` refuses.
    wholeHousehold = false;
    if (on) {
        people.insert(personID);
    } else {
        people.erase(personID);
    }
}

void PeopleSelection::setShared(bool on) {
    wholeHousehold = false;
    shared = on;
}

void PeopleSelection::setUnassigned(bool on) {
    wholeHousehold = false;
    unassigned = on;
}

namespace CardUsers {

Account withUser(Account account, const UUID& personID, bool on) {
    std::vector<UUID> users = account.userIDs();
    if (on) {
        // Adding a user who is already listed changes nothing, so no id is entered twice.
        if (std::find(users.begin(), users.end(), personID) == users.end()) users.push_back(personID);
    } else {
        std::erase(users, personID);
    }
    account.setUserIDs(std::move(users));
    account.isUnassigned = false;
    return account;
}

Account asHouseholdCard(Account account) {
    account.setDefaultAssignment(SpendingAssignment::shared());
    return account;
}

Account asUndecided(Account account) {
    account.setDefaultAssignment(SpendingAssignment::unassigned());
    return account;
}

}  // namespace CardUsers

}  // namespace mossbridge
