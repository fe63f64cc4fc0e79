/*
 * Compares ledgers through their snapshots; `expectRestored` undoes one step first and, if nothing
 * was undone, stops before comparing.
 */
#include "LedgerChecks.h"

#include <gtest/gtest.h>

#include "LedgerSnapshot.h"

namespace mossbridge::Fixtures {

std::string differences(const Ledger& expected, const Ledger& actual) {
    return differences(LedgerSnapshot::of(expected), LedgerSnapshot::of(actual));
}

void expectRestored(const Ledger& before, Ledger& after) {
    ASSERT_TRUE(after.undoLastChange().has_value());
    EXPECT_EQ(differences(before, after), "");
}

}  // namespace mossbridge::Fixtures
