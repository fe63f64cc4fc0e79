/*
 * Turns the current skin and the light or dark setting into Qt colours, palettes and fonts. The
 * colour functions read SkinStore at every call and keep nothing, so the next paint after a change
 * gets the new colours. qtPalette() instead works from the skin and darkness it is given. The
 * named font roles rest on a few builders that fix the families and pixel sizes, and a startup
 * hook at the end installs the body font when the application object is made.
 */
#include "Appearance/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>

#include "Appearance/SkinStore.h"
#include "Appearance/SymbolNames.h"

namespace mossbridge {

namespace {

// Both the skin and the darkness come from the store at the time of the call, so a caller should
// not hold on to a colour across a skin change.
const SkinPalette& current() {
    const SkinStore& store = SkinStore::shared();
    return Skins::palette(store.preference().skin, store.isDark());
}

const TextColors& currentText() { return Skins::textColors(Theme::isDark()); }

}  // namespace

QColor Theme::color(const RGB& rgb) { return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), 1.0f); }

double Theme::contrast(const QColor& a, const QColor& b) {
    return RGB::contrast(RGB(a.redF(), a.greenF(), a.blueF()), RGB(b.redF(), b.greenF(), b.blueF()));
}

bool Theme::isDark() { return SkinStore::shared().isDark(); }

QColor Theme::canvas() { return color(current().window); }
QColor Theme::sidebar() { return color(current().sidebar); }
QColor Theme::surface() { return color(current().surface); }
QColor Theme::accent() { return color(current().accent); }
QColor Theme::onAccent() { return color(current().onAccent); }
QColor Theme::selection() { return color(current().selection); }
QColor Theme::spending() { return color(current().spending()); }
QColor Theme::primaryText() { return color(currentText().primary); }
QColor Theme::secondaryText() { return color(currentText().secondary); }

QColor Theme::red() { return adaptive(RGB::hex(0xC0352B), RGB::hex(0xFF6B5E)); }
QColor Theme::orange() { return adaptive(RGB::hex(0xB35C00), RGB::hex(0xFFA94D)); }
QColor Theme::gray() { return adaptive(RGB::hex(0x8A8D8B), RGB::hex(0x8E9290)); }

// Follows the light or dark setting but not the skin, so red, for one, is the same in every skin.
QColor Theme::adaptive(const RGB& light, const RGB& dark) { return color(isDark() ? dark : light); }

QColor Theme::warning() { return adaptive(RGB(0.53, 0.30, 0.22), RGB(0.91, 0.65, 0.49)); }

// The first slot is the skin's accent and changes with it; the others are the same in every skin,
// light or dark. The order matters, because callers refer to these colours by index.
std::vector<QColor> Theme::palette() {
    return {accent(),
            color(RGB(0.48, 0.61, 0.48)),
            color(RGB(0.43, 0.55, 0.51)),
            color(RGB(0.68, 0.56, 0.36)),
            color(RGB(0.46, 0.57, 0.66)),
            color(RGB(0.66, 0.46, 0.39)),
            color(RGB(0.57, 0.52, 0.65)),
            color(RGB(0.57, 0.62, 0.35))};
}

QColor Theme::paletteColor(int index) {
    if (index < 0) return gray();
    // Indexes past the end wrap around: 8 gives the accent again and 9 the second colour. The
    // divisor must equal the number of colours palette() returns; a larger one would read past the
    // end.
    return palette()[static_cast<std::size_t>(index % 8)];
}

// Uses its arguments throughout and none of the functions that read the store, so it can build the
// palette of a skin that is not the current one.
QPalette Theme::qtPalette(Skin skin, bool dark) {
    const SkinPalette& p = Skins::palette(skin, dark);
    const TextColors& text = Skins::textColors(dark);
    const QColor window = color(p.window), surface = color(p.surface), primary = color(text.primary);
    const QColor secondary = color(text.secondary);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, primary);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, color(p.sidebar));
    palette.setColor(QPalette::Text, primary);
    palette.setColor(QPalette::PlaceholderText, secondary);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, primary);
    // The same pair as red(), written out because red() would choose by the store's setting and
    // not by `dark`.
    palette.setColor(QPalette::BrightText, color(dark ? RGB::hex(0xFF6B5E) : RGB::hex(0xC0352B)));
    palette.setColor(QPalette::Highlight, color(p.accent));
    palette.setColor(QPalette::HighlightedText, color(p.onAccent));
    palette.setColor(QPalette::Link, color(p.accent));
    palette.setColor(QPalette::LinkVisited, color(p.accent));
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, primary);
    // The frame shades of the Fusion style, from the window colour.
    const RGB edge = dark ? RGB(1, 1, 1) : RGB(0, 0, 0);
    // `edge` is white in a dark skin and black in a light one, so the frame shades mixed with it
    // stand out from the window colour either way.
    palette.setColor(QPalette::Light, color(p.surface.mixed(RGB(1, 1, 1), dark ? 0.9 : 0.6)));
    palette.setColor(QPalette::Midlight, color(p.window.mixed(edge, 0.94)));
    palette.setColor(QPalette::Mid, color(p.window.mixed(edge, 0.82)));
    palette.setColor(QPalette::Dark, color(p.window.mixed(edge, 0.7)));
    palette.setColor(QPalette::Shadow, color(p.window.mixed(RGB(0, 0, 0), 0.4)));
    // Disabled controls are faded into their panel, below the secondary text of captions, and their boxes and
    // buttons lie flat in the page colour, so a control that does not act never reads as one that does.
    const QColor faded = color(p.surface.mixed(text.primary, 0.42));
    // setColor() without a group, as used above, sets the role for every group. The Disabled
    // colours therefore have to come after those calls, or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, faded);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Button, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, color(p.window.mixed(edge, 0.8)));
    return palette;
}

