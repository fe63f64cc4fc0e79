#pragma once

// The household controls that several screens embed: whose money a list covers (`PeopleScopePicker`), whose
// spending one transaction or account is (`AssignmentPicker`), and who uses an account or card
// (`CardUsersMenu`).
//
// None of them saves anything: each hands its result to the screen that embeds it, through a signal. Each reads
// the members from the runtime's ledger and redraws when the runtime reports a new ledger.
//
// The people picker edits a draft in its popover; only "Apply" writes the draft into the applied selection, so
// closing the popover any other way leaves the screen's selection as it was.

#include <optional>

#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "Controls/FittingCombo.h"
#include "Records/Models.h"
#include "Reports/HouseholdScope.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace mossbridge {

class LedgerRuntime;

class PeopleScopePicker : public QPushButton {
    Q_OBJECT

public:
    explicit PeopleScopePicker(LedgerRuntime& runtime, QWidget* parent = nullptr);

    const PeopleSelection& selection() const { return selection_; }
    void setSelection(const PeopleSelection& selection);
    const PeopleSelection& draft() const { return draft_; }

    // The popover, while open (tests drive it).
    QFrame* popover() const { return popover_; }
    void openPopover();
    // The scope label as shown, cut to its room.
    QLabel* scopeLabel() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // After "Apply" wrote a new selection.
    void selectionChanged(const mossbridge::PeopleSelection& selection);

private:
    void refreshLabel();
    void buildPopover();
    void syncPopover();

    LedgerRuntime& runtime_;
    PeopleSelection selection_;
    PeopleSelection draft_;
    QFrame* popover_ = nullptr;
    // The label's row: the people symbol, the scope label and the chevron.
    QLabel* label_ = nullptr;
};

class AssignmentPicker : public QWidget {
    Q_OBJECT

public:
    AssignmentPicker(LedgerRuntime& runtime, const QString& title, QWidget* parent = nullptr);

    void setAssignment(const SpendingAssignment& assignment);
    std::optional<SpendingAssignment> assignment() const;
    QComboBox* combo() const { return combo_; }

signals:
    // The user picked a row.
    void assignmentPicked(const mossbridge::SpendingAssignment& assignment);

private:
    void fill();

    LedgerRuntime& runtime_;
    FittingCombo* combo_;
    std::optional<SpendingAssignment> shown_;
};

class CardUsersMenu : public QToolButton {
    Q_OBJECT

public:
    CardUsersMenu(LedgerRuntime& runtime, const Account& account, QWidget* parent = nullptr);

    // The account as the embedding screen has it now; the label and toggles follow it (also after a refused edit,
    // whose toggle the menu had already turned).
    void setAccount(const Account& account);
    const Account& account() const { return account_; }
    // The users label in full; the button shows it cut to its width when it is given one.
    const QString& label() const { return label_; }

signals:
    // Once per user action, with an edited copy of the account.
    void accountEdited(const mossbridge::Account& account);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void showLabel();

    LedgerRuntime& runtime_;
    Account account_;
    QString label_;
    // What the menu's items were made from (the members, in order, with their names): they are made again only
    // when that changes, so an open menu is not pulled away by a save.
    QString madeFor_;
};

}  // namespace mossbridge
