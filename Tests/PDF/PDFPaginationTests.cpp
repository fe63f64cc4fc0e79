// How a report breaks over pages: no page ends on a heading or a table header, no total opens a page, no page
// holds a table's or list's only row, and a heading keeps the first two rows of its table. Checked over reports
// whose tables start and end at every height of a page, with the fake measurer, and over the demo household's
// reports laid out with the real fonts. The ring's total stays inside the ring's hole at any amount.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Demo/DemoLedger.h"
#include "LedgerFixtures.h"
#include "MossbridgePDF/PDFText.h"
#include "MossbridgePDF/ReportPDF.h"
#include "PDFTestSupport.h"
#include "Reports/TransactionRows.h"
#include "Values/Money.h"
#include "Values/PeriodChoice.h"

namespace mossbridge {
namespace {

using namespace PDFTesting;
using Kind = PDFBlock::Kind;

// Every place where the pages break a run badly, described; empty when there is none.
std::vector<std::string> paginationFaults(const PDFLayout& layout) {
    // Rows are counted over the whole report before any page is judged, because the rules below
    // depend on how long a run is in total. Runs are told apart by name alone, so two tables with
    // the same name would be counted as one.
    const auto& pages = layout.pages();
    std::map<std::string, int> rowsInRun;
    for (const auto& page : pages) {
        for (const auto& block : page.blocks) {
            if (block.kind == Kind::row) ++rowsInRun[block.run];
        }
    }
    std::vector<std::string> faults;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& blocks = pages[p].blocks;
        const std::string where = "page " + std::to_string(p + 1) + " (" + pages[p].title + "): ";
        // The checks below read the first and last block, which an empty page does not have, so it
        // is reported and skipped.
        if (blocks.empty()) {
            faults.push_back(where + "empty");
            continue;
        }
        if (blocks.back().kind == Kind::heading || blocks.back().kind == Kind::header) {
            faults.push_back(where + "ends on the heading or header of " + blocks.back().run);
        }
        // A total at the top of a page has been parted from the rows it sums up.
        if (blocks.front().kind == Kind::total) faults.push_back(where + "opens with " + blocks.front().run);
        std::map<std::string, int> rowsHere;
        for (const auto& block : blocks) {
            if (block.kind == Kind::row) ++rowsHere[block.run];
        }
        // A run gets an entry here only if it has a row on this page, so a count below 2 means
        // exactly one. Five rows split 4 + 1 are a fault and 3 + 2 are not; a run with one row in
        // the whole report is let through.
        for (const auto& [run, count] : rowsHere) {
            if (rowsInRun[run] >= 2 && count < 2) faults.push_back(where + "holds one row of " + run);
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].kind != Kind::heading) continue;
            // A heading needs two of its rows on its own page, or one if its run has no more.
            // Looking up a run without rows adds it with 0, so such a heading needs nothing after
            // it.
            const int wanted = std::min(2, rowsInRun[blocks[i].run]);
            int after = 0;
            for (std::size_t j = i + 1; j < blocks.size(); ++j) {
                if (blocks[j].kind == Kind::row && blocks[j].run == blocks[i].run) ++after;
            }
            if (after < wanted) faults.push_back(where + "heading " + blocks[i].run + " without its first rows");
        }
    }
    return faults;
}

// Each line starts with a line break and two spaces, so a list can follow the colon of a failure
// message directly; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& line : lines) out << "\n  " << line;
    return out.str();
}

RecurringCharge charge(int index) {
    RecurringCharge result;
    // The index makes each name and amount distinct, and the typical, last and previous amounts
    // agree, so no charge has changed its price.
    result.merchantName = "Service " + std::to_string(index);
    result.cadence = Cadence::monthly;
    result.typicalAmount = 1'000 + index;
    result.lastAmount = result.typicalAmount;
    result.previousAmount = result.typicalAmount;
    result.isActive = true;
    return result;
}

// The lengths a report is built from. A test sets the ones it varies and leaves the rest at these
// small defaults, so the other sections still take up their usual room.
struct Shape {
    int bullets = 3;
    int people = 3;
    int categories = 4;
    int merchantsEach = 2;
    int months = 3;
    int incomes = 2;
    int recurring = 3;
    int payments = 2;
    int notes = 2;
};

