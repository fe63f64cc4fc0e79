/*
 * Draws a descriptor's picture once and keeps it in a process-wide cache under a key made from the
 * descriptor. A request first tries the cache; on a miss it loads the logo, fills the rounded
 * background, then draws the logo, the symbol or the initials on it. The logo has to be loaded
 * before the background, because the fill depends on whether loading succeeded.
 */
#include "Appearance/MerchantIconPictures.h"

#include <QCache>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "Appearance/MerchantIconArtwork.h"
#include "Appearance/SymbolNames.h"
#include "Appearance/Theme.h"

namespace mossbridge {

namespace {

namespace Look = MerchantIconArtwork;
constexpr qreal kScale = 2;

// Insertions below give no cost, so each picture counts as 1 and the limit is a number of
// pictures, not of bytes.
QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> pictures(Look::kCacheLimit);
    return pictures;
}

// Draws `image` as large as fits in `area`, centred.
void drawFitted(QPainter& painter, const QImage& image, const QRectF& area) {
    // The smaller of the two ratios keeps the proportions: a 200 × 100 image in an 80 × 80 area
    // gets min(0.4, 0.8) = 0.4 and is drawn 80 × 40, with 20 free above and below. An empty image
    // returns early, before its size would be divided by.
    const QSizeF size = image.deviceIndependentSize();
    if (size.width() <= 0 || size.height() <= 0) return;
    const qreal scale = std::min(area.width() / size.width(), area.height() / size.height());
    const QSizeF drawn = size * scale;
    const QRectF target(area.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
    painter.drawImage(target, image);
}

}  // namespace

bool MerchantIconPictures::canDrawSymbol(std::string_view symbol) {
    const auto glyph = SymbolNames::glyph(symbol);
    if (!glyph) return false;
    const QFont font = Theme::symbolFont(int(Look::kSymbolPointSize));
    // `QFontInfo` tells which font was really found. When another family stands in, its glyphs say
    // nothing about the symbol font, so the symbol counts as not drawable.
    if (QFontInfo(font).family() != font.family()) return false;
    return QFontMetricsF(font).inFontUcs4(uint(glyph->codePoint));
}

QImage MerchantIconPictures::image(const MerchantIconDescriptor& descriptor) {
    const QString key = QString::fromStdString(Look::cacheKey(descriptor));
    // Returned as a copy, which shares the pixels: a later insertion may delete the cached object,
    // so no pointer to it leaves this function.
    if (const QImage* cached = cache().object(key)) return *cached;

    const int pixels = int(Look::kSide * kScale);
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Set before the painter opens, so all drawing below is in logical units: a side of 96 covers
    // 192 pixels.
    picture.setDevicePixelRatio(kScale);

    // Stays null when the descriptor has no logo, no path is found or the file does not load. The
    // fill and the choice of content both test this, so a failed logo gets the tint along with its
    // symbol or initials.
    QImage logo;
    if (descriptor.logo) {
        if (const auto path = MerchantIconCatalog::logoPath(*descriptor.logo))
            logo.load(QString::fromStdString(path->string()));
    }

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, Look::kSide, Look::kSide);
    QPainterPath shape;
    shape.addRoundedRect(square, Look::kCornerRadius, Look::kCornerRadius);
    painter.fillPath(shape, logo.isNull() ? Theme::color(Look::tint(descriptor.tone)) : QColor(Qt::white));

    const QColor tone = Theme::color(Look::color(descriptor.tone));
    if (!logo.isNull()) {
        drawFitted(painter, logo, square.adjusted(Look::kLogoInset, Look::kLogoInset, -Look::kLogoInset, -Look::kLogoInset));
    } else if (descriptor.symbol && canDrawSymbol(*descriptor.symbol)) {
        painter.setFont(Theme::symbolFont(int(Look::kSymbolPointSize)));
        painter.setPen(tone);
        painter.drawText(square.adjusted(Look::kSymbolInset, Look::kSymbolInset, -Look::kSymbolInset, -Look::kSymbolInset),
                         Qt::AlignCenter, Theme::symbolText(*descriptor.symbol));
    } else {
        painter.setFont(Theme::interfaceFont(int(Look::kInitialsPointSize), QFont::DemiBold));
        painter.setPen(tone);
        painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(descriptor.initials));
    }
    // Copying an image that is still being painted on makes a deep copy; once the painter has
    // ended, the cache and the caller share the same pixels.
    painter.end();

    // The cache owns the new object and may drop it at any time, so the local picture is what gets
    // returned.
    cache().insert(key, new QImage(picture));
    return picture;
}

void MerchantIconPictures::clearCache() { cache().clear(); }

}  // namespace mossbridge
