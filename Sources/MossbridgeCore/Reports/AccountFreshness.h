#pragma once

// How current each account's imported data is, and which accounts a report month is still waiting for.
//
// The household imports its files by hand, so any account can fall behind. Both answers are computed afresh
// from the ledger and the caller's today; nothing is stored and nothing changes. An account's *covered date* is
// the later of its latest live posted transaction and the date through which the user confirmed it current.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Records/HouseholdModels.h"
#include "Records/ModelsJSON.h"
#include "Values/LocalDate.h"

namespace mossbridge {

class Ledger;
class RecordID;

// Each account's latest live posted transaction date, kept from one save to the next so that a screen showing
// freshness does not read every transaction after every edit. What it keeps true:
//  1. After `readAll`, and after each `update` with the transactions a save wrote and removed, `latest` answers
//     exactly what a fresh pass over the ledger would.
//  2. An update reads only the named transactions, unless one of them was an account's latest (its date may have
//     moved back, or it left the account or the ledger): then it reads the whole ledger again.
class LatestPostedDates {
public:
    LatestPostedDates() = default;
    explicit LatestPostedDates(const Ledger& ledger) { readAll(ledger); }
    void readAll(const Ledger& ledger);
    // `changed` and `removed` are the transaction ids of a save; either may be null.
    void update(const Ledger& ledger, const std::set<RecordID>* changed, const std::set<RecordID>* removed);
    std::optional<LocalDate> latest(const UUID& accountID) const;

private:
    struct Latest {
        UUID accountID;
        LocalDate date;
        UUID transactionID;
    };
    void offer(const UUID& accountID, LocalDate date, const UUID& transactionID);
    // A household has a handful of accounts: a linear search beats hashing.
    std::vector<Latest> accounts_;
};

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
    // The same, with the latest dates already known.
    static std::vector<AccountFreshness> build(const Ledger& ledger, LocalDate today, const LatestPostedDates& latest);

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
