#pragma once

// The report tabs that show figures (Overview, Categories, Merchants, Trends, Income, Recurring); the Budgets tab
// is in BudgetsTab.h.
//
// Each tab is built whole from a `ReportPage`: the bundle plus the few extra reports the Overview and Trends
// tabs show (six months of spending, the whole household for comparison, twelve months of trends). The page is
// built off the GUI thread with the bundle, so building a tab only lays out figures that are already there.

#include <memory>
#include <optional>

#include <QWidget>

#include "Appearance/KeyedRows.h"
#include "Reports/MissingImports.h"
#include "Reports/ReportWidgets.h"

namespace mossbridge {

class CategoryDot;
class ClickableRow;
class Ledger;

// Everything one drawing of the Reports screen shows.
struct ReportPage {
    std::shared_ptr<const ReportBundle> bundle;
    Report sixMonths;                // the six months ending with the period, for the spending chart
    std::optional<Report> household;  // the whole household over the period, when the filter is narrower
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

// One category of the comparison: its toggle (chevron, dot, name) and three amounts; below, while open, its
// merchants, each opening its own transactions. Kept by category id, so it stays open across new pages.
class CategoryComparisonRow : public QWidget {
public:
    explicit CategoryComparisonRow(QWidget* parent);
    void showChange(const ReportContext& context, const CategoryChange& change, const CategoryLine* line);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    ClickableRow* toggle() const { return toggle_; }

private:
    bool expanded_ = false;
    QLabel* chevron_ = nullptr;
    ClickableRow* toggle_ = nullptr;
    CategoryDot* dot_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* current_ = nullptr;
    QLabel* before_ = nullptr;
    QLabel* delta_ = nullptr;
    QWidget* merchants_ = nullptr;
    QVBoxLayout* merchantLayout_ = nullptr;
};

// The Categories tab, updated in place: the chart is drawn again, the comparison rows are kept by category id.
class CategoriesTabView : public QWidget {
public:
    CategoriesTabView(const ReportContext& context, QWidget* parent);
    void update(const ReportContext& context);
    // The row of a category, by its id text ("uncategorized" included).
    CategoryComparisonRow* row(const std::string& categoryID) const;

private:
    QVBoxLayout* layout_ = nullptr;
    QGroupBox* bars_ = nullptr;
    QGroupBox* comparison_ = nullptr;
    KeyedRows<CategoryComparisonRow> rows_;
};

QWidget* makeOverviewTab(const ReportContext& context, const ReportPage& page, QWidget* parent);
QWidget* makeCategoriesTab(const ReportContext& context, QWidget* parent);
QWidget* makeMerchantsTab(const ReportContext& context, QWidget* parent);
QWidget* makeTrendsTab(const ReportContext& context, const ReportPage& page, QWidget* parent);
QWidget* makeIncomeTab(const ReportContext& context, QWidget* parent);
QWidget* makeRecurringTab(const ReportContext& context, QWidget* parent);

}  // namespace mossbridge
