/*
 * Computes the tone colours, their pale tints and the text key of a drawn icon, without any shared
 * state.
 */
#include "Appearance/MerchantIconArtwork.h"

#include <cassert>

namespace mossbridge {

RGB MerchantIconArtwork::color(MerchantIconDescriptor::Tone tone) {
    using Tone = MerchantIconDescriptor::Tone;
    switch (tone) {
        case Tone::forest: return RGB(0.13, 0.33, 0.24);
        case Tone::sage: return RGB(0.35, 0.49, 0.40);
        case Tone::ochre: return RGB(0.57, 0.43, 0.20);
        case Tone::blue: return RGB(0.35, 0.47, 0.58);
        case Tone::terracotta: return RGB(0.61, 0.39, 0.30);
        case Tone::neutral: return RGB(0.41, 0.44, 0.42);
    }
    // With NDEBUG the assert is gone, and a value outside the enum gets the neutral colour.
    assert(false && "unknown tone");
    return RGB(0.41, 0.44, 0.42);
}

RGB MerchantIconArtwork::tint(MerchantIconDescriptor::Tone tone) {
    // Forest's red of 0.13 becomes 0.88 + 0.12 × 0.13, about 0.896.
    return RGB(1, 1, 1).mixed(color(tone), kTintWhite);
}

std::string MerchantIconArtwork::cacheKey(const MerchantIconDescriptor& descriptor) {
    std::string key = descriptor.logo.value_or("");
    // The bar is added even after an absent part, so a lone logo and a lone symbol of the same
    // text give different keys.
    key += '|';
    key += descriptor.symbol.value_or("");
    key += '|';
    key += descriptor.initials;
    key += '|';
    key += rawValue(descriptor.tone);
    return key;
}

}  // namespace mossbridge
