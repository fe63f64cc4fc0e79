#pragma once

// A large change for the tests of writes made away from the window: every active transaction but the first ten, up
// to `most` of them, removed in one edit.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Runtime/LedgerRuntime.h"

namespace mossbridge::testing {

inline LedgerEdit largeRemoval(Date now, std::size_t most) {
    LedgerEdit change("the removal", LedgerEdit::keyedByRecords(), [now, most](Ledger& ledger) {
        std::vector<UUID> ids;
        for (const auto& transaction : ledger.activeTransactions()) ids.push_back(transaction->id);
        std::sort(ids.begin(), ids.end());
        // The first few stay, for the notes made after it.
        ids.erase(ids.begin(), ids.begin() + std::min<std::ptrdiff_t>(10, std::ssize(ids)));
        ids.resize(std::min(ids.size(), most));
        return ledger.setVoided(true, ids, "Remove", now);
    });
    change.away = true;
    change.large = true;
    return change;
}

}  // namespace mossbridge::testing
