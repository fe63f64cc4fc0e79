#pragma once

// Filing transactions through one matcher built from the ledger, shared by re-matching and the import commit so
// that a row filed on its way into the ledger ends exactly as re-filing it afterwards would leave it.
//
// What a refiler keeps true:
//  1. The matcher is built once, from the ledger as it was when the refiler was made; the refiler's own writes
//     (the merchants it creates) are not seen by it.
//  2. One merchant per name: a name the matcher gives that the ledger lacks is created once, spelled as the
//     first transaction that asked for it spelled it (callers ask in id-text order), and names differing only in
//     letter case share it. A merchant is created only for a transaction that takes it.
//  3. What the user filed or confirmed, and a superseded or removed transaction, is left alone; so is a pair
//     made by transfer pairing when the matcher finds nothing. A model's suggestion survives.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Ledger/Ledger.h"
#include "Matching/Matcher.h"

namespace mossbridge {

class Refiler {
public:
    // Created merchants are put into `ledger`, marked in `delta` and appended to `createdMerchantIDs`.
    Refiler(Ledger& ledger, LedgerDelta& delta, std::vector<UUID>& createdMerchantIDs);

    // Files the transaction in place; false, with the transaction untouched, when it is to be left alone.
    bool refile(LedgerTransaction& transaction);
    // The transaction as the matcher files it; absent when it is to be left alone.
    std::optional<LedgerTransaction> refiled(const LedgerTransaction& current);
    // Lets the matcher forget the texts it has read once it remembers more than `limit` of them, so that filing
    // a very long import keeps its memory bounded; the filing is the same either way.
    void boundMemory(std::size_t limit) {
        if (matcher_.rememberedTexts() > limit) matcher_.forgetTexts();
    }

private:
    std::optional<UUID> resolveMerchant(const MatchResult& result);

    Ledger& ledger_;
    LedgerDelta& delta_;
    std::vector<UUID>& createdMerchantIDs_;
    const Matcher matcher_;
    std::unordered_map<std::string, UUID> createdByName_;  // lower-cased name -> merchant made here
    std::optional<std::unordered_map<std::string, UUID>> existingByName_;
};

}  // namespace mossbridge
