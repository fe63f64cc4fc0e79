#include "Transactions/TransactionActions.h"

#include "Runtime/LedgerRuntime.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge::TransactionActions {

bool allRemoved(LedgerRuntime& runtime, const std::vector<UUID>& ids) {
    if (ids.empty()) return false;
    for (const UUID& id : ids) {
        const LedgerTransaction* t = runtime.ledger().transaction(id);
        if (!t || !t->voided) return false;
    }
    return true;
}

void fill(QMenu& menu, LedgerRuntime& runtime, const std::vector<UUID>& ids) {
    LedgerRuntime* rt = &runtime;
    const Ledger& ledger = runtime.ledger();
    QMenu* assign = menu.addMenu("Assign Spending To");
    for (const Person& person : ledger.people) {
        const SpendingAssignment value = SpendingAssignment::person(person.id);
        QObject::connect(assign->addAction(qt(person.name)), &QAction::triggered, &menu,
                         [rt, ids, value] { TransactionEdits::assign(*rt, value, ids); });
    }
    QObject::connect(assign->addAction("Shared household"), &QAction::triggered, &menu,
                     [rt, ids] { TransactionEdits::assign(*rt, SpendingAssignment::shared(), ids); });
    QObject::connect(assign->addAction("Unassigned"), &QAction::triggered, &menu,
                     [rt, ids] { TransactionEdits::assign(*rt, SpendingAssignment::unassigned(), ids); });
    assign->addSeparator();
    QObject::connect(assign->addAction("Use Imported Assignment"), &QAction::triggered, &menu,
                     [rt, ids] { TransactionEdits::assign(*rt, std::nullopt, ids); });
    if (ids.empty()) return;

    QMenu* spending = menu.addMenu("Set Spending Category");
    QMenu* income = menu.addMenu("Set Income Category");
    for (const LedgerCategory& category : ledger.categories) {
        const bool isIncome = category.group == CategoryGroup::income;
        const TransactionKind kind = isIncome ? TransactionKind::income : TransactionKind::expense;
        const UUID categoryID = category.id;
        QObject::connect((isIncome ? income : spending)->addAction(qt(category.name)), &QAction::triggered, &menu,
                         [rt, ids, kind, categoryID] { TransactionEdits::setKind(*rt, ids, kind, categoryID); });
    }
    QObject::connect(menu.addAction("Mark as Transfer"), &QAction::triggered, &menu,
                     [rt, ids] { TransactionEdits::setKind(*rt, ids, TransactionKind::transfer, std::nullopt); });
    menu.addSeparator();
    QObject::connect(menu.addAction("Back to Automatic Matching"), &QAction::triggered, &menu,
                     [rt, ids] { TransactionEdits::resetToAutomatic(*rt, ids); });
    if (allRemoved(runtime, ids)) {
        QObject::connect(menu.addAction("Restore"), &QAction::triggered, &menu,
                         [rt, ids] { TransactionEdits::setVoided(*rt, ids, false); });
    } else {
        QObject::connect(menu.addAction("Remove from Records"), &QAction::triggered, &menu,
                         [rt, ids] { TransactionEdits::setVoided(*rt, ids, true); });
    }
}

}  // namespace mossbridge::TransactionActions
