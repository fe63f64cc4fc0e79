// What the Review screen and the rule editor recompute on every draw, over a
// ten-year household of 100,000 transactions.
//
//  - ReviewGroupsAllWaiting: the Review groups when nothing is filed yet, so
//    every transaction waits in the queue (the worst case).
//  - ReviewGroupsAfterFiling: the same after one filing pass, when only what
//    the matcher could not decide waits.
//  - StalePending: the pending charges that may never post.
//  - RulePreviewNarrowDraft: a draft matching one trade's shops, placed in
//    the middle of the household's rules.
//  - RulePreviewBroadDraft: a draft matching nearly every transaction, so each
//    match meets every rule above and the full matcher (the worst case).
//  - RuleSuggestions: sixty merchants' transactions filed by hand under a
//    category nothing else gives them, each group yielding a pattern whose
//    reach is searched over the whole household.
// Each is called once before timing: the process-wide cache of bank-text
// readings is then warm, as it is on every draw of a screen but the first.
// ColdReviewGroups times that first draw after launch.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Matching/Matcher.h"
#include "Matching/MerchantText.h"
#include "Review/ReviewAndRules.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {
namespace {

const SyntheticHousehold& household() {
    static const SyntheticHousehold value = makeSyntheticHousehold();
    return value;
}

const Ledger& unfiledLedger() {
    static const Ledger value = household().ledger();
    return value;
}

// Every transaction filed the way an import files it.
const Ledger& filedLedger() {
    static const Ledger value = [] {
        Ledger ledger = unfiledLedger();
        const Matcher matcher(ledger, MerchantDirectory::shared());
        for (const LedgerTransaction& original : unfiledLedger().transactions) {
            const MatchResult result = matcher.match(original);
            ledger.transactions.update(original.id, [&](LedgerTransaction& t) {
                t.kind = result.kind;
                t.categoryID = result.categoryID;
                t.merchantID = result.merchantID;
                t.method = result.method;
                t.evidence = result.evidence;
                t.review = result.review;
                t.suggestion = result.suggestion;
            });
        }
        return ledger;
    }();
    return value;
}

std::vector<UUID> expenseCategories(const Ledger& ledger) {
    std::vector<UUID> ids;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) ids.push_back(category.id);
    }
    return ids;
}

// Every tenth merchant key's transactions, sixty keys in all, filed by hand
// under a category the matcher does not give them.
const Ledger& handFiledLedger() {
    static const Ledger value = [] {
        Ledger ledger = filedLedger();
        std::map<std::string, std::vector<const LedgerTransaction*>> byKey;
        for (const LedgerTransaction& t : filedLedger().transactions) {
            byKey[MerchantText::read(t.rawDescription).key].push_back(&t);
        }
        const std::vector<UUID> categories = expenseCategories(ledger);
        std::size_t index = 0, chosen = 0;
        for (const auto& entry : byKey) {
            if (index++ % 10 != 0 || entry.second.size() < 2) continue;
            if (++chosen > 60) break;
            for (const LedgerTransaction* original : entry.second) {
                UUID category = categories[chosen % categories.size()];
                if (original->categoryID == category) category = categories[(chosen + 1) % categories.size()];
                ledger.transactions.update(original->id, [&](LedgerTransaction& t) {
                    t.kind = TransactionKind::expense;
                    t.categoryID = category;
                    t.method = MatchMethod::manual;
                    t.review = ReviewState::confirmed;
                });
            }
        }
        return ledger;
    }();
    return value;
}

std::size_t waitingCount(const Ledger& ledger) {
    std::size_t count = 0;
    for (const LedgerTransaction& t : ledger.transactions) count += t.needsReview() ? 1 : 0;
    return count;
}

