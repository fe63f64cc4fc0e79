/*
 * Checks the colour arithmetic, the colour tables and the stored appearance settings against
 * numbers and names written out by hand. Palettes are compared exactly, and mixed colours within a
 * small tolerance. The contrast test measures text on the same palettes, so a changed table value
 * can fail there as well as in the table test. The preference tests go through MemoryDefaults, an
 * in-memory settings store, and follow values from their stored form through load, and from save
 * back to load.
 */
#include "Appearance/Skins.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <variant>

using namespace mossbridge;

namespace {

// Settings that keep each value's type, as the application's settings file does.
class MemoryDefaults : public PreferenceDefaults {
public:
    using Value = std::variant<std::string, bool, double>;
    std::map<std::string, Value, std::less<>> values;

    // An absent key and a value of another type both give std::nullopt, so a caller has to apply
    // its default in both cases. Nothing is converted: for the boolean reader below, the text
    // "false" is not a boolean and the number 0.0 is not false.
    std::optional<std::string> text(std::string_view key) const override {
        const auto found = values.find(key);
        if (found == values.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
        return std::get<std::string>(found->second);
    }
    std::optional<bool> boolean(std::string_view key) const override {
        const auto found = values.find(key);
        if (found == values.end() || !std::holds_alternative<bool>(found->second)) return std::nullopt;
        return std::get<bool>(found->second);
    }
    // Key and text are copied into strings the map owns, since a string_view may point at storage
    // that ends earlier. Writing also replaces a value of another type under the same key.
    void setText(std::string_view key, std::string_view value) override { values[std::string(key)] = std::string(value); }
    void setBoolean(std::string_view key, bool value) override { values[std::string(key)] = value; }
    void remove(std::string_view key) override {
        if (const auto found = values.find(key); found != values.end()) values.erase(found);
    }
};

// The default tolerance suits expected values rounded to four decimals, whose rounding error is at
// most 0.00005 a channel.
void expectNear(const RGB& actual, const RGB& expected, double tolerance = 0.0001) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
}

TEST(RGB, HexAndWCAGArithmetic) {
    EXPECT_EQ(RGB::hex(0x21543D), RGB(33.0 / 255, 84.0 / 255, 61.0 / 255));
    EXPECT_DOUBLE_EQ(RGB(1, 1, 1).relativeLuminance(), 1.0);
    EXPECT_DOUBLE_EQ(RGB(0, 0, 0).relativeLuminance(), 0.0);
    // Contrast is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21.
    // The swapped pair gives 21 as well, because the order of the colours does not matter, and
    // equal colours give 1.
    EXPECT_DOUBLE_EQ(RGB::contrast(RGB(1, 1, 1), RGB(0, 0, 0)), 21.0);
    EXPECT_DOUBLE_EQ(RGB::contrast(RGB(0, 0, 0), RGB(1, 1, 1)), 21.0);
    EXPECT_DOUBLE_EQ(RGB::contrast(RGB::hex(0x2D64AE), RGB::hex(0x2D64AE)), 1.0);
    // The linear branch below 0.03928 and the curve above it.
    EXPECT_NEAR(RGB(0.03, 0.03, 0.03).relativeLuminance(), 0.03 / 12.92, 1e-12);
    // On the curve, ((0.5 + 0.055) / 1.055)^2.4 is about 0.21404. The three channel weights add up
    // to 1, so a grey's luminance equals the linear value of one channel.
    EXPECT_NEAR(RGB(0.5, 0.5, 0.5).relativeLuminance(), 0.21404, 1e-5);
    // Mixing is not clamped.
    expectNear(RGB(1, 0, 0).mixed(RGB(0, 0, 1), 1.5), RGB(1.5, 0, -0.5));
}

TEST(Skins, NamesTaglinesAndStoredNames) {
    const struct {
        Skin skin;
        const char* raw;
        const char* display;
        const char* tagline;
    } kCases[] = {
        {Skin::forest, "forest", "Forest", "Mossbridge green"},
        {Skin::sky, "sky", "Sky", "Midnight blue"},
        {Skin::slate, "slate", "Slate", "Charcoal and silver"},
        {Skin::turquoise, "turquoise", "Turquoise", "Deep teal"},
        {Skin::bordeaux, "bordeaux", "Bordeaux", "Wine red"},
        {Skin::wisteria, "wisteria", "Wisteria", "Soft violet"},
    };
    // The rows of kCases stand in the enum's own order, because row i is compared with order[i]; a
    // reordered enum fails here even when the names still match.
    const auto order = allCases<Skin>();
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(order[i], c.skin);
        EXPECT_EQ(rawValue(c.skin), c.raw);
        EXPECT_EQ(fromRawValue<Skin>(c.raw), c.skin);
        EXPECT_EQ(Skins::displayName(c.skin), c.display);
        EXPECT_EQ(Skins::tagline(c.skin), c.tagline);
        EXPECT_EQ(fromRawValue<Skin>(c.display), std::nullopt);  // "Sky" is no stored name
    }
    EXPECT_EQ(Skins::standard, Skin::forest);
}

