#pragma once

// What a laid-out page is made of: fonts, rectangles and the drawing commands the layout records.
//
// Laying out and drawing are two passes: the layout records commands page by page (the page count must be known
// before the first page number is drawn), and the output replays them. A command holds everything it draws, fully
// resolved, so replaying decides nothing and measures nothing. Coordinates are points on a 612 × 792 page, origin
// at the top-left corner, y growing downward.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "MossbridgePDF/PDFMerchantIcon.h"
#include "MossbridgePDF/PDFPalette.h"

namespace mossbridge {

struct PDFRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const PDFRect&, const PDFRect&) = default;
};

// The report's faces: the interface font, the same with figures of equal width, and the serif that stands in
// for the headings' "Georgia".
struct PDFFont {
    enum class Face { system, digits, serif };
    Face face = Face::system;
    double size = 10;
    bool semibold = false;

    static PDFFont system(double size, bool semibold = false) { return PDFFont{Face::system, size, semibold}; }
    static PDFFont digits(double size, bool semibold = false) { return PDFFont{Face::digits, size, semibold}; }
    static PDFFont serif(double size) { return PDFFont{Face::serif, size, false}; }
    friend bool operator==(const PDFFont&, const PDFFont&) = default;
};

enum class PDFAlignment { left, center, right };

// Measures text the way drawing will lay it out: wrapped at word boundaries (inside a word when one word is
// wider than the line), with 2 points between lines.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The height of `text` laid out at `width`, unrounded.
    virtual double layoutHeight(std::string_view text, double width, const PDFFont& font) = 0;
    // The width of `text` on one line, unwrapped.
    virtual double lineWidth(std::string_view text, const PDFFont& font) = 0;
    // Whether the serif heading face exists on this machine.
    virtual bool hasSerif() = 0;
};

// One text box. `singleLine` figures never wrap: they end at the box's right edge and may run past its left.
struct TextCommand {
    std::string text;
    PDFRect rect;
    PDFFont font;
    PDFColor color;
    PDFAlignment alignment = PDFAlignment::left;
    bool singleLine = false;
    friend bool operator==(const TextCommand&, const TextCommand&) = default;
};

// A filled rectangle; `radius` rounds its corners (0 for square ones).
struct FillCommand {
    PDFRect rect;
    PDFColor color;
    double radius = 0;
    friend bool operator==(const FillCommand&, const FillCommand&) = default;
};

// One stroked arc of the category ring; angles in radians, increasing clockwise on the page.
struct ArcCommand {
    double centerX = 0;
    double centerY = 0;
    double radius = 0;
    double lineWidth = 0;
    double startAngle = 0;
    double endAngle = 0;
    PDFColor color;
    friend bool operator==(const ArcCommand&, const ArcCommand&) = default;
};

// A merchant's picture scaled into a square.
struct IconCommand {
    PDFMerchantIcon icon;
    PDFRect rect;
    friend bool operator==(const IconCommand&, const IconCommand&) = default;
};

using PDFCommand = std::variant<TextCommand, FillCommand, ArcCommand, IconCommand>;

// What a page holds, block by block, in order: the layout notes each block it places, so that how a report
// breaks over pages can be checked without reading the drawing back. `run` names the table or list a header or
// row belongs to (its section's title) and the title of a heading or total.
struct PDFBlock {
    enum class Kind { heading, header, row, total, text };
    Kind kind = Kind::text;
    std::string run;
    friend bool operator==(const PDFBlock&, const PDFBlock&) = default;
};

struct PDFPage {
    std::string title;  // shown in the header after the style's name
    std::vector<PDFCommand> commands;
    std::vector<PDFBlock> blocks;
};

}  // namespace mossbridge
