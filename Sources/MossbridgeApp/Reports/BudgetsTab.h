#pragma once

// The Budgets tab: the savings-goal entry, each budget against the period's spending, and one monthly budget
// field per spending category.
//
// Budgets are monthly; a period counts each calendar month it touches in full, and the tab says so. A budget
// field saves on Return only; a refused entry or a failed save leaves the typed text in the field with the
// error shown, so nothing the user typed is silently replaced.

#include <QLineEdit>
#include <QWidget>

#include "Reports/ReportWidgets.h"

namespace mossbridge {

class BudgetEditorRow : public QWidget {
    Q_OBJECT

public:
    BudgetEditorRow(LedgerRuntime& runtime, const LedgerCategory& category, const ReportColors& colors,
                    QWidget* parent);
    QLineEdit* field() const { return field_; }
    const UUID& categoryID() const { return categoryID_; }
    void save();

private:
    LedgerRuntime& runtime_;
    UUID categoryID_;
    QLineEdit* field_;
};

QWidget* makeBudgetsTab(const ReportContext& context, QWidget* parent);

}  // namespace mossbridge
