#include "Controls/TabOrder.h"

#include <vector>

#include <QWidget>

namespace mossbridge {

namespace {

// The part's Tab stops in chain order. Most of the part's widgets follow it in the chain, but one made after the
// part was placed (a field a card adds later) sits at the end of the window's chain: the whole chain is read. A
// stop inside another stop (a picker's field) moves with it.
std::vector<QWidget*> stopsOf(QWidget* part) {
    std::vector<QWidget*> stops;
    if (part->focusPolicy() != Qt::NoFocus) stops.push_back(part);
    for (QWidget* widget = part->nextInFocusChain(); widget != part; widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() == Qt::NoFocus || !part->isAncestorOf(widget)) continue;
        if (!stops.empty() && stops.back()->isAncestorOf(widget)) continue;
        stops.push_back(widget);
    }
    return stops;
}

}  // namespace

QWidget* TabOrder::placeAfter(QWidget* anchor, QWidget* part) {
    QWidget* previous = anchor;
    for (QWidget* stop : stopsOf(part)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    return previous;
}

QWidget* TabOrder::lastStop(QWidget* part, QWidget* otherwise) {
    const std::vector<QWidget*> stops = stopsOf(part);
    return stops.empty() ? otherwise : stops.back();
}

}  // namespace mossbridge
