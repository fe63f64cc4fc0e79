#pragma once

// The small merchant pictures beside the names in a report's tables.
//
// Choosing an icon (which logo, symbol, initials and tone a merchant gets) is the core's business; drawing it on
// paper is this library's. The two meet in `PDFMerchantIcon`, whose fields are those of the core's icon choice
// with the logo already turned into a picture file, and in `MerchantIconSource`, the one place a caller plugs
// its chooser in. Until the application supplies the core's catalogue, `MerchantIconSource::fallback()` chooses
// from the name, the category and the kind alone: initials on a tinted square, or a category symbol.
//
// What drawing keeps true: every icon gives a picture, never an empty square. A logo file that does not load
// falls back to the symbol, a symbol the icon font lacks to the initials.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "MossbridgePDF/PDFPalette.h"
#include "Records/Models.h"

namespace mossbridge {

class Ledger;

// The colour family of a symbol or of initials and of their background.
enum class MerchantIconTone { forest, sage, ochre, blue, terracotta, neutral };

PDFColor toneColor(MerchantIconTone tone);

struct PDFMerchantIcon {
    std::optional<std::string> logoFile;  // a PNG picture of the merchant's logo
    std::optional<std::string> symbol;    // a symbol name as the icon choice names it ("house.fill")
    std::string initials = "?";           // one or two upper-case characters, or "?"
    MerchantIconTone tone = MerchantIconTone::neutral;

    friend bool operator==(const PDFMerchantIcon&, const PDFMerchantIcon&) = default;
};

// How a report's content gets its icons: one chooser for a transaction and one for a bare name.
struct MerchantIconSource {
    std::function<PDFMerchantIcon(const LedgerTransaction&, const Ledger&)> forTransaction;
    std::function<PDFMerchantIcon(std::string_view name, const std::optional<std::string>& categoryName,
                                  TransactionKind kind)>
        forName;

    // Initials and the category symbols, with no logos.
    static MerchantIconSource fallback();
};

namespace MerchantIcons {

// One or two characters: the first character of each of the first two words of `name` (words split at anything
// that is neither a letter nor a digit), upper-cased; "?" when the name has no word.
std::string initials(std::string_view name);

// The icon font's ligature name for a symbol name, or absent when the font has no counterpart.
std::optional<std::string_view> materialName(std::string_view symbol);

}  // namespace MerchantIcons

}  // namespace mossbridge
