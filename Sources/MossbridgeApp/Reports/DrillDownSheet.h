#pragma once

// The sheet that lists the transactions behind a figure: newest first, with their count and signed net, and a
// way on to the Transactions screen focused on them.
//
// Ids the ledger no longer holds are left out of the list, the count and the total, but are still handed to the
// Transactions focus. Each transaction is listed once even if the request named it twice.
//
// The sheet follows the ledger while it is open, in place: a save that writes one of its transactions (or a
// merchant or category, which give its rows their names and icons) changes those rows, moves a row whose date
// moved it, drops a transaction the ledger no longer holds and lists one that came back; the other rows, the
// scroll position and the current row stay. A save that touches none of its transactions changes nothing.

#include <QDialog>
#include <QHash>

#include "Appearance/MerchantIcons.h"
#include "Reports/ReportWidgets.h"

class QListWidget;
class QListWidgetItem;

namespace mossbridge {

class LedgerChange;

class DrillDownSheet : public QDialog {
    Q_OBJECT

public:
    DrillDownSheet(LedgerRuntime& runtime, DrillDown drillDown, const QString& currency, QWidget* parent);

    // The transactions listed, newest first (equal dates by id text, greater first), and their net.
    static std::vector<const LedgerTransaction*> found(const Ledger& ledger, const std::vector<UUID>& ids);
    int count() const { return count_; }
    Cents total() const { return total_; }

    void openInTransactions();

    // The role of a row's transaction id text, and of its category's name (its accessible description).
    static constexpr int kIDRole = Qt::UserRole + 4;

private:
    void ledgerChanged();
    // Lists the transactions again; a row is filled again when `change` names its transaction (or for none).
    void refresh(const LedgerChange* change);
    void fill(QListWidgetItem* item, const LedgerTransaction& transaction, const Ledger& ledger);

    LedgerRuntime& runtime_;
    DrillDown drillDown_;
    std::string currency_;
    std::vector<UUID> ids_;  // the drill-down's ids, once each
    int count_ = 0;
    Cents total_ = 0;
    QLabel* summary_ = nullptr;
    QListWidget* list_ = nullptr;
    QHash<QString, QListWidgetItem*> items_;
    QHash<QString, MerchantIconDescriptor> icons_;
};

}  // namespace mossbridge
