#pragma once

// Records a test opens its sheets on, picked by what they hold. The household's ids are drawn anew each run, so a row
// or merchant taken by its place among them would now and then be a removed, pending, split or transfer row, or a
// merchant with nothing to show, and open its sheet otherwise: these pick the same kind of record every run.

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge::testing {

// A plain purchase: shown in the list (neither removed nor corrected since), posted, money out filed as spending, one
// side of no transfer, not split and without a note.
inline bool isPlainPurchase(const LedgerTransaction& t) {
    return t.kind == TransactionKind::expense && t.amount < 0 && t.status == TransactionStatus::posted &&
           !t.transferPairID && (!t.splits || t.splits->empty()) && t.note.empty();
}

// The ids of up to `count` plain purchases, in the order of their ids.
inline std::vector<UUID> plainPurchases(const Ledger& ledger, std::size_t count) {
    std::vector<UUID> ids;
    for (const SharedTransaction& t : ledger.activeTransactions()) {
        if (isPlainPurchase(*t)) ids.push_back(t->id);
    }
    std::sort(ids.begin(), ids.end());
    ids.resize(std::min(ids.size(), count));
    return ids;
}

// One plain purchase; throws when the household holds none.
inline UUID plainPurchase(const Ledger& ledger) {
    const std::vector<UUID> ids = plainPurchases(ledger, 1);
    if (ids.empty()) throw std::logic_error("the household holds no plain purchase");
    return ids.front();
}

// The merchant whose sheet has the most to show: the most bank texts, then the first name.
inline UUID fullestMerchant(const Ledger& ledger) {
    const Merchant* fullest = nullptr;
    for (const Merchant& merchant : ledger.merchants) {
        if (!fullest || merchant.keys.size() > fullest->keys.size() ||
            (merchant.keys.size() == fullest->keys.size() && merchant.name < fullest->name))
            fullest = &merchant;
    }
    if (!fullest) throw std::logic_error("the household holds no merchant");
    return fullest->id;
}

}  // namespace mossbridge::testing
