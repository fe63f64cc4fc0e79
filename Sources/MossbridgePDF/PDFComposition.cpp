// What a report says, in which order, on which pages: the cover, the tiles and the category chart, the summary
// and the assignment on the first page; categories and merchants on the second; months, income, recurring
// charges, payment services, the savings goal and the notes on the third. Each of the three may run on to
// continuation pages. The styles share this sequence and its texts.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "MossbridgePDF/PDFLayout.h"
#include "MossbridgePDF/PDFText.h"
#include "Values/Money.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Page title used when a paragraph without its own continuation title spills over; it is passed
// down to newPage and appears only if the text really breaks.
constexpr std::string_view kContinued = "Report continued";

// The line breaks in the titles are deliberate and are laid out as written. The empty string is
// reached only for a value outside the enum; paragraph then draws nothing and just adds its gap.
std::string_view coverTitle(PDFReportStyle style) {
    switch (style) {
        case PDFReportStyle::signature: return "Your finances,\nin perspective.";
        case PDFReportStyle::everyday: return "Your report,\nat a glance";
        case PDFReportStyle::precision: return "Financial statement";
    }
    return "";
}

// Makes an owned string, so the caller can join it to other text with +.
std::string cadenceWord(Cadence cadence) { return std::string(label(cadence)); }

}  // namespace

// Formats the moment in US English with a medium date and a short time, in the zone the ID names.
// ICU answers an ID it does not know with its unknown zone, which behaves like GMT, so such an ID
// still yields a time.
std::string PDFText::generatedTime(Date generatedAt, std::string_view timeZoneID) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's factory hands over a raw pointer that the caller owns, and it can be null; the result
    // is then an empty string.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale::getUS()));
    if (!format) return {};
    // adoptTimeZone takes ownership of the new zone, so it must not be deleted here. The piece is
    // built with an explicit length because a string_view need not end in a null byte.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())))));
    icu::UnicodeString text;
    // ICU counts dates in milliseconds as a double, so 1,000 seconds become 1,000,000.0.
    format->format(generatedAt.unixSeconds() * 1000.0, text);
    (void)status;
    return TextUtil::toUTF8(text);
}

// Each part opens its own page first, so none depends on where the previous one stopped. The order
// still matters: section() counts on across the parts, and the precision style prints that count
// in its headings.
void PDFLayout::compose() {
    composeOverview();
    composeCategories();
    composeDetails();
}

// Measures each list before placing its heading, because the heading must know how much of the
// list has to stay with it. The summary and the assignment are left out entirely when they have no
// lines.
void PDFLayout::composeOverview() {
    const Report& report = content_.report;
    const DateSpan& span = report.filter.span;
    newPage("Report overview");

    paragraph(coverTitle(style_), headingFont(style_ == PDFReportStyle::precision ? 27 : 32), green, 12, kContinued);
    paragraph(span.label() + " · " + report.filter.currency, PDFFont::system(13, true), ink, 6, kContinued);
    paragraph(DateText::medium(span.start) + " \u2013 " + DateText::medium(span.end) + "\nScope: " + report.scopeLabel,
              PDFFont::system(10), muted, 18, kContinued);

    metrics();

    section("Spending by category", categoryChartReserve());
    // The empty case is decided first, so neither chart is drawn without a category.
    if (report.categories.empty()) {
        paragraph("No spending in this period.", PDFFont::system(10), muted, 10, kContinued);
    } else if (canUseRing()) {
        ring();
    } else {
        categoryBars();
    }

    // This check also guards heights[0] and keeps[0] below, which exist only when there is at
    // least one line.
    if (!content_.summary.empty()) {
        // The lines are shown exactly as written: the text engine lays out plain text, never markup.
        const PDFFont font = PDFFont::system(10);
        // The bullets are stored with their mark, so the text that is measured is exactly the text
        // that is drawn later.
        std::vector<std::string> bullets;
        std::vector<double> heights;
        for (const auto& line : content_.summary) {
            bullets.push_back("\u2022  " + line);
            heights.push_back(paragraphHeight(bullets.back(), font, 10));
        }
        const std::string note = std::string("Written by ") + kModelName +
                                 " on this computer from Mossbridge's figures; every number was checked.";
        // The note's height is the trailer: the last bullet then moves to the next page together
        // with the note instead of leaving it alone there. Without a note nothing has to follow.
        const double trailer = content_.summaryIsAI ? paragraphHeight(note, PDFFont::system(8.5), 10) : 0;
        const std::vector<double> keeps = rowKeeps(heights, {}, trailer);
        const std::string_view title = content_.summaryIsAI ? "Summary" : "Key facts";
        // Reserves the first bullet plus whatever that bullet must keep with it, so the heading is
        // not left alone at the foot of a page.
        section(title, heights[0] + keeps[0]);
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            listItem(title, bullets[i], font, ink, 10, "Summary continued", keeps[i]);
        }
        if (content_.summaryIsAI) paragraph(note, PDFFont::system(8.5), muted, 10, kContinued);
    }

    if (!content_.allocation.empty()) {
        const std::string heading = "Spending assignment";
        const std::string note =
            "Within this report; each expense is counted once. Assignments can differ from who uses a card.";
        std::vector<double> heights;
        for (const auto& allocation : content_.allocation) heights.push_back(rowHeight(allocation.name, false, 0, false));
        // The total row is the trailer here, so the last assignment row stays on the page that
        // shows the total.
        const std::vector<double> keeps = rowKeeps(heights, {}, kTotalHeight);
        // The reserve adds up in drawing order: the note, 28 points at the table header's place,
        // the first row and what that row keeps.
        section(heading, paragraphHeight(note, PDFFont::system(9), 10) + 28 + heights[0] + keeps[0]);
        paragraph(note, PDFFont::system(9), muted, 10, kContinued);
        tableHeader(heading);
        for (std::size_t i = 0; i < content_.allocation.size(); ++i) {
            const auto& allocation = content_.allocation[i];
            tableRow(allocation.name, "", money(allocation.amount), share(allocation.amount), heading, false, 0,
                     std::nullopt, keeps[i]);
        }
        // The total is the report's spending, the same figure share() divides by, and not a sum
        // taken over the rows above.
        totalRow("Total spending", report.spending);
    }
}

