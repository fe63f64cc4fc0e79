#pragma once

// The merchant a stored suggestion or a model's filing names, kept its own when the merchant's name changes.
//
// A suggestion names its merchant by name, as the model or the matcher gave it, and its "Approve" finds the merchant
// by that name; a model's filing (`AIFiling`) likewise, and every re-filing of its bank text (a rule applied to the
// past, an import, another model run) finds the merchant by that name. So a merchant renamed, merged into another or
// given its earlier name back by an undo would leave the suggestions and filings naming it with a name no merchant
// bears: every screen would still draw the old name, and approving or re-filing would make a merchant of it again
// (and, remembered, teach it the bank text the user had given the other).
//
// What following keeps true:
//  1. A suggestion names the merchant its name finds the way filing finds it: the name trimmed of spaces, looked up
//     without regard to case, the bearer whose id text sorts first among several (`Ledger::merchantNamed`).
//  2. A merchant noted before it lost its name: each suggestion that named it takes the name it bears now, or the
//     name of the merchant it was merged into. Nothing else of the suggestion or of its transaction changes (but the
//     words of 4), and a suggestion whose name finds another merchant, or none, keeps its name.
//  3. Every transaction whose suggestion is rewritten is marked changed in the delta; with nothing noted, following
//     reads nothing.
//  4. A model's filing follows as a suggestion does, and so does each filing an undo step keeps to put back: undoing
//     a model run after the merge puts back a filing that names the merchant as it is now. Each filing and step
//     rewritten is marked changed.
//  5. A model's answer asked while the ledger stood otherwise lands on the merchant its name found then, as that
//     merchant is at the answer's turn (`nameNow`).
//  6. The matcher's words that name the merchant as one the bank text looks like (the suggestion's reason, the row's
//     evidence) take the name along; other words are left as they were written.

#include <optional>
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
    // After the renames, merges or undo: each suggestion and model filing naming a noted name names its merchant as
    // it is now.
    void follow(Ledger& ledger, LedgerDelta& delta) const;

    // A model's answer, asked over one ledger, lands in another: the user may have merged or renamed its merchant
    // while the model answered. `askedFor` notes the merchant the answer's `name` finds in the ledger it was asked
    // over (as filing finds it, `Ledger::merchantNamed`), with that merchant's name then; a name no merchant bore then
    // but one had borne before (`Ledger::merchantFormerlyNamed`) notes that one, under the answer's name, so that the
    // answer lands under the name it bears; none when no merchant bears or bore the name. `nameNow` is the name the answer lands under in `ledger`: the name that merchant bears there now, or
    // the name of the merchant it was merged into; the answer's own spelling while the merchant still bears the name
    // it bore when asked, when nothing was noted, and when the merchant is gone otherwise. Made again over another
    // copy of the ledger, where the merchant bears another id, the answer's name stands where a merchant bears it,
    // else the merchant the first landing found it merged into (ChangeScript's `found`).
    struct Asked {
        UUID id;
        std::string name;  // the merchant's name when asked
    };
    static std::optional<Asked> askedFor(const Ledger& asked, const std::optional<std::string>& name);
    static std::optional<std::string> nameNow(const Ledger& ledger, const std::optional<Asked>& asked,
                                              const std::optional<std::string>& name);

private:
    // The caseless key of each noted name, with the merchant that bore it.
    std::unordered_map<std::string, UUID> noted_;
};

}  // namespace mossbridge
