#pragma once

// A sheet's save from the moment it is handed to the runtime's queue of writes until its outcome.
//
// A save made while another write is in flight waits its turn; a save made away from the window (`LedgerEdit::away`)
// is written on a thread of its own after its turn starts. What the sheet keeps true meanwhile:
//  1. One press, one change: the button pressed is disabled and reads "Saving…" from the press until the outcome,
//     while the save waits and while it is written, so a second press queues nothing. A sheet with more than one
//     button that saves (a split's "Save Split" and "Remove Split", `addAction`) shows "Saving…" on the one pressed
//     only; the others keep their titles and are held.
//  2. Cancel while the save still waits its turn takes it back (`LedgerRuntime::withdraw`): nothing of the sheet is
//     written, no backup is made for it, and the sheet may close. Once its turn has started the save can't be taken
//     back: Cancel is disabled from that very moment (the runtime's `editStarted` for the sheet) until the outcome.
//     After a Cancel that closed the sheet nothing of it is saved.
//  3. After the outcome the save button reads its own title and is enabled again; the sheet then sets it as it
//     needs (on `changed`, or in the outcome). The save button is a `SavingButton`, as wide with either title, so
//     Cancel beside it never moves when it starts or stops saving.
//  4. What the sheet asks to hold (`hold`: its fields) and its other saving buttons are disabled from the hand-over
//     until the outcome, so what is written is what the sheet showed when it was pressed; a save taken back or failed
//     gives them back as they were, with everything typed. A held control that had the keyboard focus leaves it
//     beside itself, on the nearest enclosing widget that is not held (never on the next field, nor on Cancel), so
//     keys typed meanwhile change nothing; it takes the focus back after the outcome when nothing else took it.
//     Whatever lands meanwhile (another write's `ledgerChanged`, a sheet setting its own controls) enables nothing
//     held: a held control enabled by its sheet is held again at once, and given back enabled after the outcome.
// The sheet is the context its save is queued with, so the runtime tells it when its save's turn starts.

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;
class QPushButton;
class QWidget;

namespace mossbridge {

class LedgerRuntime;
class SavingButton;

class SheetSave : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kSavingTitle = "Saving\u2026";

    // `sheet` is the context the save is queued with and the owner of this object.
    SheetSave(LedgerRuntime& runtime, QObject* sheet);

    // The buttons it keeps (either may be set later, or be null). `save` is the button a save is pressed from unless
    // another is named.
    void setButtons(SavingButton* save, QPushButton* cancel);
    // Another button that hands a save of the sheet over (a split's "Remove Split").
    void addAction(SavingButton* button);
    // A control (or a widget holding controls) held while a save is pending.
    void hold(QWidget* control);

    // A save of the sheet was handed over and has no outcome yet.
    bool isPending() const { return pending_; }
    // It is pending and its turn has started: it can no longer be taken back.
    bool isBeingWritten() const { return pending_ && started_; }
    // The button the pending save was pressed from (null when none is pending).
    SavingButton* pressed() const;

    // Hands the save over: `hand` queues it with the runtime, with the sheet as context and the given `finished` as
    // its `done`. `outcome` learns whether it was saved, after the buttons and the held controls are back.
    void save(const std::function<void(std::function<void(bool saved)> finished)>& hand,
              std::function<void(bool saved)> outcome);
    // The same, pressed from `pressed` (the save button, or one added with `addAction`; null means the save button).
    void save(SavingButton* pressed, const std::function<void(std::function<void(bool saved)> finished)>& hand,
              std::function<void(bool saved)> outcome);
    // Cancel was pressed: true when nothing of the sheet waits any more (nothing pending, or taken back), so the sheet
    // may close; false while it is being written.
    bool takeBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The save's state changed (handed over, its turn came, taken back, answered).
    void changed();

private:
    void sync();
    // Holds (or gives back) the controls of `hold` and the actions not pressed.
    void setHeld(bool held);
    bool insideHeld(const QWidget* widget) const;

    LedgerRuntime& runtime_;
    QObject* sheet_;
    QPointer<SavingButton> save_;
    QPointer<QPushButton> cancel_;
    std::vector<QPointer<SavingButton>> actions_;
    std::vector<QPointer<QWidget>> holds_;
    QPointer<SavingButton> pressed_;
    bool pending_ = false;
    // The runtime said the save's turn has started.
    bool started_ = false;
    // The state last told through `changed`.
    bool toldPending_ = false;
    bool toldWriting_ = false;
    // What is held now, each with whether it was enabled before (given back as it was).
    struct Held {
        QPointer<QWidget> widget;
        bool wasEnabled;
    };
    bool held_ = false;
    std::vector<Held> heldNow_;
    // Set while this object itself enables or disables a held control.
    bool adjusting_ = false;
};

}  // namespace mossbridge
