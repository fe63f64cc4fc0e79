/*
 * Passes questions and commands about model suggestions to an installed function or, where none is
 * set, to the runtime's IntelligenceController. One set of functions serves the whole process, and
 * installing replaces it entirely, so a slot left empty goes back to the controller.
 */
#include "Review/ModelHooks.h"

#include <QMetaType>
#include <QVariant>

#include "Intelligence/IntelligenceController.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge::ModelHooks {

namespace {

Functions& installed() {
    static Functions functions;
    return functions;
}

}  // namespace

void install(Functions functions) {
    // The new set is in place before the signal, so a receiver that asks at once gets the new
    // answers.
    installed() = std::move(functions);
    emit notifier().changed();
}

ModelHooksNotifier& notifier() {
    static ModelHooksNotifier instance;
    return instance;
}

std::optional<QString> unavailableReason(LedgerRuntime& runtime) {
    if (installed().unavailableReason) return installed().unavailableReason(runtime);
    const std::optional<std::string> reason = IntelligenceController::of(runtime).gateway().unavailableReason();
    if (!reason) return std::nullopt;
    return QString::fromStdString(*reason);
}

bool isSuggesting(LedgerRuntime& runtime) {
    if (installed().isSuggesting) return installed().isSuggesting(runtime);
    return IntelligenceController::of(runtime).isSuggesting();
}

QString progress(LedgerRuntime& runtime) {
    if (installed().progress) return installed().progress(runtime);
    return IntelligenceController::of(runtime).suggestionProgress();
}

void start(LedgerRuntime& runtime, std::vector<ReviewGroup> groups) {
    // These checks go through the installed functions too. A refused start drops the groups and
    // tells the caller nothing.
    if (unavailableReason(runtime) || !flag(runtime, kEnabledKey) || isSuggesting(runtime)) return;
    if (installed().start) {
        installed().start(runtime, std::move(groups));
    } else {
        IntelligenceController::of(runtime).start(std::move(groups));
    }
}

void stop(LedgerRuntime& runtime) {
    if (installed().stop) {
        installed().stop(runtime);
    } else {
        IntelligenceController::of(runtime).stopLooking();
    }
}

bool flag(LedgerRuntime& runtime, const char* key) {
    const QVariant value = runtime.defaults().value(QString::fromUtf8(key));
    // A missing value counts as on, and so does one of another type: a stored string "false" gives
    // true.
    if (!value.isValid() || value.typeId() != QMetaType::Bool) return true;
    return value.toBool();
}

}  // namespace mossbridge::ModelHooks
