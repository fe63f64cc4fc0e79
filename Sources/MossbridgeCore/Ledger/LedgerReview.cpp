// Review actions: tidying merchant names, approving and setting suggestions, notes, removing and restoring
// transactions, and resetting filings to automatic.
//
// What these keep true:
//  1. Every step holds each record once, as it was before the call, so undoing it gives back the ledger as it was
//     (removing both sides of a transfer pair comes back paired; a merchant tidied twice gets its first name back).
//  2. A merchant never gets a blank name, and tidying never takes a name another merchant bears or one the user
//     chose.
//  3. Undoing a reset takes back the merchants its re-filing created, as undoing any filing step does.
//  4. `setSuggestion` is not undoable and touches only transactions that wait in Review.
//  5. A suggestion or a model's filing that named a merchant tidied names it by its tidy name (SuggestedMerchants.h);
//     undoing the step gives the merchant its name back, and the suggestions and filings naming it follow it back.
//
// Steps of each undoable operation: make every change, run the re-filing or pairing it needs, collect the
// before-images of everything that changed, record one step.

#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Ledger/BeforeImages.h"
#include "Ledger/FormerNames.h"
#include "Ledger/Ledger.h"
#include "Ledger/SuggestedMerchants.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

constexpr const char* kApproveLabel = "Approve suggestion";
constexpr const char* kNoteLabel = "Edit transaction note";
constexpr const char* kResetLabel = "Reset to automatic";

// Groups suggestions that file the same way: merchant name, kind and category id text joined by "|".
std::string approvalKey(const Suggestion& suggestion) {
    std::string key = suggestion.merchantName.value_or(std::string());
    key += '|';
    key += rawValue(suggestion.kind);
    key += '|';
    if (suggestion.categoryID) key += suggestion.categoryID->text();
    return key;
}

ChangeSet makeStep(std::string label, Date now) {
    ChangeSet step;
    step.id = UUID::random();
    step.date = now;
    step.label = std::move(label);
    return step;
}

}  // namespace

LedgerDelta Ledger::tidyMerchantNames(const std::vector<std::pair<UUID, std::string>>& renames, Date now) {
    LedgerDelta delta;
    std::vector<Merchant> merchantsBefore;
    std::unordered_set<UUID> inBefore;
    std::size_t renamed = 0;
    SuggestedMerchants suggested;

    for (const auto& rename : renames) {
        const UUID& id = rename.first;
        const std::string& name = rename.second;
        const Merchant* current = merchants.find(id);
        if (!current || current->nameLocked || current->name == name) continue;
        if (TextUtil::trimWhiteSpace(name).empty()) continue;
        const Merchant* bearer = merchantNamed(name);
        if (bearer && bearer->id != id) continue;
        // Nor a name another merchant went by: the user merged or renamed it away, and the names from outside that
        // still say it find that merchant, not this one.
        if (!bearer) {
            if (const Merchant* former = merchantFormerlyNamed(name); former && former->id != id) continue;
        }

        if (inBefore.insert(id).second) merchantsBefore.push_back(*current);
        suggested.note(*this, id);
        std::string was;
        merchants.update(id, [&](Merchant& m) {
            was = std::exchange(m.name, name);
            m.keepFormerName(was);
            m.dropCurrentFromFormerNames();
        });
        delta.change(RecordKind::merchant, id);
        // It lost the name last (FormerNames.h); the undo puts back the merchants that kept it before.
        if (TextUtil::caselessKey(was) != TextUtil::caselessKey(name)) {
            forgetFormerNamesElsewhere(*this, id, {was}, delta, [&](const Merchant& other) {
                if (inBefore.insert(other.id).second) merchantsBefore.push_back(other);
            });
        }
        ++renamed;
    }
    if (renamed == 0) return delta;
    suggested.follow(*this, delta);

    ChangeSet step = makeStep("Tidy merchant names (" + std::to_string(renamed) + ")", now);
    step.merchantsBefore = std::move(merchantsBefore);
    delta.merge(record(std::move(step)));
    return delta;
}

