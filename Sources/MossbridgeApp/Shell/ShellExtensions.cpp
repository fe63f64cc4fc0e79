/*
 * Collects what other areas plug into the shell, in one shared set of lists, and hands it out when
 * the shell reaches each stage. Commands and steps keep the order they were added in, while a
 * sidebar slot holds a single factory. The adders return true so that they can initialise a
 * static.
 */
#include "Shell/ShellExtensions.h"

#include <map>

namespace mossbridge::ShellExtensions {

namespace {

struct Extensions {
    std::vector<EarlyCommand> earlyCommands;
    std::vector<StartUpStep> startUpSteps;
    std::vector<WindowStep> windowSteps;
    std::map<SidebarSlot, WidgetFactory> sidebarWidgets;
};

// Built on first use, so static initialisers in any order find it.
Extensions& extensions() {
    static Extensions all;
    return all;
}

}  // namespace

bool addEarlyCommand(EarlyCommand command) {
    extensions().earlyCommands.push_back(std::move(command));
    return true;
}

bool addStartUpStep(StartUpStep step) {
    extensions().startUpSteps.push_back(std::move(step));
    return true;
}

bool addWindowStep(WindowStep step) {
    extensions().windowSteps.push_back(std::move(step));
    return true;
}

bool setSidebarWidget(SidebarSlot slot, WidgetFactory factory) {
    // A later factory replaces the earlier one. An empty one is stored too, and
    // `makeSidebarWidget` treats it as an empty slot.
    extensions().sidebarWidgets[slot] = std::move(factory);
    return true;
}

std::optional<int> runEarlyCommands(const QStringList& arguments) {
    for (const EarlyCommand& command : extensions().earlyCommands) {
        // Tests whether there is a status, not its value: a command that returns 0 has handled the
        // arguments and ends the search.
        if (std::optional<int> status = command(arguments)) return status;
    }
    return std::nullopt;
}

const std::vector<StartUpStep>& startUpSteps() { return extensions().startUpSteps; }
const std::vector<WindowStep>& windowSteps() { return extensions().windowSteps; }

QWidget* makeSidebarWidget(SidebarSlot slot, LedgerRuntime& runtime, QWidget* parent) {
    auto it = extensions().sidebarWidgets.find(slot);
    if (it == extensions().sidebarWidgets.end() || !it->second) return nullptr;
    return it->second(runtime, parent);
}

}  // namespace mossbridge::ShellExtensions
