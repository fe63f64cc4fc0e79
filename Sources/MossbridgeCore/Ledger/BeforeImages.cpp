/*
 * Collects a step's before-images from the map copy, whether ids come singly or through a delta's
 * transaction entries.
 */
#include "Ledger/BeforeImages.h"

namespace mossbridge {

void BeforeImages::add(const UUID& id) {
    if (seen_.count(id) > 0) return;
    const LedgerTransaction* was = original_.find(id);
    if (was == nullptr) return;
    // Marked after the lookup, so an unknown id leaves no trace.
    seen_.insert(id);
    images_.push_back(*was);
}

void BeforeImages::addChanged(const LedgerDelta& delta) {
    auto changed = delta.changed.find(RecordKind::transaction);
    if (changed == delta.changed.end()) return;
    for (const RecordID& id : changed->second) {
        if (id.isUUID()) add(id.uuid());
    }
}

}  // namespace mossbridge
