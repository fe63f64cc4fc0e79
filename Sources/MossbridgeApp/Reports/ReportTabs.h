#pragma once

// The report tabs that show figures (Overview, Categories, Merchants, Trends, Income, Recurring); the Budgets tab
// is in BudgetsTab.h.
//
// Each tab is made once and then takes every new `ReportPage` in place: the bundle plus the few extra reports the
// Overview and Trends tabs show (six months of spending, the whole household for comparison, twelve months of
// trends). The page is built off the GUI thread with the bundle, so a tab only compares and sets figures that are
// already there. What a tab keeps true across pages:
//  1. Its rows are kept by the id of their line (category, merchant, income source, recurring charge, unusual
//     charge's transaction, month): a row whose line is unchanged is left alone, not even repainted; a changed
//     line changes the row's texts and bar; new lines get new rows and rows of lines gone are removed.
//  2. Charts keep their chart and series and take new values (the category chart makes its bars again only when
//     the number of categories changes); cards made whole from a few figures are made again only when those
//     figures change; the payment services card is made again only for another choice of services and takes
//     each page's activity in place.
//  3. What the user holds in the tab (an open category, the stopped charges shown, the scroll position) stays.

#include <array>
#include <memory>
#include <optional>
#include <tuple>

#include <QWidget>

#include "Appearance/DisclosureButton.h"
#include "Controls/KeyedRows.h"
#include "Reports/MissingImports.h"
#include "Reports/ReportCharts.h"
#include "Reports/ReportWidgets.h"

class QToolButton;

namespace mossbridge {

class CategoryDot;
class Ledger;
class SummaryCard;

// Everything one drawing of the Reports screen shows.
struct ReportPage {
    std::shared_ptr<const ReportBundle> bundle;
    Report sixMonths;                // the six months ending with the period, for the spending chart
    std::optional<Report> household;  // the whole household over the period, when the filter is narrower
    Cents householdBudgets = 0;       // the family category budgets over `household`, when it covers whole months
    Report twelveMonths;             // the twelve whole months ending with the period's month
    std::optional<MissingImports> missing;  // accounts not imported yet for the period's last month

