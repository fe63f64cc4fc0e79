#include "Shell/ShellStyle.h"

#include <utility>

#include <QStringList>

#include "Appearance/SymbolNames.h"

namespace mossbridge::ShellStyle {

QFont serifFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(QStringList() << QStringLiteral("Noto Serif") << QStringLiteral("DejaVu Serif"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont interfaceFont(int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(QStringList() << QStringLiteral("Inter") << QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont symbolFont(int pixelSize) {
    QFont font("Material Icons");
    font.setPixelSize(pixelSize);
    return font;
}

QString symbolGlyph(std::string_view symbolName) {
    // The one table of symbol names (shared with the merchant icons and the PDF).
    const auto glyph = SymbolNames::glyph(symbolName);
    if (!glyph) return {};
    return QString::fromLatin1(glyph->ligature.data(), qsizetype(glyph->ligature.size()));
}

}  // namespace mossbridge::ShellStyle
