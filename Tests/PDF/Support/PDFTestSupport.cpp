/*
 * Gives PDF layout tests text measurements that can be worked out by hand, plus small inputs and
 * filters over the recorded page commands. A report from emptyReport goes through contentOf into
 * composed, which runs the layout with the fake measurer; the resulting pages are then read back
 * by command type. All text metrics rest on one character count, so line widths and wrapped
 * heights agree with each other.
 */
#include "PDFTestSupport.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "LedgerFixtures.h"

namespace mossbridge::PDFTesting {

namespace {

// Counts every byte except UTF-8 continuation bytes (binary 10xxxxxx), so "é", two bytes long,
// counts as one character.
std::size_t codePoints(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace


// Wraps each paragraph on its own and adds up the lines. At size 10 and width 52 a character is 5
// wide, so 10 fit on a line. Empty text still takes one line, and a trailing line break adds an
// empty one.
int FakeMeasurer::lineCount(std::string_view text, double width, const PDFFont& font) {
    const double charWidth = font.size / 2;
    // At least one character per line, however narrow the width; the division and remainder by
    // perLine below need it to be non-zero.
    const auto perLine = static_cast<std::size_t>(std::max(1.0, std::floor(width / charWidth)));
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        // Greedy word wrap of one paragraph, counting characters.
        int paragraphLines = 1;
        std::size_t used = 0;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            std::size_t wordEnd = paragraph.find(' ', i);
            if (wordEnd == std::string_view::npos) wordEnd = paragraph.size();
            std::size_t word = codePoints(paragraph.substr(i, wordEnd - i));
            // A space takes room only between words, so the first word on a line has none before
            // it.
            const std::size_t space = used > 0 ? 1 : 0;
            if (used + space + word <= perLine) {
                used += space + word;
            } else if (word <= perLine) {
                ++paragraphLines;
                used = word;
            } else {
                // A word wider than the line is cut between characters.
                if (used > 0) ++paragraphLines;
                // With 10 per line, a word of 25 adds 2 lines and leaves 5 characters on the last;
                // a word of 20 adds 1 and leaves a full line of 10, not 0.
                paragraphLines += static_cast<int>((word - 1) / perLine);
                used = word % perLine == 0 ? perLine : word % perLine;
            }
            // Steps over the space; after the last word this passes the end and stops the loop.
            i = wordEnd + 1;
        }
        lines += paragraphLines;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

double FakeMeasurer::layoutHeight(std::string_view text, double width, const PDFFont& font) {
    const int lines = lineCount(text, width, font);
    // Gaps lie only between lines: 3 lines at size 10 give 3 × 12 + 2 × 2 = 40.
    return lines * font.size * 1.2 + (lines - 1) * 2;
}

double FakeMeasurer::lineWidth(std::string_view text, const PDFFont& font) {
    return static_cast<double>(codePoints(text)) * font.size / 2;
}

std::vector<std::string> texts(const PDFPage& page) {
    std::vector<std::string> result;
    for (const auto& command : page.commands) {
        if (const auto* text = std::get_if<TextCommand>(&command)) result.push_back(text->text);
    }
    return result;
}

std::vector<TextCommand> textCommands(const PDFPage& page, std::string_view text) {
    std::vector<TextCommand> result;
    for (const auto& command : page.commands) {
        if (const auto* t = std::get_if<TextCommand>(&command); t && t->text == text) result.push_back(*t);
    }
    return result;
}

bool hasText(const PDFPage& page, std::string_view text) { return !textCommands(page, text).empty(); }

std::vector<std::string> titles(const std::vector<PDFPage>& pages) {
    std::vector<std::string> result;
    for (const auto& page : pages) result.push_back(page.title);
    return result;
}

Report emptyReport() {
    Report report;
    report.filter = ReportFilter(DateSpan(Fixtures::day(2026, 3, 1), Fixtures::day(2026, 3, 31)), {}, {}, "USD",
                                 std::nullopt, false, false, PeopleMode::assigned);
    report.scopeLabel = "Whole household";
    return report;
}

PDFReportContent contentOf(const Report& report) {
    PDFReportContent content;
    content.report = report;
    // A fixed moment, 8 March 2026 in UTC, keeps the output independent of the clock and inside
    // the month of emptyReport.
    content.generatedAt = Date::fromUnixSeconds(1'773'000'000);
    return content;
}

CategoryLine category(std::string name, Cents amount, int merchants) {
    CategoryLine line;
    // The id copies the name, so this must come before the name is moved from.
    line.id = name;
    line.name = std::move(name);
    // The amount is taken as given and need not equal the sum of the merchants' 100 cents each.
    line.amount = amount;
    line.count = merchants;
    for (int i = 0; i < merchants; ++i) {
        MerchantLine merchant;
        merchant.name = "Merchant " + std::to_string(i + 1);
        merchant.amount = 100;
        merchant.count = 1;
        line.merchants.push_back(merchant);
    }
    return line;
}

// The gap is the distance from the current cursor: going from 100 to 250 asks for 150.
void moveTo(PDFLayout& layout, double y) { layout.paragraph("", std::nullopt, std::nullopt, y - layout.y(), ""); }

std::vector<FillCommand> fills(const PDFPage& page) {
    std::vector<FillCommand> result;
    for (const auto& command : page.commands) {
        if (const auto* fill = std::get_if<FillCommand>(&command)) result.push_back(*fill);
    }
    return result;
}

std::vector<ArcCommand> arcs(const PDFPage& page) {
    std::vector<ArcCommand> result;
    for (const auto& command : page.commands) {
        if (const auto* arc = std::get_if<ArcCommand>(&command)) result.push_back(*arc);
    }
    return result;
}

PDFLayout composed(const PDFReportContent& content, PDFReportStyle style, FakeMeasurer& measurer) {
    PDFLayout layout(content, style, PDFPalette::standard(), measurer);
    layout.compose();
    return layout;
}

}  // namespace mossbridge::PDFTesting
