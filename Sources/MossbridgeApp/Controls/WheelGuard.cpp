#include "Controls/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>
#include <QWidget>

namespace mossbridge {

bool WheelGuard::isPicker(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTabBar*>(widget))
        return true;
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

namespace {

// A scroll area (or its viewport) with nothing to scroll the way the wheel turns: it would take the wheel and do
// nothing with it, so the wheel goes on past it (a row of controls in a scroll area of its own, say).
bool cannotScroll(const QWidget* widget, const QWheelEvent& wheel) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
    if (!area && widget->parentWidget()) {
        area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
        if (area && area->viewport() != widget) area = nullptr;
    }
    if (!area) return false;
    const QScrollBar* bar = wheel.angleDelta().y() != 0 ? area->verticalScrollBar() : area->horizontalScrollBar();
    return bar->minimum() == bar->maximum();
}

}  // namespace

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!isPicker(widget)) return false;
    if (type == QEvent::Polish) {
        if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus()) return false;
    // The picker never sees the wheel: it goes to the widgets behind it, nearest first, until one takes it (the
    // page's scroll area; scroll areas with nothing to scroll that way are passed by). Handing it on here rather than leaving it to Qt's propagation works alike for events
    // from the window system and for events sent by code.
    auto* wheel = static_cast<QWheelEvent*>(event);
    QPointF position = wheel->position();
    for (QWidget* target = widget; !target->isWindow() && target->parentWidget();) {
        position = target->mapToParent(position);
        target = target->parentWidget();
        if (cannotScroll(target, *wheel)) continue;
        QWheelEvent handedOn(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                             wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                             wheel->pointingDevice());
        handedOn.setTimestamp(wheel->timestamp());
        QCoreApplication::sendEvent(target, &handedOn);
        if (handedOn.isAccepted()) break;
    }
    event->accept();
    return true;
}

}  // namespace mossbridge

namespace {

// Every application of this library gets the guard the moment it exists.
void installWheelGuard() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new mossbridge::WheelGuard(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installWheelGuard)
