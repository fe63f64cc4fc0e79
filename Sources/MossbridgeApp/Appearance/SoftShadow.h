#pragma once

// A soft shadow under a widget whose surface is a filled rectangle, square or rounded (the error bar, the floating
// detail panel).
//
// What it keeps true:
//  1. The shadow is the widget's shape shaded in layers that fade outward over `blur` pixels' reach, offset by
//     `offset`; it is made once for each size of the widget (and pixel ratio) and kept, so a paint of the widget costs
//     one copy of the kept shadow. Qt's drop shadow renders the widget into an image and blurs it at every paint,
//     milliseconds each time on a wide widget, over and over while its fields are typed in.
//  2. The widget itself is painted as it would be without the effect, straight onto the window.

#include <QColor>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointF>

namespace mossbridge {

class SoftShadow : public QGraphicsEffect {
public:
    // `radius`: the corners' radius of the widget's shape (0 for a square one).
    SoftShadow(QColor color, int blur, QPointF offset, qreal radius, QObject* parent = nullptr);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPixmap makeShadow(QSize size, qreal scale) const;

    QColor color_;
    int blur_;
    QPointF offset_;
    qreal radius_;
    QPixmap shadow_;
    QSize shadowFor_;
    qreal shadowScale_ = 0;
};

}  // namespace mossbridge
