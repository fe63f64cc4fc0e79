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
//  4. Filing a list at once reads its bank texts ahead, a stretch of rows at a time, on several threads; the
//     rows end exactly as filing them one by one would leave them, merchants and memory bound included.
//  5. What filing holds beside the rows is bounded in bytes, not in rows: a stretch read ahead ends at a count
//     of rows or of description bytes, whichever comes first, and the matcher forgets what it read once that
//     is about `memoryLimit` bytes, so rows whose texts sit at their length bound cost no more than short ones
//     beyond their own bytes.

#include <algorithm>
#include <cstddef>
#include <memory>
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

    // Whether the transaction is never re-filed: a removed or superseded one, or one the user confirmed.
    static bool leavesAlone(const LedgerTransaction& transaction) {
        return !transaction.isActive() || transaction.review == ReviewState::confirmed;
    }
    // Files the transaction in place; false, with the transaction untouched, when it is to be left alone.
    bool refile(LedgerTransaction& transaction);
    // Files `rows` in their order as `refile` would, each followed by `boundMemory(memoryLimit)` and then by
    // `filed(row)`, which may take the row away.
    template <typename Filed>
    void refileAll(std::vector<std::shared_ptr<LedgerTransaction>>& rows, std::size_t memoryLimit, Filed filed);
    // Rows read ahead at a time: enough to keep the threads busy, few enough that the readings waiting to be
    // filed stay small beside the rows themselves. A stretch also ends once its descriptions hold
    // `kReadAheadTextBytes`, which only long descriptions reach.
    static constexpr std::size_t kReadAheadRows = 16384;
    static constexpr std::size_t kReadAheadTextBytes = std::size_t{2} << 20;
    // The transaction as the matcher files it; absent when it is to be left alone.
    std::optional<LedgerTransaction> refiled(const LedgerTransaction& current);
    // Lets the matcher forget the texts it has read once what it remembers comes to more than about `limit`
    // bytes (`Matcher::rememberedBytes`), so that filing a very long import keeps its memory bounded; the filing
    // is the same either way.
    void boundMemory(std::size_t limit) {
        if (matcher_.rememberedBytes() > limit) matcher_.forgetTexts();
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

template <typename Filed>
void Refiler::refileAll(std::vector<std::shared_ptr<LedgerTransaction>>& rows, std::size_t memoryLimit,
                        Filed filed) {
    std::vector<const LedgerTransaction*> ahead;
    for (std::size_t start = 0, end = 0; start < rows.size(); start = end) {
        const std::size_t last = std::min(rows.size(), start + kReadAheadRows);
        ahead.clear();
        std::size_t textBytes = 0;
        for (end = start; end < last && (end == start || textBytes < kReadAheadTextBytes); ++end) {
            if (leavesAlone(*rows[end])) continue;
            ahead.push_back(rows[end].get());
            textBytes += rows[end]->rawDescription.size();
        }
        matcher_.readAhead(ahead);
        for (std::size_t i = start; i < end; ++i) {
            refile(*rows[i]);
            boundMemory(memoryLimit);
            filed(rows[i]);
        }
    }
}

}  // namespace mossbridge
