#pragma once

// The sheet that lists the transactions behind a figure: newest first, with their count and signed net, and a
// way on to the Transactions screen focused on them.
//
// Ids the ledger no longer holds are left out of the list, the count and the total, but are still handed to the
// Transactions focus. Each transaction is listed once even if the request named it twice.

#include <QDialog>

#include "Reports/ReportWidgets.h"

namespace mossbridge {

class DrillDownSheet : public QDialog {
    Q_OBJECT

public:
    DrillDownSheet(LedgerRuntime& runtime, DrillDown drillDown, const QString& currency, QWidget* parent);

    // The transactions listed, newest first (equal dates by id text, greater first), and their net.
    static std::vector<const LedgerTransaction*> found(const Ledger& ledger, const std::vector<UUID>& ids);
    int count() const { return count_; }
    Cents total() const { return total_; }

    void openInTransactions();

private:
    LedgerRuntime& runtime_;
    DrillDown drillDown_;
    int count_ = 0;
    Cents total_ = 0;
};

}  // namespace mossbridge
