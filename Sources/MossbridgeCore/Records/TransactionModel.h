#pragma once

// The stored record of one transaction: a bank or card row, a cash movement or
// a hand-made entry, with its filing and everything the user did to it since.

#include <optional>
#include <string>
#include <vector>

#include "Records/EntryModels.h"
#include "Records/FilingModels.h"
#include "Records/ModelsJSON.h"
#include "Records/SpendingAssignment.h"
#include "Values/HeapOptional.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

struct LedgerTransaction {
    UUID id;
    UUID accountID;
    std::optional<UUID> batchID;
    std::int64_t sourceLine = 0;
    LocalDate date;
    std::optional<LocalDate> postedDate;
    Cents amount = 0;
    std::string currency;
    std::string rawDescription;
    std::optional<std::string> bankMerchant;
    std::optional<std::string> bankCategory;
    HeapOptional<std::string> checkNumber;
    TransactionStatus status = TransactionStatus::posted;
    std::string fingerprint;
    std::int64_t occurrence = 0;
    TransactionKind kind = TransactionKind::unknown;
    std::optional<UUID> categoryID;
    std::optional<UUID> merchantID;
    MatchMethod method = MatchMethod::none;
    std::string evidence;
    ReviewState review = ReviewState::unresolved;
    HeapOptional<Suggestion> suggestion;
    std::optional<UUID> transferPairID;
    std::optional<UUID> supersededBy;
    bool voided = false;
    std::string note;
    std::optional<SpendingAssignment> spendingAssignment;
    std::optional<SpendingAssignment> inheritedAssignment;
    std::optional<std::string> cardIdentifier;
    std::optional<TransactionEntrySource> entrySource;
    HeapOptional<TransactionDetails> originalDetails;
    HeapOptional<std::vector<TransactionRevision>> revisions;
    HeapOptional<std::vector<TransactionSplit>> splits;
    std::optional<std::string> externalID;

    LedgerTransaction() = default;
    // A new, unfiled transaction: the given facts, every other field at its
    // starting value (kind unknown, method none, review unresolved, ...).
    LedgerTransaction(UUID id, UUID accountID, std::optional<UUID> batchID, std::int64_t sourceLine, LocalDate date,
                      std::optional<LocalDate> postedDate, Cents amount, std::string currency,
                      std::string rawDescription, std::optional<std::string> bankMerchant,
                      std::optional<std::string> bankCategory, std::optional<std::string> checkNumber,
                      TransactionStatus status, std::string fingerprint, std::int64_t occurrence);

    // Not replaced by a posted row and not removed by the user.
    bool isActive() const { return !supersededBy.has_value() && !voided; }
    bool needsReview() const { return isActive() && waitsForUser(review); }
    // A manual entry or a wallet's opening cash.
    bool isManualEntry() const { return entrySource.has_value(); }
    // Money in; zero is not.
    bool isInflow() const { return amount > 0; }

    auto fields() const {
        return std::tie(id, accountID, batchID, sourceLine, date, postedDate, amount, currency, rawDescription,
                        bankMerchant, bankCategory, checkNumber, status, fingerprint, occurrence, kind, categoryID,
                        merchantID, method, evidence, review, suggestion, transferPairID, supersededBy, voided, note,
                        spendingAssignment, inheritedAssignment, cardIdentifier, entrySource, originalDetails,
                        revisions, splits, externalID);
    }
    MOSSBRIDGE_RECORD_VALUE(LedgerTransaction)
};

Json toJSON(const LedgerTransaction& transaction);
// Strict: the sixteen non-optional keys must be present.
template <>
LedgerTransaction fromJSON<LedgerTransaction>(const Json& json);

// The stored text of a transaction, written and read without a tree (the import writes them by the hundred
// thousand, and every load reads them all): the same bytes as `dumpJSON(toJSON(t))`, and the same record, or the
// same failure, as `fromJSON` of the parsed text (TransactionJSON.cpp).
template <>
std::string encodeRecord<LedgerTransaction>(const LedgerTransaction& transaction);
// The same bytes, written over `out`, for a writer that reuses one buffer from record to record.
void encodeRecordInto(std::string& out, const LedgerTransaction& transaction);
template <>
LedgerTransaction decodeRecord<LedgerTransaction>(std::string_view text);

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::LedgerTransaction)
