/*
 * Places text, rows and headings from top to bottom and starts a new page when the next block does
 * not fit. The cursor y_ is the shared state: newPage resets it, flow and section advance it,
 * while text and fill draw at a given place and leave it alone. Callers measure with
 * paragraphHeight, pass the heights to rowKeeps and hand the results to section and listItem,
 * which break the page before drawing. Text too tall for the rest of a page is cut by
 * fittingPrefix and carried on by flow. A page must be open before anything is recorded.
 */
#include "MossbridgePDF/PDFLayout.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "Values/Money.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The byte offsets at which the user-perceived characters of a UTF-8 text end, in order.
std::vector<std::size_t> characterEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    UErrorCode status = U_ZERO_ERROR;
    // Opened as UTF-8, the text reports its boundaries as byte offsets, so they can cut the
    // string_view directly. The iterator is given this text without a UTF-16 copy.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && breaks) {
        breaks->setText(utext, status);
        for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
            ends.push_back(static_cast<std::size_t>(end));
        }
    }
    utext_close(utext);
    if (ends.empty() && !text.empty()) {
        // ICU could not segment the text: fall back to one character per code point.
        for (std::size_t i = 0; i < text.size();) {
            UChar32 c;
            int32_t index = static_cast<int32_t>(i);
            U8_NEXT(text.data(), index, static_cast<int32_t>(text.size()), c);
            (void)c;
            i = static_cast<std::size_t>(index);
            ends.push_back(i);
        }
    }
    return ends;
}

bool startsWithWhiteSpace(std::string_view character) {
    if (character.empty()) return false;
    int32_t index = 0;
    UChar32 c;
    U8_NEXT(character.data(), index, static_cast<int32_t>(character.size()), c);
    // U8_NEXT yields a negative value for malformed bytes, which must not reach the cast.
    return c >= 0 && TextUtil::isWhiteSpace(static_cast<char32_t>(c));
}

}  // namespace

PDFLayout::PDFLayout(PDFReportContent content, PDFReportStyle style, const PDFPalette& colors,
                     TextMeasurer& measurer)
    : green(colors.accent),
      sage(colors.soft),
      pale(colors.pale),
      ink(colors.ink),
      muted(colors.muted),
      ruleColor(colors.rule),
      content_(std::move(content)),
      style_(style),
      measurer_(measurer) {}

// The reference is good only until the next newPage, since adding a page can move the vector's
// elements.
PDFPage& PDFLayout::current() {
    assert(!pages_.empty() && "a block recorded before the first page was opened");
    return pages_.back();
}

void PDFLayout::mark(PDFBlock::Kind kind, std::string_view run) {
    current().blocks.push_back(PDFBlock{kind, std::string(run)});
}

std::string PDFLayout::money(Cents amount) const { return Money::format(amount, content_.report.filter.currency); }

void PDFLayout::newPage(std::string title) {
    pages_.push_back(PDFPage{std::move(title), {}, {}});
    y_ = kTop;
}

// A block that ends exactly at kBottom still fits. The continuation text becomes the new page's
// title.
void PDFLayout::ensure(double height, std::string_view continuation) {
    if (y_ + height > kBottom) newPage(std::string(continuation));
}

PDFFont PDFLayout::headingFont(double size) {
    if (style_ == PDFReportStyle::signature) {
        // The answer is cached, so the measurer is asked at most once, and only in the signature
        // style.
        if (!hasSerif_) hasSerif_ = measurer_.hasSerif();
        if (*hasSerif_) return PDFFont::serif(size);
    }
    return PDFFont::system(size, true);
}

std::string PDFLayout::share(Cents amount) const {
    const auto tenths = Money::shareTenths(amount, content_.report.spending);
    // When no share can be worked out, a dash takes the place of the percentage.
    return tenths ? Money::percentText(*tenths) : std::string("\u2014");
}

void PDFLayout::text(std::string string, PDFRect rect, PDFFont font, std::optional<PDFColor> color,
                     PDFAlignment alignment) {
    current().commands.emplace_back(TextCommand{std::move(string), rect, font, color.value_or(ink), alignment, false});
}

void PDFLayout::fill(PDFRect rect, PDFColor color, double radius) {
    current().commands.emplace_back(FillCommand{rect, color, radius});
}

double PDFLayout::textHeight(std::string_view text, double width, const PDFFont& font) {
    // Rounds up and adds 2 points of slack: a measured 23.2 becomes 26.
    return std::ceil(measurer_.layoutHeight(text, width, font)) + 2;
}

void PDFLayout::fittedNumber(std::string text, double x, double top, double width, double startSize, bool semibold,
                             PDFColor color) {
    double size = startSize;
    // Shrinks in half-point steps. A figure starting at 10 is measured down to 7.5; if that is
    // still too wide, 7 is taken without measuring again, and the figure may then run out of its
    // box on the left.
    while (measurer_.lineWidth(text, PDFFont::digits(size, semibold)) > width) {
        size -= 0.5;
        if (size <= 7) {
            size = std::max(size, 7.0);
            break;
        }
    }
    current().commands.emplace_back(TextCommand{std::move(text), PDFRect{x, top, width, std::max(size + 6, 20.0)},
                                                PDFFont::digits(size, semibold), color, PDFAlignment::right, true});
}

