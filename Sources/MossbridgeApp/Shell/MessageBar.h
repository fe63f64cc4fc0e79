#pragma once

// The window's two messages: the runtime's error text in a red bar with a warning sign at the top of the detail
// pane, and its status text (a confirmation) in an accent bar with a tick in the status strip at the foot of the
// detail pane, each with a "Dismiss" button.
//
// The bars only show the runtime's two texts and clear them when dismissed; any part of the application sets
// them. Whatever the error text holds is shown in the error bar, never as a status. The error stays until
// dismissed or replaced; the status text is cleared by the window five seconds after it was set (see MainWindow),
// which never touches the error text.
//
// Where each takes its room:
//  1. The error bar takes its own room at the top of the detail pane while it shows, so the screen below starts
//     under it and none of its controls is covered. Its text wraps at the bar's width, each sentence on a line of
//     its own, and is shown whole up to `kMostLines` lines; a longer one scrolls inside the bar, so the page keeps
//     its room and no line is cut off. While the bar comes, goes or changes height, a field of the screen that has
//     the focus keeps its place on screen: the screen's scroll area makes up for the room taken or given back
//     (`FieldPlace::holdFocus`), as far as its range allows; the rows of a list of the screen stay where they are
//     drawn the same way, the list scrolling by as much (`FieldPlace::holdLists`), where it can scroll.
//  2. "Dismiss" takes the focus from the keyboard only: clicked, it leaves the focus where it is, so the field in use
//     stays in use and goes back to its place as the bar goes. Reached with Tab and pressed, it hands the focus back
//     to the widget that had it before, where it is drawn then, before the bar goes: the field stays where the bar
//     put it, rather than the focus going on to whatever the Tab chain holds next and the page being left to move
//     with the view's top.
//  3. The status strip is always there and always as tall: a confirmation comes and goes inside it, so nothing of
//     the screen moves when one shows or fades. Its text is one line, cut with "…" when the strip is too narrow
//     (the whole text is then its tooltip). A waiting notice ("Saving…" while the window waits to close) shows
//     there without "Dismiss": it goes by itself when the work it announces starts.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>


namespace mossbridge {

class LedgerRuntime;

// One bar: a symbol, the text and "Dismiss".
class MessageBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMostLines = 6;

    MessageBar(bool isError, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    bool isError() const { return isError_; }
    QPushButton* dismissButton() const { return dismiss_; }
    QLabel* textLabel() const { return label_; }
    // The symbol before the text: the warning sign of an error, the tick of a status.
    QLabel* symbol() const { return symbol_; }
    // Holds the error bar's text; it scrolls when the text is longer than `kMostLines` lines. Null for the status
    // bar, whose one line never scrolls.
    QScrollArea* textArea() const { return textArea_; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshSymbolColor();
    // Before the bar goes: the focus on "Dismiss" goes back to the widget it came from.
    void giveFocusBack();

    bool isError_;
    QLabel* symbol_;
    QScrollArea* textArea_ = nullptr;
    QLabel* label_;
    QPushButton* dismiss_;
    // The widget that had the focus before "Dismiss" took it.
    QPointer<QWidget> focusBefore_;
};

// Both bars: the error bar in this column (sized to its content, hidden while no error shows) and the status bar
// in its strip, which the window places at the foot of the detail pane.
class MessageBarColumn : public QWidget {
    Q_OBJECT

public:
    // The status strip is made beside the column, in `parent`.
    MessageBarColumn(LedgerRuntime& runtime, QWidget* parent = nullptr);
    MessageBar* errorBar() const { return errorBar_; }
    MessageBar* statusBar() const { return statusBar_; }
    // Always shown, always as tall as the status bar needs; the status bar shows in it while there is a status.
    QWidget* statusStrip() const { return statusStrip_; }
    // Whether either bar shows.
    bool hasMessages() const;

private:
    void refresh();

    LedgerRuntime& runtime_;
    MessageBar* errorBar_;
    MessageBar* statusBar_;
    QWidget* statusStrip_;
    // Holds a focus on the status bar's "Dismiss" while the button is away.
};

}  // namespace mossbridge
