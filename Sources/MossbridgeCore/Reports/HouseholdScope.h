#pragma once

// Whose money a list or report covers, and the edits of who uses an account or card.
//
// What this file keeps true:
//  1. A `PeopleSelection` maps one to one onto the people fields of a `ReportFilter`; `wholeHousehold` is always
//     given explicitly, so the filter's own rule for a missing value never applies.
//  2. An empty selection (not the whole household, no member, neither shared nor unassigned) can't be applied.
//  3. Every edit of an account's users goes through `Account::setUserIDs`, which keeps `personID` equal to the
//     only user when there is exactly one; the account's default assignment then follows from its users.

#include <set>
#include <string>

#include "Records/Models.h"
#include "Reports/ReportFilter.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

struct PeopleSelection {
    // Everyone: every member, shared and unassigned spending; while true the other four fields are not in force.
    bool wholeHousehold = true;
    std::set<UUID> people;
    bool shared = false;
    bool unassigned = false;
    PeopleMode mode = PeopleMode::assigned;

    ReportFilter filter(DateSpan span, std::set<UUID> accountIDs, std::string currency) const;
    // The text the people picker's button shows.
    std::string scopeLabel(const Ledger& ledger) const;
    bool canApply() const;

    // The popover's checkboxes: each leaves the whole household first.
    bool memberChecked(const UUID& personID) const;
    void setMember(const UUID& personID, bool on);
    bool sharedChecked() const { return !wholeHousehold && shared; }
    void setShared(bool on);
    bool unassignedChecked() const { return !wholeHousehold && unassigned; }
    void setUnassigned(bool on);

    friend bool operator==(const PeopleSelection&, const PeopleSelection&) = default;
};

// The edits of the card users menu; each returns the edited copy.
namespace CardUsers {

Account withUser(Account account, const UUID& personID, bool on);
// "Household card, no one in particular".
Account asHouseholdCard(Account account);
// "Not decided yet (unassigned)".
Account asUndecided(Account account);

}  // namespace CardUsers

}  // namespace mossbridge
