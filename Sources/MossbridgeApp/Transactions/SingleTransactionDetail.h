#pragma once

// The detail of one transaction: where it came from, how and why it is filed, whose spending it is, its
// corrections, split and note, and the actions on it.
//
// The detail is made for one transaction as the ledger held it and loads its editors from it. After a save of that
// transaction (or of a record it shows) the inspector brings it up to date in place (`refresh`): it then shows what
// a detail made for the transaction now would show, text for text, but only the parts whose content changed are made
// again, each in its own place (a focus inside one goes to the same control of the new part, else waits on the
// pane's page); the others, the editors among them, keep their widgets, so the field in use keeps its focus, text,
// cursor and place, and the pane does not scroll. The editors take the values a new detail would load, around what
// was typed and not saved and what waits. Saves of other records leave it alone. Each action is one
// engine operation handed to the runtime's queue of writes, which runs it in its turn over the ledger as the writes
// before it left it; the correction and split sheets save through the runtime's entry path.
//
// What the user typed stays on screen until its own write has an outcome, also when the detail is replaced
// meanwhile (an import landing): the replacement takes the typed values (`Draft`). What waits belongs to the
// transaction (`DetailWrites`): any detail made for it while a write waits, after another transaction was selected
// and this one again, shows the write waiting, its fields held with the values being written and its button reading
// "Saving…"; the outcome reaches whichever detail shows the transaction then. A saved note or filing leaves its
// editors showing what is stored and "Remember for similar transactions" off; a failed one gives them back as typed.
// A change of the list's actions that writes this transaction among others (a category, an assignment, a removal)
// waits here too: the controls of its kind are held, their button reading "Saving…", until its outcome.
//
// One press, one change: while a write waits, its button is disabled, so a second press queues nothing. A control
// held while its write waits leaves the focus beside itself (`FocusSpot`) rather than handing it down the panel,
// and takes it back after the outcome.
//
// The explanation of a charge asks the on-device model through the runtime's model controller, which keeps the
// explanations; when the model can't be used the button waits and the caption says why (`chargeExplainer`).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFutureWatcher>
#include <QWidget>

#include "Controls/SavingButton.h"
#include "Records/Models.h"
#include "Runtime/FilingAsShown.h"
#include "Transactions/DetailWrites.h"
#include "Transactions/SymbolButton.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mossbridge {

class AssignmentPicker;
class FileLineText;
class FocusSpot;
class NoteField;
class LedgerRuntime;
class MerchantIconView;
class MoneyText;
class ProgressSpinner;

// Whether the model can explain a charge now (the switch, then the model's availability).
struct ChargeExplainerState {
    // Absent when the model can be used.
    std::optional<QString> unavailableReason;
};
ChargeExplainerState chargeExplainer(LedgerRuntime& runtime);

// A row of a symbol of the symbol font (by its name; none when the font has no glyph for it) before `text`, in the
// text's size and colour role; an ink set on the row colours both.
QWidget* symbolLabel(std::string_view symbol, QLabel* text, QWidget* parent);

class SingleTransactionDetail : public QWidget {
    Q_OBJECT

public:
    // The kept bank line is read from the data file away from the GUI thread, unless `knownSourceLine` already
    // holds what was read for this transaction (absent: read it; holding none: no line was kept).
    using SourceLine = std::optional<std::string>;
    SingleTransactionDetail(LedgerRuntime& runtime, const LedgerTransaction& transaction, QWidget* parent = nullptr,
                            std::optional<SourceLine> knownSourceLine = std::nullopt);

    const UUID& transactionID() const { return transaction_.id; }

    // Shows `transaction` (this detail's, as the ledger holds it now) as a detail made for it now would, keeping
    // every part whose content is the same; `knownSourceLine` as for a new detail, for a source part made again.
    void refresh(const LedgerTransaction& transaction, std::optional<SourceLine> knownSourceLine = std::nullopt);

