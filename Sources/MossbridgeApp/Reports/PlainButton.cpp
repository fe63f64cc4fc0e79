/*
 * Gives a button without a bezel its focus frame and lets Return and Enter click it, leaving other
 * keys to the base class.
 */
#include "Reports/PlainButton.h"

#include <QKeyEvent>
#include <QPainter>

#include "Appearance/FocusFrame.h"

namespace mossbridge {

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFocusFrame(painter);
}

void PlainButton::paintFocusFrame(QPainter& painter) const { FocusFrame::paint(painter, *this, rect()); }

void PlainButton::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries the keypad modifier, so that one is ignored; a held key clicks only
    // once.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace mossbridge
