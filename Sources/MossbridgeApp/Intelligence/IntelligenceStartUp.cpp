// Plugs the model features into the application: the backend the environment names, the runtime's controller,
// and the sidebar's status badge.

#include "Intelligence/IntelligenceController.h"
#include "Intelligence/IntelligenceStatusBadge.h"
#include "Intelligence/LocalServerModel.h"
#include "Shell/MossbridgeApp.h"
#include "Shell/ShellExtensions.h"

namespace mossbridge {

namespace {

[[maybe_unused]] const bool kStartUpInstalled = ShellExtensions::addStartUpStep([](MossbridgeApp& app) {
    IntelligenceController::setDefaultGateway(ModelGateway(makeModelBackend()));
    IntelligenceController::of(app.runtime());
});

[[maybe_unused]] const bool kBadgeInstalled = ShellExtensions::setSidebarWidget(
    ShellExtensions::SidebarSlot::footerBadge,
    [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* { return new IntelligenceStatusBadge(runtime, parent); });

}  // namespace

}  // namespace mossbridge
