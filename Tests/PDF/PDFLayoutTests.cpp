// The layout's pages, cursor and primitives, measured with the fake measurer (a character is half the font size
// wide, a line 1.2 × size tall, lines 2 apart): one 10-point line is 14 points tall once rounded up plus 2.

#include <gtest/gtest.h>

#include <string>

#include "PDFTestSupport.h"

namespace mossbridge {
namespace {

using namespace PDFTesting;

// Layouts made here start as one page, "First", with the cursor at y 120 and nothing drawn, so the
// positions expected below are sums from 120. The text column starts at x 42 and is 528 wide, and
// content may run down to y 718. Tests that need more than a spending figure build their own
// PDFLayout from contentOf and open the page themselves.
class LayoutTest : public ::testing::Test {
protected:
    PDFLayout layout(PDFReportStyle style = PDFReportStyle::signature, Cents spending = 0) {
        Report report = emptyReport();
        report.spending = spending;
        PDFLayout result(contentOf(report), style, PDFPalette::standard(), measurer);
        result.newPage("First");
        return result;
    }
    // A fixture member rather than a local of layout(), because the returned layout goes on
    // measuring with this object after that call has ended.
    FakeMeasurer measurer;
};

// --- Pages ---

TEST_F(LayoutTest, ABlockEndingExactlyAtTheBottomStaysAndAnyMoreMoves) {
    // 694 + 24 is exactly 718, which still counts as fitting. Half a point lower the block would
    // end at 718.5, so ensure opens a page titled with its second argument and the cursor goes
    // back to 120.
    PDFLayout stays = layout();
    moveTo(stays, 694);
    stays.ensure(24, "More");
    EXPECT_EQ(stays.pages().size(), 1u);
    EXPECT_DOUBLE_EQ(stays.y(), 694);

    PDFLayout moves = layout();
    moveTo(moves, 694.5);
    moves.ensure(24, "More");
    ASSERT_EQ(moves.pages().size(), 2u);
    EXPECT_EQ(moves.pages().back().title, "More");
    EXPECT_DOUBLE_EQ(moves.y(), 120);
}

TEST_F(LayoutTest, ShareIsOneDecimalOfSpendingOrADashWithoutSpending) {
    // 1,250 of 10,000 cents is 12.5%. A negative share is written with the minus sign U+2212, not
    // a hyphen, and zero spending gives an em dash because there is nothing to divide by.
    EXPECT_EQ(layout(PDFReportStyle::signature, 10'000).share(1'250), "12.5%");
    EXPECT_EQ(layout(PDFReportStyle::signature, 10'000).share(-300), "\u22123.0%");
    EXPECT_EQ(layout(PDFReportStyle::signature, 0).share(1'250), "\u2014");
}

TEST_F(LayoutTest, HeadingFontIsTheSerifOnlyInTheSignatureStyleAndOnlyWhenInstalled) {
    EXPECT_EQ(layout(PDFReportStyle::signature).headingFont(19), PDFFont::serif(19));
    EXPECT_EQ(layout(PDFReportStyle::everyday).headingFont(19), PDFFont::system(19, true));
    EXPECT_EQ(layout(PDFReportStyle::precision).headingFont(14), PDFFont::system(14, true));
    // A measurer built with false stands for a machine without the serif: the signature style then
    // falls back to the system font the other styles use for headings.
    FakeMeasurer noSerif(false);
    PDFLayout plain(contentOf(emptyReport()), PDFReportStyle::signature, PDFPalette::standard(), noSerif);
    EXPECT_EQ(plain.headingFont(19), PDFFont::system(19, true));
}

// --- Text primitives ---

TEST_F(LayoutTest, TextHeightIsTheMeasuredHeightRoundedUpPlusTwo) {
    // The extra 2 is added once per text, not per line: two 10-point lines are 12 + 2 + 12 = 26,
    // hence 28.
    PDFLayout l = layout();
    EXPECT_DOUBLE_EQ(l.textHeight("one line", 528, PDFFont::system(10)), 14);       // 12 → 14
    EXPECT_DOUBLE_EQ(l.textHeight("one line", 528, PDFFont::system(8.5)), 13);      // 10.2 → 11 + 2
    EXPECT_DOUBLE_EQ(l.textHeight("one\ntwo", 528, PDFFont::system(10)), 28);       // 26 → 28
}

TEST_F(LayoutTest, FiguresShrinkInHalfPointsToFitAndNeverBelowSeven) {
    const struct {
        const char* name;
        std::string text;
        double width;
        double start;
        double size;
    } kCases[] = {
        {"fits at the start size", "$1,234.56", 104, 10, 10},
        {"largest size that fits", "0123456789", 40, 10, 8},   // 10 characters of s/2 fit 40 at s = 8
        {"half-point step", "0123456789", 42.5, 10, 8.5},
        {"floor of seven", "0123456789", 30, 10, 7},
        {"tile figure", "$97,368.90", 152, 23, 23},
    };
    // Ten characters need 5 × size points: 40 at size 8 and 42.5 at 8.5, both exact fits. In 30
    // points they would need size 6, but the floor of 7 wins over the width, so the text stays 35
    // wide in a box of 30. "$97,368.90" takes 10 × 11.5 = 115 of its 152 points and keeps its
    // size.
    for (const auto& c : kCases) {
        PDFLayout l = layout();
        l.fittedNumber(c.text, 392, 200, c.width, c.start, false, l.ink);
        const auto& command = std::get<TextCommand>(l.pages().back().commands.back());
        EXPECT_DOUBLE_EQ(command.font.size, c.size) << c.name;
        EXPECT_EQ(command.font.face, PDFFont::Face::digits) << c.name;
        EXPECT_EQ(command.alignment, PDFAlignment::right) << c.name;
        EXPECT_TRUE(command.singleLine) << c.name;
        // The box is 6 points taller than the final size and at least 20: the 23-point figure gets
        // 29, the others 20. Its width stays that of the column however far the text shrinks, so
        // right-aligned figures share one edge.
        EXPECT_EQ(command.rect, (PDFRect{392, 200, c.width, std::max(c.size + 6, 20.0)})) << c.name;
    }
}

TEST_F(LayoutTest, FittingPrefixCutsAtWhiteSpacePastTheMiddleElseInsideTheWord) {
    // At width 50 a 10-point line holds ten characters; a height of 14 allows one line.
    const struct {
        const char* name;
        const char* text;
        double maxHeight;
        const char* prefix;
    } kCases[] = {
        {"whole text fits", "short one", 14, "short one"},
        {"one long word is cut between characters", "abcdefghijklmnop", 14, "abcdefghij"},
        {"white space in the first half is ignored", "ab cdefghijklmnop", 14, "ab cdefghi"},
        {"white space past the middle ends the piece", "abcdefg hijklmnop", 14, "abcdefg "},
        {"a word ending at the cut still moves on", "abcdef ghi\tjkl", 14, "abcdef "},
        {"nothing fits: one character", "abcdef", 3, "a"},
        {"a character is never split", "e\u0301e\u0301e\u0301", 3, "e\u0301"},
        {"empty text", "", 14, ""},
    };
    // White space that ends a piece stays with it, so the pieces put together give the text back.
    // In "abcdef ghi\tjkl" the first ten characters end exactly on a word, yet the piece still
    // stops after the earlier space. At a height of 3 not even one line fits, but one whole
    // character is returned, a letter with its combining accent included: text that is not empty
    // gets shorter with each cut, so a loop over the pieces comes to an end.
    for (const auto& c : kCases) {
        PDFLayout l = layout();
        EXPECT_EQ(l.fittingPrefix(c.text, 50, PDFFont::system(10), c.maxHeight), c.prefix) << c.name;
    }
}

TEST_F(LayoutTest, AnEmptyParagraphRecordsNothingButItsGap) {
    PDFLayout l = layout();
    // Empty text has no height, not that of a blank line, so the cursor moves by the gap alone:
    // 120 + 10.
    l.paragraph("", std::nullopt, std::nullopt, 10, "More");
    EXPECT_TRUE(l.pages().back().commands.empty());
    EXPECT_EQ(l.pages().size(), 1u);
    EXPECT_DOUBLE_EQ(l.y(), 130);
}

TEST_F(LayoutTest, AParagraphThatFitsIsOneBoxAndMovesByItsHeightAndGap) {
    PDFLayout l = layout();
    // With both optionals empty the paragraph is set in 10-point system type and the ink colour.
    // The cursor ends at 120 + 14 + 10 = 144.
    l.paragraph("Posted transactions only.", std::nullopt, std::nullopt, 10, "More");
    const auto boxes = textCommands(l.pages().back(), "Posted transactions only.");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect, (PDFRect{42, 120, 528, 14}));
    EXPECT_EQ(boxes[0].font, PDFFont::system(10));
    EXPECT_EQ(boxes[0].color, l.ink);
    EXPECT_DOUBLE_EQ(l.y(), 144);
}

TEST_F(LayoutTest, ALongParagraphRunsOnToContinuationPagesAndAddsItsGapOnce) {
    // 100 lines of 105 characters; a page from y 120 holds 42 lines (14 points each).
    std::string text;
    // Each run of 104 letters and its space is 105 × 5 = 525 points wide, just inside the 528 of
    // the column, so it fills one line.
    for (int line = 0; line < 100; ++line) text += std::string(104, 'w') + " ";
    text.pop_back();
    PDFLayout l = layout();
    l.paragraph(text, std::nullopt, std::nullopt, 10, "Summary continued");
    ASSERT_EQ(titles(l.pages()), (std::vector<std::string>{"First", "Summary continued", "Summary continued"}));
    std::string joined;
    // The 598 points from 120 to 718 hold 42 lines (588); a 43rd would end at 722. The pieces are
    // joined with nothing between them, so a space lost or repeated at a page cut would show in
    // the comparison.
    for (const auto& page : l.pages()) {
        const auto pieces = texts(page);
        ASSERT_EQ(pieces.size(), 1u);
        joined += pieces[0];
        EXPECT_DOUBLE_EQ(std::get<TextCommand>(page.commands[0]).rect.y, 120);
    }
    EXPECT_EQ(joined, text);
    EXPECT_DOUBLE_EQ(l.y(), 120 + 16 * 14 + 10);  // 42 + 42 + 16 lines
}

TEST_F(LayoutTest, AParagraphNearTheFootStartsOnANewPage) {
    PDFLayout l = layout();
    // One 14-point line would end at 714, above the bottom, and still moves: a paragraph wants
    // more room than a single line before it starts. Nothing may be left behind on the first page.
    moveTo(l, 700);
    l.paragraph("Note", std::nullopt, std::nullopt, 0, "Report continued");
    ASSERT_EQ(titles(l.pages()), (std::vector<std::string>{"First", "Report continued"}));
    EXPECT_TRUE(l.pages()[0].commands.empty());
}

// --- Tables ---

TEST_F(LayoutTest, ARowThatDoesNotFitMovesUnderARepeatedHeader) {
    PDFLayout l = layout();
    // The row is 26 points tall and would end at 726. On the new page the repeated header takes 28
    // points, so the row starts at 148 with its text 6 below its top.
    moveTo(l, 700);
    l.tableRow("Groceries", "3", "$12.00", "10.0%", "Categories and merchants", true, 0, std::nullopt);
    ASSERT_EQ(titles(l.pages()), (std::vector<std::string>{"First", "Categories and merchants continued"}));
    const PDFPage& page = l.pages().back();
    EXPECT_TRUE(hasText(page, "CATEGORY / MERCHANT"));
    const auto name = textCommands(page, "Groceries");
    ASSERT_EQ(name.size(), 1u);
    EXPECT_DOUBLE_EQ(name[0].rect.y, 148 + 6);
    EXPECT_DOUBLE_EQ(l.y(), 148 + 26);  // a 14-point line and 12 of padding
}

TEST_F(LayoutTest, TableHeadersNameTheirColumnsByHeading) {
    const struct {
        const char* heading;
        const char* first;
        const char* count;
        const char* share;
    } kCases[] = {
        {"Spending assignment", "ASSIGNED TO", "", "SHARE"},
        {"Income sources", "INCOME SOURCE", "COUNT", ""},
        {"Recurring charges", "MERCHANT / FREQUENCY", "", ""},
        {"Categories and merchants", "CATEGORY / MERCHANT", "COUNT", "SHARE"},
    };
    for (const auto& c : kCases) {
        // A column without a title is still recorded, as empty text, so the four texts come in the
        // same order under each heading.
        PDFLayout l = layout();
        l.tableHeader(c.heading);
        EXPECT_EQ(texts(l.pages().back()), (std::vector<std::string>{c.first, c.count, "AMOUNT", c.share}))
            << c.heading;
        EXPECT_DOUBLE_EQ(l.y(), 148);
    }
}

TEST_F(LayoutTest, ANameTallerThanTheRowLimitContinuesInFurtherRowsWithFiguresOnTheFirstOnly) {
    // At width 280 a line holds 56 characters; 160 points allow 11 lines (154).
    std::string name;
    // 120 words of five characters, less the last space, are 599 characters. Beside an icon the
    // name has 258 points, at most 51 characters a line, so it needs at least 12 lines, more than
    // one row holds.
    for (int word = 0; word < 120; ++word) name += "word ";
    name.pop_back();
    PDFLayout l = layout();
    PDFMerchantIcon icon;
    icon.initials = "WO";
    l.tableRow(name, "2", "$5.00", "", "Income sources", false, 0, icon);
    const PDFPage& page = l.pages().back();
    int rows = 0, icons = 0;
    std::string joined;
    for (const auto& command : page.commands) {
        // The figures are single-line texts and the name is not, which is how its pieces are told
        // from the amount and the count. Later pieces keep the 22 points left for the icon
        // although it is drawn once.
        if (const auto* text = std::get_if<TextCommand>(&command); text && !text->singleLine) {
            joined += text->text;
            ++rows;
            EXPECT_DOUBLE_EQ(text->rect.x, 48 + 22);
            EXPECT_DOUBLE_EQ(text->rect.width, 280 - 22);
        }
        if (std::holds_alternative<IconCommand>(command)) ++icons;
    }
    EXPECT_EQ(joined, name);
    EXPECT_GE(rows, 2);
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(textCommands(page, "$5.00").size(), 1u);
}

TEST_F(LayoutTest, RowsPlaceIndentIconAndBandByStyle) {
    PDFMerchantIcon icon;
    icon.initials = "CC";
    PDFLayout everyday = layout(PDFReportStyle::everyday);
    everyday.tableRow("Corner Cafe", "1", "$4.50", "", "Categories and merchants", false, 12, icon);
    const PDFPage& page = everyday.pages().back();
    // The icon starts at 48 plus the indent of 12 and is centred in the 26-point row: 120 + (26 -
    // 16) / 2 = 125. These pointers reach into the layout, so they are read before the next row
    // adds commands.
    const auto* iconCommand = std::get_if<IconCommand>(&page.commands[1]);
    ASSERT_NE(iconCommand, nullptr);
    EXPECT_EQ(iconCommand->rect, (PDFRect{60, 125, 16, 16}));
    EXPECT_DOUBLE_EQ(textCommands(page, "Corner Cafe")[0].rect.x, 48 + 12 + 22);

    everyday.tableRow("Dining", "1", "$4.50", "", "Categories and merchants", true, 0, std::nullopt);
    PDFLayout precision = layout(PDFReportStyle::precision);
    precision.tableRow("Dining", "1", "$4.50", "", "Categories and merchants", true, 0, std::nullopt);
    EXPECT_DOUBLE_EQ(fills(everyday.pages().back())[1].radius, 3);
    EXPECT_DOUBLE_EQ(fills(precision.pages().back())[0].radius, 0);

    PDFLayout empty = layout();
    // An empty name still takes one line, so the row keeps its full 26 points.
    empty.tableRow("", "", "$0.00", "", "Income sources", false, 0, icon);
    EXPECT_DOUBLE_EQ(empty.y(), 146);
    EXPECT_TRUE(hasText(empty.pages().back(), "$0.00"));
}

TEST_F(LayoutTest, ATotalThatDoesNotFitOpensAPageTitledWithItsOwnTitle) {
    PDFLayout l = layout();
    // The 28-point box starts 4 points below the cursor and would end at 722. The new page takes
    // the plain title, without "continued", and the cursor ends 44 points down, at 164.
    moveTo(l, 690);
    l.totalRow("Total spending", 4'618'035);
    ASSERT_EQ(titles(l.pages()), (std::vector<std::string>{"First", "Total spending"}));
    EXPECT_EQ(fills(l.pages().back())[0].rect, (PDFRect{42, 124, 528, 28}));
    EXPECT_TRUE(hasText(l.pages().back(), "$46,180.35"));
    EXPECT_DOUBLE_EQ(l.y(), 164);
}

TEST_F(LayoutTest, MetricTilesHaveBackgroundsOnlyInTheEverydayStyle) {
    for (const PDFReportStyle style : kAllPDFReportStyles) {
        Report report = emptyReport();
        report.income = 100'000;
        report.spending = 112'500;
        PDFLayout l(contentOf(report), style, PDFPalette::standard(), measurer);
        l.newPage("Report overview");
        l.metrics();
        // 100,000 less 112,500 cents is −$125.00, which is 12.5% of the income. The cursor ends at
        // 218 with or without tile backgrounds, so what follows does not depend on the style.
        const PDFPage& page = l.pages().back();
        EXPECT_EQ(fills(page).size(), style == PDFReportStyle::everyday ? 3u : 0u);
        EXPECT_TRUE(hasText(page, "\u2212$125.00"));
        EXPECT_TRUE(hasText(page, "\u221212.5% of income"));
        EXPECT_DOUBLE_EQ(l.y(), 218);
    }
    // Without income there is no base for a percentage, so the phrase is left out altogether.
    Report noIncome = emptyReport();
    noIncome.spending = 500;
    PDFLayout l(contentOf(noIncome), PDFReportStyle::signature, PDFPalette::standard(), measurer);
    l.newPage("Report overview");
    l.metrics();
    for (const auto& text : texts(l.pages().back())) EXPECT_EQ(text.find("of income"), std::string::npos);
}

// --- Sections ---

TEST_F(LayoutTest, PrecisionNumbersSectionsAndAMovedHeadingTakesThePlainTitle) {
    PDFLayout l = layout(PDFReportStyle::precision);
    l.section("Spending by category", 100);
    l.section("Categories and merchants", 70);
    // 650 + 60 = 710 would still fit, so the move shows that a section needs more than the room it
    // is asked to keep. The number goes into the drawn heading but not the page title, and the
    // move does not use up a second number.
    moveTo(l, 650);
    l.section("Income sources", 60);
    ASSERT_EQ(titles(l.pages()), (std::vector<std::string>{"First", "Income sources"}));
    EXPECT_TRUE(hasText(l.pages()[0], "01  Spending by category"));
    EXPECT_TRUE(hasText(l.pages()[0], "02  Categories and merchants"));
    EXPECT_TRUE(hasText(l.pages()[1], "03  Income sources"));
    EXPECT_EQ(l.sectionNumber(), 3);

    PDFLayout signature = layout(PDFReportStyle::signature);
    signature.section("Spending by category", 100);
    const auto heading = textCommands(signature.pages().back(), "Spending by category");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].font, PDFFont::serif(19));
    EXPECT_EQ(heading[0].color, signature.green);
    EXPECT_DOUBLE_EQ(heading[0].rect.y, 134);
}

}  // namespace
}  // namespace mossbridge
