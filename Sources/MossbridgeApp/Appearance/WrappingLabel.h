#pragma once

// Text that wraps onto as many lines as it needs (or onto at most a few), drawn by QLabel itself so that it can
// be made selectable, and that never sets the width of its layout.
//
// What it keeps true:
//  1. Its minimum width is a few characters rather than its longest word: a word too long for the width it is
//     given (a bank's run of codes without a space, a pasted address) is cut off at the edge instead of widening
//     the page; selecting the text still copies it whole.
//  2. With a line limit the label is never taller than that many lines, its text set from the top.
//  3. While any of the text is out of sight (a word cut at the edge, lines past the limit) the whole text is its
//     tooltip; while all of it shows, it has none. A tooltip the caller set is left alone. A label is first
//     measured for it when it is first given a size, not at the size every widget starts with.
//  4. Without word wrap it is an ordinary one-line label.
//  5. Its height for a width is measured once per text, font and width: a column of many labels is laid out
//     again without shaping every text again.
//  6. Once given a width, the least height it asks for (`minimumSizeHint`) is all its lines at that width, within
//     its line limit: a layout short of room (a row beside a button, a box squeezed by its column) never cuts them.
//     Before it is first given a size it asks for one line; a new width that takes more lines or fewer asks its
//     layout again.

#include <array>

#include <QLabel>

namespace mossbridge {

class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Hides QLabel::setText so that the tooltip follows the text at once.
    void setText(const QString& text);
    int maximumLines() const { return maximumLines_; }
    // 0: no limit.
    void setMaximumLines(int lines);
    // True when some of the text is out of sight at the current width.
    bool isClipped() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A width asked for and the height found for it. The last few are kept: a layout asks for the width it gives
    // and for the one it would like.
    struct Measured {
        int width = -1;
        int height = 0;
    };
    // What else the height depends on beside the text, the font and the contents margins.
    struct Shape {
        bool wordWrap = true;
        Qt::TextFormat format = Qt::AutoText;
        int margin = 0;
        int indent = -1;
        bool operator==(const Shape&) const = default;
    };
    int mostHeight() const;
    void syncToolTip();
    Shape shape() const;
    // Drops what was measured for another text, shape or font.
    void forgetStaleMeasures() const;
    void forgetMeasures() const;

    int maximumLines_ = 0;
    mutable std::array<Measured, 4> measured_;
    mutable QString measuredText_;
    mutable Shape measuredShape_;
    // The room the text needs, wrapped at `neededAt_` pixels; -1: not measured.
    mutable int neededAt_ = -1;
    mutable QSize needed_;
    QString managedTip_;  // the tooltip this label set itself, if any
};

}  // namespace mossbridge
