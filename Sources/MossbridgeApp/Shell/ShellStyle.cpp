#include "Shell/ShellStyle.h"

#include "Appearance/SymbolNames.h"

namespace mossbridge::ShellStyle {

QString symbolGlyph(std::string_view symbolName) {
    // The one table of symbol names (shared with the merchant icons and the PDF).
    const auto glyph = SymbolNames::glyph(symbolName);
    if (!glyph) return {};
    return QString::fromLatin1(glyph->ligature.data(), qsizetype(glyph->ligature.size()));
}

}  // namespace mossbridge::ShellStyle
