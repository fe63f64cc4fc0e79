#pragma once

// Whole-ledger checks for tests of ledger operations: "this ledger holds exactly what that one held", and
// "undo gave back exactly what the step changed".

#include <string>

#include "Ledger/Ledger.h"

namespace mossbridge::Fixtures {

// Empty when both ledgers hold the same records; otherwise one line per differing record.
std::string differences(const Ledger& expected, const Ledger& actual);

// Undoes the newest step of `after` and checks that it leaves exactly the records `before` held.
void expectRestored(const Ledger& before, Ledger& after);

}  // namespace mossbridge::Fixtures
