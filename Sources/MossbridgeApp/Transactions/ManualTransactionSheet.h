#pragma once

// The sheets that add hand-made money records: a manual transaction (cash spent or received, a gift, a refund,
// or a move of cash between a wallet and the bank) and a new cash wallet with its opening cash. Each hands one
// edit to the runtime's entry path and closes only when it was saved.

#include <optional>
#include <vector>

#include "Transactions/EntrySheet.h"
#include "Transactions/GoneChoice.h"
#include "Values/Money.h"
#include "Values/UUID.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace mossbridge {
class NoteField;
}
class QWidget;

namespace mossbridge {

enum class ManualEntryKind { spending, income, gift, refund, withdrawal, deposit };

class ManualTransactionSheet : public EntrySheet {
    Q_OBJECT

public:
    ManualTransactionSheet(LedgerRuntime& runtime, bool cashOnly, QWidget* parent = nullptr);

    // The controls, as the user sets them.
    void setAccountID(std::optional<UUID> id);
    std::optional<UUID> accountID() const { return accountID_; }
    void setEntryKind(ManualEntryKind kind);
    ManualEntryKind entryKind() const { return kind_; }
    void setBankID(std::optional<UUID> id);
    void setExistingID(std::optional<UUID> id);
    std::optional<UUID> existingID() const { return existingID_; }
    void setCategoryID(std::optional<UUID> id);
    std::optional<UUID> categoryID() const { return categoryID_; }
    QLineEdit* amountField() const { return amount_; }
    QLineEdit* dateField() const { return date_; }
    QLineEdit* descriptionField() const { return description_; }
    NoteField* noteField() const { return note_; }
    // The one grid of the sheet's rows.
    QFormLayout* form() const { return form_; }
    EntryPicker* accountPicker() const { return accountPicker_; }
    EntryPicker* kindPicker() const { return kindPicker_; }
    EntryPicker* bankEntryPicker() const { return bankEntryPicker_; }
    // The entry as a failure's sentence names it: "the cash transaction", "the income", "the expense"…
    QString entryName() const;
    // The sentence for input that can't be saved, given which of the account, the date and the amount is wrong: one
    // field wrong is named alone ("Enter a positive amount, such as 12.50." for "12,50", whose comma is read as a
    // thousands separator); more than one gives "Choose an account and enter a valid date and positive amount.".
    static QString incompleteInput(bool account, bool date, bool amount);
    // The balance preview caption; empty while none applies.
    QString balancePreview() const;
    void save() override;

private:
    bool isCash() const;
    std::optional<Cents> magnitude() const;
    Cents cashAmount() const;
    void refresh();
    // The ledger changed: the pickers offer the records as they are now, each name as its record bears it; a record
    // chosen that is no longer offered reads "Choose…" (the bank entry, "Not imported yet — create both sides"), and
    // the save is refused naming it until the user chooses again.
    void ledgerChanged();
    // The sentence that refuses a save for a chosen record gone; empty when none is.
    QString goneRefusal() const;

    bool cashOnly_;
    std::optional<UUID> accountID_;
    std::optional<UUID> bankID_;
    std::optional<UUID> existingID_;
    ManualEntryKind kind_ = ManualEntryKind::spending;
    std::optional<UUID> categoryID_;
    // The records chosen that went while shown, each until the user chooses in its picker again.
    GoneChoice goneAccount_;
    GoneChoice goneBank_;
    GoneChoice goneEntry_;
    GoneChoice goneCategory_;
    bool refreshing_ = false;
    // The rows that come and go with the entry's kind, in their order (a caption has no label), and whether each is
    // in the form now.
    struct KindRow {
        QLabel* label;
        QWidget* field;
        bool inForm = true;
    };
    std::vector<KindRow> kindRows_;

    EntryPicker* accountPicker_;
    EntryPicker* kindPicker_;
    QLineEdit* amount_;
    QLineEdit* date_;
    QFormLayout* form_;
    EntryPicker* bankPicker_;
    EntryPicker* bankEntryPicker_;
    QLabel* moveCaption_;
    QLineEdit* description_;
    QLabel* giftCaption_;
    EntryPicker* categoryPicker_;
    NoteField* note_;
    QLabel* preview_;
};

class NewCashWalletSheet : public EntrySheet {
    Q_OBJECT

public:
    explicit NewCashWalletSheet(LedgerRuntime& runtime, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    EntryPicker* userPicker() const { return user_; }
    QLineEdit* openingField() const { return opening_; }
    QLineEdit* dateField() const { return date_; }
    // The currency the sheet names, and the new wallet's: the report currency when the sheet opened.
    const std::string& currency() const { return currency_; }
    void save() override;

private:
    // "Used by" offers the household's people as they are now; a person chosen who was removed reads "Household",
    // and the save is refused naming them until the user chooses again.
    void fillPeople();

    QLineEdit* name_;
    EntryPicker* user_;
    GoneChoice goneUser_;
    QLineEdit* opening_;
    QLineEdit* date_;
    std::string currency_;
};

}  // namespace mossbridge
