#pragma once

// The fictional household that fills the demo workspace.

#include "Ledger/Ledger.h"
#include "Values/LocalDate.h"

namespace mossbridge::DemoLedger {

// The whole demo ledger for a given today (a date in the ledger's time zone): three people, six accounts and
// cards, fourteen months of routine activity through the last day of the month before today's, a few one-off
// events in that last month, cash entries, budgets and the import batches the transactions claim to come from.
// Apart from identifiers, the result depends only on `today`. Never fails; nothing is read or written outside
// the returned value, and its undo log is empty.
Ledger make(LocalDate today);

}  // namespace mossbridge::DemoLedger
