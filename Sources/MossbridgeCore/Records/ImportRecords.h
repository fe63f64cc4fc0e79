#pragma once

// Records that are neither transactions nor household facts: one per imported
// file with its row tally, one per category budget, and one per undoable step.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Records/FilingRecords.h"
#include "Records/ModelsJSON.h"
#include "Records/TransactionModel.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

// The row tally of one import; all zero when new.
struct ImportCounts {
    std::int64_t totalRows = 0;
    std::int64_t imported = 0;
    std::int64_t duplicates = 0;
    std::int64_t replacedPending = 0;
    std::int64_t heldDuplicates = 0;
    std::int64_t forcedDuplicates = 0;
    std::int64_t errors = 0;
    std::int64_t blank = 0;

    auto fields() const {
        return std::tie(totalRows, imported, duplicates, replacedPending, heldDuplicates, forcedDuplicates, errors,
                        blank);
    }
    MOSSBRIDGE_RECORD_VALUE(ImportCounts)
};

// One imported bank file.
struct ImportBatch {
    UUID id;
    std::string fileName;
    // SHA-256 of the file's bytes, 64 lower-case hex digits.
    std::string fileHash;
    UUID accountID;
    std::string profileID;
    Date importedAt;
    ImportCounts counts;
    std::optional<LocalDate> firstDate;
    std::optional<LocalDate> lastDate;

    auto fields() const {
        return std::tie(id, fileName, fileHash, accountID, profileID, importedAt, counts, firstDate, lastDate);
    }
    MOSSBRIDGE_RECORD_VALUE(ImportBatch)
};

// One category's monthly budget.
struct Budget {
    UUID id;
    UUID categoryID;
    Cents monthlyAmount = 0;

    auto fields() const { return std::tie(id, categoryID, monthlyAmount); }
    MOSSBRIDGE_RECORD_VALUE(Budget)
};

// One undoable step: its name, and what it created or changed, with the
// changed records as they were before it.
struct ChangeSet {
    UUID id;
    Date date;
    std::string label;
    std::vector<LedgerTransaction> before;
    std::vector<Merchant> merchantsBefore;
    std::vector<UUID> createdMerchantIDs;
    std::vector<UUID> createdRuleIDs;
    std::vector<std::string> createdAIFilingKeys;
    std::vector<AIFiling> aiFilingsBefore;
    std::vector<UUID> createdTransactionIDs;

    auto fields() const {
        return std::tie(id, date, label, before, merchantsBefore, createdMerchantIDs, createdRuleIDs,
                        createdAIFilingKeys, aiFilingsBefore, createdTransactionIDs);
    }
    MOSSBRIDGE_RECORD_VALUE(ChangeSet)
};

Json toJSON(const ImportCounts& counts);
Json toJSON(const ImportBatch& batch);
Json toJSON(const Budget& budget);
Json toJSON(const ChangeSet& change);
// Exactly `dumpJSON(toJSON(change))`, appended to `out`: an undo step holds every transaction it put back.
void appendJSON(std::string& out, const ChangeSet& change);
// A transaction's stored text appended to `out`, for the records that nest transactions (written with the
// transaction's record, TransactionModel.cpp).
void appendJSON(std::string& out, const LedgerTransaction& transaction);
// Strict: all eight counts required.
template <>
ImportCounts fromJSON<ImportCounts>(const Json& json);
// Strict: only the two dates may be missing.
template <>
ImportBatch fromJSON<ImportBatch>(const Json& json);
// Strict.
template <>
Budget fromJSON<Budget>(const Json& json);
// Tolerant: "id", "date" and "label" are required, a missing list is empty;
// a present list must read in full.
template <>
ChangeSet fromJSON<ChangeSet>(const Json& json);

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::ImportCounts)
MOSSBRIDGE_RECORD_HASH(mossbridge::ImportBatch)
MOSSBRIDGE_RECORD_HASH(mossbridge::Budget)
MOSSBRIDGE_RECORD_HASH(mossbridge::ChangeSet)
