#include "Appearance/FileLineText.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QWheelEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "Appearance/LiveInk.h"

namespace mossbridge {

FileLineText::FileLineText(const QString& text, QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As a selectable label: chosen with the mouse, passed over by the keyboard.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A text field draws in the text colour; this one takes the colour of the labels around it.
    setInk(this, [this] { return palette().color(textRole_); }, QPalette::Text);
    setText(text);
}

void FileLineText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setPlainText(text);
    measuredWidth_ = -1;
    updateGeometry();
}

void FileLineText::setTextRole(QPalette::ColorRole role) {
    textRole_ = role;
    setInk(this, [this] { return palette().color(textRole_); }, QPalette::Text);
}

int FileLineText::lineCount() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (const QTextLayout* layout = block.layout()) lines += layout->lineCount();
    }
    return lines;
}

int FileLineText::textHeight(int width) const {
    // Laid out apart, as the field's own document is at the width it has now.
    QTextDocument measure;
    measure.setDefaultFont(document()->defaultFont());
    measure.setDefaultTextOption(document()->defaultTextOption());
    measure.setDocumentMargin(document()->documentMargin());
    measure.setPlainText(text_);
    measure.setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(measure.size().height()));
}

int FileLineText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    if (measuredWidth_ != width) {
        measuredWidth_ = width;
        measuredHeight_ = textHeight(width - margins.left() - margins.right());
    }
    return measuredHeight_ + margins.top() + margins.bottom();
}

QSize FileLineText::sizeHint() const {
    const QMargins margins = contentsMargins();
    // The text on one line, up to a short line's width as a wrapped label asks for: the layout gives it the width
    // it has and asks for the height at that width, and a long row never makes a pane want to be wider.
    const QFontMetrics metrics(document()->defaultFont());
    const int oneLine = std::min(metrics.horizontalAdvance(text_) + 1, metrics.averageCharWidth() * 40);
    const int width = oneLine + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize FileLineText::minimumSizeHint() const {
    const QFontMetrics metrics(document()->defaultFont());
    const QMargins margins = contentsMargins();
    const int few = std::min(metrics.averageCharWidth() * 8, metrics.horizontalAdvance(text_) + 1);
    return {few + margins.left() + margins.right(), metrics.height() + margins.top() + margins.bottom()};
}

void FileLineText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measuredWidth_ = -1;
        updateGeometry();
    }
}

void FileLineText::wheelEvent(QWheelEvent* event) {
    // Nothing to scroll here: the page around it takes the wheel.
    event->ignore();
}

}  // namespace mossbridge
