// "Spending by category" as a chart: a ring with the total in its hole and a legend beside it (the everyday style,
// when the figures suit one), or horizontal bars with amounts and shares.
//
// The ring's hole is 106 points across; the total in it is centred on the ring's centre and shrinks past the
// 7-point floor of the other figures when it must, so that even the largest amount stays inside the hole.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "MossbridgePDF/PDFLayout.h"
#include "Values/Money.h"

namespace mossbridge {

// Up to seven categories get a line each. From eight on, the first six stay and the rest are
// summed, so nine categories give six lines and "Other categories (3)". There are never more than
// seven lines, which is what the legend has room for.
std::vector<PDFLayout::RingLine> PDFLayout::ringLines() const {
    const auto& categories = content_.report.categories;
    std::vector<RingLine> lines;
    if (categories.size() < 8) {
        for (const auto& category : categories) lines.push_back({category.name, category.amount});
        return lines;
    }
    for (std::size_t i = 0; i < 6; ++i) lines.push_back({categories[i].name, categories[i].amount});
    Cents rest = 0;
    for (std::size_t i = 6; i < categories.size(); ++i) addClamped(rest, categories[i].amount);
    lines.push_back({"Other categories (" + std::to_string(categories.size() - 6) + ")", rest});
    return lines;
}

// The ring needs a positive total, because ring divides by it, and no negative amount, because an
// arc cannot show one. Amounts are checked for every category, even those to be grouped, but names
// only for the lines really shown: each must stay within 18 points to fit its legend row.
bool PDFLayout::canUseRing() {
    if (style_ != PDFReportStyle::everyday) return false;
    if (content_.report.spending < 1) return false;
    for (const auto& category : content_.report.categories) {
        if (category.amount < 0) return false;
    }
    for (const auto& line : ringLines()) {
        if (textHeight(line.name, 190, PDFFont::system(10)) > 18) return false;
    }
    return true;
}

PDFColor PDFLayout::segmentColor(std::size_t index) const {
    if (index == 0) return green;
    // `mixed` weighs its receiver by the amount: 9% of the way toward pale per position.
    return pale.mixed(sage, 0.09 * static_cast<double>(index));
}

void PDFLayout::ring() {
    ensure(190, "Spending by category");
    const double top = y_;
    const std::vector<RingLine> lines = ringLines();
    const double total = static_cast<double>(content_.report.spending);
    const double centerX = 127, centerY = top + 85;
    // Angles start a quarter turn before zero, and each arc begins where the previous one ended.
    double start = -std::numbers::pi / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A zero line gets no arc but keeps its index, so the remaining arcs still match the
        // colours of their legend rows.
        if (lines[i].amount <= 0) continue;
        // An amount of 2500 in a total of 10000 spans a quarter turn.
        const double end = start + static_cast<double>(lines[i].amount) / total * 2 * std::numbers::pi;
        current().commands.emplace_back(ArcCommand{centerX, centerY, 64, 22, start, end, segmentColor(i)});
        start = end;
    }
    text("TOTAL SPENDING", PDFRect{74, top + 64, 106, 17}, PDFFont::system(7.5, true), muted, PDFAlignment::center);
    std::string figure = money(content_.report.spending);
    // The line top passed here must be the one the figure is drawn at, since the fit is worked out
    // from it.
    const double size = ringTotalSize(figure, top + 84);
    current().commands.emplace_back(TextCommand{std::move(figure), PDFRect{centerX - 53, top + 84, 106, size + 6},
                                                PDFFont::digits(size, true), ink, PDFAlignment::center, true});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double rowY = top + 25.0 * static_cast<double>(i);
        fill(PDFRect{228, rowY + 3, 8, 8}, segmentColor(i), 4);
        text(lines[i].name, PDFRect{244, rowY, 190, 20}, PDFFont::system(10), ink);
        fittedNumber(money(lines[i].amount), 442, rowY, 128, 10, false, ink);
    }
    mark(PDFBlock::Kind::row, "Spending by category");
    // The same 195 points are counted in categoryChartReserve, as are the note's text, font and
    // spacing below; change them together.
    y_ += 195;
    if (content_.report.categories.size() >= 8) {
        paragraph("Smaller categories are grouped in this chart. Every category appears separately in the detailed "
                  "ledger.",
                  PDFFont::system(8), muted, 10, "Report continued");
    }
}

