// Re-matching: filing transactions again through a matcher built from the ledger as it is now.
//
// What a run keeps true:
//  1. What the user filed or confirmed is never re-filed, nor is a superseded or removed transaction.
//  2. Only the filing fields change (kind, category, merchant, method, evidence, review, suggestion); a record
//     is written and marked only when one of them actually changed, so re-filing the whole ledger after a rule
//     edit saves what the edit changed and nothing else.
//  3. One merchant per name: a name the matcher gives that the ledger lacks is created once per run, spelled as
//     the transaction whose id text sorts first spelled it, and names differing only in letter case share it.
//     A merchant is created only for a transaction that takes it.
//  4. A pair made by transfer pairing survives a matcher that finds nothing; a model's suggestion survives too.
//  5. Every run ends with transfer pairing over the whole ledger, whatever the list held.
//
// Steps: build one matcher (it copies what it needs, so the run's own writes are not seen by it); walk the ids
// in order of their upper-case text; match, resolve the merchant, write what changed; pair.

#include <unordered_map>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "Matching/Matcher.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The ledger's merchants by lower-cased name, each name to the merchant whose id text sorts first: the answer
// `Ledger::merchantNamed` gives, made once per run instead of once per name.
std::unordered_map<std::string, UUID> merchantsByLowerName(const MerchantMap& merchants) {
    std::unordered_map<std::string, UUID> byName;
    for (const Merchant& merchant : merchants) {
        auto [slot, inserted] = byName.emplace(TextUtil::caselessKey(merchant.name), merchant.id);
        if (!inserted && merchant.id < slot->second) slot->second = merchant.id;
    }
    return byName;
}

}  // namespace

LedgerDelta Ledger::rematch(const std::set<UUID>& ids) {
    std::vector<UUID> created;
    return rematch(ids, created);
}

LedgerDelta Ledger::rematchAll() {
    std::set<UUID> all;
    for (const LedgerTransaction& t : transactions) all.insert(t.id);
    return rematch(all);
}

LedgerDelta Ledger::rematch(const std::set<UUID>& ids, std::vector<UUID>& createdMerchantIDs) {
    LedgerDelta delta;
    if (!ids.empty()) {
        const Matcher matcher(*this, MerchantDirectory::shared());
        std::unordered_map<std::string, UUID> createdByName;  // lower-cased name -> merchant made in this run
        std::optional<std::unordered_map<std::string, UUID>> existingByName;

        auto resolveMerchant = [&](const MatchResult& result) -> std::optional<UUID> {
            if (result.merchantID) return result.merchantID;
            if (!result.newMerchantName) return std::nullopt;
            const std::string& name = *result.newMerchantName;
            std::string lower = TextUtil::caselessKey(name);
            if (auto made = createdByName.find(lower); made != createdByName.end()) return made->second;
            if (!existingByName) existingByName = merchantsByLowerName(merchants);
            if (auto existing = existingByName->find(lower); existing != existingByName->end()) return existing->second;
            Merchant merchant;
            merchant.id = UUID::random();
            merchant.name = name;
            const UUID id = merchant.id;
            merchants.put(std::move(merchant));
            delta.change(RecordKind::merchant, id);
            createdMerchantIDs.push_back(id);
            createdByName.emplace(std::move(lower), id);
            return id;
        };

        // std::set<UUID> iterates in byte order, which is the order of the upper-case id texts.
        for (const UUID& id : ids) {
            const SharedTransaction current = transactions.shared(id);
            if (!current || !current->isActive() || current->review == ReviewState::confirmed) continue;

            const MatchResult result = matcher.match(*current);
            bool keepsModelSuggestion = false;
            if (result.review == ReviewState::unresolved) {
                if (current->method == MatchMethod::transferPair && current->transferPairID) continue;
                keepsModelSuggestion = current->suggestion && current->suggestion->source == MatchMethod::ai;
            }

            LedgerTransaction refiled = *current;
            refiled.kind = result.kind;
            refiled.categoryID = result.categoryID;
            refiled.merchantID = resolveMerchant(result);
            if (keepsModelSuggestion) {
                refiled.method = MatchMethod::ai;
                refiled.review = ReviewState::suggested;
            } else {
                refiled.method = result.method;
                refiled.evidence = result.evidence;
                refiled.review = result.review;
                refiled.suggestion = result.suggestion;
            }
            const bool unchanged = refiled.kind == current->kind && refiled.categoryID == current->categoryID &&
                                   refiled.merchantID == current->merchantID && refiled.method == current->method &&
                                   refiled.evidence == current->evidence && refiled.review == current->review &&
                                   refiled.suggestion == current->suggestion;
            if (unchanged) continue;
            transactions.put(std::move(refiled));
            delta.change(RecordKind::transaction, id);
        }
    }
    delta.merge(pairTransfers());
    return delta;
}

}  // namespace mossbridge
