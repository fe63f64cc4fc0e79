/*
 * Answers questions about the in-memory ledger and makes the small edits that need no undo step.
 * Lookups by id scan the lists in stored order but go by key in the merchant and transaction maps,
 * while lookups by name fold both sides with `TextUtil::caselessKey` and compare every candidate.
 * The derived views build a fresh container on each call and store nothing back. The edits at the
 * end write one collection or the settings and hand back a `LedgerDelta` naming the record
 * touched, which the caller must save along with the ledger.
 */
#include "Ledger/Ledger.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The pointer returned leads into the list's own storage, so it must not be kept across a write to
// that list.
template <typename T>
const T* firstWithID(const CowList<T>& list, const std::optional<UUID>& id) {
    if (!id) return nullptr;
    return list.findFirst([&](const T& record) { return record.id == *id; });
}

// Words of a bank-text key: runs of characters other than the blank, empty runs not counted.
std::size_t wordCount(std::string_view text) {
    std::size_t words = 0;
    // True while inside a run, so only the first character of each run adds to the count: " ab
    // cd" gives 2. Only the blank separates words; a tab would count as part of one.
    bool inWord = false;
    for (char c : text) {
        if (c == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

}  // namespace

Ledger::Ledger() = default;

Ledger Ledger::starter() {
    Ledger ledger;
    ledger.categories.assign(LedgerCategory::defaults());
    return ledger;
}

const LedgerCategory* Ledger::category(const std::optional<UUID>& id) const { return firstWithID(categories, id); }
const Account* Ledger::account(const std::optional<UUID>& id) const { return firstWithID(accounts, id); }
const Person* Ledger::person(const std::optional<UUID>& id) const { return firstWithID(people, id); }

const Merchant* Ledger::merchant(const std::optional<UUID>& id) const {
    return id ? merchants.find(*id) : nullptr;
}

const Merchant* Ledger::merchantNow(const std::optional<UUID>& id) const {
    if (!id) return nullptr;
    UUID at = *id;
    // A merchant merged away and brought back by an undo is itself again; a chain of merges ends within the number of
    // merges made.
    for (std::size_t step = 0;; ++step) {
        if (const Merchant* found = merchants.find(at)) return found;
        // With two merges on record the loop follows at most two links and looks in `merchants` up
        // to three times. A ring, such as A into B and B into A with neither held, therefore ends
        // in null instead of looping forever.
        if (!mergedMerchants || step >= mergedMerchants->size()) return nullptr;
        const auto into = mergedMerchants->find(at);
        if (into == mergedMerchants->end()) return nullptr;
        at = into->second;
    }
}

const LedgerTransaction* Ledger::transaction(const std::optional<UUID>& id) const {
    return id ? transactions.find(*id) : nullptr;
}

const LedgerCategory* Ledger::categoryNamed(std::string_view name) const {
    const std::string wanted = TextUtil::caselessKey(name);
    return categories.findFirst(
        [&](const LedgerCategory& category) { return TextUtil::caselessKey(category.name) == wanted; });
}

const Merchant* Ledger::merchantNamed(std::string_view name) const {
    const std::string wanted = TextUtil::caselessKey(name);
    const Merchant* best = nullptr;
    for (const Merchant& merchant : merchants) {
        if (TextUtil::caselessKey(merchant.name) != wanted) continue;
        // UUID order is the order of the upper-case texts.
        if (!best || merchant.id < best->id) best = &merchant;
    }
    return best;
}

// One merchant holds each former name, the one that lost it last (FormerNames.h); a file written before may hold one
// on several, and then the one whose id text sorts first answers, on every load alike.
const Merchant* Ledger::merchantFormerlyNamed(std::string_view name) const {
    const std::string wanted = TextUtil::caselessKey(name);
    const Merchant* best = nullptr;
    for (const Merchant& merchant : merchants) {
        // Once a match is held, a merchant with a later id cannot win, so its names are not folded
        // at all. Whatever gets past this line and matches may thus replace `best` without another
        // comparison.
        if (merchant.formerNames.empty() || (best && best->id < merchant.id)) continue;
        for (const std::string& former : merchant.formerNames) {
            if (TextUtil::caselessKey(former) != wanted) continue;
            best = &merchant;
            break;
        }
    }
    return best;
}

const Merchant* Ledger::merchantKnownAs(std::string_view name) const {
    if (const Merchant* bearer = merchantNamed(name)) return bearer;
    return merchantFormerlyNamed(name);
}

UUID Ledger::newMerchantID(std::string_view name) {
    // The name is folded first, so spellings that differ only in case are drawn for the same text.
    return UUID::randomFor("merchant\x1f" + TextUtil::caselessKey(name));
}

std::vector<Rule> Ledger::orderedRules() const {
    std::unordered_map<UUID, std::size_t> position;
    const auto& order = settings->ruleOrder;
    for (std::size_t i = 0; i < order.size(); ++i) position.emplace(order[i], i);  // a repeat keeps its first
    auto positionOf = [&](const Rule& rule) {
        auto hit = position.find(rule.id);
        // A rule that the saved order does not list gets the largest position and so sorts after
        // every listed one.
        return hit == position.end() ? SIZE_MAX : hit->second;
    };
    std::vector<Rule> ordered = rules.values();
    // With the order [B, A, B] and rules A, B, C and D, B takes position 0 and A position 1; C and
    // D tie at the end and go by `createdAt`. The sort is stable, so rules equal in both keep
    // their stored order.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Rule& a, const Rule& b) {
        const auto pa = positionOf(a);
        const auto pb = positionOf(b);
        if (pa != pb) return pa < pb;
        return a.createdAt < b.createdAt;
    });
    return ordered;
}

