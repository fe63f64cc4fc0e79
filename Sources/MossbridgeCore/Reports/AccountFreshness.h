#pragma once

// How current each account's imported data is, and which accounts a report month is still waiting for.
//
// The household imports its files by hand, so any account can fall behind. Both answers are computed afresh
// from the ledger and the caller's today; nothing is stored and nothing changes. An account's *covered date* is
// the later of its latest live posted transaction and the date through which the user confirmed it current.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Records/HouseholdModels.h"
#include "Records/ModelsJSON.h"
#include "Values/LocalDate.h"

namespace mossbridge {

class Ledger;

struct AccountFreshness {
    enum class State { manual, neverImported, recent, mayNeedImport, rarelyUsed };

    // How many days back a covered date still counts as recent.
    static constexpr std::int64_t kRecentDays = 31;

    Account account;
    // The latest import into the account.
    std::optional<Date> lastImportedAt;
    // The latest transaction date among the account's posted, unvoided, unsuperseded transactions.
    std::optional<LocalDate> latestTransaction;
    State state = State::neverImported;

    const UUID& id() const { return account.id; }
    // The later of `latestTransaction` and the account's `upToDateThrough`; absent when both are.
    std::optional<LocalDate> coveredDate() const;

    // One entry per account that is not archived, by name in text order (stable for equal names).
    static std::vector<AccountFreshness> build(const Ledger& ledger, LocalDate today);

    friend bool operator==(const AccountFreshness&, const AccountFreshness&) = default;
};

template <>
struct EnumTraits<AccountFreshness::State> {
    static constexpr std::string_view kTypeName = "account freshness";
    static constexpr std::array<std::pair<AccountFreshness::State, std::string_view>, 5> kCases{{
        {AccountFreshness::State::manual, "manual"},
        {AccountFreshness::State::neverImported, "neverImported"},
        {AccountFreshness::State::recent, "recent"},
        {AccountFreshness::State::mayNeedImport, "mayNeedImport"},
        {AccountFreshness::State::rarelyUsed, "rarelyUsed"},
    }};
};

}  // namespace mossbridge
