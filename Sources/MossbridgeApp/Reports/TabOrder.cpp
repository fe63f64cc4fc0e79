#include "Reports/TabOrder.h"

#include <vector>

#include <QWidget>

namespace mossbridge {

void TabOrder::placeAfter(QWidget* anchor, QWidget* part) {
    // The part's widgets follow it in the chain. A stop inside another stop (a picker's field) moves with it.
    std::vector<QWidget*> stops;
    if (part->focusPolicy() != Qt::NoFocus) stops.push_back(part);
    for (QWidget* widget = part->nextInFocusChain(); widget != part && part->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        if (!stops.empty() && stops.back()->isAncestorOf(widget)) continue;
        stops.push_back(widget);
    }
    QWidget* previous = anchor;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

}  // namespace mossbridge
