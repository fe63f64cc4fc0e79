#pragma once

// The print colours of a PDF report: six sRGB colours taken from the user's skin.
//
// The application owns the skins; this library keeps only the numbers a report needs, so the renderer works
// from a palette value and never from the screen's colours. What it keeps true:
//  1. Every channel lies in 0 to 1 (sRGB, full opacity).
//  2. Forest has its own print colours; every other skin's six colours are mixed from its light screen accent
//     with fixed greys, so a new skin needs only its accent.

#include <optional>
#include <string_view>

namespace mossbridge {

struct PDFColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    // 0xRRGGBB, each byte divided by 255.
    static PDFColor hex(unsigned value);
    // amount × this + (1 − amount) × other, channel by channel; the amount is not clamped.
    PDFColor mixed(const PDFColor& other, double amount) const;

    friend bool operator==(const PDFColor&, const PDFColor&) = default;
};

struct PDFPalette {
    PDFColor accent;  // headings, cover title, charts, the header
    PDFColor soft;    // bars and the ring's secondary colours
    PDFColor pale;    // table header bands, tiles, bar tracks
    PDFColor ink;     // body text
    PDFColor muted;   // notes, captions, footer
    PDFColor rule;    // hairlines

    // The print colours of a skin by its stored name ("forest", "sky", "slate", "turquoise", "bordeaux",
    // "wisteria"; exact text). Absent for any other name.
    static std::optional<PDFPalette> forSkin(std::string_view skin);
    // The same for a skin whose light screen accent is `accent` (every skin but forest).
    static PDFPalette fromAccent(const PDFColor& accent);
    // Forest, the standard skin.
    static PDFPalette standard();

    friend bool operator==(const PDFPalette&, const PDFPalette&) = default;
};

}  // namespace mossbridge
