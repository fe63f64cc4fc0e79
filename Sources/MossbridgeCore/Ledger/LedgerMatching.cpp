// Re-matching: filing transactions again through a matcher built from the ledger as it is now.
//
// What a run keeps true:
//  1. What the user filed or confirmed is never re-filed, nor is a superseded or removed transaction.
//  2. Only the filing fields change (kind, category, merchant, method, evidence, review, suggestion); a record
//     is written and marked only when one of them actually changed, so re-filing the whole ledger after a rule
//     edit saves what the edit changed and nothing else.
//  3. One merchant per name: a name the matcher gives that no merchant bears or bore (`Ledger::merchantKnownAs`) is
//     created once per run, spelled as the transaction whose id text sorts first spelled it, and names differing
//     only in letter case share it. A merchant is created only for a transaction that takes it.
//  4. A pair made by transfer pairing survives a matcher that finds nothing; a model's suggestion survives too.
//  5. Every run ends with transfer pairing over the whole ledger, whatever the list held.
//
// Steps: build one matcher (it copies what it needs, so the run's own writes are not seen by it); walk the ids
// in order of their upper-case text; match, resolve the merchant, write what changed; pair.

#include <unordered_map>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "Ledger/Refiling.h"
#include "Matching/Matcher.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The ledger's merchants by lower-cased name, each name to the merchant whose id text sorts first, then each name
// they went by before that no merchant bears now: the answer `Ledger::merchantKnownAs` gives, made once per run
// instead of once per name.
std::unordered_map<std::string, UUID> merchantsByLowerName(const MerchantMap& merchants) {
    std::unordered_map<std::string, UUID> byName;
    for (const Merchant& merchant : merchants) {
        auto [slot, inserted] = byName.emplace(TextUtil::caselessKey(merchant.name), merchant.id);
        if (!inserted && merchant.id < slot->second) slot->second = merchant.id;
    }
    std::unordered_map<std::string, UUID> byFormerName;
    for (const Merchant& merchant : merchants) {
        for (const std::string& former : merchant.formerNames) {
            std::string key = TextUtil::caselessKey(former);
            if (byName.contains(key)) continue;
            auto [slot, inserted] = byFormerName.emplace(std::move(key), merchant.id);
            if (!inserted && merchant.id < slot->second) slot->second = merchant.id;
        }
    }
    byName.merge(byFormerName);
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

Refiler::Refiler(Ledger& ledger, LedgerDelta& delta, std::vector<UUID>& createdMerchantIDs)
    : ledger_(ledger),
      delta_(delta),
      createdMerchantIDs_(createdMerchantIDs),
      matcher_(ledger, MerchantDirectory::shared()) {}

std::optional<UUID> Refiler::resolveMerchant(const MatchResult& result) {
    if (result.merchantID) return result.merchantID;
    if (!result.newMerchantName) return std::nullopt;
    const std::string& name = *result.newMerchantName;
    std::string lower = TextUtil::caselessKey(name);
    if (auto made = createdByName_.find(lower); made != createdByName_.end()) return made->second;
    if (!existingByName_) existingByName_ = merchantsByLowerName(ledger_.merchants);
    if (auto existing = existingByName_->find(lower); existing != existingByName_->end()) return existing->second;
    Merchant merchant;
    merchant.id = Ledger::newMerchantID(name);
    merchant.name = name;
    const UUID id = merchant.id;
    ledger_.merchants.put(std::move(merchant));
    delta_.change(RecordKind::merchant, id);
    createdMerchantIDs_.push_back(id);
    createdByName_.emplace(std::move(lower), id);
    return id;
}

bool Refiler::refile(LedgerTransaction& transaction) {
    if (leavesAlone(transaction)) return false;

    const MatchResult result = matcher_.match(transaction);
    bool keepsModelSuggestion = false;
    if (result.review == ReviewState::unresolved) {
        if (transaction.method == MatchMethod::transferPair && transaction.transferPairID) return false;
        keepsModelSuggestion = transaction.suggestion && transaction.suggestion->source == MatchMethod::ai;
    }

    transaction.kind = result.kind;
    transaction.categoryID = result.categoryID;
    transaction.merchantID = resolveMerchant(result);
    if (keepsModelSuggestion) {
        transaction.method = MatchMethod::ai;
        transaction.review = ReviewState::suggested;
    } else {
        transaction.method = result.method;
        transaction.evidence = result.evidence;
        transaction.review = result.review;
        transaction.suggestion = result.suggestion;
    }
    return true;
}

std::optional<LedgerTransaction> Refiler::refiled(const LedgerTransaction& current) {
    LedgerTransaction copy = current;
    if (!refile(copy)) return std::nullopt;
    return copy;
}

LedgerDelta Ledger::rematch(const std::set<UUID>& ids, std::vector<UUID>& createdMerchantIDs) {
    LedgerDelta delta;
    if (!ids.empty()) {
        Refiler refiler(*this, delta, createdMerchantIDs);
        // std::set<UUID> iterates in byte order, which is the order of the upper-case id texts.
        for (const UUID& id : ids) {
            const SharedTransaction current = transactions.shared(id);
            if (!current) continue;
            std::optional<LedgerTransaction> refiled = refiler.refiled(*current);
            if (!refiled) continue;
            const bool unchanged = refiled->kind == current->kind && refiled->categoryID == current->categoryID &&
                                   refiled->merchantID == current->merchantID && refiled->method == current->method &&
                                   refiled->evidence == current->evidence && refiled->review == current->review &&
                                   refiled->suggestion == current->suggestion;
            if (unchanged) continue;
            transactions.put(std::move(*refiled));
            delta.change(RecordKind::transaction, id);
        }
    }
    delta.merge(pairTransfers());
    return delta;
}

}  // namespace mossbridge