// Every skin's palettes, light and dark, against the colour table, field by field.
TEST(Skins, PalettesOfEverySkinInLightAndDark) {
    const struct {
        Skin skin;
        bool dark;
        std::uint32_t accent, onAccent, window, surface, sidebar, selection;
    } kCases[] = {
        {Skin::forest, false, 0x21543D, 0xFFFFFF, 0xFAF7F0, 0xFEFDF7, 0xEDE8DE, 0x21543D},
        {Skin::forest, true, 0xA8DEBA, 0x0B2117, 0x141F1C, 0x1C2924, 0x0F1A17, 0x21543D},
        {Skin::sky, false, 0x2D64AE, 0xFFFFFF, 0xEEF3FA, 0xFBFCFE, 0xE3EAF5, 0x2D64AE},
        {Skin::sky, true, 0x86B5F4, 0x06142B, 0x08101D, 0x0F1A2C, 0x060C17, 0x2D64AE},
        {Skin::slate, false, 0x3F4752, 0xFFFFFF, 0xF1F1EF, 0xFBFBFA, 0xE4E4E1, 0x4A525E},
        {Skin::slate, true, 0xC9CED6, 0x16191D, 0x1B1D20, 0x25282C, 0x141618, 0x4A525E},
        {Skin::turquoise, false, 0x1D7470, 0xFFFFFF, 0xEDF5F4, 0xFAFDFC, 0xE1EDEB, 0x1D7470},
        {Skin::turquoise, true, 0x5FD0C8, 0x04201F, 0x081416, 0x0F2023, 0x061012, 0x1D7470},
        {Skin::bordeaux, false, 0xA33B4F, 0xFFFFFF, 0xF7F0F1, 0xFDFAFA, 0xEEE3E5, 0xA33B4F},
        {Skin::bordeaux, true, 0xE8909F, 0x2A0A10, 0x160B0E, 0x211216, 0x10080A, 0xA33B4F},
        {Skin::wisteria, false, 0x6352A8, 0xFFFFFF, 0xF3F1F9, 0xFCFBFE, 0xE8E5F3, 0x6352A8},
        {Skin::wisteria, true, 0xB9A6F2, 0x130C2E, 0x110F1D, 0x1A1729, 0x0C0A16, 0x6352A8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(rawValue(c.skin)) + (c.dark ? " dark" : " light"));
        // The palette is filled by position, so these six values have to follow the order of its
        // fields.
        const SkinPalette expected{RGB::hex(c.accent),  RGB::hex(c.onAccent), RGB::hex(c.window),
                                   RGB::hex(c.surface), RGB::hex(c.sidebar),  RGB::hex(c.selection)};
        EXPECT_EQ(Skins::palette(c.skin, c.dark), expected);
    }
    // The selection does not change with the appearance, and equals the light accent except for slate.
    for (Skin skin : allCases<Skin>()) {
        SCOPED_TRACE(rawValue(skin));
        EXPECT_EQ(Skins::palette(skin, false).selection, Skins::palette(skin, true).selection);
        // Comparing two booleans checks both directions: the other skins must have equal colours,
        // and slate must not, with selection 0x4A525E against light accent 0x3F4752.
        EXPECT_EQ(Skins::palette(skin, false).selection == Skins::palette(skin, false).accent, skin != Skin::slate);
    }
}

TEST(Skins, SpendingMixesAccentIntoTheWindow) {
    // This is 42% accent over 58% window: for red, 0.42 × 0.1294 + 0.58 × 0.9804 is about 0.6230.
    // Worked out from the hex values, green comes to 0.7001 against the 0.6999 written here, so
    // the default tolerance would be too narrow.
    expectNear(Skins::palette(Skin::forest, false).spending(), RGB(0.6231, 0.6999, 0.6461), 0.0005);
    const SkinPalette& dark = Skins::palette(Skin::bordeaux, true);
    // The number is the share of the colour that mixed is called on, here 0.42 of the accent; the
    // window gets the rest.
    expectNear(dark.spending(), dark.accent.mixed(dark.window, 0.42));
}