// A report with every section present, its tables as long as `shape` says.
PDFReportContent contentShaped(const Shape& shape) {
    Report report = emptyReport();
    report.income = 900'000;
    for (int i = 0; i < shape.categories; ++i) {
        // Amounts fall from one category to the next (four give 40,100, 30,100, 20,100 and 10,100
        // cents), and spending is added up from the categories themselves, so the total agrees
        // with its rows.
        report.categories.push_back(category("Category " + std::to_string(i + 1), 10'000 * (shape.categories - i) + 100,
                                             shape.merchantsEach));
        report.spending += report.categories.back().amount;
    }
    for (int i = 0; i < shape.months; ++i) {
        report.months.push_back(MonthLine{"2026-" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i % 12 + 1),
                                          100'000, 50'000});
    }
    for (int i = 0; i < shape.incomes; ++i) {
        MerchantLine source;
        source.name = "Employer " + std::to_string(i + 1);
        source.amount = 100'000;
        source.count = 2;
        report.incomeSources.push_back(source);
    }
    for (int i = 0; i < shape.notes; ++i) {
        // The key names both the note and its dismissal, and the index keeps it unique within the
        // report.
        const std::string key = "note-" + std::to_string(i);
        report.notes.emplace_back(key, DataNote::Severity::info,
                                  "A note about the figures of this report, long enough to take a line of its own " +
                                      std::to_string(i + 1) + ".",
                                  DataNote::Acknowledgement::dismiss(key));
    }
    PDFReportContent content = contentOf(report);
    // Every second fact, starting with the second, is long enough to wrap. Adding facts therefore
    // moves what follows by two different heights, which gives more starting positions than equal
    // steps would.
    for (int i = 0; i < shape.bullets; ++i) {
        content.summary.push_back("Fact " + std::to_string(i + 1) +
                                  (i % 2 ? " with a longer sentence that wraps onto a second line of the column when "
                                           "it is laid out at the width of the page's text column."
                                         : "."));
    }
    for (int i = 0; i < shape.people; ++i) content.allocation.push_back({"Person " + std::to_string(i + 1), 1'000});
    for (int i = 0; i < shape.recurring; ++i) content.recurring.push_back(charge(i + 1));
    for (int i = 0; i < shape.payments; ++i) {
        PaymentActivityLine line;
        line.name = "Friend " + std::to_string(i + 1);
        line.service = PaymentService::zelle;
        line.sent = 1'000;
        // The sum sent is raised with each line, so the payments total matches the lines above it:
        // two lines give 2,000 cents.
        content.payments.lines.push_back(line);
        content.payments.sent += 1'000;
    }
    content.savingsGoal = 100'000;
    return content;
}

// --- What each row keeps with it ---

TEST(PDFRowKeeps, TheFirstRowKeepsTheSecondAndTheLastTwoStayWithTheTrailer) {
    // A keep is the room a row asks for below itself. A row tied to the next keeps that row's
    // height plus that row's own keep, and the last row keeps the trailer. With four rows the
    // first is tied to the second and the third to the fourth, so the 0 in between marks the one
    // place to break. A true in `joined` ties that row to the next as well, which turns the first
    // keep of the fifth case into 30 + 25; entries missing from `joined` count as false.
    const struct {
        const char* name;
        std::vector<double> heights;
        std::vector<bool> joined;
        double trailer;
        std::vector<double> keeps;
    } kCases[] = {
        {"no rows", {}, {}, 38, {}},
        {"one row keeps its total", {25}, {}, 38, {38}},
        {"two rows stay together with the total", {25, 30}, {}, 38, {30 + 38, 38}},
        {"three rows never split", {25, 25, 25}, {}, 38, {25 + 25 + 38, 25 + 38, 38}},
        {"four rows may split in the middle", {25, 26, 27, 28}, {}, 0, {26, 0, 28, 0}},
        {"a joined row brings what the next keeps", {25, 30, 25, 25, 25}, {false, true}, 0, {30 + 25, 25, 0, 25, 0}},
        {"a keep never asks for more than a fresh page", {500, 100}, {}, 38,
         {PDFLayout::kRowRoom - 500, 38}},
    };
    // In the last case the first keep would be 100 + 38 = 138, but it is cut so that the row and
    // its keep together are no more than kRowRoom. A larger demand could not be met even by a
    // fresh page.
    for (const auto& c : kCases) {
        EXPECT_EQ(PDFLayout::rowKeeps(c.heights, c.joined, c.trailer), c.keeps) << c.name;
    }
}

// --- Every break position, with the fake measurer ---

TEST(PDFPagination, TablesAndListsStartingAnywhereOnTheFirstPageKeepTheirRows) {
    for (const PDFReportStyle style : kAllPDFReportStyles) {
        // More facts push the tables after them further down, so over the loop their rows meet the
        // bottom of the page at many different heights.
        for (int bullets = 0; bullets <= 24; ++bullets) {
            // The lengths at which the rules change: one row has no partner, two and three cannot
            // be split, four split only into 2 + 2, and seven have several places to break.
            for (const int people : {1, 2, 3, 4, 7}) {
                Shape shape;
                shape.bullets = bullets;
                shape.people = people;
                FakeMeasurer measurer;
                const PDFLayout layout = composed(contentShaped(shape), style, measurer);
                const auto faults = paginationFaults(layout);
                EXPECT_TRUE(faults.empty()) << PDFReportStyles::name(style) << ", " << bullets << " bullets, "
                                            << people << " people:" << joined(faults);
            }
        }
    }
}

TEST(PDFPagination, CategoriesAndTheirMerchantsBreakOnlyBetweenPairsAndKeepTheTotal) {
    // From categories alone to long groups: 40 categories with 5 merchants make 240 lines, so the
    // table breaks many times in one report and the total lands at many different heights.
    for (const int merchants : {0, 1, 2, 5}) {
        for (int categories = 1; categories <= 40; ++categories) {
            Shape shape;
            shape.categories = categories;
            shape.merchantsEach = merchants;
            FakeMeasurer measurer;
            const PDFLayout layout = composed(contentShaped(shape), PDFReportStyle::signature, measurer);
            const auto faults = paginationFaults(layout);
            EXPECT_TRUE(faults.empty()) << categories << " categories of " << merchants << " merchants:"
                                        << joined(faults);
        }
    }
}

TEST(PDFPagination, DetailTablesStartingAnywhereKeepTheirRowsAndTotals) {
    // Tables of one, two, three and more rows side by side, with zeros that leave some without
    // rows, so that a short table also follows others of different lengths.
    const struct {
        int incomes, recurring, payments, notes;
    } kMixes[] = {{1, 0, 0, 0}, {2, 2, 1, 1}, {3, 3, 2, 2}, {5, 6, 4, 3}, {0, 1, 3, 5}};
    for (const PDFReportStyle style : {PDFReportStyle::signature, PDFReportStyle::precision}) {
        // Each further month makes the report longer by one month's row, which shifts the later
        // tables against the page bottom.
        for (int months = 2; months <= 40; ++months) {
            for (const auto& mix : kMixes) {
                Shape shape;
                shape.months = months;
                shape.incomes = mix.incomes;
                shape.recurring = mix.recurring;
                shape.payments = mix.payments;
                shape.notes = mix.notes;
                FakeMeasurer measurer;
                // A fresh measurer and layout for each combination, so one result cannot depend on
                // the layouts before it.
                const PDFLayout layout = composed(contentShaped(shape), style, measurer);
                const auto faults = paginationFaults(layout);
                EXPECT_TRUE(faults.empty()) << PDFReportStyles::name(style) << ", " << months << " months, "
                                            << mix.incomes << "/" << mix.recurring << "/" << mix.payments << "/"
                                            << mix.notes << ":" << joined(faults);
            }
        }
    }
}

TEST(PDFPagination, ACategoryKeepsItsFirstMerchantOnItsPage) {
    for (int categories = 1; categories <= 30; ++categories) {
        Shape shape;
        shape.categories = categories;
        shape.merchantsEach = 3;
        FakeMeasurer measurer;
        const PDFLayout layout = composed(contentShaped(shape), PDFReportStyle::everyday, measurer);
        for (const auto& page : layout.pages()) {
            // The last row of a categories page is a merchant (its texts are indented) or the table's last row.
            const TextCommand* lastName = nullptr;
            for (const auto& command : page.commands) {
                const auto* text = std::get_if<TextCommand>(&command);
                if (text && !text->singleLine && text->text.starts_with("Category ")) lastName = text;
                if (text && !text->singleLine && text->text.starts_with("Merchant ")) lastName = text;
            }
            // Pages under another title are left out, even if they show category names. With three
            // merchants in each category the table itself ends on a merchant too, so a category
            // name in last place means that its first merchant went to the next page.
            if (lastName && page.title.starts_with("Categories and merchants")) {
                EXPECT_TRUE(lastName->text.starts_with("Merchant ")) << categories << " categories, page "
                                                                     << page.title;
            }
        }
    }
}

// --- The demo household with the real fonts ---

const LocalDate kToday = Fixtures::day(2026, 12, 12);

TEST(PDFPagination, TheDemoReportsBreakCleanlyWithTheRealFonts) {
    const Ledger ledger = DemoLedger::make(kToday);
    for (const PeriodChoice period : {PeriodChoice::thisMonth, PeriodChoice::last3Months, PeriodChoice::last12Months,
                                      PeriodChoice::allTime}) {
        // Today and the time of the report are fixed, so the page breaks do not change with the
        // day the test runs. The ledger's earliest date is passed for the period that covers all
        // time.
        ReportFilter filter;
        filter.span = span(period, kToday, TransactionRows::earliestDate(ledger), kToday, kToday);
        const PDFReportContent content =
            ReportPDF::contentFor(ledger, filter, kToday, Date::fromUnixSeconds(1'797'096'600));
        for (const PDFReportStyle style : kAllPDFReportStyles) {
            // The content is built once per period and laid out anew in each style, so a fault
            // seen in one style alone comes from the layout and not from the figures.
            PangoTextEngine text;
            PDFLayout layout(content, style, PDFPalette::standard(), text);
            layout.compose();
            const auto faults = paginationFaults(layout);
            EXPECT_TRUE(faults.empty()) << label(period) << ", " << PDFReportStyles::name(style) << ":"
                                        << joined(faults);
        }
    }
}

// --- The ring's total ---

// The corners of a figure drawn centred in its box, measured as drawing will lay it out.
struct Box {
    double left, top, right, bottom;
};

Box drawnBox(const TextCommand& figure, TextMeasurer& measurer) {
    // The width comes from the text and its font, not from the rectangle, so a figure wider than
    // its rectangle is seen at its true size. The huge wrapping width keeps the height that of one
    // line. Sideways the figure is centred; downwards it starts at the top of the rectangle.
    const double width = measurer.lineWidth(figure.text, figure.font);
    const double height = measurer.layoutHeight(figure.text, 1e6, figure.font);
    const double center = figure.rect.x + figure.rect.width / 2;
    return {center - width / 2, figure.rect.y, center + width / 2, figure.rect.y + height};
}

TEST(PDFRingTotal, TheTotalFitsInsideTheHoleAtEveryAmount) {
    // Amounts are in cents and run from $0.01 to the largest value the type can hold, so the text
    // grows from five characters to the longest an amount can have.
    const Cents kAmounts[] = {1, 99, 4'500, 1'234'567, 98'765'432'10, 9'999'999'999'99,
                              std::numeric_limits<Cents>::max()};
    FakeMeasurer fake;
    PangoTextEngine pango;
    // The fake gives exact sums and the other engine measures real fonts. The casts give the list
    // one element type, since the two objects share only their base.
    for (TextMeasurer* measurer : {static_cast<TextMeasurer*>(&fake), static_cast<TextMeasurer*>(&pango)}) {
        for (const Cents amount : kAmounts) {
            Report report = emptyReport();
            // One category that makes up all the spending: its amount is the same text as the
            // total, so that text may be found more than once on the page.
            report.categories = {category("Dining", amount)};
            report.spending = amount;
            PDFLayout layout(contentOf(report), PDFReportStyle::everyday, PDFPalette::standard(), *measurer);
            layout.newPage("Report overview");
            ASSERT_TRUE(layout.canUseRing());
            layout.ring();
            const std::string total = Money::format(amount, "USD");
            const auto figures = textCommands(layout.pages()[0], total);
            ASSERT_FALSE(figures.empty()) << total;
            const TextCommand& figure = figures.front();  // the centre comes before the legend
            EXPECT_EQ(figure.alignment, PDFAlignment::center);
            const Box box = drawnBox(figure, *measurer);
            // Every corner lies inside the hole: radius 64 less half the 22-point band.
            const double centerX = 127, centerY = 120 + 85;
            // If the four corners lie inside the circle, so does the whole box. A box 80 by 20
            // centred here has its corners hypot(40, 10) ≈ 41.2 from the centre and fits. At 16
            // points the fake measurer makes "$98,765,432.10" 14 × 8 = 112 wide, 56 to each side
            // and past 53, so that total has to be drawn smaller.
            for (const double x : {box.left, box.right}) {
                for (const double y : {box.top, box.bottom}) {
                    EXPECT_LE(std::hypot(x - centerX, y - centerY), 53.0)
                        << total << " at " << figure.font.size << " points";
                }
            }
            // Without this check a layout that drew each total tiny would pass. It covers the
            // three smallest amounts, such as "$45.00"; "$12,345.67" has ten characters and may
            // shrink.
            if (total.size() <= 8) {
                EXPECT_EQ(figure.font.size, 16) << "a short total keeps its full size";
            }
        }
    }
}

}  // namespace
}  // namespace mossbridge
