#pragma once

// The commands for a set of transactions: the table's context menu and the inspector's action list.
//
// Each command is one engine operation on a copy of the ledger with all the ids, and one save; so one undo step
// covers every transaction it touched. The menu is built from the ledger when it opens (which of "Restore" and
// "Remove from Records" shows), and every command reads the ledger again when it runs.
//
// A command is written away from the window, whatever the number of ids, and waits its turn behind any write in
// flight (`DetailWrites::startForRows`): every screen showing one of its transactions shows it waiting until the
// outcome, and the same command chosen again for the same ids meanwhile adds nothing. Its key names the change and
// the transactions, as the detail's own change of one of them does. Names of people and categories show every "&"
// they hold.

#include <vector>

#include <QMenu>

#include "Values/UUID.h"

namespace mossbridge {

class LedgerRuntime;

namespace TransactionActions {

// Fills `menu` with the actions for `ids` (which may be empty: then only "Assign Spending To").
void fill(QMenu& menu, LedgerRuntime& runtime, const std::vector<UUID>& ids);

// True when every id names a removed transaction of the ledger (and there is at least one id).
bool allRemoved(LedgerRuntime& runtime, const std::vector<UUID>& ids);

}  // namespace TransactionActions

}  // namespace mossbridge
