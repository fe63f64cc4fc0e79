#pragma once

// What a change drew the first time it was made, so that it can be made again over another copy of the ledger and
// make the same records: the ids `UUID::random` handed it and the times it read as "now".
//
// What a script keeps true:
//  1. While in use on a thread, ids come from its `ids` (see UUIDScript) and times from its `times`: first the ones it
//     holds, in order, then fresh ones, which it keeps. A body reads every moment it writes into a record through
//     `scriptedNow`, never a time its screen captured before it ran.
//  2. Only the thread that put it in use is affected, and only until that use ends; uses nest, the innermost wins.
//  3. `replay` marks a run that makes the change again after its first run: a body leaves what it tells its caller
//     (a count, the outcome it read) only when `replayingChange()` is false.
//  4. Made again over another ledger, a change may draw its ids for other records (a merchant that is there already
//     draws none), so the undo step it records there may bear another id: `steps` tells, for a step of the ledger the
//     change was first made on, the step that stands for it in the ledger it is made on now (`scriptedStep`).
//  5. A record the change first found for a key it was handed, other than the record of that key (a merchant shown,
//     merged into another before the change's turn), is kept in `found`: made again over another ledger, where
//     neither that key nor its name finds a record, the change takes the one it found (`scriptedFound`).
//  6. `madeHere` holds the undo steps the ledger the change is made on now recorded itself, after it parted from the
//     first (by its ids there): an undo made again there takes such a step back as that ledger's own undo would
//     (`scriptedStepMadeHere`), not by what the step changed in the first ledger.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

struct ChangeScript {
    UUIDScript ids;
    // Seconds, as `Date` holds them.
    std::vector<double> times;
    bool replay = false;
    std::map<UUID, UUID> steps;
    std::map<UUID, UUID> found;
    std::set<UUID> madeHere;

    class Use {
    public:
        explicit Use(ChangeScript& script);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        UUIDScript::Use ids_;
        ChangeScript* outer_;
        std::size_t outerNext_;
    };
};

// "Now" as a change reads it, in seconds: while a script is in use on this thread, the next time it holds, else
// `current`, which the script then keeps; `current` when none is in use.
double scriptedNow(double current);
// The same for a `Date`: what a record keeps as the moment of a change (a correction's date) is read through here, so
// that the same button pressed again, as the retry of a refused press, makes the very record that press would have.
Date scriptedNow(Date current);
// True while the script in use on this thread makes a change again.
bool replayingChange();
// The undo step that stands for `stepID` in the ledger the change in use is made on (see `ChangeScript::steps`).
UUID scriptedStep(const UUID& stepID);
// Whether the ledger the change in use is made on recorded the step `stepID` (its id there) itself (see
// `ChangeScript::madeHere`); false without a script in use.
bool scriptedStepMadeHere(const UUID& stepID);
// Keeps, on the change's first run, the record it found for `key` (see `ChangeScript::found`); nothing on a replay or
// without a script in use.
void keepScriptedFound(const UUID& key, const UUID& record);
// The record the change in use found for `key` on its first run, if it kept one.
std::optional<UUID> scriptedFound(const UUID& key);

}  // namespace mossbridge
