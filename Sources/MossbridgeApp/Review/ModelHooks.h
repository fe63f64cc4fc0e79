#pragma once

// The one place where the Review screens reach the on-device model controller.
//
// Until a controller installs itself, the model counts as unavailable: the bar says so and its button, like each
// card's "Ask", stays disabled, and nothing is started. A controller installs its functions once and emits
// `ModelHooks::notifier().changed()` whenever its running state or progress text changes, so the Review screen
// redraws its bar (and nothing else: a run that ends by saving redraws through the runtime instead).

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "Review/ReviewAndRules.h"

namespace mossbridge {

class LedgerRuntime;

class ModelHooksNotifier : public QObject {
    Q_OBJECT

signals:
    void changed();
};

namespace ModelHooks {

inline constexpr const char* kEnabledKey = "Mossbridge.aiEnabled";
inline constexpr const char* kAutoFileKey = "Mossbridge.aiAutoFile";

struct Functions {
    // Absent when the model can be used now, else the sentence saying why not.
    std::function<std::optional<QString>()> unavailableReason;
    std::function<bool(LedgerRuntime&)> isSuggesting;
    std::function<QString(LedgerRuntime&)> progress;
    // Starts a run over the groups; does nothing while one is running.
    std::function<void(LedgerRuntime&, std::vector<ReviewGroup>)> start;
    // Asks the run in progress to stop before its next group.
    std::function<void(LedgerRuntime&)> stop;
};

// Replaces the functions (tests and the controller); empty members keep the unavailable behaviour.
void install(Functions functions);
ModelHooksNotifier& notifier();

std::optional<QString> unavailableReason();
bool isSuggesting(LedgerRuntime& runtime);
QString progress(LedgerRuntime& runtime);
void start(LedgerRuntime& runtime, std::vector<ReviewGroup> groups);
void stop(LedgerRuntime& runtime);
// A switch of the user defaults: a missing or non-Boolean value counts as on.
bool flag(LedgerRuntime& runtime, const char* key);

}  // namespace ModelHooks

}  // namespace mossbridge
