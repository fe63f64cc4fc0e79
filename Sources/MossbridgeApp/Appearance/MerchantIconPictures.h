#pragma once

// The picture of a merchant icon: a 96 × 96 point square drawn from its descriptor, cached.
//
// What it keeps true:
//  1. Every descriptor gives a picture: the logo on white when its file loads; else the symbol in the tone colour
//     on the tone's pale tint when the symbol font has the glyph; else the initials, centred, in the tone colour
//     on the same tint. (The geometry and colours are the core's, MerchantIconArtwork.h there.)
//  2. Equal descriptors share one picture while it stays in the cache (at most 256 pictures); a dropped one is
//     drawn again, identical.
//  3. Pictures are drawn at twice their size in pixels (device pixel ratio 2), so they stay sharp when scaled
//     down into rows and up onto high-density screens.
//
// GUI thread only.

#include <QImage>

#include "Appearance/MerchantIcons.h"

namespace mossbridge::MerchantIconPictures {

QImage image(const MerchantIconDescriptor& descriptor);
// Empties the cache (tests).
void clearCache();
// Whether the symbol font draws `symbol` (false for names without a glyph or without the font).
bool canDrawSymbol(std::string_view symbol);

}  // namespace mossbridge::MerchantIconPictures
