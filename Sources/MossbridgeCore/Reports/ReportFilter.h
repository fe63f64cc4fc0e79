#pragma once

// The scope of a report: a period, a choice of people, a choice of accounts and one currency.
//
// Every report, comparison, insight, answer and filtered list asks the same three questions of a filter: is
// this transaction in scope, is this account in scope, and how is the people scope named. The filter never
// looks at dates itself (`span` is read by each report operation), so a caller that forgets the date test
// counts transactions from outside the period.

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Records/ModelsJSON.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
class Account;
struct LedgerTransaction;

// What choosing people means: the spending assigned to them, or everything on the cards they use.
enum class PeopleMode { assigned, cards };

template <>
struct EnumTraits<PeopleMode> {
    static constexpr std::string_view kTypeName = "people mode";
    static constexpr std::array<std::pair<PeopleMode, std::string_view>, 2> kCases{{
        {PeopleMode::assigned, "assigned"},
        {PeopleMode::cards, "cards"},
    }};
};

struct ReportFilter {
    DateSpan span;
    std::set<UUID> personIDs;
    // Empty means every account.
    std::set<UUID> accountIDs;
    // Only accounts held in exactly this currency take part (the transactions' own currency is not read).
    std::string currency = "USD";
    // No people test at all.
    bool wholeHousehold = true;
    bool includeShared = false;
    bool includeUnassigned = false;
    PeopleMode peopleMode = PeopleMode::assigned;

    ReportFilter() = default;
    // An absent `wholeHousehold` becomes true exactly when no people are chosen; a given value stays as given.
    ReportFilter(DateSpan span, std::set<UUID> personIDs, std::set<UUID> accountIDs, std::string currency,
                 std::optional<bool> wholeHousehold, bool includeShared, bool includeUnassigned,
                 PeopleMode peopleMode);

    // Account, currency and people scope; never the date.
    bool includes(const LedgerTransaction& transaction, const Ledger& ledger) const;
    // Currency and account scope; people play no part for an account.
    bool includes(const Account& account) const;
    ReportFilter withSpan(DateSpan newSpan) const;
    // "Whole household", "Alex + Shared household (their cards)", "No people selected", ...
    std::string scopeLabel(const Ledger& ledger) const;

    friend bool operator==(const ReportFilter&, const ReportFilter&) = default;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::ReportFilter> {
    std::size_t operator()(const mossbridge::ReportFilter& filter) const noexcept;
};
