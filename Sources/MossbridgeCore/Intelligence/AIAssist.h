#pragma once

// Two small rule sets that keep the model close to the household's own habits.
//
// `StyleExamples` quotes how the user filed the past transactions most like one waiting for a suggestion, so the
// model follows the household's own merchant names and categories. Only filings the user made or confirmed are
// quoted, one line per distinct bank-text key (the newest transaction speaks for its key, even when it scores
// too low to be quoted), with long digit runs hidden.
//
// `MerchantNames` decides which merchant names look like raw bank text and may be offered for tidying, and
// whether a proposed name is a safe tidy of the old one: the same letters, one name's letters inside the
// other's, or a shared word of four letters or more. A name the user set, or a built-in merchant's name, is
// never offered.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Ledger/Ledger.h"
#include "Records/Models.h"

namespace mossbridge {

namespace StyleExamples {

// At most `limit` lines “<core bank text>” → <merchant>, <category>, best match first.
std::vector<std::string> examples(const LedgerTransaction& transaction, const Ledger& ledger, std::size_t limit);

}  // namespace StyleExamples

namespace MerchantNames {

// Whether the merchant's name looks like bank text; `directoryNames` holds the built-in merchants' names,
// lower-cased.
bool needsTidying(const Merchant& merchant, const std::set<std::string>& directoryNames);
// The trimmed proposed name when it is a safe rename of `oldName`; absent otherwise.
std::optional<std::string> acceptRename(std::string_view oldName, std::string_view proposed);
// The lower-cased names of the built-in merchant directory.
std::set<std::string> directoryNames();

}  // namespace MerchantNames

}  // namespace mossbridge
