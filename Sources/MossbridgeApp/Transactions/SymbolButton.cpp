/*
 * Lays out a symbol and a title as one centred group on a push button. The glyph is looked up
 * once, in the constructor; the size hint and the painting then share one symbol size and gap, so
 * the room asked for matches what is drawn.
 */
#include "Transactions/SymbolButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "Appearance/LedgerStyle.h"
#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

constexpr int kGap = 6;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

}  // namespace

SymbolButton::SymbolButton(std::string_view symbolName, const QString& title, QWidget* parent)
    : QPushButton(title, parent), glyph_(Theme::symbolText(symbolName)) {}

// QFontInfo gives the pixel size in use even when the font was set in points: a 13 pixel font
// gives a 16 pixel symbol.
int SymbolButton::symbolSize() const { return QFontInfo(font()).pixelSize() + 3; }

QSize SymbolButton::sizeHint() const {
    QSize size = QPushButton::sizeHint();
    if (!glyph_.isEmpty()) size.rwidth() += symbolSize() + kGap;
    return size;
}

void SymbolButton::paintEvent(QPaintEvent* event) {
    if (glyph_.isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the button itself; with the text left in, the title would appear twice.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    // The colour the style gives the title.
    QColor ink;
    if (AccentButtonStyle::isAccent(this)) {
        ink = isEnabled() ? Theme::onAccent() : withAlpha(Theme::secondaryText(), 0.55);
    } else {
        ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    }
    const QFontMetrics titleMetrics(font());
    const int titleWidth = titleMetrics.horizontalAdvance(text());
    const int symbol = symbolSize();
    // At width 120 with symbol 16, gap 6 and title 58, the group starts at 20 and the title at 42.
    const int left = (width() - (symbol + kGap + titleWidth)) / 2;
    painter.setPen(ink);
    painter.setFont(Theme::symbolFont(symbol));
    painter.drawText(QRect(left, 0, symbol, height()), Qt::AlignCenter, glyph_);
    painter.setFont(font());
    painter.drawText(QRect(left + symbol + kGap, 0, titleWidth + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

}  // namespace mossbridge
