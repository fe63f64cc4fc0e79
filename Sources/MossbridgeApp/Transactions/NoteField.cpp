/*
 * Keeps the field as tall as its text needs, within limits, and decides what Return does. Changes
 * of text, size, font or style lead to fitHeight, which counts wrapped lines with lineCount, turns
 * the clamped count into pixels with heightFor and fixes the height. The size hints work from the
 * stored shownLines_, so a layout is given the same height.
 */
#include "Transactions/NoteField.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>

namespace mossbridge {

NoteField::NoteField(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &NoteField::fitHeight);
    fitHeight();
}

void NoteField::setText(const QString& text) {
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

int NoteField::heightFor(int lines) const {
    const QMargins margins = contentsMargins();
    const int document = static_cast<int>(std::ceil(2 * this->document()->documentMargin()));
    return lines * fontMetrics().lineSpacing() + document + margins.top() + margins.bottom() + 2 * frameWidth() + 1;
}

int NoteField::lineCount() const {
    // Counted from the text and the width rather than read from the document's layout, which lays out only
    // what it has painted.
    const int width = std::max(1, viewport()->width() - static_cast<int>(std::ceil(2 * document()->documentMargin())));
    const QFontMetrics metrics(font());
    int lines = 0;
    for (const QString& paragraph : toPlainText().split(QLatin1Char('\n'))) {
        // An empty paragraph still takes a line: empty text splits into one empty string and
        // counts 1.
        if (paragraph.isEmpty()) {
            ++lines;
            continue;
        }
        const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 1'000'000), Qt::TextWordWrap, paragraph);
        // Wrapped text can measure slightly less than whole line spacings, so the quotient is
        // rounded: 49 pixels at a spacing of 17 is 2.88 and counts as 3.
        lines += std::max(1, static_cast<int>(std::lround(double(bounds.height()) / metrics.lineSpacing())));
    }
    return lines;
}

void NoteField::fitHeight() {
    const int wanted = std::clamp(lineCount(), 1, kMostLines);
    const int height = heightFor(wanted);
    shownLines_ = wanted;
    // setFixedHeight can bring on a resizeEvent, which calls this method again; the check ends
    // that round once the height is in place.
    if (this->height() != height || minimumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize NoteField::sizeHint() const { return {QPlainTextEdit::sizeHint().width(), heightFor(shownLines_)}; }

QSize NoteField::minimumSizeHint() const { return {QPlainTextEdit::minimumSizeHint().width(), heightFor(shownLines_)}; }

void NoteField::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && submitsOnReturn_) {
        // Only Shift is looked at, so Return with Control, for example, still submits.
        if (event->modifiers() & Qt::ShiftModifier) {
            insertPlainText(QStringLiteral("\n"));
        } else {
            emit submitted();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NoteField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void NoteField::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitHeight();
}

}  // namespace mossbridge
