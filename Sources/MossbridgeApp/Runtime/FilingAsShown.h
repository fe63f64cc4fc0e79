#pragma once

// A filing as a control showed it when it was pressed, and the change that makes exactly that.
//
// Every control that files rows acts on what is on screen, and its change waits its turn behind the writes asked for
// before it, which may replace what it showed (the model's answer stored over a suggestion, a model run filing the
// rows or its undo, a rule filing them again, a category deleted, a merchant renamed or merged into another), or land
// before the screen drew again. The list's "Set Spending Category", "Set Income Category" and "Mark as Transfer", the
// detail's "Save", "Approve" and "Looks Right", a Review card's "Approve" and "Save" (the "Change…" editor of a model's
// filing is such a card), and Review's "Looks Right" and "All Look Right" all take this one way:
//  1. The press carries what its control showed, read from what the screen drew, never from the ledger at the press:
//     for each row, the merchant, the kind and the category. A merchant and a category shown are carried as records
//     (their keys, with their names as shown for a refusal's sentence); a merchant name that no record bore when it
//     was shown (a suggestion's, one typed) is carried as a name. An editor's merchant field filled with a record's
//     name carries that record until the user edits the name; a name typed is the user's own. A category the ledger
//     did not hold when it was drawn was shown as the kind, and is carried so.
//  2. Its change files each row exactly as carried, as the user's own filing, whatever the row holds at its turn
//     (another suggestion, none, a filing of the model's or of a rule): a record renamed meanwhile is the same record,
//     a merchant merged into another is the one it went into (Ledger::merchantNow); "Remember" teaches the merchant
//     filed.
//  3. What was shown that can no longer be made refuses the whole press with a sentence that says so, and nothing
//     is filed or taught: a row gone from the ledger, the category shown deleted (also where its rows went to
//     another), the merchant of a row's filing shown gone otherwise than by a merge (a suggestion's merchant and an
//     editor's merchant field are names: that name is filed).
//  4. The change reads only what it carries and the ledger, so made again over another copy of the ledger (a refusal
//     decided) it makes the same filing there. A merchant a change made by name bears there the id that change drew
//     there: a merchant record shown that the copy does not hold is the record of the name shown; where none bears
//     that name there either (made there under another id and merged away), it is the record the change first found
//     it merged into (ChangeScript's `found`), as it is there now.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"

namespace mossbridge {

struct ShownFiling {
    // The merchant record shown, filed under whatever name it bears at the change's turn.
    std::optional<UUID> merchantID;
    // With a record: its name as shown. Without: the name shown, found or made by name at the change's turn; neither
    // leaves each row's merchant as it is.
    std::optional<std::string> merchantName;
    // The name is what was shown rather than the record (a suggestion's, an editor's field that held the record's
    // name): a record gone otherwise than by a merge is found or made again by that name rather than refusing the
    // press.
    bool nameIfGone = false;
    TransactionKind kind = TransactionKind::unknown;
    // Only a category the ledger held when it was shown.
    std::optional<UUID> categoryID;
    // Its name as shown, for the sentence of a refusal.
    std::string categoryName;

    // A suggestion as the screens show it over `ledger`, the ledger they drew it from: its merchant is the record
    // that bears the name there, if any.
    static ShownFiling ofSuggestion(const Suggestion& suggestion, const Ledger& ledger);
    // A row's filing as the screens show it over `ledger`.
    static ShownFiling ofRow(const LedgerTransaction& row, const Ledger& ledger);
    // A kind and a category chosen from a menu that showed it under `categoryName`, each row's merchant kept.
    static ShownFiling chosen(TransactionKind kind, const std::optional<UUID>& categoryID, std::string categoryName);

    friend bool operator==(const ShownFiling&, const ShownFiling&) = default;
};

// The rows a press acts on, each with the filing shown for it.
using ShownFilings = std::vector<std::pair<UUID, ShownFiling>>;
// The rows `ids` with their filings as the screens show them over `ledger` (a row it does not hold shows nothing).
ShownFilings shownFilingsOf(const Ledger& ledger, const std::vector<UUID>& ids);

// What a press does with what it carries.
struct FilingPress {
    // Names the change in the sentence of a refusal, as its edit names it.
    QString what;
    // The undo step of each filing shown; followed by the merchant's name at the change's turn where `namesMerchant`.
    std::string label;
    bool namesMerchant = false;
    bool remember = false;
    // What to do, said after a refusal for some of its rows gone, about the others.
    QString fileTheOthers = QStringLiteral("File the others again.");
};

// Files the rows as shown: one step under the press's label for each distinct filing. Throws the refusal's sentence
// (3 above), nothing changed.
LedgerDelta fileAsShown(Ledger& ledger, const ShownFilings& shown, const FilingPress& press, Date now);
// The same for rows all shown with one filing (the list's thousands), sharing the ids.
LedgerDelta fileAsShown(Ledger& ledger, const std::vector<UUID>& ids, const ShownFiling& shown,
                        const FilingPress& press, Date now);
// Throws the refusal's sentence when a record shown (the category, the merchant) is gone (3 above), for a press that
// files its rows otherwise (a Review card's "Save", which files the group's members as they are at its turn).
void refuseWhatIsGone(const Ledger& ledger, const ShownFiling& shown, const FilingPress& press);

// The merchant record `shown` stands for in `ledger` at the change's turn: the record itself as it is now (renamed, or
// the one it was merged into, see 2 and 4 above); null when it shows no record or that record is gone otherwise.
const Merchant* merchantAsShown(const Ledger& ledger, const ShownFiling& shown);
// The merchant `id` a control that acts by its key showed as `shownName` (the merchant editor's rename and merge), at
// the change's turn: the record itself; made again over another copy of the ledger (a refusal decided), where a change
// that made it by name drew another id, the record of the name shown; null when it is gone (merged into another there
// among them, whatever bears its name since).
const Merchant* merchantByKeyAsShown(const Ledger& ledger, const UUID& id, const std::string& shownName);

// "Approve": each row filed as its suggestion was shown, with "Remember" as the switch was; one step "Approve
// suggestion" for each filing shown.
LedgerDelta approveAsShown(Ledger& ledger, const ShownFilings& shown, bool remember, const QString& what, Date now);
// "Looks Right": each row kept as the model's filing was shown, as the user's own, teaching its merchant; one step
// "Keep … filing" for each filing shown.
LedgerDelta keepAsShown(Ledger& ledger, const ShownFilings& shown, const QString& what, Date now);

}  // namespace mossbridge
