/*
 * Builds the same ledger on every call, so a test can name an entry by its constant and know its
 * amount, account and state. make() starts from Ledger::starter(), adds the people and accounts,
 * looks up two categories by name, then enters the transactions that transaction() built and it
 * adjusted. fixedID() turns the constants into IDs, for the builder and for tests alike.
 * waitForRows() stands apart: it waits on a view, not on the ledger.
 */
#pragma once

// A small household for the Transactions and Cash screen tests: two people (Ben stored before Ana), a joint
// checking account, Ana's card, a euro card and a cash wallet, the default categories and a dozen transactions
// dated in the three whole months before the fixture's today (2026-03-15), so the screen's starting period lists
// them.

#include <QTest>

#include "Ledger/Ledger.h"
#include "Values/UUID.h"

namespace mossbridge::testing {

// Puts the low 48 bits of n in the last six bytes, highest first: 258 (0x102) ends in 01 02.
// Higher bits are dropped. Bytes 6 and 8 carry the version 4 and variant marks of a standard UUID.
inline UUID fixedID(std::uint64_t n) {
    UUID id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    for (int i = 0; i < 6; ++i) id.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    return id;
}

struct TestHousehold {
    // People, accounts and transactions take separate number ranges because all go through
    // fixedID(), where equal numbers would give equal IDs.
    static constexpr std::uint64_t kBen = 1, kAna = 2;
    static constexpr std::uint64_t kChecking = 10, kCard = 11, kEuro = 12, kWallet = 13;
    // Transactions: 100 coffee (card, −4.50), 101 groceries (card, −82.10, noted), 102 salary (checking,
    // +2,500.00), 103 Zelle sent (checking, −30.00), 104 pending (card, −12.00), 105 removed (card, −100.00),
    // 106 euro coffee (EUR), 107 cash spent (wallet, −8.00, manual), 108 opening cash (wallet, +50.00).
    static constexpr std::uint64_t kCoffee = 100, kGroceries = 101, kSalary = 102, kZelle = 103, kPending = 104,
                                   kRemoved = 105, kEuroCoffee = 106, kCashSpent = 107, kOpening = 108;

    // Gives a posted transaction in US dollars unless told otherwise, with the amount in cents and
    // money out negative: -450 is −4.50. Its "fp-" text is made from n, so distinct numbers keep
    // those distinct as well.
    static LedgerTransaction transaction(std::uint64_t n, std::uint64_t account, LocalDate date, Cents amount,
                                         std::string text, std::string currency = "USD") {
        return LedgerTransaction(fixedID(n), fixedID(account), std::nullopt, 0, date, std::nullopt, amount,
                                 std::move(currency), std::move(text), std::nullopt, std::nullopt, std::nullopt,
                                 TransactionStatus::posted, "fp-" + std::to_string(n), 1);
    }

    // The result is used without a check, so the name must be one the ledger holds; make() counts
    // on the starter ledger having Dining and Groceries.
    static UUID categoryNamed(const Ledger& ledger, const char* name) { return ledger.categoryNamed(name)->id; }

