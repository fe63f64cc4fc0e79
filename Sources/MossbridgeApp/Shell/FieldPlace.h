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
//     handed the focus by a row that goes takes its place where the row's going leaves it (`retake`). The page
//     itself (the area's content), where the focus of a part that went waits, is kept so too: the area stays
//     scrolled where it was as the part goes, room kept under the content where it now ends too soon.
//  2. While the focus waits beside a control on a widget around it (`FocusHold`), the control keeps its place, so
//     the button just pressed does not move under the pointer. While the focus is outside the page (on a control of
//     the window's error bar as the bar changes), the page keeps its place through the change (`holdFocus`).
//     What the program itself changes in a page, no write of the user's (a line that becomes a progress line, an
//     answer that comes in), moves the widget with the focus no more than any other change: a field, a switch, a
//     button or the row the focus waits on keeps its place. Only a page whose focus is elsewhere (the sidebar, a bar
//     of the window) holds the part that changes where it is drawn, and all above it (`holdPart`).
//  3. Where what lies above the widget grew and the content ends too soon to scroll that far (a short page), blank
//     room is added under the content; where what lies above shrank or left and the area can't scroll back that far
//     (the page at its top), the room it had stays, blank, over the content, and what comes back above takes it
//     again. So the widget is drawn at its place whatever the area's range.
//  4. Room kept goes only where its going moves nothing in view: at once when the area is hidden (its page left), and
//     where it lies out of view (the user scrolled past it), the area scrolling back by as much. A change of focus
//     alone moves nothing: the focus leaving the widget, the area or the window leaves a blank band in view where it
//     is, for as long as the user stays on the page. The room is never more than what left or grew around the widget.
//  5. The place is kept wherever the area's view still holds it. Only what takes the very room the widget is drawn
//     in (the view's edge coming past it: the window made shorter, the error bar coming over a widget within its
//     height of the view's top) puts it at that edge, where it can still be seen and typed in; once that room is
//     given back (the bar dismissed) the widget is at its place again.
//  6. A widget hidden with its page is kept again from where it shows once the page shows again.
//  7. A key typed into the widget takes its place where it is drawn then: the user types there, so what the key
//     makes go (an error under it that took the room it is drawn in) leaves it where it is.
//  8. A message line that speaks of the widget (`showWith`) comes into view with it as it shows: the area scrolls the
//     least that shows it, never so far that the widget leaves the view, and that is the widget's place from then on.
//
// Every scroll area that scrolls up and down keeps its fields so from the moment it first shows (`keepEverywhere`,
// installed with the application object and again as the main window is made), in whatever window it shows (the
// main window, a sheet, a pane floating on its own): a page, a pane or a sheet takes it by being made. An area
// inside another keeps its fields first, within its own range, and the area around it makes up what is left; the
// room is the outer page's, or the inner area's own where the area around it has nothing to scroll (a sheet whose
// fields fill it). Only an area that keeps its fields by a rule of its own, or whose window does, says so
// (`kKeepsItself`) and is left to it.

class QScrollArea;
class QWidget;

namespace mossbridge::FieldPlace {

// A property that, true on a scroll area or its window, leaves the area's fields to a keeper of its own.
inline constexpr const char* kKeepsItself = "fieldPlaceKeepsItself";

// Keeps the focused widget inside `part` in its place, by scrolling `part` when it is a scroll area, else the
// nearest scroll area around `part` (unless that area keeps its fields itself). Lasts as long as `part`; a second
// call for the same `part` does nothing.
void keep(QWidget* part);

// Every scroll area of the application that scrolls up and down is kept (`keep`) from when it first shows. Once for
// the application's life; further calls do nothing.
void keepEverywhere();

// `message` (a line shown or hidden as `field` is typed in) speaks of `field`: as it shows while `field` is kept, it
// comes into view with it (point 8). Lasts as long as both.
void showWith(QWidget* field, QWidget* message);

// The widget that has the focus in `window`, handed it by a row that goes, takes the place where the layouts waiting
// now leave it, the area scrolled where it is: it takes the row's place, and the page does not move.
void retake(QWidget* window);

// The room `area` keeps goes now, the area scrolling back by what went over its content: for a page about to scroll on
// purpose (an outcome brought into view), which then ends at its content. Nothing while a widget of it is kept, but
// for the page itself, whose place is then where the area ends.
void dropRoom(QScrollArea* area);

// The widget `focus`, which has the focus, takes over the place of a widget it replaces: it is drawn `y` from the top
// of its window from now on, the area scrolled (and room kept, point 3) for it at once.
void placeAt(QWidget* focus, int y);

// Holds the widget that has the focus in `window` where it is drawn now, by scrolling the outermost scroll area
// around it, through the layout of a change made now (a bar that shows or hides), until the window next paints; a
// place already kept stays as it is kept. Every page of the window the focus is not in (the outermost scroll areas
// that scroll up and down, but for those inside `changing`, the part that changes) is held so too, whatever has the
// focus (a control of the change itself, the sidebar): its content stays where it is drawn, blank room kept over it
// where the page is at its top (point 3), as its own keeper keeps it.
void holdFocus(QWidget* window, const QWidget* changing = nullptr);

// A change made now inside `part`, a part of a page, that is not a write of the user's (a line that becomes a progress
// line, an answer that comes in): while the focus is not on the page (on the sidebar, a bar of the window, nowhere),
// through the change's layout, until the window next paints, the page keeps `part` drawn where it is, and what lies
// above it with it. Nothing is held while the focus is on the page, whatever widget has it (a field, a switch, a
// button, a row it waits on beside a control): that widget keeps its place, as through any change around it. One part
// per window is held at a time.
void holdPart(QWidget* part);

// Holds the rows of every list shown in `window` (one that scrolls by the pixel) where they are drawn now, through
// the layout of a change made now (a bar that shows or hides), until the window next paints: each list scrolls by
// exactly as much as the change moved it, so a click aimed at a row lands on it. Where its rows end too soon for that
// (a list at its top as the bar above it goes, a short list as the bar comes), blank room is kept over its first row
// or under its last, as a page's is (point 3), until the list scrolls back over it or is hidden.
void holdLists(QWidget* window);

}  // namespace mossbridge::FieldPlace
