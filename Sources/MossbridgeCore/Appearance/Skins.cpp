#include "Appearance/Skins.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace mossbridge {

RGB RGB::mixed(const RGB& other, double amount) const {
    const auto mix = [amount](double self, double that) { return amount * self + (1 - amount) * that; };
    return RGB(mix(red, other.red), mix(green, other.green), mix(blue, other.blue));
}

double RGB::relativeLuminance() const {
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double RGB::contrast(const RGB& a, const RGB& b) {
    const double la = a.relativeLuminance();
    const double lb = b.relativeLuminance();
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RGB SkinPalette::spending() const { return accent.mixed(window, Skins::spendingStrength); }

namespace {

struct SkinRow {
    Skin skin;
    std::string_view displayName;
    std::string_view tagline;
    SkinPalette light;
    SkinPalette dark;
    IconColors icon;
};

constexpr SkinPalette palette(std::uint32_t accent, std::uint32_t onAccent, std::uint32_t window,
                              std::uint32_t surface, std::uint32_t sidebar, std::uint32_t selection) {
    return SkinPalette{RGB::hex(accent),  RGB::hex(onAccent), RGB::hex(window),
                       RGB::hex(surface), RGB::hex(sidebar),  RGB::hex(selection)};
}

constexpr IconColors icon(std::uint32_t top, std::uint32_t bottom, std::uint32_t stripe) {
    return IconColors{RGB::hex(top), RGB::hex(bottom), RGB::hex(stripe)};
}

// In the order of `EnumTraits<Skin>::kCases`.
constexpr std::array<SkinRow, 6> kSkins{{
    {Skin::forest, "Forest", "Mossbridge green",
     palette(0x21543D, 0xFFFFFF, 0xFAF7F0, 0xFEFDF7, 0xEDE8DE, 0x21543D),
     palette(0xA8DEBA, 0x0B2117, 0x141F1C, 0x1C2924, 0x0F1A17, 0x21543D),
     IconColors{RGB(0.08, 0.27, 0.22), RGB(0.05, 0.19, 0.16), RGB(0.72, 0.87, 0.77)}},
    {Skin::sky, "Sky", "Midnight blue",
     palette(0x2D64AE, 0xFFFFFF, 0xEEF3FA, 0xFBFCFE, 0xE3EAF5, 0x2D64AE),
     palette(0x86B5F4, 0x06142B, 0x08101D, 0x0F1A2C, 0x060C17, 0x2D64AE), icon(0x183D70, 0x0E284B, 0xA9CBF7)},
    {Skin::slate, "Slate", "Charcoal and silver",
     palette(0x3F4752, 0xFFFFFF, 0xF1F1EF, 0xFBFBFA, 0xE4E4E1, 0x4A525E),
     palette(0xC9CED6, 0x16191D, 0x1B1D20, 0x25282C, 0x141618, 0x4A525E), icon(0x3B4048, 0x23262B, 0xD3D8DF)},
    {Skin::turquoise, "Turquoise", "Deep teal",
     palette(0x1D7470, 0xFFFFFF, 0xEDF5F4, 0xFAFDFC, 0xE1EDEB, 0x1D7470),
     palette(0x5FD0C8, 0x04201F, 0x081416, 0x0F2023, 0x061012, 0x1D7470), icon(0x12494B, 0x0B3133, 0x8EE3DC)},
    {Skin::bordeaux, "Bordeaux", "Wine red",
     palette(0xA33B4F, 0xFFFFFF, 0xF7F0F1, 0xFDFAFA, 0xEEE3E5, 0xA33B4F),
     palette(0xE8909F, 0x2A0A10, 0x160B0E, 0x211216, 0x10080A, 0xA33B4F), icon(0x5C1F2B, 0x3F131C, 0xF2B3BE)},
    {Skin::wisteria, "Wisteria", "Soft violet",
     palette(0x6352A8, 0xFFFFFF, 0xF3F1F9, 0xFCFBFE, 0xE8E5F3, 0x6352A8),
     palette(0xB9A6F2, 0x130C2E, 0x110F1D, 0x1A1729, 0x0C0A16, 0x6352A8), icon(0x3B3068, 0x282049, 0xD3C6F7)},
}};

const SkinRow& row(Skin skin) {
    const SkinRow& found = kSkins[static_cast<std::size_t>(skin)];
    assert(found.skin == skin);
    return found;
}

}  // namespace

std::string_view Skins::displayName(Skin skin) { return row(skin).displayName; }
std::string_view Skins::tagline(Skin skin) { return row(skin).tagline; }
const SkinPalette& Skins::palette(Skin skin, bool dark) { return dark ? row(skin).dark : row(skin).light; }
const IconColors& Skins::iconColors(Skin skin) { return row(skin).icon; }

PrintPalette Skins::printPalette(Skin skin) {
    if (skin == Skin::forest) {
        // Forest prints in a deeper green than its screen accent.
        return PrintPalette{RGB(0.10, 0.29, 0.21), RGB(0.42, 0.60, 0.44), RGB(0.93, 0.96, 0.93),
                            RGB(0.09, 0.14, 0.12), RGB(0.34, 0.39, 0.36), RGB(0.78, 0.82, 0.79)};
    }
    const RGB s = palette(skin, false).accent;
    const auto grey = [](double g) { return RGB(g, g, g); };
    return PrintPalette{s,
                        s.mixed(grey(1.0), 0.62),
                        s.mixed(grey(1.0), 0.08),
                        s.mixed(grey(20.0 / 255.0), 0.15),
                        s.mixed(grey(87.0 / 255.0), 0.2),
                        s.mixed(grey(204.0 / 255.0), 0.15)};
}

const TextColors& Skins::textColors(bool dark) {
    static constexpr TextColors kLight{RGB::hex(0x1E2220), RGB::hex(0x5B615E), RGB::hex(0xFFFFFF)};
    static constexpr TextColors kDark{RGB::hex(0xE9ECEA), RGB::hex(0xA3A9A6), RGB::hex(0xFFFFFF)};
    return dark ? kDark : kLight;
}

std::string_view AppearanceModes::title(AppearanceMode mode) {
    switch (mode) {
        case AppearanceMode::followMac: return "Follow system";
        case AppearanceMode::light: return "Always light";
        case AppearanceMode::dark: return "Always dark";
    }
    assert(false && "unknown appearance mode");
    return {};
}

std::optional<Skin> SkinPreference::iconSkin() const {
    if (iconFollowsSkin && skin != Skin::forest) return skin;
    return std::nullopt;
}

SkinPreference SkinPreference::load(const PreferenceDefaults& defaults) {
    SkinPreference preference;
    if (const auto stored = defaults.text(Keys::skin))
        preference.skin = fromRawValue<Skin>(*stored).value_or(Skin::forest);

    const auto mode = defaults.text(Keys::appearance);
    if (const auto chosen = mode ? fromRawValue<AppearanceMode>(*mode) : std::nullopt) {
        preference.appearance = *chosen;
    } else {
        const auto legacy = defaults.text(Keys::legacyAppearance);
        if (legacy == "light")
            preference.appearance = AppearanceMode::light;
        else if (legacy == "system")
            preference.appearance = AppearanceMode::followMac;
        else
            preference.appearance = AppearanceMode::dark;
    }

    preference.iconFollowsSkin = defaults.boolean(Keys::iconFollowsSkin).value_or(true);
    return preference;
}

void SkinPreference::save(PreferenceDefaults& defaults) const {
    defaults.setText(Keys::skin, rawValue(skin));
    defaults.setText(Keys::appearance, rawValue(appearance));
    defaults.setBoolean(Keys::iconFollowsSkin, iconFollowsSkin);
}

}  // namespace mossbridge