    static Ledger make() {
        Ledger ledger = Ledger::starter();
        Person ben;
        ben.id = fixedID(kBen);
        ben.name = "Ben";
        Person ana;
        ana.id = fixedID(kAna);
        ana.name = "Ana";
        ledger.people.push_back(ben);
        ledger.people.push_back(ana);
        // Takes only what differs between the accounts, so that everything else about them is
        // equal.
        auto account = [](std::uint64_t n, std::string name, AccountType type, std::vector<UUID> users,
                          std::string currency = "USD") {
            return Account(fixedID(n), std::move(name), std::nullopt, type, std::move(currency), std::nullopt,
                           std::nullopt, false, false, false, std::nullopt, std::nullopt, false, {}, std::move(users));
        };
        ledger.accounts.push_back(account(kChecking, "Joint Checking", AccountType::checking, {fixedID(kBen), fixedID(kAna)}));
        ledger.accounts.push_back(account(kCard, "Ana's Card", AccountType::creditCard, {fixedID(kAna)}));
        // The one account with an empty user list and a currency other than the default.
        ledger.accounts.push_back(account(kEuro, "Euro Card", AccountType::creditCard, {}, "EUR"));
        ledger.accounts.push_back(account(kWallet, "Pocket cash", AccountType::cash, {fixedID(kBen)}));

        const UUID dining = categoryNamed(ledger, "Dining");
        const UUID groceries = categoryNamed(ledger, "Groceries");
        // Coffee and groceries cover two ways to a category: one set by a built-in rule and left
        // automatic, the other set by hand and confirmed.
        LedgerTransaction coffee = transaction(kCoffee, kCard, LocalDate{2026, 2, 3}, -450, "CORNER CAFE #12 SEATTLE WA");
        coffee.kind = TransactionKind::expense;
        coffee.categoryID = dining;
        coffee.method = MatchMethod::builtInRule;
        coffee.review = ReviewState::automatic;
        coffee.evidence = "Matched the built-in rule for coffee shops.";
        LedgerTransaction food = transaction(kGroceries, kCard, LocalDate{2026, 2, 4}, -8210, "FRESH MARKET 0042");
        food.kind = TransactionKind::expense;
        food.categoryID = groceries;
        food.review = ReviewState::confirmed;
        food.method = MatchMethod::manual;
        food.note = "weekly shop";
        LedgerTransaction salary = transaction(kSalary, kChecking, LocalDate{2026, 1, 30}, 250000, "ACME CORP PAYROLL");
        LedgerTransaction zelle = transaction(kZelle, kChecking, LocalDate{2026, 2, 10}, -3000, "Zelle payment to JORDAN LEE");
        // The text is the beginning of the coffee's, so a search for it matches both rows.
        LedgerTransaction pending = transaction(kPending, kCard, LocalDate{2026, 2, 27}, -1200, "CORNER CAFE #12");
        pending.status = TransactionStatus::pending;
        // Voided, yet still entered with the rest. The card's other amounts, −450, −8210 and
        // −1200, come to −9860 cents; counting this one would make it −19860.
        LedgerTransaction removed = transaction(kRemoved, kCard, LocalDate{2026, 1, 12}, -10000, "OLD CHARGE");
        removed.voided = true;
        LedgerTransaction euro = transaction(kEuroCoffee, kEuro, LocalDate{2026, 2, 5}, -700, "CAFE DE PARIS", "EUR");
        LedgerTransaction spent = transaction(kCashSpent, kWallet, LocalDate{2026, 2, 6}, -800, "Farmers market");
        spent.entrySource = TransactionEntrySource::manual;
        spent.kind = TransactionKind::expense;
        spent.categoryID = groceries;
        spent.review = ReviewState::confirmed;
        spent.method = MatchMethod::manual;
        // The opening 5000 less the 800 spent leaves 4200 cents, or 42.00, from the wallet's
        // transactions.
        LedgerTransaction opening = transaction(kOpening, kWallet, LocalDate{2026, 1, 2}, 5000, "Opening cash");
        opening.entrySource = TransactionEntrySource::openingBalance;
        opening.kind = TransactionKind::transfer;
        opening.review = ReviewState::confirmed;
        // Entered last, once every field above is set. A transaction added to make() must be
        // listed here too or it won't reach the ledger; pointers spare the list a copy of each.
        for (LedgerTransaction* t : {&coffee, &food, &salary, &zelle, &pending, &removed, &euro, &spent, &opening}) {
            ledger.transactions.put(*t);
        }
        return ledger;
    }
};

// Waits for the screen's rows to follow its controls.
template <typename View>
bool waitForRows(View& view) {
    // True at once if the view isn't rebuilding when called, so the change must already have
    // started the rebuild. False when it is still going after five seconds, which the test has to
    // check.
    return QTest::qWaitFor([&] { return !view.rebuilding(); }, 5000);
}

}  // namespace mossbridge::testing
