#pragma once

// The monthly savings goal: its entry at the top of the Budgets tab and its progress card on the Overview tab.
//
// The goal is kept in the ledger's settings with the report currency it was entered in; the card shows only
// for whole-household reports over whole months in that same currency, so a goal is never compared with
// figures in another currency. The entry saves only from its button and keeps the typed text when nothing was
// saved.

#include <QGroupBox>
#include <QLineEdit>

#include "Reports/ReportWidgets.h"

namespace mossbridge {

class SavingsGoalSettings : public QGroupBox {
    Q_OBJECT

public:
    SavingsGoalSettings(LedgerRuntime& runtime, QWidget* parent);
    QLineEdit* field() const { return field_; }
    void save();

private:
    void load();

    LedgerRuntime& runtime_;
    QLineEdit* field_;
};

// The card, or null when the goal does not apply to this report.
QWidget* makeSavingsGoalCard(const ReportContext& context, QWidget* parent);

}  // namespace mossbridge
