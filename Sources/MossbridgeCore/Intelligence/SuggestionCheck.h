#pragma once

// What goes to the model about one transaction, and the check of the merchant guess that comes back.
//
// What it keeps true:
//  1. No run of five or more digits (card, account and reference numbers) reaches a prompt: `redactDigits` hides
//     each such run behind as many "#", and every piece of bank-derived text `describe` writes (the bank text,
//     its key and the bank's own merchant name) goes through it.
//  2. A guess becomes a `Suggestion` only when every answer is usable: a known kind, a short single-line merchant
//     name with at least two letters and no link, a category of the ledger in the kind's group, and a direction
//     that fits the kind (income is never money out). Anything else is refused, never repaired.

#include <optional>
#include <string>
#include <string_view>

#include "Ledger/Ledger.h"
#include "Records/Models.h"
#include "Values/Money.h"

namespace mossbridge::SuggestionCheck {

// Every run of five or more ASCII digits replaced by as many "#"; shorter runs and every other character kept.
std::string redactDigits(std::string_view text);
// The facts the model is shown about one transaction, one per line.
std::string describe(const LedgerTransaction& transaction, const Ledger& ledger);
// The model's three answers as a suggestion from the model, or nothing when any of them is unusable.
std::optional<Suggestion> validate(std::string_view merchant, std::string_view category, std::string_view kind,
                                   const Ledger& ledger, Cents amount);

}  // namespace mossbridge::SuggestionCheck
