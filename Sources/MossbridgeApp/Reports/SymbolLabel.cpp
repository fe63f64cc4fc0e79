/*
 * Draws symbols from the symbol font in two forms: an icon whose engine paints the glyph on
 * demand, and a widget that sets a glyph label before a text label. Both look the name up through
 * the theme and take an empty result to mean no symbol, giving a null icon or a hidden label.
 */
#include "Reports/SymbolLabel.h"

#include <algorithm>

#include <QFontInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

class SymbolIconEngine : public QIconEngine {
public:
    explicit SymbolIconEngine(QString glyph) : glyph_(std::move(glyph)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QGuiApplication::palette();
        const QColor ink =
            palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        painter->save();
        painter->setPen(ink);
        // The shorter side sets the size, so a 24 by 16 rectangle gets a 16 pixel glyph.
        painter->setFont(Theme::symbolFont(std::min(rect.width(), rect.height())));
        painter->drawText(rect, Qt::AlignCenter, glyph_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap picture(size);
        // A new pixmap's pixels are undefined and paint() draws only the glyph, so the background
        // must be cleared first.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return picture;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(glyph_); }
    QString key() const override { return QStringLiteral("MossbridgeSymbol"); }

private:
    QString glyph_;
};

}  // namespace

QIcon symbolIcon(std::string_view symbolName) {
    const QString glyph = Theme::symbolText(symbolName);
    if (glyph.isEmpty()) return {};
    // The icon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(glyph));
}

// QFontInfo gives pixels even for a font set in points, where the font's own pixelSize() is -1. A
// 13 pixel text gets a 16 pixel symbol.
int symbolSizeFor(const QFont& font) { return QFontInfo(font).pixelSize() + 3; }

SymbolLabel::SymbolLabel(std::string_view symbolName, const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), symbol_(new QLabel(this)), text_(new QLabel(text, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    symbol_->setObjectName(QStringLiteral("symbol"));
    symbol_->setFont(Theme::symbolFont(symbolSizeFor(font)));
    symbol_->setAlignment(Qt::AlignCenter);
    text_->setFont(font);
    text_->setTextFormat(Qt::PlainText);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setSymbol(symbolName);
}

void SymbolLabel::setSymbol(std::string_view symbolName) {
    const QString glyph = Theme::symbolText(symbolName);
    symbolName_ = glyph.isEmpty() ? std::string() : std::string(symbolName);
    symbol_->setText(glyph);
    // A hidden label takes no room in the row, so the text then starts at the left edge.
    symbol_->setVisible(!glyph.isEmpty());
}

void SymbolLabel::setInk(QPalette::ColorRole role) {
    symbol_->setForegroundRole(role);
    text_->setForegroundRole(role);
}

}  // namespace mossbridge
