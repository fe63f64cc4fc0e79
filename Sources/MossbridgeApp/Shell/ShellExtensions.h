#pragma once

// The places where other areas of the application plug into the window and the start-up, without the shell
// naming them.
//
//  - Early commands run right after the application object exists and before anything else (no data folder is
//    touched): a command that handles the launch arguments returns the process's exit status, and the process
//    ends with it. The application-icon command ("--show-finder-icon <skin|none>") is one.
//  - Start-up steps run once the runtime exists and before the window is made, in installation order (the skin
//    store is rebuilt on the runtime's settings here).
//  - Window steps run once the window is shown (the self-check waits a second here and then runs).
//  - Sidebar widgets fill the sidebar's slots under the section list; an empty slot shows nothing.
//
// Like screens (ScreenRegistry.h), an area installs these from a static initialiser of its own .cpp file.

#include <functional>
#include <optional>
#include <vector>

#include <QStringList>
#include <QWidget>

namespace mossbridge {

class LedgerRuntime;
class MainWindow;
class MossbridgeApp;

namespace ShellExtensions {

using EarlyCommand = std::function<std::optional<int>(const QStringList& arguments)>;
using StartUpStep = std::function<void(MossbridgeApp& app)>;
using WindowStep = std::function<void(MossbridgeApp& app, MainWindow& window)>;
using WidgetFactory = std::function<QWidget*(LedgerRuntime& runtime, QWidget* parent)>;

enum class SidebarSlot {
    brandMark,         // the product mark beside the sidebar's title (a plain mark when empty)
    appearanceButton,  // under the "Demo workspace" tag
    footerBadge,       // at the end of the privacy footer
};

bool addEarlyCommand(EarlyCommand command);
bool addStartUpStep(StartUpStep step);
bool addWindowStep(WindowStep step);
bool setSidebarWidget(SidebarSlot slot, WidgetFactory factory);

// Runs the early commands in order; the first status returned ends the search.
std::optional<int> runEarlyCommands(const QStringList& arguments);
const std::vector<StartUpStep>& startUpSteps();
const std::vector<WindowStep>& windowSteps();
// A new widget for a slot, or null when the slot is empty.
QWidget* makeSidebarWidget(SidebarSlot slot, LedgerRuntime& runtime, QWidget* parent);

}  // namespace ShellExtensions

}  // namespace mossbridge
