#pragma once

// What committing bank files into the ledger gave back: the record changes to save, the batches made, and for
// every file handed in whether it was imported or passed over and why.
//
// A file the commit passes over leaves nothing in the ledger. The caller must still be able to say so: a file
// that silently vanished would read to the user as imported, and its rows would never be looked for again.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Ledger/LedgerDelta.h"
#include "Records/ImportRecords.h"

namespace mossbridge {

// Why a file was passed over whole.
enum class ImportSkipReason {
    accountMissing,    // the plan's account is not in the ledger
    noLayout,          // the analysis read the file with no layout
    cashWallet,        // cash wallets never receive imports
    currencyMismatch,  // the file names a currency other than its account's
};

// One file handed to the commit, in the order given.
struct ImportItemOutcome {
    std::string fileName;
    // Exactly one of the two is present.
    std::optional<ImportBatch> batch;
    std::optional<ImportSkipReason> skipped;
    // The account's name when it exists; for a currency mismatch, the file's currency and the account's.
    std::string accountName;
    std::string fileCurrency;
    std::string accountCurrency;

    bool imported() const { return batch.has_value(); }
    // The sentence the import shows for a passed-over file; empty for an imported one.
    std::string message() const;

    friend bool operator==(const ImportItemOutcome&, const ImportItemOutcome&) = default;
};

struct ImportCommitResult {
    LedgerDelta delta;
    // The batches made, in the order of the items; passed-over files have none.
    std::vector<ImportBatch> batches;
    // One entry per item, in the order of the items.
    std::vector<ImportItemOutcome> outcomes;

    std::vector<ImportItemOutcome> skipped() const;
};

}  // namespace mossbridge
