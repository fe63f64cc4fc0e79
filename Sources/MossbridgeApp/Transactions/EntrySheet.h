#pragma once

// The frame of every hand-made entry sheet (a cash wallet, a manual entry, a correction, a split).
//
// What the frame keeps true:
//  1. The sheet closes only through its own Cancel or a save that went through: Escape, Return and the window's
//     close button do nothing, so typed input is never lost by a slip. An entry waits its turn when another write
//     is in flight (an import): meanwhile the sheet stays open with everything as typed, and its save button waits
//     too ("Saving…"), so one click makes one entry. Cancel while the entry waits takes it back, and the sheet
//     closes with nothing of it saved (no backup either); once its turn has started Cancel waits for the outcome
//     (`SheetSave`).
//  2. While the sheet is open the runtime counts it as an open sheet (an update waits for it).
//  3. The sheet shows its own save's failure, and only that, inside itself above its caption and buttons: the sentence
//     of a refusal of what was typed (`refuse`) or of its entry's failed save. The window's other errors (a setting
//     refused on another screen, a model failure) are not the sheet's: a sheet opened while one stands says nothing
//     of it, and its "OK" leaves it alone. "OK" puts the sheet's failure away, here and on the window's message bar;
//     so does changing a field or pressing save again. The failure takes its room from the fields' area, so showing
//     or hiding it never moves a button (a sheet's button under its fields goes under the error, `addUnderFields`).
//     A failed save leaves the sheet open with everything as typed.
//  4. The sheet opens with the focus on its first field (`SheetFocus`).
//  5. An entry is saved through the runtime's entry path under the name the sheet gives it ("the cash
//     transaction") and a key of this sheet's own, so that saving it again after a failure takes that failure's
//     sentence away. A refusal of what was typed is shown on the message bar under the same key until the entry is
//     handed over again or the sheet is cancelled.
//  6. What is saved is what the sheet showed when its button was pressed: from the press until the outcome every
//     field of the sheet, every control under them and every other button that saves is held (disabled), whatever
//     lands meanwhile, and only the button pressed reads "Saving…". A held control with the focus keeps it beside
//     itself, so keys typed meanwhile change nothing, and takes it back after the outcome. A save taken back or
//     failed gives everything back as typed.
//  7. Nothing of the sheet scrolls sideways: its pickers (`EntryPicker`) shorten long names at the sheet's width
//     while keeping their own choices whole, and its fields scroll down only, when the sheet is too low for them.
//  8. The field in use keeps its place on the screen when what lies around it changes size (the error coming or
//     going, a message line of the sheet's, a box growing), by the keeper every scrolling area of the application
//     takes (`FieldPlace`), and a message about it comes into view with it (`keepInView`).
//  9. A picker of the household's records holds the record's key and draws the name it bears now, following the
//     ledger while the sheet is open (a rename shows at once, the focus and an open list staying where they are); a
//     record chosen that goes meanwhile reads as the picker's first choice, and the save names it as the picker showed
//     it (`GoneChoice`), also when it goes between the press and the entry's turn.

#include <functional>

#include <QComboBox>
#include <QDialog>
#include <QPointer>

#include "Controls/FittingCombo.h"
#include "Controls/SavingButton.h"
#include "Ledger/Ledger.h"

#include "Runtime/OpenSheetGuard.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace mossbridge {

class ErrorLabel;
class LedgerRuntime;
class SheetSave;

// A picker of an entry sheet. Its own choices ("Choose…", "Not imported yet — create both sides", an entry's kinds:
// `addChoice`) are shown whole at every width the sheet takes: the picker asks for the room its longest one needs,
// and its row puts it under its label when it has no such room beside it. Names the household gives (an account, a
// category, a bank entry's text: `addItem`) ask for no room of their own: a long one is shortened in the middle, whole
// in its tooltip and its list, as every pop-up does (`FittingCombo`). No row of a sheet grows past the sheet for a
// picker's sake.
class EntryPicker : public FittingCombo {
    Q_OBJECT

public:
    explicit EntryPicker(QWidget* parent = nullptr);

    // Adds a choice of the sheet's own, always shown whole.
    void addChoice(const QString& text, const QVariant& value = {});
    // Whether the item at `row` is a choice of the sheet's own.
    bool isChoice(int row) const;
    // The width the picker needs to show each of its own choices whole.
    int wholeWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class EntrySheet : public QDialog {
    Q_OBJECT

public:
    EntrySheet(LedgerRuntime& runtime, const QString& title, QWidget* parent = nullptr);
    ~EntrySheet() override;

    // The sheet's own failure shown above the buttons (empty while none).
    QString shownError() const;
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    void reject() override;

protected:
    // The column the sheet's own content goes into, between the title and the caption; everything in it is held
    // while a save is pending.
    QVBoxLayout* body() const { return body_; }
    // Adds a control under the fields and the error area (a split's "Add Part"): it stays put when the error shows,
    // and is held with the fields while a save is pending.
    void addUnderFields(QWidget* control);
    // Ends the sheet: a caption, the button row with the save button titled `saveTitle` and `extraButton` (a saving
    // button is another action of the sheet, shown "Saving…" when pressed), and the error area.
    void finish(const QString& caption, const QString& saveTitle, QWidget* extraButton = nullptr);
    virtual void save() = 0;
    // Hands the entry, named `what` in a failure's sentence, to the runtime (`commitEntry`), as pressed from
    // `pressed` (the save button when null); the sheet closes once it was saved. While an entry waits for its
    // outcome, another is not handed over.
    void commit(const QString& what, std::function<LedgerDelta(Ledger&)> body, SavingButton* pressed = nullptr);
    // Cancel: takes back an entry still waiting its turn and closes; does nothing while one is being written.
    void cancel();
    // What was typed can't be saved: `sentence` says why, in the sheet and on the message bar (under the sheet's key,
    // so the window's other errors stay).
    void refuse(const QString& sentence);
    // The sheet's fields changed as the user edits them: the failure shown no longer speaks of what they hold.
    void fieldsEdited();
    // Makes every field, picker and button under `root` put the shown failure away when the user changes it; the
    // sheet calls it for rows it makes after `finish`.
    void watchEdits(QWidget* root);
    LedgerRuntime& runtime() const { return runtime_; }
    // `message` (a line the sheet shows or hides as `field` is typed in) speaks of `field`: it comes into view with it.
    void keepInView(QWidget* field, QWidget* message);

    void showEvent(QShowEvent* event) override;

private:
    void showError(const QString& text);
    // A refusal shown on the message bar goes from it.
    void forgetRefusal();
    // "OK": the sheet's failure goes, here and on the message bar; the window's other errors stay.
    void dismissError();

    LedgerRuntime& runtime_;
    OpenSheetGuard guard_;
    QPointer<LedgerRuntime> runtimeAlive_;
    QVBoxLayout* column_ = nullptr;
    QWidget* fields_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    SavingButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QVBoxLayout* under_ = nullptr;
    // Holds the controls under the fields, so that a control the sheet enables for its own reasons stays held.
    QWidget* underBox_ = nullptr;
    ErrorLabel* errorText_ = nullptr;
    SheetSave* saving_ = nullptr;
    // Names this sheet's entry for the error bar.
    QString key_;
    // The sentence of the last write failure the runtime told while this sheet's save was pending.
    QString failureHeard_;
    // The refusal shown on the message bar under the sheet's key.
    bool refusalShown_ = false;
};

}  // namespace mossbridge
