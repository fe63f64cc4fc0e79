#pragma once

// A symbol of the symbol font beside a text, as a label or a button of the report screens shows it.
//
// The symbol takes the text's colour (its palette role, read while painting) and is drawn a little larger than
// the text, so it follows the skin and the light or dark appearance like the text does. A symbol name the font has
// no glyph for shows the text alone.

#include <string>
#include <string_view>

#include <QIcon>
#include <QWidget>

class QLabel;

namespace mossbridge {

// An icon that draws a symbol in the application palette's button text colour (its disabled colour for a disabled
// button), read each time the icon is drawn. A null icon when the font has no glyph for the name.
QIcon symbolIcon(std::string_view symbolName);

// The symbol, then the text on one line.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(std::string_view symbolName, const QString& text, const QFont& font, QWidget* parent = nullptr);

    // The symbol name shown; empty when none.
    const std::string& symbolName() const { return symbolName_; }
    void setSymbol(std::string_view symbolName);
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* textLabel() const { return text_; }
    // Both parts in one palette role (the secondary colour is `QPalette::PlaceholderText`).
    void setInk(QPalette::ColorRole role);

private:
    std::string symbolName_;
    QLabel* symbol_;
    QLabel* text_;
};

// The pixel size a symbol is drawn at beside text in `font`.
int symbolSizeFor(const QFont& font);

}  // namespace mossbridge
