#pragma once

// A household's amounts scaled up until its busiest month spends about $20 million, so that the figures its screens
// and reports show run to eight digits before the cents (or to `busiestMonth` cents, for nine digits and more). Every transaction and every part of a split is scaled by
// the same whole factor, so totals, shares and splits still agree.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge::testing {

inline void scaleToMillions(Ledger& ledger, Cents busiestMonth = 2'000'000'000) {
    std::map<std::string, Cents> spentByMonth;
    std::vector<UUID> ids;
    for (const LedgerTransaction& t : ledger.transactions) {
        ids.push_back(t.id);
        if (t.isActive() && t.amount < 0) spentByMonth[t.date.monthKey()] -= t.amount;
    }
    Cents busiest = 1;
    for (const auto& [month, spent] : spentByMonth) busiest = std::max(busiest, spent);
    const Cents factor = std::max<Cents>(1, busiestMonth / busiest);
    for (const UUID& id : ids) {
        ledger.transactions.update(id, [factor](LedgerTransaction& t) {
            t.amount *= factor;
            if (t.splits) {
                for (TransactionSplit& split : *t.splits) split.amount *= factor;
            }
        });
    }
}

}  // namespace mossbridge::testing
