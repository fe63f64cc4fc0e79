#pragma once

// Fonts and symbols of the window's frame (sidebar, message bar, placeholder pages).
//
// Sizes are logical pixels. Colours come from the application palette, which the appearance settings build from
// the chosen skin, so the frame follows a skin or light/dark change without code here.

#include <string_view>

#include <QFont>
#include <QString>

namespace mossbridge::ShellStyle {

// The serif face of titles ("Noto Serif", then "DejaVu Serif").
QFont serifFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The interface face ("Inter").
QFont interfaceFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The symbol font ("Material Icons") at a size.
QFont symbolFont(int pixelSize);
// The symbol font's glyph name for a symbol name of the frame; empty when it has none.
QString symbolGlyph(std::string_view symbolName);

}  // namespace mossbridge::ShellStyle
