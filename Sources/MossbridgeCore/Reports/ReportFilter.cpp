/*
 * Decides which transactions and accounts fall in a report's scope, and puts that scope into
 * words. A transaction is tested through its account first (known to the ledger, right currency,
 * chosen), and the people test comes last, by assignment or by card users depending on the mode.
 * The hash covers the same fields that equality compares, so filters can serve as keys.
 */
#include "Reports/ReportFilter.h"

#include <cassert>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge {

// The default for `wholeHousehold` reads the member `personIDs`, since the parameter has been
// moved from by then. This relies on `personIDs` being declared before `wholeHousehold` in the
// struct, because members are initialised in declaration order.
ReportFilter::ReportFilter(DateSpan span_, std::set<UUID> personIDs_, std::set<UUID> accountIDs_,
                           std::string currency_, std::optional<bool> wholeHousehold_, bool includeShared_,
                           bool includeUnassigned_, PeopleMode peopleMode_)
    : span(span_),
      personIDs(std::move(personIDs_)),
      accountIDs(std::move(accountIDs_)),
      currency(std::move(currency_)),
      wholeHousehold(wholeHousehold_.value_or(personIDs.empty())),
      includeShared(includeShared_),
      includeUnassigned(includeUnassigned_),
      peopleMode(peopleMode_) {}

bool ReportFilter::includes(const LedgerTransaction& transaction, const Ledger& ledger) const {
    const Account* account = ledger.account(transaction.accountID);
    // A transaction whose account the ledger can't find is out of every scope, even the whole
    // household.
    if (!account) return false;
    if (account->currency != currency) return false;
    if (!accountIDs.empty() && !accountIDs.contains(account->id)) return false;
    // From here on only a choice of people is left, so the shared and unassigned flags have no
    // effect on a whole-household filter.
    if (wholeHousehold) return true;

    switch (peopleMode) {
        case PeopleMode::assigned: {
            const SpendingAssignment assignment = ledger.assignment(transaction);
            switch (assignment.which()) {
                case SpendingAssignment::Case::person: return personIDs.contains(*assignment.personID());
                case SpendingAssignment::Case::shared: return includeShared;
                case SpendingAssignment::Case::unassigned: return includeUnassigned;
            }
            break;
        }
        case PeopleMode::cards: {
            const std::vector<UUID> users = ledger.cardUsers(transaction);
            // A card without users is either undecided, which follows the unassigned flag, or a
            // household card, which follows the shared flag.
            if (users.empty()) return ledger.cardIsUndecided(transaction) ? includeUnassigned : includeShared;
            // One chosen user is enough, and the answer is a plain yes, so a card used by two
            // chosen people still counts its transactions once.
            for (const UUID& user : users) {
                if (personIDs.contains(user)) return true;
            }
            return false;
        }
    }
    assert(false && "unknown people mode");
    return false;
}

bool ReportFilter::includes(const Account& account) const {
    if (account.currency != currency) return false;
    return accountIDs.empty() || accountIDs.contains(account.id);
}

ReportFilter ReportFilter::withSpan(DateSpan newSpan) const {
    ReportFilter copy = *this;
    copy.span = newSpan;
    return copy;
}

std::string ReportFilter::scopeLabel(const Ledger& ledger) const {
    if (wholeHousehold) return "Whole household";

    std::vector<std::string> parts;
    // Names come in the ledger's order of people, not in id order. A chosen id that matches nobody
    // in the ledger adds no name.
    for (const Person& person : ledger.people) {
        if (personIDs.contains(person.id)) parts.push_back(person.name);
    }
    if (includeShared) parts.emplace_back("Shared household");
    if (includeUnassigned) parts.emplace_back("Unassigned");
    if (parts.empty()) return "No people selected";

    std::string label;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) label += " + ";
        label += parts[i];
    }
    if (peopleMode == PeopleMode::cards) label += " (their cards)";
    return label;
}

}  // namespace mossbridge

std::size_t std::hash<mossbridge::ReportFilter>::operator()(const mossbridge::ReportFilter& filter) const noexcept {
    using mossbridge::record_value::combine;
    // The sets iterate in sorted order, so equal filters combine the same values in the same
    // sequence. Mixing in each set's size marks where the people end and the accounts begin.
    std::size_t seed = std::hash<mossbridge::DateSpan>{}(filter.span);
    for (const auto& id : filter.personIDs) combine(seed, std::hash<mossbridge::UUID>{}(id));
    combine(seed, filter.personIDs.size());
    for (const auto& id : filter.accountIDs) combine(seed, std::hash<mossbridge::UUID>{}(id));
    combine(seed, filter.accountIDs.size());
    combine(seed, std::hash<std::string>{}(filter.currency));
    combine(seed, filter.wholeHousehold ? 1 : 0);
    combine(seed, filter.includeShared ? 1 : 0);
    combine(seed, filter.includeUnassigned ? 1 : 0);
    combine(seed, std::hash<std::string_view>{}(mossbridge::rawValue(filter.peopleMode)));
    return seed;
}