std::vector<ImportProfile> Ledger::allProfiles() const {
    std::vector<ImportProfile> all = ImportProfile::builtIns();
    all.insert(all.end(), profiles.begin(), profiles.end());
    return all;
}

std::vector<SharedTransaction> Ledger::activeTransactions() const {
    std::vector<SharedTransaction> active;
    active.reserve(transactions.size());
    // Collects shared handles rather than copies of the records, so the result stays usable after
    // the ledger is written or dropped.
    transactions.forEachShared([&](const SharedTransaction& shared) {
        if (shared->isActive()) active.push_back(shared);
    });
    return active;
}

std::size_t Ledger::reviewCount() const {
    return static_cast<std::size_t>(std::count_if(transactions.begin(), transactions.end(),
                                                  [](const LedgerTransaction& t) { return t.needsReview(); }));
}

std::vector<SharedTransaction> Ledger::aiFiledUnchecked() const {
    std::vector<SharedTransaction> unchecked;
    transactions.forEachShared([&](const SharedTransaction& shared) {
        if (shared->isActive() && shared->method == MatchMethod::ai && shared->review == ReviewState::automatic) {
            unchecked.push_back(shared);
        }
    });
    return unchecked;
}

std::set<std::string> Ledger::rejectedAIKeys() const {
    std::set<std::string> keys;
    for (const AIFiling& filing : aiFilings) {
        if (filing.rejected) keys.insert(filing.key);
    }
    return keys;
}

std::optional<std::string> Ledger::aiFilingKey(std::string_view bankTextKey) const {
    // An exact key is taken before the length test below, so a short single-word filing still
    // covers its own text. Neither path looks at `rejected`, so the key returned may belong to a
    // rejected filing.
    if (aiFilings.contains(std::string(bankTextKey))) return std::string(bankTextKey);
    std::optional<std::string> longest;
    for (const AIFiling& filing : aiFilings) {
        const std::string& stored = filing.key;
        // The size test comes first because it keeps the index in range. A stored "whole foods"
        // covers "whole foods 12", where a blank follows at index 11, but not "whole foodsmart".
        const bool wholeWordBeginning = bankTextKey.size() > stored.size() && bankTextKey.starts_with(stored) &&
                                        bankTextKey[stored.size()] == ' ';
        if (!wholeWordBeginning) continue;
        // Very short single words would cover too much: "shell" (one word, five characters) is
        // passed over, while "costco" (six characters) and "7 11" (two words) may stand.
        if (wordCount(stored) < 2 && TextUtil::characterCount(stored) < 6) continue;
        // Candidates are all beginnings of one text, so byte length orders them as character count does.
        if (!longest || stored.size() > longest->size()) longest = stored;
    }
    return longest;
}

LedgerDelta Ledger::setBudget(const UUID& categoryID, std::optional<Cents> monthlyAmount) {
    LedgerDelta delta;
    // Absent, zero and negative amounts all mean removal; when the category has no budget either,
    // nothing is written and the delta stays empty.
    const bool removes = !monthlyAmount || *monthlyAmount <= 0;
    const auto index = budgets.indexWhere([&](const Budget& budget) { return budget.categoryID == categoryID; });
    if (index) {
        // Copied out before the erase, because the delta still needs the id once the record is
        // gone.
        const UUID id = budgets[*index].id;
        if (removes) {
            budgets.erase(*index);
            delta.remove(RecordKind::budget, id);
        } else {
            budgets.update(*index, [&](Budget& budget) { budget.monthlyAmount = *monthlyAmount; });
            delta.change(RecordKind::budget, id);
        }
    } else if (!removes) {
        // A category's budget is always the same record: emptied and set again, it comes back under the same id.
        Budget budget{categoryID, categoryID, *monthlyAmount};
        // Marked before the push, which moves the budget away.
        delta.change(RecordKind::budget, budget.id);
        budgets.push_back(std::move(budget));
    }
    return delta;
}

LedgerDelta Ledger::upsertProfile(ImportProfile profile) {
    LedgerDelta delta;
    // Cleared whatever the caller passed, so a built-in layout handed in for saving is stored as
    // an ordinary saved one.
    profile.isBuiltIn = false;
    delta.change(RecordKind::profile, profile.id);
    // The search and the mark above both read `profile.id`, so they must come before either branch
    // moves the profile into the list.
    const auto index = profiles.indexWhere([&](const ImportProfile& saved) { return saved.id == profile.id; });
    if (index) {
        profiles.replace(*index, std::move(profile));
    } else {
        profiles.insert(0, std::move(profile));
    }
    return delta;
}

LedgerDelta Ledger::updateSettings(const std::function<void(LedgerSettings&)>& body) {
    LedgerDelta delta;
    settings.update(body);
    // The settings are a single record without an id of their own to look up, so the change goes
    // under a fixed one.
    delta.change(RecordKind::settings, kSettingsRecordID);
    return delta;
}

}  // namespace mossbridge
