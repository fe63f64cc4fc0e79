/*
 * Measures and draws text and merchant icons with pango on cairo. Every measurement and every
 * drawing goes through one shared pango layout: `prepare` loads it with a text, face and width,
 * and the extents, glyph count or drawing are then read from it. A result therefore holds only
 * until the next `prepare`, and a method that prepares the layout itself must not be called
 * between another's `prepare` and its use. Whether a serif is installed and which symbol names the
 * icon font knows are worked out once and remembered for the life of the engine.
 */
#include "MossbridgePDF/PDFText.h"

#include <algorithm>
#include <optional>

#include <cairo.h>
#include <pango/pangocairo.h>

namespace mossbridge {

namespace {

// Owns one pango description and frees it at the end of the scope. Copying is deleted because two
// owners would free the same description twice.
struct FontDescription {
    PangoFontDescription* description;
    explicit FontDescription(const char* family, double size, bool semibold)
        : description(pango_font_description_new()) {
        pango_font_description_set_family(description, family);
        pango_font_description_set_weight(description, semibold ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL);
        // Pango counts in units of 1/1024, so a size of 10 is passed as 10240. The absolute setter
        // keeps the context's resolution out of the result.
        pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    }
    ~FontDescription() { pango_font_description_free(description); }
    FontDescription(const FontDescription&) = delete;
    FontDescription& operator=(const FontDescription&) = delete;
};

// The digits face shares the interface family; only the attribute list set in `prepare` tells them
// apart.
const char* familyOf(const PDFFont& font) {
    return font.face == PDFFont::Face::serif ? PDFText::kSerifFamilies : PDFText::kSystemFamily;
}

PangoAlignment pangoAlignment(PDFAlignment alignment) {
    switch (alignment) {
        case PDFAlignment::left: return PANGO_ALIGN_LEFT;
        case PDFAlignment::center: return PANGO_ALIGN_CENTER;
        case PDFAlignment::right: return PANGO_ALIGN_RIGHT;
    }
    return PANGO_ALIGN_LEFT;
}

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
    // The radius is held between 0 and half the shorter side, so that opposite corners never
    // overlap: a 20 by 10 rectangle asked for 7 gets 5.
    radius = std::max(0.0, std::min(radius, std::min(width, height) / 2));
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, width, height);
        return;
    }
    const double pi = 3.14159265358979323846;
    // Starts without a current point, since cairo_arc would otherwise draw a line from it to the
    // first corner. The arcs then go clockwise from the top right, and cairo joins them with the
    // straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

}  // namespace

// The pango objects behind the engine, with one reference held on each. `prepare` sets font,
// attributes, text, width and alignment every time, so nothing of the previous text carries over.
struct PangoTextEngine::State {
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    PangoAttrList* tabularDigits = nullptr;
    std::optional<bool> serif;
    std::map<std::string, bool, std::less<>> symbolGlyphs;

    // Sets the layout up for a text in a face; a width below 0 means one unwrapped line.
    void prepare(std::string_view text, const char* family, double size, bool semibold, bool digits, double width,
                 PDFAlignment alignment) {
        FontDescription font(family, size, semibold);
        pango_layout_set_font_description(layout, font.description);
        // Passing null matters: it clears the tabular digits that an earlier text may have left on
        // the layout.
        pango_layout_set_attributes(layout, digits ? tabularDigits : nullptr);
        const auto length = static_cast<gssize>(text.size());
        if (g_utf8_validate(text.data(), length, nullptr)) {
            pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        } else {
            // Pango refuses malformed text; show each bad byte as U+FFFD rather than lose the line.
            gchar* valid = g_utf8_make_valid(text.data(), length);
            // The repaired copy ends in a nul byte, hence the length of -1. The layout keeps its
            // own copy, so this one can be freed at once.
            pango_layout_set_text(layout, valid, -1);
            g_free(valid);
        }
        pango_layout_set_width(layout, width < 0 ? -1 : static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_alignment(layout, pangoAlignment(alignment));
    }
    void prepare(std::string_view text, const PDFFont& font, double width, PDFAlignment alignment) {
        prepare(text, familyOf(font), font.size, font.semibold, font.face == PDFFont::Face::digits, width, alignment);
    }
    PangoRectangle logical() {
        PangoRectangle rect;
        // The logical rectangle covers line height and advance widths, not just the inked shapes,
        // so texts of one face get the same height whatever their letters. Values are in pango
        // units, which callers divide by PANGO_SCALE.
        pango_layout_get_extents(layout, nullptr, &rect);
        return rect;
    }
    int glyphCount() {
        int count = 0;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            // The iterator gives a null run at the end of each line, which has no glyphs to count.
            if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter)) count += run->glyphs->num_glyphs;
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
        return count;
    }
};

