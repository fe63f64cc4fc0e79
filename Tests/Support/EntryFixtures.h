#pragma once

// A small household for tests of hand-made entries, and checks that a refused entry left the ledger alone.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ledger/EntryError.h"
#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"

namespace mossbridge::EntryFixtures {

// Ids of the records of `ledger()` (pass them to `Fixtures::id`).
struct IDs {
    static constexpr std::uint64_t kAlex = 1;
    static constexpr std::uint64_t kSam = 2;
    static constexpr std::uint64_t kChecking = 10;         // "Joint Checking", used by Alex and Sam: shared
    static constexpr std::uint64_t kWallet = 11;           // "Wallet", cash, Alex's
    static constexpr std::uint64_t kTravelWallet = 12;     // "Travel Wallet", cash, no users
    static constexpr std::uint64_t kArchivedWallet = 13;   // "Old Wallet", cash, archived
    static constexpr std::uint64_t kArchivedChecking = 14; // "Old Checking", archived
    static constexpr std::uint64_t kEuroChecking = 15;     // "Euro Checking", EUR
    static constexpr std::uint64_t kCard = 16;             // "Sam's Card", credit card, Sam's
    static constexpr std::uint64_t kGroceries = 20;        // expense
    static constexpr std::uint64_t kShopping = 21;         // expense
    static constexpr std::uint64_t kSalary = 22;           // income
    static constexpr std::uint64_t kMarket = 30;           // merchant "Fresh Market"
};

// Two people, the accounts and categories above, one merchant and no transactions.
Ledger ledger();

// Every collection an entry may touch, in a comparable form (transactions in id order).
struct LedgerImage {
    std::vector<Account> accounts;
    std::vector<LedgerCategory> categories;
    std::vector<Merchant> merchants;
    std::vector<LedgerTransaction> transactions;
    std::vector<ChangeSet> changes;
    bool operator==(const LedgerImage&) const = default;
};
LedgerImage image(const Ledger& ledger);

// An entry operation, as the tables of refused input hold them.
using Entry = LedgerDelta (*)(Ledger&);

// Runs `entry` and checks that it throws `expected` and leaves the ledger exactly as it was.
void expectRefused(Ledger& ledger, EntryError::Case expected, Entry entry);

// The transactions the newest undo step created, in its order.
std::vector<UUID> createdByLastStep(const Ledger& ledger);

}  // namespace mossbridge::EntryFixtures