// Returns at least one character for text that is not empty, even if it is too tall, because flow
// would otherwise never get to the end.
std::string PDFLayout::fittingPrefix(std::string_view text, double width, const PDFFont& font, double maxHeight) {
    if (text.empty()) return {};
    if (textHeight(text, width, font) <= maxHeight) return std::string(text);
    const std::vector<std::size_t> ends = characterEnds(text);
    const std::size_t n = ends.size();
    const auto prefix = [&](std::size_t length) { return text.substr(0, ends[length - 1]); };

    std::size_t length = 1;
    if (n >= 2) {
        // Finds the longest fitting prefix by halving, which relies on height not falling as text
        // is added. The middle is rounded up: with lo 1 and hi 2 it tries 2, whereas rounding down
        // would try 1 forever.
        std::size_t lo = 1, hi = n;
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (textHeight(prefix(mid), width, font) <= maxHeight) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        length = lo;
    }
    if (length < n) {
        // Prefer ending after a white space, when that keeps more than half of the fitting length.
        for (std::size_t i = length; i-- > 0;) {
            const std::size_t begin = i == 0 ? 0 : ends[i - 1];
            if (startsWithWhiteSpace(text.substr(begin, ends[i] - begin))) {
                // With 40 characters fitting, a last white space at index 30 cuts after 31
                // characters; one at index 15 is ignored and the cut stays at 40, inside the word.
                if (i > length / 2) length = i + 1;
                break;
            }
        }
    }
    return std::string(prefix(std::min(std::max<std::size_t>(length, 1), n)));
}

void PDFLayout::paragraph(std::string_view text, std::optional<PDFFont> font, std::optional<PDFColor> color,
                          double gap, std::string_view continuation) {
    flow(text, font.value_or(PDFFont::system(10)), color.value_or(ink), gap, continuation, PDFBlock{});
}

void PDFLayout::flow(std::string_view text, const PDFFont& face, PDFColor color, double gap,
                     std::string_view continuation, const PDFBlock& block) {
    std::string_view remaining = text;
    while (!remaining.empty()) {
        ensure(24, continuation);
        std::string piece = fittingPrefix(remaining, kWidth, face, kBottom - y_);
        const double h = textHeight(piece, kWidth, face);
        // The length is read before the piece is moved into the command; it is the number of bytes
        // to drop from the remaining text.
        const std::size_t used = piece.size();
        this->text(std::move(piece), PDFRect{kLeft, y_, kWidth, h}, face, color, PDFAlignment::left);
        current().blocks.push_back(block);
        y_ += h;
        remaining.remove_prefix(used);
        if (remaining.empty()) break;
        newPage(std::string(continuation));
    }
    y_ += gap;
}

// Gives, for each row, the height that must still fit below it on the same page. With four rows of
// 20 and a trailer of 30 the result is 20, 0, 50, 30, as long as the cap does not apply.
std::vector<double> PDFLayout::rowKeeps(const std::vector<double>& heights, std::vector<bool> joined, double trailer) {
    const std::size_t n = heights.size();
    std::vector<double> keeps(n, 0);
    if (n == 0) return keeps;
    joined.resize(n, false);
    if (n >= 2) {
        // Binding the first two and the last two rows keeps a single row from standing alone at
        // either end of a table.
        joined[0] = true;
        joined[n - 2] = true;
    }
    // A row and its keep together never ask for more than kRowRoom, unless the row alone is
    // taller; its keep is then 0.
    const auto capped = [&](std::size_t i, double keep) { return std::min(keep, std::max(0.0, kRowRoom - heights[i])); };
    keeps[n - 1] = capped(n - 1, trailer);
    // Runs backwards because a joined row also takes over what the next row has to keep.
    for (std::size_t i = n - 1; i-- > 0;) {
        keeps[i] = joined[i] ? capped(i, heights[i + 1] + keeps[i + 1]) : 0;
    }
    return keeps;
}

double PDFLayout::paragraphHeight(std::string_view text, const PDFFont& font, double gap) {
    // A paragraph starts on the page only with 24 points left, whatever its height.
    return text.empty() ? gap : std::max(textHeight(text, kWidth, font), 24.0) + gap;
}

void PDFLayout::listItem(std::string_view run, std::string_view text, const PDFFont& font, PDFColor color,
                         double gap, std::string_view continuation, double keep) {
    const double height = paragraphHeight(text, font, 0);
    // An item that cannot fit on one page with its keep is not moved; it starts where it is and
    // flow splits it.
    if (height + keep <= kBottom - kTop) {
        ensure(height + keep, continuation);
    }
    // The item is a row of its list on every page it reaches.
    flow(text, font, color, gap, continuation, PDFBlock{PDFBlock::Kind::row, std::string(run)});
}

void PDFLayout::section(std::string_view title, double reserve) {
    std::string label(title);
    if (style_ == PDFReportStyle::precision) {
        const int number = sectionNumber_ + 1;
        label = (number < 10 ? "0" : "") + std::to_string(number) + "  " + std::string(title);
    }
    const PDFFont font = headingFont(style_ == PDFReportStyle::signature ? 19 : 14);
    const double h = textHeight(label, kWidth, font);
    // The rule, the heading, its spacing and the reserve must all fit, or the section starts a
    // page that carries its title.
    ensure(reserve + h + 14 + 12, title);
    sectionNumber_ += 1;
    fill(PDFRect{kLeft, y_, kWidth, 0.6}, ruleColor, 0);
    y_ += 14;
    text(std::move(label), PDFRect{kLeft, y_, kWidth, h}, font, green, PDFAlignment::left);
    // The block records the plain title without the number, so it matches the run names of the
    // rows below.
    mark(PDFBlock::Kind::heading, title);
    y_ += h + 12;
}

}  // namespace mossbridge
