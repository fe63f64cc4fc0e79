#pragma once

// Cards that stand side by side when the width allows each its row minimum, and one under the other otherwise.
//
// What it keeps true:
//  1. Side by side, every card is at least its row minimum wide (and its own minimum width), the rest of the width
//     shared so the cards are as equal as those minimums allow, and all take the height of the tallest.
//  2. Stacked, every card takes the whole width and its own height, `spacing` apart; the row minimums no longer
//     count, so the layout is never wider than its narrowest card needs.
//  3. It reports its height for a width, so a scrolling page grows by the stacked cards' height and shrinks again.

#include <vector>

#include <QLayout>

namespace mossbridge {

class FittingRowLayout : public QLayout {
    Q_OBJECT

public:
    explicit FittingRowLayout(int spacing, QWidget* parent = nullptr);
    ~FittingRowLayout() override;

    // Adds `widget`, at least `rowMinimum` wide while the cards stand side by side.
    void addWidget(QWidget* widget, int rowMinimum);
    using QLayout::addWidget;
    // The narrowest width at which the cards stand side by side.
    int rowWidth() const;
    // Whether the cards stand side by side now.
    bool isRow() const { return contentsRect().width() >= rowWidth(); }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(entries_.size()); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        int rowMinimum;
    };
    std::vector<Entry> shown() const;
    // Lays the cards out in `rect` (only measures unless `apply`); returns the height used.
    int place(const QRect& rect, bool apply) const;

    int spacing_;
    std::vector<Entry> entries_;
};

}  // namespace mossbridge
