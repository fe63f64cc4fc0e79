// The category chart: when the ring may replace the bars, how the ring groups and colours its lines, and how
// the bars scale and continue.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "PDFTestSupport.h"

namespace mossbridge {
namespace {

using namespace PDFTesting;

// Spending is summed from the lines, so shares and totals always agree with them; a net refund
// lowers it, as 5000 and -200 add up to 4800 cents. The loop has to run before the move empties
// the argument.
Report reportWith(std::vector<CategoryLine> categories) {
    Report report = emptyReport();
    for (const auto& line : categories) report.spending += line.amount;
    report.categories = std::move(categories);
    return report;
}

// Amounts fall by 1000 per line and end at 1000, so the list is already largest first: a count of
// 8 gives 8000 down to 1000.
std::vector<CategoryLine> categories(int count) {
    std::vector<CategoryLine> lines;
    for (int i = 0; i < count; ++i) lines.push_back(category("Category " + std::to_string(i + 1), 1000 * (count - i)));
    return lines;
}

// Opens only a titled page and skips the rest of the composition, so a test can call ring() or
// categoryBars() itself and find its drawing at the top of the content, y 120.
PDFLayout started(const Report& report, PDFReportStyle style, FakeMeasurer& measurer) {
    PDFLayout layout(contentOf(report), style, PDFPalette::standard(), measurer);
    layout.newPage("Report overview");
    return layout;
}

// Each failing case breaks one condition and keeps the others: the first three share the same
// plain figures and differ in style alone, the last three stay in the everyday style and differ in
// figures or name.
TEST(PDFChartChoice, TheRingNeedsEverydayPositiveSpendingNoRefundsAndOneLineNames) {
    Report withRefund = reportWith({category("Dining", 5000), category("Travel", -200)});
    Report zero = reportWith({category("Dining", 0)});
    Report longName = reportWith({category(std::string(40, 'n'), 5000)});  // 200 points at 10: two lines at 190
    const struct {
        const char* name;
        Report report;
        PDFReportStyle style;
        bool ring;
    } kCases[] = {
        {"everyday with plain figures", reportWith(categories(3)), PDFReportStyle::everyday, true},
        {"signature always draws bars", reportWith(categories(3)), PDFReportStyle::signature, false},
        {"precision always draws bars", reportWith(categories(3)), PDFReportStyle::precision, false},
        {"a category of net refunds", withRefund, PDFReportStyle::everyday, false},
        {"no spending", zero, PDFReportStyle::everyday, false},
        {"a legend name on two lines", longName, PDFReportStyle::everyday, false},
    };
    for (const auto& c : kCases) {
        FakeMeasurer measurer;
        PDFLayout layout = composed(contentOf(c.report), c.style, measurer);
        EXPECT_EQ(layout.canUseRing(), c.ring) << c.name;
        // The ring is the only source of arcs expected on the first page, so their presence must
        // agree with canUseRing().
        EXPECT_EQ(arcs(layout.pages()[0]).empty(), !c.ring) << c.name;
        // The note that goes with the bars is searched for on every page, because its place
        // depends on how much room the bars take. It must appear exactly when the ring does not.
        bool barsNote = false;
        for (const auto& page : layout.pages()) {
            barsNote = barsNote || hasText(page, "Net spending after refunds · negative amounts represent net refunds.");
        }
        EXPECT_EQ(barsNote, !c.ring) << c.name;
    }
}

// Seven lines is the most the ring shows. With seven categories each keeps its own line; with
// eight the first six stay and the last two, 2000 and 1000, become one line of 3000.
TEST(PDFRing, EightCategoriesGroupTheLastTwoAndAddTheNote) {
    FakeMeasurer measurer;
    PDFLayout seven = started(reportWith(categories(7)), PDFReportStyle::everyday, measurer);
    EXPECT_EQ(seven.ringLines().size(), 7u);

    PDFLayout eight = started(reportWith(categories(8)), PDFReportStyle::everyday, measurer);
    const auto lines = eight.ringLines();
    // Stops the test here if the count is wrong, since lines[6] is read next.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6], (PDFLayout::RingLine{"Other categories (2)", 2000 + 1000}));
    eight.ring();
    EXPECT_TRUE(hasText(eight.pages()[0], "Smaller categories are grouped in this chart. Every category appears "
                                          "separately in the detailed ledger."));
    // Without grouping the note must be missing, so the start of its wording is looked for inside
    // each text instead of comparing whole texts.
    seven.ring();
    for (const auto& text : texts(seven.pages()[0])) EXPECT_EQ(text.find("Smaller categories"), std::string::npos);
}

// The amounts 3000, 0 and 1000 make 4000, so the arcs cover 0.75 and 0.25 of the circle. The first
// runs from -pi/2 to pi, the second on to 1.5 pi, which is the starting point one full turn later.
TEST(PDFRing, SegmentsRunClockwiseFromTheTopAndCloseTheCircle) {
    FakeMeasurer measurer;
    Report report = reportWith({category("Housing", 3000), category("Pets", 0), category("Dining", 1000)});
    PDFLayout layout = started(report, PDFReportStyle::everyday, measurer);
    layout.ring();
    const auto segments = arcs(layout.pages()[0]);
    ASSERT_EQ(segments.size(), 2u);  // the zero line draws no arc
    EXPECT_DOUBLE_EQ(segments[0].startAngle, -std::numbers::pi / 2);
    // End angles come from fractions of a turn, so they are compared with a small tolerance and
    // not for exact equality.
    EXPECT_NEAR(segments[0].endAngle, -std::numbers::pi / 2 + 0.75 * 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(segments[1].endAngle, 1.5 * std::numbers::pi, 1e-12);
    EXPECT_EQ(segments[0].color, layout.green);
    // The third line keeps the colour of its own position although the second drew nothing.
    EXPECT_EQ(segments[1].color, layout.segmentColor(2));
    EXPECT_EQ(layout.segmentColor(2), layout.pale.mixed(layout.sage, 0.18));
    // 120 is the top of the content and the centre lies 85 below it. The whole block is 195 high,
    // so the cursor ends at 315.
    EXPECT_DOUBLE_EQ(segments[0].centerY, 120 + 85);
    EXPECT_DOUBLE_EQ(segments[0].radius, 64);
    EXPECT_DOUBLE_EQ(segments[0].lineWidth, 22);
    // Every line keeps its legend row, the zero one included.
    EXPECT_TRUE(hasText(layout.pages()[0], "Pets"));
    EXPECT_TRUE(hasText(layout.pages()[0], "$0.00"));
    EXPECT_DOUBLE_EQ(layout.y(), 120 + 195);
}

TEST(PDFRing, ARingWithoutRoomStartsAPageTitledWithTheSection) {
    FakeMeasurer measurer;
    PDFLayout layout = started(reportWith(categories(3)), PDFReportStyle::everyday, measurer);
    // From 600 the block of 195 would reach 795, which is more than the page has left. The new
    // page carries the plain section name, without the word continued that later pages of bars
    // get.
    moveTo(layout, 600);
    layout.ring();
    EXPECT_EQ(titles(layout.pages()), (std::vector<std::string>{"Report overview", "Spending by category"}));
}

// Bar widths follow the size of an amount without its sign: 2000 against the largest 4000 gives
// half of the 190 track, 95. The share keeps the sign and is taken of net spending, so -2000 of
// 2000 is -100.0%.
TEST(PDFBars, TheLargestFillsTheTrackAndRefundsDrawMutedWithANegativeShare) {
    FakeMeasurer measurer;
    Report report = reportWith({category("Housing", 4000), category("Refunds", -2000)});
    PDFLayout layout = started(report, PDFReportStyle::signature, measurer);
    layout.categoryBars();
    const auto bars = fills(layout.pages()[0]);
    ASSERT_EQ(bars.size(), 4u);  // track and bar per row
    EXPECT_EQ(bars[0].rect, (PDFRect{207, 128, 190, 11}));
    EXPECT_EQ(bars[1].rect, (PDFRect{207, 128, 190, 11}));
    EXPECT_EQ(bars[1].color, layout.sage);
    EXPECT_DOUBLE_EQ(bars[3].rect.width, 95);
    EXPECT_EQ(bars[3].color, layout.muted);
    EXPECT_TRUE(hasText(layout.pages()[0], "\u2212$20.00"));
    EXPECT_TRUE(hasText(layout.pages()[0], "\u2212100.0%"));  // of $20.00 spending
}

// With a largest amount of zero there is nothing to scale by, so the bars must come out with width
// 0 instead of the result of a division by zero. They are still recorded, hence four fills, and
// the share reads as a dash.
TEST(PDFBars, AllZeroAmountsShowOnlyTheTracks) {
    FakeMeasurer measurer;
    PDFLayout layout = started(reportWith({category("A", 0), category("B", 0)}), PDFReportStyle::everyday, measurer);
    layout.categoryBars();
    const auto bars = fills(layout.pages()[0]);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_DOUBLE_EQ(bars[0].radius, 4);
    EXPECT_DOUBLE_EQ(bars[1].rect.width, 0);
    EXPECT_DOUBLE_EQ(bars[3].rect.width, 0);
    EXPECT_TRUE(hasText(layout.pages()[0], "\u2014"));
}

TEST(PDFBars, AVeryLongNameFlowsAcrossTheColumnAndRowsContinueOnTitledPages) {
    FakeMeasurer measurer;
    std::string longName;
    for (int i = 0; i < 60; ++i) longName += "words ";  // about 12 lines at width 155: taller than 90 points
    std::vector<CategoryLine> lines{category(longName, 500)};
    for (int i = 0; i < 25; ++i) lines.push_back(category("Row " + std::to_string(i), 100));
    PDFLayout layout = started(reportWith(lines), PDFReportStyle::signature, measurer);
    layout.categoryBars();
    // The whole name must sit in one text command, set at the full column width of 528 instead of
    // the 155 of the name column.
    const auto name = textCommands(layout.pages()[0], longName);
    ASSERT_EQ(name.size(), 1u);
    EXPECT_EQ(name[0].font, PDFFont::system(10, true));
    EXPECT_DOUBLE_EQ(name[0].rect.width, 528);
    // The 25 further rows are there to overflow the first page; the check guards the access to the
    // second page below.
    ASSERT_GE(layout.pages().size(), 2u);
    EXPECT_EQ(layout.pages()[1].title, "Spending by category continued");
}

}  // namespace
}  // namespace mossbridge
