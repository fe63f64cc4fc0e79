#pragma once

// The message bar over the top of the detail pane: the runtime's error text in a red bar and its status text in an
// accent bar, the error bar on top, each with a "Dismiss" button.
//
// The bar only shows the runtime's two texts and clears them when dismissed; any part of the application sets
// them. The error stays until dismissed or replaced; the status text is cleared by the window five seconds after
// it was set (see MainWindow).

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace mossbridge {

class LedgerRuntime;

// One bar: a symbol, the text (wrapping as needed) and "Dismiss".
class MessageBar : public QWidget {
    Q_OBJECT

public:
    MessageBar(bool isError, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    bool isError() const { return isError_; }
    QPushButton* dismissButton() const { return dismiss_; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshSymbolColor();

    bool isError_;
    QLabel* symbol_;
    QLabel* label_;
    QPushButton* dismiss_;
};

// The column of both bars, sized to its content and laid over the top of the detail pane.
class MessageBarColumn : public QWidget {
    Q_OBJECT

public:
    MessageBarColumn(LedgerRuntime& runtime, QWidget* parent = nullptr);
    MessageBar* errorBar() const { return errorBar_; }
    MessageBar* statusBar() const { return statusBar_; }
    // Whether either bar shows.
    bool hasMessages() const;

signals:
    void contentChanged();

private:
    void refresh();

    LedgerRuntime& runtime_;
    MessageBar* errorBar_;
    MessageBar* statusBar_;
};

}  // namespace mossbridge
