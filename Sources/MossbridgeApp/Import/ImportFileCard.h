#pragma once

// One bank file of the current import on the Import screen: what was recognised, the account it goes to (or the
// new account to make), the sign setting, the model's or the user's help with unknown columns, the plan preview,
// and in plain words what still keeps it from being ready.
//
// The card owns no data. It keeps only the file's id, looks the file up in the import model at every refresh, and
// writes back through the model's operations. Its widgets are made once and updated in place, so typing in the
// new-account form never loses the cursor; the plan preview is made again only when the file's plan changes.
//
// While an import commits or waits its turn every control of the card is held, Include too: the import takes the
// files as they stood when Import was pressed, so a card never shows a file switched off that is being imported. A
// focus inside the card waits on the card meanwhile and goes back to its control after the outcome.

#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "Ledger/ImportFiles.h"

namespace mossbridge {

class ElidedLabel;
class ErrorLabel;
class ImportModel;
class ImportPlanSummary;
class LedgerRuntime;

// A panel on a light wash of the accent colour, drawn from the palette at every paint.
class TintedPanel : public QFrame {
    Q_OBJECT

public:
    explicit TintedPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The new account's name, owner, type and last four digits, edited in the file's draft as typed.
class NewAccountForm : public QFrame {
    Q_OBJECT

public:
    NewAccountForm(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, QWidget* parent = nullptr);
    void refresh();

    QLineEdit* nameField() const { return name_; }
    QComboBox* assignmentPicker() const { return assignment_; }
    QComboBox* typePicker() const { return type_; }
    QLineEdit* last4Field() const { return last4_; }

private:
    LedgerRuntime& runtime_;
    ImportModel& model_;
    UUID fileID_;
    QLineEdit* name_;
    QComboBox* assignment_;
    QComboBox* type_;
    QLineEdit* last4_;
    QLabel* tip_;
};

class ImportFileCard : public QFrame {
    Q_OBJECT

public:
    ImportFileCard(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, QWidget* parent = nullptr);
    const UUID& fileID() const { return fileID_; }
    void refresh();

    QCheckBox* includeSwitch() const { return include_; }
    QToolButton* removeButton() const { return remove_; }
    QComboBox* accountPicker() const { return account_; }
    QCheckBox* signSwitch() const { return sign_; }
    QPushButton* chooseColumnsButton() const { return chooseColumns_; }
    NewAccountForm* newAccountForm() const { return form_; }
    ImportPlanSummary* planSummary() const { return summary_; }
    QString blockerText() const;
    // The sentence under the account picker ("Matched automatically: …"), or empty while none shows.
    QString accountReasonText() const;
    QString layoutLine() const { return layoutLine_->text(); }

private:
    void rebuildAccountPicker(const ImportFile& file);
    std::string currencyOf(const ImportFile& file) const;

    LedgerRuntime& runtime_;
    ImportModel& model_;
    UUID fileID_;

    ElidedLabel* fileName_;
    QLabel* layoutLine_;
    QCheckBox* include_;
    QToolButton* remove_;
    QWidget* working_;
    QLabel* workingText_;
    TintedPanel* helpDone_;
    QLabel* helpDoneText_;
    QLabel* helpFailed_;
    QWidget* problem_;
    ErrorLabel* problemText_;
    QPushButton* chooseColumns_;
    QPushButton* chooseMyself_;
    QPushButton* askModel_;
    QWidget* decisions_;
    QComboBox* account_;
    QLabel* reason_;
    NewAccountForm* form_;
    QWidget* summaryHolder_;
    ImportPlanSummary* summary_ = nullptr;
    int summaryRevision_ = -1;
    QCheckBox* sign_;
    QWidget* blocker_;
    QLabel* blockerText_;
    ErrorLabel* commitNote_;
    QString accountSignature_;
    // Holds the focus on the card while its controls wait for an import.
};

}  // namespace mossbridge
