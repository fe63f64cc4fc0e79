#pragma once

// Hand-made entries: manual transactions and a wallet's opening cash, cash moved between a wallet and a bank
// account, corrections with their history, and splits across spending categories. The operations are members of
// `Ledger` (declared with the ledger, defined in MoneyEntries*.cpp); this header holds what they share.
//
// What every hand-made entry keeps true:
//  1. All input is checked before anything changes: a refused entry throws `EntryError` and leaves every
//     collection of the ledger as it was.
//  2. An accepted entry records exactly one undo step whose before-images and created ids let undo put the
//     ledger back; only a correction that changes nothing records none (and returns an empty delta).
//  3. A transaction entered by hand is posted, has no batch, source line 0 and occurrence 1, method manual and
//     review confirmed, carries its entry source, inherits its account's default spending assignment, and has
//     a fingerprint of "manual:" and a fresh UUID of its own, so no import can ever take it for a bank row.
//  4. Hand-made amounts stay within ±90,000,000,000,000 cents, the largest amount typed money text can hold.
//  5. Nothing is searched for or re-filed: a cash move links the bank's own transaction only when the caller
//     names it, and no entry runs the matcher or the transfer-pairing pass.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Ledger/EntryError.h"
#include "Ledger/Ledger.h"

namespace mossbridge::MoneyEntries {

// The largest magnitude a hand-made amount may have, in cents; both signs are accepted at it.
inline constexpr Cents kLargestAmount = 90'000'000'000'000;
// A split has two parts at least and this many at most.
inline constexpr std::size_t kMaximumSplitParts = 50;

// Undo-step labels.
inline constexpr std::string_view kAddManualLabel = "Add manual transaction";
inline constexpr std::string_view kAddOpeningCashLabel = "Add opening cash";
inline constexpr std::string_view kMoveCashLabel = "Move cash";
inline constexpr std::string_view kCorrectLabel = "Correct transaction";
inline constexpr std::string_view kSplitLabel = "Split transaction";
inline constexpr std::string_view kRemoveSplitLabel = "Remove split";

// Evidence texts.
inline constexpr std::string_view kManualEvidence = "Manually entered by you.";
inline constexpr std::string_view kOpeningCashEvidence = "Cash already on hand when tracking started; not income.";
inline constexpr std::string_view kCorrectedEvidencePrefix = "Corrected by you: ";

// Nonzero and no larger in magnitude than `kLargestAmount`.
bool isAcceptedAmount(Cents amount);

// The text without White_Space (spaces, tabs, line breaks and the like) at either end.
std::string trimmed(std::string_view text);

// A new posted, confirmed hand-made transaction in `account` (its currency and default assignment), with a new
// id and a "manual:" fingerprint; kind, category, evidence and pairing are left for the caller to set.
LedgerTransaction newEntry(const Account& account, LocalDate date, Cents amount, std::string description,
                           TransactionEntrySource source);

// A new undo step dated `now`: the transactions as they were before it, and those it created.
ChangeSet undoStep(std::string_view label, std::vector<LedgerTransaction> before,
                   std::vector<UUID> createdTransactionIDs, Date now);

}  // namespace mossbridge::MoneyEntries
