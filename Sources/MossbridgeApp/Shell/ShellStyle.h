#pragma once

// Symbols of the window's frame (sidebar, message bar). Its fonts are the theme's roles (Appearance/Theme.h).

#include <string_view>

#include <QString>

namespace mossbridge::ShellStyle {

// The symbol font's glyph name for a symbol name of the frame; empty when it has none.
QString symbolGlyph(std::string_view symbolName);

}  // namespace mossbridge::ShellStyle
