#pragma once

// The one place where the Review screens reach the on-device model.
//
// By default every function goes to the runtime's model controller (IntelligenceController::of), whose
// `changed` signal the Review screen follows. Tests install functions of their own and emit
// `ModelHooks::notifier().changed()` when their state changes; emptying the functions goes back to the
// controller. The bar redraws on either signal (and nothing else does: a run that ends by saving redraws through
// the runtime instead).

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
    std::function<std::optional<QString>(LedgerRuntime&)> unavailableReason;
    std::function<bool(LedgerRuntime&)> isSuggesting;
    std::function<QString(LedgerRuntime&)> progress;
    // Starts a run over the groups; does nothing while one is running.
    std::function<void(LedgerRuntime&, std::vector<ReviewGroup>)> start;
    // Asks the run in progress to stop before its next group.
    std::function<void(LedgerRuntime&)> stop;
};

// Replaces the functions; an empty member goes to the controller.
void install(Functions functions);
ModelHooksNotifier& notifier();

std::optional<QString> unavailableReason(LedgerRuntime& runtime);
bool isSuggesting(LedgerRuntime& runtime);
QString progress(LedgerRuntime& runtime);
void start(LedgerRuntime& runtime, std::vector<ReviewGroup> groups);
void stop(LedgerRuntime& runtime);
// A switch of the user defaults: a missing or non-Boolean value counts as on.
bool flag(LedgerRuntime& runtime, const char* key);

}  // namespace ModelHooks

}  // namespace mossbridge
