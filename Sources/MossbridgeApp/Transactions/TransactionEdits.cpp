#include "Transactions/TransactionEdits.h"

#include <utility>

#include "Runtime/LedgerRuntime.h"

namespace mossbridge::TransactionEdits {

LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment,
                      const std::vector<UUID>& ids) {
    LedgerEdit edit(
        "the spending assignment", LedgerEdit::keyedByRecords(),
        [assignment, ids, now = runtime.now()](Ledger& ledger) { return ledger.assignSpending(assignment, ids, now); });
    return edit;
}

LedgerEdit resetToAutomaticEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids) {
    LedgerEdit edit("the return to automatic matching", LedgerEdit::keyedByRecords(),
                    [ids, now = runtime.now()](Ledger& ledger) { return ledger.resetToAutomatic(ids, now); });
    return edit;
}

LedgerEdit setVoidedEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided) {
    LedgerEdit edit(voided ? "the removal" : "the restore", LedgerEdit::keyedByRecords(),
                    [ids, voided, now = runtime.now()](Ledger& ledger) {
                        return ledger.setVoided(voided, ids, voided ? "Remove" : "Restore", now);
                    });
    return edit;
}

void assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids,
            QObject* context, Done done) {
    runtime.edit(assignEdit(runtime, assignment, ids), context, std::move(done));
}

void setKind(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
             const std::optional<UUID>& categoryID, QObject* context, Done done) {
    const Date now = runtime.now();
    const std::string label = kind == TransactionKind::transfer ? "Mark as transfer" : "Set category";
    const std::optional<UUID> category = kind == TransactionKind::transfer ? std::nullopt : categoryID;
    runtime.edit(
        "the category", LedgerEdit::keyedByRecords(),
        [ids, kind, category, label, now](Ledger& ledger) {
            return ledger.classify(ids, std::nullopt, kind, category, false, label, now);
        },
        context, std::move(done));
}

void resetToAutomatic(LedgerRuntime& runtime, const std::vector<UUID>& ids, QObject* context, Done done) {
    runtime.edit(resetToAutomaticEdit(runtime, ids), context, std::move(done));
}

void setVoided(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QObject* context, Done done) {
    runtime.edit(setVoidedEdit(runtime, ids, voided), context, std::move(done));
}

}  // namespace mossbridge::TransactionEdits
