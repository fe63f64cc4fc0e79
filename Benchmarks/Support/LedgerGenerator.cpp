/*
 * Builds a ledger by plain arithmetic on running indexes, with no random source and no matcher.
 * Accounts come first, then merchants, then transactions that refer to both, and last the undo
 * log, which reuses copies of early transactions. A single counter numbers all of these records,
 * so adding one early shifts the ids of everything after it.
 */
#include "LedgerGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mossbridge::bench {

namespace {

// Writes n into the last eight bytes, lowest byte last, then sets the version and variant bytes.
// Byte 8 is overwritten, so ids stay distinct for n below 2^56.
UUID numberedID(std::uint64_t n) {
    UUID id;
    for (int i = 0; i < 8; ++i) id.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    return id;
}

}  // namespace

Ledger generatedLedger(std::size_t transactionCount) {
    Ledger ledger = Ledger::starter();
    // Accounts take 1 to 4, merchants 5 to 304, and the first transaction 305.
    std::uint64_t next = 1;
    std::vector<UUID> accountIDs;
    for (int i = 0; i < 4; ++i) {
        Account account;
        account.id = numberedID(next++);
        account.name = "Account " + std::to_string(i);
        account.type = i == 3 ? AccountType::creditCard : AccountType::checking;
        accountIDs.push_back(account.id);
        ledger.accounts.push_back(std::move(account));
    }
    std::vector<UUID> merchantIDs;
    for (int i = 0; i < 300; ++i) {
        Merchant merchant;
        merchant.id = numberedID(next++);
        merchant.name = "Merchant " + std::to_string(i);
        // The same words that open the descriptions of this merchant's transactions below.
        merchant.keys = {"MERCHANT " + std::to_string(i)};
        merchant.categoryID = ledger.categories[static_cast<std::size_t>(i) % ledger.categories.size()].id;
        merchantIDs.push_back(merchant.id);
        ledger.merchants.put(std::move(merchant));
    }
    ledger.transactions.reserve(transactionCount);
    const std::int64_t firstDay = LocalDate{2015, 1, 1}.dayNumber();
    std::vector<LedgerTransaction> sample;
    for (std::size_t i = 0; i < transactionCount; ++i) {
        const std::size_t m = i % merchantIDs.size();
        // Multiplying before dividing spreads the days evenly from 0 to 3649: of 100,000
        // transactions, number 50,000 falls on day 1825. With a count of zero the loop never gets
        // here, so nothing is divided by zero.
        const LocalDate date = LocalDate::fromDayNumber(firstDay + static_cast<std::int64_t>(i * 3650 / transactionCount));
        // Amounts run from -100 to -20,099 cents. Index 1 gives -8,019 and index 3 gives -3,857,
        // since 23,757 wraps to 3,757. The cast comes before the minus, so no unsigned value is
        // negated.
        const Cents amount = -static_cast<Cents>(100 + (i * 7919) % 20000);
        const std::string description = "MERCHANT " + std::to_string(m) + " STORE " + std::to_string(i % 97);
        LedgerTransaction t(numberedID(next++), accountIDs[i % accountIDs.size()], std::nullopt,
                            static_cast<std::int64_t>(i + 2), date, std::nullopt, amount, "USD", description,
                            std::nullopt, std::nullopt, std::nullopt, TransactionStatus::posted,
                            date.iso() + "|" + std::to_string(amount) + "|" + description, 1);
        t.kind = TransactionKind::expense;
        t.merchantID = merchantIDs[m];
        t.method = MatchMethod::learned;
        t.review = ReviewState::automatic;
        if (sample.size() < 20) sample.push_back(t);
        ledger.transactions.put(std::move(t));
    }
    // Fills the undo log up to its limit, each step holding up to twenty transactions as its
    // earlier state.
    for (std::size_t step = 0; step < Ledger::maximumUndoSteps; ++step) {
        ChangeSet change;
        change.id = numberedID(next++);
        change.date = Date{static_cast<double>(step)};
        change.label = "Step";
        change.before = sample;
        ledger.record(std::move(change));
    }
    return ledger;
}

}  // namespace mossbridge::bench
