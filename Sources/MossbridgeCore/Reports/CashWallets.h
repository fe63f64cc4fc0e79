#pragma once

// What the Cash screen and the manual entry sheet read of cash wallets: the wallets, each wallet's entries newest
// first, and the imported bank entries that a cash move may link.
//
// What this file keeps true:
//  1. A wallet is an unarchived account of type cash, in the ledger's order of accounts.
//  2. A wallet's entries are its active transactions (neither superseded nor removed), later dates first and, on
//     one date, the greater id text first, so the order never depends on the map's order.
//  3. A cash move may link only an active, posted, unpaired, unsplit entry of the bank account whose amount is
//     exactly the opposite of the wallet's side; newest first.

#include <memory>
#include <optional>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge::CashWallets {

std::vector<Account> wallets(const Ledger& ledger);

std::vector<SharedTransaction> entries(const Ledger& ledger, const UUID& walletID);

std::vector<SharedTransaction> moveCandidates(const Ledger& ledger, const std::optional<UUID>& bankAccountID,
                                              Cents cashAmount);

}  // namespace mossbridge::CashWallets
