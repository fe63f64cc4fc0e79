#pragma once

// A page's column of boxes, some of whose lines wrap: the least it asks for is all it shows at the width it is laid
// out at.
//
// What it keeps true:
//  1. Laid out at a width, its minimum height is its height for that width: a page around it grows to hold a new
//     row in the same turn as the layout that adds it (nothing is squeezed for a moment, and a field kept in its
//     place finds the room it scrolls to), and ends where its content ends. What each wrapped line asks for alone
//     (one line) would squeeze the boxes; what each asks for at a narrower width would leave the page scrolling on
//     past its end.
//  2. Before it is first laid out, and across a new width until the next turn of the event loop, it asks what a
//     vertical box layout asks for.

#include <QVBoxLayout>

namespace mossbridge {

class FittedColumn : public QVBoxLayout {
public:
    explicit FittedColumn(QWidget* parent = nullptr) : QVBoxLayout(parent) {}

    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int width_ = 0;
};

}  // namespace mossbridge
