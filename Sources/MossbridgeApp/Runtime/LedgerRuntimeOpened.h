#pragma once

// What an opening of the data file hands the runtime (the start-up opening and a restore's reopening, read in
// LedgerRuntime.cpp and LedgerRuntimeBackups.cpp).
//
// What it keeps true:
//  1. `store` is null exactly when the file could not be opened; `failure` then says why, and `ledger` is empty.
//  2. `ledger` is what the store loaded (the default ledger, written, for a file that was empty: `wasEmpty`).

#include <memory>

#include <QString>

#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Store/LedgerStore.h"

namespace mossbridge {

struct LedgerRuntime::Opened {
    std::unique_ptr<LedgerStore> store;
    Ledger ledger;
    bool wasEmpty = false;
    QString failure;
};

}  // namespace mossbridge
