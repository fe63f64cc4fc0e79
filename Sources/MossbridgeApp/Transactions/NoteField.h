#pragma once

// The note field of the transaction detail and the manual entry sheet: plain text that takes line breaks and
// grows from one line to four as it fills; longer text scrolls inside it.
//
// With `submitsOnReturn` on, Return (and Enter) sends `submitted` instead of breaking the line, and
// Shift+Return breaks it; with it off, Return breaks the line like any text editor. Tab always moves the focus
// on, so the field never traps the keyboard.

#include <QPlainTextEdit>

namespace mossbridge {

class NoteField : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int kMostLines = 4;

    explicit NoteField(QWidget* parent = nullptr);

    void setSubmitsOnReturn(bool submits) { submitsOnReturn_ = submits; }
    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    // The lines the field is tall enough to show now: 1 to `kMostLines`.
    int shownLines() const { return shownLines_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int heightFor(int lines) const;
    int lineCount() const;
    void fitHeight();

    bool submitsOnReturn_ = false;
    int shownLines_ = 1;
};

}  // namespace mossbridge
