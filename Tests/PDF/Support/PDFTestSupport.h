#pragma once

// Fixtures for the PDF report's tests: a text measurer with simple, predictable metrics, so pagination can be
// checked to the point without fonts, and helpers that read a laid-out page back.

#include <string>
#include <string_view>
#include <vector>

#include "MossbridgePDF/PDFDrawing.h"
#include "MossbridgePDF/PDFLayout.h"
#include "MossbridgePDF/PDFReportContent.h"

namespace mossbridge::PDFTesting {

// Every character is half the font size wide; a line is 1.2 × size tall and lines are 2 points apart. Text
// wraps at spaces, and inside a word only when the word alone is wider than the line; "\n" breaks a line.
class FakeMeasurer final : public TextMeasurer {
public:
    explicit FakeMeasurer(bool serif = true) : serif_(serif) {}
    double layoutHeight(std::string_view text, double width, const PDFFont& font) override;
    double lineWidth(std::string_view text, const PDFFont& font) override;
    bool hasSerif() override { return serif_; }
    // The number of lines `text` takes at `width`.
    static int lineCount(std::string_view text, double width, const PDFFont& font);

private:
    bool serif_;
};

// The texts recorded on a page, in order.
std::vector<std::string> texts(const PDFPage& page);
// The text commands of a page whose text equals `text`.
std::vector<TextCommand> textCommands(const PDFPage& page, std::string_view text);
// Whether any text on the page equals `text`.
bool hasText(const PDFPage& page, std::string_view text);
// The titles of the pages, in order.
std::vector<std::string> titles(const std::vector<PDFPage>& pages);

// An empty whole-household report of March 2026 in dollars, named "Whole household".
Report emptyReport();
// Content for a report with nothing else: no summary, no recurring charges, no payments.
PDFReportContent contentOf(const Report& report);
// A category line with a number of merchants of 100 cents each.
CategoryLine category(std::string name, Cents amount, int merchants = 0);

// Moves the layout's cursor down to `y` on the current page (an empty paragraph records nothing but its gap).
void moveTo(PDFLayout& layout, double y);
// The fill commands of a page, in order.
std::vector<FillCommand> fills(const PDFPage& page);
// The arcs of a page, in order.
std::vector<ArcCommand> arcs(const PDFPage& page);

// Lays content out with the fake measurer.
PDFLayout composed(const PDFReportContent& content, PDFReportStyle style, FakeMeasurer& measurer);

}  // namespace mossbridge::PDFTesting
