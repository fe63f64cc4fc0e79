/*
 * Keeps account of transaction writes handed to the runtime and not yet answered, so that callers
 * can ask what is pending and the same write is not sent twice. Writes to one transaction are held
 * by its id in waiting_; writes to a set of rows are entries in rows_. Both ways follow one path:
 * refuse a repeat, record the write, signal it, and pass the edit to the runtime. When the outcome
 * comes, the record is removed, the answer is signalled, and the caller's done runs last.
 */
#include "Transactions/DetailWrites.h"

#include <algorithm>
#include <functional>

#include <QPointer>

#include "Runtime/ChangeKey.h"

namespace mossbridge {

namespace {

// The name becomes part of the change key, so two kinds must not share one. A new kind needs a
// case here, in waits and in finish, and its field in empty.
const char* name(DetailWrite write) {
    switch (write) {
        case DetailWrite::filing: return "filing";
        case DetailWrite::approval: return "approval";
        case DetailWrite::note: return "note";
        case DetailWrite::assignment: return "assignment";
        case DetailWrite::importedAssignment: return "imported-assignment";
        case DetailWrite::removeOrRestore: return "remove-or-restore";
        case DetailWrite::backToAutomatic: return "back-to-automatic";
        case DetailWrite::keep: return "keep";
    }
    return "";
}

}  // namespace

// An optional waits as soon as it is set, whatever value it holds.
bool WaitingWrites::waits(DetailWrite write) const {
    switch (write) {
        case DetailWrite::filing: return filing.has_value();
        case DetailWrite::approval: return approval.has_value();
        case DetailWrite::note: return note.has_value();
        case DetailWrite::assignment: return assignment.has_value();
        case DetailWrite::importedAssignment: return importedAssignment;
        case DetailWrite::removeOrRestore: return removeOrRestore;
        case DetailWrite::backToAutomatic: return backToAutomatic;
        case DetailWrite::keep: return keep;
    }
    return false;
}

bool WaitingWrites::empty() const {
    // finish drops a transaction's entry on this answer, so a field left out here would let a
    // write still waiting be forgotten.
    return !filing && !approval && !note && !assignment && !importedAssignment && !removeOrRestore &&
           !backToAutomatic && !keep;
}

// The runtime is the parent, so it owns this object and deletes it. The object name is what of()
// searches for.
DetailWrites::DetailWrites(LedgerRuntime& runtime) : QObject(&runtime), runtime_(runtime) {
    setObjectName("detailWrites");
    qRegisterMetaType<DetailWrite>();
}

// The first call for a runtime creates the object and later calls find it, so all callers share
// one account of what waits.
DetailWrites& DetailWrites::of(LedgerRuntime& runtime) {
    if (auto* existing = runtime.findChild<DetailWrites*>("detailWrites", Qt::FindDirectChildrenOnly)) return *existing;
    return *new DetailWrites(runtime);
}

// An unknown id gives a shared empty value and adds no entry. The reference to a real entry ends
// when finish erases it, so copy what must outlast the answer.
const WaitingWrites& DetailWrites::waiting(const UUID& id) const {
    static const WaitingWrites kNothing;
    const auto found = waiting_.find(id);
    return found == waiting_.end() ? kNothing : found->second;
}

QString DetailWrites::key(DetailWrite write, const std::vector<UUID>& ids) {
    return changeKey(QString::fromLatin1(name(write)), RecordKind::transaction, ids);
}

namespace {

// Sorting brings equal ids together, which unique needs: c, a, c becomes a, c, c and then a, c.
// The binary searches, meet and the comparison of whole lists rely on this form.
std::vector<UUID> sortedOnce(std::vector<UUID> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Whether two sorted lists share an id, in one pass over both.
bool meet(const std::vector<UUID>& a, const std::vector<UUID>& b) {
    // The smaller side steps on, as it can't match anything later in the other list. For 1, 4, 9
    // and 2, 4: 1 is passed, then 2, and 4 meets 4. If either list is empty the answer is false.
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

bool DetailWrites::startForRows(std::vector<UUID> ids, DetailWrite write, const QString& action, LedgerEdit edit,
                                std::function<void(bool saved)> done) {
    return startForRows(std::make_shared<const std::vector<UUID>>(sortedOnce(std::move(ids))), write, action,
                        std::move(edit), std::move(done));
}

bool DetailWrites::startForRows(std::shared_ptr<const std::vector<UUID>> ids, DetailWrite write,
                                const QString& action, LedgerEdit edit, std::function<void(bool saved)> done) {
    // Strictly rising is sorted and each once.
    if (!std::is_sorted(ids->begin(), ids->end(), std::less_equal<UUID>())) {
        // A list such as a, b, b fails the check because of the equal pair. The caller's list is
        // left as it is and a new one takes its place.
        ids = std::make_shared<const std::vector<UUID>>(sortedOnce(*ids));
    }
    // A repeat has the same kind, action and ids. A list that merely overlaps is let through. On
    // false nothing was recorded and done is not called.
    for (const RowsWrite& waiting : rows_) {
        if (waiting.write == write && waiting.action == action && *waiting.ids == *ids) return false;
    }
    // The key must be made before the ids are moved into the entry below. A key set by the caller
    // is kept.
    if (edit.key.isEmpty()) edit.key = key(write, *ids);
    edit.away = true;
    // The outcome erases through this iterator, so rows_ must be a container whose iterators
    // survive other inserts and erasures. The entry is in place before the signal, so a listener
    // that asks already finds it waiting.
    const auto mine = rows_.insert(rows_.end(), RowsWrite{write, action, std::move(ids)});
    emit rowsStarted();
    // The entry stays where it is until its own outcome takes it away (a list keeps it in place meanwhile).
    QPointer<DetailWrites> self(this);
    runtime_.edit(std::move(edit), nullptr, [self, mine, done = std::move(done)](bool saved) {
        if (self) {
            // Erased before the signal, so listeners no longer see this write as waiting.
            self->rows_.erase(mine);
            emit self->rowsAnswered(saved);
        }
        if (done) done(saved);
    });
    return true;
}

bool DetailWrites::waitsForRows(const UUID& id, DetailWrite write) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const RowsWrite& waiting) {
        return waiting.write == write && std::binary_search(waiting.ids->begin(), waiting.ids->end(), id);
    });
}

// The ids passed in must be in rising order. A write of any kind counts, whether started for one
// transaction or for rows.
bool DetailWrites::rowsWait(const std::vector<UUID>& sorted) const {
    for (const auto& [id, writes] : waiting_) {
        if (std::binary_search(sorted.begin(), sorted.end(), id)) return true;
    }
    return std::any_of(rows_.begin(), rows_.end(), [&](const RowsWrite& waiting) { return meet(*waiting.ids, sorted); });
}

bool DetailWrites::start(const UUID& id, DetailWrite write, const std::function<void(WaitingWrites&)>& hold,
                         LedgerEdit edit, std::function<void(bool saved)> done) {
    // Just the same kind is refused: a note can start while a filing of the same transaction
    // waits.
    if (waits(id, write)) return false;
    // hold must set the field that belongs to this kind, since that is the field waits reads and
    // finish clears.
    hold(waiting_[id]);
    emit started(id, write);
    if (edit.key.isEmpty()) edit.key = key(id, write);
    // The outcome comes once, after the runtime took in the write (a saved one has replaced the detail by then);
    // this object lives as long as the runtime, which answers every edit before it goes.
    QPointer<DetailWrites> self(this);
    runtime_.edit(std::move(edit), nullptr, [self, id, write, done = std::move(done)](bool saved) {
        if (self) self->finish(id, write, saved);
        if (done) done(saved);
    });
    return true;
}

void DetailWrites::finish(const UUID& id, DetailWrite write, bool saved) {
    const auto found = waiting_.find(id);
    if (found == waiting_.end()) return;
    // A copy from before the clearing, so that listeners still get the value that was written,
    // along with whatever else waited.
    const WaitingWrites held = found->second;
    WaitingWrites& left = found->second;
    switch (write) {
        case DetailWrite::filing: left.filing.reset(); break;
        case DetailWrite::approval: left.approval.reset(); break;
        case DetailWrite::note: left.note.reset(); break;
        case DetailWrite::assignment: left.assignment.reset(); break;
        case DetailWrite::importedAssignment: left.importedAssignment = false; break;
        case DetailWrite::removeOrRestore: left.removeOrRestore = false; break;
        case DetailWrite::backToAutomatic: left.backToAutomatic = false; break;
        case DetailWrite::keep: left.keep = false; break;
    }
    // If a note and a filing wait and the note is answered, the entry stays for the filing; the
    // filing's answer then removes it. This comes before the signal, so waiting() already gives
    // the new state to listeners.
    if (left.empty()) waiting_.erase(found);
    emit answered(id, write, saved, held);
}

}  // namespace mossbridge
