/*
 * Draws two kinds of picture into whatever size is asked for: the mark, built from paths on a
 * 1,024 grid, and the purpose pictures, each a single glyph looked up in a constant table. The
 * image functions wrap the drawing in a transparent image; purposePicture first goes through
 * pictogram to learn the glyph and its colour. Nothing is kept between calls. Drawing text with
 * QPainter needs a running QGuiApplication.
 */
#include "Appearance/ArtworkPainter.h"

#include <QLinearGradient>
#include <QPainterPath>

#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

// Both views point at string literals, which live as long as the program, so a Pictogram copied
// out of a row stays valid wherever it goes.
struct PurposeRow {
    std::string_view asset;
    std::string_view ligature;
    RGB color;
};

constexpr RGB kGreen = RGB(0.13, 0.33, 0.24);
constexpr RGB kBlue = RGB(0.20, 0.36, 0.56);
constexpr RGB kOchre = RGB(0.57, 0.43, 0.20);
constexpr RGB kRed = RGB(0.62, 0.22, 0.20);
constexpr RGB kViolet = RGB(0.38, 0.32, 0.60);

// One generic picture per purpose, and the person-to-person payment picture of transfers.
constexpr PurposeRow kPurposes[] = {
    {"prepared-atm", "local_atm", kGreen},
    {"prepared-capital-one-transfer", "sync_alt", kBlue},
    {"prepared-car-payments", "directions_car", kBlue},
    {"prepared-cash-back-redemption-ref", "redeem", kGreen},
    {"prepared-college-transcript", "history_edu", kViolet},
    {"prepared-daily-cash-adjustment", "price_change", kGreen},
    {"prepared-donation", "volunteer_activism", kRed},
    {"prepared-interest-charge", "percent", kOchre},
    {"prepared-interest-charge-on-cash-advances", "percent", kOchre},
    {"prepared-interest-charge-on-purchases", "percent", kOchre},
    {"prepared-purchase-interest-charge", "percent", kOchre},
    {"prepared-late-fee", "event_busy", kRed},
    {"prepared-political-donation", "how_to_vote", kRed},
    {"prepared-pre-service-teacher", "co_present", kViolet},
    {"prepared-rent", "home", kGreen},
    {"prepared-teacher-background-check", "fact_check", kViolet},
    {"prepared-diploma", "workspace_premium", kViolet},
    {"prepared-person-payment", "person", kBlue},
    {"prepared-family-payment", "family_restroom", kBlue},
    {"prepared-university", "school", kViolet},
};

}  // namespace

// The scale and the corner radius come from the width alone, so `square` must be as high as it is
// wide for the strokes to fit the tile. The painter's pen, brush, transform and clip are put back
// at the end.
void ArtworkPainter::paintBrandMark(QPainter& painter, const QRectF& square, Skin skin) {
    const IconColors& colors = Skins::iconColors(skin);
    const qreal side = square.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(square, 0.23 * side, 0.23 * side);
    // Set before the transform below, so the clip is in the caller's coordinates. It replaces a
    // clip the caller had set until the painter is restored.
    painter.setClipPath(clip);

    QLinearGradient tile(square.topLeft(), square.bottomLeft());
    tile.setColorAt(0, Theme::color(colors.tileTop));
    tile.setColorAt(1, Theme::color(colors.tileBottom));
    painter.fillRect(square, tile);

    // Moved first and scaled second, so a grid point p lands at topLeft + p × side / 1024: with a
    // side of 512, (770, 226) is drawn 385 right of and 113 below the corner.
    painter.translate(square.topLeft());
    painter.scale(side / 1024.0, side / 1024.0);
    const QColor paper = Theme::color(RGB(0.95, 0.93, 0.87));
    const auto stroke = [&painter](const QPainterPath& path, const QColor& color) {
        // The width is in grid units and scales with the mark: 64 becomes 32 pixels at a side of
        // 512.
        QPen pen(color, 64, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    // Each path starts at its upper right end, runs left, bends round and returns, leaving the
    // right side open. The centre lines lie 111 apart (226, 337, 448), which leaves 47 between
    // strokes 64 wide, and each pair of arms is symmetric about 512, as in 226 + 798 = 1024.
    QPainterPath outer(QPointF(770, 226));
    outer.lineTo(389, 226);
    outer.quadTo(QPointF(226, 226), QPointF(226, 389));
    outer.lineTo(226, 635);
    outer.quadTo(QPointF(226, 798), QPointF(389, 798));
    outer.lineTo(770, 798);
    QPainterPath middle(QPointF(770, 337));
    middle.lineTo(493, 337);
    middle.quadTo(QPointF(337, 337), QPointF(337, 493));
    middle.lineTo(337, 531);
    middle.quadTo(QPointF(337, 687), QPointF(493, 687));
    middle.lineTo(770, 687);
    QPainterPath inner(QPointF(770, 448));
    inner.lineTo(531, 448);
    inner.quadTo(QPointF(448, 448), QPointF(448, 512));
    inner.quadTo(QPointF(448, 576), QPointF(531, 576));
    inner.lineTo(770, 576);
    stroke(outer, paper);
    stroke(middle, paper);
    stroke(inner, Theme::color(colors.stripe));
    painter.restore();
}

QImage ArtworkPainter::brandMark(Skin skin, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBrandMark(painter, QRectF(0, 0, side, side), skin);
    return image;
}

// The name must match exactly. `out` may be null to ask merely whether the asset exists, and it is
// left untouched when the answer is false.
bool ArtworkPainter::pictogram(std::string_view asset, Pictogram* out) {
    for (const PurposeRow& row : kPurposes) {
        if (row.asset == asset) {
            if (out) *out = Pictogram{row.ligature, row.color};
            return true;
        }
    }
    return false;
}

QImage ArtworkPainter::purposePicture(std::string_view asset, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Pictogram found{};
    // An unknown asset gives a blank image of the full size, not a null one; a caller that must
    // tell the difference asks pictogram.
    if (!pictogram(asset, &found)) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Theme::symbolFont(side));
    painter.setPen(Theme::color(found.color));
    // The ligature is passed as ordinary text, such as "home", and the font's shaping joins its
    // letters into one picture. The length goes with the pointer because a string_view does not
    // promise a terminating zero.
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter,
                     QString::fromLatin1(found.symbolLigature.data(), qsizetype(found.symbolLigature.size())));
    return image;
}

}  // namespace mossbridge