// Works in two passes over the same nested lists: the first measures the rows, the second draws
// them with the keeps worked out in between. Both must visit categories and merchants in the same
// order.
void PDFLayout::composeCategories() {
    const Report& report = content_.report;
    const std::string heading = "Categories and merchants";
    newPage(heading);
    section(heading, 70);
    tableHeader(heading);
    // Without categories the sentence stands below the table header, both loops run zero times,
    // rowKeeps returns an empty list, and the total row still follows.
    if (report.categories.empty()) {
        paragraph("No spending in this period.", PDFFont::system(10), muted, 10, kContinued);
    }
    // Every category row followed by its merchants' rows, as one run: a category keeps its first merchant.
    std::vector<double> heights;
    // A true entry binds a row to the one after it. A category with two merchants adds true,
    // false, false; a category without merchants adds a single false.
    std::vector<bool> joined;
    std::vector<PDFMerchantIcon> icons;
    for (const auto& category : report.categories) {
        heights.push_back(rowHeight(category.name, true, 0, false));
        joined.push_back(!category.merchants.empty());
        for (const auto& merchant : category.merchants) {
            heights.push_back(rowHeight(merchant.name, false, 12, true));
            joined.push_back(false);
            icons.push_back(content_.merchantIcon(merchant.name, merchant.transactionIDs));
        }
    }
    // Besides the joins given here, rowKeeps binds the first two and the last two rows, and the
    // total goes with the last one.
    const std::vector<double> keeps = rowKeeps(heights, joined, kTotalHeight);
    // Two indexes are needed because icons has entries for merchants only. After a category with
    // two merchants, row stands at 3 and icon at 2.
    std::size_t row = 0, icon = 0;
    for (const auto& category : report.categories) {
        tableRow(category.name, std::to_string(category.count), money(category.amount), share(category.amount),
                 heading, true, 0, std::nullopt, keeps[row++]);
        for (const auto& merchant : category.merchants) {
            // The false, the 12 and the presence of an icon repeat what rowHeight was given above.
            // Change them together, or the keeps no longer match the rows as drawn.
            tableRow(merchant.name, std::to_string(merchant.count), money(merchant.amount), "", heading, false, 12,
                     icons[icon++], keeps[row++]);
        }
    }
    totalRow("Total spending", report.spending);
}

