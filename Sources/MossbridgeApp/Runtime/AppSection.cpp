/*
 * Answers each question about a section from one table, scanned by section in one direction and by
 * raw value in the other.
 */
#include "Runtime/AppSection.h"

#include <cassert>

namespace mossbridge {

namespace {

struct SectionInfo {
    AppSection section;
    std::string_view raw;
    const char* label;
    int key;
    std::string_view symbol;
};

// Rows are matched by value, not position, so their order is free; a new section needs a row here,
// which the compiler won't demand.
constexpr SectionInfo kSections[] = {
    {AppSection::importFiles, "importFiles", "Import", 1, "square.and.arrow.down"},
    {AppSection::review, "review", "Review", 2, "checklist"},
    {AppSection::transactions, "transactions", "Transactions", 3, "list.bullet.rectangle"},
    {AppSection::reports, "reports", "Reports", 4, "chart.pie"},
    {AppSection::cash, "cash", "Cash", 8, "banknote"},
    {AppSection::ask, "ask", "Ask", 5, "sparkles"},
    {AppSection::rules, "rules", "Rules & Merchants", 6, "slider.horizontal.3"},
    {AppSection::settings, "settings", "Settings", 7, "gearshape"},
};

const SectionInfo& info(AppSection section) {
    for (const SectionInfo& entry : kSections) {
        if (entry.section == section) return entry;
    }
    // With NDEBUG defined the assert vanishes, and a section without a row is answered as Import.
    assert(false && "every section has a row in the table");
    return kSections[0];
}

}  // namespace

std::string_view rawValue(AppSection section) { return info(section).raw; }

// Matching is case-sensitive: "review" finds its section, while the label "Review" gives nullopt.
std::optional<AppSection> appSectionFromRawValue(std::string_view text) {
    for (const SectionInfo& entry : kSections) {
        if (entry.raw == text) return entry.section;
    }
    return std::nullopt;
}

QString label(AppSection section) { return QString::fromUtf8(info(section).label); }

int goMenuKey(AppSection section) { return info(section).key; }

std::string_view symbolName(AppSection section) { return info(section).symbol; }

}  // namespace mossbridge
