/*
 * Builds the Zelle summary of a report: who was paid or paid in, how those payments counted, and
 * the money moved between household members. `build` drives the rest: `householdPhrases` prepares
 * the texts that `matchesHousehold` looks for, and that answer feeds both the household sums and
 * the wording chosen by `treatment`. Payments gather in one `Tally` per merchant identity, which
 * is moved into a `ZelleLine` once sorted. The hashes at the end cover the fields that the
 * defaulted equality compares.
 */
#include "Reports/ZelleActivity.h"

// The summary is built in this order:
//  1. the household phrases, once;
//  2. the candidates: active, posted, in the span, in the filter's currency and scope, in summary order (date,
//     then id text) as the ledger's transaction index holds them;
//  3. one pass: household money first, then, for Zelle payments only, the counterparty tallies;
//  4. the lines, sorted, and the totals.

#include <algorithm>
#include <cassert>
#include <set>
#include <unordered_map>
#include <utility>

#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Reports/TransactionIndex.h"
#include "Values/HashCombine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Bank names this short ("Al", "Bo") turn up inside too much unrelated bank text to tell household money apart.
constexpr std::size_t kShortestPhrase = 4;

// Lets the sort compare received plus sent without overflow: two huge sides stop at the limit
// instead of wrapping to a negative total and sinking to the bottom.
Cents clampedSum(Cents a, Cents b) {
    addClamped(a, b);
    return a;
}

// The working form of one line. The set drops repeated treatment texts and keeps them in text
// order, so `howCounted` needs no sort later.
struct Tally {
    std::string id;
    std::string name;
    Cents received = 0;
    Cents sent = 0;
    std::int64_t count = 0;
    std::set<std::string, TextUtil::Less> howCounted;
    std::vector<UUID> ids;
};

}  // namespace

std::vector<std::string> ZelleActivity::householdPhrases(const Ledger& ledger) {
    std::vector<std::string> phrases;
    for (const Person& person : ledger.people) {
        for (const std::string& bankName : person.bankNames) {
            std::string phrase = MerchantText::normalize(bankName);
            // Length is measured after normalising, so a name that shrinks to nothing is dropped
            // too; three characters are skipped, four are kept.
            if (TextUtil::characterCount(phrase) < kShortestPhrase) continue;
            phrases.push_back(std::move(phrase));
        }
    }
    return phrases;
}

bool ZelleActivity::matchesHousehold(const LedgerTransaction& transaction, const std::vector<std::string>& phrases) {
    // With no phrases the answer is false anyway; leaving here saves normalising the bank text.
    if (phrases.empty()) return false;
    const std::string text = MerchantText::normalize(transaction.rawDescription);
    return std::any_of(phrases.begin(), phrases.end(), [&](const std::string& phrase) {
        return PhraseSearch::contains(text, phrase, false);
    });
}

std::string ZelleActivity::treatment(const LedgerTransaction& transaction, const Ledger& ledger,
                                     bool isHouseholdMoney) {
    switch (transaction.kind) {
        case TransactionKind::expense: {
            // An expense with a positive amount is money coming back: +2500 in Dining reads
            // "Paying back: Dining", -2500 reads "Spending: Dining". Zero counts as spending, and
            // without a known category the text has no suffix.
            std::string text = transaction.amount > 0 ? "Paying back" : "Spending";
            if (const LedgerCategory* category = ledger.category(transaction.categoryID)) {
                text += ": ";
                text += category->name;
            }
            return text;
        }
        case TransactionKind::income: {
            const LedgerCategory* category = ledger.category(transaction.categoryID);
            // The category is recognised by its name, ignoring case, so a renamed gift category
            // would read "Income", as does a missing one.
            const bool gift = category && TextUtil::lowercased(category->name) ==
                                              TextUtil::lowercased(kGiftsReceivedCategory);
            return gift ? "Gift received" : "Income";
        }
        case TransactionKind::transfer: return isHouseholdMoney ? "Household, not counted" : "Not counted";
        case TransactionKind::unknown: return "Needs review";
    }
    // The switch has no default, so only a value outside the enum gets here; with asserts compiled
    // out it still yields a text.
    assert(false && "unknown transaction kind");
    return "Needs review";
}

bool ZelleActivity::isZelle(std::string_view bankText) {
    const MerchantText reading = MerchantText::read(bankText);
    return reading.via && *reading.via == "Zelle";
}

