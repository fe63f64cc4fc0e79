#pragma once

// The one source of colour and type for every screen.
//
// Skin colours are read from the skin store's current skin, in the light or dark palette that the appearance in
// effect asks for, each time they are asked for: nothing is cached, so a widget that reads `Theme` while painting
// follows a skin or appearance change as soon as it repaints. The skin store repaints the window after each
// change and also installs the skin as the application's palette (`qtPalette`), so widgets that draw from their
// palette follow without reading `Theme` at all.
//
// Sizes are logical pixels, the points the rest of the interface is laid out in.

#include <string_view>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "Appearance/Skins.h"

namespace mossbridge::Theme {

QColor color(const RGB& rgb);
// The WCAG 2 contrast ratio of two colours shown on screen, from 1 to 21; the order does not matter.
double contrast(const QColor& a, const QColor& b);

// Whether the appearance in effect is dark.
bool isDark();

// The current skin's colours, resolved for the appearance in effect.
QColor canvas();     // page backgrounds
QColor sidebar();    // the window's sidebar
QColor surface();    // panels and cards
QColor accent();     // primary buttons, the window's tint, positive amounts, the first chart colour
QColor onAccent();   // text and symbols on the accent
QColor selection();  // the selected sidebar row
QColor spending();   // spending bars and figures
// Text on every background of the skin.
QColor primaryText();
QColor secondaryText();
// The framework's semantic colours as the skins show them.
QColor red();
QColor orange();
QColor gray();

// A colour with a light and a dark value.
QColor adaptive(const RGB& light, const RGB& dark);
// Warning figures on the report tabs; the same for every skin.
QColor warning();

// Chart series and category colours: entry 0 is the accent, 1 to 7 fixed.
std::vector<QColor> palette();
// A category's colour slot: entry index mod 8, gray for a negative index.
QColor paletteColor(int index);

// The application palette of a skin in one appearance.
QPalette qtPalette(Skin skin, bool dark);

// Type: the interface face (Inter), the serif face of titles (Noto Serif, then DejaVu Serif), the symbol font.
// Screens take their fonts from the roles below, never from a size of their own: a text that sets no font is in the
// body role, which is the application's font from start-up (text the desktop would set in its own face never shows).
// A role's weight, design or digits may change (`withWeight`, `serif`, `monospaced`, `withMonospacedDigits`); its
// size never does.
QFont interfaceFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont serifFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont symbolFont(int pixelSize);
// The platform's text styles, in logical pixels.
QFont titleFont();        // 22
QFont title2Font();       // 17
QFont title3Font();       // 15
QFont headlineFont();     // 13 semibold
QFont bodyFont();         // 13
QFont calloutFont();      // 12
QFont subheadlineFont();  // 11
QFont caption2Font();     // 11 (a badge asks for it semibold)
QFont captionFont();      // 10
// The fixed sizes of the window's own parts, each in its design.
QFont pageTitleFont();             // 38 serif: a screen's title (its subtitle is `title3Font`)
QFont figureFont();                // 36 serif, monospaced digits: a metric tile's figure, a wallet's balance
QFont goalFigureFont();            // 30 serif, monospaced digits: a savings goal's saved amount
QFont activityFigureFont();        // 27 serif, monospaced digits: the payment services card's sent, received and net
QFont sheetTitleFont();            // 28 serif: the title of an entry sheet
QFont initialFont();               // 24 serif: a household member's initial
QFont sidebarTitleFont();          // 22 serif: the application's name atop the sidebar
QFont panelTitleFont();            // 21 serif: a ledger panel's (group box's) title
QFont sectionRowFont(bool selected);  // 14, semibold when selected: a sidebar section's title
QFont miniatureFont();             // 9: the heading of a miniature page (a PDF style's preview)
// The same role in another weight, design or digits.
QFont withWeight(QFont font, QFont::Weight weight);
QFont serif(QFont font);
// Digits of equal width, for amounts (the same size and weight in a face with tabular digits).
QFont withMonospacedDigits(QFont font);
// The same size and weight in the monospaced face, for text that lines up by the character (a lookup's result).
QFont monospaced(QFont font);
// The application's font: the body role. Set on every application object as it is made (tests included).
void applyApplicationFont();

// The glyph text that draws a symbol name in `symbolFont`, or empty when the font has no glyph for it.
QString symbolText(std::string_view symbolName);

}  // namespace mossbridge::Theme
