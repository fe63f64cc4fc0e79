/*
 * Reduces a saved delta to its changed and deleted ids and answers queries from them. A null
 * delta_ stands for everything, so touches() then answers true while removed() answers false.
 */
#include "Runtime/LedgerChange.h"

namespace mossbridge {

LedgerChange LedgerChange::of(const LedgerDelta& delta) {
    std::size_t marks = 0;
    for (const auto& [kind, ids] : delta.changed) marks += ids.size();
    for (const auto& [kind, ids] : delta.deleted) marks += ids.size();
    // Changed and deleted ids count together over all kinds: 4096 marks are kept, 4097 become
    // everything().
    if (marks > kMostMarks) return everything();
    LedgerChange change;
    // Only the two mark maps are copied, so the shared value doesn't hold on to the rest of the
    // delta.
    LedgerDelta marksOnly;
    marksOnly.changed = delta.changed;
    marksOnly.deleted = delta.deleted;
    change.delta_ = std::make_shared<const LedgerDelta>(std::move(marksOnly));
    return change;
}

bool LedgerChange::touches(RecordKind kind) const {
    if (!delta_) return true;
    return delta_->changedCount(kind) > 0 || delta_->deletedCount(kind) > 0;
}

// An empty list gives false, even for everything().
bool LedgerChange::touchesAny(std::initializer_list<RecordKind> kinds) const {
    for (RecordKind kind : kinds) {
        if (touches(kind)) return true;
    }
    return false;
}

bool LedgerChange::touches(RecordKind kind, const UUID& id) const {
    if (!delta_) return true;
    return delta_->isChanged(kind, id) || delta_->isDeleted(kind, id);
}

bool LedgerChange::touches(RecordKind kind, std::string_view id) const {
    if (!delta_) return true;
    return delta_->isChanged(kind, id) || delta_->isDeleted(kind, id);
}

bool LedgerChange::removed(RecordKind kind, const UUID& id) const {
    return delta_ && delta_->isDeleted(kind, id);
}

}  // namespace mossbridge
