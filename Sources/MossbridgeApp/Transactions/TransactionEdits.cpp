#include "Transactions/TransactionEdits.h"

#include <utility>

#include "Runtime/LedgerRuntime.h"
#include "Transactions/DetailWrites.h"

namespace mossbridge::TransactionEdits {

LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment,
                      const std::vector<UUID>& ids, QString key) {
    LedgerEdit edit;
    edit.what = "the spending assignment";
    edit.key = key.isEmpty()
                   ? DetailWrites::key(assignment ? DetailWrite::assignment : DetailWrite::importedAssignment, ids)
                   : std::move(key);
    edit.body = [assignment, ids, now = runtime.now()](Ledger& ledger) {
        return ledger.assignSpending(assignment, ids, now);
    };
    return edit;
}

LedgerEdit resetToAutomaticEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, QString key) {
    LedgerEdit edit;
    edit.what = "the return to automatic matching";
    edit.key = key.isEmpty() ? DetailWrites::key(DetailWrite::backToAutomatic, ids) : std::move(key);
    edit.body = [ids, now = runtime.now()](Ledger& ledger) { return ledger.resetToAutomatic(ids, now); };
    return edit;
}

LedgerEdit setVoidedEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QString key) {
    LedgerEdit edit;
    edit.what = voided ? "the removal" : "the restore";
    edit.key = key.isEmpty() ? DetailWrites::key(DetailWrite::removeOrRestore, ids) : std::move(key);
    edit.body = [ids, voided, now = runtime.now()](Ledger& ledger) {
        return ledger.setVoided(voided, ids, voided ? "Remove" : "Restore", now);
    };
    return edit;
}

void assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids,
            QObject* context, Done done) {
    runtime.edit(assignEdit(runtime, assignment, ids), context, std::move(done));
}

LedgerEdit setKindEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
                       const std::optional<UUID>& categoryID, QString key) {
    const std::string label = kind == TransactionKind::transfer ? "Mark as transfer" : "Set category";
    const std::optional<UUID> category = kind == TransactionKind::transfer ? std::nullopt : categoryID;
    LedgerEdit edit;
    edit.what = "the category";
    // A filing, as the detail's Save is: the one saved last of either takes away the failure of the other.
    edit.key = key.isEmpty() ? DetailWrites::key(DetailWrite::filing, ids) : std::move(key);
    edit.body = [ids, kind, category, label, now = runtime.now()](Ledger& ledger) {
        return ledger.classify(ids, std::nullopt, kind, category, false, label, now);
    };
    return edit;
}

void setKind(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
             const std::optional<UUID>& categoryID, QObject* context, Done done) {
    runtime.edit(setKindEdit(runtime, ids, kind, categoryID), context, std::move(done));
}

void resetToAutomatic(LedgerRuntime& runtime, const std::vector<UUID>& ids, QObject* context, Done done) {
    runtime.edit(resetToAutomaticEdit(runtime, ids), context, std::move(done));
}

void setVoided(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QObject* context, Done done) {
    runtime.edit(setVoidedEdit(runtime, ids, voided), context, std::move(done));
}

}  // namespace mossbridge::TransactionEdits
