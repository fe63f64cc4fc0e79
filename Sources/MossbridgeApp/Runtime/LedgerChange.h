#pragma once

// What the last load or save of the runtime changed, for screens that update in place.
//
// A screen asks `touches` before doing any work on `ledgerChanged`, and updates only the rows whose record was
// written or removed. What a change keeps true:
//  1. `everything()` touches every kind and every id: a load, a restore, the demo fill and an undo are reported
//     so, and so is a save of more than `kMostMarks` records (an import), where a screen is better off reading
//     the ledger again than looking up thousands of ids.
//  2. Otherwise the change holds exactly the saved delta's marks, changed and deleted alike: a record the delta
//     does not name was not written by that save.
//  3. A change is a value: copying it shares the marks, so a queued slot keeps the change it was sent.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "Ledger/LedgerDelta.h"
#include "Values/UUID.h"

namespace mossbridge {

class LedgerChange {
public:
    static constexpr std::size_t kMostMarks = 4096;

    // A change of every record.
    static LedgerChange everything() { return LedgerChange(); }
    // The records a saved delta names (or everything, for a delta of more than `kMostMarks` marks).
    static LedgerChange of(const LedgerDelta& delta);

    bool isEverything() const { return !delta_; }
    // Whether any record of the kind was written or removed.
    bool touches(RecordKind kind) const;
    bool touchesAny(std::initializer_list<RecordKind> kinds) const;
    // Whether this one record was written or removed.
    bool touches(RecordKind kind, const UUID& id) const;
    bool touches(RecordKind kind, std::string_view id) const;
    // Whether the record was removed (never for everything: a screen reads the ledger then).
    bool removed(RecordKind kind, const UUID& id) const;
    // The marks; null for everything.
    const LedgerDelta* delta() const { return delta_.get(); }

private:
    LedgerChange() = default;
    std::shared_ptr<const LedgerDelta> delta_;
};

}  // namespace mossbridge
