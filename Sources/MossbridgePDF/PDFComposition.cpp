// What a report says, in which order, on which pages: the cover, the tiles and the category chart, the summary
// and the assignment on the first page; categories and merchants on the second; months, income, recurring
// charges, payment services, the savings goal and the notes on the third. Each of the three may run on to
// continuation pages. The styles share this sequence and its texts.

#include <memory>
#include <string>
#include <string_view>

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

constexpr std::string_view kContinued = "Report continued";

std::string_view coverTitle(PDFReportStyle style) {
    switch (style) {
        case PDFReportStyle::signature: return "Your finances,\nin perspective.";
        case PDFReportStyle::everyday: return "Your report,\nat a glance";
        case PDFReportStyle::precision: return "Financial statement";
    }
    return "";
}

std::string cadenceWord(Cadence cadence) { return std::string(label(cadence)); }

}  // namespace

std::string PDFText::generatedTime(Date generatedAt, std::string_view timeZoneID) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale::getUS()));
    if (!format) return {};
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())))));
    icu::UnicodeString text;
    format->format(generatedAt.unixSeconds() * 1000.0, text);
    (void)status;
    return TextUtil::toUTF8(text);
}

void PDFLayout::compose() {
    composeOverview();
    composeCategories();
    composeDetails();
}

void PDFLayout::composeOverview() {
    const Report& report = content_.report;
    const DateSpan& span = report.filter.span;
    newPage("Report overview");

    paragraph(coverTitle(style_), headingFont(style_ == PDFReportStyle::precision ? 27 : 32), green, 12, kContinued);
    paragraph(span.label() + " · " + report.filter.currency, PDFFont::system(13, true), ink, 6, kContinued);
    paragraph(DateText::medium(span.start) + " \u2013 " + DateText::medium(span.end) + "\nScope: " + report.scopeLabel,
              PDFFont::system(10), muted, 18, kContinued);

    metrics();

    section("Spending by category", 100);
    if (report.categories.empty()) {
        paragraph("No spending in this period.", PDFFont::system(10), muted, 10, kContinued);
    } else if (canUseRing()) {
        ring();
    } else {
        categoryBars();
    }

    if (!content_.summary.empty()) {
        section(content_.summaryIsAI ? "Summary" : "Key facts", 40);
        for (const auto& line : content_.summary) {
            paragraph("\u2022  " + line, PDFFont::system(10), ink, 10, "Summary continued");
        }
        if (content_.summaryIsAI) {
            paragraph(std::string("Written by ") + kModelName +
                          " on this computer from Mossbridge's figures; every number was checked.",
                      PDFFont::system(8.5), muted, 10, kContinued);
        }
    }

    if (!content_.allocation.empty()) {
        section("Spending assignment", 70);
        paragraph("Within this report; each expense is counted once. Assignments can differ from who uses a card.",
                  PDFFont::system(9), muted, 10, kContinued);
        tableHeader("Spending assignment");
        for (const auto& allocation : content_.allocation) {
            tableRow(allocation.name, "", money(allocation.amount), share(allocation.amount), "Spending assignment",
                     false, 0, std::nullopt);
        }
        totalRow("Total spending", report.spending);
    }
}

void PDFLayout::composeCategories() {
    const Report& report = content_.report;
    const std::string heading = "Categories and merchants";
    newPage(heading);
    section(heading, 70);
    tableHeader(heading);
    if (report.categories.empty()) {
        paragraph("No spending in this period.", PDFFont::system(10), muted, 10, kContinued);
    }
    for (const auto& category : report.categories) {
        // A category row never stays at the foot of a page without its first merchant.
        const double hc = std::max(25.0, textHeight(category.name, 280, PDFFont::system(10)) + 12);
        double hm = 0;
        if (!category.merchants.empty()) {
            hm = std::max(25.0, textHeight(category.merchants.front().name, 246, PDFFont::system(10)) + 12);
        }
        tableSpace(std::min(hm, 180.0) + hc, heading);
        tableRow(category.name, std::to_string(category.count), money(category.amount), share(category.amount),
                 heading, true, 0, std::nullopt);
        for (const auto& merchant : category.merchants) {
            tableRow(merchant.name, std::to_string(merchant.count), money(merchant.amount), "", heading, false, 12,
                     content_.merchantIcon(merchant.name, merchant.transactionIDs));
        }
    }
    totalRow("Total spending", report.spending);
}

