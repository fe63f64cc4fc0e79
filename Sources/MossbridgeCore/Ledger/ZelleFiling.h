#pragma once

// Filing payments through a payment service by a treatment, under a merchant given by its record.
//
// What it keeps true: the treatment's kind and category are those `Ledger::classifyZelle` files (the treatment's
// fixed category found by name within its group, or created there); only the merchant is chosen otherwise, by its
// record whatever its name, as `Ledger::classifyUnder` chooses it.

#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "Records/ZelleChoice.h"

namespace mossbridge {

// `Ledger::classifyZelle` with the merchant the ledger holds under `merchantID` (none when it holds none).
LedgerDelta classifyZelleUnder(Ledger& ledger, const std::vector<UUID>& ids, const UUID& merchantID, ZelleChoice choice,
                               const std::optional<UUID>& categoryID, bool remember, std::string label, Date now);

}  // namespace mossbridge
