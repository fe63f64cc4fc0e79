/*
 * Flows child items into rows at their hinted sizes. The static functions do the arithmetic and
 * touch no widget: rows() breaks a list of sizes into rows, and sizeThatFits() and placements()
 * both measure what it returns, so the height promised for a width matches the rectangles set
 * later. The overrides feed them from idealSizes(), whose list runs parallel to items_, so an
 * index in a row is also an index into items_. Contents margins are taken off before the
 * arithmetic and added back after it.
 */
#include "Controls/WrappingFilterLayout.h"

#include <algorithm>

#include <QWidget>

namespace mossbridge {

std::vector<WrappingFilterLayout::Row> WrappingFilterLayout::rows(const std::vector<QSize>& sizes, int spacing,
                                                                  std::optional<int> width) {
    std::vector<Row> result;
    Row current;
    long long x = 0;
    for (int index = 0; index < int(sizes.size()); ++index) {
        const QSize size = sizes[std::size_t(index)];
        // Skipped before the row is touched, so it adds no spacing and breaks no row. The index
        // still advances, so later items keep their own position.
        if (size.width() <= 0 || size.height() <= 0) continue;
        // With spacing 8 and width 100, widths 50, 40 and 30 break after the second: 50 + 8 + 40 =
        // 98 fits, 98 + 8 + 30 = 136 does not. The sum is done in long long, so large widths
        // cannot overflow it.
        if (!current.empty() && width && x + spacing + size.width() > *width) {
            result.push_back(std::move(current));
            current = {};
            x = 0;
        }
        x = current.empty() ? size.width() : x + spacing + size.width();
        current.push_back({index, size});
    }
    if (!current.empty()) result.push_back(std::move(current));
    return result;
}

QSize WrappingFilterLayout::sizeThatFits(const std::vector<QSize>& sizes, int spacing, std::optional<int> width) {
    const auto broken = rows(sizes, spacing, width);
    int widest = 0;
    int height = 0;
    for (const Row& row : broken) {
        int rowWidth = 0;
        int rowHeight = 0;
        for (const Item& item : row) {
            rowWidth += item.size.width();
            rowHeight = std::max(rowHeight, item.size.height());
        }
        // A row holds at least one item, so the number of gaps is never negative.
        rowWidth += spacing * (int(row.size()) - 1);
        widest = std::max(widest, rowWidth);
        height += rowHeight;
    }
    // Without the check an empty list would come out one spacing below zero.
    if (!broken.empty()) height += spacing * (int(broken.size()) - 1);
    return {width ? *width : widest, height};
}

std::vector<std::pair<int, QRect>> WrappingFilterLayout::placements(const std::vector<QSize>& sizes, int spacing,
                                                                    const QRect& bounds) {
    std::vector<std::pair<int, QRect>> placed;
    int y = bounds.top();
    for (const Row& row : rows(sizes, spacing, bounds.width())) {
        int h = 0;
        for (const Item& item : row) h = std::max(h, item.size.height());
        int x = bounds.left();
        for (const Item& item : row) {
            // A 20 high item in a 30 high row starts 5 below the row's top.
            const int top = y + (h - item.size.height()) / 2;
            placed.emplace_back(item.index, QRect(QPoint(x, top), item.size));
            x += item.size.width() + spacing;
        }
        y += h + spacing;
    }
    return placed;
}

WrappingFilterLayout::WrappingFilterLayout(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items. takeAt(0) shortens the list each time and returns null once it is
// empty, which ends the loop.
WrappingFilterLayout::~WrappingFilterLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingFilterLayout::addItem(QLayoutItem* item) { items_.append(item); }
int WrappingFilterLayout::count() const { return int(items_.size()); }
QLayoutItem* WrappingFilterLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}
QLayoutItem* WrappingFilterLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void WrappingFilterLayout::setSpacing(int spacing) {
    spacing_ = spacing;
    invalidate();
}

std::vector<QSize> WrappingFilterLayout::idealSizes() const {
    std::vector<QSize> sizes;
    sizes.reserve(std::size_t(items_.size()));
    // A hidden item still gets an entry, an invalid size that rows() skips; leaving it out would
    // shift the indices of the items after it.
    for (QLayoutItem* item : items_) sizes.push_back(item->isEmpty() ? QSize() : item->sizeHint());
    return sizes;
}

int WrappingFilterLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return sizeThatFits(idealSizes(), spacing_, inner).height() + margins.top() + margins.bottom();
}

QSize WrappingFilterLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    return sizeThatFits(idealSizes(), spacing_, std::nullopt) + QSize(margins.left() + margins.right(),
                                                                        margins.top() + margins.bottom());
}

QSize WrappingFilterLayout::minimumSize() const {
    // As narrow as the widest single widget, which always gets a row of its own.
    QSize smallest;
    for (const QSize& size : idealSizes())
        if (size.width() > 0 && size.height() > 0) smallest = smallest.expandedTo(size);
    const QMargins margins = contentsMargins();
    return smallest + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrappingFilterLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const std::vector<QSize> sizes = idealSizes();
    // Remembers which items placements() returned, since it leaves out those without a size.
    std::vector<bool> placed(sizes.size(), false);
    for (const auto& [index, area] : placements(sizes, spacing_, inner)) {
        items_.at(index)->setGeometry(area);
        placed[std::size_t(index)] = true;
    }
    // What takes no place is given no room.
    for (std::size_t i = 0; i < placed.size(); ++i)
        if (!placed[i]) items_.at(qsizetype(i))->setGeometry(QRect(inner.topLeft(), QSize(0, 0)));
}

}  // namespace mossbridge
