// User filing: the user's own choice of kind, category and merchant for a selection of transactions.
//
// What one call keeps true:
//  1. It is one undo step, recorded even when no listed id names a transaction, and undoing it puts the ledger's
//     transactions, merchants and model filings back as they were: every transaction the call changed (those
//     the re-filing and the pairing changed included) is in `before` as it was before the call, and every
//     merchant it created, its own re-filing's included, is in `createdMerchantIDs`.
//  2. A bank-text key belongs to at most one merchant after remembering: it moves to the chosen one.
//  3. A model filing the user overrides is rejected, and the other unconfirmed transactions it filed are filed
//     again from the other sources; what the user filed or confirmed is never touched by that.
//  4. Filing one side of a transfer pair as anything but a transfer breaks the pair on both sides.
//  5. A stored category id always names a category the ledger holds.
//
// Steps: choose (or create) the merchant; file each listed transaction; when remembering, move the keys to the
// merchant, set its defaults and re-file the open transactions its keys cover; reject overridden model filings
// and re-file what they filed; pair transfers; record the step.

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

constexpr std::string_view kUserEvidence = "Set by you.";

// Bank-text keys of transactions, read once per distinct description within one call. The reader keeps views
// of the descriptions it was given, so it takes only records of the call's snapshot, which outlives it.
class KeyReader {
public:
    const std::string& key(const LedgerTransaction& snapshotRecord) {
        const std::string_view text = snapshotRecord.rawDescription;
        auto found = keys_.find(text);
        if (found != keys_.end()) return found->second;
        return keys_.emplace(text, MerchantText::read(text).key).first->second;
    }

private:
    std::unordered_map<std::string_view, std::string> keys_;
};

// A key K covers a bank-text key equal to it or beginning with K and one blank.
bool covers(std::string_view key, std::string_view bankTextKey) {
    if (!bankTextKey.starts_with(key)) return false;
    return bankTextKey.size() == key.size() || bankTextKey[key.size()] == ' ';
}

template <typename Keys>
bool coveredByAny(const Keys& keys, std::string_view bankTextKey) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& key) { return covers(key, bankTextKey); });
}

bool isModelFiledUnchecked(const LedgerTransaction& t) {
    return t.method == MatchMethod::ai && t.review == ReviewState::automatic && t.isActive();
}

}  // namespace

std::shared_ptr<const ModelFiledScan> Ledger::scanModelFiled() {
    const std::size_t shardCount = transactions.shardCount();
    // A table that grew since has moved every record: what the last call read is of no use.
    const std::shared_ptr<const ModelFiledScan> previous =
        modelFiledScan && modelFiledScan->shards.size() == shardCount ? modelFiledScan : nullptr;
    auto scan = std::make_shared<ModelFiledScan>();
    scan->shards.reserve(shardCount);
    for (std::size_t i = 0; i < shardCount; ++i) {
        TransactionMap::ShardHandle handle = transactions.shardHandle(i);
        const std::shared_ptr<const ModelFiledScan::Shard> before = previous ? previous->shards[i] : nullptr;
        if (before && before->handle == handle) {
            scan->shards.push_back(before);
            continue;
        }
        // A record that was there before keeps its description, and so its key, unless it was corrected.
        std::unordered_map<std::string_view, const std::string*> knownKeys;
        if (before) {
            for (const ModelFiledScan::Entry& entry : before->entries) {
                knownKeys.emplace(entry.transaction->rawDescription, &entry.key);
            }
        }
        auto fresh = std::make_shared<ModelFiledScan::Shard>();
        transactions.forEachSharedInShard(i, [&](const SharedTransaction& shared) {
            if (!isModelFiledUnchecked(*shared)) return;
            const auto known = knownKeys.find(shared->rawDescription);
            fresh->entries.push_back({shared, known != knownKeys.end() ? *known->second
                                                                       : MerchantText::readKey(shared->rawDescription)});
        });
        fresh->handle = std::move(handle);
        scan->shards.push_back(std::move(fresh));
    }
    modelFiledScan = scan;
    return scan;
}

