/*
 * Arranges cards in one row, or in a stack when the width is too small for their minimums. One
 * routine, place, does both the measuring and the moving, so the height reported for a width is
 * the height the cards then take. It works on the items that are not empty, and chooses between
 * row and stack by comparing the width with rowWidth, both without margins.
 */
#include "Reports/FittingRow.h"

#include <algorithm>

#include <QWidget>
#include <QWidgetItem>

namespace mossbridge {

namespace {

int heightAt(QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

FittingRowLayout::FittingRowLayout(int spacing, QWidget* parent) : QLayout(parent), spacing_(std::max(0, spacing)) {
    setContentsMargins(0, 0, 0, 0);
}

// Only the layout items are owned here; deleting a QWidgetItem leaves its widget to the widget's
// parent.
FittingRowLayout::~FittingRowLayout() {
    for (const auto& entry : entries_) delete entry.item;
}

void FittingRowLayout::addWidget(QWidget* widget, int rowMinimum) {
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget), std::max(0, rowMinimum)});
    invalidate();
}

void FittingRowLayout::addItem(QLayoutItem* item) {
    // An item added this way has no row minimum, so only its own minimum width counts.
    entries_.push_back({item, 0});
    invalidate();
}

QLayoutItem* FittingRowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* FittingRowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    invalidate();
    return item;
}

std::vector<FittingRowLayout::Entry> FittingRowLayout::shown() const {
    std::vector<Entry> list;
    for (const auto& entry : entries_) {
        // A hidden widget's item counts as empty, so it takes neither width nor a gap.
        if (!entry.item->isEmpty()) list.push_back(entry);
    }
    return list;
}

int FittingRowLayout::rowWidth() const {
    const auto cards = shown();
    if (cards.empty()) return 0;
    int width = spacing_ * static_cast<int>(cards.size() - 1);
    for (const auto& entry : cards) width += std::max(entry.rowMinimum, entry.item->minimumSize().width());
    return width;
}

int FittingRowLayout::place(const QRect& rect, bool apply) const {
    const auto cards = shown();
    if (cards.empty()) return 0;
    if (rect.width() < rowWidth()) {
        int y = rect.top();
        for (const auto& entry : cards) {
            const int height = heightAt(entry.item, rect.width());
            if (apply) entry.item->setGeometry(QRect(rect.left(), y, rect.width(), height));
            y += height + spacing_;
        }
        // Takes back the gap added after the last card: heights 100 and 80 with spacing 16 bring y
        // to 212 and return 196.
        return y - spacing_ - rect.top();
    }
    // Share the width evenly; a card whose minimum is above its share keeps its minimum and the others share the
    // rest, until every share covers its card.
    const int n = static_cast<int>(cards.size());
    std::vector<int> widths(cards.size(), 0);
    std::vector<bool> fixed(cards.size(), false);
    int left = rect.width() - spacing_ * (n - 1);
    int open = n;
    // For 600 pixels and minimums 300, 100 and 100, the first share is 200, so the first card is
    // fixed at 300; the next share is 150 and covers the other two. A repeated pass has fixed at
    // least one more card, so the loop ends, and the test on open prevents a division by zero.
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        const int share = left / open;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            const int minimum = std::max(cards[i].rowMinimum, cards[i].item->minimumSize().width());
            if (!fixed[i] && minimum > share) {
                fixed[i] = true;
                widths[i] = minimum;
                left -= minimum;
                --open;
                changed = true;
            }
        }
    }
    // Dividing what remains afresh for each card loses no pixel to rounding: 100 over three cards
    // gives 33, 33 and 34.
    int remaining = left;
    for (std::size_t i = 0; i < cards.size() && open > 0; ++i) {
        if (fixed[i]) continue;
        widths[i] = remaining / open;
        remaining -= widths[i];
        --open;
    }
    int height = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) height = std::max(height, heightAt(cards[i].item, widths[i]));
    if (apply) {
        int x = rect.left();
        for (std::size_t i = 0; i < cards.size(); ++i) {
            cards[i].item->setGeometry(QRect(x, rect.top(), widths[i], height));
            x += widths[i] + spacing_;
        }
    }
    return height;
}

int FittingRowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return place(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top() + margins.bottom();
}

QSize FittingRowLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = rowWidth() + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize FittingRowLayout::minimumSize() const {
    // As narrow as the widest card needs stacked; as low as the cards need side by side.
    const QMargins margins = contentsMargins();
    int width = 0;
    for (const auto& entry : shown()) width = std::max(width, entry.item->minimumSize().width());
    // heightForWidth takes the margins off again, leaving exactly rowWidth, which is just enough
    // for place to choose the row.
    const int row = rowWidth() + margins.left() + margins.right();
    return QSize(width + margins.left() + margins.right(), heightForWidth(row));
}

void FittingRowLayout::setGeometry(const QRect& rect) {
    // The base class stores the rectangle that contentsRect is worked out from, so it has to run
    // first.
    QLayout::setGeometry(rect);
    place(contentsRect(), true);
}

}  // namespace mossbridge
