#pragma once

// The details panel beside the transactions table: nothing, one transaction's detail, or several selected with
// their totals and the actions for all of them.
//
// What the panel keeps true:
//  1. Counts and totals cover the ids that name a transaction of the runtime's ledger, never the other ids.
//  2. Totals never add amounts of different currencies: there is one total per currency, each shown in its own
//     currency.
//  3. A save that writes the shown transaction (here or anywhere else), and every load or undo, replaces its
//     detail with a fresh one loaded from the saved transaction, around what was typed and not yet saved (the
//     replacement takes the typed values; the writes still waiting belong to the transaction, and every detail of
//     it shows them): a change made elsewhere, an import landing, never clears typing. The focus (also one in a
//     picker's open list, which closes) and scroll position stay.
//  4. A save that leaves the shown transaction alone leaves its detail alone: typed text, focus and scroll stay
//     as they were. When it wrote a record the detail shows (its merchant, account, batch, other transfer side,
//     a category, a person, the settings), the detail is made again in the same way.
//  5. While several are shown, the list is made again only when one of them, a category or a person changed.
//  6. While a change of any of the shown rows waits (`DetailWrites`), asked for here or elsewhere, the title of several
//     reads "Saving…" until its outcome; the actions stay as they are.

#include <optional>
#include <vector>

#include <QScrollArea>

#include "Transactions/SingleTransactionDetail.h"
#include "Values/UUID.h"

class QLabel;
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
    // The title line while several are shown ("3 selected", or "Saving…" while a change of them waits); empty else.
    QString title() const;

private:
    // What the user holds in the shown detail while it is made again.
    struct Held {
        std::optional<SingleTransactionDetail::Draft> draft;
        QString focus;
        int cursor = -1;
    };
    void ledgerChanged();
    void rebuild();
    void rebuild(const Held& held);
    // `found`: the transactions of the ledger that `ids_` name, in their order.
    void rebuild(const Held& held, std::vector<const LedgerTransaction*> found);
    bool detailShows(const LedgerTransaction& shown) const;
    Held hold() const;
    void syncTitle();

    LedgerRuntime& runtime_;
    std::vector<UUID> ids_;
    std::vector<UUID> sortedIDs_;  // the same, sorted
    State state_ = State::nothing;
    int shownCount_ = 0;
    QWidget* content_ = nullptr;
    SingleTransactionDetail* detail_ = nullptr;
    QLabel* title_ = nullptr;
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
