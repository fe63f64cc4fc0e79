/*
 * Keeps one table from section to screen factory, filled by `install` and read by `make` whenever
 * a screen is wanted. The caller of `make` gets a widget even where no factory is installed.
 */
#include "Shell/ScreenRegistry.h"

#include <map>

#include "Shell/PlaceholderPage.h"

namespace mossbridge::ScreenRegistry {

namespace {

// Built on first use, so registrations from static initialisers in any order find it.
std::map<AppSection, Factory>& factories() {
    static std::map<AppSection, Factory> table;
    return table;
}

}  // namespace

void install(AppSection section, Factory factory) {
    // Empty factories are never stored, so `has` means callable and `make` can call what it finds.
    if (factory) {
        factories()[section] = std::move(factory);
    } else {
        factories().erase(section);
    }
}

bool has(AppSection section) { return factories().contains(section); }

QWidget* make(AppSection section, LedgerRuntime& runtime, QWidget* parent) {
    auto it = factories().find(section);
    if (it != factories().end()) {
        // A factory that returns null falls through to the placeholder.
        if (QWidget* screen = it->second(runtime, parent)) return screen;
    }
    return new PlaceholderPage(label(section), runtime, parent);
}

bool registerAtStartUp(AppSection section, Factory factory) {
    install(section, std::move(factory));
    return true;
}

}  // namespace mossbridge::ScreenRegistry
