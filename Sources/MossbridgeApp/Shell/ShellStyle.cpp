#include "Shell/ShellStyle.h"

#include <utility>

#include <QStringList>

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
    static const std::pair<std::string_view, const char*> kGlyphs[] = {
        {"square.and.arrow.down", "download"},
        {"checklist", "checklist"},
        {"list.bullet.rectangle", "receipt_long"},
        {"chart.pie", "pie_chart"},
        {"banknote", "payments"},
        {"sparkles", "auto_awesome"},
        {"slider.horizontal.3", "tune"},
        {"gearshape", "settings"},
        {"lock.shield", "shield"},
        {"exclamationmark.triangle.fill", "warning"},
        {"checkmark.circle.fill", "check_circle"},
    };
    for (const auto& [name, glyph] : kGlyphs) {
        if (name == symbolName) return QString::fromLatin1(glyph);
    }
    return {};
}

}  // namespace mossbridge::ShellStyle
