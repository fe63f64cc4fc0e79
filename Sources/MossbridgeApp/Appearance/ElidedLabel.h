#pragma once

// Text written by a bank, a file or the user, shown so that it can never make its layout wider: on one line, or on
// at most a few, cut at the end of the last line with an ellipsis when the width it is given is too short.
//
// What it keeps true:
//  1. Its minimum width is a few characters, whatever the text: the layout gives it what is left beside the fixed
//     columns, dates, badges and amounts next to it, and those stay in view.
//  2. Lines break between words, and inside a word only when the word alone is wider than a line. On one line,
//     line breaks in the text read as spaces.
//  3. While the text is cut, the whole text is its tooltip; while it fits, it has none. A tooltip the caller set
//     is left alone. A label is first measured for it when it is first given a size, not at the size every widget
//     starts with.
//  4. `text()` is always the whole text; only the drawing is cut. The text is plain, never markup.
//  5. With no line limit (0) the text wraps onto as many lines as it needs and is never cut.

#include <QLabel>
#include <QStringList>

namespace mossbridge {

class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, int maximumLines = 1, QWidget* parent = nullptr);

    // Hides QLabel::setText so that the tooltip follows the text at once; a text set through a QLabel pointer is
    // drawn right too, and its tooltip follows at the next resize or paint.
    void setText(const QString& text);
    int maximumLines() const { return maximumLines_; }
    void setMaximumLines(int lines);

    // The lines drawn at the current width, the last one ending in "…" when the text is cut.
    QStringList shownLines() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maximumLines_ != 1; }
    int heightForWidth(int width) const override;

    // The lines `text` takes at `width` in `font`, at most `maximumLines` of them (0: no limit); `cut` tells
    // whether the last one was elided.
    static QStringList layOut(const QString& text, const QFont& font, int width, int maximumLines, bool* cut = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Shown {
        QString text;
        int width = -1;
        QStringList lines;
        bool cut = false;
    };
    const Shown& shown() const;
    void syncToolTip();

    int maximumLines_;
    mutable Shown shown_;
    QString managedTip_;  // the tooltip this label set itself, if any
};

}  // namespace mossbridge
