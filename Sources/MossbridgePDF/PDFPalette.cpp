/*
 * Turns a skin's name into the six print colours of a report. The name leads either to forest's
 * fixed numbers or to an accent, which is unpacked from its hex value and blended with greys.
 * Nothing is clamped: channels stay within 0 to 1 because the accents and greys do and each weight
 * lies between 0 and 1.
 */
#include "MossbridgePDF/PDFPalette.h"

#include <array>
#include <utility>

namespace mossbridge {

PDFColor PDFColor::hex(unsigned value) {
    return PDFColor{static_cast<double>((value >> 16) & 0xFFu) / 255.0,
                    static_cast<double>((value >> 8) & 0xFFu) / 255.0, static_cast<double>(value & 0xFFu) / 255.0};
}

PDFColor PDFColor::mixed(const PDFColor& other, double amount) const {
    return PDFColor{amount * red + (1 - amount) * other.red, amount * green + (1 - amount) * other.green,
                    amount * blue + (1 - amount) * other.blue};
}

PDFPalette PDFPalette::fromAccent(const PDFColor& accent) {
    const auto grey = [](double level) { return PDFColor{level, level, level}; };
    PDFPalette palette;
    palette.accent = accent;
    // The amount is the accent's weight, the rest is the grey's: over white, an accent channel of
    // 0.2 gives 0.62 × 0.2 + 0.38 × 1 = 0.504.
    palette.soft = accent.mixed(grey(1.0), 0.62);
    palette.pale = accent.mixed(grey(1.0), 0.08);
    palette.ink = accent.mixed(grey(20.0 / 255.0), 0.15);
    palette.muted = accent.mixed(grey(87.0 / 255.0), 0.2);
    palette.rule = accent.mixed(grey(204.0 / 255.0), 0.15);
    return palette;
}

PDFPalette PDFPalette::standard() {
    return PDFPalette{{0.10, 0.29, 0.21}, {0.42, 0.60, 0.44}, {0.93, 0.96, 0.93},
                      {0.09, 0.14, 0.12}, {0.34, 0.39, 0.36}, {0.78, 0.82, 0.79}};
}

std::optional<PDFPalette> PDFPalette::forSkin(std::string_view skin) {
    if (skin == "forest") return standard();
    // The light screen accents of the other skins.
    static constexpr std::array<std::pair<std::string_view, unsigned>, 5> kAccents{{
        {"sky", 0x2D64AE},
        {"slate", 0x3F4752},
        {"turquoise", 0x1D7470},
        {"bordeaux", 0xA33B4F},
        {"wisteria", 0x6352A8},
    }};
    for (const auto& [name, accent] : kAccents) {
        if (name == skin) return fromAccent(PDFColor::hex(accent));
    }
    return std::nullopt;
}

}  // namespace mossbridge