// Income, the explanations and the coverage are always printed. Months, recurring charges, payment
// services and the savings goal appear only when there is something to show, so section numbers in
// the precision style depend on the report's content.
void PDFLayout::composeDetails() {
    const Report& report = content_.report;
    const std::string& currency = report.filter.currency;
    newPage("Income and report details");

    // The table starts at two months; with one month or none there is no heading either.
    if (report.months.size() > 1) {
        // Rows have a fixed height of 26, the same step y_ takes below. Four months give keeps of
        // 26, 0, 26, 0, unless the row limit cuts them: the first and the third row each hold on
        // to the next one.
        const std::vector<double> keeps = rowKeeps(std::vector<double>(report.months.size(), 26), {}, 0);
        section("Month by month", 23 + 30 + keeps[0]);
        monthHeader();
        for (std::size_t i = 0; i < report.months.size(); ++i) {
            const MonthLine& month = report.months[i];
            // These rows are not drawn by tableRow, so the loop breaks pages itself and repeats
            // the header. It asks for 30 points although a row advances by 26, the same 30 the
            // heading reserved for the first row.
            if (y_ + 30 + keeps[i] > kBottom) {
                newPage("Month by month continued");
                monthHeader();
            }
            text(DateText::monthLabel(month.monthKey), PDFRect{kLeft, y_ + 5, 180, 26}, PDFFont::system(10), ink);
            // The third figure is what was left over, and it is negative in a month that spent
            // more than it earned.
            const Cents amounts[3] = {month.income, month.spending, month.income - month.spending};
            for (int column = 0; column < 3; ++column) {
                // The columns are 112 points apart and 108 wide, so they start at 234, 346 and 458
                // and leave 4 points between them.
                fittedNumber(money(amounts[column]), 234 + 112.0 * column, y_ + 5, 108, 10, false, ink);
            }
            // The position moves on before the rule is drawn, which puts the line under the row
            // just written.
            y_ += 26;
            mark(PDFBlock::Kind::row, "Month by month");
            fill(PDFRect{kLeft, y_, kWidth, 0.6}, ruleColor, 0);
        }
    }

    {
        const std::string heading = "Income sources";
        const std::string none = "No income in this period.";
        std::vector<double> heights;
        for (const auto& source : report.incomeSources) heights.push_back(rowHeight(source.name, false, 0, true));
        const std::vector<double> keeps = rowKeeps(heights, {}, kTotalHeight);
        // With no sources there is no heights[0] to read, so the reserve is the sentence and the
        // total row. Otherwise it is 28 points at the table header's place, the first row and its
        // keep.
        section(heading, heights.empty() ? paragraphHeight(none, PDFFont::system(10), 10) + kTotalHeight
                                         : 28 + heights[0] + keeps[0]);
        if (report.incomeSources.empty()) {
            paragraph(none, PDFFont::system(10), muted, 10, kContinued);
        } else {
            tableHeader(heading);
            for (std::size_t i = 0; i < report.incomeSources.size(); ++i) {
                const auto& source = report.incomeSources[i];
                tableRow(source.name, std::to_string(source.count), money(source.amount), "", heading, false, 0,
                         content_.merchantIcon(source.name, source.transactionIDs), keeps[i]);
            }
        }
        totalRow("Total income", report.income);
    }

    if (!content_.recurring.empty()) {
        const std::string heading = "Recurring charges";
        std::vector<std::string> names;
        std::vector<double> heights;
        for (const auto& charge : content_.recurring) {
            // The full label is built once and kept, because the cadence and the price remark can
            // make it wrap and so change the row's height.
            std::string name = charge.merchantName + " · " + cadenceWord(charge.cadence);
            // Any difference counts, a lower price as well as a higher one.
            if (charge.lastAmount != charge.previousAmount) name += " · price changed";
            heights.push_back(rowHeight(name, false, 0, true));
            // The name is moved away here, so it has to be measured before this line.
            names.push_back(std::move(name));
        }
        // No total follows this table, hence the trailer of 0.
        const std::vector<double> keeps = rowKeeps(heights, {}, 0);
        section(heading, 28 + heights[0] + keeps[0]);
        tableHeader(heading);
        for (std::size_t i = 0; i < content_.recurring.size(); ++i) {
            const auto& charge = content_.recurring[i];
            tableRow(names[i], "", money(charge.typicalAmount), "", heading, false, 0,
                     content_.merchantIcon(charge.merchantName, charge.transactionIDs), keeps[i]);
        }
    }

    const PaymentActivity& payments = content_.payments;
    if (!payments.lines.empty()) {
        const PDFFont font = PDFFont::system(10);
        // Net is received minus sent: 50.00 sent and 20.00 received give a net of -30.00. The
        // lines below use the same sign.
        const std::string totals = "Sent " + money(payments.sent) + " · Received " + money(payments.received) +
                                   " · Net " + money(payments.received - payments.sent);
        const std::string note = "These are account flows, not additional spending or income. Net = received minus "
                                 "sent. Display choices do not change the totals.";
        std::vector<std::string> lines;
        std::vector<double> heights;
        for (const auto& line : payments.lines) {
            // Each service takes one item with a line break inside, so the name and its figures
            // are measured and moved as a unit.
            lines.push_back(std::string(name(line.service)) + " · " + line.name + "\nSent " + money(line.sent) +
                            " · Received " + money(line.received) + " · Net " + money(line.received - line.sent));
            heights.push_back(paragraphHeight(lines.back(), font, 10));
        }
        // The explanatory note is the trailer and stays with the last service line.
        const std::vector<double> keeps = rowKeeps(heights, {}, paragraphHeight(note, PDFFont::system(9), 10));
        section("Payment services", paragraphHeight(totals, font, 10) + heights[0] + keeps[0]);
        paragraph(totals, font, ink, 10, kContinued);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            listItem("Payment services", lines[i], font, ink, 10, "Payment services continued", keeps[i]);
        }
        paragraph(note, PDFFont::system(9), muted, 10, kContinued);
    }

    // A goal that is unset, zero or negative prints no section.
    if (content_.savingsGoal && *content_.savingsGoal > 0) {
        const Cents goal = *content_.savingsGoal;
        const Cents saved = report.income - report.spending;
        const std::string text = money(saved) + " of " + money(goal) +
                                 ". Filed, posted income minus spending for complete months. Pending and review items "
                                 "are excluded; not a bank balance.";
        // Meeting the goal exactly counts as reached: 50000 cents saved against a goal of 50000
        // takes the first title. The reserve covers the whole paragraph, so it follows its heading
        // without a break if it fits on a page.
        section(saved >= goal ? "Savings goal reached" : "Savings goal", paragraphHeight(text, PDFFont::system(10), 10));
        paragraph(text, PDFFont::system(10), ink, 10, kContinued);
    }

    {
        const PDFFont font = PDFFont::system(10);
        // Stays empty when no gifts were received, and the tests below use that to drop the
        // sentence.
        const std::string gifts = report.giftsReceived > 0
                                      ? "Income includes " + money(report.giftsReceived) +
                                            " of gifts received, which Mossbridge shows as its own line."
                                      : std::string();
        const std::string posted = std::string("Posted transactions only. Transfers and card payments are excluded "
                                               "from income and spending. Refunds reduce spending. ") +
                                   kModelName + " filings that are already counted remain marked in the report notes.";
        // Only the paragraph that comes directly after the heading is reserved, which is the gifts
        // sentence when there is one. The later paragraphs may start on the next page.
        section("About these numbers", paragraphHeight(gifts.empty() ? posted : gifts, font, 10));
        if (!gifts.empty()) paragraph(gifts, font, ink, 10, "About these numbers continued");
        paragraph(posted, font, ink, 10, kContinued);
        // unknownOut is negated before formatting, so -4500 cents print as 45.00 out.
        paragraph("Transfers and card payments: " + std::to_string(report.transferCount) + " transactions (" +
                      money(report.transferVolume) + " moved).\nNeeding review: " +
                      std::to_string(report.unknownCount) + " transactions (" + money(-report.unknownOut) +
                      " out; " + money(report.unknownIn) + " in).\nPending: " + std::to_string(report.pendingCount) +
                      " charges (" + money(report.pendingTotal) + ").",
                  font, ink, 10, "About these numbers continued");
        std::vector<std::string> notes;
        std::vector<double> heights;
        for (const auto& note : report.notes) {
            notes.push_back("\u2022  " + note.text);
            heights.push_back(paragraphHeight(notes.back(), font, 10));
        }
        const std::vector<double> keeps = rowKeeps(heights, {}, 0);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            // The rows are recorded under the run "Report notes", although no heading of that name
            // is drawn; they continue the section above, as the title of a further page says.
            listItem("Report notes", notes[i], font, muted, 10, "About these numbers continued", keeps[i]);
        }
    }

    std::string accounts;
    for (const auto& account : report.accountNames) {
        // The separator goes in front of a name once the string holds something, so two accounts
        // read "A; B" with nothing trailing.
        if (!accounts.empty()) accounts += "; ";
        accounts += account;
    }
    if (report.accountNames.empty()) accounts = "None";
    const std::string coverage = "Scope: " + report.scopeLabel + "\nCurrency: " + currency + "\nAccounts: " + accounts;
    const std::string generated = "Generated " + PDFText::generatedTime(content_.generatedAt, content_.timeZoneID) +
                                  " · " + std::string(PDFReportStyles::name(style_)) +
                                  " style\nMade on this computer by Mossbridge.";
    // Asks for both paragraphs at once, to keep them on one page with the heading. The list of
    // accounts can be long, so the request is capped at kRowRoom; beyond that the coverage text
    // simply flows on to further pages.
    section("Report coverage", std::min(paragraphHeight(coverage, PDFFont::system(10), 10) +
                                            paragraphHeight(generated, PDFFont::system(9), 10),
                                        kRowRoom));
    paragraph(coverage, PDFFont::system(10), muted, 10, "Report coverage continued");
    paragraph(generated, PDFFont::system(9), muted, 10, kContinued);
}

}  // namespace mossbridge
