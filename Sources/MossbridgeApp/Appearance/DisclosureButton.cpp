/*
 * Draws a title with a chevron on top of QToolButton's own checked state, which is the single
 * record of open or closed. The sizes of the mark and the title are worked out afresh from the
 * font and the widget's height, so the size hint and the painting use the same measures. Toggling
 * repaints; a font change asks the layout for a new size.
 */
#include "Appearance/DisclosureButton.h"

#include <algorithm>
#include <cmath>

#include <QFontInfo>
#include <QKeyEvent>
#include <QPainter>

#include "Appearance/FocusFrame.h"
#include "Appearance/Theme.h"

namespace mossbridge {

DisclosureButton::DisclosureButton(const QString& text, QWidget* parent) : QToolButton(parent) {
    setText(text);
    setCheckable(true);
    setChecked(false);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // QWidget::update is overloaded; qOverload<>() picks the one without arguments.
    connect(this, &QToolButton::toggled, this, qOverload<>(&QWidget::update));
}

std::string_view DisclosureButton::chevronName() const { return isChecked() ? "chevron.down" : "chevron.right"; }

// Asked of QFontInfo because QFont::pixelSize() is -1 for a font set in points. A 13-pixel font
// gives a mark of 16.
int DisclosureButton::markSize() const { return QFontInfo(font()).pixelSize() + 3; }

QRect DisclosureButton::markRect() const {
    const int mark = markSize();
    return QRect(kPadding, (height() - mark) / 2, mark, mark);
}

// With a mark of 16 the title starts at 3 + 16 + 6 = 25 and stops 3 short of the right edge.
QRect DisclosureButton::titleRect() const { return rect().adjusted(kPadding + markSize() + kGap, 0, -kPadding, 0); }

QSize DisclosureButton::sizeHint() const {
    // Measured in the font it will be drawn in: polishing may give the button another font.
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    // Rounded up, with a pixel to spare: a width of the rounded advance may elide the title's last letters.
    const int words = static_cast<int>(std::ceil(
                          QFontMetricsF(font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, text()).width())) +
                      1;
    // The same sum as titleRect, turned round: a title 80.2 wide counts as 82, and with a mark of
    // 16 the width is 3 + 16 + 6 + 82 + 3 = 110.
    const int width = kPadding + markSize() + kGap + words + kPadding;
    const int height = std::max(markSize(), metrics.height()) + 2 * kPadding;
    return QSize(width, height);
}

QSize DisclosureButton::minimumSizeHint() const { return sizeHint(); }

void DisclosureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The Active group is named outright, so the title keeps its colour when the window loses
    // activation.
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const int mark = markSize();
    const QRect markRect = this->markRect();
    const QString glyph = Theme::symbolText(chevronName());
    painter.setPen(secondary);
    if (glyph.isEmpty()) {
        painter.setFont(font());
        painter.drawText(markRect, Qt::AlignCenter, isChecked() ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
    } else {
        painter.setFont(Theme::symbolFont(mark));
        painter.drawText(markRect, Qt::AlignCenter, glyph);
    }
    painter.setPen(ink);
    painter.setFont(font());
    const QRect words = titleRect();
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     fontMetrics().elidedText(text(), Qt::ElideRight, words.width(), Qt::TextShowMnemonic));
    FocusFrame::paint(painter, *this, rect());
}

void DisclosureButton::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that one is masked out. A held key must
    // not flip the group open and shut, so repeats go to the base class, as do other modifiers.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void DisclosureButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace mossbridge
