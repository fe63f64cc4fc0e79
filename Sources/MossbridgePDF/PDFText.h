#pragma once

// Text on paper: pango lays out and measures every string of a report, and draws the recorded commands into a
// cairo context.
//
// What the text engine keeps true:
//  1. Sizes are absolute points (pango's default resolution would scale them by 4/3); lines are 2 points apart;
//     text wraps at word boundaries, inside a word only when the word alone is wider than the line.
//  2. The interface face is Inter; figures use Inter's tabular digits (the OpenType feature "tnum"), so columns
//     of amounts line up; the headings' serif is Noto Serif, then DejaVu Serif.
//  3. Measuring and drawing use one pango context with unhinted metrics, so what was measured is what is drawn.
//  4. Symbols are glyphs of the Material Icons font chosen by ligature name; a name the font lacks is never drawn
//     as letters.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "MossbridgePDF/PDFDrawing.h"
#include "Values/LocalDate.h"

struct _cairo;

namespace mossbridge {

namespace PDFText {

inline constexpr const char* kSystemFamily = "Inter";
inline constexpr const char* kSerifFamilies = "Noto Serif,DejaVu Serif";
inline constexpr const char* kSymbolFamily = "Material Icons";

// The time of generation as a US-English medium date and short time in the zone ("Mar 5, 2025, 3:04 PM").
std::string generatedTime(Date generatedAt, std::string_view timeZoneID);

}  // namespace PDFText

// The pango text engine of one rendering, on the caller's thread.
class PangoTextEngine final : public TextMeasurer {
public:
    PangoTextEngine();
    ~PangoTextEngine() override;
    PangoTextEngine(const PangoTextEngine&) = delete;
    PangoTextEngine& operator=(const PangoTextEngine&) = delete;

    double layoutHeight(std::string_view text, double width, const PDFFont& font) override;
    double lineWidth(std::string_view text, const PDFFont& font) override;
    bool hasSerif() override;

    // The family pango actually uses for a face (for checks that the intended fonts are installed).
    std::string resolvedFamily(const PDFFont& font);

    // Whether the icon font draws a ligature name as one symbol.
    bool hasSymbol(std::string_view ligature);

    void draw(_cairo* cr, const TextCommand& command);
    void draw(_cairo* cr, const IconCommand& command);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace mossbridge
