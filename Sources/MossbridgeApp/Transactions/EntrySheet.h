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
//  3. The runtime's error text is shown inside the sheet, under its buttons, for as long as it is set; "OK"
//     clears it. A failed save leaves the sheet open with everything as typed.
//  4. The sheet opens with the focus on its first field (`SheetFocus`).
//  5. An entry is saved through the runtime's entry path under the name the sheet gives it ("the cash
//     transaction") and a key of this sheet's own, so that saving it again after a failure takes that failure's
//     sentence away.

#include <functional>

#include <QDialog>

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

class EntrySheet : public QDialog {
    Q_OBJECT

public:
    EntrySheet(LedgerRuntime& runtime, const QString& title, QWidget* parent = nullptr);

    // The error shown under the buttons (empty while none).
    QString shownError() const;
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

    void reject() override;

protected:
    // The column the sheet's own content goes into, between the title and the caption.
    QVBoxLayout* body() const { return body_; }
    // Ends the sheet: a caption, the button row with the save button titled `saveTitle`, and the error area.
    void finish(const QString& caption, const QString& saveTitle, QWidget* extraButton = nullptr);
    virtual void save() = 0;
    // Hands the entry, named `what` in a failure's sentence, to the runtime (`commitEntry`); the sheet closes once it
    // was saved. While an entry waits for its outcome, another is not handed over.
    void commit(const QString& what, std::function<LedgerDelta(Ledger&)> body);
    // Cancel: takes back an entry still waiting its turn and closes; does nothing while one is being written.
    void cancel();
    LedgerRuntime& runtime() const { return runtime_; }

private:
    void showError(const QString& text);

    LedgerRuntime& runtime_;
    OpenSheetGuard guard_;
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    SavingButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* errorBox_ = nullptr;
    ErrorLabel* errorText_ = nullptr;
    SheetSave* saving_ = nullptr;
    // Names this sheet's entry for the error bar.
    QString key_;
};

}  // namespace mossbridge
