#include "Shell/FocusKeeper.h"

namespace mossbridge {

namespace {

// The control that has the focus in `area`'s window, or will have it again once a dialog over the window closes.
QWidget* focusIn(QWidget* area) {
    QWidget* window = area->window();
    QWidget* focused = window ? window->focusWidget() : nullptr;
    if (!focused || (focused != area && !area->isAncestorOf(focused))) return nullptr;
    return focused;
}

}  // namespace

void FocusKeeper::keep(QWidget* area) {
    if (!area || !holder_) return;
    QWidget* focused = focusIn(area);
    if (!focused || focused == holder_ || !focused->isEnabled()) return;
    kept_ = focused;
    // In an inactive window (a dialog over it) the holder takes the focus when the window is active again.
    holder_->setFocus(Qt::OtherFocusReason);
}

void FocusKeeper::giveBack() {
    QPointer<QWidget> kept = kept_;
    kept_ = nullptr;
    if (!kept || !holder_ || !kept->isEnabled() || !kept->isVisibleTo(kept->window())) return;
    QWidget* window = holder_->window();
    // Taken back only from the holder: focus the user moved elsewhere stays where they put it.
    if (!window || window->focusWidget() != holder_) return;
    kept->setFocus(Qt::OtherFocusReason);
}

}  // namespace mossbridge
