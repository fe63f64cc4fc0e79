#pragma once

#include <cstddef>

#include "Ledger/Ledger.h"

namespace mossbridge::bench {

// A household ledger of `transactionCount` filed transactions spread over ten years, four accounts, twenty-three
// categories and a few hundred merchants, with a full undo log. Deterministic: the same count gives the same
// ledger.
Ledger generatedLedger(std::size_t transactionCount);

}  // namespace mossbridge::bench
