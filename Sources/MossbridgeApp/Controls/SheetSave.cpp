#include "Controls/SheetSave.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include "Shell/FocusHold.h"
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

void SheetSave::addAction(SavingButton* button) {
    if (!button) return;
    actions_.emplace_back(button);
    sync();
}

void SheetSave::hold(QWidget* control) {
    if (!control) return;
    holds_.emplace_back(control);
    sync();
}

void SheetSave::save(const std::function<void(std::function<void(bool)>)>& hand, std::function<void(bool)> outcome) {
    save(nullptr, hand, std::move(outcome));
}

void SheetSave::save(SavingButton* pressed, const std::function<void(std::function<void(bool)>)>& hand,
                     std::function<void(bool)> outcome) {
    if (pending_) return;
    pending_ = true;
    started_ = false;
    pressed_ = pressed ? pressed : save_.data();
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

SavingButton* SheetSave::pressed() const { return pending_ ? pressed_.data() : nullptr; }

bool SheetSave::insideHeld(const QWidget* widget) const {
    for (; widget; widget = widget->parentWidget()) {
        for (const Held& held : heldNow_) {
            if (held.widget == widget) return true;
        }
    }
    return false;
}

void SheetSave::setHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    if (held) {
        heldNow_.clear();
        for (const QPointer<QWidget>& control : holds_) {
            if (control) heldNow_.push_back({control, !control->testAttribute(Qt::WA_ForceDisabled)});
        }
        std::vector<QPointer<SavingButton>> buttons = actions_;
        buttons.push_back(save_);
        for (const QPointer<SavingButton>& button : buttons) {
            if (button && button != pressed_) heldNow_.push_back({QPointer<QWidget>(button.data()), !button->testAttribute(Qt::WA_ForceDisabled)});
        }
        // A held control with the focus would hand it on to the next control that takes it (Cancel, while all the
        // fields are held): it waits beside the held controls instead, where keys typed change nothing, and the
        // control takes it back after the outcome.
        adjusting_ = true;
        for (const Held& control : heldNow_) {
            QWidget* beside = control.widget;
            do beside = FocusHold::placeBeside(beside);
            while (beside && insideHeld(beside));
            FocusHold::setEnabled(control.widget, false, beside);
            control.widget->installEventFilter(this);
        }
        adjusting_ = false;
        return;
    }
    const std::vector<Held> given = std::move(heldNow_);
    heldNow_.clear();
    adjusting_ = true;
    for (const Held& control : given) {
        if (!control.widget) continue;
        control.widget->removeEventFilter(this);
        if (control.wasEnabled) FocusHold::setEnabled(control.widget, true);
    }
    adjusting_ = false;
}

bool SheetSave::eventFilter(QObject* watched, QEvent* event) {
    // A held control that its sheet enables while the save waits (a "ledgerChanged" of another write refreshing the
    // sheet) is held again at once; it is given back enabled with the rest after the outcome.
    if (event->type() == QEvent::EnabledChange && held_ && !adjusting_) {
        for (Held& held : heldNow_) {
            if (held.widget != watched || held.widget->testAttribute(Qt::WA_ForceDisabled)) continue;
            held.wasEnabled = true;
            adjusting_ = true;
            held.widget->setEnabled(false);
            adjusting_ = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SheetSave::sync() {
    const bool writing = isBeingWritten();
    // The button pressed reads "Saving…" (and keeps its own focus beside itself); the rest is held.
    SavingButton* pressed = pending_ ? pressed_.data() : nullptr;
    if (pressed) pressed->setSaving(true);
    setHeld(pending_);
    if (save_ && save_ != pressed) save_->setSaving(false);
    for (const QPointer<SavingButton>& action : actions_) {
        if (action && action != pressed) action->setSaving(false);
    }
    if (cancel_) FocusHold::setEnabled(cancel_, !writing);
    if (!pending_) pressed_ = nullptr;
    if (pending_ == toldPending_ && writing == toldWriting_) return;
    toldPending_ = pending_;
    toldWriting_ = writing;
    emit changed();
}

}  // namespace mossbridge