TEST(Skins, IconColors) {
    // The extra parentheses keep the preprocessor from splitting the braces at their commas into
    // more macro arguments.
    EXPECT_EQ(Skins::iconColors(Skin::forest),
              (IconColors{RGB(0.08, 0.27, 0.22), RGB(0.05, 0.19, 0.16), RGB(0.72, 0.87, 0.77)}));
    EXPECT_EQ(Skins::iconColors(Skin::sky), (IconColors{RGB::hex(0x183D70), RGB::hex(0x0E284B), RGB::hex(0xA9CBF7)}));
    EXPECT_EQ(Skins::iconColors(Skin::wisteria).stripe, RGB::hex(0xD3C6F7));
}

TEST(Skins, PrintPalettes) {
    const PrintPalette sky = Skins::printPalette(Skin::sky);
    EXPECT_EQ(sky.accent, RGB::hex(0x2D64AE));
    // The soft and pale figures agree with the accent mixed into white at 0.62 and 0.08: for red,
    // 0.62 × 0.1765 + 0.38 = 0.4894 and 0.08 × 0.1765 + 0.92 = 0.9341.
    expectNear(sky.soft, RGB(0.4894, 0.6231, 0.8031));
    expectNear(sky.pale, RGB(0.9341, 0.9514, 0.9746));
    expectNear(sky.ink, RGB(0.0931, 0.1255, 0.1690));
    expectNear(sky.muted, RGB(0.3082, 0.3514, 0.4094));
    expectNear(sky.rule, RGB(0.7065, 0.7388, 0.7824));
    // Forest prints in its own green, not its screen accent.
    const PrintPalette forest = Skins::printPalette(Skin::forest);
    EXPECT_EQ(forest.accent, RGB(0.10, 0.29, 0.21));
    EXPECT_NE(forest.accent, Skins::palette(Skin::forest, false).accent);
    EXPECT_EQ(forest.rule, RGB(0.78, 0.82, 0.79));
}

// Body text, secondary text, text on the accent and accent figures on every skin's backgrounds, in both
// appearances. WCAG AA asks 4.5 for body-size text; body text here aims for AAA (7).
TEST(Skins, TextKeepsItsContrastOnEveryBackground) {
    for (bool dark : {false, true}) {
        const TextColors& text = Skins::textColors(dark);
        for (Skin skin : allCases<Skin>()) {
            const SkinPalette& p = Skins::palette(skin, dark);
            SCOPED_TRACE(std::string(rawValue(skin)) + (dark ? " dark" : " light"));
            const double body = RGB::contrast(text.primary, p.window);
            // These figures are for reading only; the expectations below decide the result. The
            // name goes through a std::string because printf needs text that ends in a null
            // character, and that temporary lives until the call returns.
            std::printf("%-9s %-5s body/window %5.2f  body/surface %5.2f  body/sidebar %5.2f  secondary/window %5.2f  "
                        "onAccent/accent %5.2f  accent/window %5.2f  selected row %5.2f\n",
                        std::string(rawValue(skin)).c_str(), dark ? "dark" : "light", body,
                        RGB::contrast(text.primary, p.surface), RGB::contrast(text.primary, p.sidebar),
                        RGB::contrast(text.secondary, p.window), RGB::contrast(p.onAccent, p.accent),
                        RGB::contrast(p.accent, p.window), RGB::contrast(text.onSelection, p.selection));
            for (const RGB& background : {p.window, p.surface, p.sidebar}) {
                EXPECT_GE(RGB::contrast(text.primary, background), 7.0);
                EXPECT_GE(RGB::contrast(text.secondary, background), 4.5);
            }
            EXPECT_GE(RGB::contrast(p.onAccent, p.accent), 4.5);
            EXPECT_GE(RGB::contrast(p.accent, p.window), 4.5);
            EXPECT_GE(RGB::contrast(p.accent, p.surface), 4.5);
            EXPECT_GE(RGB::contrast(text.onSelection, p.selection), 4.5);
        }
    }
}

TEST(AppearanceMode, NamesAndTitles) {
    EXPECT_EQ(rawValue(AppearanceMode::followMac), "followMac");
    EXPECT_EQ(AppearanceModes::title(AppearanceMode::followMac), "Follow system");
    EXPECT_EQ(AppearanceModes::title(AppearanceMode::light), "Always light");
    EXPECT_EQ(AppearanceModes::title(AppearanceMode::dark), "Always dark");
    EXPECT_EQ(fromRawValue<AppearanceMode>("Dark"), std::nullopt);
}

