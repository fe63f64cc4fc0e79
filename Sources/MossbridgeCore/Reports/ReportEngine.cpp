#include "Reports/ReportEngine.h"

// Building a report, in this order:
//  1. candidates: active transactions in the filter's scope, any date, read from the ledger's transaction index
//     (which holds them in report order);
//  2. the accounts covered (for a people filter, only those holding a candidate);
//  3. the period's candidates;
//  4. one tally pass: pending apart, then by kind;
//  5. lines from the tallies, sorted; one month line per month of the span, idle months included;
//  6. the notes, with the model-filing note placed before the pending note.

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Reports/TransactionIndex.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

Cents negated(Cents amount) {
    return amount == std::numeric_limits<Cents>::min() ? std::numeric_limits<Cents>::max() : -amount;
}

struct MerchantTally {
    std::uint32_t identity = 0;
    Cents amount = 0;
    std::int64_t count = 0;
    std::vector<UUID> ids;
};

// Tallies by merchant identity number, kept in first-met order, so the lines come out the same whatever the
// numbering.
struct MerchantTallies {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<std::size_t> slotOf;  // by identity number
    std::vector<MerchantTally> tallies;

    void add(std::uint32_t identity, Cents amount, const UUID& transactionID) {
        if (identity >= slotOf.size()) slotOf.resize(identity + 1, npos);
        std::size_t& slot = slotOf[identity];
        if (slot == npos) {
            slot = tallies.size();
            tallies.push_back(MerchantTally{identity, 0, 0, {}});
        }
        MerchantTally& tally = tallies[slot];
        addClamped(tally.amount, amount);
        tally.count += 1;
        tally.ids.push_back(transactionID);
    }

    // By amount descending, then name in text order; first-met order settles full ties.
    std::vector<MerchantLine> lines(IdentityNumbers& identities,
                                    std::size_t limit = std::numeric_limits<std::size_t>::max()) && {
        std::vector<std::pair<const MerchantIdentity*, std::size_t>> entries;
        entries.reserve(tallies.size());
        for (std::size_t i = 0; i < tallies.size(); ++i) entries.emplace_back(nullptr, i);
        // Texts are filled in place, so the pointers stay valid while no identity is added.
        for (auto& entry : entries) entry.first = &identities.identity(tallies[entry.second].identity);
        auto before = [&](const auto& a, const auto& b) {
            const MerchantTally& tallyA = tallies[a.second];
            const MerchantTally& tallyB = tallies[b.second];
            if (tallyA.amount != tallyB.amount) return tallyA.amount > tallyB.amount;
            const int byName = TextUtil::compare(a.first->name, b.first->name);
            if (byName != 0) return byName < 0;
            return a.second < b.second;
        };
        const std::size_t kept = std::min(limit, entries.size());
        std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(), before);
        std::vector<MerchantLine> result;
        result.reserve(kept);
        for (std::size_t i = 0; i < kept; ++i) {
            MerchantTally& tally = tallies[entries[i].second];
            result.push_back(MerchantLine{entries[i].first->id, entries[i].first->name, tally.amount, tally.count,
                                          std::move(tally.ids)});
        }
        return result;
    }
};

struct CategoryTally {
    Cents amount = 0;
    Cents refunds = 0;
    std::int64_t count = 0;
    std::vector<UUID> ids;
    MerchantTallies merchants;
};

// Account ids by position, compared as two machine words.
class AccountSlots {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // False when the id is already there.
    bool add(const UUID& id) {
        if (find(id) != npos) return false;
        words_.push_back(wordsOf(id));
        ids_.push_back(id);
        return true;
    }
    std::size_t find(const UUID& id) const {
        const auto wanted = wordsOf(id);
        for (std::size_t i = 0; i < words_.size(); ++i) {
            if (words_[i] == wanted) return i;
        }
        return npos;
    }
    std::size_t size() const { return ids_.size(); }
    const UUID& id(std::size_t i) const { return ids_[i]; }

private:
    static std::pair<std::uint64_t, std::uint64_t> wordsOf(const UUID& id) {
        std::pair<std::uint64_t, std::uint64_t> words;
        std::memcpy(&words.first, id.bytes.data(), 8);
        std::memcpy(&words.second, id.bytes.data() + 8, 8);
        return words;
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> words_;
    std::vector<UUID> ids_;
};

// Where the model-filing note goes: before the pending note, else second, else alone.
void insertModelFilingNote(std::vector<DataNote>& notes, DataNote note) {
    auto pending = std::find_if(notes.begin(), notes.end(), [](const DataNote& n) { return n.id == "pending"; });
    if (pending == notes.end()) pending = notes.empty() ? notes.end() : notes.begin() + 1;
    notes.insert(pending, std::move(note));
}

DataNote modelFilingNote(const std::vector<const LedgerTransaction*>& filed, const std::string& currency) {
    Cents total = 0;
    for (const LedgerTransaction* transaction : filed) addClamped(total, magnitudeCents(transaction->amount));
    std::string text = std::to_string(filed.size());
    text += filed.size() == 1 ? " transaction was" : " transactions were";
    text += " filed by ";
    text += kModelName;
    text += " (";
    text += Money::format(total, currency);
    text += " in all) and you haven't checked them yet. They're counted; check them in Review.";
    return DataNote("ai-filed", DataNote::Severity::info, std::move(text));
}

}  // namespace

