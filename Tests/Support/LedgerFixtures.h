#pragma once

// Small ledgers and records for tests. Every id comes from `Fixtures::id(n)`, so a failing test names records
// the same way on every run; builders fill only what a test usually cares about and leave the rest at its
// unfiled, empty default.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge::Fixtures {

// 00000000-0000-4000-8000-00000000000n (n in hexadecimal, twelve digits): ids that sort by n.
UUID id(std::uint64_t n);
// 2025-01-15 10:00 UTC, the fixed "now" of ledger tests, and a point `seconds` after it.
Date now(double seconds = 0);
// A valid calendar date (asserts on a bad one).
LocalDate day(int year, int month, int dayOfMonth);

Person person(const UUID& id, std::string name, std::vector<std::string> bankNames = {});
Account account(const UUID& id, std::string name, AccountType type = AccountType::checking,
                std::vector<UUID> userIDs = {}, std::string currency = "USD");
LedgerCategory category(const UUID& id, std::string name, CategoryGroup group = CategoryGroup::expense);
Merchant merchant(const UUID& id, std::string name, std::vector<std::string> keys = {},
                  std::optional<UUID> categoryID = std::nullopt);
Rule rule(const UUID& id, Date createdAt, std::optional<UUID> categoryID = std::nullopt);
AIFiling aiFiling(std::string key, TransactionKind kind = TransactionKind::expense,
                  std::optional<UUID> categoryID = std::nullopt, bool rejected = false);
// An imported, unfiled, posted transaction (money out is negative).
LedgerTransaction transaction(const UUID& id, const UUID& accountID, LocalDate date, Cents amount,
                              std::string rawDescription, std::string currency = "USD");
// The default categories, with ids 200, 201, … in their order.
std::vector<LedgerCategory> defaultCategories();
// An undo step with the given label, date and before-images; every other list empty.
ChangeSet changeSet(const UUID& id, std::string label, Date date, std::vector<LedgerTransaction> before = {});

// Adds records to a ledger without marking anything, the way the loader fills one.
struct LedgerBuilder {
    Ledger ledger;

    LedgerBuilder& add(Person record);
    LedgerBuilder& add(Account record);
    LedgerBuilder& add(LedgerCategory record);
    LedgerBuilder& add(Merchant record);
    LedgerBuilder& add(Rule record);
    LedgerBuilder& add(LedgerTransaction record);
    LedgerBuilder& add(AIFiling record);
    LedgerBuilder& add(Budget record);
    LedgerBuilder& add(ImportBatch record);
    Ledger build() const { return ledger; }
};

// The ids of the records of `householdLedger()` (pass them to `id`), for tests that read them back.
struct HouseholdIDs {
    static constexpr std::uint64_t kAlex = 1;       // person
    static constexpr std::uint64_t kSam = 2;        // person
    static constexpr std::uint64_t kChecking = 10;  // joint checking, used by both
    static constexpr std::uint64_t kCard = 11;      // credit card used by Alex
    static constexpr std::uint64_t kDining = 20;    // category "Dining"
    static constexpr std::uint64_t kGroceries = 21; // category "Groceries"
    static constexpr std::uint64_t kSalary = 22;    // category "Salary" (income)
    static constexpr std::uint64_t kCafe = 30;      // merchant "Corner Cafe", key "CORNER CAFE"
    // Transactions 100..105: 100 coffee (card, −4.50), 101 groceries (card, −82.10), 102 salary (checking,
    // +2,500.00), 103 transfer out of checking (−300.00), 104 card payment in (+300.00), 105 a pending charge
    // (card, −12.00).
    static constexpr std::uint64_t kFirstTransaction = 100;
};

// One account, "Checking" (id 10), and two spending categories, "Dining" (20) and "Groceries" (21): the least a
// ledger operation needs to file anything.
LedgerBuilder basicLedger();

// A two-person household: two people, a joint checking account, a card of Alex's, three categories, one
// merchant and six unfiled transactions.
Ledger householdLedger();

}  // namespace mossbridge::Fixtures
