#pragma once

#include <cstddef>

#include "Ledger/Ledger.h"

namespace mossbridge::bench {

// How big the Review backlog of a household is.
struct BacklogShape {
    std::size_t transactions = 100'000;
    std::size_t waiting = 50'000;  // left for the user to file, in Review
};

// The filed synthetic household of `shape.transactions` transactions (FiledHousehold.h), of which `shape.waiting`
// are left as a first import leaves rows nothing recognised: unfiled, with no merchant, category or suggestion,
// waiting in Review. Every other transaction, oldest first, is left waiting until there are enough, so the
// backlog spans the household's years and its merchants, a few hundred Review groups. Deterministic.
Ledger backlogHousehold(const BacklogShape& shape = {});

}  // namespace mossbridge::bench