Cents magnitudeCents(Cents cents) { return cents < 0 ? negated(cents) : cents; }

void addClamped(Cents& total, Cents amount) {
    if (__builtin_add_overflow(total, amount, &total)) {
        total = amount > 0 ? std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::min();
    }
}

std::optional<std::int64_t> Report::savingsRateTenths() const {
    if (income < 1) return std::nullopt;
    return Money::shareTenths(savings(), income);
}

MerchantIdentity ReportEngine::merchantIdentity(const LedgerTransaction& transaction, const Ledger& ledger) {
    if (const Merchant* merchant = ledger.merchant(transaction.merchantID)) {
        return MerchantIdentity{merchant->id.text(), merchant->name};
    }
    // Only the key is needed (the name is the key in title case), so copy nothing else out of the reading.
    std::string key = MerchantText::readKey(transaction.rawDescription);
    std::string name = MerchantText::titleCase(key);
    return MerchantIdentity{"key:" + std::move(key), std::move(name)};
}

Report ReportEngine::build(const Ledger& ledger, const ReportFilter& filter, LocalDate today) {
    Report report;
    report.filter = filter;
    report.scopeLabel = filter.scopeLabel(ledger);

    // 1. Candidates, and the accounts they sit on, from the ledger's transaction index (active transactions in
    // report order). The account and currency tests are settled once per account (the first account with an id
    // is the one `Ledger::account` finds); only a people filter needs `includes` for each transaction.
    // The ledger's accounts by position (the first with an id wins, as in `Ledger::account`); a household has a
    // handful, so a linear look-up beats hashing.
    const std::shared_ptr<const TransactionIndex> index = TransactionIndex::of(ledger);
    AccountSlots slots;
    std::vector<bool> slotInScope;
    for (const Account& account : ledger.accounts) {
        if (slots.add(account.id)) slotInScope.push_back(filter.includes(account));
    }
    // Each of the index's accounts as a slot, npos for an account the ledger lacks (out of scope, no notes).
    std::vector<std::size_t> slotOfAccount;
    slotOfAccount.reserve(index->accountIDs().size());
    AccountDateRanges dateRanges;  // for the notes
    for (std::size_t i = 0; i < index->accountIDs().size(); ++i) {
        const std::size_t slot = slots.find(index->accountIDs()[i]);
        slotOfAccount.push_back(slot);
        if (slot != AccountSlots::npos) dateRanges.emplace(index->accountIDs()[i], index->accountRanges()[i]);
    }
    // The same account test as the slots', and the people test read once per scope and shared.
    const IndexScope scope(*index, ledger, filter);
    auto inScope = [&](const TransactionIndex::Entry& entry) { return scope.includes(entry); };
    std::vector<const TransactionIndex::Entry*> period;
    for (const TransactionIndex::Entry& entry : index->within(filter.span.start, filter.span.end)) {
        if (inScope(entry)) period.push_back(&entry);
    }
    // For a people filter, an account is covered when it holds a candidate of any date; only the accounts with
    // none in the period need a look outside it, and only until they have one.
    std::vector<bool> slotHasCandidate(slots.size(), false);
    if (!filter.wholeHousehold) {
        for (const TransactionIndex::Entry* entry : period) slotHasCandidate[slotOfAccount[entry->account]] = true;
        std::size_t open = 0;
        for (std::size_t slot = 0; slot < slots.size(); ++slot) open += slotInScope[slot] && !slotHasCandidate[slot];
        for (const TransactionIndex::Entry& entry : index->entries()) {
            if (open == 0) break;
            const std::size_t slot = slotOfAccount[entry.account];
            if (slot == AccountSlots::npos || slotHasCandidate[slot] || !inScope(entry)) continue;
            slotHasCandidate[slot] = true;
            --open;
        }
    }

    // 2. Accounts covered.
    std::vector<Account> covered;
    for (const Account& account : ledger.accounts) {
        if (!filter.includes(account)) continue;
        if (!filter.wholeHousehold && !slotHasCandidate[slots.find(account.id)]) continue;
        covered.push_back(account);
        report.accountNames.push_back(account.name);
    }
    std::sort(report.accountNames.begin(), report.accountNames.end(), TextUtil::Less{});

    // 3. Categories by id, the first in ledger order winning.
    std::unordered_map<UUID, const LedgerCategory*> categoryIndex;
    for (const LedgerCategory& category : ledger.categories) categoryIndex.try_emplace(category.id, &category);
    std::unordered_set<UUID> giftCategories;
    for (const auto& [id, category] : categoryIndex) {
        if (TextUtil::lowercased(category->name) == "gifts received") giftCategories.insert(id);
    }
    // A category line's key: the category, or null for uncategorized.
    auto categoryKey = [&](const std::optional<UUID>& id) -> const LedgerCategory* {
        if (!id) return nullptr;
        const auto hit = categoryIndex.find(*id);
        return hit == categoryIndex.end() ? nullptr : hit->second;
    };

    // 4. The period is in report order already.
    const std::vector<std::string> monthKeys = filter.span.monthKeys();
    report.months.reserve(monthKeys.size());
    for (const std::string& key : monthKeys) report.months.push_back(MonthLine{key, 0, 0});
    const std::int64_t firstMonth = std::int64_t{filter.span.start.year} * 12 + filter.span.start.month;
    auto monthOf = [&](LocalDate date) -> MonthLine& {
        const auto month = static_cast<std::size_t>(std::int64_t{date.year} * 12 + date.month - firstMonth);
        assert(month < report.months.size());
        return report.months[month];
    };

    std::unordered_map<const LedgerCategory*, CategoryTally> categoryTallies;
    MerchantTallies topMerchants;
    MerchantTallies incomeSources;
    IdentityNumbers identities(*index, ledger);
    std::vector<const LedgerTransaction*> modelFiled;
    std::vector<std::pair<const LedgerCategory*, Cents>> shares;

    // 5. The tally.
    for (const TransactionIndex::Entry* entry : period) {
        const LedgerTransaction* transaction = entry->transaction;
        const Cents amount = transaction->amount;
        if (transaction->status == TransactionStatus::pending) {
            report.pendingCount += 1;
            addClamped(report.pendingTotal, amount);
            continue;
        }
        const bool spendingOrIncome =
            transaction->kind == TransactionKind::expense || transaction->kind == TransactionKind::income;
        if (spendingOrIncome && transaction->method == MatchMethod::ai &&
            transaction->review == ReviewState::automatic) {
            report.aiFiledIDs.push_back(transaction->id);
            modelFiled.push_back(transaction);
        }

        switch (transaction->kind) {
            case TransactionKind::expense: {
                report.includedIDs.push_back(transaction->id);
                addClamped(report.spending, negated(amount));
                if (amount > 0) addClamped(report.refunds, amount);
                addClamped(monthOf(transaction->date).spending, negated(amount));
                const std::uint32_t identity = identities.of(*entry);

                shares.clear();
                auto share = [&](const LedgerCategory* key, Cents cents) {
                    auto hit = std::find_if(shares.begin(), shares.end(),
                                            [&](const auto& each) { return each.first == key; });
                    if (hit == shares.end()) {
                        shares.emplace_back(key, cents);
                    } else {
                        addClamped(hit->second, cents);
                    }
                };
                if (!transaction->splits || transaction->splits->empty()) {
                    share(categoryKey(transaction->categoryID), negated(amount));
                } else {
                    for (const TransactionSplit& split : *transaction->splits) {
                        share(categoryKey(split.categoryID), negated(split.amount));
                    }
                }
                for (const auto& [key, cents] : shares) {
                    CategoryTally& tally = categoryTallies[key];
                    addClamped(tally.amount, cents);
                    if (cents < 0) addClamped(tally.refunds, negated(cents));
                    tally.count += 1;
                    tally.ids.push_back(transaction->id);
                    tally.merchants.add(identity, cents, transaction->id);
                }
                topMerchants.add(identity, negated(amount), transaction->id);
                break;
            }
            case TransactionKind::income: {
                report.includedIDs.push_back(transaction->id);
                addClamped(report.income, amount);
                if (transaction->categoryID && giftCategories.contains(*transaction->categoryID)) {
                    addClamped(report.giftsReceived, amount);
                }
                addClamped(monthOf(transaction->date).income, amount);
                incomeSources.add(identities.of(*entry), amount, transaction->id);
                break;
            }
            case TransactionKind::transfer:
                report.transferCount += 1;
                if (amount < 0) addClamped(report.transferVolume, negated(amount));
                break;
            case TransactionKind::unknown:
                report.unknownCount += 1;
                report.unknownIDs.push_back(transaction->id);
                addClamped(amount > 0 ? report.unknownIn : report.unknownOut, amount);
                break;
        }
    }

    // 6. Category lines.
    report.categories.reserve(categoryTallies.size());
    for (auto& [category, tally] : categoryTallies) {
        CategoryLine line;
        line.id = category ? category->id.text() : std::string(CategoryLine::kUncategorizedID);
        if (category) {
            line.categoryID = category->id;
            line.name = category->name;
            line.colorIndex = category->colorIndex;
        } else {
            line.name = "Uncategorized";
            line.colorIndex = -1;
        }
        line.amount = tally.amount;
        line.refunds = tally.refunds;
        line.count = tally.count;
        line.transactionIDs = std::move(tally.ids);
        line.merchants = std::move(tally.merchants).lines(identities);
        report.categories.push_back(std::move(line));
    }
    std::sort(report.categories.begin(), report.categories.end(), [](const CategoryLine& a, const CategoryLine& b) {
        if (a.amount != b.amount) return a.amount > b.amount;
        const int byName = TextUtil::compare(a.name, b.name);
        if (byName != 0) return byName < 0;
        return a.id < b.id;
    });

    // 7. Merchant lines.
    report.incomeSources = std::move(incomeSources).lines(identities);
    report.topMerchants = std::move(topMerchants).lines(identities, Report::kTopMerchantCount);

    // 9. Notes.
    report.notes = dataNotes(ledger, filter, covered, dateRanges, today, report.unknownCount, report.unknownIn,
                             report.unknownOut, report.pendingCount, report.pendingTotal);
    if (!modelFiled.empty()) insertModelFilingNote(report.notes, modelFilingNote(modelFiled, filter.currency));
    return report;
}

}  // namespace mossbridge

