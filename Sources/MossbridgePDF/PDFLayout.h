#pragma once

// The layout of one report: pages, a cursor and the recording primitives every block draws through.
//
// One `PDFLayout` lives for one rendering. `compose()` walks the content from the cover to the coverage note and
// records commands onto pages; the output then draws each page's frame and replays its commands. What the layout
// keeps true:
//  1. The text column runs from x 42 for 528 points; content starts at y 120 on every page and no block passes
//     y 718. A block that would pass it starts a new page whose title says what continues there.
//  2. Every recording goes to the last page; `compose` opens the first page before anything is recorded.
//  3. `y` only grows on a page and is reset to 120 by a new page; `sectionNumber` only grows.
//  4. Heights of wrapped text are the measured height rounded up to a whole point, plus 2; figures shrink in steps
//     of 0.5 points from their start size until they fit their box, to 7 points at the least.
//  5. Measuring goes through a `TextMeasurer`, so the pagination can be tested without fonts.
//  6. No page holds a table's or a list's only row: a section heading keeps its table header and first two rows
//     with it (or the whole table when it has three rows or fewer), a table never leaves its last row alone on a
//     continuation page, a category keeps its first merchant, and a total or closing note keeps the last row.
//     Each row asks, before it is drawn, for room for itself and what it keeps (`rowKeeps`).
//  7. The ring's total stands centred in the ring's hole and shrinks until it fits inside it, at any amount.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MossbridgePDF/PDFDrawing.h"
#include "MossbridgePDF/PDFPalette.h"
#include "MossbridgePDF/PDFReportContent.h"

namespace mossbridge {

class PDFLayout {
public:
    static constexpr double kPageWidth = 612;
    static constexpr double kPageHeight = 792;
    static constexpr double kTop = 120;
    static constexpr double kLeft = 42;
    static constexpr double kWidth = 528;
    static constexpr double kBottom = 718;

    PDFLayout(PDFReportContent content, PDFReportStyle style, const PDFPalette& colors, TextMeasurer& measurer);

    // Records every page of the report. Runs once per layout.
    void compose();

    const PDFReportContent& content() const { return content_; }
    PDFReportStyle style() const { return style_; }
    const std::vector<PDFPage>& pages() const { return pages_; }
    double y() const { return y_; }
    int sectionNumber() const { return sectionNumber_; }

    // --- Pages ---

    // Appends a page with that title and sets y to 120.
    void newPage(std::string title);
    // Starts a page titled `continuation` when a block of `height` would pass y 718 (ending exactly there fits).
    void ensure(double height, std::string_view continuation);
    // The style's heading face at a size: the serif in the signature style when it exists, else the system face,
    // semibold.
    PDFFont headingFont(double size);
    // An amount's share of the report's spending: "12.5%", or "—" when spending is below one cent.
    std::string share(Cents amount) const;

    // --- Recording primitives ---

    void text(std::string string, PDFRect rect, PDFFont font, std::optional<PDFColor> color = std::nullopt,
              PDFAlignment alignment = PDFAlignment::left);
    void fill(PDFRect rect, PDFColor color, double radius = 0);
    // Measured height of a text at a width, rounded up to a whole point, plus 2.
    double textHeight(std::string_view text, double width, const PDFFont& font);
    // A right-aligned figure in the largest size, from `startSize` down in steps of 0.5 to 7, that fits `width`.
    void fittedNumber(std::string text, double x, double top, double width, double startSize, bool semibold,
                      PDFColor color);
    // The longest beginning of `text` whose height at `width` is at most `maxHeight`, cut after a white space
    // when one lies past the middle of that beginning; at least one character unless the text is empty.
    std::string fittingPrefix(std::string_view text, double width, const PDFFont& font, double maxHeight);
    // Flows a text down the column and over as many pages as it needs, each new one titled `continuation`;
    // then y grows by `gap`.
    void paragraph(std::string_view text, std::optional<PDFFont> font, std::optional<PDFColor> color, double gap,
                   std::string_view continuation);

