#pragma once

// The sections of the main window, in sidebar order.
//
// A section's identity is its raw value (the case name), which is also how it is stored; the sidebar shows the
// sections in declaration order and the Go menu gives each one its Ctrl-key. The keys do not follow the order:
// Cash takes 8 so that the first seven keep their long-standing places.

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include <QString>

#include "Values/UUID.h"

namespace mossbridge {

enum class AppSection { importFiles, review, transactions, reports, cash, ask, rules, settings };

inline constexpr std::array<AppSection, 8> kAllSections{
    AppSection::importFiles, AppSection::review, AppSection::transactions, AppSection::reports,
    AppSection::cash,        AppSection::ask,    AppSection::rules,        AppSection::settings};

// "importFiles", "review", … as stored.
std::string_view rawValue(AppSection section);
// The section whose raw value is exactly `text`; absent for any other text.
std::optional<AppSection> appSectionFromRawValue(std::string_view text);
// "Import", "Review", "Transactions", "Reports", "Cash", "Ask", "Rules & Merchants", "Settings".
QString label(AppSection section);
// The digit of the section's Go-menu shortcut (Ctrl with that digit): 1, 2, 3, 4, 8, 5, 6, 7.
int goMenuKey(AppSection section);
// The symbol name the sidebar shows beside the title ("square.and.arrow.down", "checklist", …).
std::string_view symbolName(AppSection section);

// A titled set of transactions that the Transactions screen is asked to show. Equal when both fields are equal.
struct TransactionsFocus {
    QString title;
    std::set<UUID> ids;

    friend bool operator==(const TransactionsFocus&, const TransactionsFocus&) = default;
};

}  // namespace mossbridge
