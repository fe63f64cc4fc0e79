/*
 * Builds ledger records with predictable ids and dates, and small ledgers made of them, so a test
 * can refer to a record by a number. The record functions set the fields they are given and leave
 * others at their defaults. `LedgerBuilder` then sends each record to the collection for its type,
 * and `build()` yields the ledger. References between records are not checked here, so the caller
 * must use matching ids.
 */
#include "LedgerFixtures.h"

#include <cassert>
#include <cstdio>
#include <utility>

namespace mossbridge::Fixtures {

// Writes `n` as the last twelve hex digits of a UUID, so `id(30)` ends in `00000000001E` and equal
// numbers give equal ids. `n` must stay below 2^48: a larger one needs more digits and the text is
// no longer a valid UUID.
UUID id(std::uint64_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llX", static_cast<unsigned long long>(n));
    auto parsed = UUID::parse(text);
    assert(parsed && "fixture ids are valid UUID text");
    // Reached without a value only where assertions are compiled out; the result is then a default
    // UUID, which several bad ids would share.
    return parsed.value_or(UUID{});
}

// A fixed instant instead of the clock, so results repeat from run to run. The argument shifts it:
// `now(60)` is one minute later.
Date now(double seconds) { return Date::fromUnixSeconds(1'736'935'200.0 + seconds); }

LocalDate day(int year, int month, int dayOfMonth) {
    auto date = LocalDate::make(year, month, dayOfMonth);
    // A day that does not exist stops the test here; with assertions compiled out it becomes a
    // default date.
    assert(date && "fixture dates are valid");
    return date.value_or(LocalDate{});
}

Person person(const UUID& personID, std::string name, std::vector<std::string> bankNames) {
    Person record;
    record.id = personID;
    record.name = std::move(name);
    record.bankNames = std::move(bankNames);
    return record;
}

Account account(const UUID& accountID, std::string name, AccountType type, std::vector<UUID> userIDs,
                std::string currency) {
    Account record;
    record.id = accountID;
    record.name = std::move(name);
    record.type = type;
    record.currency = std::move(currency);
    record.setUserIDs(std::move(userIDs));
    return record;
}

LedgerCategory category(const UUID& categoryID, std::string name, CategoryGroup group) {
    LedgerCategory record;
    record.id = categoryID;
    record.name = std::move(name);
    record.group = group;
    return record;
}

Merchant merchant(const UUID& merchantID, std::string name, std::vector<std::string> keys,
                  std::optional<UUID> categoryID) {
    Merchant record;
    record.id = merchantID;
    record.name = std::move(name);
    record.keys = std::move(keys);
    record.categoryID = categoryID;
    return record;
}

Rule rule(const UUID& ruleID, Date createdAt, std::optional<UUID> categoryID) {
    Rule record;
    record.id = ruleID;
    record.createdAt = createdAt;
    record.categoryID = categoryID;
    return record;
}

AIFiling aiFiling(std::string key, TransactionKind kind, std::optional<UUID> categoryID, bool rejected) {
    AIFiling record;
    record.key = std::move(key);
    record.kind = kind;
    record.categoryID = categoryID;
    record.rejected = rejected;
    // Reads `record.key`, because the parameter `key` has already been moved from.
    record.reason = "Looks like " + record.key;
    record.date = now();
    return record;
}

LedgerTransaction transaction(const UUID& transactionID, const UUID& accountID, LocalDate date, Cents amount,
                              std::string rawDescription, std::string currency) {
    // Built before the return statement moves `rawDescription` away. For -450 on 3 January 2025 it
    // reads `2025-01-03|-450|` followed by the description. The account is not part of it, so
    // equal rows on two accounts share a fingerprint.
    std::string fingerprint = date.iso() + "|" + std::to_string(amount) + "|" + rawDescription;
    return LedgerTransaction(transactionID, accountID, std::nullopt, 0, date, std::nullopt, amount,
                             std::move(currency), std::move(rawDescription), std::nullopt, std::nullopt,
                             std::nullopt, TransactionStatus::posted, std::move(fingerprint), 1);
}

ChangeSet changeSet(const UUID& changeID, std::string label, Date date, std::vector<LedgerTransaction> before) {
    ChangeSet record;
    record.id = changeID;
    record.label = std::move(label);
    record.date = date;
    record.before = std::move(before);
    return record;
}

// The record's type picks the overload. Records are taken by value, so callers can move them in,
// and returning the builder allows chained calls. Lists are appended to in call order, while
// merchants, transactions and AI filings go in through `put`.
LedgerBuilder& LedgerBuilder::add(Person record) { ledger.people.push_back(std::move(record)); return *this; }
LedgerBuilder& LedgerBuilder::add(Account record) { ledger.accounts.push_back(std::move(record)); return *this; }
LedgerBuilder& LedgerBuilder::add(LedgerCategory record) {
    ledger.categories.push_back(std::move(record));
    return *this;
}
LedgerBuilder& LedgerBuilder::add(Merchant record) { ledger.merchants.put(std::move(record)); return *this; }
LedgerBuilder& LedgerBuilder::add(Rule record) { ledger.rules.push_back(std::move(record)); return *this; }
LedgerBuilder& LedgerBuilder::add(LedgerTransaction record) {
    ledger.transactions.put(std::move(record));
    return *this;
}
LedgerBuilder& LedgerBuilder::add(AIFiling record) { ledger.aiFilings.put(std::move(record)); return *this; }
LedgerBuilder& LedgerBuilder::add(Budget record) { ledger.budgets.push_back(std::move(record)); return *this; }
LedgerBuilder& LedgerBuilder::add(ImportBatch record) { ledger.batches.push_back(std::move(record)); return *this; }

std::vector<LedgerCategory> defaultCategories() {
    std::uint64_t next = 200;
    // The counter is captured by reference, so numbering carries on from call to call: the first
    // id made is `id(200)`, the second `id(201)`. That keeps them clear of the ids in
    // `basicLedger`.
    return LedgerCategory::defaults([&next] { return id(next++); });
}

LedgerBuilder basicLedger() {
    LedgerBuilder builder;
    // The ids are plain literals, so tests reach these records as `id(10)`, `id(20)` and `id(21)`.
    builder.add(account(id(10), "Checking")).add(category(id(20), "Dining")).add(category(id(21), "Groceries"));
    return builder;
}

Ledger householdLedger() {
    using H = HouseholdIDs;
    const UUID checking = id(H::kChecking);
    const UUID card = id(H::kCard);
    LedgerBuilder builder;
    builder.add(person(id(H::kAlex), "Alex", {"ALEX"}))
        .add(person(id(H::kSam), "Sam", {"SAM"}))
        .add(account(checking, "Joint Checking", AccountType::checking, {id(H::kAlex), id(H::kSam)}))
        .add(account(card, "Alex's Card", AccountType::creditCard, {id(H::kAlex)}))
        .add(category(id(H::kDining), "Dining"))
        .add(category(id(H::kGroceries), "Groceries"))
        .add(category(id(H::kSalary), "Salary", CategoryGroup::income))
        .add(merchant(id(H::kCafe), "Corner Cafe", {"CORNER CAFE"}, id(H::kDining)));

    const std::uint64_t first = H::kFirstTransaction;
    // Amounts are in cents and money going out is negative: -450 is 4.50 spent on the card. `first
    // + 3` and `first + 4` are the two sides of one 300.00 card payment, leaving checking on 6
    // January and arriving on the card a day later.
    builder.add(transaction(id(first), card, day(2025, 1, 3), -450, "CORNER CAFE #12 SEATTLE WA"))
        .add(transaction(id(first + 1), card, day(2025, 1, 4), -8210, "FRESH MARKET 0042"))
        .add(transaction(id(first + 2), checking, day(2025, 1, 5), 250000, "ACME CORP PAYROLL"))
        .add(transaction(id(first + 3), checking, day(2025, 1, 6), -30000, "ONLINE PAYMENT TO CARD"))
        .add(transaction(id(first + 4), card, day(2025, 1, 7), 30000, "PAYMENT THANK YOU"));
    // `transaction()` makes posted records, so the status is changed afterwards, before the record
    // moves into the builder.
    LedgerTransaction pending = transaction(id(first + 5), card, day(2025, 1, 8), -1200, "CORNER CAFE #12");
    pending.status = TransactionStatus::pending;
    builder.add(std::move(pending));
    return builder.build();
}

}  // namespace mossbridge::Fixtures
