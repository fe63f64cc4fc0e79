#pragma once

// The small household the model's tests run over: a card, three categories (Dining, Books, Salary), three TACO SHACK
// charges, one BOOK NOOK charge and one Zelle payment, all waiting in Review. Ids are numbered so that a test names a
// record by its number: the card is 10, the categories 20 to 22, the transactions from 100.

#include <string>

#include <QString>

#include "Ledger/Ledger.h"

namespace mossbridge::testing {

inline UUID numberedUUID(int n) {
    return *UUID::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QChar('0')).toStdString());
}

// A posted charge of the card in March 2026.
inline LedgerTransaction cardCharge(int n, int day, Cents amount, const std::string& text) {
    const LocalDate date = *LocalDate::make(2026, 3, day);
    return LedgerTransaction(numberedUUID(n), numberedUUID(10), std::nullopt, 0, date, std::nullopt, amount, "USD", text,
                             std::nullopt, std::nullopt, std::nullopt, TransactionStatus::posted,
                             date.iso() + "|" + std::to_string(amount) + "|" + text, 1);
}

// A suggestion learned before: `merchant` in the category numbered `category`.
inline Suggestion suggested(const std::string& merchant, int category) {
    Suggestion suggestion;
    suggestion.merchantName = merchant;
    suggestion.categoryID = numberedUUID(category);
    suggestion.kind = TransactionKind::expense;
    suggestion.source = MatchMethod::learned;
    suggestion.reason = "Seen before.";
    return suggestion;
}

// A card charge waiting in Review with `suggestion`.
inline LedgerTransaction waitingRow(int n, int day, Cents amount, const std::string& text, const Suggestion& suggestion) {
    LedgerTransaction row = cardCharge(n, day, amount, text);
    row.suggestion = suggestion;
    row.method = suggestion.source;
    row.review = ReviewState::suggested;
    return row;
}

inline Ledger reviewHousehold() {
    Ledger ledger;
    Account card;
    card.id = numberedUUID(10);
    card.name = "Card";
    card.type = AccountType::creditCard;
    card.currency = "USD";
    ledger.accounts.push_back(card);
    ledger.categories.push_back(LedgerCategory{numberedUUID(20), "Dining", CategoryGroup::expense, 0});
    ledger.categories.push_back(LedgerCategory{numberedUUID(21), "Books", CategoryGroup::expense, 1});
    ledger.categories.push_back(LedgerCategory{numberedUUID(22), "Salary", CategoryGroup::income, 0});
    for (int i = 0; i < 3; ++i) ledger.transactions.put(cardCharge(100 + i, 3 + i, -1'200, "TACO SHACK 4455"));
    ledger.transactions.put(cardCharge(110, 9, -2'500, "BOOK NOOK"));
    ledger.transactions.put(cardCharge(120, 9, -5'000, "ZELLE TO PAT SMITH"));
    return ledger;
}

}  // namespace mossbridge::testing