namespace {

using mossbridge::record_value::combine;

std::size_t hashIDs(const std::vector<mossbridge::UUID>& ids) {
    std::size_t seed = ids.size();
    for (const auto& id : ids) combine(seed, std::hash<mossbridge::UUID>{}(id));
    return seed;
}

}  // namespace

std::size_t std::hash<mossbridge::MerchantLine>::operator()(const mossbridge::MerchantLine& line) const noexcept {
    std::size_t seed = std::hash<std::string>{}(line.id);
    combine(seed, std::hash<std::string>{}(line.name));
    combine(seed, std::hash<std::int64_t>{}(line.amount));
    combine(seed, std::hash<std::int64_t>{}(line.count));
    combine(seed, hashIDs(line.transactionIDs));
    return seed;
}

std::size_t std::hash<mossbridge::CategoryLine>::operator()(const mossbridge::CategoryLine& line) const noexcept {
    std::size_t seed = std::hash<std::string>{}(line.id);
    combine(seed, line.categoryID ? std::hash<mossbridge::UUID>{}(*line.categoryID) : 0);
    combine(seed, std::hash<std::string>{}(line.name));
    combine(seed, std::hash<std::int64_t>{}(line.colorIndex));
    combine(seed, std::hash<std::int64_t>{}(line.amount));
    combine(seed, std::hash<std::int64_t>{}(line.refunds));
    combine(seed, std::hash<std::int64_t>{}(line.count));
    for (const auto& merchant : line.merchants) combine(seed, std::hash<mossbridge::MerchantLine>{}(merchant));
    combine(seed, hashIDs(line.transactionIDs));
    return seed;
}

std::size_t std::hash<mossbridge::MonthLine>::operator()(const mossbridge::MonthLine& line) const noexcept {
    std::size_t seed = std::hash<std::string>{}(line.monthKey);
    combine(seed, std::hash<std::int64_t>{}(line.income));
    combine(seed, std::hash<std::int64_t>{}(line.spending));
    return seed;
}
