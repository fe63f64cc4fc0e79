#include "Transactions/NoteField.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace mossbridge {

NoteField::NoteField(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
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

void NoteField::fitHeight() {
    // The plain-text layout counts its document in lines: every wrapped line of every paragraph.
    const int lines = static_cast<int>(std::lround(document()->documentLayout()->documentSize().height()));
    const int wanted = std::clamp(lines, 1, kMostLines);
    const int height = heightFor(wanted);
    shownLines_ = wanted;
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
