#pragma once

// A ledger's stored collections taken out as plain values, so that tests can say "this ledger holds exactly
// what that one held" and, when it does not, read which records differ.

#include <string>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge::Fixtures {

struct LedgerSnapshot {
    std::vector<Person> people;
    std::vector<Account> accounts;
    std::vector<LedgerCategory> categories;
    std::vector<Merchant> merchants;          // sorted by id
    std::vector<Rule> rules;
    std::vector<LedgerTransaction> transactions;  // sorted by id
    std::vector<ImportBatch> batches;
    std::vector<Budget> budgets;
    std::vector<ImportProfile> profiles;
    std::vector<ChangeSet> changes;
    std::vector<AIFiling> aiFilings;          // sorted by key
    LedgerSettings settings;

    static LedgerSnapshot of(const Ledger& ledger);
    friend bool operator==(const LedgerSnapshot&, const LedgerSnapshot&) = default;
};

// Empty when both hold the same records; otherwise one line per differing record, naming its collection and
// id and showing both JSON forms.
std::string differences(const LedgerSnapshot& expected, const LedgerSnapshot& actual);

}  // namespace mossbridge::Fixtures
