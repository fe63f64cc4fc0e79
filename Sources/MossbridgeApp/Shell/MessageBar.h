#pragma once

// The message bar at the top of the detail pane: the runtime's error text in a red bar with a warning sign and its
// status text in an accent bar with a tick, the error bar on top, each with a "Dismiss" button.
//
// The bar only shows the runtime's two texts and clears them when dismissed; any part of the application sets
// them. Whatever the error text holds is shown in the error bar, never as a status. The error stays until
// dismissed or replaced; the status text is cleared by the window five seconds after it was set (see MainWindow),
// which never touches the error text. The column takes its own room in the detail pane's layout, so the screen
// below starts under it and none of its controls is covered.
//
// A text wraps at the bar's width and is shown whole up to `kMostLines` lines (several failures' sentences in one
// error text); a longer one scrolls inside the bar, so the page keeps its room and no line is cut off.

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace mossbridge {

class LedgerRuntime;

// One bar: a symbol, the text (wrapping as needed) and "Dismiss".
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
    // Holds the text; it scrolls when the text is longer than `kMostLines` lines.
    QScrollArea* textArea() const { return textArea_; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshSymbolColor();

    bool isError_;
    QLabel* symbol_;
    QScrollArea* textArea_;
    QLabel* label_;
    QPushButton* dismiss_;
};

// The column of both bars, sized to its content, hidden while neither shows.
class MessageBarColumn : public QWidget {
    Q_OBJECT

public:
    MessageBarColumn(LedgerRuntime& runtime, QWidget* parent = nullptr);
    MessageBar* errorBar() const { return errorBar_; }
    MessageBar* statusBar() const { return statusBar_; }
    // Whether either bar shows.
    bool hasMessages() const;

private:
    void refresh();

    LedgerRuntime& runtime_;
    MessageBar* errorBar_;
    MessageBar* statusBar_;
};

}  // namespace mossbridge
