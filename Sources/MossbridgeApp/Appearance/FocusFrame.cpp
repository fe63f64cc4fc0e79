/*
 * Describes the widget's focus state in a style option and leaves the drawing to the widget's own
 * style.
 */
#include "Appearance/FocusFrame.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace mossbridge {

void FocusFrame::paint(QPainter& painter, const QWidget& widget, const QRect& rect, const QColor& background) {
    if (!widget.hasFocus()) return;
    QStyleOptionFocusRect option;
    // This also sets the option's rectangle to the whole widget, so the caller's must follow.
    option.initFrom(&widget);
    option.rect = rect;
    option.backgroundColor = background.isValid() ? background : widget.palette().color(widget.backgroundRole());
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}

}  // namespace mossbridge
