#pragma once

// The Transactions screen: the filter bar, the focus banner, the table, the footer with its totals and CSV
// export, and the details panel, docked beside the table in a wide window and floating over it in a narrow one.
//
// What the screen keeps true:
//  1. The rows are built, filtered, searched and sorted away from the GUI thread, from a copy of the runtime's
//     ledger and the controls' values, and only when the ledger or a control changes; the table model then
//     receives them whole. Painting never filters or sorts. A build that a newer one overtook is dropped, and
//     the rows on screen stay until the newest arrive; a build that takes a while says so in the footer.
//  2. The table, the footer and the export use the same rows.
//  3. The selection is kept by transaction id across rebuilds.
//  4. The screen never changes the ledger itself; edits start in the context menu, the details panel, the
//     entry sheet and the report-currency picker, which save through the runtime.
//  5. Every control of the filter bar is whole on screen at any list width the controls fit in one by one: the
//     search row stacks the search field over the buttons when they don't fit side by side, and the pickers
//     wrap onto as many lines as they need.
//  6. The table's columns fill the table without horizontal scrolling while their floors allow it; dates and
//     amounts are never cut (TransactionColumnFit.h).
//  7. The table scrolls by the pixel: as the window's error bar comes and goes above it, it scrolls by as much, so
//     the rows stay where they are drawn, under the pointer, blank room kept over the first row or under the last
//     where the rows end too soon (`FieldPlace::holdLists`).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QFutureWatcher>
#include <QWidget>

#include "Reports/TransactionRows.h"
#include "Values/PeriodChoice.h"

class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace mossbridge {

class LedgerRuntime;
class PeopleScopePicker;
class PeriodPicker;
class ReportCurrencyPicker;
class TransactionSidePanel;
class TransactionTableModel;

class TransactionsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDockedWidth = 925;

    explicit TransactionsView(LedgerRuntime& runtime, QWidget* parent = nullptr);
    ~TransactionsView() override;

    // --- State (tests read and set it the way the controls do) ---
    QString search() const;
    void setSearch(const QString& text);
    PeriodChoice period() const;
    void setPeriod(PeriodChoice period);
    void setCustomSpan(LocalDate start, LocalDate end);
    const PeopleSelection& people() const;
    void setPeople(const PeopleSelection& selection);
    std::optional<UUID> accountID() const { return accountID_; }
    void setAccountID(std::optional<UUID> id);
    const TransactionFilter& filter() const { return filter_; }
    void setFilter(const TransactionFilter& filter);
    TransactionSort sortOrder() const { return sort_; }
    void setSortOrder(TransactionSort order);
    std::set<UUID> selection() const;
    void select(const std::set<UUID>& ids);
    bool showDetails() const { return showDetails_; }
    bool showFloatingDetails() const { return showFloatingDetails_; }
    bool docked() const { return width() >= kDockedWidth; }
    bool inspectorVisible() const;

    // --- What the screen shows ---
    const std::vector<TransactionRow>& rows() const;
    QString footerText() const;
    QString focusBannerText() const;  // empty while no focus
    TransactionTableModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    TransactionSidePanel* inspector() const { return inspector_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* detailsButton() const { return detailsButton_; }
    PeopleScopePicker* peoplePicker() const { return peoplePicker_; }
    QComboBox* showPicker() const { return showPicker_; }
    QComboBox* accountPicker() const { return accountPicker_; }
    PeriodPicker* periodPicker() const { return periodPicker_; }
    ReportCurrencyPicker* currencyPicker() const { return currencyPicker_; }
    // The filter bar, with the search row and the pickers.
    QWidget* filterBar() const { return filterBar_; }
    // Whether the search row stacks the search field over the buttons (too narrow for one row).
    bool searchRowStacked() const;
    // True while a build of the rows is under way.
    bool rebuilding() const;

    // The menu the table shows for the rows with these ids (empty: a click outside the rows).
    void fillContextMenu(class QMenu& menu, const std::vector<UUID>& ids);
    // The table's primary action (a double-click) on these ids.
    void openDetails(const std::set<UUID>& ids);
    void toggleDetails();
    void showAll();
    void addTransaction();

    // The CSV export. `choosePath` stands in for the save panel: given the suggested name it returns the chosen
    // file, or an empty text for Cancel.
    using PathChooser = std::function<QString(const QString& suggestedName)>;
    void setPathChooser(PathChooser chooser) { chooser_ = std::move(chooser); }
    void exportCSV();

signals:
    // The table holds the rows of the latest controls and ledger.
    void rowsRebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void refreshPickers();
    // A build of the rows, with the runs of neighbouring rows the selection it was asked with holds (first and last
    // row of each), so that the window does not seek every row among thousands of selected ids.
    struct Built {
        TransactionTable table;
        std::shared_ptr<const std::vector<UUID>> selection;
        std::vector<std::pair<int, int>> runs;
        // Read off the rows where they were built: the widest amount and the footer's totals.
        TransactionRows::WidestAmount widest;
        QString footer;
    };
    void scheduleRebuild();
    void adoptTable(quint64 generation, Built built);
    void syncSelectionToTable();
    // Selects the listed rows of `sorted` (ids in their order) in the table, telling no one.
    void selectRows(const std::vector<UUID>& sorted);
    // Selects these runs of rows (first and last of each) in the table, telling no one.
    void selectRuns(const std::vector<std::pair<int, int>>& runs);
    void layoutDetails();
    void arrangeSearchRow(int listWidth);
    void fitColumns();
    void focusChanged();
    void updateFooter();

    LedgerRuntime& runtime_;
    std::optional<UUID> accountID_;
    TransactionFilter filter_;
    TransactionSort sort_;
    // The selected ids, in their order, each once: a selection of every row is read and searched as one block, and
    // handed to a build of the rows without a copy.
    std::shared_ptr<const std::vector<UUID>> selection_ = std::make_shared<const std::vector<UUID>>();
    bool showDetails_ = true;
    bool showFloatingDetails_ = false;
    PathChooser chooser_;

    // The folded search texts, kept across builds; only the one running build touches it.
    std::shared_ptr<TransactionSearchIndex> searchIndex_ = std::make_shared<TransactionSearchIndex>();
    quint64 generation_ = 0;
    quint64 adopted_ = 0;
    QFutureWatcher<Built>* watcher_ = nullptr;
    bool pending_ = false;
    QTimer* updatingDelay_ = nullptr;

    QWidget* filterBar_ = nullptr;
    QBoxLayout* searchRow_ = nullptr;
    QWidget* searchBox_ = nullptr;
    QWidget* entryActions_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    PeriodPicker* periodPicker_ = nullptr;
    PeopleScopePicker* peoplePicker_ = nullptr;
    ReportCurrencyPicker* currencyPicker_ = nullptr;
    QComboBox* accountPicker_ = nullptr;
    QComboBox* showPicker_ = nullptr;
    // What the pickers were last filled with (every item's text and what it stands for).
    QStringList pickerItems_;
    QWidget* banner_ = nullptr;
    QLabel* bannerLabel_ = nullptr;
    QTableView* table_ = nullptr;
    TransactionTableModel* model_ = nullptr;
    QLabel* footerLabel_ = nullptr;
    // The footer of the rows shown, worked out with them; empty before the first rows come.
    QString footer_;
    QPushButton* exportButton_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QWidget* listColumn_ = nullptr;
    QFrame* divider_ = nullptr;
    TransactionSidePanel* inspector_ = nullptr;
};

}  // namespace mossbridge
