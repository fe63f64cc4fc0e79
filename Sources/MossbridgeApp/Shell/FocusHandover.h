#pragma once

// The focus of a part that is made anew or deleted.
//
// Qt hands the focus of a widget that is hidden or deleted to the next widget of the Tab chain, wherever that is
// (the foot of the page), and the scroll area around it scrolls to show it: the page jumps, and the next key lands on
// a control the user never chose. A part that holds the focus and goes hands it over here instead:
//  1. A part made anew (a banner, a card, a tab's content made again for new figures) hands the focus to its
//     counterpart in the new part, the widget that stands where the focused one stood (found by the class, name and
//     accessible name of each widget on the way down from the part, the first of a kind counting as the first),
//     drawn where the old one was drawn: the page scrolls by what the new part's height moves it, as `FieldPlace` keeps it.
//  2. A part deleted for good hands the focus to the control the user chose to make it go (the tab bar whose tab was
//     clicked) or else to the page it is on (the content of the outermost scroll area around it, the window when
//     there is none), which keys pass over. Nothing scrolls for it. A part made anew without a counterpart of the
//     focused widget hands it to the control named, else to the widget of the new part that stands where the nearest
//     widget around the focused one stood, in its place, when keys pass over it, else to the page.
//  3. The focus moves only while it is inside the part: a focus the user put elsewhere stays where it is.
//
//     FocusHandover::Handover handover(oldCard);       // the focus, if in the old card, waits on the page
//     … oldCard->hide(); oldCard->deleteLater(); newCard made and shown …
//     handover.to(newCard);                             // and goes to its counterpart, in its place
//
// or, when both parts are there at once, `replace(oldCard, newCard)`; for a part that only goes, `remove(part)`.

#include <QPointer>
#include <QStringList>

class QWidget;

namespace mossbridge::FocusHandover {

// Where the focus of a part that goes waits when no control is named: the content of the outermost scroll area
// around `part`, else its window.
QWidget* pageOf(const QWidget* part);

class Handover {
public:
    // When the focus is inside `part` (or on it), it goes now to `waitOn` (the page of `part` when none), without
    // scrolling anything; which widget had it and where it was drawn are kept for `to`.
    explicit Handover(QWidget* part, QWidget* waitOn = nullptr);

    // Whether the focus was inside the part and still waits where it was put.
    bool waits() const;
    // Whether the focus was inside the part when the handover was made.
    bool hadFocus() const { return had_; }

    // The focus still waiting goes to the counterpart in `made` of the widget that had it, drawn where that one was.
    // Returns whether it went; it stays where it waits when `made` has no counterpart.
    bool to(QWidget* made);
    // The focus still waiting goes to `counterpart`, drawn where the widget that had it was.
    bool toWidget(QWidget* counterpart);

private:
    QPointer<QWidget> waitOn_;
    QStringList path_;
    int drawnAt_ = 0;
    bool had_ = false;
};

// `old` gives way to `made`, both there now: a focus inside `old` goes straight to its counterpart in `made`, in its
// place (else as point 2 says); then `old` is hidden and deleted later.
void replace(QWidget* old, QWidget* made, QWidget* waitOn = nullptr);

// `part` goes: a focus inside it goes to `waitOn` or its page, nothing scrolling; then it is hidden and deleted later.
void remove(QWidget* part, QWidget* waitOn = nullptr);

// Hands a focus inside `part` to `waitOn` or its page without deleting anything (a part about to be hidden).
void release(QWidget* part, QWidget* waitOn = nullptr);

}  // namespace mossbridge::FocusHandover
