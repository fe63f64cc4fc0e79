#pragma once

// The details panel beside the transactions table: nothing, one transaction's detail, or several selected with
// their totals and the actions for all of them.
//
// What the panel keeps true:
//  1. Counts and totals cover the ids that name a transaction of the runtime's ledger, never the other ids.
//  2. Totals never add amounts of different currencies: there is one total per currency, each shown in its own
//     currency.
//  3. Every new ledger (a save here or anywhere else) replaces the detail of one transaction with a fresh one
//     loaded from the saved transaction; what the user had typed there and not saved is carried into the new
//     detail of the same transaction, so a save elsewhere never throws typing away.

#include <optional>
#include <vector>

#include <QScrollArea>

#include "Transactions/SingleTransactionDetail.h"
#include "Values/UUID.h"

class QVBoxLayout;

namespace mossbridge {

class LedgerRuntime;

class TransactionSidePanel : public QScrollArea {
    Q_OBJECT

public:
    TransactionSidePanel(LedgerRuntime& runtime, QWidget* parent = nullptr);

    void setIDs(std::vector<UUID> ids);
    const std::vector<UUID>& ids() const { return ids_; }

    enum class State { nothing, one, several };
    State state() const { return state_; }
    // The detail while one transaction is shown.
    SingleTransactionDetail* detail() const { return detail_; }
    // The lines of the "Total" row while several are shown, one per currency.
    QStringList totalLines() const { return totalLines_; }

private:
    void rebuild();

    LedgerRuntime& runtime_;
    std::vector<UUID> ids_;
    State state_ = State::nothing;
    QWidget* content_ = nullptr;
    SingleTransactionDetail* detail_ = nullptr;
    QStringList totalLines_;
    // The kept bank line read for the transaction shown, so that a new detail of it does not read it again while
    // the ledger keeps bank lines as it did when the line was read.
    struct ReadLine {
        UUID id;
        bool keepingLines = true;
        SingleTransactionDetail::SourceLine line;
    };
    std::optional<ReadLine> sourceLine_;
};

}  // namespace mossbridge