    // The editors' typed values that differ from what the detail loaded (held values of a write that waits are
    // not typed: they come from the transaction's waiting writes).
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
    SavingButton* saveFilingButton() const { return saveFiling_; }
    // Null when the transaction has no suggestion to approve.
    SavingButton* approveButton() const { return approve_; }
    void saveFiling();
    void approve();
    void looksRight();
    NoteField* noteField() const { return noteField_; }
    SavingButton* saveNoteButton() const { return saveNote_; }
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
    // One part of the detail's column: made from what `key` reads (the same key, the same content), null when not
    // shown; made again only when its key changes.
    struct Part {
        std::function<QString()> key;
        std::function<QWidget*()> make;
        Qt::Alignment alignment;
        QString shown;
        QWidget* widget = nullptr;
    };
    void addPart(std::function<QString()> key, std::function<QWidget*()> make, Qt::Alignment alignment = {});
    void placeInTabOrder(std::size_t index);
    // A key of the texts and facts a part is made from.
    static QString keyOf(std::initializer_list<QString> facts);
    QString suggestionKey() const;
    QString householdKey() const;
    QString detailsKey() const;
    QString whyKey() const;
    QString sourceKey() const;
    QWidget* header();
    void fillHeader();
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
    void syncNote();
    // The outcomes of the transaction's writes, and their start from any detail: fields show the values held, and
    // each control is held or free as its write waits.
    void writeStarted(const UUID& id, DetailWrite write);
    void writeAnswered(const UUID& id, DetailWrite write, bool saved, const WaitingWrites& held);
    void showHeld(DetailWrite write, const WaitingWrites& held);
    void syncWaiting();
    DetailWrites& writes() const;
    void readSourceLine(std::optional<SourceLine> known);
    void showSourceLine(const SourceLine& line);
    // Says, where the line goes, that the data file could not be read for it.
    void showSourceLineUnread();

    LedgerRuntime& runtime_;
    LedgerTransaction transaction_;
    // As loaded, to tell typed values from loaded ones.
    QString loadedMerchant_;
    TransactionKind loadedKind_ = TransactionKind::expense;
    std::optional<UUID> loadedCategory_;
    // What the detail drew, read when it loaded, for its presses (Runtime/FilingAsShown.h): the merchant record whose
    // name the merchant field was loaded with (a Save with that name kept files under the record), the row's filing
    // ("Looks Right") and its suggestion ("Approve").
    std::optional<UUID> loadedMerchantID_;
    ShownFiling shownRow_;
    std::optional<ShownFiling> shownSuggestion_;

    TransactionKind kind_ = TransactionKind::expense;
    std::optional<UUID> categoryID_;
    QLineEdit* merchantField_ = nullptr;
    QButtonGroup* kindGroup_ = nullptr;
    QComboBox* categoryPicker_ = nullptr;
    QCheckBox* remember_ = nullptr;
    SavingButton* saveFiling_ = nullptr;
    SavingButton* approve_ = nullptr;
    NoteField* noteField_ = nullptr;
    SavingButton* saveNote_ = nullptr;
    AssignmentPicker* assignmentPicker_ = nullptr;
    SavingButton* imported_ = nullptr;
    SavingButton* removeOrRestore_ = nullptr;
    SavingButton* automatic_ = nullptr;
    SavingButton* keep_ = nullptr;
    QPushButton* correctButton_ = nullptr;
    QPushButton* splitButton_ = nullptr;
    SymbolButton* explainButton_ = nullptr;
    ProgressSpinner* explaining_ = nullptr;
    // Where the focus waits while each control is held (null for a control the detail does not show).
    FocusSpot* merchantSpot_ = nullptr;
    FocusSpot* kindSpot_ = nullptr;
    FocusSpot* categorySpot_ = nullptr;
    FocusSpot* rememberSpot_ = nullptr;
    FocusSpot* noteSpot_ = nullptr;
    FocusSpot* assignmentSpot_ = nullptr;
    FocusSpot* explainSpot_ = nullptr;
    FileLineText* sourceLine_ = nullptr;
    bool sourceLineLoaded_ = false;
    QFutureWatcherBase* sourceWatcher_ = nullptr;  // the read of the kept line under way
    std::vector<Part> parts_;
    MerchantIconView* headerIcon_ = nullptr;
    QLabel* headerName_ = nullptr;
    MoneyText* headerAmount_ = nullptr;
    QLabel* headerSubtitle_ = nullptr;
    // Draws the charge explanation's box from the model's state.
    std::function<void()> drawExplanation_;
};

}  // namespace mossbridge
