#pragma once

// The Budgets tab: the savings-goal entry, each budget against the period's spending, and one monthly budget
// field per spending category.
//
// Budgets are monthly; a period counts each calendar month it touches in full, and the tab says so. A budget
// field saves on Return only; a refused entry or a failed save leaves the typed text in the field with the
// error shown, so nothing the user typed is silently replaced.
//
// The tab updates in place: budget lines and editor rows are kept by category id, so a save made anywhere else
// (another field, another screen) keeps the text typed in a field, its focus and the page's scroll position. A
// field the user has not typed in follows the ledger when that category's budget changes. The field in use keeps
// its place on screen while budget lines come and go above it (`FieldPlace`), the page at its top included: a line
// that leaves there keeps its room, blank, until the field is left.

#include <QLineEdit>
#include <QWidget>

#include "Controls/KeyedRows.h"
#include "Reports/ReportWidgets.h"

class QProgressBar;

namespace mossbridge {

class SavingsGoalSettings;

class BudgetEditorRow : public QWidget {
    Q_OBJECT

public:
    BudgetEditorRow(LedgerRuntime& runtime, const LedgerCategory& category, const ReportColors& colors,
                    QWidget* parent);
    QLineEdit* field() const { return field_; }
    QLabel* unitLabel() const { return unit_; }
    const UUID& categoryID() const { return categoryID_; }
    void save();
    // Shows the category's name and colour as they are now.
    void showCategory(const LedgerCategory& category, const ReportColors& colors);
    // Puts the stored monthly budget in the field unless the user has typed in it; an empty field when the
    // category has no budget any more.
    void followLedger();

private:
    void fill(bool clearWhenNone);

    LedgerRuntime& runtime_;
    UUID categoryID_;
    QLabel* dot_;
    QLabel* name_;
    QLineEdit* field_;
    // "per month", or "Saving…" while the field's entry waits for its write.
    QLabel* unit_;
    // What the field last took from the ledger; any other text is the user's own.
    QString filled_;
};

// One budget set against what was spent.
class BudgetRow : public QWidget {
    Q_OBJECT

public:
    // What is left of each budget stands in `left`, the column of the list.
    BudgetRow(AmountColumn* left, QWidget* parent);
    void showLine(const ReportContext& context, const BudgetLine& line);

private:
    QLabel* dot_;
    QLabel* name_;
    QLabel* spent_;
    AmountLabel* left_;
    QProgressBar* bar_;
};

class BudgetsTabView : public QWidget {
    Q_OBJECT

public:
    BudgetsTabView(const ReportContext& context, QWidget* parent);
    // Shows the figures of a new page or ledger, keeping every row whose category is still listed.
    void update(const ReportContext& context);

    SavingsGoalSettings* goalSettings() const { return goal_; }
    BudgetEditorRow* editor(const UUID& categoryID) const;
    QStringList budgetLineIDs() const { return lines_.ids(); }

private:
    SavingsGoalSettings* goal_;
    QVBoxLayout* actual_ = nullptr;
    QLabel* empty_ = nullptr;
    QLabel* note_ = nullptr;
    AmountColumn* left_;
    KeyedRows<BudgetRow> lines_;
    QVBoxLayout* editorLayout_ = nullptr;
    KeyedRows<BudgetEditorRow> editors_;
};

QWidget* makeBudgetsTab(const ReportContext& context, QWidget* parent);

}  // namespace mossbridge
