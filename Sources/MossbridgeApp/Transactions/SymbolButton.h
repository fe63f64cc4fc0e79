#pragma once

// A push button with a symbol of the symbol font before its title, in the title's own colour: the accent
// style's text colour on a primary button, the palette's button text otherwise, both read while painting so the
// symbol follows the skin, light or dark, and the disabled look.
//
// `text()` stays the title alone; a symbol name the font has no glyph for leaves the plain button.

#include <string>
#include <string_view>

#include <QPushButton>

namespace mossbridge {

class SymbolButton : public QPushButton {
    Q_OBJECT

public:
    SymbolButton(std::string_view symbolName, const QString& title, QWidget* parent = nullptr);

    // The glyph drawn before the title; empty when the font has none for the name.
    QString glyph() const { return glyph_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int symbolSize() const;
    QString glyph_;
};

}  // namespace mossbridge
