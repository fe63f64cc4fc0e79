// The Review queue's groups and its list of pending charges that may never post.
//
// A group gathers the transactions whose bank text reads to one merchant key,
// in one direction, so that one decision files all of them. Steps of
// `makeGroups`:
//  1. Read each distinct bank text once and put every transaction under
//     "in|" or "out|" (zero is money out) and its key.
//  2. Split a key whose members are in several currencies into one group per
//     currency, the code ending the id; a key in one currency keeps the plain
//     id, so a single-currency household sees exactly "in|KEY" and "out|KEY".
//  3. Order the members by date, then id text; derive the group's fields.
//  4. Order the groups: most members, larger total in magnitude, id text.

#include "Review/ReviewAndRules.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Matching/MerchantText.h"
#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

using Members = std::vector<const LedgerTransaction*>;

// The fixed order of transactions: date, then id text (UUID order is the order
// of its upper-case text).
bool transactionBefore(const LedgerTransaction* a, const LedgerTransaction* b) {
    if (a->date != b->date) return a->date < b->date;
    return a->id < b->id;
}

// Adds without wrapping: a total beyond what 64 bits hold is held at the limit
// rather than turned into a wrong sign.
Cents saturatingAdd(Cents a, Cents b) {
    if (const auto sum = Money::checkedAdd(a, b)) return *sum;
    return b > 0 ? std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::min();
}

std::uint64_t magnitude(Cents cents) {
    return cents < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
}

ReviewGroup makeGroup(std::string id, const std::string& key, Members members, const Ledger& ledger,
                      const std::unordered_map<UUID, const std::string*>& accountNames) {
    std::sort(members.begin(), members.end(), transactionBefore);
    const LedgerTransaction& earliest = *members.front();
    const LedgerTransaction& latest = *members.back();

    ReviewGroup group;
    group.id = std::move(id);
    group.key = key;
    group.example = latest.rawDescription;
    group.firstDate = earliest.date;
    group.lastDate = latest.date;
    group.isMoneyIn = earliest.amount > 0;
    group.currency = earliest.currency;
    group.transactionIDs.reserve(members.size());

    bool severalMerchants = false;
    bool sharedSuggestion = true;
    // Accounts are few: the distinct names held by pointer, compared as text once at the end.
    std::vector<const std::string*> names;
    for (const LedgerTransaction* member : members) {
        group.transactionIDs.push_back(member->id);
        group.total = saturatingAdd(group.total, member->amount);
        if (member->merchantID && !severalMerchants) {
            if (!group.merchantID) {
                group.merchantID = member->merchantID;
            } else if (*group.merchantID != *member->merchantID) {
                severalMerchants = true;
            }
        }
        // One member without a suggestion clears it, unlike the merchant.
        if (sharedSuggestion && !(member->suggestion && *member->suggestion == *earliest.suggestion)) {
            sharedSuggestion = false;
        }
        const auto account = accountNames.find(member->accountID);
        if (account != accountNames.end() && std::find(names.begin(), names.end(), account->second) == names.end()) {
            names.push_back(account->second);
        }
    }
    if (severalMerchants) group.merchantID.reset();
    if (sharedSuggestion) group.suggestion = earliest.suggestion;

    const Merchant* merchant = group.merchantID ? ledger.merchant(group.merchantID) : nullptr;
    group.displayName = merchant ? merchant->name : MerchantText::titleCase(key);

    // Duplicate names go by exact text, then the rest sort as text.
    std::set<std::string> distinct;
    for (const std::string* name : names) distinct.insert(*name);
    group.accountNames.assign(distinct.begin(), distinct.end());
    std::stable_sort(group.accountNames.begin(), group.accountNames.end(), TextUtil::Less{});
    return group;
}

// The members of one direction of one key, by currency (nearly always one).
struct Bucket {
    std::vector<std::pair<std::string_view, Members>> byCurrency;

    Members& members(std::string_view currency) {
        for (auto& [code, members] : byCurrency) {
            if (code == currency) return members;
        }
        return byCurrency.emplace_back(currency, Members{}).second;
    }
};

