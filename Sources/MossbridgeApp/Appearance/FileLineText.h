#pragma once

// Text as a bank's file held it (a row of a CSV with its running balance at the end, a description with a run of
// codes), shown whole and selectable. Unlike a label, whose lines break only between words, it breaks inside a
// word that is wider than a line, so a row without a space is read to its last character.
//
// What it keeps true:
//  1. Every character is in sight: lines break between words, and inside a word only when the word alone is wider
//     than a line. Its height for a width is exactly what the text takes at that width, never a scroll.
//  2. Its minimum width is a few characters, whatever the text: it never makes its layout wider.
//  3. It reads as a label: no frame, no background, no scroll bars, outside the focus chain, and the wheel scrolls
//     the page around it (never zooms it); its text is drawn in the palette colour of `textRole` (the window text
//     unless told), following the appearance.
//  4. `text()` is the text as given; selecting it with the mouse and copying gives it unchanged. Plain text only,
//     never markup.

#include <QTextEdit>

namespace mossbridge {

class FileLineText : public QTextEdit {
    Q_OBJECT

public:
    explicit FileLineText(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setTextRole(QPalette::ColorRole role);
    // The lines the text takes at the current width.
    int lineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The text's height laid out `width` pixels wide in the current font.
    int textHeight(int width) const;

    QString text_;
    QPalette::ColorRole textRole_ = QPalette::WindowText;
    mutable int measuredWidth_ = -1;
    mutable int measuredHeight_ = 0;
};

}  // namespace mossbridge
