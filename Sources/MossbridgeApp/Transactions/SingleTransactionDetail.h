#pragma once

// The detail of one transaction: where it came from, how and why it is filed, whose spending it is, its
// corrections, split and note, and the actions on it.
//
// The detail is made for one transaction as the ledger held it and loads its editors from it; the inspector
// replaces it after every save of that transaction, and keeps it through saves of other records. Each action is one engine operation on a copy of the ledger and one save
// through the runtime; the correction and split sheets save through the runtime's entry path.
//
// The explanation of a charge asks the on-device model through the runtime's model controller, which keeps the
// explanations; when the model can't be used the button waits and the caption says why (`chargeExplainer`).

#include <optional>
#include <string>

#include <QFutureWatcher>
#include <QWidget>

#include "Records/Models.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mossbridge {

class AssignmentPicker;
class FileLineText;
class NoteField;
class LedgerRuntime;

// Whether the model can explain a charge now (the switch, then the model's availability).
struct ChargeExplainerState {
    // Absent when the model can be used.
    std::optional<QString> unavailableReason;
};
ChargeExplainerState chargeExplainer(LedgerRuntime& runtime);

class SingleTransactionDetail : public QWidget {
    Q_OBJECT

public:
    // The kept bank line is read from the data file away from the GUI thread, unless `knownSourceLine` already
    // holds what was read for this transaction (absent: read it; holding none: no line was kept).
    using SourceLine = std::optional<std::string>;
    SingleTransactionDetail(LedgerRuntime& runtime, const LedgerTransaction& transaction, QWidget* parent = nullptr,
                            std::optional<SourceLine> knownSourceLine = std::nullopt);

    const UUID& transactionID() const { return transaction_.id; }

    // The editors' typed values that differ from what the detail loaded.
    struct Draft {
        std::optional<QString> merchantName;
        std::optional<TransactionKind> kind;
        std::optional<std::optional<UUID>> categoryID;
        std::optional<bool> remember;
        std::optional<QString> note;
    };
    Draft draft() const;
    void applyDraft(const Draft& draft);

    // --- The editors and actions (tests drive them like the controls do) ---
    QLineEdit* merchantField() const { return merchantField_; }
    TransactionKind kind() const { return kind_; }
    void setKind(TransactionKind kind);
    std::optional<UUID> categoryID() const { return categoryID_; }
    void setCategoryID(std::optional<UUID> id);
    QComboBox* categoryPicker() const { return categoryPicker_; }
    QCheckBox* rememberSwitch() const { return remember_; }
    QPushButton* saveFilingButton() const { return saveFiling_; }
    void saveFiling();
    void approve();
    void looksRight();
    NoteField* noteField() const { return noteField_; }
    QPushButton* saveNoteButton() const { return saveNote_; }
    void saveNote();
    AssignmentPicker* assignmentPicker() const { return assignmentPicker_; }
    void removeOrRestore();
    void backToAutomatic();
    QPushButton* correctButton() const { return correctButton_; }
    QPushButton* splitButton() const { return splitButton_; }
    QPushButton* explainButton() const { return explainButton_; }
    // The original bank line, once read (empty while being read or when none was kept), and where it shows.
    QString sourceLineText() const;
    FileLineText* sourceLineView() const { return sourceLine_; }
    bool sourceLineLoaded() const { return sourceLineLoaded_; }
    // Every text the detail shows, top to bottom (for tests and the self-check).
    QStringList texts() const;

    void openCorrection();
    void openSplit();

signals:
    void sourceLineRead(const mossbridge::UUID& transactionID, const std::optional<std::string>& line);

private:
    QWidget* header();
    QWidget* suggestionBox();
    QWidget* householdBox();
    QWidget* editBox();
    QWidget* detailsBox();
    QWidget* whyBox();
    QWidget* explainBox();
    QWidget* sourceBox();
    QWidget* noteBox();
    void load();
    void fillCategories();
    void syncEditor();
    void readSourceLine(std::optional<SourceLine> known);
    void showSourceLine(const SourceLine& line);

    LedgerRuntime& runtime_;
    LedgerTransaction transaction_;
    // As loaded, to tell typed values from loaded ones.
    QString loadedMerchant_;
    TransactionKind loadedKind_ = TransactionKind::expense;
    std::optional<UUID> loadedCategory_;

    TransactionKind kind_ = TransactionKind::expense;
    std::optional<UUID> categoryID_;
    QLineEdit* merchantField_ = nullptr;
    QButtonGroup* kindGroup_ = nullptr;
    QComboBox* categoryPicker_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QPushButton* saveFiling_ = nullptr;
    NoteField* noteField_ = nullptr;
    QPushButton* saveNote_ = nullptr;
    AssignmentPicker* assignmentPicker_ = nullptr;
    QPushButton* correctButton_ = nullptr;
    QPushButton* splitButton_ = nullptr;
    QPushButton* explainButton_ = nullptr;
    FileLineText* sourceLine_ = nullptr;
    bool sourceLineLoaded_ = false;
    QFutureWatcher<std::optional<std::string>>* sourceWatcher_ = nullptr;
};

}  // namespace mossbridge