ZelleSummary ZelleActivity::build(const Ledger& ledger, const ReportFilter& filter) {
    ZelleSummary summary;
    const std::vector<std::string> phrases = householdPhrases(ledger);

    // The ledger's transaction index holds the active transactions in summary order already.
    const std::shared_ptr<const TransactionIndex> index = TransactionIndex::of(ledger);
    const IndexScope scope(*index, ledger, filter);
    // Amounts are added without conversion, so a transaction held in another currency than the report's (one
    // left over from an account whose currency was changed) stays out rather than being mixed in.
    const std::uint32_t currency = index->currencySlot(filter.currency);
    // These point at the index's own entries, so `index` must stay held until the pass below is
    // done.
    std::vector<const TransactionIndex::Entry*> candidates;
    for (const TransactionIndex::Entry& entry : index->within(filter.span.start, filter.span.end)) {
        if (!entry.isPosted || entry.currency != currency || !scope.includes(entry)) continue;
        candidates.push_back(&entry);
    }
    // Maps an identity id to a position in `tallies`. Positions stay right when the vector grows,
    // where pointers would not.
    std::unordered_map<std::string, std::size_t> tallyIndex;
    std::vector<Tally> tallies;
    HouseholdMoney& household = summary.household;
    for (const TransactionIndex::Entry* entry : candidates) {
        const LedgerTransaction* transaction = entry->transaction;
        // The kind is tested first, so only transfers pay for normalising their bank text.
        const bool householdMoney =
            entry->kind == TransactionKind::transfer && matchesHousehold(*transaction, phrases);
        if (householdMoney) {
            if (transaction->amount < 0) {
                addClamped(household.sent, magnitudeCents(transaction->amount));
                household.sentIDs.push_back(transaction->id);
            } else {
                addClamped(household.received, transaction->amount);
                household.receivedIDs.push_back(transaction->id);
            }
        }
        // A household transfer outside Zelle ends here. One of -5000 through Zelle adds 5000 to
        // both `household.sent` and its line, so the household sums overlap the totals and must
        // not be added to them.
        if (!index->isZelle(*entry)) continue;

        MerchantIdentity identity = ReportEngine::merchantIdentity(*transaction, ledger);
        // The map copies the id, which leaves `identity.id` free to be moved into the tally. The
        // size taken here is the position the new tally gets.
        auto [slot, inserted] = tallyIndex.try_emplace(identity.id, tallies.size());
        if (inserted) {
            tallies.emplace_back();
            tallies.back().id = std::move(identity.id);
            tallies.back().name = std::move(identity.name);
        }
        Tally& tally = tallies[slot->second];
        tally.count += 1;
        tally.ids.push_back(transaction->id);
        summary.transactionIDs.push_back(transaction->id);
        if (transaction->amount < 0) {
            addClamped(tally.sent, magnitudeCents(transaction->amount));
        } else {
            addClamped(tally.received, transaction->amount);
        }
        tally.howCounted.insert(treatment(*transaction, ledger, householdMoney));
    }

    // Equal totals and names (two merchants of one name) keep the order they were first met in.
    std::stable_sort(tallies.begin(), tallies.end(), [](const Tally& a, const Tally& b) {
        const Cents totalA = clampedSum(a.received, a.sent);
        const Cents totalB = clampedSum(b.received, b.sent);
        if (totalA != totalB) return totalA > totalB;
        return TextUtil::compare(a.name, b.name) < 0;
    });

    summary.lines.reserve(tallies.size());
    for (Tally& tally : tallies) {
        addClamped(summary.received, tally.received);
        addClamped(summary.sent, tally.sent);
        // Values are matched to `ZelleLine` by position: received and sent share a type, so
        // swapping them would still compile.
        summary.lines.push_back(ZelleLine{std::move(tally.id), std::move(tally.name), tally.received, tally.sent,
                                          tally.count,
                                          std::vector<std::string>(tally.howCounted.begin(), tally.howCounted.end()),
                                          std::move(tally.ids)});
    }
    return summary;
}

}  // namespace mossbridge

namespace {

// Starting from the length sets lists of different sizes apart, even an empty one.
std::size_t hashIDs(const std::vector<mossbridge::UUID>& ids) {
    std::size_t seed = ids.size();
    for (const mossbridge::UUID& id : ids) mossbridge::hashCombine(seed, std::hash<mossbridge::UUID>{}(id));
    return seed;
}

}  // namespace

// Equal lines must hash alike, so hash only what the equality compares; a field added to the
// struct belongs here as well.
std::size_t std::hash<mossbridge::ZelleLine>::operator()(const mossbridge::ZelleLine& line) const noexcept {
    std::size_t seed = std::hash<std::string>{}(line.id);
    mossbridge::hashCombine(seed, std::hash<std::string>{}(line.name));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(line.received));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(line.sent));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(line.count));
    for (const std::string& text : line.howCounted) mossbridge::hashCombine(seed, std::hash<std::string>{}(text));
    mossbridge::hashCombine(seed, hashIDs(line.transactionIDs));
    return seed;
}

// The two id lists are hashed one after the other, each with its own length, so the split between
// sent and received counts as well as the ids.
std::size_t std::hash<mossbridge::HouseholdMoney>::operator()(const mossbridge::HouseholdMoney& money) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(money.sent);
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(money.received));
    mossbridge::hashCombine(seed, hashIDs(money.sentIDs));
    mossbridge::hashCombine(seed, hashIDs(money.receivedIDs));
    return seed;
}