void PDFLayout::composeDetails() {
    const Report& report = content_.report;
    const std::string& currency = report.filter.currency;
    newPage("Income and report details");

    if (report.months.size() > 1) {
        section("Month by month", 60);
        monthHeader();
        for (const auto& month : report.months) {
            if (y_ + 30 > kBottom) {
                newPage("Month by month continued");
                monthHeader();
            }
            text(DateText::monthLabel(month.monthKey), PDFRect{kLeft, y_ + 5, 180, 26}, PDFFont::system(10), ink);
            const Cents amounts[3] = {month.income, month.spending, month.income - month.spending};
            for (int i = 0; i < 3; ++i) {
                fittedNumber(money(amounts[i]), 234 + 112.0 * i, y_ + 5, 108, 10, false, ink);
            }
            y_ += 26;
            fill(PDFRect{kLeft, y_, kWidth, 0.6}, ruleColor, 0);
        }
    }

    section("Income sources", 60);
    if (report.incomeSources.empty()) {
        paragraph("No income in this period.", PDFFont::system(10), muted, 10, kContinued);
    } else {
        tableHeader("Income sources");
        for (const auto& source : report.incomeSources) {
            tableRow(source.name, std::to_string(source.count), money(source.amount), "", "Income sources", false, 0,
                     content_.merchantIcon(source.name, source.transactionIDs));
        }
    }
    totalRow("Total income", report.income);

    if (!content_.recurring.empty()) {
        section("Recurring charges", 60);
        tableHeader("Recurring charges");
        for (const auto& charge : content_.recurring) {
            std::string name = charge.merchantName + " · " + cadenceWord(charge.cadence);
            if (charge.lastAmount != charge.previousAmount) name += " · price changed";
            tableRow(name, "", money(charge.typicalAmount), "", "Recurring charges", false, 0,
                     content_.merchantIcon(charge.merchantName, charge.transactionIDs));
        }
    }

    const PaymentActivity& payments = content_.payments;
    if (!payments.lines.empty()) {
        section("Payment services", 70);
        paragraph("Sent " + money(payments.sent) + " · Received " + money(payments.received) + " · Net " +
                      money(payments.received - payments.sent),
                  PDFFont::system(10), ink, 10, kContinued);
        for (const auto& line : payments.lines) {
            paragraph(std::string(name(line.service)) + " · " + line.name + "\nSent " + money(line.sent) +
                          " · Received " + money(line.received) + " · Net " + money(line.received - line.sent),
                      PDFFont::system(10), ink, 10, "Payment services continued");
        }
        paragraph("These are account flows, not additional spending or income. Net = received minus sent. Display "
                  "choices do not change the totals.",
                  PDFFont::system(9), muted, 10, kContinued);
    }

    if (content_.savingsGoal && *content_.savingsGoal > 0) {
        const Cents goal = *content_.savingsGoal;
        const Cents saved = report.income - report.spending;
        section(saved >= goal ? "Savings goal reached" : "Savings goal", 40);
        paragraph(money(saved) + " of " + money(goal) +
                      ". Filed, posted income minus spending for complete months. Pending and review items are "
                      "excluded; not a bank balance.",
                  PDFFont::system(10), ink, 10, kContinued);
    }

    section("About these numbers", 40);
    if (report.giftsReceived > 0) {
        paragraph("Income includes " + money(report.giftsReceived) +
                      " of gifts received, which Mossbridge shows as its own line.",
                  PDFFont::system(10), ink, 10, "About these numbers continued");
    }
    paragraph(std::string("Posted transactions only. Transfers and card payments are excluded from income and "
                          "spending. Refunds reduce spending. ") +
                  kModelName + " filings that are already counted remain marked in the report notes.",
              PDFFont::system(10), ink, 10, kContinued);
    paragraph("Transfers and card payments: " + std::to_string(report.transferCount) + " transactions (" +
                  money(report.transferVolume) + " moved).\nNeeding review: " + std::to_string(report.unknownCount) +
                  " transactions (" + money(-report.unknownOut) + " out; " + money(report.unknownIn) +
                  " in).\nPending: " + std::to_string(report.pendingCount) + " charges (" +
                  money(report.pendingTotal) + ").",
              PDFFont::system(10), ink, 10, "About these numbers continued");
    for (const auto& note : report.notes) {
        paragraph("\u2022  " + note.text, PDFFont::system(10), muted, 10, "About these numbers continued");
    }

    section("Report coverage", 40);
    std::string accounts;
    for (const auto& account : report.accountNames) {
        if (!accounts.empty()) accounts += "; ";
        accounts += account;
    }
    if (report.accountNames.empty()) accounts = "None";
    paragraph("Scope: " + report.scopeLabel + "\nCurrency: " + currency + "\nAccounts: " + accounts,
              PDFFont::system(10), muted, 10, "Report coverage continued");
    paragraph("Generated " + PDFText::generatedTime(content_.generatedAt, content_.timeZoneID) + " · " +
                  std::string(PDFReportStyles::name(style_)) + " style\nMade on this computer by Mossbridge.",
              PDFFont::system(9), muted, 10, kContinued);
}

}  // namespace mossbridge
