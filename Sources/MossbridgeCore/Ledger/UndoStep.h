#pragma once

// Taking back one step of the undo log wherever it lies (the window's undo takes back the newest; a ledger that holds
// another step above it takes back the same one).
//
// What taking a step back keeps true:
//  1. `undoChange` puts back every record of the step whole, as the step found it (the ledger it was recorded in).
//  2. `undoChangeElsewhere` takes the step back from another ledger, where other changes may have set the same
//     records since the step was recorded there. It takes back what the step changed where this ledger made it:
//      a. A step this ledger holds as the first one does (recorded before the two ledgers parted, or made alike in
//         both: the same records found, the same ones made) changed what `StepImages` say (each record as the step
//         found it and as the step left it, in the ledger the step was first taken back from): only those fields
//         are put back, each as the step's own image in this ledger has it; every other field keeps what this
//         ledger holds (what a change made here since set on the same records stays). A row's merchant is
//         compared by the merchant's name (the same new merchant may bear another id here). A record the images do
//         not name comes back whole, as `undoChange` puts it back. A field the step changed that here holds
//         neither what the step found nor what it left can't be told apart from another change's: it throws
//         `UndoOverlap` and changes nothing.
//      b. A step this ledger made otherwise (it found other records, or made others: a filing that found the
//         merchant here missing and made it) changed here what its own images in this ledger say (the step's image
//         here, and the record as this ledger holds it when the step is taken back), not what the same step changed
//         in the first ledger: each of its records gets back every field the step changed here, which puts it back
//         as the step found it here.
//      c. A step this ledger recorded itself after it parted from the first (the change made on it, or a save made
//         on it since: `ChangeScript::madeHere`) is its own, whatever it holds alike: it wrote here what it wrote here
//         (a row's evidence naming its merchant by the name it bore here), so it is taken back as `undoChange` takes
//         it back, every record as the step found it here.
//     Nothing of this is stored: what tells a and b apart is read from the two ledgers' steps, so a step of a file
//     of any version is taken back alike.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "Ledger/Ledger.h"

namespace mossbridge {

// Reverts the step with this id as `Ledger::undoLastChange` reverts the newest; absent when the log holds no such
// step.
std::optional<LedgerDelta> undoChange(Ledger& ledger, const UUID& stepID);

// What one undo step changed, read from the ledger it is taken back from just before it is: each record the step
// puts back, as the step found it (`before`) and as that ledger holds it then (`after`; absent when it holds none).
struct StepImages {
    template <class Record>
    struct Images {
        Record before;
        std::optional<Record> after;
    };
    std::vector<Images<LedgerTransaction>> transactions;
    std::vector<Images<Merchant>> merchants;
    std::vector<Images<AIFiling>> aiFilings;
    // The name of each merchant the transactions' images point to, in that ledger. A row's merchant is told by its
    // name from one ledger to another: a change made again over other records (a refused import's rows among them)
    // may hand the same new merchants their ids in another order.
    std::unordered_map<UUID, std::string> merchantNames;
    // The step as that ledger holds it: another ledger that holds it otherwise made it otherwise (see 2b above).
    // Absent, every ledger is taken to hold it alike.
    std::shared_ptr<const ChangeSet> step;
};

// The images of the step with this id in `ledger`; absent when the log holds no such step.
std::optional<StepImages> stepImages(const Ledger& ledger, const UUID& stepID);

// A field the step changed holds, in the ledger it is taken back from, a value of another change.
struct UndoOverlap : std::runtime_error {
    UndoOverlap() : std::runtime_error("The undo step's records were changed since in the same fields.") {}
};

// Reverts the step with this id as `undoChange` does, except that each record of the step that is there gets back
// only the fields the step changed where this ledger made it: those `images` say, or, for a step this ledger holds
// otherwise than `images.step`, those its own images here say (see 2 above); absent when the log holds no such
// step. Throws `UndoOverlap`, the ledger as it was, when that can't be told.
std::optional<LedgerDelta> undoChangeElsewhere(Ledger& ledger, const UUID& stepID, const StepImages& images);

}  // namespace mossbridge
