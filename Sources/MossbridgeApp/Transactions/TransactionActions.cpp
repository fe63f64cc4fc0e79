#include "Transactions/TransactionActions.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/LiteralText.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/DetailWrites.h"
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

namespace {

// Queues one of the list's changes for `ids`, named by its item (and value) so that pressing it again while it waits
// adds nothing.
void start(LedgerRuntime& runtime, const std::vector<UUID>& ids, DetailWrite write, const QString& action,
           LedgerEdit edit) {
    DetailWrites::of(runtime).startForRows(ids, write, action, std::move(edit));
}

// Up to this many ids a key spells them out and is made at once; beyond it, it is a digest of them all.
constexpr std::size_t kKeyedAtOnce = 64;

// The keys of the list's changes of the ids. Of thousands of ids each takes the window tens of milliseconds to make,
// so they are made on a thread of their own as soon as the list is, and a command takes its key when chosen
// (waiting for it only when chosen sooner).
class RowKeys {
public:
    explicit RowKeys(std::shared_ptr<const std::vector<UUID>> ids) : ids_(std::move(ids)) {
        if (ids_->size() <= kKeyedAtOnce) return;
        made_ = QtConcurrent::run([ids = ids_] {
            std::vector<QString> keys;
            for (DetailWrite write : kKinds) keys.push_back(DetailWrites::key(write, *ids));
            return keys;
        });
    }

    QString of(DetailWrite write) const {
        if (!made_.isValid()) return DetailWrites::key(write, *ids_);
        const auto kind = std::find(std::begin(kKinds), std::end(kKinds), write);
        return made_.result()[std::size_t(kind - std::begin(kKinds))];
    }

private:
    static constexpr DetailWrite kKinds[] = {DetailWrite::assignment, DetailWrite::importedAssignment,
                                             DetailWrite::filing, DetailWrite::backToAutomatic,
                                             DetailWrite::removeOrRestore};
    std::shared_ptr<const std::vector<UUID>> ids_;
    QFuture<std::vector<QString>> made_;
};

QString assignmentAction(const std::optional<SpendingAssignment>& assignment) {
    if (!assignment) return "assign|imported";
    if (const auto person = assignment->personID()) return "assign|person|" + qt(person->text());
    return assignment->isShared() ? "assign|shared" : "assign|unassigned";
}

}  // namespace

void fill(QMenu& menu, LedgerRuntime& runtime, const std::vector<UUID>& chosen) {
    LedgerRuntime* rt = &runtime;
    const Ledger& ledger = runtime.ledger();
    // One copy of the ids for every item, however many they are.
    const auto ids = std::make_shared<const std::vector<UUID>>(chosen);
    const auto keys = std::make_shared<const RowKeys>(ids);
    const auto assign = [rt, ids, keys](const std::optional<SpendingAssignment>& value) {
        const DetailWrite write = value ? DetailWrite::assignment : DetailWrite::importedAssignment;
        start(*rt, *ids, write, assignmentAction(value),
              TransactionEdits::assignEdit(*rt, value, *ids, keys->of(write)));
    };
    QMenu* assignMenu = menu.addMenu("Assign Spending To");
    // Names are shown as they are stored: an "&" in one is a character, not a mnemonic.
    for (const Person& person : ledger.people) {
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
    if (ids->empty()) return;

    const auto file = [rt, ids, keys](TransactionKind kind, const std::optional<UUID>& categoryID) {
        const QString group = kind == TransactionKind::income ? "income|" : "spending|";
        const QString action = kind == TransactionKind::transfer ? QString("transfer") : group + qt(categoryID->text());
        start(*rt, *ids, DetailWrite::filing, action,
              TransactionEdits::setKindEdit(*rt, *ids, kind, categoryID, keys->of(DetailWrite::filing)));
    };
    QMenu* spending = menu.addMenu("Set Spending Category");
    QMenu* income = menu.addMenu("Set Income Category");
    for (const LedgerCategory& category : ledger.categories) {
        const bool isIncome = category.group == CategoryGroup::income;
        const TransactionKind kind = isIncome ? TransactionKind::income : TransactionKind::expense;
        const UUID categoryID = category.id;
        QObject::connect((isIncome ? income : spending)->addAction(literalText(qt(category.name))),
                         &QAction::triggered, &menu, [file, kind, categoryID] { file(kind, categoryID); });
    }
    QObject::connect(menu.addAction("Mark as Transfer"), &QAction::triggered, &menu,
                     [file] { file(TransactionKind::transfer, std::nullopt); });
    menu.addSeparator();
    QObject::connect(menu.addAction("Back to Automatic Matching"), &QAction::triggered, &menu, [rt, ids, keys] {
        start(*rt, *ids, DetailWrite::backToAutomatic, "automatic",
              TransactionEdits::resetToAutomaticEdit(*rt, *ids, keys->of(DetailWrite::backToAutomatic)));
    });
    const bool restore = allRemoved(runtime, *ids);
    QObject::connect(menu.addAction(restore ? "Restore" : "Remove from Records"), &QAction::triggered, &menu,
                     [rt, ids, keys, restore] {
                         start(*rt, *ids, DetailWrite::removeOrRestore, restore ? "restore" : "remove",
                               TransactionEdits::setVoidedEdit(*rt, *ids, !restore,
                                                               keys->of(DetailWrite::removeOrRestore)));
                     });
}

}  // namespace mossbridge::TransactionActions
