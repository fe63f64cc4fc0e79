// Corrections: a transaction's date, amount or description changed by the user, with the history kept.
//
// What a correction keeps true:
//  1. An imported transaction's `originalDetails` hold what the bank first said, set by the first correction and
//     never again; hand-made entries never get them (what the user typed first is in their first revision).
//  2. Every correction appends one revision whose `before` is the details just before it, so the revisions chain:
//     each one's `before` is the previous one's `after`.
//  3. A correction does not re-file: kind, category, merchant, pairing and fingerprint stay. It does confirm the
//     transaction (the user has looked at it), and a changed amount drops the split, whose parts no longer add up.
//  4. A correction that changes nothing records nothing, whatever its reason.
//
// Order: check the transaction can still be changed (present, active, unpaired, posted), then the amount, the
// description and the reason; compare; then change, store and record the undo step.

#include <string>
#include <utility>
#include <vector>

#include "Ledger/MoneyEntries.h"
#include "Values/ChangeScript.h"
#include "Values/TextUtil.h"

namespace mossbridge {

LedgerDelta Ledger::correctTransaction(const UUID& id, LocalDate date, Cents amount, std::string_view description,
                                       std::string_view reason, Date now, Date currentTime) {
    const LedgerTransaction* stored = transactions.find(id);
    // A paired transaction moves together with its other side (a cash move, a matched transfer); correcting one
    // side alone would leave the pair disagreeing. A pending charge is replaced by its posted form anyway.
    if (stored == nullptr || !stored->isActive() || stored->transferPairID.has_value() ||
        stored->status == TransactionStatus::pending) {
        throw EntryError::unavailable();
    }
    if (!MoneyEntries::isAcceptedAmount(amount)) throw EntryError::amount();
    if (stored->kind == TransactionKind::income && amount <= 0) throw EntryError::amount();
    std::string text = MoneyEntries::trimmed(description);
    if (text.empty()) throw EntryError::description();
    if (MoneyEntries::trimmed(reason).empty()) throw EntryError::reason();

    if (date == stored->date && amount == stored->amount && TextUtil::equal(text, stored->rawDescription)) {
        return LedgerDelta();
    }

    LedgerTransaction before = *stored;
    LedgerTransaction corrected = before;
    const TransactionDetails oldDetails{before.date, before.amount, before.rawDescription};

    if (!corrected.isManualEntry() && !corrected.originalDetails) corrected.originalDetails = oldDetails;
    if (amount != before.amount) corrected.splits.reset();
    corrected.date = date;
    corrected.amount = amount;
    corrected.rawDescription = text;

    TransactionRevision revision;
    revision.id = UUID::random();
    // The moment of the press as the change drew it: the same correction saved again after a refusal is that one.
    revision.changedAt = scriptedNow(now);
    revision.before = oldDetails;
    revision.after = TransactionDetails{date, amount, std::move(text)};
    revision.reason = std::string(reason);
    if (!corrected.revisions) corrected.revisions.emplace();
    corrected.revisions->push_back(std::move(revision));

    corrected.review = ReviewState::confirmed;
    corrected.method = MatchMethod::manual;
    corrected.suggestion.reset();
    corrected.evidence = std::string(MoneyEntries::kCorrectedEvidencePrefix) + std::string(reason);

    transactions.put(std::move(corrected));

    LedgerDelta delta;
    delta.change(RecordKind::transaction, id);
    delta.merge(record(MoneyEntries::undoStep(MoneyEntries::kCorrectLabel, {std::move(before)}, {}, currentTime)));
    return delta;
}

}  // namespace mossbridge
