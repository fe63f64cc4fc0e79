/*
 * Each function walks the ledger's accounts or transactions anew on every call, keeps those that
 * pass its tests and returns them in a vector of its own, with no state held between calls.
 */
#include "Reports/CashWallets.h"

#include <algorithm>

namespace mossbridge::CashWallets {

std::vector<Account> wallets(const Ledger& ledger) {
    std::vector<Account> result;
    for (const Account& account : ledger.accounts) {
        if (account.type == AccountType::cash && !account.isArchived) result.push_back(account);
    }
    return result;
}

std::vector<SharedTransaction> entries(const Ledger& ledger, const UUID& walletID) {
    // The id text is built once per entry here, so the comparator doesn't rebuild it at each
    // comparison.
    std::vector<std::pair<std::string, SharedTransaction>> keyed;
    ledger.transactions.forEachShared([&](const SharedTransaction& t) {
        if (t->accountID == walletID && t->isActive()) keyed.emplace_back(t->id.text(), t);
    });
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // The operands are swapped to sort downwards: 9 May comes before 3 May.
        if (a.second->date != b.second->date) return b.second->date < a.second->date;
        return b.first < a.first;
    });
    std::vector<SharedTransaction> result;
    result.reserve(keyed.size());
    for (auto& entry : keyed) result.push_back(std::move(entry.second));
    return result;
}

std::vector<SharedTransaction> moveCandidates(const Ledger& ledger, const std::optional<UUID>& bankAccountID,
                                              Cents cashAmount) {
    std::vector<SharedTransaction> result;
    // With no bank account chosen there is nothing to link, so the list is empty.
    if (!bankAccountID) return result;
    ledger.transactions.forEachShared([&](const SharedTransaction& t) {
        if (t->accountID != *bankAccountID || !t->isActive() || t->status != TransactionStatus::posted) return;
        // A wallet side of 5000 cents needs a bank amount of -5000.
        if (t->transferPairID || t->amount != -cashAmount) return;
        if (t->splits && !t->splits->empty()) return;
        result.push_back(t);
    });
    // Candidates of one date keep the order in which the ledger visited them.
    std::stable_sort(result.begin(), result.end(),
                     [](const SharedTransaction& a, const SharedTransaction& b) { return b->date < a->date; });
    return result;
}

}  // namespace mossbridge::CashWallets
