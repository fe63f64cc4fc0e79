/*
 * Lays out cells in equal columns, with one routine, `place`, doing both the measuring and the
 * moving. `heightForWidth` runs it without applying anything and `setGeometry` runs it to move the
 * cells, so the height reported and the rows drawn follow the same arithmetic. Column widths are
 * worked out afresh from the items on each pass, and empty items, such as hidden widgets, take no
 * cell.
 */
#include "Controls/AdaptiveGrid.h"

#include <algorithm>

#include <QWidgetItem>

namespace mossbridge {

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int horizontalSpacing, int verticalSpacing,
                                       QWidget* parent)
    : QLayout(parent),
      minimumColumnWidth_(std::max(1, minimumColumnWidth)),
      horizontal_(std::max(0, horizontalSpacing)),
      vertical_(std::max(0, verticalSpacing)) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // Deletes the items only; a `QWidgetItem` does not own its widget, which stays with its
    // parent.
    for (QLayoutItem* item : items_) delete item;
}

int AdaptiveGridLayout::columnFloor() const {
    int floor = minimumColumnWidth_;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) floor = std::max(floor, item->minimumSize().width());
    }
    return floor;
}

int AdaptiveGridLayout::columnsFor(int width) const {
    // The extra spacing makes up for n columns having only n − 1 gaps: with a floor of 200 and
    // spacing 10, a width of 620 gives 630 / 210 = 3 columns, 619 gives 2.
    return std::max(1, (width + horizontal_) / (columnFloor() + horizontal_));
}

void AdaptiveGridLayout::insertWidget(int index, QWidget* widget) {
    // Taken out before the position is worked out, so `index` counts the cells without it: moving
    // A in A B C to 2 gives B C A.
    if (const int at = indexOfWidget(widget); at >= 0) delete takeAt(at);
    addChildWidget(widget);
    auto* item = new QWidgetItem(widget);
    const auto position = (index < 0 || index > count()) ? items_.end() : items_.begin() + index;
    items_.insert(position, item);
    invalidate();
}

int AdaptiveGridLayout::indexOfWidget(const QWidget* widget) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->widget() == widget) return static_cast<int>(i);
    }
    return -1;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// The caller owns the item returned.
QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return place(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top() + margins.bottom();
}

QSize AdaptiveGridLayout::sizeHint() const {
    const int width = 3 * columnFloor() + 2 * horizontal_;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const {
    // Its height comes from its width (`heightForWidth`); the least it asks for alone is its tallest cell, as a
    // wrapped label asks for one line. Stacked one to a column as at its narrowest, it would hold its page at that
    // height at every width.
    const QMargins margins = contentsMargins();
    int tallest = 0;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) tallest = std::max(tallest, item->minimumSize().height());
    }
    return QSize(columnFloor() + margins.left() + margins.right(), tallest + margins.top() + margins.bottom());
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    // Stores the rectangle that `contentsRect` reads next, so it has to come first.
    QLayout::setGeometry(rect);
    place(contentsRect(), true);
}

int AdaptiveGridLayout::place(const QRect& rect, bool apply) const {
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.push_back(item);
    }
    if (shown.empty()) return 0;
    const int columns = columnsFor(rect.width());
    // Rounds down, so a few pixels may stay free at the right. Narrower than the floor, the single
    // column keeps the floor and runs past the edge.
    const int cellWidth = std::max(columnFloor(), (rect.width() - (columns - 1) * horizontal_) / columns);
    int y = rect.top();
    for (std::size_t start = 0; start < shown.size(); start += static_cast<std::size_t>(columns)) {
        const std::size_t end = std::min(shown.size(), start + static_cast<std::size_t>(columns));
        int rowHeight = 0;
        for (std::size_t i = start; i < end; ++i) {
            QLayoutItem* item = shown[i];
            // Measured at the final cell width, since wrapped text gets taller as its cell
            // narrows.
            const int height = item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        if (apply) {
            for (std::size_t i = start; i < end; ++i) {
                const int column = static_cast<int>(i - start);
                shown[i]->setGeometry(
                    QRect(rect.left() + column * (cellWidth + horizontal_), y, cellWidth, rowHeight));
            }
        }
        y += rowHeight + vertical_;
    }
    // Takes off the gap added after the last row; the early return for no cells keeps this from
    // going negative.
    return y - vertical_ - rect.top();
}

}  // namespace mossbridge
