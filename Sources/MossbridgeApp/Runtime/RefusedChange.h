#pragma once

// What a change the data file refused would still set, and whether the saves made since have made up for it.
//
// A refused change is kept with its body and the ids its body drew, so that it can be made again over any copy of the
// ledger and make the same records. What it sets is named field by field of the stored records: each top-level field
// of a record as the data file writes it, each member of a list whose members are chosen one by one (the payment
// services: "paymentServices/venmo"), and the record's being there at all (the undo log is left out: it is how a
// change is taken back, not what it sets). What a decision keeps true:
//  1. A refused change's `unsaved` fields are those where the change, made on the ledger it was refused on, differs
//     from that ledger.
//  2. After a save, every field leaves `unsaved` when the change made now, on the ledger as saved, would change nothing
//     (all it sets is stored: a retry, a later save of more rows or of the rows one by one); a field leaves it when the
//     change made now would change that field's record only elsewhere, or when the save, had the change been saved just
//     before it, leaves that field just as it left it (the user's later choice stands in its place: another currency,
//     a category over a transfer mark). Nothing else takes a field away: a change that would now set a record it did
//     not name when it was refused (a layout made anew under another id) keeps all it names.
//  3. A field stays when a run throws or the save can't be made again: a decision errs on the side of naming.
//  4. The same holds for a later change refused in its turn, as if it had been saved: a change refused twice is named
//     once.
//  5. A decision reads only the ledgers and the changes it is handed, so it runs on whichever thread the write ran on.

#include <compare>
#include <memory>
#include <set>
#include <string>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Values/UUID.h"

namespace mossbridge {

// One field of one stored record, or one member of a list of choices; an empty `name` stands for the record's being
// there.
struct RecordField {
    RecordKind kind = RecordKind::settings;
    std::string id;
    std::string name;

    friend auto operator<=>(const RecordField&, const RecordField&) = default;
    friend bool operator==(const RecordField&, const RecordField&) = default;
};
using RecordFields = std::set<RecordField>;

// The fields of the records `delta` names, the undo log left out, where `before` and `after` differ.
RecordFields changedFields(const Ledger& before, const Ledger& after, const LedgerDelta& delta);
// Those of `fields` where `a` and `b` differ.
RecordFields differingFields(const Ledger& a, const Ledger& b, const RecordFields& fields);

// A change as a decision makes it again: its body and the ids it drew the first time.
struct ReplayableChange {
    std::function<LedgerDelta(Ledger&)> body;
    UUIDScript ids;
    // Made again, it costs more than the window can give (a change written away from it): the writes that decide it
    // are made away from the window too.
    bool large = false;

    // Runs the body over `ledger` with the ids it drew before and returns what it changed; throws what the body
    // throws.
    LedgerDelta makeOn(Ledger& ledger) const;
};

// A refused change with the fields it still sets, and those it set when it was refused (the records it names).
struct RefusedFields {
    std::shared_ptr<const ReplayableChange> change;
    RecordFields unsaved;
    RecordFields named;
};

// What of `refused` stays unsaved once `later` (made again when given; null when it can't be) turned `before` into
// `after`. `later` is a save, or a change refused after it (then `after` is what it would have made).
RecordFields stillUnsaved(const RefusedFields& refused, const Ledger& before, const Ledger& after,
                          const ReplayableChange* later);

}  // namespace mossbridge
