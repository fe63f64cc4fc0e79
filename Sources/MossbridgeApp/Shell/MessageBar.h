#pragma once

// The window's two messages: the runtime's error text in a red bar with a warning sign at the top of the detail
// pane, and its status text (a confirmation) in an accent bar with a tick in the status strip at the foot of the
// detail pane, each with a "Dismiss" button.
//
// The bars only show the runtime's two texts and clear them when dismissed (the error text line by line); any part of
// the application sets them. Whatever the error text holds is shown in the error bar, never as a status. Each line of
// the error stays until dismissed or over; the status text is cleared by the window five seconds after it was set (see
// MainWindow), which never touches the error text.
//
// Where each takes its room:
//  1. The error bar takes its own room at the top of the detail pane while it shows, so the screen below starts under
//     it and none of its controls is covered. Its text wraps at the bar's width, each sentence on a line of its own,
//     and is shown whole as long as the screen below keeps its least height (`MessageBarColumn::kLeastPageLines` lines
//     of the bar's text); only a text too long for that scrolls inside the bar, whole rows of it in sight, so the page
//     stays usable and no line is cut off. The room follows the window's height: a taller window shows more of the text
//     without scrolling. The bar takes its new height before the window next paints, and its text is never held at
//     another height (the room kept for a field in use is a page's, never the bar's): every line that stays is drawn
//     whole in every frame, however its neighbours went. While the bar comes, goes or changes height, a field of the
//     screen that has the focus keeps its place on screen: the screen's scroll area makes up for the room taken or
//     given back (`FieldPlace::holdFocus`), as far as its range allows; so does the screen's page itself while the
//     focus is elsewhere (on a "Dismiss" of the bar, in the sidebar), room kept blank over it where it is at its top;
//     the rows of a list of the screen stay where they are drawn the same way, the list scrolling by as much
//     (`FieldPlace::holdLists`), blank room kept over or under its rows where they end too soon.
//  2. Each line of the error text (the runtime's `errorLines`: the failures that read alike share one) is dismissed
//     on its own, and dismissing it takes away exactly the failures it showed. One line shows as one text beside one
//     "Dismiss"; two or more each make a row of their own, the line's text beside its own "Dismiss" (whose accessible
//     description is the line), the rows in the bar's one scrolling text, which shows every row, or as many whole
//     rows as its room holds. `dismissButton()` is the first line's.
//  3. "Dismiss" takes the focus from the keyboard only: clicked, it leaves the focus where it is, so the field in use
//     stays in use and goes back to its place as the bar goes. Reached with Tab and pressed, it hands the focus back
//     to the widget that had it before, where it is drawn then, before the bar goes: the field stays where the bar
//     put it, rather than the focus going on to whatever the Tab chain holds next and the page being left to move
//     with the view's top. Of a line dismissed while others stay, the focus goes to the next line's "Dismiss" (the
//     one before when it was the last), and it hands the focus back as above once the last line goes. A line that
//     goes by itself while its "Dismiss" has the focus does the same; a line that stays keeps the focus on its
//     "Dismiss" as the bar changes between one line and rows.
//  4. The status strip is always there and always as tall: a confirmation comes and goes inside it, so nothing of
//     the screen moves when one shows or fades. Its text is one line, cut with "…" when the strip is too narrow
//     (the whole text is then its tooltip). A waiting notice ("Saving…" while the window waits to close) shows
//     there without "Dismiss": it goes by itself when the work it announces starts.

#include <functional>
#include <limits>
#include <vector>

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "Runtime/LedgerRuntime.h"


namespace mossbridge {

// The error bar's text: as tall as its lines up to the bar's room, scrolling beyond it (see MessageBar.cpp).
class MessageTextArea : public QAbstractScrollArea {
    Q_OBJECT

public:
    // `wanted`: the height the text asks for at a width, and whether it is more than the area shows.
    MessageTextArea(QWidget* content, QLabel* ruler, std::function<int(int, bool*)> wanted, QWidget* parent);

    // The text: the one line's, or the rows.
    QWidget* widget() const { return content_; }
    bool hasHeightForWidth() const override { return true; }
    // The height of the text's lines at `width`, wrapped, each of its sentences starting a line; none for no text.
    // The layouts ask for it several times as the bar comes, each time laying the whole text out again: the last
    // answer is kept for its text, font and width.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Any width will do: the text wraps.
    QSize minimumSizeHint() const override;

    // The text changed: the height is asked again.
    void forget() { asked_ = false; }
    // The window's splitter does not pass a height for the width down, so the area asks for the height its text
    // needs at the width it was given, whenever that width, the text or the font changes.
    void fitHeight();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lays the text at the view's width and its own height, scrolled where the bar stands.
    void placeText();
    // Scrolls `part` of the text whole into sight.
    void showWhole(QWidget* part);

