#pragma once

// The sheet in which the user writes one rule, with a preview of what it would do.
//
// What the sheet keeps true:
//  1. Nothing reaches the ledger before "Add Rule", "Save" or "Delete Rule"; each is one engine call handed to the
//     runtime's queue of writes, which runs it in its turn (after an import in flight) over the ledger as the
//     writes before it left it. "Delete Rule" asks nothing: the rule it removes is on screen and can be written
//     again, and hand filings are never touched.
//  2. Every one of them files the whole ledger again, so it is written away from the window: the window keeps
//     drawing and answering meanwhile. From the click until the outcome the sheet shows what it is saving, and
//     holds it: the button pressed ("Add Rule", "Save" or "Delete Rule") reads "Saving…", the fields and the other
//     button are locked, so one click writes once and nothing typed meanwhile is dropped. The sheet closes only
//     when that save went through; a failed save keeps everything typed, and the runtime's error bar says why.
//     Cancel or Escape while the write still waits its turn takes it back and closes the sheet with nothing
//     written; once its turn has started they wait for the outcome (`SheetSave`). A save and a deletion of the rule
//     are two changes: a save that goes through leaves a deletion that failed named on the error bar.
//  3. A rule that names several accounts keeps all of them unless the user picks another choice. Whether the rule is
//     switched on is the row's to say: a save keeps the switch as stored when its turn comes.
//  4. Bounds are read, not guessed: a bound that is not an amount, or a lower bound above the upper one, shows its
//     sentence beside the field and keeps the rule from being saved.
//  5. The preview never runs on the GUI thread: after typing pauses it is computed on a copy of the ledger in the
//     thread pool, and a result that an edit has since overtaken is dropped. The box stands while the text is not
//     empty; a pattern that is not valid matches nothing, and the box says so. It shows only what the fields say:
//     while they make no rule (a bound that can't be read) the box is empty and hidden, and the figures of the last
//     rule they made are gone. The box stands under the form, which scrolls on its own, and above the buttons. Its
//     room is what it needs now: a box that goes or loses lines gives its room to the form, never a blank band over
//     the buttons, and the form keeps where it is scrolled while a field of it is in use, so the box going moves no
//     field. Nor does it coming or growing: it takes only the room under the form's last line in view (and under
//     the field in use, its line and the room of its message), never a field's own, and the form does not scroll
//     for it. Every field that showed before the box came shows whole where it was, so a click where one was drawn
//     lands in it.
//  6. The header and the buttons always show whole, and nothing is drawn over the buttons. Where the room under the
//     form is short of what the box needs, the sheet grows downward by what is missing (as far as the screen holds
//     it) when the box comes or grows, so the box shows whole and every field stays where it is drawn. Only where
//     the screen stops the sheet, or on a sheet made shorter by the user, does the box's room give way, down to its
//     summary (which then takes the room of the form's last lines, never of the field in use), the rest of the box
//     scrolling in it.
//  7. The field of the form that has the focus is in view whenever the user reaches it or types in it: it is
//     scrolled whole into view when it takes the focus (by Tab, Shift+Tab, a click, or the sheet opening), at each key
//     typed into it, and when the sheet made shorter takes the room it was drawn in (the box's room never does).
//     A field taking the focus brings with it the room of the message that may come under it, so the message shows
//     with the field when it comes. The form moves only for that: scrolled away by the wheel, it stays where the user
//     left it until the next key. While a field is typed in, nothing around it moves it (`HeldColumn`).
//  8. The sheet has no default button and binds no key to its buttons: Return in a field, or on a focused button,
//     does nothing, and never cancels the sheet (`SheetKeys`).
//  9. The "Account" and "Category" pickers hold records by their keys and draw the names they bear now: a record
//     renamed while the sheet is open is renamed in its row, one deleted is no longer offered, and an open list
//     stays open on its rows. A choice of a record deleted meanwhile reads as the picker's first choice, as a sheet
//     made now would: a category then makes the rule unsavable until another is chosen; an account (whose first
//     choice, "Any account", would widen the rule) has the save refused with a sentence naming it as it was shown,
//     until the user chooses again (`GoneChoice`). A save waiting its turn carries the account and category shown,
//     and is refused with the same sentence if one of them was deleted before its turn; until its outcome the
//     pickers keep drawing what was pressed, and follow the ledger after it. The "Merchant" field filled with a
//     merchant's name is that merchant until the user edits it: it shows the name the merchant bears now (or that of
//     the one it was merged into), and a save files under it as it is at the save's turn.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QScrollArea>
#include <QDialog>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Controls/SavingButton.h"
#include "Transactions/GoneChoice.h"
#include "Ledger/Ledger.h"
#include "Records/Models.h"
#include "Review/ReviewAndRules.h"
#include "Runtime/OpenSheetGuard.h"

namespace mossbridge {

class HeldColumn;
class LedgerRuntime;
class SheetSave;

// The rule being edited: a fresh id for every draft, the rule, and whether it is new.
struct RuleDraft {
    UUID id;
    Rule rule;
    bool isNew = true;
};

class RuleEditorSheet : public QDialog {
    Q_OBJECT

public:
    // How a match is filed.
    enum class Outcome { keep, expense, income, transfer };

    static constexpr int kPreviewDelayMs = 250;
    static constexpr std::size_t kPreviewRows = 6;

    RuleEditorSheet(LedgerRuntime& runtime, RuleDraft draft, QWidget* parent = nullptr);
    ~RuleEditorSheet() override;
    // Makes the sheet, opens it window-modal over `parent` and returns it; it deletes itself when closed.
    static RuleEditorSheet* present(LedgerRuntime& runtime, RuleDraft draft, QWidget* parent);

