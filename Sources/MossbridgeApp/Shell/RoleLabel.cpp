/*
 * Draws a label's text, and a badge's background, in a colour looked up at each paint.
 * `QLabel::paintEvent` is not called, so markup in the text shows as typed.
 */
#include "Shell/RoleLabel.h"

#include <QPainter>
#include <QPainterPath>

namespace mossbridge {

RoleLabel::RoleLabel(const QString& text, QPalette::ColorRole role, QWidget* parent, bool tinted)
    : QLabel(text, parent), role_(role), tinted_(tinted) {}

void RoleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = textColor();
    if (tinted_) {
        QColor fill = color;
        fill.setAlphaF(0.15f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(shape, fill);
    }
    painter.setPen(color);
    painter.setFont(font());
    // Alignment and wrapping are handed over by hand, since `QLabel` no longer does the drawing.
    const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    painter.drawText(contentsRect(), flags, text());
}

}  // namespace mossbridge
