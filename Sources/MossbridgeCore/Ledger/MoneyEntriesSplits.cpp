// Splits: one spending transaction divided across spending categories (one receipt covering groceries and
// household goods), or such a split removed again.
//
// What a stored split keeps true: two to fifty parts with distinct ids, each nonzero, of the transaction's sign and
// no larger than it, each filed under a spending category, and together exactly the transaction's amount. The
// transaction keeps its own amount, category and evidence; reports read the parts.
//
// Order: check the transaction can be split (present, active, posted, spending, unpaired); with no parts remove
// the split; otherwise check the number of parts and their ids, then each part in turn, then the sum; then store
// and record the undo step.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/MoneyEntries.h"

namespace mossbridge {

namespace {

bool partsAreValid(const Ledger& ledger, const LedgerTransaction& transaction,
                   const std::vector<TransactionSplit>& parts) {
    if (parts.size() < 2 || parts.size() > MoneyEntries::kMaximumSplitParts) return false;
    std::set<UUID> ids;
    for (const TransactionSplit& part : parts) {
        if (!ids.insert(part.id).second) return false;
    }

    const Cents whole = transaction.amount;
    Cents sum = 0;
    for (const TransactionSplit& part : parts) {
        if (part.amount == 0) return false;
        // Same sign as the transaction, and no further from zero; compared without magnitudes, which the most
        // negative 64-bit value does not have.
        if (whole > 0 ? (part.amount < 0 || part.amount > whole) : (part.amount > 0 || part.amount < whole)) {
            return false;
        }
        const LedgerCategory* category = ledger.category(part.categoryID);
        if (category == nullptr || category->group != CategoryGroup::expense) return false;
        // Parts of one sign, each within the whole, can still overflow a running sum when fifty of them are near
        // the largest amount; such a sum cannot equal the whole anyway.
        std::optional<Cents> next = Money::checkedAdd(sum, part.amount);
        if (!next) return false;
        sum = *next;
    }
    return sum == whole;
}

}  // namespace

LedgerDelta Ledger::splitTransaction(const UUID& id, const std::vector<TransactionSplit>& parts, Date now) {
    const LedgerTransaction* stored = transactions.find(id);
    if (stored == nullptr || !stored->isActive() || stored->status == TransactionStatus::pending ||
        stored->kind != TransactionKind::expense || stored->transferPairID.has_value()) {
        throw EntryError::unavailable();
    }
    const bool removing = parts.empty();
    if (!removing && !partsAreValid(*this, *stored, parts)) throw EntryError::splits();

    LedgerTransaction before = *stored;
    LedgerTransaction changed = before;
    if (removing) {
        changed.splits.reset();
    } else {
        changed.splits = parts;
    }
    changed.review = ReviewState::confirmed;
    changed.method = MatchMethod::manual;
    changed.suggestion.reset();
    transactions.put(std::move(changed));

    LedgerDelta delta;
    delta.change(RecordKind::transaction, id);
    delta.merge(record(MoneyEntries::undoStep(removing ? MoneyEntries::kRemoveSplitLabel : MoneyEntries::kSplitLabel,
                                              {std::move(before)}, {}, now)));
    return delta;
}

}  // namespace mossbridge
