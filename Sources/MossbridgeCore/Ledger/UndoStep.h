#pragma once

// Taking back one step of the undo log wherever it lies (the window's undo takes back the newest; a ledger that holds
// another step above it takes back the same one).

#include <optional>

#include "Ledger/Ledger.h"

namespace mossbridge {

// Reverts the step with this id as `Ledger::undoLastChange` reverts the newest; absent when the log holds no such
// step.
std::optional<LedgerDelta> undoChange(Ledger& ledger, const UUID& stepID);

}  // namespace mossbridge
