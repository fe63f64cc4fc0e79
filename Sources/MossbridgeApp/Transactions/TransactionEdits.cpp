#include "Transactions/TransactionEdits.h"

#include <utility>

#include "Runtime/LedgerRuntime.h"

namespace mossbridge::TransactionEdits {

void assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids,
            QObject* context, Done done) {
    const Date now = runtime.now();
    runtime.edit(
        "the spending assignment",
        [assignment, ids, now](Ledger& ledger) { return ledger.assignSpending(assignment, ids, now); }, context,
        std::move(done));
}

void setKind(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
             const std::optional<UUID>& categoryID, QObject* context, Done done) {
    const Date now = runtime.now();
    const std::string label = kind == TransactionKind::transfer ? "Mark as transfer" : "Set category";
    const std::optional<UUID> category = kind == TransactionKind::transfer ? std::nullopt : categoryID;
    runtime.edit(
        "the category",
        [ids, kind, category, label, now](Ledger& ledger) {
            return ledger.classify(ids, std::nullopt, kind, category, false, label, now);
        },
        context, std::move(done));
}

void resetToAutomatic(LedgerRuntime& runtime, const std::vector<UUID>& ids, QObject* context, Done done) {
    const Date now = runtime.now();
    runtime.edit(
        "the return to automatic matching",
        [ids, now](Ledger& ledger) { return ledger.resetToAutomatic(ids, now); }, context, std::move(done));
}

void setVoided(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QObject* context, Done done) {
    const Date now = runtime.now();
    runtime.edit(
        voided ? "the removal" : "the restore",
        [ids, voided, now](Ledger& ledger) { return ledger.setVoided(voided, ids, voided ? "Remove" : "Restore", now); },
        context, std::move(done));
}

}  // namespace mossbridge::TransactionEdits
