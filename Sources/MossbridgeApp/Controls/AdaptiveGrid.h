#pragma once

// A grid whose number of columns follows its width: as many columns as fit at the column floor or more, the
// width shared out evenly between them, the cells placed row by row in order. The floor is `minimumColumnWidth`, or
// the widest minimum width of a shown cell when that is more, so no cell is ever squeezed under what it needs. Used
// for the Overview's figure tiles, and for the people cards and the category chips, which keep one widget per
// record id (`KeyedCells`), so a save elsewhere keeps a chip's open rename field and its focus.
//
// What it keeps true:
//  1. `columnsFor(width)` is at least 1; a width of n columns is n × floor + (n − 1) × spacing.
//  2. The layout reports its height for a width, so a scrolling page grows and shrinks with the rows; its minimum
//     height is its tallest cell, never its height stacked one to a column.
//  3. `KeyedCells` (a `KeyedRows` over this layout) keeps a cell whose id stays, makes cells for new ids, removes the
//     rest, and places them in the order given.

#include <vector>

#include <QLayout>
#include <QWidget>

#include "Controls/KeyedRows.h"

namespace mossbridge {

class AdaptiveGridLayout : public QLayout {
    Q_OBJECT

public:
    AdaptiveGridLayout(int minimumColumnWidth, int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    int minimumColumnWidth() const { return minimumColumnWidth_; }
    // The narrowest a column gets: the minimum column width, or the widest minimum width of a shown cell.
    int columnFloor() const;
    int columnsFor(int width) const;
    // The number of columns at the layout's current width.
    int columnCount() const { return columnsFor(contentsRect().width()); }

    // Places `widget` at `index` among the cells (at the end when out of range); a widget already in the grid moves.
    void insertWidget(int index, QWidget* widget);
    int indexOfWidget(const QWidget* widget) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    int minimumColumnWidth_;
    int horizontal_;
    int vertical_;
    std::vector<QLayoutItem*> items_;
};

// Cells of an `AdaptiveGridLayout` kept by record id.
template <class Cell>
using KeyedCells = KeyedRows<Cell, AdaptiveGridLayout>;

}  // namespace mossbridge
