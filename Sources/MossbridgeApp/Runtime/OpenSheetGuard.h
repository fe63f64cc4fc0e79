#pragma once

// Marks a sheet the user types into as open, for as long as the guard lives.
//
// An update must not relaunch the application while the user is typing into a sheet (a hand-made entry, a
// correction, a column mapping, a rule): whatever is typed would be lost. Every such sheet holds one guard as a
// member, so the runtime's count of open sheets is right however the sheet closes.

#include <QPointer>

#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

class OpenSheetGuard {
public:
    explicit OpenSheetGuard(LedgerRuntime& runtime) : runtime_(&runtime) { runtime.sheetOpened(); }
    ~OpenSheetGuard() {
        if (runtime_) runtime_->sheetClosed();
    }
    OpenSheetGuard(const OpenSheetGuard&) = delete;
    OpenSheetGuard& operator=(const OpenSheetGuard&) = delete;

private:
    QPointer<LedgerRuntime> runtime_;
};

}  // namespace mossbridge
