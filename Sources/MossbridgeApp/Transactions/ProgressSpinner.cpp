/*
 * Animates by redrawing the whole ring from one number, step_. Showing the widget starts a timer
 * of 1000 / 12 = 83 ms, each tick moves step_ on and asks for a repaint, and hiding stops the
 * timer. step_ is kept meanwhile, so the turn resumes where it stopped.
 */
#include "Transactions/ProgressSpinner.h"

#include <algorithm>

#include <QPainter>
#include <QTimerEvent>

namespace mossbridge {

namespace {

// One turn a second, a spoke at a time.
constexpr int kStepMilliseconds = 1000 / ProgressSpinner::kSpokes;

}  // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName("In progress");
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start(kStepMilliseconds, this);
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void ProgressSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    step_ = (step_ + 1) % kSpokes;
    update();
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.45;
    const qreal thickness = std::max<qreal>(1.5, side / 9.0);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke darkest, the ones behind it fading to a quarter.
        const int behind = (step_ - i + kSpokes) % kSpokes;
        QColor color = ink;
        // With step_ at 2, spoke 5 is (2 - 5 + 12) % 12 = 9 behind and gets 1 - 0.75 * 9 / 11,
        // about 0.39 of the ink's opacity.
        color.setAlphaF(ink.alphaF() * (1.0 - 0.75 * behind / (kSpokes - 1)));
        QPen pen(color, thickness, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSpokes);
        // The round cap reaches half the thickness past the end point, so the line stops that much
        // short to stay within the radius.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2.0));
        painter.restore();
    }
}

}  // namespace mossbridge