    static ReportPage build(const Ledger& ledger, const ReportFilter& filter, LocalDate today);
    static DateSpan sixMonthSpan(const DateSpan& span);
    static DateSpan trendSpan(const DateSpan& span);
};

// The monthly cost of running recurring charges (weekly × 52 / 12, monthly, yearly / 12, each truncated).
Cents monthlyRecurringCost(const std::vector<RecurringCharge>& charges);

// A merchant's share of the period's spending for its bar: 0 when nothing was spent, a negative amount counting as
// 0, and not capped at 1 (refunds elsewhere can leave one merchant above the net total).
double spendingShare(Cents amount, Cents spending);
// "1 transaction", "0 transactions", "2 transactions".
QString transactionCount(int count);

// A tab that takes each new page in place.
class ReportTabView : public QWidget {
public:
    using QWidget::QWidget;
    virtual void showPage(const ReportContext& context, const ReportPage& page) = 0;
};

// --- Rows ---

// A merchant of the Merchants tab: icon, name, count, share bar, amount, and a divider below; the whole row opens
// the merchant's transactions.
class MerchantLineRow : public QWidget {
public:
    // The amount stands in `amounts`, the column of the whole list.
    MerchantLineRow(AmountColumn* amounts, QWidget* parent);
    void setLine(const ReportContext& context, const MerchantLine& line, Cents spending);
    ClickableRow* clickable() const { return row_; }
    QLabel* amountCell() const { return amount_; }

private:
    ClickableRow* row_;
    LineIcon icon_;
    QLabel* name_;
    QLabel* count_;
    ShareBar* share_;
    AmountLabel* amount_;
    std::optional<std::tuple<MerchantLine, Cents, std::string>> shown_;
};

// An income source: icon, name with its count, share of income, amount, and a divider below.
class IncomeSourceRow : public QWidget {
public:
    IncomeSourceRow(AmountColumn* shares, AmountColumn* amounts, QWidget* parent);
    void setLine(const ReportContext& context, const MerchantLine& line, Cents income);
    QLabel* amountCell() const { return amount_; }

private:
    ClickableRow* row_;
    LineIcon icon_;
    QLabel* name_;
    AmountLabel* share_;
    AmountLabel* amount_;
    std::optional<std::tuple<MerchantLine, Cents, std::string, QColor>> shown_;
};

// A charge of the Recurring tab: its icon, its title (with a badge when there is one) over a detail line, and its
// amount (over a second amount when there is one); the whole row opens the charge's transactions.
class ChargeRow : public QWidget {
public:
    struct Figures {
        std::string merchant;
        std::vector<UUID> ids;
        QString title;
        std::optional<QString> badge;
        QString detail;
        QString amount;
        QString secondAmount;
        friend bool operator==(const Figures&, const Figures&) = default;
    };
    // Both amounts stand in `amounts`, the column of the list.
    ChargeRow(bool withDivider, AmountColumn* amounts, QWidget* parent);
    void setFigures(const ReportContext& context, const Figures& figures);
    QLabel* amountCell() const { return amount_; }
    QLabel* detailLabel() const { return detail_; }

private:
    ClickableRow* row_;
    LineIcon icon_;
    QLabel* title_;
    QWidget* badge_ = nullptr;
    QHBoxLayout* titleRow_;
    QLabel* detail_;
    AmountLabel* amount_;
    AmountLabel* second_;
    std::optional<Figures> shown_;
};

// A month of the Trends tab's table: the month, income, spending and what was saved, and a divider below.
class MonthRow : public QWidget {
public:
    // The three amounts stand in the table's columns, under their headings.
    MonthRow(const std::array<AmountColumn*, 3>& columns, QWidget* parent);
    void setMonth(const ReportContext& context, const MonthLine& month);
    QLabel* spendingCell() const { return spending_; }

private:
    QLabel* month_;
    AmountLabel* income_;
    AmountLabel* spending_;
    AmountLabel* saved_;
    std::optional<std::pair<MonthLine, std::string>> shown_;
};

// One category of the comparison: its toggle (chevron, dot, name) and three amounts; below, while open, its
// merchants, each opening its own transactions. Kept by category id, so it stays open across new pages. The
// merchant list is made when the row opens.
class CategoryComparisonRow : public QWidget {
public:
    // This period's, the earlier and the change's column, under their headings; the merchants' amounts stand in the
    // first.
    CategoryComparisonRow(const std::array<AmountColumn*, 3>& columns, QWidget* parent);
    void showChange(const ReportContext& context, const CategoryChange& change, const CategoryLine* line);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    ClickableRow* toggle() const { return toggle_; }
    QLabel* currentLabel() const { return current_; }

private:
    void showMerchants();
    void showChevron();

    bool expanded_ = false;
    QLabel* chevron_ = nullptr;
    ClickableRow* toggle_ = nullptr;
    CategoryDot* dot_ = nullptr;
    QLabel* name_ = nullptr;
    std::array<AmountColumn*, 3> columns_;
    AmountLabel* current_ = nullptr;
    AmountLabel* before_ = nullptr;
    AmountLabel* delta_ = nullptr;
    QWidget* merchants_ = nullptr;
    QVBoxLayout* merchantLayout_ = nullptr;
    std::optional<ReportContext> context_;
    std::optional<CategoryChange> change_;
    std::optional<CategoryLine> line_;
    // What the merchant list was made from; empty until the row first opens.
    std::optional<std::pair<std::optional<CategoryLine>, std::string>> merchantsShown_;
};

// --- Tabs ---

// Tiles, the savings goal, six months of spending beside where the money went, the household cards, payment
// services and the summary.
class OverviewTabView : public ReportTabView {
public:
    OverviewTabView(const ReportContext& context, const ReportPage& page, QWidget* parent);
    // The figures, then the cards.
    void showPage(const ReportContext& context, const ReportPage& page) override;
    // What the top of the tab shows: the tiles, the savings goal, the spending chart and where the money went.
    void showFigures(const ReportContext& context, const ReportPage& page);
    // The cards below them: the household cards, payment services and the summary.
    void showCards(const ReportContext& context, const ReportPage& page);
    // The tile of a title ("Income", "Spending", …) and the "Where it went" row of a category id.
    MetricTile* tile(const QString& title) const;
    BarRow* categoryRow(const std::string& categoryID) const { return categoryRows_.row(qs(categoryID)); }
    MonthBarsView* spendingChart() const { return spendingChart_; }

private:
    struct TileFigures {
        QString title;
        QString value;
        QString detail;
        std::string_view symbol;
    };
    void showTiles(const std::vector<TileFigures>& tiles, const ReportContext& context);

