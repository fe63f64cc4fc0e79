#pragma once

// The details panel beside the transactions table: nothing, one transaction's detail, or several selected with
// their totals and the actions for all of them.
//
// What the panel keeps true:
//  1. Counts and totals cover the ids that name a transaction of the runtime's ledger, never the other ids.
//  2. Totals never add amounts of different currencies: there is one total per currency, each shown in its own
//     currency.
//  3. A save that writes the shown transaction (here or anywhere else), and every load or undo, brings its detail up
//     to date with the saved transaction, around what was typed and not yet saved (the detail keeps the typed
//     values; the writes still waiting belong to the transaction, and every detail of it shows them): a change made
//     elsewhere, an import landing, never clears typing. The detail stays and makes again only its parts whose
//     content changed (`SingleTransactionDetail::refresh`), so the window spends on the outcome only what it
//     changed. The focus (also one in a picker's open list, which closes) and scroll position stay; the field in
//     use is drawn where it was on screen, whatever came or went above it (a suggestion approved takes its box
//     away). The detail carries its transaction's id, and the actions of several the key of the ids shown, as their
//     records' keys: the focus goes to the same record's control of what is made anew (the same control of a part
//     made again), else waits on the pane's page (which stays while what it shows is made anew), never on the
//     window, the pane not moving.
//  4. A save that leaves the shown transaction alone leaves its detail alone: typed text, focus and scroll stay
//     as they were. When it wrote a record the detail shows (its merchant, account, batch, other transfer side and
//     that side's account, a category, a person, the settings), the detail is made again in the same way.
//  5. While several are shown, the list is made again only when one of them, a category or a person changed.
//  6. While a change of any of the shown rows waits (`DetailWrites`), asked for here or elsewhere, the title of several
//     reads "Saving…" until its outcome; the actions stay as they are.
//  7. The window never looks thousands of ids up: the count, totals and facts of more than `kSummedAtOnce` ids are
//     worked out on a pool thread from a copy of the ledger (`summing`). A new selection of them shows its title
//     at once (the number of ids) and its totals and actions when they are counted; a change of the ledger leaves
//     what is shown in place until the new count replaces it. Only the newest count is ever shown.

#include <memory>
#include <optional>
#include <vector>

#include <QFutureWatcher>
#include <QScrollArea>

#include "Reports/TransactionRows.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Values/UUID.h"

class QLabel;
class QVBoxLayout;

namespace mossbridge {

class LedgerRuntime;
namespace TransactionActions {
class Rows;
}

class TransactionSidePanel : public QScrollArea {
    Q_OBJECT

public:
    // Up to this many ids the panel counts them at once; beyond, away from the window.
    static constexpr std::size_t kSummedAtOnce = 2048;

    TransactionSidePanel(LedgerRuntime& runtime, QWidget* parent = nullptr);
    ~TransactionSidePanel() override;

    void setIDs(std::vector<UUID> ids);
    const std::vector<UUID>& ids() const { return ids_; }

    enum class State { nothing, one, several };
    State state() const { return state_; }
    // The detail while one transaction is shown.
    SingleTransactionDetail* detail() const { return detail_; }
    // What is shown now (made anew as the ids or their records change), inside the pane's page, which stays.
    QWidget* content() const { return content_; }
    // The lines of the "Total" row while several are shown, one per currency.
    QStringList totalLines() const { return totalLines_; }
    // The title line while several are shown ("3 selected", or "Saving…" while a change of them waits); empty else.
    QString title() const;
    // True while the count of the ids is worked out away from the window.
    bool summing() const { return summing_ != nullptr && summed_ != asked_; }

    // What the panel shows of the ids, from the ledger: `count` of them name a transaction (an id given twice counts
    // twice), `totals` add each of those once, `allRemoved` when every id names a removed one, and `only` is the
    // one found when just one is.
    struct Summary {
        int count = 0;
        std::vector<CurrencyTotal> totals;
        bool allRemoved = false;
        std::optional<UUID> only;
    };
    // The summary of `sorted` (sorted ids, an id given twice next to itself), looking each id up once.
    static Summary summarize(const Ledger& ledger, const std::vector<UUID>& sorted);

private:
    // The control of the shown detail the user is in (by its name) while the detail is brought up to date.
    struct Held {
        QString focus;
    };
    void ledgerChanged();
    // Whether the change wrote or removed a transaction one of the ids names (or names no longer).
    bool touchesIDs(const LedgerChange& change) const;
    void rebuild();
    // Shows the ids from the ledger now: at once for a few, else when counted away from the window.
    void rebuild(const Held& held);
    void showSummary(const Held& held, const Summary& summary);
    // The detail shown is of `shown`, which changed: it is brought up to date in place.
    void refreshDetail(const Held& held, const LedgerTransaction& shown, int scroll);
    // The title of several for ids not counted yet, with nothing below it.
    void showCounting();
    void adoptSummary();
    bool detailShows(const LedgerTransaction& shown) const;
    Held hold() const;
    void syncTitle();
    // The "n transactions" title of a selection of several, made in `content` and kept as `title_`.
    QLabel* makeCountTitle(QWidget* content);
    // `content` takes the place of what was shown, on the pane's page.
    void putContent(QWidget* content);
    void showContent();

    LedgerRuntime& runtime_;
    std::vector<UUID> ids_;
    std::shared_ptr<const std::vector<UUID>> sortedIDs_;  // the same, sorted
    // The ids the action list acts on, kept (with the keys of their changes) while the ids stay the same.
    std::shared_ptr<const TransactionActions::Rows> rows_;
    // Whether what is shown is of the ids as they are now (a count of them under way included).
    bool shownForIDs_ = false;
    QFutureWatcher<Summary>* summing_ = nullptr;
    quint64 asked_ = 0;   // the count last asked for
    quint64 summed_ = 0;  // the count last shown
    State state_ = State::nothing;
    int shownCount_ = 0;
    // The pane's page, which stays while what it shows is made anew: a focus whose part went waits on it.
    QWidget* page_ = nullptr;
    QWidget* content_ = nullptr;
    // The key of the ids shown, which the actions of several carry: new ids, new key.
    QString idsKey_;
    quint64 idsShown_ = 0;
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
