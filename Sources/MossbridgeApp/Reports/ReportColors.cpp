/*
 * Turns an application palette into the colours the report screens draw with, and hands out chart
 * colours by slot number. In from() the palette roles are copied first, because the dark flag, the
 * spending mix and the choice of warning colour are worked out from the canvas and accent already
 * stored. slot() reads that stored accent, so it is meant for a value that from() has filled.
 */
#include "Reports/ReportColors.h"

#include <array>

namespace mossbridge {

namespace {

QColor mix(const QColor& a, double share, const QColor& b) {
    return QColor::fromRgbF(static_cast<float>(share * a.redF() + (1 - share) * b.redF()),
                            static_cast<float>(share * a.greenF() + (1 - share) * b.greenF()),
                            static_cast<float>(share * a.blueF() + (1 - share) * b.blueF()));
}

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

}  // namespace

QColor ReportColors::slot(std::int64_t index) const {
    if (index < 0) return QColor(Qt::gray);
    static const std::array<QColor, 7> kFixed{rgb(0.48, 0.61, 0.48), rgb(0.43, 0.55, 0.51), rgb(0.68, 0.56, 0.36),
                                              rgb(0.46, 0.57, 0.66), rgb(0.66, 0.46, 0.39), rgb(0.57, 0.52, 0.65),
                                              rgb(0.57, 0.62, 0.35)};
    // Slots 0 and 8 both give the accent; slot 10 gives 2 and so kFixed[1]. Negative slots must
    // have returned by now, since their remainder could be negative.
    const auto at = index % 8;
    return at == 0 ? accent : kFixed[static_cast<std::size_t>(at - 1)];
}

ReportColors ReportColors::from(const QPalette& palette) {
    ReportColors colors;
    colors.canvas = palette.color(QPalette::Window);
    colors.surface = palette.color(QPalette::Base);
    colors.text = palette.color(QPalette::WindowText);
    colors.secondary = palette.color(QPalette::PlaceholderText);
    colors.accent = palette.color(QPalette::Highlight);
    colors.dark = colors.canvas.lightnessF() < 0.5;
    colors.spending = mix(colors.accent, 0.42, colors.canvas);
    colors.warning = colors.dark ? rgb(0.91, 0.65, 0.49) : rgb(0.53, 0.30, 0.22);
    return colors;
}

}  // namespace mossbridge