    const RuleDraft& draft() const { return draft_; }
    // The rule the fields describe now; absent while a bound is refused.
    std::optional<Rule> builtRule() const;
    bool canSave() const;
    // "Matches 3 transactions; 1 would change." once a preview has arrived; empty otherwise.
    QString previewSummary() const;
    // Whether a preview computation is waiting or running.
    bool previewPending() const;
    // "That pattern isn't valid." while the regular expression does not compile.
    std::optional<QString> regexError() const;

    QLineEdit* nameField() const { return name_; }
    QComboBox* matchMenu() const { return match_; }
    QLineEdit* patternField() const { return pattern_; }
    QComboBox* accountMenu() const { return account_; }
    QComboBox* directionMenu() const { return direction_; }
    QLineEdit* minimumField() const { return minimum_; }
    QLineEdit* maximumField() const { return maximum_; }
    ErrorLabel* minimumError() const { return minimumError_; }
    ErrorLabel* maximumError() const { return maximumError_; }
    QLineEdit* merchantField() const { return merchant_; }
    QComboBox* outcomeMenu() const { return outcome_; }
    QComboBox* categoryMenu() const { return category_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* deleteButton() const { return delete_; }
    QGroupBox* previewBox() const { return previewBox_; }

    // The buttons' actions. Each returns whether the change was handed to the runtime (false: nothing to save);
    // the sheet closes once it was saved.
    bool saveRule();
    bool deleteRule();
    // Cancel and Escape: take back a write still waiting its turn and close; nothing while one is being written.
    void reject() override;

protected:
    // Fits the preview's room to the box as its lines change.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Gives the box less room under the field in use when the sheet is made shorter.
    void resizeEvent(QResizeEvent* event) override;

public:

    static Outcome outcomeFor(const Rule& rule, const Ledger& ledger);
    static QString previewSummaryText(const RulePreview& preview);

private:
    void load();
    // The accounts after the picker's own choices, by their names now; the choice kept by its key.
    void fillAccounts();
    void fillCategories();
    // After a change of accounts or categories: a chosen record deleted meanwhile is no choice any more, and the
    // pickers follow.
    void followLedger();
    // The sentence that refuses a save while a record chosen went since it was shown; empty when none did.
    QString goneRefusal() const;
    QString refusalKey() const;
    void fieldsChanged();
    void schedulePreview();
    void startPreview();
    void showPreview(const RulePreview& preview);
    // Fits the box's room to its lines and to the room under the field in use; `boxChanged`: its lines came or
    // changed, and the sheet may grow to show its summary under the field.
    void fitPreview(bool boxChanged);
    // Grows the sheet downward (as far as the screen holds it) by what the box's room needs beyond the room under
    // the form, giving the box that room, so that no field of the form is covered or moved.
    void growForBox();
    // The height the box's room may take without covering the field that has the focus in `form` (with its lines
    // and its message's room); unbounded when no field of the form is in use and in view.
    int roomUnderField(const QScrollArea* form) const;
    // The height the box's room may take without covering any line of the form that shows now: what lies under
    // the form's last line in its view, down to the buttons.
    int roomUnderForm() const;
    // Takes every line out of the preview box.
    void clearPreview();
    // The fields make a rule that can be previewed: a text to test for and readable bounds (an invalid pattern matches
    // nothing).
    bool previewable() const;
    std::size_t position() const;
    // Hands `body`, pressed from `pressed`, to the runtime, to be written away from the window; `what` names it in a
    // failure's sentence and `kind` opens its key. The sheet closes once it was saved.
    void write(SavingButton* pressed, const QString& what, const QString& kind,
               std::function<LedgerDelta(Ledger&)> body);
    // Sets the last button by the fields once a save of the sheet has its outcome.
    void holdWhileSaving();

    LedgerRuntime& runtime_;
    OpenSheetGuard guard_;
    RuleDraft draft_;
    std::optional<UUID> pendingCategory_;
    // The account picker's own choices before the accounts: "Any account", and the rule's several accounts or its
    // removed one when it names such.
    int accountOwnRows_ = 1;
    // An account chosen that was deleted while shown, until the user chooses again.
    GoneChoice goneAccount_;
    bool refusalShown_ = false;
    // The merchant whose name the "Merchant" field was filled with, until the user edits the field.
    std::optional<UUID> merchantRecord_;
    // The name it bore as the field showed it.
    std::string merchantRecordName_;
    // A record the pickers show changed while a save of the sheet waited: they follow after its outcome.
    bool followDue_ = false;

    QLineEdit* name_;
    QComboBox* match_;
    QLineEdit* pattern_;
    ErrorLabel* regexError_;
    QComboBox* account_;
    QComboBox* direction_;
    QLineEdit* minimum_;
    QLineEdit* maximum_;
    ErrorLabel* minimumError_;
    ErrorLabel* maximumError_;
    QLineEdit* merchant_;
    QComboBox* outcome_;
    QComboBox* category_;
    QLabel* categoryLabel_;
    HeldColumn* fields_;
    QScrollArea* form_ = nullptr;
    SavingButton* delete_ = nullptr;
    SavingButton* save_;
    QPushButton* cancel_;
    SheetSave* saving_;
    QLayout* buttonRow_ = nullptr;

    class PreviewRoom;
    PreviewRoom* previewPlace_ = nullptr;
    QGroupBox* previewBox_;
    QVBoxLayout* previewLines_;
    QString previewSummary_;
    QTimer previewTimer_;
    QFutureWatcher<RulePreview> previewWatcher_;
    int previewGeneration_ = 0;
    int shownGeneration_ = -1;
    bool previewRunning_ = false;
};

}  // namespace mossbridge
