/*
 * Puts a ready-made shadow image under a widget and then draws the widget's own pixels over it.
 * draw() compares the widget's rounded size and the device pixel ratio with those of the kept
 * pixmap, and has makeShadow() render a new one when either differs. Colour, blur, offset and
 * radius are set at construction, so they need no place in that comparison.
 */
#include "Appearance/SoftShadow.h"

#include <QPaintDevice>
#include <QPainter>

namespace mossbridge {

SoftShadow::SoftShadow(QColor color, int blur, QPointF offset, qreal radius, QObject* parent)
    : QGraphicsEffect(parent), color_(color), blur_(blur), offset_(offset), radius_(radius) {}

QRectF SoftShadow::boundingRectFor(const QRectF& rect) const {
    // With blur 12 and offset (0, 4), a 100 × 40 widget at the origin gives a rectangle from (-12,
    // -8) to (112, 56).
    return rect.united(rect.translated(offset_).adjusted(-blur_, -blur_, blur_, blur_));
}

void SoftShadow::draw(QPainter* painter) {
    const QRectF shape = sourceBoundingRect(Qt::LogicalCoordinates);
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (!shape.isEmpty()) {
        const QSize size = shape.size().toSize();
        if (size != shadowFor_ || scale != shadowScale_) {
            shadow_ = makeShadow(size, scale);
            shadowFor_ = size;
            shadowScale_ = scale;
        }
        painter->drawPixmap(shape.topLeft() + offset_ - QPointF(blur_, blur_), shadow_);
    }
    drawSource(painter);
}

QPixmap SoftShadow::makeShadow(QSize size, qreal scale) const {
    const QSize whole = size + QSize(2 * blur_, 2 * blur_);
    QPixmap pixmap(whole * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF shape(QPointF(blur_, blur_), QSizeF(size));
    // Layers from the widest in: where they overlap, near the shape, the shadow is darkest.
    constexpr int kLayers = 8;
    QColor shade = color_;
    // Overlapping layers compound: alpha 0.4 gives 0.05 each, about 0.34 where all eight overlap.
    shade.setAlphaF(color_.alphaF() / kLayers);
    painter.setBrush(shade);
    for (int layer = kLayers; layer >= 1; --layer) {
        const qreal reach = blur_ * layer / qreal(kLayers) / 2;
        const QRectF spread = shape.adjusted(-reach, -reach, reach, reach);
        if (radius_ > 0) {
            painter.drawRoundedRect(spread, radius_ + reach, radius_ + reach);
        } else {
            painter.drawRect(spread);
        }
    }
    return pixmap;
}

}  // namespace mossbridge