    QVBoxLayout* layout_;
    QWidget* tiles_;
    std::vector<std::pair<QString, MetricTile*>> tileList_;
    std::unique_ptr<KeptPart<std::tuple<Cents, Cents, std::string>>> goal_;
    MonthBarsView* spendingChart_;
    Caption* spendingCaption_;
    QWidget* noSpending_;
    KeyedRows<BarRow> categoryRows_;
    std::unique_ptr<KeptPart<std::tuple<Cents, Cents, std::string, std::string, Cents>>> householdContext_;
    std::unique_ptr<KeptPart<std::tuple<HouseholdMoney, std::string>>> householdMoney_;
    std::unique_ptr<KeptPart<std::vector<PaymentService>>> payments_;
    SummaryCard* summary_;
};

// The Categories tab: the chart takes the new figures, the comparison rows are kept by category id.
class CategoriesTabView : public ReportTabView {
public:
    CategoriesTabView(const ReportContext& context, QWidget* parent);
    void showPage(const ReportContext& context, const ReportPage& page) override;
    void update(const ReportContext& context);
    // The row of a category, by its id text ("uncategorized" included).
    CategoryComparisonRow* row(const std::string& categoryID) const;
    CategoryBarsView* chart() const { return chart_; }

private:
    QVBoxLayout* layout_ = nullptr;
    QGroupBox* bars_ = nullptr;
    CategoryBarsView* chart_ = nullptr;
    QGroupBox* comparison_ = nullptr;
    std::array<AmountColumn*, 3> columns_{};
    KeyedRows<CategoryComparisonRow> rows_;
};

// The top merchants of the period, each with its share of spending.
class MerchantsTabView : public ReportTabView {
public:
    MerchantsTabView(const ReportContext& context, QWidget* parent);
    void showPage(const ReportContext& context, const ReportPage& page) override;
    MerchantLineRow* row(const std::string& merchantID) const { return rows_.row(qs(merchantID)); }

private:
    QLabel* empty_;
    AmountColumn* amounts_;
    KeyedRows<MerchantLineRow> rows_;
};

// The income sources of the period and their total.
class IncomeTabView : public ReportTabView {
public:
    IncomeTabView(const ReportContext& context, QWidget* parent);
    void showPage(const ReportContext& context, const ReportPage& page) override;
    IncomeSourceRow* row(const std::string& sourceID) const { return rows_.row(qs(sourceID)); }

private:
    QLabel* empty_;
    AmountColumn* shares_;
    AmountColumn* amounts_;
    KeyedRows<IncomeSourceRow> rows_;
    AmountLabel* total_;
};

// Twelve months of income and spending: the chart and the table by month, newest first.
class TrendsTabView : public ReportTabView {
public:
    TrendsTabView(const ReportContext& context, const ReportPage& page, QWidget* parent);
    void showPage(const ReportContext& context, const ReportPage& page) override;
    MonthRow* row(const std::string& monthKey) const { return rows_.row(qs(monthKey)); }
    MonthBarsView* chart() const { return chart_; }

private:
    QGroupBox* chartBox_;
    MonthBarsView* chart_;
    std::array<AmountColumn*, 3> columns_{};
    KeyedRows<MonthRow> rows_;
    QLabel* average_;
};

// The recurring charges (running ones, then the stopped ones behind a toggle) and the unusual charges.
class RecurringTabView : public ReportTabView {
public:
    RecurringTabView(const ReportContext& context, QWidget* parent);
    void showPage(const ReportContext& context, const ReportPage& page) override;
    ChargeRow* chargeRow(const std::string& chargeID) const;
    ChargeRow* unusualRow(const UUID& transactionID) const { return unusualRows_.row(qs(transactionID.text())); }
    // "Stopped (N)", the disclosure group of the stopped charges.
    DisclosureButton* stoppedToggle() const { return stoppedToggle_; }

private:
    QLabel* none_;
    QLabel* headline_;
    // The amounts of the running and stopped charges, and of the unusual ones.
    AmountColumn* chargeAmounts_;
    AmountColumn* unusualAmounts_;
    KeyedRows<ChargeRow> activeRows_;
    DisclosureButton* stoppedToggle_;
    QWidget* stoppedList_;
    KeyedRows<ChargeRow> stoppedRows_;
    QLabel* nothingUnusual_;
    KeyedRows<ChargeRow> unusualRows_;
};

}  // namespace mossbridge
