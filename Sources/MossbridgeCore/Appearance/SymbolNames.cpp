#include "Appearance/SymbolNames.h"

#include <algorithm>
#include <array>

namespace mossbridge {

namespace {

// Sorted by symbol name. The code points are those of the Material Icons font's own code-point list.
constexpr SymbolNames::Glyph kGlyphs[] = {
    {"airplane", "flight", 0xE539},
    {"arrow.down", "arrow_downward", 0xE5DB},
    {"arrow.down.circle", "arrow_circle_down", 0xF181},
    {"arrow.left.arrow.right", "swap_horiz", 0xE8D4},
    {"arrow.triangle.2.circlepath", "sync_alt", 0xEA18},
    {"arrow.turn.down.right", "subdirectory_arrow_right", 0xE5DA},
    {"arrow.up", "arrow_upward", 0xE5D8},
    {"arrow.up.circle", "arrow_circle_up", 0xF182},
    {"bag.fill", "shopping_bag", 0xF1CC},
    {"banknote", "payments", 0xEF63},
    {"basket.fill", "shopping_basket", 0xE8CB},
    {"bolt.fill", "bolt", 0xEA0B},
    {"book.closed.fill", "menu_book", 0xEA19},
    {"briefcase.fill", "work", 0xE8F9},
    {"building.columns", "account_balance", 0xE84F},
    {"bus.fill", "directions_bus", 0xE530},
    {"calendar", "calendar_today", 0xE935},
    {"calendar.badge.clock", "event_repeat", 0xEB7B},
    {"car.fill", "directions_car", 0xE531},
    {"chart.bar", "bar_chart", 0xE26B},
    {"chart.line.downtrend.xyaxis", "trending_down", 0xE8E3},
    {"chart.line.uptrend.xyaxis", "trending_up", 0xE8E5},
    {"chart.pie", "pie_chart", 0xE6C4},
    {"checklist", "checklist", 0xE6B1},
    {"checkmark.circle", "check_circle_outline", 0xE92D},
    {"checkmark.circle.fill", "check_circle", 0xE86C},
    {"checkmark.seal.fill", "verified", 0xEF76},
    {"chevron.down", "expand_more", 0xE5CF},
    {"chevron.right", "chevron_right", 0xE5CC},
    {"circle", "radio_button_unchecked", 0xE836},
    {"clock", "schedule", 0xE8B5},
    {"clock.arrow.circlepath", "history", 0xE889},
    {"creditcard", "credit_card", 0xE870},
    {"cross.case.fill", "medical_services", 0xF109},
    {"cup.and.saucer.fill", "local_cafe", 0xE541},
    {"doc.text", "description", 0xE873},
    {"dollarsign.circle", "monetization_on", 0xE263},
    {"exclamationmark.circle", "error_outline", 0xE001},
    {"exclamationmark.triangle", "warning_amber", 0xF083},
    {"exclamationmark.triangle.fill", "warning", 0xE002},
    {"fork.knife", "restaurant", 0xE56C},
    {"gearshape", "settings", 0xE8B8},
    {"gift", "card_giftcard", 0xE8F6},
    {"graduationcap.fill", "school", 0xE80C},
    {"hand.raised", "back_hand", 0xE764},
    {"heart.fill", "volunteer_activism", 0xEA70},
    {"house.fill", "home", 0xE88A},
    {"info.circle", "info_outline", 0xE88F},
    {"lightbulb", "lightbulb_outline", 0xE90F},
    {"line.3.horizontal.decrease.circle", "filter_list", 0xE152},
    {"list.bullet", "format_list_bulleted", 0xE241},
    {"list.bullet.rectangle", "receipt_long", 0xEF6E},
    {"lock.shield", "shield", 0xE9E0},
    {"magnifyingglass", "search", 0xE8B6},
    {"minus.circle", "remove_circle_outline", 0xE15D},
    {"note.text", "notes", 0xE26C},
    {"paintpalette", "palette", 0xE40A},
    {"pencil", "edit", 0xE3C9},
    {"percent", "percent", 0xEB58},
    {"person.2", "people_outline", 0xE7FC},
    {"person.2.fill", "people", 0xE7FB},
    {"person.fill", "person", 0xE7FD},
    {"plus", "add", 0xE145},
    {"questionmark.circle", "help_outline", 0xE8FD},
    {"repeat", "repeat", 0xE040},
    {"sidebar.trailing", "view_sidebar", 0xF114},
    {"slider.horizontal.3", "tune", 0xE429},
    {"sparkles", "auto_awesome", 0xE65F},
    {"sparkles.slash", "block", 0xE14B},
    {"square.and.arrow.down", "download", 0xF090},
    {"square.and.arrow.up", "ios_share", 0xE6B8},
    {"star.fill", "star", 0xE838},
    {"tag", "label", 0xE892},
    {"takeoutbag.and.cup.and.straw.fill", "takeout_dining", 0xEA74},
    {"text.bubble", "chat_bubble_outline", 0xE0CB},
    {"ticket.fill", "confirmation_number", 0xE638},
    {"tram.fill", "tram", 0xE571},
    {"trash", "delete", 0xE872},
    {"tray.and.arrow.down", "move_to_inbox", 0xE168},
    {"wallet.bifold", "account_balance_wallet", 0xE850},
    {"wallet.pass", "account_balance_wallet", 0xE850},
    {"xmark.circle.fill", "cancel", 0xE5C9},
};

constexpr bool sortedByName() {
    for (std::size_t i = 1; i < std::size(kGlyphs); ++i)
        if (!(kGlyphs[i - 1].symbol < kGlyphs[i].symbol)) return false;
    return true;
}
static_assert(sortedByName(), "the symbol table must stay sorted and free of repeats");

}  // namespace

std::optional<SymbolNames::Glyph> SymbolNames::glyph(std::string_view symbolName) {
    const auto* found = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), symbolName,
                                         [](const Glyph& row, std::string_view name) { return row.symbol < name; });
    if (found == std::end(kGlyphs) || found->symbol != symbolName) return std::nullopt;
    return *found;
}

std::span<const SymbolNames::Glyph> SymbolNames::all() { return kGlyphs; }

}  // namespace mossbridge
