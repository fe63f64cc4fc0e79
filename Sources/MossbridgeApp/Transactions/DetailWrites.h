#pragma once

// The writes the transaction detail asked for that wait for their outcome, kept per transaction for as long as the
// runtime lives, whichever detail asked.
//
// What waits belongs to the transaction, not to the detail whose button was pressed: select another transaction
// and come back, or let an import land and make the detail again, and the new detail shows the same writes waiting,
// its fields held with the values being written and the pressed button reading "Saving…". The outcome reaches every
// detail shown then (`answered`): saved, they show what is stored; failed, they give the fields back as they were
// typed, to be saved again.
//
// Each write is keyed by what it changes (its kind and the transactions, `key`), whichever screen asks for it, so
// saving the same change again takes away the sentence of its earlier failure. One write of a kind per transaction
// waits at a time: asked again meanwhile, it is not queued a second time.
//
// A change of the list's actions (the table's context menu, the action list for several rows) is kept the same way
// for all its transactions at once (`startForRows`): while it waits, the same action on the same rows asked again
// adds nothing, and every screen showing one of those rows shows it waiting (`rowsWait`, `waitsForRows`). It runs
// away from the window, so no number of rows stalls it.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "Records/Models.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

// The kinds of write the detail makes, one of each per transaction at a time.
enum class DetailWrite { filing, approval, note, assignment, importedAssignment, removeOrRestore, backToAutomatic, keep };

// What waits for one transaction, with the values being written where the detail shows them in its fields.
struct WaitingWrites {
    struct Filing {
        QString merchantName;
        TransactionKind kind = TransactionKind::expense;
        std::optional<UUID> categoryID;
        bool remember = false;
    };
    std::optional<Filing> filing;
    // "Approve", with the state of "Remember for similar transactions" it was pressed with.
    std::optional<bool> approval;
    std::optional<QString> note;
    // The person, household or "unassigned" picked.
    std::optional<SpendingAssignment> assignment;
    bool importedAssignment = false;
    bool removeOrRestore = false;
    bool backToAutomatic = false;
    // "Looks Right".
    bool keep = false;

    bool waits(DetailWrite write) const;
    bool empty() const;
};

class DetailWrites : public QObject {
    Q_OBJECT

public:
    // The runtime's own, made on first use as its child.
    static DetailWrites& of(LedgerRuntime& runtime);

    // What waits for `id` (nothing waits when empty).
    const WaitingWrites& waiting(const UUID& id) const;
    bool waits(const UUID& id, DetailWrite write) const { return waiting(id).waits(write); }

    // Queues `edit` as the transaction's write of this kind, `hold` filling in the values it writes; does nothing
    // and returns false while one of the kind waits. `done` (optional) learns the outcome after the details did.
    bool start(const UUID& id, DetailWrite write, const std::function<void(WaitingWrites&)>& hold, LedgerEdit edit,
               std::function<void(bool saved)> done = {});

    // Queues `edit`, a change of the list's actions named `action` (the item and its value: "assign|<person>",
    // "transfer") of the kind `write` for every transaction of `ids`, away from the window; does nothing and returns
    // false while the same action on the same transactions waits. `done` (optional) learns the outcome.
    bool startForRows(std::vector<UUID> ids, DetailWrite write, const QString& action, LedgerEdit edit,
                      std::function<void(bool saved)> done = {});
    // The same over ids held elsewhere too: sorted and each once, they are kept as they are, not copied.
    bool startForRows(std::shared_ptr<const std::vector<UUID>> ids, DetailWrite write, const QString& action,
                      LedgerEdit edit, std::function<void(bool saved)> done = {});
    // Whether a change of the list's actions of this kind waits that writes `id`.
    bool waitsForRows(const UUID& id, DetailWrite write) const;
    // Whether any change waits that writes one of `ids`, sorted (the list's, or the detail's of one of them).
    bool rowsWait(const std::vector<UUID>& sortedIDs) const;

    // The key of a change of transactions, for the error bar: the kind of change and the transactions, the same
    // whichever screen asks for it and whatever their number or order.
    static QString key(DetailWrite write, const std::vector<UUID>& ids);
    static QString key(const UUID& id, DetailWrite write) { return key(write, std::vector<UUID>{id}); }

signals:
    // A write of the transaction began to wait.
    void started(const mossbridge::UUID& id, mossbridge::DetailWrite write);
    // Its outcome came; the values it held are no longer in `waiting` (they are in `held`).
    void answered(const mossbridge::UUID& id, mossbridge::DetailWrite write, bool saved,
                  const mossbridge::WaitingWrites& held);
    // A change of the list's actions began to wait, or its outcome came (it no longer waits then).
    void rowsStarted();
    void rowsAnswered(bool saved);

private:
    struct RowsWrite {
        DetailWrite write;
        QString action;
        std::shared_ptr<const std::vector<UUID>> ids;  // sorted, each once
    };
    explicit DetailWrites(LedgerRuntime& runtime);
    void finish(const UUID& id, DetailWrite write, bool saved);

    LedgerRuntime& runtime_;
    std::map<UUID, WaitingWrites> waiting_;
    std::list<RowsWrite> rows_;
};

}  // namespace mossbridge

Q_DECLARE_METATYPE(mossbridge::DetailWrite)
