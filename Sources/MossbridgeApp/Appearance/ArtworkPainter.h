#pragma once

// The project's own artwork, drawn with QPainter: the application mark in each skin's colours (also the window
// and desktop icon of each skin) and the generic pictures of money purposes (rent, a donation, a late fee). No
// picture here copies anyone's logo; the purpose pictures are glyphs of the Material Icons font on the icon's
// white square.

#include <string_view>

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "Appearance/Skins.h"

namespace mossbridge::ArtworkPainter {

// The mark: a tile in the skin's two tile colours with three nested strokes, designed on a 1,024 grid, clipped
// to a rounded square of corner radius 0.23 × side, filling `square`.
void paintBrandMark(QPainter& painter, const QRectF& square, Skin skin);
// The mark as an image of `side` pixels, transparent outside its rounded square.
QImage brandMark(Skin skin, int side);

// The symbol and colour of a purpose picture ("prepared-rent"); false for an asset this file does not draw.
struct Pictogram {
    std::string_view symbolLigature;  // a Material Icons ligature
    RGB color;
};
bool pictogram(std::string_view asset, Pictogram* out);
// A purpose picture of `side` pixels: the glyph in its colour, centred on transparent ground.
QImage purposePicture(std::string_view asset, int side);

}  // namespace mossbridge::ArtworkPainter