PangoTextEngine::PangoTextEngine() : state_(std::make_unique<State>()) {
    // The default font map belongs to pango and is not released by the engine.
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    state_->context = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_resolution(state_->context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting would round glyph shapes and advances to a pixel grid, which a scalable page does
    // not have.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(state_->context, options);
    cairo_font_options_destroy(options);
    state_->layout = pango_layout_new(state_->context);
    pango_layout_set_wrap(state_->layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_spacing(state_->layout, 2 * PANGO_SCALE);
    state_->tabularDigits = pango_attr_list_new();
    // The list takes ownership of the attribute, whose default range covers the whole of any text.
    pango_attr_list_insert(state_->tabularDigits, pango_attr_font_features_new("tnum 1"));
}

PangoTextEngine::~PangoTextEngine() {
    pango_attr_list_unref(state_->tabularDigits);
    g_object_unref(state_->layout);
    g_object_unref(state_->context);
}

// The height includes the spacing between wrapped lines, and an empty text still measures one
// line.
double PangoTextEngine::layoutHeight(std::string_view text, double width, const PDFFont& font) {
    state_->prepare(text, font, width, PDFAlignment::left);
    return static_cast<double>(state_->logical().height) / PANGO_SCALE;
}

// Nothing wraps here, so a text with line breaks of its own gives the width of its widest line.
double PangoTextEngine::lineWidth(std::string_view text, const PDFFont& font) {
    state_->prepare(text, font, -1, PDFAlignment::left);
    return static_cast<double>(state_->logical().width) / PANGO_SCALE;
}

std::string PangoTextEngine::resolvedFamily(const PDFFont& font) {
    FontDescription wanted(familyOf(font), font.size, font.semibold);
    // Pango loads the closest font it has when the wanted one is absent, so the loaded font has to
    // be asked for its own name. The answer is empty only if nothing loads or the font reports no
    // family.
    PangoFont* loaded = pango_context_load_font(state_->context, wanted.description);
    if (!loaded) return {};
    PangoFontDescription* actual = pango_font_describe(loaded);
    const char* family = pango_font_description_get_family(actual);
    // The family pointer belongs to `actual`, so it is copied before that is freed.
    std::string result = family ? family : "";
    pango_font_description_free(actual);
    g_object_unref(loaded);
    return result;
}

bool PangoTextEngine::hasSerif() {
    if (!state_->serif) {
        const std::string family = resolvedFamily(PDFFont::serif(19));
        // A substitute under any other name counts as no serif. These names must stay in step with
        // kSerifFamilies.
        state_->serif = family == "Noto Serif" || family == "DejaVu Serif";
    }
    return *state_->serif;
}

bool PangoTextEngine::hasSymbol(std::string_view ligature) {
    // The map's transparent comparison lets a string_view be looked up without building a string.
    auto known = state_->symbolGlyphs.find(ligature);
    if (known == state_->symbolGlyphs.end()) {
        // A name the font knows shapes to one glyph; any other is spelt out letter by letter.
        state_->prepare(ligature, PDFText::kSymbolFamily, 12, false, false, -1, PDFAlignment::left);
        known = state_->symbolGlyphs.emplace(std::string(ligature), state_->glyphCount() == 1).first;
    }
    return known->second;
}

void PangoTextEngine::draw(cairo_t* cr, const TextCommand& command) {
    // Brings the context in line with the target's current transformation. The layout caches its
    // lines, so it must be told that the context changed.
    pango_cairo_update_context(cr, state_->context);
    pango_layout_context_changed(state_->layout);
    const PDFRect& rect = command.rect;
    double x = rect.x;
    if (command.singleLine) {
        state_->prepare(command.text, command.font, -1, PDFAlignment::left);
        const double width = static_cast<double>(state_->logical().width) / PANGO_SCALE;
        // An unwrapped layout has no width for pango to align within, so the start is worked out
        // here. A text 20 wide in a rectangle at 490 of width 80 starts at 550 when aligned right.
        if (command.alignment == PDFAlignment::right) x = rect.x + rect.width - width;
        if (command.alignment == PDFAlignment::center) x = rect.x + (rect.width - width) / 2;
    } else {
        state_->prepare(command.text, command.font, rect.width, command.alignment);
    }
    cairo_set_source_rgb(cr, command.color.red, command.color.green, command.color.blue);
    cairo_move_to(cr, x, rect.y);
    pango_cairo_show_layout(cr, state_->layout);
}

// Draws the logo if its file can be read, else the symbol if the font has it, else the initials.
// Measures are given for a 96-unit square and scaled to the rectangle: at 16 points the scale is
// 1/6, so a symbol of 48 is drawn at 8 points.
void PangoTextEngine::draw(cairo_t* cr, const IconCommand& command) {
    pango_cairo_update_context(cr, state_->context);
    pango_layout_context_changed(state_->layout);
    const PDFRect& rect = command.rect;
    const PDFMerchantIcon& icon = command.icon;
    const double scale = rect.width / 96.0;
    const PDFColor tone = toneColor(icon.tone);

    cairo_surface_t* logo = nullptr;
    if (icon.logoFile) {
        logo = cairo_image_surface_create_from_png(icon.logoFile->c_str());
        // Cairo reports an unreadable file through the status of the returned surface, never by a
        // null pointer, and that surface must be destroyed too. An empty image is refused here
        // because the fit below divides by its sides.
        if (cairo_surface_status(logo) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(logo) <= 0 ||
            cairo_image_surface_get_height(logo) <= 0) {
            cairo_surface_destroy(logo);
            logo = nullptr;
        }
    }

    cairo_save(cr);
    const PDFColor background = logo ? PDFColor{1, 1, 1} : tone.mixed(PDFColor{1, 1, 1}, 0.12);
    cairo_set_source_rgb(cr, background.red, background.green, background.blue);
    roundedRectangle(cr, rect.x, rect.y, rect.width, rect.height, 19 * scale);
    cairo_fill(cr);

    if (logo) {
        const double box = 66 * scale;
        const double width = cairo_image_surface_get_width(logo);
        const double height = cairo_image_surface_get_height(logo);
        // The smaller ratio keeps the proportions and fits both sides: in a box of 11, a 128 by 64
        // logo becomes 11 by 5.5.
        const double fit = std::min(box / width, box / height);
        const double drawnX = rect.x + rect.width / 2 - width * fit / 2;
        const double drawnY = rect.y + rect.height / 2 - height * fit / 2;
        // Moved before scaling, so that the offset is in page points and not in the logo's pixels.
        cairo_translate(cr, drawnX, drawnY);
        cairo_scale(cr, fit, fit);
        cairo_set_source_surface(cr, logo, 0, 0);
        cairo_paint(cr);
        // Drops only this method's reference; the context keeps its own until the restore below
        // takes the source away.
        cairo_surface_destroy(logo);
        cairo_restore(cr);
        return;
    }

    cairo_set_source_rgb(cr, tone.red, tone.green, tone.blue);
    const std::optional<std::string_view> ligature =
        icon.symbol ? MerchantIcons::materialName(*icon.symbol) : std::nullopt;
    bool drewSymbol = false;
    // hasSymbol may load the shared layout with its own test text, so it has to run before the
    // layout is prepared for drawing.
    if (ligature && hasSymbol(*ligature)) {
        state_->prepare(*ligature, PDFText::kSymbolFamily, 48 * scale, false, false, -1, PDFAlignment::left);
        const PangoRectangle extents = state_->logical();
        const double width = static_cast<double>(extents.width) / PANGO_SCALE;
        const double height = static_cast<double>(extents.height) / PANGO_SCALE;
        cairo_move_to(cr, rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2);
        pango_cairo_show_layout(cr, state_->layout);
        drewSymbol = true;
    }
    if (!drewSymbol) {
        // Reached when the icon has no symbol, the symbol has no ligature name, or the font lacks
        // that name.
        state_->prepare(icon.initials, PDFText::kSystemFamily, 34 * scale, true, false, -1, PDFAlignment::left);
        const PangoRectangle extents = state_->logical();
        const double width = static_cast<double>(extents.width) / PANGO_SCALE;
        const double height = static_cast<double>(extents.height) / PANGO_SCALE;
        cairo_move_to(cr, rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2);
        pango_cairo_show_layout(cr, state_->layout);
    }
    cairo_restore(cr);
}

}  // namespace mossbridge
