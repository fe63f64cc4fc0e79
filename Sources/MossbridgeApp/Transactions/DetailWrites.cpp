#include "Transactions/DetailWrites.h"

#include <QPointer>

namespace mossbridge {

namespace {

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
    return !filing && !approval && !note && !assignment && !importedAssignment && !removeOrRestore &&
           !backToAutomatic && !keep;
}

DetailWrites::DetailWrites(LedgerRuntime& runtime) : QObject(&runtime), runtime_(runtime) {
    setObjectName("detailWrites");
    qRegisterMetaType<DetailWrite>();
}

DetailWrites& DetailWrites::of(LedgerRuntime& runtime) {
    if (auto* existing = runtime.findChild<DetailWrites*>("detailWrites", Qt::FindDirectChildrenOnly)) return *existing;
    return *new DetailWrites(runtime);
}

const WaitingWrites& DetailWrites::waiting(const UUID& id) const {
    static const WaitingWrites kNothing;
    const auto found = waiting_.find(id);
    return found == waiting_.end() ? kNothing : found->second;
}

QString DetailWrites::key(const UUID& id, DetailWrite write) {
    return QString("detail|%1|%2").arg(QString::fromLatin1(name(write)), QString::fromStdString(id.text()));
}

bool DetailWrites::start(const UUID& id, DetailWrite write, const std::function<void(WaitingWrites&)>& hold,
                         LedgerEdit edit, std::function<void(bool saved)> done) {
    if (waits(id, write)) return false;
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
    if (left.empty()) waiting_.erase(found);
    emit answered(id, write, saved, held);
}

}  // namespace mossbridge
