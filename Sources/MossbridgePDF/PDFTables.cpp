// The report's figures as tiles and tables: the three metric tiles, the four tables with their headers, rows and
// totals, and the header of the month-by-month table. A table continues on a new page under a repeated header.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "MossbridgePDF/PDFLayout.h"
#include "Values/Money.h"

namespace mossbridge {

namespace {

struct HeaderTitles {
    std::string_view first;
    std::string_view count;
    std::string_view share;
};

// The heading picks the columns by its exact text. An empty title leaves that column's header
// blank, and any heading not listed gets the category columns. tableSpace passes the same string
// on a continuation page, so a reworded heading must change here too.
HeaderTitles headerTitles(std::string_view heading) {
    if (heading == "Spending assignment") return {"ASSIGNED TO", "", "SHARE"};
    if (heading == "Income sources") return {"INCOME SOURCE", "COUNT", ""};
    if (heading == "Recurring charges") return {"MERCHANT / FREQUENCY", "", ""};
    return {"CATEGORY / MERCHANT", "COUNT", "SHARE"};
}

}  // namespace

void PDFLayout::metrics() {
    ensure(90, "Report continued");
    const Report& report = content_.report;
    const std::array<std::pair<std::string_view, Cents>, 3> tiles{{
        {"INCOME", report.income},
        {"SPENDING", report.spending},
        {"NET CASH FLOW", report.income - report.spending},
    }};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Tiles are 168 wide and start 180 apart, which leaves 12 between neighbours.
        const double x = kLeft + 180.0 * static_cast<double>(i);
        if (style_ == PDFReportStyle::everyday) fill(PDFRect{x, y_, 168, 80}, pale, 7);
        text(std::string(tiles[i].first), PDFRect{x + 8, y_ + 10, 152, 16}, PDFFont::system(8, true), muted);
        fittedNumber(money(tiles[i].second), x + 8, y_ + 30, 152, 23, true, green);
    }
    // A report without a rate gets no line here.
    if (const auto rate = report.savingsRateTenths()) {
        text(Money::percentText(*rate) + " of income", PDFRect{410, y_ + 60, 152, 16}, PDFFont::system(8), muted);
    }
    y_ += 98;
}

void PDFLayout::tableHeader(std::string_view heading) {
    const HeaderTitles titles = headerTitles(heading);
    fill(PDFRect{kLeft, y_, kWidth, 24}, pale, 0);
    text(std::string(titles.first), PDFRect{48, y_ + 6, 285, 16}, PDFFont::system(8, true), muted);
    // The figure columns run from 334 to 382, 392 to 496 and 508 to 564. tableRow places its
    // figures with the same numbers, so both must change together.
    text(std::string(titles.count), PDFRect{334, y_ + 6, 48, 16}, PDFFont::system(8, true), muted,
         PDFAlignment::right);
    text("AMOUNT", PDFRect{392, y_ + 6, 104, 16}, PDFFont::system(8, true), muted, PDFAlignment::right);
    text(std::string(titles.share), PDFRect{508, y_ + 6, 56, 16}, PDFFont::system(8, true), muted,
         PDFAlignment::right);
    mark(PDFBlock::Kind::header, heading);
    y_ += 28;
}

void PDFLayout::tableSpace(double height, std::string_view heading) {
    // A row ending exactly at kBottom still fits; one that passes it moves to a new page, where
    // the columns are named again first.
    if (y_ + height > kBottom) {
        newPage(std::string(heading) + " continued");
        tableHeader(heading);
    }
}

// Measures the first piece of a name as tableRow will draw it, so the widths, the 160 limit, the
// padding of 12 and the minimum of 25 must match there. An unindented name beside an icon, for
// example, gets 280 - 22 = 258 points.
double PDFLayout::rowHeight(std::string_view name, bool bold, double indent, bool hasIcon) {
    const double nameWidth = 280 - indent - (hasIcon ? 22 : 0);
    const PDFFont font = PDFFont::system(10, bold);
    return std::max(textHeight(fittingPrefix(name, nameWidth, font, 160), nameWidth, font) + 12, 25.0);
}

void PDFLayout::tableRow(std::string_view name, std::string count, std::string value, std::string shareText,
                         std::string_view heading, bool bold, double indent,
                         const std::optional<PDFMerchantIcon>& icon, double keep) {
    const double iconSpace = icon ? 22 : 0;
    const double nameWidth = 280 - indent - iconSpace;
    const double nameX = 48 + indent + iconSpace;
    const PDFFont font = PDFFont::system(10, bold);
    std::string_view remaining = name;
    bool first = true;
    // A long name is drawn in pieces, each free to start a new page. The body runs at least once,
    // so an empty name still gets a row with its figures.
    do {
        std::string piece = fittingPrefix(remaining, nameWidth, font, 160);
        const double rowH = std::max(textHeight(piece, nameWidth, font) + 12, 25.0);
        // Only the last piece also reserves `keep`, the room that must be left below the finished
        // row.
        const bool last = piece.size() == remaining.size();
        tableSpace(rowH + (last ? keep : 0), heading);
        if (bold) fill(PDFRect{kLeft, y_, kWidth, rowH}, pale, style_ == PDFReportStyle::everyday ? 3 : 0);
        // Taken before the piece is moved away; this many bytes are then dropped from the name.
        const std::size_t used = piece.size();
        text(std::move(piece), PDFRect{nameX, y_ + 6, nameWidth, rowH - 8}, font, ink, PDFAlignment::left);
        if (first) {
            if (icon) current().commands.emplace_back(IconCommand{*icon, PDFRect{48 + indent, y_ + 5, 16, 16}});
            fittedNumber(count, 334, y_ + 6, 48, 10, false, ink);
            fittedNumber(value, 392, y_ + 6, 104, 10, bold, ink);
            fittedNumber(shareText, 508, y_ + 6, 56, 10, false, ink);
        }
        mark(PDFBlock::Kind::row, heading);
        y_ += rowH;
        fill(PDFRect{kLeft, y_, kWidth, 0.6}, ruleColor, 0);
        remaining.remove_prefix(used);
        first = false;
    } while (!remaining.empty());
}

void PDFLayout::totalRow(std::string_view title, Cents value) {
    // Calls ensure and not tableSpace, so no column titles are repeated above a total.
    ensure(kTotalHeight, title);
    y_ += 4;
    fill(PDFRect{kLeft, y_, kWidth, 28}, pale, 0);
    text(std::string(title), PDFRect{48, y_ + 7, 280, 20}, PDFFont::system(10, true), ink);
    fittedNumber(money(value), 392, y_ + 7, 104, 10, true, ink);
    mark(PDFBlock::Kind::total, title);
    y_ += 40;
}

void PDFLayout::monthHeader() {
    text("MONTH", PDFRect{kLeft, y_, 180, 20}, PDFFont::system(8, true), muted);
    const std::array<std::string_view, 3> titles{"INCOME", "SPENDING", "NET CASH FLOW"};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // The columns end at 342, 454 and 566, each right-aligned.
        text(std::string(titles[i]), PDFRect{234 + 112.0 * static_cast<double>(i), y_, 108, 20},
             PDFFont::system(8, true), muted, PDFAlignment::right);
    }
    mark(PDFBlock::Kind::header, "Month by month");
    y_ += 23;
    fill(PDFRect{kLeft, y_ - 3, kWidth, 0.6}, ruleColor, 0);
}

}  // namespace mossbridge