LedgerDelta Ledger::approveSuggestions(const std::vector<UUID>& ids, bool remember, Date now) {
    LedgerDelta delta;
    std::map<std::string, std::vector<UUID>> groups;  // ordered by approval key
    std::unordered_set<UUID> taken;
    for (const UUID& id : ids) {
        const LedgerTransaction* t = transactions.find(id);
        if (!t || !t->suggestion) continue;
        if (!taken.insert(id).second) continue;
        groups[approvalKey(*t->suggestion)].push_back(id);
    }

    for (const auto& group : groups) {
        // Each group is filed before the next is looked at, so read its suggestion when its turn comes.
        const LedgerTransaction* first = transactions.find(group.second.front());
        if (!first || !first->suggestion) continue;
        const Suggestion suggestion = *first->suggestion;
        // The suggestion's name is the model's or the matcher's, not typed: one merged or renamed away files the
        // merchant it became.
        std::optional<std::string> merchantName = suggestion.merchantName;
        if (merchantName) {
            if (const Merchant* known = merchantKnownAs(TextUtil::trimSpaces(*merchantName)))
                merchantName = known->name;
        }
        delta.merge(classify(group.second, merchantName, suggestion.kind, suggestion.categoryID, remember,
                             kApproveLabel, now));
    }
    return delta;
}

LedgerDelta Ledger::setSuggestion(const Suggestion& suggestion, const std::string& evidence,
                                  const std::vector<UUID>& ids) {
    LedgerDelta delta;
    for (const UUID& id : ids) {
        const LedgerTransaction* t = transactions.find(id);
        if (!t || !t->needsReview()) continue;
        transactions.update(id, [&](LedgerTransaction& proposed) {
            proposed.suggestion = suggestion;
            proposed.method = suggestion.source;
            proposed.review = ReviewState::suggested;
            proposed.evidence = evidence;
        });
        delta.change(RecordKind::transaction, id);
    }
    return delta;
}

LedgerDelta Ledger::setNote(const std::string& note, const UUID& id, Date now) {
    LedgerDelta delta;
    const LedgerTransaction* t = transactions.find(id);
    if (!t || t->note == note) return delta;

    ChangeSet step = makeStep(kNoteLabel, now);
    step.before.push_back(*t);
    transactions.update(id, [&](LedgerTransaction& noted) { noted.note = note; });
    delta.change(RecordKind::transaction, id);
    delta.merge(record(std::move(step)));
    return delta;
}

LedgerDelta Ledger::setVoided(bool voided, const std::vector<UUID>& ids, std::string label, Date now) {
    LedgerDelta delta;
    const TransactionMap original = transactions;
    BeforeImages before(original);

    for (const UUID& id : ids) {
        const LedgerTransaction* t = transactions.find(id);
        if (!t || t->voided == voided) continue;
        const std::optional<UUID> partner = t->transferPairID;
        before.add(id);
        transactions.update(id, [&](LedgerTransaction& changed) { changed.voided = voided; });
        delta.change(RecordKind::transaction, id);

        // The removed side keeps its own link for now: the pairing run below drops it, since a removed
        // transaction is no longer active.
        if (voided && partner) {
            before.add(*partner);
            unpair(*partner, delta);
        }
    }
    if (before.empty()) return delta;

    delta.merge(pairTransfers());
    before.addChanged(delta);

    ChangeSet step = makeStep(std::move(label), now);
    step.before = before.take();
    delta.merge(record(std::move(step)));
    return delta;
}

LedgerDelta Ledger::resetToAutomatic(const std::vector<UUID>& ids, Date now) {
    LedgerDelta delta;
    const TransactionMap original = transactions;
    BeforeImages before(original);

    for (const UUID& id : ids) {
        if (!transactions.contains(id)) continue;
        before.add(id);
        transactions.update(id, [](LedgerTransaction& reset) {
            reset.review = ReviewState::unresolved;
            reset.method = MatchMethod::none;
            reset.suggestion.reset();
        });
        delta.change(RecordKind::transaction, id);
    }

    std::vector<UUID> createdMerchantIDs;
    delta.merge(rematch(std::set<UUID>(ids.begin(), ids.end()), createdMerchantIDs));
    before.addChanged(delta);

    ChangeSet step = makeStep(kResetLabel, now);
    step.before = before.take();
    step.createdMerchantIDs = std::move(createdMerchantIDs);
    delta.merge(record(std::move(step)));
    return delta;
}

}  // namespace mossbridge
