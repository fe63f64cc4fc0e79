#pragma once

// Whose spending a transaction is.
//
// Three levels decide it, strongest first: the transaction's own hand assignment, the default it inherited when it
// was created (rewritten only by applying an account's default again), and the live default of its card or
// account. A hand assignment is never touched by either default. A person who has left the household never owns
// spending: whatever level names them, the transaction resolves to unassigned.
//
// The ledger operations themselves are members of `Ledger` (see Ledger.h); this header holds the card lookup they
// share.

#include <optional>
#include <string>

#include "Records/HouseholdModels.h"
#include "Records/SpendingAssignment.h"

namespace mossbridge::Household {

// The card's own assignment on an account: the entry stored under exactly that identifier, else the first whose
// identifier equals it ignoring letter case; absent without an identifier or an entry.
std::optional<SpendingAssignment> cardAssignment(const Account& account, const std::optional<std::string>& cardIdentifier);

}  // namespace mossbridge::Household
