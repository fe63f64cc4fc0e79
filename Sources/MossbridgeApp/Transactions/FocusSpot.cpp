/*
 * Parks the keyboard focus on a wrapper widget while the wrapped control is disabled. `around`
 * puts the control into the spot's layout, `setHeld` moves the focus out before disabling and
 * remembers which part had it, and `takeBack` returns it after enabling.
 */
#include "Transactions/FocusSpot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace mossbridge {

// The focus policy stays Qt's default, NoFocus, so Tab and clicks pass the spot by and only a
// `setFocus` call lands here.
FocusSpot::FocusSpot(QWidget* parent) : QWidget(parent) {}

FocusSpot* FocusSpot::around(QWidget* control, QWidget* parent) {
    auto* spot = new FocusSpot(parent);
    spot->control_ = control;
    if (!control->objectName().isEmpty()) spot->setObjectName(control->objectName() + "Spot");
    auto* layout = new QVBoxLayout(spot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(control);
    spot->setSizePolicy(control->sizePolicy());
    return spot;
}

void FocusSpot::setHeld(bool held, bool enabledWhenFree) {
    held_ = held;
    if (held) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && (focused == control_ || control_->isAncestorOf(focused))) {
            focused_ = focused;
            setFocus(Qt::OtherFocusReason);
        }
        control_->setEnabled(false);
        return;
    }
    control_->setEnabled(enabledWhenFree);
    if (enabledWhenFree) takeBack();
}

void FocusSpot::takeBack() {
    // While the control is still disabled `focused_` is kept, so a later call can use it.
    if (!hasFocus() || !control_->isEnabled()) return;
    QWidget* target = focused_;
    focused_.clear();
    if (!target && (control_->focusPolicy() & Qt::TabFocus)) target = control_;
    // With nothing remembered and a control that takes no Tab focus itself, the focus chain is
    // followed until it leaves the control.
    for (QWidget* part = control_; !target && part != nullptr; part = part->nextInFocusChain()) {
        if (part != control_ && !control_->isAncestorOf(part)) break;
        if ((part->focusPolicy() & Qt::TabFocus) && part->isEnabled() && part->isVisibleTo(control_)) target = part;
    }
    if (target && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

void FocusSpot::keyPressEvent(QKeyEvent* event) {
    // Only keys typed at the spot itself: a key a child let through goes on to the panel as always.
    if (QApplication::focusWidget() == this) {
        // Accepting stops the key from reaching the parent; Tab is handled earlier, in
        // `QWidget::event`.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace mossbridge
