#pragma once

// A filing as a button showed it when it was pressed, and the change that makes exactly that.
//
// "Approve" of a suggestion and "Looks Right" of the model's filing act on what is on screen, and their change waits
// its turn behind the writes asked for before it, which may replace what they acted on (the model's answer stored
// over a suggestion, a model run filing the rows, a rule filing them again). Every such button takes this one way:
//  1. The press carries what its control showed, read when it was pressed: for each row, the merchant's name, the
//     kind and the category on screen. A category the ledger did not hold then was shown as the kind, and is carried
//     so. A merchant and a category are carried as the records shown, so a rename meanwhile keeps them (a filing
//     shown on a row carries its merchant record; a suggestion only names one).
//  2. Its change files each row exactly as carried, as the user's own filing, whatever the row holds at its turn
//     (another suggestion, none, a filing of the model's); "Remember" teaches the merchant carried.
//  3. What was shown that can no longer be made refuses the whole press with a sentence that says so (a row gone from
//     the ledger, the category shown deleted): nothing is filed that the user did not see.
//  4. The change reads only what it carries and the ledger, so made again over another copy of the ledger (a refusal
//     decided) it makes the same filing.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"

namespace mossbridge {

struct ShownFiling {
    std::optional<std::string> merchantName;
    // The merchant record shown under that name, when the filing shown is a row's: filed under its name at the
    // change's turn, while it is still there.
    std::optional<UUID> merchantID;
    TransactionKind kind = TransactionKind::unknown;
    // Only a category the ledger held when it was shown.
    std::optional<UUID> categoryID;
    // Its name as shown, for the sentence of a refusal.
    std::string categoryName;

    // A suggestion as the screens show it over `ledger`.
    static ShownFiling ofSuggestion(const Suggestion& suggestion, const Ledger& ledger);
    // A row's filing as the screens show it over `ledger`.
    static ShownFiling ofRow(const LedgerTransaction& row, const Ledger& ledger);

    friend bool operator==(const ShownFiling&, const ShownFiling&) = default;
};

// The rows a press acts on, each with the filing shown for it.
using ShownFilings = std::vector<std::pair<UUID, ShownFiling>>;
// The rows `ids` with their filings as the screens show them over `ledger` (a row it does not hold shows nothing).
ShownFilings shownFilingsOf(const Ledger& ledger, const std::vector<UUID>& ids);

// "Approve": each row filed as its suggestion was shown, with "Remember" as the switch was; one step "Approve
// suggestion" for each filing shown. `what` names the change in the sentence of a refusal, as its edit names it.
LedgerDelta approveAsShown(Ledger& ledger, const ShownFilings& shown, bool remember, const QString& what, Date now);
// "Looks Right": each row kept as the model's filing was shown, as the user's own, teaching its merchant; one step
// "Keep … filing" for each filing shown.
LedgerDelta keepAsShown(Ledger& ledger, const ShownFilings& shown, const QString& what, Date now);

}  // namespace mossbridge
