#pragma once

// The focus of a part that is made anew or deleted.
//
// Qt hands the focus of a widget that is hidden or deleted to the next widget of the Tab chain, wherever that is
// (the foot of the page), and the scroll area around it scrolls to show it: the page jumps, and the next key lands on
// a control the user never chose. A part that holds the focus and goes hands it over here instead:
//  1. A part made anew (a banner, a card, a tab's content made again for new figures) hands the focus to its
//     counterpart in the new part, drawn where the old one was drawn: the page scrolls by what the new part's height
//     moves it, as `FieldPlace` keeps it. A control that acts on a record carries the record's key and its role
//     (`setRecord`): its counterpart is the widget of the new part that carries the same key and role, wherever it
//     stands, and none when the record is not there any more; it is never found by its label or its place. Inside
//     such a control (a record's whole detail), the counterpart is the widget of the same name (its role there, set
//     in code) when the name is its alone, else, as in a part whose records carry no key (a tab's figures), the
//     widget that stands where the focused one stood (found by the class, name and accessible name of each widget on
//     the way down, the first of a kind counting as the first).
//  2. A part deleted for good hands the focus to the control the user chose to make it go (the tab bar whose tab was
//     clicked) or else to the page it is on (the content of the outermost scroll area around it, the window when
//     there is none), which keys pass over. Nothing scrolls for it. A place named that would pass the focus on by
//     itself (a group box gives it to its first control) is passed over for the widget around it. A part made anew
//     without a counterpart of the focused widget hands it to the control named, else, where no record key stood
//     around the focused widget, to the widget of the new part that stands where the nearest widget around the
//     focused one stood, in its place, when keys pass over it, else to the page.
//  3. The focus moves only while it is inside the part: a focus the user put elsewhere stays where it is.
//  4. A focus that waits beside a keyed control unavailable meanwhile (`FocusHold`) goes to that control's
//     counterpart: to it when it is available, else beside it, to come back to it once it is.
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

// `control` acts on the record `key` (an id, a backup's file), doing `role` to it ("undo", "restore", "row").
void setRecord(QWidget* control, const QString& key, const QString& role);
// The record `control` acts on, empty when it carries none.
QString recordOf(const QWidget* control);
// The widget of `part` (or `part` itself) that acts on `key` as `role`, not on its way out; null when there is none.
QWidget* findRecord(QWidget* part, const QString& key, const QString& role);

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
    // Whether the focus was inside (or waited beside) a control that carries a record's key.
    bool keyed() const { return !key_.isEmpty(); }
    // The focus still waiting goes to `counterpart`, drawn where the widget that had it was.
    bool toWidget(QWidget* counterpart);

private:
    QPointer<QWidget> waitOn_;
    QStringList path_;
    // The keyed control around the focused widget (or the one the focus waited beside), and the way down from it.
    QString key_;
    QString role_;
    QStringList inside_;
    QString innerName_;  // the name of the widget inside it that had the focus, when no other there has it
    bool held_ = false;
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
