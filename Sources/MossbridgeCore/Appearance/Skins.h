#pragma once

// The six colour skins, their light and dark screen palettes, the colours of the application mark and the print
// palette of the PDF report; the appearance mode; and the preference that holds the user's three choices.
//
// What this file keeps true:
//  1. Every colour is an sRGB triple of channels from 0 to 1 (`RGB`), written once in the tables of Skins.cpp;
//     the screens (through the application's theme), the mark, the icons and the PDF read the same numbers.
//  2. `Skin` and `AppearanceMode` store their case names ("forest", "followMac"); reading a stored text accepts
//     exactly those names, letter case included, and anything else falls back to the defaults below.
//  3. Loading a preference never fails: a missing or malformed value gives its default (skin forest, appearance
//     dark, the icon follows the skin). Saving writes the three keys and never the older appearance key, so
//     once a preference has been saved the older key is no longer consulted.
//
// No user-interface library here: the application adapts its settings file to `PreferenceDefaults`.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Records/ModelsJSON.h"

namespace mossbridge {

// One colour in sRGB, each channel from 0 to 1.
struct RGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    constexpr RGB() = default;
    constexpr RGB(double r, double g, double b) : red(r), green(g), blue(b) {}
    // From 0xRRGGBB: each byte divided by 255.
    static constexpr RGB hex(std::uint32_t value) {
        return RGB(static_cast<double>((value >> 16) & 0xFF) / 255.0, static_cast<double>((value >> 8) & 0xFF) / 255.0,
                   static_cast<double>(value & 0xFF) / 255.0);
    }

    // amount × self + (1 − amount) × other, per channel; the amount is not clamped.
    RGB mixed(const RGB& other, double amount) const;
    // WCAG 2 relative luminance: 0 for black, 1 for white.
    double relativeLuminance() const;
    // WCAG 2 contrast ratio, from 1 (equal luminance) to 21 (black on white); the order does not matter.
    static double contrast(const RGB& a, const RGB& b);

    friend bool operator==(const RGB&, const RGB&) = default;
};

// A skin's screen colours for one appearance.
struct SkinPalette {
    RGB accent;     // buttons, positive amounts, the tint of controls
    RGB onAccent;   // text and symbols drawn on the accent
    RGB window;     // the window background
    RGB surface;    // panels and cards
    RGB sidebar;    // the sidebar background
    RGB selection;  // the selected sidebar row

    // The accent mixed into the window at `Skin::spendingStrength`.
    RGB spending() const;

    friend bool operator==(const SkinPalette&, const SkinPalette&) = default;
};

// A skin's colours on paper.
struct PrintPalette {
    RGB accent;
    RGB soft;
    RGB pale;
    RGB ink;
    RGB muted;
    RGB rule;

    friend bool operator==(const PrintPalette&, const PrintPalette&) = default;
};

// The text colours drawn on every skin's window, surface and sidebar: near-black and a dark grey in light
// appearance, near-white and a light grey in dark. Chosen so that body text keeps a WCAG contrast of at least 7
// and secondary text at least 4.5 on every skin's backgrounds; the selected sidebar row's text is white.
struct TextColors {
    RGB primary;
    RGB secondary;
    RGB onSelection;

    friend bool operator==(const TextColors&, const TextColors&) = default;
};

// The three colours of the application mark.
struct IconColors {
    RGB tileTop;
    RGB tileBottom;
    RGB stripe;

    friend bool operator==(const IconColors&, const IconColors&) = default;
};

enum class Skin { forest, sky, slate, turquoise, bordeaux, wisteria };

template <>
struct EnumTraits<Skin> {
    static constexpr std::string_view kTypeName = "skin";
    static constexpr std::array<std::pair<Skin, std::string_view>, 6> kCases{{
        {Skin::forest, "forest"},
        {Skin::sky, "sky"},
        {Skin::slate, "slate"},
        {Skin::turquoise, "turquoise"},
        {Skin::bordeaux, "bordeaux"},
        {Skin::wisteria, "wisteria"},
    }};
};

// `rawValue`, `fromRawValue<Skin>` and `allCases<Skin>()` (ModelsJSON.h) give the stored names and the order of
// the appearance panel's swatches.
namespace Skins {

// The skin whose icon is the application's own icon.
inline constexpr Skin standard = Skin::forest;
// How much of the accent the spending colour takes.
inline constexpr double spendingStrength = 0.42;

std::string_view displayName(Skin skin);  // "Forest"
std::string_view tagline(Skin skin);      // "Mossbridge green"
const SkinPalette& palette(Skin skin, bool dark);
const IconColors& iconColors(Skin skin);
PrintPalette printPalette(Skin skin);
const TextColors& textColors(bool dark);

}  // namespace Skins

enum class AppearanceMode { followMac, light, dark };

template <>
struct EnumTraits<AppearanceMode> {
    static constexpr std::string_view kTypeName = "appearance mode";
    static constexpr std::array<std::pair<AppearanceMode, std::string_view>, 3> kCases{{
        {AppearanceMode::followMac, "followMac"},
        {AppearanceMode::light, "light"},
        {AppearanceMode::dark, "dark"},
    }};
};

namespace AppearanceModes {

// "Follow system", "Always light", "Always dark".
std::string_view title(AppearanceMode mode);

}  // namespace AppearanceModes

// The user's settings file as the preference sees it. A value read back keeps the type it was stored with: a
// Boolean is not the text "true".
class PreferenceDefaults {
public:
    virtual ~PreferenceDefaults() = default;
    // The text stored under `key`; absent when nothing or a non-text value is stored.
    virtual std::optional<std::string> text(std::string_view key) const = 0;
    // The Boolean stored under `key`; absent when nothing or a non-Boolean value is stored.
    virtual std::optional<bool> boolean(std::string_view key) const = 0;
    virtual void setText(std::string_view key, std::string_view value) = 0;
    virtual void setBoolean(std::string_view key, bool value) = 0;
    virtual void remove(std::string_view key) = 0;
};

struct SkinPreference {
    Skin skin = Skin::forest;
    AppearanceMode appearance = AppearanceMode::dark;
    bool iconFollowsSkin = true;  // the window and desktop icons show the skin's icon

    struct Keys {
        static constexpr std::string_view skin = "Mossbridge.appearance.skin.v1";
        static constexpr std::string_view appearance = "Mossbridge.appearance.mode.v1";
        static constexpr std::string_view iconFollowsSkin = "Mossbridge.appearance.iconFollowsSkin.v1";
        // The older appearance text ("light", "system" or another value): read, never written.
        static constexpr std::string_view legacyAppearance = "Mossbridge.appearance";
    };

    // The skin whose icon is shown, or absent for the application's own icon (forest, or the switch off).
    std::optional<Skin> iconSkin() const;

    static SkinPreference load(const PreferenceDefaults& defaults);
    void save(PreferenceDefaults& defaults) const;

    friend bool operator==(const SkinPreference&, const SkinPreference&) = default;
};

}  // namespace mossbridge