LedgerDelta Ledger::classify(const std::vector<UUID>& ids, const std::optional<std::string>& merchantName,
                             TransactionKind kind, const std::optional<UUID>& categoryID, bool remember,
                             std::string label, Date now) {
    LedgerDelta delta;
    std::vector<UUID> createdMerchantIDs;
    // The merchant named, found without regard to case, else created under the name as typed.
    const std::string name = TextUtil::trimSpaces(merchantName.value_or(std::string()));
    std::optional<UUID> chosen;
    bool createdChosen = false;
    if (!name.empty()) {
        if (const Merchant* existing = merchantNamed(name)) {
            chosen = existing->id;
        } else {
            KeyReader keys;
            Merchant merchant;
            merchant.id = newMerchantID(name);
            merchant.name = name;
            // A name that is just the bank text in display case was not chosen by the user: tidying may rename it.
            merchant.nameLocked = std::none_of(ids.begin(), ids.end(), [&](const UUID& id) {
                const LedgerTransaction* t = transactions.find(id);
                return t && MerchantText::titleCase(keys.key(*t)) == name;
            });
            chosen = merchant.id;
            createdChosen = true;
            createdMerchantIDs.push_back(merchant.id);
            delta.change(RecordKind::merchant, merchant.id);
            merchants.put(std::move(merchant));
        }
    }
    return fileChosen(ids, chosen, createdChosen, kind, categoryID, remember, std::move(label), now, std::move(delta),
                      std::move(createdMerchantIDs));
}

LedgerDelta Ledger::classifyUnder(const std::vector<UUID>& ids, const UUID& merchantID, TransactionKind kind,
                                  const std::optional<UUID>& categoryID, bool remember, std::string label, Date now) {
    const std::optional<UUID> chosen = merchants.contains(merchantID) ? std::optional<UUID>(merchantID) : std::nullopt;
    return fileChosen(ids, chosen, false, kind, categoryID, remember, std::move(label), now, LedgerDelta(), {});
}

