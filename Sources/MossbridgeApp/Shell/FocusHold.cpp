#include "Shell/FocusHold.h"

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QPointer>
#include <QWidget>

namespace mossbridge::FocusHold {

namespace {

// Kept as a child of a control whose focus waits: where it waits, and which widget had it.
class Held : public QObject {
public:
    Held(QWidget* control, QWidget* waitsOn, QWidget* hadIt) : QObject(control), place(waitsOn), had(hadIt) {
        setObjectName(QStringLiteral("focusHold"));
    }
    QPointer<QWidget> place;
    QPointer<QWidget> had;
};

Held* heldOf(const QWidget* control) {
    return control ? control->findChild<Held*>(QStringLiteral("focusHold"), Qt::FindDirectChildrenOnly) : nullptr;
}

// The focus still waits where it was put: the window's focus (active or not) is there.
bool stillWaits(const Held& held) {
    return held.place && held.place->window()->focusWidget() == held.place;
}

bool takesFocus(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus;
}

}  // namespace

QWidget* placeBeside(const QWidget* control) {
    for (QWidget* around = control ? control->parentWidget() : nullptr; around; around = around->parentWidget()) {
        if (!around->isEnabled() || around->focusProxy()) continue;
        // A group box without a focus of its own passes one it is given on to its first field; a scroll area takes
        // the arrow keys.
        if (qobject_cast<QGroupBox*>(around) && around->focusPolicy() == Qt::NoFocus) continue;
        if (qobject_cast<QAbstractScrollArea*>(around)) continue;
        return around;
    }
    return nullptr;
}

void setEnabled(QWidget* control, bool enabled, QWidget* beside) {
    if (!control) return;
    if (!enabled) {
        QWidget* focused = control->window()->focusWidget();
        const bool inside = focused && (focused == control || control->isAncestorOf(focused));
        if (control->isEnabled() && inside && !heldOf(control)) {
            QWidget* place = beside ? beside : placeBeside(control);
            if (place) {
                place->setFocus(Qt::OtherFocusReason);
                new Held(control, place, focused);
            }
        }
        control->setEnabled(false);
        return;
    }
    control->setEnabled(true);
    Held* held = heldOf(control);
    if (!held) return;
    const bool waits = stillWaits(*held);
    QWidget* had = held->had;
    delete held;
    if (!waits || !control->isVisible()) return;
    // The field that had the focus inside a group, or else the control itself.
    QWidget* target = had && control->isAncestorOf(had) && takesFocus(had) ? had : control;
    target->setFocus(Qt::OtherFocusReason);
}

QWidget* waitingOn(const QWidget* place, const QWidget* within) {
    if (!place || !within) return nullptr;
    for (Held* held : within->findChildren<Held*>(QStringLiteral("focusHold"))) {
        if (held->place == place && stillWaits(*held)) return qobject_cast<QWidget*>(held->parent());
    }
    return nullptr;
}

void waitFor(QWidget* control, QWidget* place) {
    if (!control || !place || heldOf(control) || place->window()->focusWidget() != place) return;
    new Held(control, place, control);
}

bool isHeld(const QWidget* control) {
    const Held* held = heldOf(control);
    return held && stillWaits(*held);
}

void handTo(QWidget* control, QWidget* other) {
    Held* held = heldOf(control);
    if (!held) return;
    const bool waits = stillWaits(*held);
    delete held;
    if (waits && other && other->isEnabled() && other->isVisible()) other->setFocus(Qt::OtherFocusReason);
}

}  // namespace mossbridge::FocusHold
