#pragma once

// Which screen the window shows for each section.
//
// Each screen area installs a factory for its section, and the window asks the registry for a new screen every
// time the section changes, so a screen starts in its initial state on every visit (what must outlive a visit
// lives in the runtime, the ledger or the settings). A section without a factory shows its title.
//
// A screen area installs itself from its own .cpp file, with no edit elsewhere:
//
//     #include "Shell/ScreenRegistry.h"
//     MOSSBRIDGE_REGISTER_SCREEN(reports, [](mossbridge::LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
//         return new mossbridge::ReportsView(runtime, parent);
//     })
//
// (The application library is linked whole, so such a file's registration always runs.) Tests may call
// `install` directly. A factory may not throw.

#include <functional>

#include <QWidget>

#include "Runtime/AppSection.h"

namespace mossbridge {

class LedgerRuntime;

namespace ScreenRegistry {

using Factory = std::function<QWidget*(LedgerRuntime& runtime, QWidget* parent)>;

// Installs (or, with an empty factory, removes) the screen of a section; a later install replaces an earlier one.
void install(AppSection section, Factory factory);
bool has(AppSection section);
// A new screen for the section: the installed one, or a page with the section's title.
QWidget* make(AppSection section, LedgerRuntime& runtime, QWidget* parent);
// Returns true, so it can initialise a static.
bool registerAtStartUp(AppSection section, Factory factory);

}  // namespace ScreenRegistry

}  // namespace mossbridge

#define MOSSBRIDGE_REGISTRY_CONCAT2(a, b) a##b
#define MOSSBRIDGE_REGISTRY_CONCAT(a, b) MOSSBRIDGE_REGISTRY_CONCAT2(a, b)
#define MOSSBRIDGE_REGISTER_SCREEN(sectionCase, ...)                                              \
    namespace {                                                                                   \
    [[maybe_unused]] const bool MOSSBRIDGE_REGISTRY_CONCAT(kScreenRegistered_, __LINE__) =        \
        ::mossbridge::ScreenRegistry::registerAtStartUp(::mossbridge::AppSection::sectionCase,    \
                                                        __VA_ARGS__);                             \
    }
