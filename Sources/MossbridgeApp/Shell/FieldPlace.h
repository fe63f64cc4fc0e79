#pragma once

// The field in use keeps its place on screen.
//
// While a widget inside a scroll area has the focus, the area scrolls so that the widget is drawn where it was in
// the window whenever what lies around it changes size: a row above it comes or goes, a message line or the
// window's error bar shows or hides, a box shrinks, the window is resized. The scroll lands in the same turn of the
// event loop as the layout that moved the widget, before the window paints, so nothing moves under the pointer.
//
//  1. The place is taken when the widget gets the focus, and again whenever the area scrolls by other means (the
//     wheel, the scroll bar, the keys, a scroll made to show a widget): the user's scrolling is never undone. A widget
//     handed the focus by a row that goes takes its place where the row's going leaves it (`retake`).
//  2. While the focus waits beside a control on a widget around it (`FocusHold`), the control keeps its place, so
//     the button just pressed does not move under the pointer.
//  3. Where what lies above the widget grew and the content ends too soon to scroll that far (a short page), blank
//     room is added under the content while the widget is in use, given back only as the user scrolls up through
//     it, and at once when the area is hidden. Where what lies above shrank or left and the area can't scroll back
//     that far (the page at its top), the room it had stays, blank, over the content while a widget of the area is
//     in use; what comes back above takes it again. Once the focus has left the area that room goes, the area
//     scrolling back by as much, and at once when the area is hidden. So the widget is drawn at its place whatever
//     the area's range.
//  4. The place is kept wherever the area's view still holds it. Only what takes the very room the widget is drawn
//     in (the view's edge coming past it: the window made shorter, the error bar coming over a widget at the top of
//     the view) puts it at that edge, where it can still be seen and typed in.

class QWidget;

namespace mossbridge::FieldPlace {

// Keeps the focused widget inside `part` in its place, by scrolling `part` when it is a scroll area, else the
// nearest scroll area around `part`. Lasts as long as `part`.
void keep(QWidget* part);

// The widget that has the focus in `window`, handed it by a row that goes, takes the place where the layouts waiting
// now leave it, the area scrolled where it is: it takes the row's place, and the page does not move.
void retake(QWidget* window);

// Holds the widget that has the focus in `window` where it is drawn now, by scrolling the outermost scroll area
// around it, through the layout of a change made now (a bar that shows or hides), until the window next paints.
// Nothing when the focus is in no scroll area; a place already kept stays as it is kept.
void holdFocus(QWidget* window);

// Holds the rows of every list shown in `window` (one that scrolls by the pixel) where they are drawn now, through
// the layout of a change made now (a bar that shows or hides), until the window next paints: each list scrolls by
// as much as the change moved it, as far as its range allows, so a click aimed at a row lands on it.
void holdLists(QWidget* window);

}  // namespace mossbridge::FieldPlace
