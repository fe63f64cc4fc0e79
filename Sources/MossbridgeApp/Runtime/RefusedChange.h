#pragma once

// What a change the data file refused would have made of the ledger, kept beside the ledger as saved.
//
// A refused change is kept with its body and the ids and times its body drew, so that it can be made again over any
// copy of the ledger and make the same records. Beside it the runtime keeps its other ledger: the ledger as it would
// be had the change been saved when it was refused and every save since been made after it. What a refusal keeps
// true:
//  1. Its other ledger is the refused change made on the ledger it was refused on, then each later saved change made
//     on it in turn, with the ids and times that change drew when it was saved (an undo takes back the same step, and
//     of each record only the fields that step changed where the other ledger made it, so that what the refused
//     change set on the same records stays: Ledger/UndoStep.h; where a field holds a third value the undo throws
//     there, and the refusal is `stuck`).
//     An undo of a step the other ledger recorded itself takes it back there as that ledger's own undo would.
//     Nothing is copied that a change does not write: the two ledgers share every record neither touched.
//  2. `differing` holds exactly the records where the other ledger and the ledger as saved differ as the user sees them
//     (`asSeen`: what a screen shows of a record, never an id, the moment a button was pressed, or the order of what
//     is shown as a set), and `rowsAlike` whether the rows among them are alike as a multiset, whatever their ids (the
//     same bank line brought in by another file is the same row). A save checks again only the records it touched in
//     either, and the rows under what it touched: a decision costs what the changes touched, not what the ledger
//     holds.
//  3. Nothing of the change is lost exactly when `differing` is empty or holds only rows alike as a multiset; a later save that can't be made on the other
//     ledger (it throws there, or its body can't be made again) leaves the refusal `stuck`: it is named until the user
//     dismisses it.
//  4. A later change refused in its turn is made on no other ledger.
//  5. A change is the retry of a refused one only when it sets what the refused one sets (`setsAlike`): only then
//     does it draw the ids and times that one drew.
//  6. Deciding reads only the ledgers and the changes it is handed, so it runs on whichever thread the write ran on;
//     what it hands back shares the ledgers it was given and copies nothing the window would have to free.

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Values/ChangeScript.h"

namespace mossbridge {

// One record as a decision keeps it: its kind and what names it (its id; a merchant's or a category's name folded for
// case; an account's name and kind; a budget's category). Rows are kept by id, but told apart only by what they show (see
// `OtherLedger::rowsAlike`), and what a record names (a category, a merchant, an account, a person, a paired row) is
// told by what the screens show of it, never by its id.
struct RecordView {
    RecordKind kind = RecordKind::settings;
    RecordID key = RecordID(UUID{});

    friend bool operator==(const RecordView& a, const RecordView& b) { return a.kind == b.kind && a.key == b.key; }
    friend bool operator<(const RecordView& a, const RecordView& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.key < b.key;
    }
};
using RecordViews = std::set<RecordView>;

// The records as the user sees them that `delta` touched in `before` or `after` (the ledgers around it).
RecordViews touchedViews(const Ledger& before, const Ledger& after, const LedgerDelta& delta);
// The record (or the records the user knows by one name) as the user sees it in `ledger`: texts equal in two ledgers
// exactly where the user sees the same; none where nothing shows (absent, the undo log, an import's own record).
std::optional<std::string> asSeen(const Ledger& ledger, const RecordView& view);
// Whether the user sees the record the same in both ledgers (absent in both counts as the same): `asSeen` alike.
bool sameView(const Ledger& a, const Ledger& b, const RecordView& view);

// A change as a decision makes it again: its body and the ids and times it drew the first time.
struct ReplayableChange {
    std::function<LedgerDelta(Ledger&)> body;
    ChangeScript ids;
    // Made again, it costs more than the window can give (a change written away from it): the writes that decide it
    // are made away from the window too.
    bool large = false;

    // Runs the body over `ledger` with the ids and times it drew before, as a replay (`replayingChange`), the undo
    // steps of the first ledger standing for those of `ledger` as `steps` says, and returns what it changed; throws
    // what the body throws.
    LedgerDelta makeOn(Ledger& ledger, const std::map<UUID, UUID>& steps = {},
                       const std::set<UUID>& madeHere = {}) const;
};

// The ledger as it would be had a refused change been saved, and where it differs from the ledger as saved.
struct OtherLedger {
    Ledger ledger;
    RecordViews differing;
    // `differing` holds only rows, and they are the same rows as the user sees them, borne under other ids.
    bool rowsAlike = true;
    // A save since could not be made on it: what it would hold is unknown, so the refusal stays named.
    bool stuck = false;
    // The undo steps saves recorded in the ledger as saved, and those the same saves recorded here under other ids.
    std::map<UUID, UUID> steps;
    // The undo steps this ledger recorded itself (the refused change's, and those of the saves made on it since), by
    // their ids here: an undo takes them back as this ledger made them (Ledger/UndoStep.h).
    std::set<UUID> madeHere;

    bool losesNothing() const { return !stuck && (differing.empty() || rowsAlike); }
};

// A refused change and its other ledger.
struct Refusal {
    std::shared_ptr<const ReplayableChange> change;
    std::shared_ptr<const OtherLedger> other;
};

// The other ledger of a change refused over `before`, which made `after` with `delta`.
std::shared_ptr<const OtherLedger> otherLedgerOf(const Ledger& before, const Ledger& after, const LedgerDelta& delta);

// The other ledger once the save `saved` (null when its body can't be made again) turned `before` into `after` with
// `delta`: the save made on it, and the records either touched checked again. Hands `other` back when nothing of it
// changes (a stuck one, or one the save can't follow, which it marks stuck).
std::shared_ptr<const OtherLedger> afterSave(const std::shared_ptr<const OtherLedger>& other, const Ledger& before,
                                             const Ledger& after, const LedgerDelta& delta,
                                             const ReplayableChange* saved);

// Whether `made`, which a change made of `before` with `delta` drawing the ids and times `drawn` (the try's, and any
// drawn beyond them), is what the refused change `tried` makes of `before` made again there with `drawn`: the same
// records deleted, and every record either wrote written the same (a record one wrote as it already stood is no
// difference). A change that sets what a refused one would set is its retry; one that sets anything else (another
// input: "Remember" off where it teaches something, another merchant typed) is another change, whatever screen or key
// it shares. False when `tried` can't be made there.
bool setsAlike(const ReplayableChange& tried, const Ledger& before, const Ledger& made, const LedgerDelta& delta,
               const ChangeScript& drawn);

}  // namespace mossbridge
