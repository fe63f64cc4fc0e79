/*
 * Builds the ledger changes behind assigning spending, filing by kind or category, returning to
 * automatic matching, and removing or restoring transactions. Each builder pairs a name and a key
 * with a closure that the runtime later calls with the ledger. What the closure needs is fixed
 * when the edit is built: shared ids, chosen values and the time. The builders that take a plain
 * vector wrap it and forward to the shared-id ones, and the functions that take a context build an
 * edit and queue it at once.
 */
#include "Transactions/TransactionEdits.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "Runtime/FilingAsShown.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/DetailWrites.h"

namespace mossbridge::TransactionEdits {

namespace {

// Copies the ids once into an immutable shared vector. The closures hold the pointer, so the
// caller's vector may change or die before the edit runs, and copying a closure doesn't copy the
// ids.
TransactionEdits::SharedIDs shared(const std::vector<UUID>& ids) { return std::make_shared<const std::vector<UUID>>(ids); }

}  // namespace

LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment,
                      const std::vector<UUID>& ids, QString key) {
    // The wrapped pointer selects the SharedIDs overload, so this call doesn't recurse.
    return assignEdit(runtime, assignment, shared(ids), std::move(key));
}

// The ids pointer must not be null: it is dereferenced here when no key is given, and again when
// the edit runs.
LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, SharedIDs ids,
                      QString key) {
    // An empty key means none was supplied. Having an assignment and having none give different
    // kinds of key, even over the same ids.
    if (key.isEmpty())
        key = DetailWrites::key(assignment ? DetailWrite::assignment : DetailWrite::importedAssignment, *ids);
    // A member chosen is the record the control showed: gone at the change's turn, nothing is assigned (an assignment
    // to a member who is not there would read as no one's).
    std::string member;
    if (const auto person = assignment ? assignment->personID() : std::nullopt) {
        if (const Person* shown = runtime.ledger().person(person)) member = shown->name;
    }
    // The time is read while the edit is built, so waiting in the queue doesn't move it. The
    // member's name is captured too, because a ledger that has lost the member can no longer
    // supply it.
    return LedgerEdit("the spending assignment", std::move(key),
                      [assignment, ids, member, now = runtime.now()](Ledger& ledger) {
                          const auto person = assignment ? assignment->personID() : std::nullopt;
                          // Looks the member up again in the ledger passed in, which may differ
                          // from the one read above. Throwing before assignSpending leaves the
                          // ledger untouched by this edit. An assignment without a person skips
                          // the check.
                          if (person && !ledger.person(person)) {
                              // The name is empty if the member was already missing when the edit
                              // was built, so the sentence falls back to a general wording.
                              const QString who = member.empty() ? QStringLiteral("The member it showed")
                                                                 : QString::fromStdString(member);
                              throw std::runtime_error(
                                  ("Mossbridge couldn't save the spending assignment. " + who +
                                   " is no longer in the household, so nothing was assigned. Choose who it belongs "
                                   "to again.")
                                      .toStdString());
                          }
                          return ledger.assignSpending(assignment, *ids, now);
                      });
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
    // The key leaves out the direction: removing rows A and B and then restoring them gives the
    // same key twice, so both count as one change to those rows.
    if (key.isEmpty()) key = DetailWrites::key(DetailWrite::removeOrRestore, *ids);
    LedgerEdit edit(voided ? "the removal" : "the restore", std::move(key),
                    [ids, voided, now = runtime.now()](Ledger& ledger) {
                        return ledger.setVoided(voided, *ids, voided ? "Remove" : "Restore", now);
                    });
    return edit;
}

void assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids,
            QObject* context, Done done) {
    // No key is passed, so the builder works one out from the ids.
    runtime.edit(assignEdit(runtime, assignment, ids), context, std::move(done));
}

LedgerEdit setKindEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
                       const std::optional<UUID>& categoryID, const std::string& categoryName, QString key) {
    return setKindEdit(runtime, shared(ids), kind, categoryID, categoryName, std::move(key));
}

LedgerEdit setKindEdit(LedgerRuntime& runtime, SharedIDs ids, TransactionKind kind,
                       const std::optional<UUID>& categoryID, const std::string& categoryName, QString key) {
    // This flag only picks the wording. Every kind other than transfer is worded as a category,
    // while the kind itself goes into the filing below.
    const bool transfer = kind == TransactionKind::transfer;
    const QString what = transfer ? QStringLiteral("the transfer mark") : QStringLiteral("the category");
    // The rows keep their merchants; the category is the record the menu showed.
    const ShownFiling shown = ShownFiling::chosen(kind, categoryID, categoryName);
    const FilingPress press{what, transfer ? "Mark as transfer" : "Set category", false, false,
                            QStringLiteral("Choose the others again and file them.")};
    // A filing, as the detail's Save is: a transfer mark and a category both set the rows' filing, so the one saved
    // last of either on the same rows takes away the failure of the other. Each is named as the user chose it.
    if (key.isEmpty()) key = DetailWrites::key(DetailWrite::filing, *ids);
    // Captures the finished filing and wording by value, since categoryID and categoryName are
    // references that may be gone when the edit runs.
    return LedgerEdit(what, std::move(key), [ids, shown, press, now = runtime.now()](Ledger& ledger) {
        return fileAsShown(ledger, *ids, shown, press, now);
    });
}

void setKind(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
             const std::optional<UUID>& categoryID, const std::string& categoryName, QObject* context, Done done) {
    runtime.edit(setKindEdit(runtime, ids, kind, categoryID, categoryName), context, std::move(done));
}

void resetToAutomatic(LedgerRuntime& runtime, const std::vector<UUID>& ids, QObject* context, Done done) {
    runtime.edit(resetToAutomaticEdit(runtime, ids), context, std::move(done));
}

void setVoided(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QObject* context, Done done) {
    runtime.edit(setVoidedEdit(runtime, ids, voided), context, std::move(done));
}

}  // namespace mossbridge::TransactionEdits
