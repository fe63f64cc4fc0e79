// Every figure of the PDF report is drawn whole when a household's amounts run to eight digits and more: each
// amount of every table, list and chart lies inside its own box as the real fonts measure it (never running into the
// column beside it), in every style, and the PDF read back holds every one of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Demo/DemoLedger.h"
#include "LedgerFixtures.h"
#include "MillionsLedger.h"
#include "MossbridgePDF/PDFText.h"
#include "MossbridgePDF/ReportPDF.h"
#include "PDFTestSupport.h"
#include "StoreTestSupport.h"
#include "Values/PeriodChoice.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;

const LocalDate kToday = Fixtures::day(2026, 12, 12);
const Date kNow = Date::fromUnixSeconds(1'797'096'600);

// The demo household grown so that its busiest month spends about twenty million dollars, with every payment
// service chosen and a savings goal of the same size.
Ledger millionsLedger() {
    Ledger ledger = DemoLedger::make(kToday);
    mossbridge::testing::scaleToMillions(ledger);
    ledger.updateSettings([](LedgerSettings& settings) {
        settings.monthlySavingsGoal = 2'500'000'00;
        settings.paymentServices = {PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                                    PaymentService::paypal, PaymentService::appleCash};
    });
    return ledger;
}

const PDFReportContent& millionsContent() {
    static const PDFReportContent content = [] {
        const Ledger ledger = millionsLedger();
        ReportFilter filter;
        filter.span = span(PeriodChoice::last12Months, kToday, std::nullopt, kToday, kToday);
        return ReportPDF::contentFor(ledger, filter, kToday, kNow);
    }();
    return content;
}

// An amount as the report writes it: "$12,345,678.90", "−$1,234.00", "EUR 12.00".
const std::regex kAmount("(\\$|[A-Z]{3} )[0-9][0-9,]*(\\.[0-9]{2})?");
const std::regex kEightDigits("[0-9]{2},[0-9]{3},[0-9]{3}");

std::string packed(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

class PDFFigures : public ::testing::TestWithParam<PDFReportStyle> {};

// Each amount drawn as a figure of its own ends inside its box: what the font needs is no wider than the box.
TEST_P(PDFFigures, EveryAmountLiesInsideItsBox) {
    PangoTextEngine text;
    PDFLayout layout(millionsContent(), GetParam(), PDFPalette::standard(), text);
    layout.compose();
    std::vector<std::string> cut;
    std::set<std::string> runs;  // the tables and lists with an eight-digit figure of their own
    int eightDigitFigures = 0;
    for (std::size_t index = 0; index < layout.pages().size(); ++index) {
        const PDFPage& page = layout.pages()[index];
        for (const PDFCommand& command : page.commands) {
            const auto* figure = std::get_if<TextCommand>(&command);
            if (figure == nullptr || !figure->singleLine || !std::regex_search(figure->text, kAmount)) continue;
            if (std::regex_search(figure->text, kEightDigits)) ++eightDigitFigures;
            const double needed = text.lineWidth(figure->text, figure->font);
            if (needed > figure->rect.width + 0.01) {
                cut.push_back("page " + std::to_string(index + 1) + ": \"" + figure->text + "\" needs " +
                              std::to_string(needed) + " pt in a box " + std::to_string(figure->rect.width) +
                              " pt wide at x " + std::to_string(figure->rect.x));
            }
        }
        for (const PDFBlock& block : page.blocks) runs.insert(block.run);
    }
    EXPECT_TRUE(cut.empty()) << [&] {
        std::string all;
        for (const auto& line : cut) all += "\n" + line;
        return all;
    }();
    EXPECT_GE(eightDigitFigures, 10);
    for (const char* run : {"Spending by category", "Month by month", "Income sources", "Payment services"})
        EXPECT_TRUE(runs.contains(run)) << "no " << run << " in this report";
}

// The PDF read back holds every eight-digit amount the layout drew, whole.
TEST_P(PDFFigures, EveryAmountReadsBackWhole) {
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext not installed";
    testing::TempFolder folder;
    const fs::path file = folder.path() / "millions.pdf";
    ReportPDF::write(millionsContent(), GetParam(), PDFPalette::standard(), file);
    std::string read;
    if (FILE* pipe = popen(("pdftotext -raw '" + file.string() + "' -").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) read.append(buffer, n);
        pclose(pipe);
    }
    // The text tool spaces figures of equal width its own way, so spaces are not compared.
    const std::string shown = packed(read);
    PangoTextEngine text;
    PDFLayout layout(millionsContent(), GetParam(), PDFPalette::standard(), text);
    layout.compose();
    int checked = 0;
    for (const PDFPage& page : layout.pages()) {
        for (const PDFCommand& command : page.commands) {
            const auto* figure = std::get_if<TextCommand>(&command);
            if (figure == nullptr) continue;
            for (auto at = std::sregex_iterator(figure->text.begin(), figure->text.end(), kAmount);
                 at != std::sregex_iterator(); ++at) {
                const std::string amount = at->str();
                if (!std::regex_search(amount, kEightDigits)) continue;
                ++checked;
                EXPECT_NE(shown.find(packed(amount)), std::string::npos) << amount << " does not read back whole";
            }
        }
    }
    EXPECT_GE(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, PDFFigures, ::testing::ValuesIn(kAllPDFReportStyles),
                         [](const auto& style) { return std::string(PDFReportStyles::name(style.param)); });

}  // namespace
}  // namespace mossbridge