void groupsOf(const Ledger& ledger, benchmark::State& state) {
    std::size_t groups = ReviewQueue::groups(ledger).size();
    for (auto _ : state) {
        const auto result = ReviewQueue::groups(ledger);
        groups = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["transactions"] = static_cast<double>(ledger.transactions.size());
    state.counters["waiting"] = static_cast<double>(waitingCount(ledger));
    state.counters["groups"] = static_cast<double>(groups);
}

// Registered first and run once, before anything has read the bank texts.
void ColdReviewGroups(benchmark::State& state) {
    const Ledger& ledger = unfiledLedger();
    for (auto _ : state) benchmark::DoNotOptimize(ReviewQueue::groups(ledger));
}
BENCHMARK(ColdReviewGroups)->Iterations(1)->Unit(benchmark::kMillisecond);

void ReviewGroupsAllWaiting(benchmark::State& state) { groupsOf(unfiledLedger(), state); }
BENCHMARK(ReviewGroupsAllWaiting)->Unit(benchmark::kMillisecond);

void ReviewGroupsAfterFiling(benchmark::State& state) { groupsOf(filedLedger(), state); }
BENCHMARK(ReviewGroupsAfterFiling)->Unit(benchmark::kMillisecond);

void StalePending(benchmark::State& state) {
    const Ledger& ledger = filedLedger();
    const LocalDate today = household().transactions.back().date.addingDays(3);
    benchmark::DoNotOptimize(ReviewQueue::stalePending(ledger, today));
    for (auto _ : state) benchmark::DoNotOptimize(ReviewQueue::stalePending(ledger, today));
    state.counters["transactions"] = static_cast<double>(ledger.transactions.size());
}
BENCHMARK(StalePending)->Unit(benchmark::kMillisecond);

void previewOf(const Rule& draft, benchmark::State& state) {
    const Ledger& ledger = filedLedger();
    const std::size_t position = ledger.rules.size() / 2;
    RulePreview preview = RulePreview::compute(draft, ledger, position);
    for (auto _ : state) {
        preview = RulePreview::compute(draft, ledger, position);
        benchmark::DoNotOptimize(preview.matchingIDs.data());
    }
    state.counters["rulesAbove"] = static_cast<double>(position);
    state.counters["matching"] = static_cast<double>(preview.matchingIDs.size());
    state.counters["changing"] = static_cast<double>(preview.changingIDs.size());
    std::int64_t caught = 0;
    for (const RuleShadow& shadow : preview.shadowedBy) caught += shadow.count;
    state.counters["caughtAbove"] = static_cast<double>(caught);
}

Rule draftRule(std::string pattern) {
    Rule rule;
    rule.id = UUID::random();
    rule.name = "Draft";
    rule.pattern = std::move(pattern);
    const auto& categories = filedLedger().categories;
    rule.categoryID = categories.begin()->id;
    return rule;
}

void RulePreviewNarrowDraft(benchmark::State& state) { previewOf(draftRule("CAFE"), state); }
BENCHMARK(RulePreviewNarrowDraft)->Unit(benchmark::kMillisecond);

void RulePreviewBroadDraft(benchmark::State& state) { previewOf(draftRule("A"), state); }
BENCHMARK(RulePreviewBroadDraft)->Unit(benchmark::kMillisecond);

void RuleSuggestions(benchmark::State& state) {
    const Ledger& ledger = handFiledLedger();
    std::vector<RuleSuggestion> suggestions = RuleSuggester::suggestions(ledger);
    for (auto _ : state) {
        suggestions = RuleSuggester::suggestions(ledger);
        benchmark::DoNotOptimize(suggestions.data());
    }
    std::size_t hand = 0;
    for (const LedgerTransaction& t : ledger.transactions) hand += t.method == MatchMethod::manual ? 1 : 0;
    std::int64_t reach = 0;
    for (const RuleSuggestion& suggestion : suggestions) reach += suggestion.matchCount;
    state.counters["handFiled"] = static_cast<double>(hand);
    state.counters["suggestions"] = static_cast<double>(suggestions.size());
    state.counters["reach"] = static_cast<double>(reach);
}
BENCHMARK(RuleSuggestions)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