    QWidget* content_;
    QLabel* ruler_;
    std::function<int(int, bool*)> wanted_;
    mutable bool asked_ = false;
    mutable bool scrolls_ = false;
    mutable int askedWidth_ = -1;
    mutable QFont askedFont_;
    mutable int answered_ = 0;
};

// One bar: a symbol, the text and "Dismiss".
class MessageBar : public QWidget {
    Q_OBJECT

public:
    // A line of the error bar: what tells it from the others, and its text.
    struct Line {
        QString key;
        QString text;
        bool operator==(const Line&) const = default;
    };

    MessageBar(bool isError, QWidget* parent = nullptr);
    // The status bar's text, or the error bar's as one line.
    void setText(const QString& text);
    // The error bar's lines, in order (see 2 in the header).
    void setLines(const std::vector<Line>& lines);
    // The most height the error bar's text may take before it scrolls; none set, it never scrolls. The bar's text
    // always shows at least its first line.
    void setTextRoom(int height);
    int textRoom() const { return textRoom_; }
    // The whole text, its lines joined by line breaks.
    QString text() const;
    bool isError() const { return isError_; }
    // The first line's "Dismiss".
    QPushButton* dismissButton() const;
    // Each line's "Dismiss", in the lines' order; none while nothing shows.
    std::vector<QPushButton*> lineDismissButtons() const;
    // Each line's text, in the lines' order.
    std::vector<QLabel*> lineLabels() const;
    // The text of one line; hidden while the error bar shows rows.
    QLabel* textLabel() const { return label_; }
    // The symbol before the text: the warning sign of an error, the tick of a status.
    QLabel* symbol() const { return symbol_; }
    // Holds the error bar's text; it scrolls when the text is taller than its room (`setTextRoom`). Null for the
    // status bar, whose one line never scrolls.
    MessageTextArea* textArea() const { return textArea_; }

signals:
    // The status bar's "Dismiss" was pressed.
    void dismissed();
    // The "Dismiss" of the error bar's line `key` was pressed.
    void lineDismissed(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A line of its own, shown while the error bar has two or more.
    struct Row {
        QString key;
        QWidget* row;
        QLabel* label;
        QPushButton* dismiss;
    };

    void refreshSymbolColor();
    // Before the bar goes: the focus on a "Dismiss" goes back to the widget it came from.
    void giveFocusBack();
    // The "Dismiss" of the line shown `at`.
    QPushButton* buttonAt(std::size_t at) const;
    void press(QPushButton* button);
    Row makeRow(const Line& line);
    // The height the error bar's text asks for at `width`: every line, or as many whole rows (whole lines of a single
    // text) as its room holds. `scrolls`: whether there is more than that.
    int wantedTextHeight(int width, bool* scrolls) const;
    void textChanged();

    bool isError_;
    QLabel* symbol_;
    MessageTextArea* textArea_ = nullptr;
    // In the text area: the one line's text, or the rows.
    QWidget* lines_ = nullptr;
    QLabel* label_;
    QPushButton* dismiss_;
    std::vector<Line> shown_;
    std::vector<Row> rows_;
    int textRoom_ = std::numeric_limits<int>::max();
    // The widget that had the focus before "Dismiss" took it.
    QPointer<QWidget> focusBefore_;
};

// Both bars: the error bar in this column (sized to its content, hidden while no error shows) and the status bar
// in its strip, which the window places at the foot of the detail pane.
class MessageBarColumn : public QWidget {
    Q_OBJECT

public:
    // The screen beside the column keeps at least this many lines of the bar's text in height: the error bar grows
    // into the rest of its parent's height (less the status strip) before it scrolls.
    static constexpr int kLeastPageLines = 24;

    // The status strip is made beside the column, in `parent`, whose height the column shares with a screen.
    MessageBarColumn(LedgerRuntime& runtime, QWidget* parent = nullptr);
    MessageBar* errorBar() const { return errorBar_; }
    MessageBar* statusBar() const { return statusBar_; }
    // Always shown, always as tall as the status bar needs; the status bar shows in it while there is a status.
    QWidget* statusStrip() const { return statusStrip_; }
    // Whether either bar shows.
    bool hasMessages() const;
    // The least height the screen beside the column keeps while the error bar shows.
    int leastPageHeight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    // Tells the error bar the room its text has in the parent's height now.
    void fitRoom();

    LedgerRuntime& runtime_;
    // The error lines as the bar shows them: what a line's "Dismiss" takes away.
    std::vector<LedgerRuntime::ErrorLine> shownLines_;
    MessageBar* errorBar_;
    MessageBar* statusBar_;
    QWidget* statusStrip_;
};

}  // namespace mossbridge
