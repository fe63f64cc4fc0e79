#pragma once

// The stored record of one transaction: a bank or card row, a cash movement or
// a hand-made entry, with its filing and everything the user did to it since.

#include <cstddef>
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

// A duplicate key ("yyyy-MM-dd|cents|NORMALISED DESCRIPTION") longer than `kMaxFingerprintBytes` is kept as its
// first bytes (at most `kFingerprintPrefixBytes`, ending on a character boundary), "#" and the SHA-256 of the
// whole key. Two keys stay equal exactly when the whole keys are, and a description of a few kilobytes is not held
// a second time, in normal form, by every transaction made from it. A key this short or shorter is kept as it
// is, and so is a key already kept this way, so that a key read back from the data file is bounded the same way.
inline constexpr std::size_t kMaxFingerprintBytes = 320;
inline constexpr std::size_t kFingerprintPrefixBytes = 240;
std::string boundedFingerprint(std::string key);

struct LedgerTransaction {
    // Declared by size rather than in the stored order (which `fields()` and the writers keep), so that the
    // members of byte and word alignment sit together without padding. The members nearly every transaction
    // leaves empty are held on the heap: a household keeps its transactions by the hundred thousand.
    UUID id;
    UUID accountID;
    std::optional<UUID> batchID;
    std::optional<UUID> categoryID;
    std::optional<UUID> merchantID;
    bool voided = false;
    LocalDate date;
    std::optional<LocalDate> postedDate;
    TransactionStatus status = TransactionStatus::posted;
    TransactionKind kind = TransactionKind::unknown;
    MatchMethod method = MatchMethod::none;
    ReviewState review = ReviewState::unresolved;
    std::optional<TransactionEntrySource> entrySource;
    std::optional<SpendingAssignment> inheritedAssignment;
    std::int64_t sourceLine = 0;
    Cents amount = 0;
    std::int64_t occurrence = 0;
    std::string currency;
    std::string rawDescription;
    std::string fingerprint;
    std::string evidence;
    std::string note;
    std::optional<std::string> bankCategory;
    HeapOptional<UUID> transferPairID;
    HeapOptional<UUID> supersededBy;
    HeapOptional<SpendingAssignment> spendingAssignment;
    HeapOptional<std::string> externalID;
    HeapOptional<std::string> bankMerchant;
    HeapOptional<std::string> checkNumber;
    HeapOptional<std::string> cardIdentifier;
    HeapOptional<Suggestion> suggestion;
    HeapOptional<TransactionDetails> originalDetails;
    HeapOptional<std::vector<TransactionRevision>> revisions;
    HeapOptional<std::vector<TransactionSplit>> splits;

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
