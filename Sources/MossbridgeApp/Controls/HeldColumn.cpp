#include "Controls/HeldColumn.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

namespace mossbridge {

HeldColumn::HeldColumn(QScrollArea* area) : QWidget(area), area_(area) {
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, &HeldColumn::scrolled);
}

void HeldColumn::hold() {
    held_ = true;
    keep(area_->verticalScrollBar()->value());
}

void HeldColumn::letGo() {
    held_ = false;
    scrolled(area_->verticalScrollBar()->value());
}

void HeldColumn::keep(int value) {
    if (value == kept_) return;
    kept_ = value;
    updateGeometry();
    // The area reads the column's height again only when asked: nothing in the column itself changed.
    QCoreApplication::postEvent(area_, new QEvent(QEvent::LayoutRequest));
}

void HeldColumn::scrolled(int value) {
    if (held_) {
        if (value > kept_) keep(value);
        return;
    }
    if (kept_ < 0 || value >= kept_) return;
    // Scrolled up through the room kept: the column may end that much higher, which the view shows no sign of.
    keep(value + area_->viewport()->height() <= natural(width()) ? -1 : value);
}

void HeldColumn::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!held_) keep(-1);
}

int HeldColumn::keptHeight() const { return kept_ < 0 ? 0 : kept_ + area_->viewport()->height(); }

int HeldColumn::natural(int width) const {
    if (layout() && layout()->hasHeightForWidth()) return QWidget::heightForWidth(width);
    return QWidget::minimumSizeHint().height();
}

QSize HeldColumn::sizeHint() const {
    const QSize own = QWidget::sizeHint();
    return {own.width(), std::max(own.height(), keptHeight())};
}

QSize HeldColumn::minimumSizeHint() const {
    const QSize own = QWidget::minimumSizeHint();
    return {own.width(), std::max(own.height(), keptHeight())};
}

int HeldColumn::heightForWidth(int width) const {
    const int own = QWidget::heightForWidth(width);
    return own < 0 ? own : std::max(own, keptHeight());
}

}  // namespace mossbridge
