#include "Transactions/TransactionEdits.h"

#include <utility>

#include "Runtime/LedgerRuntime.h"
#include "Transactions/DetailWrites.h"

namespace mossbridge::TransactionEdits {

namespace {

TransactionEdits::SharedIDs shared(const std::vector<UUID>& ids) { return std::make_shared<const std::vector<UUID>>(ids); }

}  // namespace

LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment,
                      const std::vector<UUID>& ids, QString key) {
    return assignEdit(runtime, assignment, shared(ids), std::move(key));
}

LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, SharedIDs ids,
                      QString key) {
    if (key.isEmpty())
        key = DetailWrites::key(assignment ? DetailWrite::assignment : DetailWrite::importedAssignment, *ids);
    return LedgerEdit(
        "the spending assignment", std::move(key),
        [assignment, ids, now = runtime.now()](Ledger& ledger) { return ledger.assignSpending(assignment, *ids, now); });
}

LedgerEdit resetToAutomaticEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, QString key) {
    return resetToAutomaticEdit(runtime, shared(ids), std::move(key));
}

LedgerEdit resetToAutomaticEdit(LedgerRuntime& runtime, SharedIDs ids, QString key) {
    if (key.isEmpty()) key = DetailWrites::key(DetailWrite::backToAutomatic, *ids);
    return LedgerEdit("the return to automatic matching", std::move(key),
                      [ids, now = runtime.now()](Ledger& ledger) { return ledger.resetToAutomatic(*ids, now); });
}

LedgerEdit setVoidedEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QString key) {
    return setVoidedEdit(runtime, shared(ids), voided, std::move(key));
}

LedgerEdit setVoidedEdit(LedgerRuntime& runtime, SharedIDs ids, bool voided, QString key) {
    if (key.isEmpty()) key = DetailWrites::key(DetailWrite::removeOrRestore, *ids);
    LedgerEdit edit(voided ? "the removal" : "the restore", std::move(key),
                    [ids, voided, now = runtime.now()](Ledger& ledger) {
                        return ledger.setVoided(voided, *ids, voided ? "Remove" : "Restore", now);
                    });
    return edit;
}

void assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids,
            QObject* context, Done done) {
    runtime.edit(assignEdit(runtime, assignment, ids), context, std::move(done));
}

LedgerEdit setKindEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
                       const std::optional<UUID>& categoryID, QString key) {
    return setKindEdit(runtime, shared(ids), kind, categoryID, std::move(key));
}

LedgerEdit setKindEdit(LedgerRuntime& runtime, SharedIDs ids, TransactionKind kind,
                       const std::optional<UUID>& categoryID, QString key) {
    const std::string label = kind == TransactionKind::transfer ? "Mark as transfer" : "Set category";
    const std::optional<UUID> category = kind == TransactionKind::transfer ? std::nullopt : categoryID;
    // A filing, as the detail's Save is: a transfer mark and a category both set the rows' filing, so the one saved
    // last of either on the same rows takes away the failure of the other. Each is named as the user chose it.
    if (key.isEmpty()) key = DetailWrites::key(DetailWrite::filing, *ids);
    return LedgerEdit(kind == TransactionKind::transfer ? "the transfer mark" : "the category", std::move(key),
                      [ids, kind, category, label, now = runtime.now()](Ledger& ledger) {
                          return ledger.classify(*ids, std::nullopt, kind, category, false, label, now);
                      });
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