TEST(SkinPreference, LoadsWithDefaultsForWhatIsMissingOrMalformed) {
    using Keys = SkinPreference::Keys;
    using enum AppearanceMode;
    // Each expected value lists the skin, the mode and whether the icon follows the skin. An empty
    // store gives forest, dark and true, and an unusable value leads to the same defaults, except
    // that an unusable mode gives the older key a chance first.
    const struct {
        const char* name;
        std::map<std::string, MemoryDefaults::Value, std::less<>> stored;
        SkinPreference expected;
    } kCases[] = {
        {"nothing stored", {}, {Skin::forest, dark, true}},
        {"every key", {{std::string(Keys::skin), std::string("sky")}, {std::string(Keys::appearance), std::string("light")},
                       {std::string(Keys::iconFollowsSkin), false}},
         {Skin::sky, light, false}},
        {"skin display name", {{std::string(Keys::skin), std::string("Sky")}}, {Skin::forest, dark, true}},
        {"skin of another type", {{std::string(Keys::skin), true}}, {Skin::forest, dark, true}},
        {"older key light", {{std::string(Keys::legacyAppearance), std::string("light")}}, {Skin::forest, light, true}},
        {"older key system", {{std::string(Keys::legacyAppearance), std::string("system")}}, {Skin::forest, followMac, true}},
        {"older key dark", {{std::string(Keys::legacyAppearance), std::string("dark")}}, {Skin::forest, dark, true}},
        {"older key other text", {{std::string(Keys::legacyAppearance), std::string("auto")}}, {Skin::forest, dark, true}},
        {"mode in other letter case falls to the older key",
         {{std::string(Keys::appearance), std::string("Light")}, {std::string(Keys::legacyAppearance), std::string("system")}},
         {Skin::forest, followMac, true}},
        {"mode wins over the older key",
         {{std::string(Keys::appearance), std::string("followMac")}, {std::string(Keys::legacyAppearance), std::string("light")}},
         {Skin::forest, followMac, true}},
        {"unknown mode, no older key", {{std::string(Keys::appearance), std::string("sepia")}}, {Skin::forest, dark, true}},
        {"icon switch stored as text", {{std::string(Keys::iconFollowsSkin), std::string("false")}}, {Skin::forest, dark, true}},
        {"icon switch stored as a number", {{std::string(Keys::iconFollowsSkin), 0.0}}, {Skin::forest, dark, true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MemoryDefaults defaults;
        // Set directly and not through the setters, since one case needs a number and there is no
        // setter for that type.
        defaults.values = c.stored;
        EXPECT_EQ(SkinPreference::load(defaults), c.expected);
    }
}

TEST(SkinPreference, SaveThenLoadRoundTripsAndLeavesTheOlderKeyAlone) {
    // The older value stays in the store while every mode is saved, so in some rounds the two keys
    // disagree, such as light saved beside an older "dark"; load must then return the saved mode.
    for (const char* legacy : {"light", "system", "dark"}) {
        // One store serves all the combinations below, so each save has to overwrite what the one
        // before it left.
        MemoryDefaults defaults;
        defaults.setText(SkinPreference::Keys::legacyAppearance, legacy);
        for (Skin skin : allCases<Skin>()) {
            for (AppearanceMode mode : allCases<AppearanceMode>()) {
                for (bool follows : {false, true}) {
                    const SkinPreference preference{skin, mode, follows};
                    preference.save(defaults);
                    EXPECT_EQ(SkinPreference::load(defaults), preference);
                }
            }
        }
        EXPECT_EQ(defaults.text(SkinPreference::Keys::legacyAppearance), legacy);
        // Four keys: the older one put in above and the three that save writes, for skin, mode and
        // icon switch. A leftover or extra key would raise the count.
        EXPECT_EQ(defaults.values.size(), 4u);
        // Reading it as a boolean proves that save stored it with that type and not as text.
        EXPECT_TRUE(defaults.boolean(SkinPreference::Keys::iconFollowsSkin).has_value());
    }
}

TEST(SkinPreference, IconSkinOnlyForAnotherSkinThatTheIconFollows) {
    // Forest is the standard skin, so no icon skin is named even though the icon follows it.
    EXPECT_EQ((SkinPreference{Skin::forest, AppearanceMode::dark, true}).iconSkin(), std::nullopt);
    EXPECT_EQ((SkinPreference{Skin::sky, AppearanceMode::dark, true}).iconSkin(), Skin::sky);
    for (Skin skin : allCases<Skin>())
        EXPECT_EQ((SkinPreference{skin, AppearanceMode::light, false}).iconSkin(), std::nullopt);
}

}  // namespace
