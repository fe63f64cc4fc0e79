#include "Transactions/TransactionEdits.h"

#include <exception>

#include "Runtime/LedgerRuntime.h"

namespace mossbridge::TransactionEdits {

bool apply(LedgerRuntime& runtime, const std::function<LedgerDelta(Ledger&)>& operation) {
    Ledger copy = runtime.ledger();
    LedgerDelta delta;
    try {
        delta = operation(copy);
    } catch (const std::exception& error) {
        runtime.setErrorMessage(QString::fromUtf8(error.what()));
        return false;
    }
    return runtime.save(delta, std::move(copy));
}

bool assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids) {
    const Date now = runtime.now();
    return apply(runtime, [&](Ledger& ledger) { return ledger.assignSpending(assignment, ids, now); });
}

bool setKind(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
             const std::optional<UUID>& categoryID) {
    const Date now = runtime.now();
    const std::string label = kind == TransactionKind::transfer ? "Mark as transfer" : "Set category";
    return apply(runtime, [&](Ledger& ledger) {
        return ledger.classify(ids, std::nullopt, kind, kind == TransactionKind::transfer ? std::nullopt : categoryID,
                               false, label, now);
    });
}

bool resetToAutomatic(LedgerRuntime& runtime, const std::vector<UUID>& ids) {
    const Date now = runtime.now();
    return apply(runtime, [&](Ledger& ledger) { return ledger.resetToAutomatic(ids, now); });
}

bool setVoided(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided) {
    const Date now = runtime.now();
    return apply(runtime, [&](Ledger& ledger) { return ledger.setVoided(voided, ids, voided ? "Remove" : "Restore", now); });
}

}  // namespace mossbridge::TransactionEdits
