#pragma once

// What the model's filings and suggestions say of themselves, drawn with the records as they are now.
//
// A transaction keeps the evidence its filing left as text, and the model's evidence names a merchant and a category
// ("On-Device AI suggests Corner Coffee (Dining). Check before approving.", "… Merchant Corner Coffee from On-Device
// AI."). The merchant may be renamed or merged into another since, and the category renamed: drawn as stored, the
// "Why it's filed this way" box would name a merchant the rest of the screen no longer shows. What drawing keeps true:
//  1. A model's suggestion is drawn from the suggestion itself, which follows its merchant (SuggestedMerchants.h), and
//     the category it names as it is now, else the kind's label.
//  2. A model's filing names the merchant the transaction is filed under now, in place of the name it was filed
//     with; the rest of its words (the model's reason) stay as stored.
//  3. Any other evidence is drawn as stored.

#include <string>

#include "Ledger/Ledger.h"

namespace mossbridge::ModelEvidence {

// The evidence a model's suggestion is stored with: "<model> suggests <merchant, or "an unknown merchant"> (<the
// category's name, or the kind's label>). Check before approving."
std::string suggestion(const Ledger& ledger, const Suggestion& suggestion);
// The transaction's evidence as it reads with the ledger as it is now (1 to 3 above).
std::string now(const LedgerTransaction& transaction, const Ledger& ledger);

}  // namespace mossbridge::ModelEvidence
