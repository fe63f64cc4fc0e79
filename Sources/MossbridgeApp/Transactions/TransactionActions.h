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

#include <memory>
#include <vector>

#include <QFuture>
#include <QMenu>
#include <QString>

#include "Transactions/DetailWrites.h"
#include "Values/UUID.h"

namespace mossbridge {

class LedgerRuntime;

namespace TransactionActions {

// The ids a set of commands acts on, one copy for every item of every menu made for them, with the keys of the
// changes of those ids. The keys depend on the ids alone, so a screen that keeps the same ids through changes of
// the ledger keeps one `Rows` and makes them once. Of thousands of ids each key takes the window tens of
// milliseconds to make, so they are made on a thread of their own as soon as the rows are, and a command takes its
// key when chosen (waiting for it only when chosen sooner).
class Rows {
public:
    explicit Rows(std::vector<UUID> ids);
    explicit Rows(std::shared_ptr<const std::vector<UUID>> ids);
    const std::vector<UUID>& ids() const { return *ids_; }
    const std::shared_ptr<const std::vector<UUID>>& shared() const { return ids_; }
    QString key(DetailWrite write) const;

private:
    std::shared_ptr<const std::vector<UUID>> ids_;  // shared with the thread making the keys
    QFuture<std::vector<QString>> made_;
};

// Fills `menu` with the actions for `ids` (which may be empty: then only "Assign Spending To").
void fill(QMenu& menu, LedgerRuntime& runtime, const std::vector<UUID>& ids);
// The same for rows whose facts are known already: `allRemoved` is what `allRemoved` of their ids answers.
void fill(QMenu& menu, LedgerRuntime& runtime, std::shared_ptr<const Rows> rows, bool allRemoved);

// True when every id names a removed transaction of the ledger (and there is at least one id).
bool allRemoved(LedgerRuntime& runtime, const std::vector<UUID>& ids);

}  // namespace TransactionActions

}  // namespace mossbridge
