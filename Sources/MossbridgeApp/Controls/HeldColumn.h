#pragma once

// The scrolled content of a page or a form that keeps where it is scrolled while a field in it is typed in.
//
// What it keeps true:
//  1. Held, the column is never shorter than the place it is scrolled to plus the height of the view it shows in:
//     what shrinks in it (a list filtered, a box beside the view giving it its room, a message going) leaves blank
//     room at its end rather than let it end above where it is scrolled, so nothing in the view moves.
//  2. Let go, it gives that room back only as the user scrolls up through it, so the page never jumps under the
//     pointer (a click that left the field lands where it was aimed); scrolled to its end from then on, it ends
//     where its content ends. Hidden, it gives the room back at once.
//  3. Room kept is blank room after the column's own last item: the column's layout ends in a stretch.
//  4. Held, it follows the view down: scrolled further than where it was held, it keeps that place instead.

#include <QWidget>

class QScrollArea;

namespace mossbridge {

class HeldColumn : public QWidget {
    Q_OBJECT

public:
    // The column shown in `area` (the caller sets it as the area's widget, resizable).
    explicit HeldColumn(QScrollArea* area);

    // Keeps the column at least down to where it is scrolled now, at whatever height its view takes, until let go.
    void hold();
    // Gives the room kept back as the user scrolls up through it.
    void letGo();
    // How far down the column is kept, in its own pixels; 0 when nothing is kept.
    int keptHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void scrolled(int value);
    int natural(int width) const;
    void keep(int value);

    QScrollArea* area_;
    // The scroll value the column reaches down to (with its view's height); negative: none.
    int kept_ = -1;
    bool held_ = false;
};

}  // namespace mossbridge