std::vector<ReviewGroup> groupTransactions(const Members& transactions, const Ledger& ledger) {
    // One reading per distinct bank text in this call. Keys are numbered as
    // they are first seen; bucket 2k holds key k's money out, 2k + 1 its money
    // in. The views point into the transactions, which outlive the call.
    std::unordered_map<std::string_view, std::size_t> keyIndexByText;
    keyIndexByText.reserve(transactions.size());
    std::unordered_map<std::string, std::size_t> keyIndexByKey;
    std::vector<const std::string*> keys;
    std::vector<Bucket> buckets;
    for (const LedgerTransaction* transaction : transactions) {
        auto [byText, unread] = keyIndexByText.try_emplace(transaction->rawDescription, 0);
        if (unread) {
            auto [byKey, fresh] = keyIndexByKey.try_emplace(MerchantText::readKey(transaction->rawDescription),
                                                            keys.size());
            if (fresh) {
                keys.push_back(&byKey->first);
                buckets.resize(buckets.size() + 2);
            }
            byText->second = byKey->second;
        }
        Bucket& bucket = buckets[2 * byText->second + (transaction->amount > 0 ? 1 : 0)];
        bucket.members(transaction->currency).push_back(transaction);
    }

    std::unordered_map<UUID, const std::string*> accountNames;
    for (const Account& account : ledger.accounts) accountNames.try_emplace(account.id, &account.name);

    std::vector<ReviewGroup> groups;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        auto& byCurrency = buckets[i].byCurrency;
        if (byCurrency.empty()) continue;
        const std::string& key = *keys[i / 2];
        const std::string groupKey = (i % 2 == 1 ? "in|" : "out|") + key;
        if (byCurrency.size() == 1) {
            groups.push_back(makeGroup(groupKey, key, std::move(byCurrency.front().second), ledger, accountNames));
            continue;
        }
        for (auto& [currency, members] : byCurrency) {
            std::string groupID = groupKey + "|";
            groupID += currency;
            groups.push_back(makeGroup(std::move(groupID), key, std::move(members), ledger, accountNames));
        }
    }

    // Ids are unique, so this order is complete and the visiting order above
    // leaves no trace in the result.
    std::sort(groups.begin(), groups.end(), [](const ReviewGroup& a, const ReviewGroup& b) {
        if (a.count() != b.count()) return a.count() > b.count();
        const std::uint64_t ma = magnitude(a.total);
        const std::uint64_t mb = magnitude(b.total);
        if (ma != mb) return ma > mb;
        return TextUtil::less(a.id, b.id);
    });
    return groups;
}

Members pointersTo(const std::vector<SharedTransaction>& transactions) {
    Members pointers;
    pointers.reserve(transactions.size());
    for (const SharedTransaction& shared : transactions) pointers.push_back(shared.get());
    return pointers;
}

}  // namespace

namespace ReviewQueue {

std::vector<ReviewGroup> groups(const Ledger& ledger) {
    Members waiting;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.needsReview()) waiting.push_back(&transaction);
    }
    return groupTransactions(waiting, ledger);
}

std::vector<ReviewGroup> aiFiledGroups(const Ledger& ledger) {
    return groupTransactions(pointersTo(ledger.aiFiledUnchecked()), ledger);
}

std::vector<ReviewGroup> makeGroups(const std::vector<LedgerTransaction>& transactions, const Ledger& ledger) {
    Members pointers;
    pointers.reserve(transactions.size());
    for (const LedgerTransaction& transaction : transactions) pointers.push_back(&transaction);
    return groupTransactions(pointers, ledger);
}

std::vector<ReviewGroup> makeGroups(const std::vector<SharedTransaction>& transactions, const Ledger& ledger) {
    return groupTransactions(pointersTo(transactions), ledger);
}

std::vector<LedgerTransaction> stalePending(const Ledger& ledger, LocalDate today) {
    // Per account, the two batches that end latest: a charge that came from
    // the latest one is judged by the runner-up, since its own file never
    // counts against it.
    struct LatestFiles {
        const ImportBatch* first = nullptr;
        const ImportBatch* second = nullptr;
    };
    std::unordered_map<UUID, LatestFiles> latestByAccount;
    for (const ImportBatch& batch : ledger.batches) {
        if (!batch.lastDate) continue;
        LatestFiles& latest = latestByAccount[batch.accountID];
        if (!latest.first || *batch.lastDate > *latest.first->lastDate) {
            latest.second = latest.first;
            latest.first = &batch;
        } else if (!latest.second || *batch.lastDate > *latest.second->lastDate) {
            latest.second = &batch;
        }
    }

    const std::int64_t todayNumber = today.dayNumber();
    Members stale;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (!transaction.isActive() || transaction.status != TransactionStatus::pending) continue;
        if (todayNumber - transaction.date.dayNumber() > 14) {
            stale.push_back(&transaction);
            continue;
        }
        const auto files = latestByAccount.find(transaction.accountID);
        if (files == latestByAccount.end()) continue;
        const ImportBatch* other = files->second.first;
        if (transaction.batchID && other->id == *transaction.batchID) other = files->second.second;
        if (other && *other->lastDate >= transaction.date.addingDays(5)) stale.push_back(&transaction);
    }

    std::sort(stale.begin(), stale.end(), transactionBefore);
    std::vector<LedgerTransaction> copies;
    copies.reserve(stale.size());
    for (const LedgerTransaction* transaction : stale) copies.push_back(*transaction);
    return copies;
}

}  // namespace ReviewQueue
}  // namespace mossbridge
