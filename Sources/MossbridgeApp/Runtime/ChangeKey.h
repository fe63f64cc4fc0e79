#pragma once

// Which change an edit is: the screens that show a change waiting find it by its key, and a retry (an edit with the
// key of a refused one) makes the records the refused try would have made. When a refusal leaves the error bar is not
// decided here: the runtime reads it from the change itself (Runtime/RefusedChange.h).
//
// What a key keeps true:
//  1. It names the kind of change and the records it changes: the same change of the same records has the same key
//     whichever screen asks for it, and in whatever order the records are given.
//  2. It names every record, whatever their number: a change of thousands of transactions is named by its count and
//     a digest of their ids, and a change of other rows has another key.
//  3. It is never empty.
//  4. Where one record holds several things the user sets apart (an account's answers to report notes, each setting
//     of the settings record, each payment service of the list), it also names which one.

#include <vector>

#include <QString>

#include "Ledger/LedgerDelta.h"
#include "Records/DataNote.h"
#include "Values/UUID.h"

namespace mossbridge {

// `change` names the kind of change ("category", "rule deletion"); the records are those it changes.
QString changeKey(const QString& change, RecordKind kind, std::vector<RecordID> ids);
QString changeKey(const QString& change, RecordKind kind, const std::vector<UUID>& ids);
QString changeKey(const QString& change, RecordKind kind, const UUID& id);
// The records a delta marks, changed and removed, undo records left out: for a change that has no narrower name.
QString changeKey(const QString& change, const LedgerDelta& delta);

// The key of a change that sets each of `parts` (keys of the above), in whatever order and with repeats.
QString changeKeyOfParts(std::vector<QString> parts);

// One setting of the settings record ("time zone", "report currency", "savings goal").
QString settingKey(const QString& setting);
// Answers to report notes: each answer names its account and what it marks (up to date, history start, rarely
// used), or the note it hides, whatever date it carries: a later answer of the same kind for the same account
// marks it again.
QString reportNotesKey(const std::vector<DataNote::Acknowledgement>& answers);

}  // namespace mossbridge
