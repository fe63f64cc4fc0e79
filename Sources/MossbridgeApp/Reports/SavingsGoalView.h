#pragma once

// The monthly savings goal: its entry at the top of the Budgets tab and its progress card on the Overview tab.
//
// The goal is kept in the ledger's settings with the report currency it was entered in; the card shows only
// for whole-household reports over whole months in that same currency, so a goal is never compared with
// figures in another currency. The entry saves only from its button and keeps the typed text when nothing was
// saved. Saves made elsewhere leave typed text alone; the field fills again from the ledger when the report
// currency changes, or when the goal changes while the user has typed nothing. While its write waits its turn the
// field is held and the button reads "Saving…", keeping the focus beside it until the outcome.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "Reports/ReportWidgets.h"

namespace mossbridge {

class SavingButton;

class SavingsGoalSettings : public QGroupBox {
    Q_OBJECT

public:
    SavingsGoalSettings(LedgerRuntime& runtime, QWidget* parent);
    QLineEdit* field() const { return field_; }
    SavingButton* saveButton() const { return button_; }
    void save();

private:
    void load();
    void ledgerChanged();

    LedgerRuntime& runtime_;
    QLineEdit* field_;
    QLabel* currency_;
    SavingButton* button_;
    std::string shownCurrency_;
    std::optional<Cents> shownGoal_;
    std::optional<std::string> shownGoalCurrency_;
    // What the field last took from the settings; any other text is the user's own.
    QString loaded_;
};

// The card, or null when the goal does not apply to this report.
QWidget* makeSavingsGoalCard(const ReportContext& context, QWidget* parent);

}  // namespace mossbridge
