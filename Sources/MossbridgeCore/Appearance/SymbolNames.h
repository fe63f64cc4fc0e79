#pragma once

// The one table from the symbol names the system uses (the names of the Mac's symbol set, as "house.fill") to the
// glyphs of the Material Icons font, which draws them here: on screen through Qt and in the PDF through pango.
//
// A name without a row has no symbol; every caller then falls back as it would without the symbol (merchant
// icons to their initials, labels to their text). Each row carries both the glyph's ligature name and its code
// point, so a text engine may draw either; they name the same glyph of the font.

#include <optional>
#include <span>
#include <string_view>

namespace mossbridge::SymbolNames {

// The font family that holds the glyphs.
inline constexpr std::string_view kFontFamily = "Material Icons";

struct Glyph {
    std::string_view symbol;    // "house.fill"
    std::string_view ligature;  // "home"
    char32_t codePoint;         // U+E88A
};

// The glyph for a symbol name, or absent when the table has none.
std::optional<Glyph> glyph(std::string_view symbolName);
// Every row of the table, sorted by symbol name.
std::span<const Glyph> all();

}  // namespace mossbridge::SymbolNames
