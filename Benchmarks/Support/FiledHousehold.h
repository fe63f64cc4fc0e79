#pragma once

#include <cstddef>

#include "Ledger/Ledger.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {

// The synthetic household with every transaction filed by the matcher the way an import files it (a filing
// that names a new merchant creates it), a few pending charges at the end, and a budget on every third
// category. Deterministic for one shape.
Ledger filedHousehold(const SyntheticHouseholdShape& shape = {});

}  // namespace mossbridge::bench