LedgerDelta Ledger::fileChosen(const std::vector<UUID>& ids, const std::optional<UUID>& chosen, bool createdChosen,
                               TransactionKind kind, const std::optional<UUID>& categoryID, bool remember,
                               std::string label, Date now, LedgerDelta delta, std::vector<UUID> createdMerchantIDs) {
    // The ledger's transactions as they were, for the before-images and the keys (a filing never changes a
    // description). Copying the map shares it; the call's own writes clone only the shards they touch.
    const TransactionMap original = transactions;
    KeyReader keys;

    std::vector<LedgerTransaction> before;
    std::unordered_set<UUID> inBefore;
    auto enterBefore = [&](const UUID& id) {
        if (inBefore.count(id) > 0) return;
        if (const LedgerTransaction* was = original.find(id)) {
            before.push_back(*was);
            inBefore.insert(id);
        }
    };
    std::vector<Merchant> merchantsBefore;
    std::unordered_set<UUID> inMerchantsBefore;
    auto enterMerchantBefore = [&](const Merchant& merchant) {
        if (inMerchantsBefore.insert(merchant.id).second) merchantsBefore.push_back(merchant);
    };

    const bool hasCategory = kind == TransactionKind::expense || kind == TransactionKind::income;
    // Only a category the ledger holds is stored: a stale choice (a suggestion made before its category was
    // deleted) files the kind without a category rather than naming one that is gone.
    const std::optional<UUID> categoryToSet = hasCategory && category(categoryID) ? categoryID : std::nullopt;
    const ReviewState reviewToSet = kind == TransactionKind::unknown ? ReviewState::unresolved : ReviewState::confirmed;

    std::vector<std::string> filedKeys;
    std::set<std::string> rejectedKeys;
    const std::unordered_set<UUID> listed(ids.begin(), ids.end());

    for (const UUID& id : ids) {
        const LedgerTransaction* current = transactions.find(id);
        if (!current) continue;
        enterBefore(id);
        const std::string& key = keys.key(original.at(id));
        LedgerTransaction filed = *current;

        const bool classChanges = filed.kind != kind || filed.categoryID != categoryToSet;
        if (classChanges) filed.splits.reset();

        const bool unconfirmedModelFiling = filed.method == MatchMethod::ai && filed.review == ReviewState::automatic;
        if (unconfirmedModelFiling && (classChanges || (chosen && filed.merchantID != chosen))) {
            if (auto filingKey = aiFilingKey(key)) rejectedKeys.insert(std::move(*filingKey));
        }

        std::optional<UUID> formerPartner;
        if (filed.transferPairID && kind != TransactionKind::transfer) {
            formerPartner = filed.transferPairID;
            enterBefore(*formerPartner);
            filed.transferPairID.reset();
        }

        filed.kind = kind;
        filed.categoryID = categoryToSet;
        if (chosen) filed.merchantID = chosen;
        filed.method = MatchMethod::manual;
        filed.review = reviewToSet;
        filed.suggestion.reset();
        filed.evidence = std::string(kUserEvidence);

        if (!key.empty() && std::find(filedKeys.begin(), filedKeys.end(), key) == filedKeys.end()) {
            filedKeys.push_back(key);
        }
        transactions.put(std::move(filed));
        delta.change(RecordKind::transaction, id);
        if (formerPartner) unpair(*formerPartner, delta);
    }

    if (chosen && !createdChosen) enterMerchantBefore(*merchants.find(*chosen));

    if (remember && chosen) {
        for (const std::string& key : filedKeys) {
            std::vector<UUID> holders;
            for (const Merchant& merchant : merchants) {
                if (merchant.id != *chosen && std::find(merchant.keys.begin(), merchant.keys.end(), key) != merchant.keys.end()) {
                    holders.push_back(merchant.id);
                }
            }
            for (const UUID& holder : holders) {
                enterMerchantBefore(*merchants.find(holder));
                merchants.update(holder, [&](Merchant& m) { std::erase(m.keys, key); });
                delta.change(RecordKind::merchant, holder);
            }
            merchants.update(*chosen, [&](Merchant& m) {
                if (std::find(m.keys.begin(), m.keys.end(), key) == m.keys.end()) m.keys.push_back(key);
            });
        }
        merchants.update(*chosen, [&](Merchant& m) {
            if (kind == TransactionKind::transfer) {
                m.kind = TransactionKind::transfer;
                m.categoryID.reset();
            } else if (hasCategory) {
                m.kind.reset();
                m.categoryID = categoryToSet;
            }
        });
        delta.change(RecordKind::merchant, *chosen);

        std::set<UUID> similar;
        for (const LedgerTransaction& t : original) {
            if (t.review == ReviewState::confirmed || !t.isActive() || listed.count(t.id) > 0) continue;
            if (!coveredByAny(filedKeys, keys.key(t))) continue;
            similar.insert(t.id);
        }
        for (const UUID& id : similar) enterBefore(id);
        delta.merge(rematch(similar, createdMerchantIDs));
    }

    std::vector<AIFiling> aiFilingsBefore;
    if (!rejectedKeys.empty()) {
        for (const std::string& key : rejectedKeys) {
            const AIFiling* filing = aiFilings.find(key);
            if (!filing || filing->rejected) continue;
            aiFilingsBefore.push_back(*filing);
            aiFilings.update(key, [](AIFiling& f) { f.rejected = true; });
            delta.change(RecordKind::aiFiling, key);
        }
        // Read from the ledger as it is now: remembering may have re-filed some of these already. A filing never
        // changes a description, so the key read from the record now is the one it had when the call began.
        std::set<UUID> modelFiled;
        const std::shared_ptr<const ModelFiledScan> scan = scanModelFiled();
        for (const auto& shard : scan->shards) {
            for (const ModelFiledScan::Entry& entry : shard->entries) {
                // The key test first: it rules out nearly every entry without a lookup in a table.
                if (!coveredByAny(rejectedKeys, entry.key)) continue;
                const UUID& id = entry.transaction->id;
                if (listed.count(id) > 0 || !original.contains(id)) continue;
                modelFiled.insert(id);
            }
        }
        before.reserve(before.size() + modelFiled.size());
        inBefore.reserve(inBefore.size() + modelFiled.size());
        for (const UUID& id : modelFiled) enterBefore(id);
        delta.merge(rematch(modelFiled, createdMerchantIDs));
    }

    delta.merge(pairTransfers());

    // The pairing runs can change transactions no step above touched; undo must be able to put them back too.
    if (auto changed = delta.changed.find(RecordKind::transaction); changed != delta.changed.end()) {
        for (const RecordID& id : changed->second) {
            if (id.isUUID()) enterBefore(id.uuid());
        }
    }

    ChangeSet step;
    step.id = UUID::random();
    step.date = now;
    step.label = std::move(label);
    step.before = std::move(before);
    step.merchantsBefore = std::move(merchantsBefore);
    step.createdMerchantIDs = std::move(createdMerchantIDs);
    step.aiFilingsBefore = std::move(aiFilingsBefore);
    delta.merge(record(std::move(step)));
    return delta;
}

}  // namespace mossbridge
