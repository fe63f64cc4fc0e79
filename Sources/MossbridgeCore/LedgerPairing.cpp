#include "Ledger.h"

namespace mossbridge {

// The transfer-pairing pass is not built yet: until it is, no operation pairs anything.
LedgerDelta Ledger::pairTransfers() { return {}; }

}  // namespace mossbridge
