#pragma once

// The transactions one undo step puts back, each as it was when the step began.
//
// Undo writes a step's before-images in order, so a second image of one transaction would win over the first and
// bring back a state from the middle of the step (removing both sides of a transfer pair would come back with the
// pair broken). Taking every image from a copy of the map made before the step's first write, and each id once,
// keeps the step's images equal to the ledger as it was.

#include <unordered_set>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge {

class BeforeImages {
public:
    // `original` is the ledger's map before the step writes anything; the copy shares its storage.
    explicit BeforeImages(const TransactionMap& original) : original_(original) {}

    // The transaction as it was, once; nothing for an id that was not in the ledger.
    void add(const UUID& id);
    // Every transaction the delta marks changed (a pairing run can reach transactions the step never named).
    void addChanged(const LedgerDelta& delta);

    bool empty() const { return images_.empty(); }
    std::vector<LedgerTransaction> take() { return std::move(images_); }

private:
    TransactionMap original_;
    std::vector<LedgerTransaction> images_;
    std::unordered_set<UUID> seen_;
};

}  // namespace mossbridge