QFont Theme::interfaceFont(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("Inter"));
    // The families are tried in order, so DejaVu Sans steps in where Inter is not installed or
    // lacks a character.
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    // Sizes are in pixels throughout, which code such as ShrinkingLabel depends on when it reads
    // pixelSize() back.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont Theme::serifFont(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("Noto Serif"));
    font.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont Theme::symbolFont(int pixelSize) {
    QFont font(QString::fromLatin1(SymbolNames::kFontFamily.data(), qsizetype(SymbolNames::kFontFamily.size())));
    font.setPixelSize(pixelSize);
    return font;
}

QFont Theme::titleFont() { return interfaceFont(22); }
QFont Theme::title2Font() { return interfaceFont(17); }
QFont Theme::title3Font() { return interfaceFont(15); }
QFont Theme::headlineFont() { return interfaceFont(13, QFont::DemiBold); }
QFont Theme::bodyFont() { return interfaceFont(13); }
QFont Theme::calloutFont() { return interfaceFont(12); }
QFont Theme::subheadlineFont() { return interfaceFont(11); }
// At 11 this is a pixel larger than captionFont(), whatever the names suggest.
QFont Theme::caption2Font() { return interfaceFont(11); }
QFont Theme::captionFont() { return interfaceFont(10); }

QFont Theme::pageTitleFont() { return serifFont(38); }
// The wrapper puts another family first, so figures are drawn in DejaVu Serif where it is
// installed, while page titles stay in Noto Serif.
QFont Theme::figureFont() { return withMonospacedDigits(serifFont(36)); }
QFont Theme::goalFigureFont() { return withMonospacedDigits(serifFont(30)); }
QFont Theme::activityFigureFont() { return withMonospacedDigits(serifFont(27)); }
QFont Theme::sheetTitleFont() { return serifFont(28); }
QFont Theme::initialFont() { return serifFont(24); }
QFont Theme::sidebarTitleFont() { return serifFont(22); }
QFont Theme::panelTitleFont() { return serifFont(21); }
QFont Theme::sectionRowFont(bool selected) { return interfaceFont(14, selected ? QFont::DemiBold : QFont::Normal); }
QFont Theme::miniatureFont() { return interfaceFont(9); }

QFont Theme::withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

// Carries over size, weight and italics; other settings of the given font are dropped. A font
// sized in points reports a pixel size of -1 and gets 13.
QFont Theme::serif(QFont font) {
    QFont face = serifFont(font.pixelSize() > 0 ? font.pixelSize() : 13, font.weight());
    face.setItalic(font.italic());
    return face;
}

QFont Theme::withMonospacedDigits(QFont font) {
    // Qt 6.4 cannot ask a face for its tabular figures, so amounts use a face whose digits are all one width.
    const bool serif = font.families().contains(QStringLiteral("Noto Serif"));
    // Only the family list changes, so size and weight survive. Serif is recognised by the name
    // Noto Serif in the list, so the face has to be chosen before this is called. The result still
    // lists that name, and a second call gives the same families.
    font.setFamilies(serif ? QStringList{QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif")}
                           : QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Inter")});
    return font;
}

QFont Theme::monospaced(QFont font) {
    font.setFamilies({QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void Theme::applyApplicationFont() {
    // Only a window system has fonts; a process without one (a command that needs no display) keeps none.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    QApplication::setFont(bodyFont());
}

// An unknown name gives an empty string, which callers such as MetricTile test before they add an
// icon.
QString Theme::symbolText(std::string_view symbolName) {
    const auto glyph = SymbolNames::glyph(symbolName);
    if (!glyph) return {};
    // The code point is passed as UCS-4 because one above U+FFFF does not fit a single QChar; the
    // string then holds two, so its length is no count of symbols.
    return QString::fromUcs4(&glyph->codePoint, 1);
}

}  // namespace mossbridge

namespace {

// Every application object, the window's and each test program's alike, gets the body role as its font the moment
// it is made, before any widget exists.
void applyApplicationFontAtStart() { mossbridge::Theme::applyApplicationFont(); }

}  // namespace

// Qt runs the function from the application object's construction, for a plain QCoreApplication
// too, hence the type check in applyApplicationFont(). A font the program sets afterwards replaces
// this one.
Q_COREAPP_STARTUP_FUNCTION(applyApplicationFontAtStart)