// Tries sizes from 16 downward in half points until the figure's width fits the chord of the hole
// at the line's farther edge. Smaller type helps twice: the text narrows and, with a lower line,
// the chord widens.
double PDFLayout::ringTotalSize(std::string_view text, double lineTop) {
    // The ring's centre is 85 below its top and the figure's line starts 84 below it: the line's lower corners
    // are the farthest from the centre.
    constexpr double kHoleRadius = 64 - 22 / 2.0 - 4;
    const double centerY = lineTop + 1;
    double size = 16;
    while (size > 1) {
        const PDFFont font = PDFFont::digits(size, true);
        // The huge width keeps the figure on one line while its height is measured.
        const double lineHeight = measurer_.layoutHeight(text, 1e6, font);
        const double below = std::max(std::abs(lineTop + lineHeight - centerY), std::abs(lineTop - centerY));
        // A 20-point line reaches 19 below the centre, so half the chord is the root of 2401 -
        // 361, about 45, and some 90 points of text fit. A line reaching past the radius gets
        // zero, which avoids the root of a negative number.
        const double halfChord = below < kHoleRadius ? std::sqrt(kHoleRadius * kHoleRadius - below * below) : 0;
        if (measurer_.lineWidth(text, font) <= 2 * halfChord) break;
        size -= 0.5;
    }
    return std::max(size, 1.0);
}

// Text, font and spacing must match the closing paragraph of categoryBars, whose room this
// measures.
double PDFLayout::barsNoteHeight() {
    return paragraphHeight("Net spending after refunds · negative amounts represent net refunds.", PDFFont::system(8),
                           10);
}

// Gives the heights categoryBars will use, so both must choose between the two layouts alike. A
// 36-point name makes a row of 46 and a 12-point one the minimum of 30; a name above 90 is
// measured again in bold, as it will be drawn, plus 30 for its bar.
std::vector<double> PDFLayout::barHeights() {
    std::vector<double> heights;
    for (const auto& category : content_.report.categories) {
        const double nameH = textHeight(category.name, 155, PDFFont::system(10));
        heights.push_back(nameH <= 90 ? std::max(nameH + 10, 30.0)
                                      : paragraphHeight(category.name, PDFFont::system(10, true), 4) + 30);
    }
    return heights;
}

// Tells how much room the start of the chart needs: the whole ring with its note, or the first bar
// row and what rowKeeps holds with it. The empty case returns early, so heights[0] exists.
double PDFLayout::categoryChartReserve() {
    const auto& categories = content_.report.categories;
    if (categories.empty()) return paragraphHeight("No spending in this period.", PDFFont::system(10), 10);
    if (canUseRing()) {
        double reserve = 195;
        if (categories.size() >= 8) {
            reserve += paragraphHeight("Smaller categories are grouped in this chart. Every category appears "
                                       "separately in the detailed ledger.",
                                       PDFFont::system(8), 10);
        }
        return reserve;
    }
    const std::vector<double> heights = barHeights();
    return heights[0] + rowKeeps(heights, {}, barsNoteHeight())[0];
}

void PDFLayout::categoryBars() {
    const auto& categories = content_.report.categories;
    const std::vector<double> heights = barHeights();
    const std::vector<double> keeps = rowKeeps(heights, {}, barsNoteHeight());
    // Starting at 1 keeps the bar width from dividing by zero when every amount is zero.
    double maxAbs = 1;
    for (const auto& category : categories) {
        maxAbs = std::max(maxAbs, static_cast<double>(magnitudeCents(category.amount)));
    }
    const double trackRadius = style_ == PDFReportStyle::everyday ? 4 : 0;
    const std::string continuation = "Spending by category continued";
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const CategoryLine& category = categories[i];
        const double nameH = textHeight(category.name, 155, PDFFont::system(10));
        double rowH = 30;
        if (nameH <= 90) {
            rowH = std::max(nameH + 10, 30.0);
            ensure(rowH + keeps[i], continuation);
            text(category.name, PDFRect{kLeft, y_ + 4, 155, nameH}, PDFFont::system(10), ink);
        } else {
            // A name that long flows across the column; its bar stays with it when the two fit a page.
            if (heights[i] + keeps[i] <= kBottom - kTop) ensure(heights[i] + keeps[i], continuation);
            paragraph(category.name, PDFFont::system(10, true), ink, 4, continuation);
            // The name has already used its own space, so only the 30 points of the bar row are
            // still to be secured, and rowH stays 30.
            ensure(30, continuation);
        }
        fill(PDFRect{207, y_ + 8, 190, 11}, pale, trackRadius);
        // The largest magnitude fills the 190-point track; with a largest of 5000, an amount of
        // 1250 or -1250 gets 47.5 points, and only the colour tells the sign.
        const double barWidth = static_cast<double>(magnitudeCents(category.amount)) * 190 / maxAbs;
        fill(PDFRect{207, y_ + 8, barWidth, 11}, category.amount >= 0 ? sage : muted, 0);
        fittedNumber(money(category.amount), 407, y_ + 4, 95, 10, false, ink);
        fittedNumber(share(category.amount), 510, y_ + 4, 60, 10, false, ink);
        mark(PDFBlock::Kind::row, "Spending by category");
        y_ += rowH;
    }
    paragraph("Net spending after refunds · negative amounts represent net refunds.", PDFFont::system(8), muted, 10,
              "Report continued");
}

}  // namespace mossbridge
