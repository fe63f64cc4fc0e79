#pragma once

// Which change an edit is: the error bar names a failure under it until a change with the same key is saved, and
// the screens that show a change waiting find it by it.
//
// What a key keeps true:
//  1. It names the kind of change and the records it changes, and nothing else: the same change of the same records
//     has the same key whichever screen asks for it, and in whatever order the records are given.
//  2. It names every record, whatever their number: a change of thousands of transactions is named by its count and
//     a digest of their ids, so that saving it again takes its failure away, and a change of other rows does not.
//  3. It is never empty.

#include <vector>

#include <QString>

#include "Ledger/LedgerDelta.h"
#include "Values/UUID.h"

namespace mossbridge {

// `change` names the kind of change ("category", "rule deletion"); the records are those it changes.
QString changeKey(const QString& change, RecordKind kind, std::vector<RecordID> ids);
QString changeKey(const QString& change, RecordKind kind, const std::vector<UUID>& ids);
QString changeKey(const QString& change, RecordKind kind, const UUID& id);
// The records a delta marks, changed and removed, undo records left out: for a change that has no narrower name.
QString changeKey(const QString& change, const LedgerDelta& delta);

}  // namespace mossbridge
