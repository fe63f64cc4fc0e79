#pragma once

// The merchant a stored suggestion names, kept its own when the merchant's name changes.
//
// A suggestion names its merchant by name, as the model or the matcher gave it, and its "Approve" finds the merchant
// by that name. So a merchant renamed, merged into another or given its earlier name back by an undo would leave the
// suggestions naming it with a name no merchant bears: every screen would still draw the old name, and approving
// would make a merchant of it again (and, remembered, teach it the bank text the user had given the other).
//
// What following keeps true:
//  1. A suggestion names the merchant its name finds the way filing finds it: the name trimmed of spaces, looked up
//     without regard to case, the bearer whose id text sorts first among several (`Ledger::merchantNamed`).
//  2. A merchant noted before it lost its name: each suggestion that named it takes the name it bears now, or the
//     name of the merchant it was merged into. Nothing else of the suggestion or of its transaction changes (but the
//     words of 4), and a suggestion whose name finds another merchant, or none, keeps its name.
//  3. Every transaction whose suggestion is rewritten is marked changed in the delta; with nothing noted, following
//     reads nothing.
//  4. The matcher's words that name the merchant as one the bank text looks like (the suggestion's reason, the row's
//     evidence) take the name along; other words are left as they were written.

#include <string>
#include <unordered_map>

#include "Ledger/Ledger.h"

namespace mossbridge {

class SuggestedMerchants {
public:
    // Before the merchant `id` loses the name it bears in `ledger`: notes the name, when the suggestions naming it
    // find this merchant. The first note of a name holds.
    void note(const Ledger& ledger, const UUID& id);
    bool empty() const { return noted_.empty(); }
    // After the renames, merges or undo: each suggestion naming a noted name names its merchant as it is now.
    void follow(Ledger& ledger, LedgerDelta& delta) const;

private:
    // The caseless key of each noted name, with the merchant that bore it.
    std::unordered_map<std::string, UUID> noted_;
};

}  // namespace mossbridge
