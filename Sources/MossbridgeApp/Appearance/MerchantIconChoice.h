#pragma once

// The icon of a transaction, chosen against a ledger: gathers what the choice depends on (the merchant name the
// reports group it under, the filed merchant's record, the category) and hands it to the core's catalog.

#include <vector>

#include "Appearance/MerchantIcons.h"
#include "Ledger/Ledger.h"
#include "Values/UUID.h"

namespace mossbridge::MerchantIconChoice {

TransactionIconFacts facts(const LedgerTransaction& transaction, const Ledger& ledger);
MerchantIconDescriptor descriptor(const LedgerTransaction& transaction, const Ledger& ledger);
// A report line's icon: the first of `transactionIDs` the ledger still holds, else the line's name as an expense
// with no category.
MerchantIconDescriptor reportLine(const std::string& name, const std::vector<UUID>& transactionIDs, const Ledger& ledger);

}  // namespace mossbridge::MerchantIconChoice
