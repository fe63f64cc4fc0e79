#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Ledger/Ledger.h"
#include "Records/Models.h"

namespace mossbridge::bench {

// How big a synthetic household is.
struct SyntheticHouseholdShape {
    std::size_t transactions = 100'000;  // spread over ten years
    std::size_t merchants = 400;         // distinct merchants in the bank texts
    std::size_t userRules = 50;          // all four text tests, some with bounds or accounts
    std::size_t learnedMerchants = 200;  // keyed the way filing learns them
    std::size_t modelFilings = 40;       // plus a few rejected ones
    std::uint64_t seed = 20'260'312;
};

// A household's filing knowledge and its bank transactions, written the way
// banks write them: point-of-sale and "AUTHORIZED ON" date prefixes, store
// numbers, city and state suffixes, card tails, payment-processor prefixes,
// web shops with order codes, ACH debits with originator ids, paychecks,
// card payments, transfers and person-to-person payments between two people
// whose bank names the household lists. Some card rows carry the bank's own
// merchant name and category.
//
// Deterministic: the same shape always gives the same household (ids
// included), on every platform.
struct SyntheticHousehold {
    std::vector<Person> people;
    std::vector<Account> accounts;
    std::vector<LedgerCategory> categories;
    std::vector<Merchant> merchants;  // learned merchants
    std::vector<Rule> rules;          // in their order of use
    std::vector<AIFiling> aiFilings;
    LedgerSettings settings;
    std::vector<LedgerTransaction> transactions;  // unfiled, oldest first

    // The number of different raw descriptions among the transactions.
    std::size_t distinctDescriptions() const;

    // The same household as a ledger value (rule order as stored, nothing
    // filed yet).
    Ledger ledger() const;
};

SyntheticHousehold makeSyntheticHousehold(const SyntheticHouseholdShape& shape = {});

// One file of `rows` new rows in a household's own bank texts (a fixed seed of its own), planned as all new, into
// `account`: what a commit of a large import is given.
std::vector<ImportCommitItem> importOfNewRows(std::size_t rows, const UUID& account);

}  // namespace mossbridge::bench
