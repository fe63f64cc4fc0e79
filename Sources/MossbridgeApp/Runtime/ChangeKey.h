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
//  4. Where one record holds several things the user sets apart (an account's answers to report notes, each setting
//     of the settings record, each payment service of the list), it also names which one: answering one note of an
//     account is another change than answering the next, and choosing the time zone another than the currency.
//  5. A change that sets several such things at once ("Mark All as Fine", "Select All") is named by each of them
//     (`changeKeyOfParts`): its failure goes once later saves have set each of them again, and a save that sets
//     only some of them leaves it named.
//
// So a save takes a failure away only when it set again everything the failed change would have set: the user's
// later choice then stands in its place.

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
// What a key names: each part of a key made by `changeKeyOfParts`, else the key itself.
std::vector<QString> changeKeyParts(const QString& key);

// One setting of the settings record ("time zone", "report currency", "savings goal").
QString settingKey(const QString& setting);
// Answers to report notes: each answer names its account and what it marks (up to date, history start, rarely
// used), or the note it hides, whatever date it carries: a later answer of the same kind for the same account
// marks it again.
QString reportNotesKey(const std::vector<DataNote::Acknowledgement>& answers);

}  // namespace mossbridge
