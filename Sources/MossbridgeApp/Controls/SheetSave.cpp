#include "Controls/SheetSave.h"

#include <memory>

#include <QPushButton>

#include "Controls/FocusHold.h"
#include "Controls/SavingButton.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

SheetSave::SheetSave(LedgerRuntime& runtime, QObject* sheet) : QObject(sheet), runtime_(runtime), sheet_(sheet) {
    // The runtime says so the moment the save leaves the queue (also inside `edit`, when nothing was before it).
    connect(&runtime_, &LedgerRuntime::editStarted, this, [this](QObject* context) {
        if (context != sheet_ || !pending_ || started_) return;
        started_ = true;
        sync();
    });
}

void SheetSave::setButtons(SavingButton* save, QPushButton* cancel) {
    save_ = save;
    cancel_ = cancel;
    sync();
}

void SheetSave::save(const std::function<void(std::function<void(bool)>)>& hand, std::function<void(bool)> outcome) {
    if (pending_) return;
    pending_ = true;
    started_ = false;
    // The outcome may come before `hand` returns (nothing else in flight): it finds the save no longer pending.
    auto answered = std::make_shared<bool>(false);
    hand([this, answered, outcome = std::move(outcome)](bool saved) {
        *answered = true;
        pending_ = false;
        started_ = false;
        sync();
        if (outcome) outcome(saved);
    });
    if (!*answered) sync();
}

bool SheetSave::takeBack() {
    if (!pending_) return true;
    if (!started_ && runtime_.withdraw(sheet_)) {
        pending_ = false;
        sync();
        return true;
    }
    sync();
    return false;
}

void SheetSave::sync() {
    const bool writing = isBeingWritten();
    if (save_) save_->setSaving(pending_);
    if (cancel_) FocusHold::setEnabled(cancel_, !writing);
    if (pending_ == toldPending_ && writing == toldWriting_) return;
    toldPending_ = pending_;
    toldWriting_ = writing;
    emit changed();
}

}  // namespace mossbridge
