// What the composition puts on which page, in every style, laid out with the fake measurer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LedgerFixtures.h"
#include "PDFTestSupport.h"

namespace mossbridge {
namespace {

using namespace PDFTesting;

// Used where a test cares that a text is present but not which page it fell on.
bool anyPageHas(const PDFLayout& layout, std::string_view text) {
    for (const auto& page : layout.pages()) {
        if (hasText(page, text)) return true;
    }
    return false;
}

// Every section heading, in order of appearance.
std::vector<std::string> headings(const PDFLayout& layout) {
    std::vector<std::string> result;
    for (const auto& page : layout.pages()) {
        for (const auto& command : page.commands) {
            const auto* text = std::get_if<TextCommand>(&command);
            // Headings carry no mark of their own, so they are known by their looks: green, the
            // full 528 wide and smaller than 20 points. Headings are 14 or 19 points and cover
            // titles 27 or 32, so the size limit keeps the titles out. A change to heading colour,
            // width or size has to be made here too.
            if (text && text->color == layout.green && text->rect.width == 528 && text->font.size < 20) {
                result.push_back(text->text);
            }
        }
    }
    return result;
}

MonthLine month(std::string key, Cents income, Cents spending) { return MonthLine{std::move(key), income, spending}; }

// The typical amount is set to the last one, so a price change can only show between last and
// previous, as with 1599 after 1299.
RecurringCharge charge(std::string merchant, Cadence cadence, Cents last, Cents previous) {
    RecurringCharge result;
    result.merchantName = std::move(merchant);
    result.cadence = cadence;
    result.typicalAmount = last;
    result.lastAmount = last;
    result.previousAmount = previous;
    result.isActive = true;
    return result;
}

// A report with every optional section present.
PDFReportContent fullContent() {
    Report report = emptyReport();
    // The span covers two calendar months, matching the two month lines below; the empty report
    // spans March alone and gets no month section.
    report.filter.span = DateSpan(Fixtures::day(2026, 3, 1), Fixtures::day(2026, 4, 30));
    // Amounts are in cents and have to agree with each other: the two categories, the two months
    // and the allocation each add up to the 200,000 of spending, and the months to the 500,000 of
    // income. Tests rely on the shares that follow, such as 150,000 of 200,000 being 75.0%.
    report.income = 500'000;
    report.spending = 200'000;
    report.categories = {category("Dining", 150'000, 2), category("Travel", 50'000, 1)};
    report.months = {month("2026-03", 250'000, 100'000), month("2026-04", 250'000, 100'000)};
    MerchantLine salary;
    salary.name = "Example Payroll";
    salary.amount = 500'000;
    salary.count = 2;
    report.incomeSources = {salary};
    report.accountNames = {"Checking", "Card"};
    PDFReportContent content = contentOf(report);
    content.summary = {"Spending was $2,000.00."};
    content.allocation = {{"Alex", 150'000}, {"Shared household", 50'000}};
    content.recurring = {charge("Streaming", Cadence::monthly, 1599, 1299)};
    PaymentActivityLine line;
    line.name = "Ana Ruiz";
    line.service = PaymentService::venmo;
    line.sent = 2'000;
    line.received = 500;
    content.payments.lines = {line};
    // The totals are stored apart from the lines and are not summed here, so they must be changed
    // together with the line above.
    content.payments.sent = 2'000;
    content.payments.received = 500;
    // Exactly income minus spending, 500,000 - 200,000, so the goal counts as reached and the
    // heading says so.
    content.savingsGoal = 300'000;
    return content;
}

// Optional sections drop out when they have no data, while the fixed ones stay and state that
// there was nothing. The category table keeps its column header even when empty; the income table
// leaves its header out but still shows its total.
TEST(PDFComposition, AnEmptyReportStillHasItsThreePagesAndSaysSo) {
    for (const PDFReportStyle style : kAllPDFReportStyles) {
        FakeMeasurer measurer;
        const PDFLayout layout = composed(contentOf(emptyReport()), style, measurer);
        // The three pages are required before going on, since the checks below index them
        // directly.
        ASSERT_EQ(titles(layout.pages()),
                  (std::vector<std::string>{"Report overview", "Categories and merchants", "Income and report details"}));
        const auto& overview = layout.pages()[0];
        EXPECT_TRUE(hasText(overview, "March 2026 · USD"));
        EXPECT_TRUE(hasText(overview, "Mar 1, 2026 \u2013 Mar 31, 2026\nScope: Whole household"));
        EXPECT_TRUE(hasText(overview, "No spending in this period."));
        EXPECT_FALSE(hasText(overview, "Key facts"));
        EXPECT_FALSE(anyPageHas(layout, "Spending assignment"));

        const auto& categories = layout.pages()[1];
        EXPECT_TRUE(hasText(categories, "CATEGORY / MERCHANT"));
        EXPECT_TRUE(hasText(categories, "No spending in this period."));
        EXPECT_TRUE(hasText(categories, "Total spending"));

        const auto& details = layout.pages()[2];
        EXPECT_FALSE(anyPageHas(layout, "Month by month"));
        EXPECT_TRUE(hasText(details, "No income in this period."));
        EXPECT_FALSE(hasText(details, "INCOME SOURCE"));
        EXPECT_TRUE(hasText(details, "Total income"));
        EXPECT_TRUE(hasText(details, "Transfers and card payments: 0 transactions ($0.00 moved).\nNeeding review: 0 "
                                     "transactions ($0.00 out; $0.00 in).\nPending: 0 charges ($0.00)."));
        EXPECT_TRUE(hasText(details, "Scope: Whole household\nCurrency: USD\nAccounts: None"));
        // The closing note is the last text drawn on the page. Only the part from the first
        // separator on is compared, so what stands before it may vary. If there is no separator,
        // substr throws and the test fails.
        const std::string last = texts(details).back();
        EXPECT_EQ(last.substr(last.find(" · ")), " · " + std::string(PDFReportStyles::name(style)) +
                                                     " style\nMade on this computer by Mossbridge.");
    }
}

TEST(PDFComposition, CoverTitlesAndHeadingFacesFollowTheStyle) {
    const struct {
        PDFReportStyle style;
        const char* title;
        PDFFont titleFont;
        PDFFont headingFont;
    } kCases[] = {
        {PDFReportStyle::signature, "Your finances,\nin perspective.", PDFFont::serif(32), PDFFont::serif(19)},
        {PDFReportStyle::everyday, "Your report,\nat a glance", PDFFont::system(32, true), PDFFont::system(14, true)},
        {PDFReportStyle::precision, "Financial statement", PDFFont::system(27, true), PDFFont::system(14, true)},
    };
    for (const auto& c : kCases) {
        FakeMeasurer measurer;
        const PDFLayout layout = composed(contentOf(emptyReport()), c.style, measurer);
        const auto title = textCommands(layout.pages()[0], c.title);
        ASSERT_EQ(title.size(), 1u) << c.title;
        EXPECT_EQ(title[0].font, c.titleFont);
        EXPECT_EQ(title[0].rect.y, 120);
        // Precision puts a two-digit number and two spaces before each heading, so the same first
        // section has to be looked up under another text in that style.
        const std::string heading = c.style == PDFReportStyle::precision ? "01  Spending by category"
                                                                         : "Spending by category";
        const auto headingText = textCommands(layout.pages()[0], heading);
        ASSERT_EQ(headingText.size(), 1u) << heading;
        EXPECT_EQ(headingText[0].font, c.headingFont);
    }
}

// The heading depends on who wrote the summary, but only if there are lines: an empty summary
// marked as the model's must give neither a heading nor the note.
TEST(PDFComposition, SummaryTitleAndModelNoteFollowWhoWroteIt) {
    const std::string note = "Written by On-Device AI on this computer from Mossbridge's figures; every number was "
                             "checked.";
    const struct {
        const char* name;
        std::vector<std::string> summary;
        bool isAI;
        const char* heading;
        bool hasNote;
    } kCases[] = {
        {"the report's facts", {"Fact one.", "Fact two."}, false, "Key facts", false},
        {"the model's checked bullets", {"Fact one.", "Fact two."}, true, "Summary", true},
        {"no lines at all", {}, true, nullptr, false},
    };
    for (const auto& c : kCases) {
        FakeMeasurer measurer;
        PDFReportContent content = contentOf(emptyReport());
        content.summary = c.summary;
        content.summaryIsAI = c.isAI;
        const PDFLayout layout = composed(content, PDFReportStyle::everyday, measurer);
        // A null heading means that neither title is expected. It is tested first because building
        // a std::string from a null pointer is undefined.
        EXPECT_EQ(anyPageHas(layout, "Key facts"), c.heading && std::string(c.heading) == "Key facts") << c.name;
        EXPECT_EQ(anyPageHas(layout, "Summary"), c.heading && std::string(c.heading) == "Summary") << c.name;
        EXPECT_EQ(anyPageHas(layout, note), c.hasNote) << c.name;
        for (const auto& line : c.summary) EXPECT_TRUE(anyPageHas(layout, "\u2022  " + line)) << c.name;
    }
}

// Numbers are given as sections begin and not fixed per section, so skipped ones leave no gap:
// Categories and merchants is 04 in the full report and 02 in the empty one.
TEST(PDFComposition, PrecisionNumbersOnlyTheSectionsBegun) {
    FakeMeasurer full;
    EXPECT_EQ(headings(composed(fullContent(), PDFReportStyle::precision, full)),
              (std::vector<std::string>{"01  Spending by category", "02  Key facts", "03  Spending assignment",
                                        "04  Categories and merchants", "05  Month by month", "06  Income sources",
                                        "07  Recurring charges", "08  Payment services", "09  Savings goal reached",
                                        "10  About these numbers", "11  Report coverage"}));
    FakeMeasurer bare;
    EXPECT_EQ(headings(composed(contentOf(emptyReport()), PDFReportStyle::precision, bare)),
              (std::vector<std::string>{"01  Spending by category", "02  Categories and merchants",
                                        "03  Income sources", "04  About these numbers", "05  Report coverage"}));
    // Outside the precision style the heading carries no number, which the first one is enough to
    // show.
    FakeMeasurer signature;
    EXPECT_EQ(headings(composed(fullContent(), PDFReportStyle::signature, signature)).front(),
              "Spending by category");
}

// The figures follow from fullContent(): each month nets 250,000 - 100,000 = 150,000 cents, and
// the payments net 500 - 2000 = -1500 cents. With a single payment line, the total and the line
// carry the same figures.
TEST(PDFComposition, DetailRowsSayWhatTheyCount) {
    FakeMeasurer measurer;
    const PDFLayout layout = composed(fullContent(), PDFReportStyle::signature, measurer);
    // Two months give two month rows with income, spending and net.
    EXPECT_TRUE(anyPageHas(layout, "Mar 2026"));
    EXPECT_TRUE(anyPageHas(layout, "Apr 2026"));
    EXPECT_TRUE(anyPageHas(layout, "$1,500.00"));
    EXPECT_TRUE(anyPageHas(layout, "Streaming · Monthly · price changed"));
    EXPECT_TRUE(anyPageHas(layout, "Sent $20.00 · Received $5.00 · Net \u2212$15.00"));
    EXPECT_TRUE(anyPageHas(layout, "Venmo · Ana Ruiz\nSent $20.00 · Received $5.00 · Net \u2212$15.00"));
    EXPECT_TRUE(anyPageHas(layout, "Scope: Whole household\nCurrency: USD\nAccounts: Checking; Card"));
    // Assignment rows show their share of spending; category rows too; merchant rows do not.
    EXPECT_TRUE(anyPageHas(layout, "Alex"));
    EXPECT_TRUE(anyPageHas(layout, "75.0%"));
    EXPECT_TRUE(anyPageHas(layout, "25.0%"));
    // No gifts are set in this content, so the sentence about them must be left out.
    EXPECT_FALSE(anyPageHas(layout, "Income includes"));
}

// Reaching the goal includes hitting it exactly: 500,000 - 200,000 equals 300,000, while one cent
// more of spending leaves 299,999 and the plain heading. Savings may be negative, as 100,000 -
// 150,000 gives -$500.00. A goal of zero is treated like no goal.
TEST(PDFComposition, SavingsGoalHeadingAndGifts) {
    const struct {
        const char* name;
        Cents income, spending;
        std::optional<Cents> goal;
        const char* heading;
        const char* opening;
    } kCases[] = {
        {"saved exactly the goal", 500'000, 200'000, 300'000, "Savings goal reached", "$3,000.00 of $3,000.00."},
        {"one cent short", 500'000, 200'001, 300'000, "Savings goal", "$2,999.99 of $3,000.00."},
        {"spent more than earned", 100'000, 150'000, 300'000, "Savings goal", "\u2212$500.00 of $3,000.00."},
        {"a goal of zero shows nothing", 500'000, 200'000, 0, nullptr, nullptr},
        {"no goal", 500'000, 200'000, std::nullopt, nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        PDFReportContent content = contentOf(emptyReport());
        content.report.income = c.income;
        content.report.spending = c.spending;
        content.savingsGoal = c.goal;
        // Gifts are set in every case, including those without a goal, to show that their sentence
        // does not depend on the savings section.
        content.report.giftsReceived = 4'200;
        FakeMeasurer measurer;
        const PDFLayout layout = composed(content, PDFReportStyle::signature, measurer);
        const std::vector<std::string> found = headings(layout);
        // Whole headings are compared, so the plain title is not found inside the longer one. This
        // works because the signature style puts no number in front.
        const bool reached = std::find(found.begin(), found.end(), "Savings goal reached") != found.end();
        const bool short_ = std::find(found.begin(), found.end(), "Savings goal") != found.end();
        EXPECT_EQ(reached, c.heading && std::string(c.heading) == "Savings goal reached") << c.name;
        EXPECT_EQ(short_, c.heading && std::string(c.heading) == "Savings goal") << c.name;
        if (c.opening) {
            EXPECT_TRUE(anyPageHas(layout, std::string(c.opening) +
                                               " Filed, posted income minus spending for complete months. Pending "
                                               "and review items are excluded; not a bank balance."))
                << c.name;
        }
        EXPECT_TRUE(anyPageHas(layout,
                               "Income includes $42.00 of gifts received, which Mossbridge shows as its own line."));
    }
}

TEST(PDFComposition, ALongCategoryListContinuesUnderRepeatedHeadersAndKeepsEachCategoryWithItsFirstMerchant) {
    Report report = emptyReport();
    for (int i = 0; i < 40; ++i) report.categories.push_back(category("Category " + std::to_string(i), 10'000, 3));
    // Matches the 40 categories of 10,000 added above.
    report.spending = 400'000;
    FakeMeasurer measurer;
    const PDFLayout layout = composed(contentOf(report), PDFReportStyle::precision, measurer);
    int continued = 0;
    for (const auto& page : layout.pages()) {
        // Only pages after the first of the section bear this title, so the first page of the
        // table is passed over.
        if (page.title != "Categories and merchants continued") continue;
        ++continued;
        EXPECT_TRUE(hasText(page, "CATEGORY / MERCHANT"));
        // The last table row on the page is never a category row left without its first merchant.
        const TextCommand* lastRow = nullptr;
        // Commands are taken in drawing order and each match replaces the one before, which leaves
        // the lowest row on the page. The trailing space in the prefixes and their case keep the
        // column header and the page title from matching.
        for (const auto& command : page.commands) {
            const auto* text = std::get_if<TextCommand>(&command);
            if (text && (text->text.starts_with("Category ") || text->text.starts_with("Merchant ")) &&
                text->rect.x >= 48) {
                lastRow = text;
            }
        }
        // Has to come before the font is read through the pointer; a continued page without any
        // row would otherwise crash the test.
        ASSERT_NE(lastRow, nullptr);
        // Category rows are set semibold and merchant rows are not, so the weight tells which kind
        // of row ends the page.
        EXPECT_FALSE(lastRow->font.semibold) << "category row at the foot: " << lastRow->text;
    }
    // At least two continued pages are needed for the check above to cover both a page in the
    // middle and a later one.
    EXPECT_GE(continued, 2);
    // Every category and every merchant row made it.
    int categoryRows = 0;
    for (const auto& page : layout.pages()) {
        for (int i = 0; i < 40; ++i) {
            // The match must be on the whole text: if Category 1 also matched Category 10 to 19,
            // the total would pass 80.
            categoryRows += static_cast<int>(textCommands(page, "Category " + std::to_string(i)).size());
        }
    }
    EXPECT_EQ(categoryRows, 40 * 2);  // the bar chart's name and the table row
}

}  // namespace
}  // namespace mossbridge
