#pragma once

// The sheets that change one saved transaction: the correction of its date, amount or description, and its split
// across spending categories. Each is made with the transaction's id only, finds the transaction in the
// runtime's ledger when it opens and again when it saves, and saves through the runtime's entry path (a backup,
// then the save); it closes only when that went through.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Controls/KeyedRows.h"
#include "Transactions/EntrySheet.h"
#include "Values/UUID.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace mossbridge {

class TransactionCorrectionSheet : public EntrySheet {
    Q_OBJECT

public:
    TransactionCorrectionSheet(LedgerRuntime& runtime, const UUID& transactionID, QWidget* parent = nullptr);

    QLineEdit* dateField() const { return date_; }
    QLineEdit* amountField() const { return amount_; }
    QPlainTextEdit* descriptionField() const { return description_; }
    QPlainTextEdit* reasonField() const { return reason_; }
    void save() override;

private:
    UUID transactionID_;
    QLineEdit* date_;
    QLineEdit* amount_;
    QPlainTextEdit* description_;
    QPlainTextEdit* reason_;
};

class TransactionSplitSheet : public EntrySheet {
    Q_OBJECT

public:
    struct Part {
        UUID id;
        std::optional<UUID> categoryID;
        QString amount;
        QString note;
        // The name of the category the part showed when it was deleted, until the user chooses again: the part
        // reads "Choose…", and its save is refused naming it.
        QString goneCategory;
    };

    TransactionSplitSheet(LedgerRuntime& runtime, const UUID& transactionID, QWidget* parent = nullptr);

    const std::vector<Part>& parts() const { return parts_; }
    void setPart(std::size_t index, std::optional<UUID> categoryID, const QString& amount, const QString& note = {});
    void addPart();
    void removePart(std::size_t index);
    QString totalsText() const;
    QPushButton* addPartButton() const { return addPart_; }
    SavingButton* removeSplitButton() const { return removeSplit_; }
    void removeSplit();
    void save() override;

private:
    void rebuildRows();
    // The ledger changed: the parts' pickers offer the spending categories as they are now; a part whose category
    // was deleted reads "Choose…".
    void ledgerChanged();
    void fillCategories(QComboBox* picker);
    QWidget* makePartRow(const UUID& id);
    void showPart(QWidget* row, const Part& part);
    void refresh();

    UUID transactionID_;
    std::vector<Part> parts_;
    // Every category's name as the sheet last drew it, by key: the name a deleted one showed.
    std::map<UUID, QString> categoryNames_;
    QLabel* totals_;
    QWidget* rows_;
    // The parts' rows, kept by the part's id.
    std::unique_ptr<KeyedRows<QWidget>> rowsKept_;
    QPushButton* addPart_;
    SavingButton* removeSplit_;
};

}  // namespace mossbridge
