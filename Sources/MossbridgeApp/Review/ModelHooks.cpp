#include "Review/ModelHooks.h"

#include <QMetaType>
#include <QVariant>

#include "Runtime/LedgerRuntime.h"
#include "Values/PlatformWords.h"

namespace mossbridge::ModelHooks {

namespace {

Functions& installed() {
    static Functions functions;
    return functions;
}

}  // namespace

void install(Functions functions) {
    installed() = std::move(functions);
    emit notifier().changed();
}

ModelHooksNotifier& notifier() {
    static ModelHooksNotifier instance;
    return instance;
}

std::optional<QString> unavailableReason() {
    if (installed().unavailableReason) return installed().unavailableReason();
    return QStringLiteral("%1 isn't available right now.").arg(QString::fromUtf8(kModelName));
}

bool isSuggesting(LedgerRuntime& runtime) {
    return installed().isSuggesting ? installed().isSuggesting(runtime) : false;
}

QString progress(LedgerRuntime& runtime) { return installed().progress ? installed().progress(runtime) : QString(); }

void start(LedgerRuntime& runtime, std::vector<ReviewGroup> groups) {
    if (unavailableReason() || !flag(runtime, kEnabledKey) || isSuggesting(runtime)) return;
    if (installed().start) installed().start(runtime, std::move(groups));
}

void stop(LedgerRuntime& runtime) {
    if (installed().stop) installed().stop(runtime);
}

bool flag(LedgerRuntime& runtime, const char* key) {
    const QVariant value = runtime.defaults().value(QString::fromUtf8(key));
    if (!value.isValid() || value.typeId() != QMetaType::Bool) return true;
    return value.toBool();
}

}  // namespace mossbridge::ModelHooks