    // --- Keeping rows together ---

    // The room, in points, below the repeated header of a continuation page: what a row and its keep may ask for.
    static constexpr double kRowRoom = kBottom - kTop - 28;
    // What each row of a run (table rows, list items, chart bars) must have below it on its own page, so that no
    // page holds a run's only row: the first row keeps the second, the second-to-last keeps the last, the last
    // keeps `trailer` (a total band or a closing note; 0 for none), and a row marked in `joined` keeps the row
    // after it; a kept row brings what it keeps in turn. A row and its keep never ask for more than `kRowRoom`.
    static std::vector<double> rowKeeps(const std::vector<double>& heights, std::vector<bool> joined, double trailer);
    // The room `paragraph` needs for a text that fits one page: its text height (at least the 24 points a
    // paragraph asks for before it starts) plus the gap.
    double paragraphHeight(std::string_view text, const PDFFont& font, double gap);
    // An item of the list `run`: a paragraph kept whole on one page together with `keep` points below it, when
    // that much fits a page.
    void listItem(std::string_view run, std::string_view text, const PDFFont& font, PDFColor color, double gap,
                  std::string_view continuation, double keep);

    // --- Blocks: tiles and tables ---

    void metrics();
    void tableHeader(std::string_view heading);
    void tableSpace(double height, std::string_view heading);
    // The height of a table row for a name (the first of its rows when the name runs over several).
    double rowHeight(std::string_view name, bool bold, double indent, bool hasIcon);
    // One row; `keep` is the room its last part keeps below it on its page (see `rowKeeps`).
    void tableRow(std::string_view name, std::string count, std::string value, std::string shareText,
                  std::string_view heading, bool bold, double indent, const std::optional<PDFMerchantIcon>& icon,
                  double keep = 0);
    void totalRow(std::string_view title, Cents value);
    void monthHeader();
    // The room `totalRow` asks for.
    static constexpr double kTotalHeight = 38;

    // --- Blocks: charts ---

    struct RingLine {
        std::string name;
        Cents amount = 0;
        friend bool operator==(const RingLine&, const RingLine&) = default;
    };
    // The categories, with the seventh and later grouped into one line once there are eight or more.
    std::vector<RingLine> ringLines() const;
    // The ring may replace the bars: the everyday style, spending of a cent or more, no negative category, and
    // every legend name on one line.
    bool canUseRing();
    void ring();
    void categoryBars();
    // What the chart of "Spending by category" keeps with its section heading: the ring and its note, or the first
    // bars as `rowKeeps` asks, or the sentence of an empty report.
    double categoryChartReserve();
    // The size the ring's total is drawn at for an amount's text: the largest, from 16 down in steps of 0.5, whose
    // line fits inside the hole (radius 53, less 4 of margin) at its height; at least 1.
    double ringTotalSize(std::string_view text, double lineTop);
    // The colour of the ring's segment at a position.
    PDFColor segmentColor(std::size_t index) const;

    // --- Composition ---

    // A section heading that keeps `reserve` points of the section's first content with it.
    void section(std::string_view title, double reserve);

    // The colours, under the names the blocks use.
    PDFColor green, sage, pale, ink, muted, ruleColor;

private:
    PDFPage& current();
    void mark(PDFBlock::Kind kind, std::string_view run);
    // `paragraph`, noting each of its pieces as `block`.
    void flow(std::string_view text, const PDFFont& face, PDFColor color, double gap, std::string_view continuation,
              const PDFBlock& block);
    // The rows of the category bars: their heights and what each keeps, the closing note included.
    std::vector<double> barHeights();
    double barsNoteHeight();
    std::string money(Cents amount) const;
    void composeOverview();
    void composeCategories();
    void composeDetails();

    PDFReportContent content_;
    PDFReportStyle style_;
    TextMeasurer& measurer_;
    std::vector<PDFPage> pages_;
    double y_ = kTop;
    int sectionNumber_ = 0;
    std::optional<bool> hasSerif_;
};

}  // namespace mossbridge
