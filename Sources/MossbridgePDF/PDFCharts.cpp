// "Spending by category" as a chart: a ring with the total in its hole and a legend beside it (the everyday style,
// when the figures suit one), or horizontal bars with amounts and shares.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "MossbridgePDF/PDFLayout.h"
#include "Values/Money.h"

namespace mossbridge {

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
    double start = -std::numbers::pi / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].amount <= 0) continue;
        const double end = start + static_cast<double>(lines[i].amount) / total * 2 * std::numbers::pi;
        current().commands.emplace_back(ArcCommand{centerX, centerY, 64, 22, start, end, segmentColor(i)});
        start = end;
    }
    text("TOTAL SPENDING", PDFRect{74, top + 64, 106, 17}, PDFFont::system(7.5, true), muted, PDFAlignment::center);
    fittedNumber(money(content_.report.spending), 71, top + 84, 112, 16, true, ink);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double rowY = top + 25.0 * static_cast<double>(i);
        fill(PDFRect{228, rowY + 3, 8, 8}, segmentColor(i), 4);
        text(lines[i].name, PDFRect{244, rowY, 190, 20}, PDFFont::system(10), ink);
        fittedNumber(money(lines[i].amount), 442, rowY, 128, 10, false, ink);
    }
    y_ += 195;
    if (content_.report.categories.size() >= 8) {
        paragraph("Smaller categories are grouped in this chart. Every category appears separately in the detailed "
                  "ledger.",
                  PDFFont::system(8), muted, 10, "Report continued");
    }
}

void PDFLayout::categoryBars() {
    const auto& categories = content_.report.categories;
    double maxAbs = 1;
    for (const auto& category : categories) {
        maxAbs = std::max(maxAbs, static_cast<double>(magnitudeCents(category.amount)));
    }
    const double trackRadius = style_ == PDFReportStyle::everyday ? 4 : 0;
    const std::string continuation = "Spending by category continued";
    for (const auto& category : categories) {
        const double nameH = textHeight(category.name, 155, PDFFont::system(10));
        double rowH = 30;
        if (nameH <= 90) {
            rowH = std::max(nameH + 10, 30.0);
            ensure(rowH, continuation);
            text(category.name, PDFRect{kLeft, y_ + 4, 155, nameH}, PDFFont::system(10), ink);
        } else {
            paragraph(category.name, PDFFont::system(10, true), ink, 4, continuation);
            ensure(30, continuation);
        }
        fill(PDFRect{207, y_ + 8, 190, 11}, pale, trackRadius);
        const double barWidth = static_cast<double>(magnitudeCents(category.amount)) * 190 / maxAbs;
        fill(PDFRect{207, y_ + 8, barWidth, 11}, category.amount >= 0 ? sage : muted, 0);
        fittedNumber(money(category.amount), 407, y_ + 4, 95, 10, false, ink);
        fittedNumber(share(category.amount), 510, y_ + 4, 60, 10, false, ink);
        y_ += rowH;
    }
    paragraph("Net spending after refunds · negative amounts represent net refunds.", PDFFont::system(8), muted, 10,
              "Report continued");
}

}  // namespace mossbridge
