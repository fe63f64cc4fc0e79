/*
 * Builds the menu for a set of transactions and turns a chosen item into a queued ledger edit.
 * Filling the menu reads the ledger for names and categories and connects the items to lambdas
 * that share one `Rows`. When an item is triggered, its lambda builds the edit with the key `Rows`
 * holds for that kind of change, and `start` hands it to `DetailWrites`. The runtime is captured
 * as a plain pointer, so it must outlive the menu.
 */
#include "Transactions/TransactionActions.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/LiteralText.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/TransactionEdits.h"

namespace mossbridge::TransactionActions {

// An id the ledger doesn't know counts as not removed, so one unknown or active transaction among
// many is enough for the menu to offer removal.
bool allRemoved(LedgerRuntime& runtime, const std::vector<UUID>& ids) {
    if (ids.empty()) return false;
    for (const UUID& id : ids) {
        const LedgerTransaction* t = runtime.ledger().transaction(id);
        if (!t || !t->voided) return false;
    }
    return true;
}

namespace {

// Up to this many ids a key spells them out and is made at once; beyond it, it is a digest of them all.
constexpr std::size_t kKeyedAtOnce = 64;

// The order here is the order of the keys in `made_`, and `Rows::key` finds a key by its position.
// A kind that a menu command asks a key for must be listed, or the lookup for a large set would
// run past the end.
constexpr DetailWrite kKinds[] = {DetailWrite::assignment, DetailWrite::importedAssignment, DetailWrite::filing,
                                  DetailWrite::backToAutomatic, DetailWrite::removeOrRestore};

// Queues one of the list's changes for `ids`, named by its item (and value) so that pressing it again while it waits
// adds nothing.
void start(LedgerRuntime& runtime, const std::shared_ptr<const std::vector<UUID>>& ids, DetailWrite write,
           const QString& action, LedgerEdit edit) {
    DetailWrites::of(runtime).startForRows(ids, write, action, std::move(edit));
}

// The person's id is part of the text, so assigning the same rows to two different people gives
// two different actions.
QString assignmentAction(const std::optional<SpendingAssignment>& assignment) {
    if (!assignment) return "assign|imported";
    if (const auto person = assignment->personID()) return "assign|person|" + qt(person->text());
    return assignment->isShared() ? "assign|shared" : "assign|unassigned";
}

}  // namespace

Rows::Rows(std::vector<UUID> ids) : Rows(std::make_shared<const std::vector<UUID>>(std::move(ids))) {}

// A small set leaves `made_` without a future, which is how `key` knows to make the key itself.
// The thread holds its own share of the ids and not `this`, so the `Rows` may be destroyed while
// the keys are still being made.
Rows::Rows(std::shared_ptr<const std::vector<UUID>> ids) : ids_(std::move(ids)) {
    if (ids_->size() <= kKeyedAtOnce) return;
    made_ = QtConcurrent::run([ids = ids_] {
        std::vector<QString> keys;
        for (DetailWrite write : kKinds) keys.push_back(DetailWrites::key(write, *ids));
        return keys;
    });
}

QString Rows::key(DetailWrite write) const {
    if (!made_.isValid()) return DetailWrites::key(write, *ids_);
    const auto kind = std::find(std::begin(kKinds), std::end(kKinds), write);
    // `result()` blocks until the thread is done. For `filing`, third in `kKinds`, the index is 2.
    return made_.result()[std::size_t(kind - std::begin(kKinds))];
}

void fill(QMenu& menu, LedgerRuntime& runtime, const std::vector<UUID>& chosen) {
    fill(menu, runtime, std::make_shared<const Rows>(chosen), allRemoved(runtime, chosen));
}

void fill(QMenu& menu, LedgerRuntime& runtime, std::shared_ptr<const Rows> rows, bool restore) {
    LedgerRuntime* rt = &runtime;
    const Ledger& ledger = runtime.ledger();
    const auto assign = [rt, rows](const std::optional<SpendingAssignment>& value) {
        // No value means going back to the imported assignment, which is a kind of change of its
        // own; the queue and the key must both be given the same kind.
        const DetailWrite write = value ? DetailWrite::assignment : DetailWrite::importedAssignment;
        start(*rt, rows->shared(), write, assignmentAction(value),
              TransactionEdits::assignEdit(*rt, value, rows->shared(), rows->key(write)));
    };
    QMenu* assignMenu = menu.addMenu("Assign Spending To");
    // Names are shown as they are stored: an "&" in one is a character, not a mnemonic.
    for (const Person& person : ledger.people) {
        // The lambda keeps its own copy, because the loop's reference into the ledger may no
        // longer hold when the item is chosen.
        const SpendingAssignment value = SpendingAssignment::person(person.id);
        QObject::connect(assignMenu->addAction(literalText(qt(person.name))), &QAction::triggered, &menu,
                         [assign, value] { assign(value); });
    }
    QObject::connect(assignMenu->addAction("Shared household"), &QAction::triggered, &menu,
                     [assign] { assign(SpendingAssignment::shared()); });
    QObject::connect(assignMenu->addAction("Unassigned"), &QAction::triggered, &menu,
                     [assign] { assign(SpendingAssignment::unassigned()); });
    assignMenu->addSeparator();
    QObject::connect(assignMenu->addAction("Use Imported Assignment"), &QAction::triggered, &menu,
                     [assign] { assign(std::nullopt); });
    if (rows->ids().empty()) return;

    // Each item carries the category it shows, by its key and under the name it shows.
    const auto file = [rt, rows](TransactionKind kind, const std::optional<UUID>& categoryID, const std::string& name) {
        const QString group = kind == TransactionKind::income ? "income|" : "spending|";
        // A transfer comes without a category, so it is tested before the id is read; the other
        // kinds must bring one.
        const QString action = kind == TransactionKind::transfer ? QString("transfer") : group + qt(categoryID->text());
        start(*rt, rows->shared(), DetailWrite::filing, action,
              TransactionEdits::setKindEdit(*rt, rows->shared(), kind, categoryID, name,
                                            rows->key(DetailWrite::filing)));
    };
    QMenu* spending = menu.addMenu("Set Spending Category");
    QMenu* income = menu.addMenu("Set Income Category");
    for (const LedgerCategory& category : ledger.categories) {
        // Any group other than income is listed under spending and filed as an expense.
        const bool isIncome = category.group == CategoryGroup::income;
        const TransactionKind kind = isIncome ? TransactionKind::income : TransactionKind::expense;
        const UUID categoryID = category.id;
        QObject::connect((isIncome ? income : spending)->addAction(literalText(qt(category.name))),
                         &QAction::triggered, &menu,
                         [file, kind, categoryID, name = category.name] { file(kind, categoryID, name); });
    }
    QObject::connect(menu.addAction("Mark as Transfer"), &QAction::triggered, &menu,
                     [file] { file(TransactionKind::transfer, std::nullopt, std::string()); });
    menu.addSeparator();
    QObject::connect(menu.addAction("Back to Automatic Matching"), &QAction::triggered, &menu, [rt, rows] {
        start(*rt, rows->shared(), DetailWrite::backToAutomatic, "automatic",
              TransactionEdits::resetToAutomaticEdit(*rt, rows->shared(), rows->key(DetailWrite::backToAutomatic)));
    });
    // The label and the effect both come from `restore` as it was when the menu was filled, so the
    // item does what it says: with `restore` false, the edit sets voided to true.
    QObject::connect(menu.addAction(restore ? "Restore" : "Remove from Records"), &QAction::triggered, &menu,
                     [rt, rows, restore] {
                         start(*rt, rows->shared(), DetailWrite::removeOrRestore, restore ? "restore" : "remove",
                               TransactionEdits::setVoidedEdit(*rt, rows->shared(), !restore,
                                                               rows->key(DetailWrite::removeOrRestore)));
                     });
}

}  // namespace mossbridge::TransactionActions
