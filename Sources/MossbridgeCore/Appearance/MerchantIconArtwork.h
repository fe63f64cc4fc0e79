#pragma once

// The look of a merchant icon, shared by every drawing of it (the application's pictures and the PDF report):
// the tone colours, the geometry of the 96-point square, and the text that keys a drawn picture.
//
// Three looks, from the descriptor (MerchantIcons.h): a logo on a white rounded square; a symbol in the tone
// colour on a pale tint of the tone; the initials in the tone colour on the same tint. The drawing code decides
// which by what actually loads: a logo whose picture is missing falls back to the symbol, a symbol the font
// lacks to the initials.

#include <string>

#include "Appearance/MerchantIcons.h"
#include "Appearance/Skins.h"

namespace mossbridge::MerchantIconArtwork {

// The square's side, its corner radius, and the insets of a logo and of a symbol, in points.
inline constexpr double kSide = 96;
inline constexpr double kCornerRadius = 19;
inline constexpr double kLogoInset = 15;     // a logo fits 66 × 66
inline constexpr double kSymbolInset = 24;   // a symbol fits 48 × 48
inline constexpr double kSymbolPointSize = 48;
inline constexpr double kInitialsPointSize = 34;  // semibold
// How much white the tinted background holds.
inline constexpr double kTintWhite = 0.88;
// A picture cache holds at most this many icons.
inline constexpr int kCacheLimit = 256;

// The colour of a tone: the symbol's and the initials' colour.
RGB color(MerchantIconDescriptor::Tone tone);
// The background behind a symbol or initials: 12 % tone on white.
RGB tint(MerchantIconDescriptor::Tone tone);
// The text that keys a drawn picture: logo|symbol|initials|tone, an absent part empty ("||JS|neutral").
std::string cacheKey(const MerchantIconDescriptor& descriptor);

}  // namespace mossbridge::MerchantIconArtwork
