// Re-filing a ten-year household: every transaction through the matcher, as
// after every change to rules, people or categories.
//
//  - FirstPassOfTheProcess: the very first pass after launch, when not even
//    the process-wide cache of bank-text readings holds anything.
//  - NewMatcherPerPass: what each re-filing costs later on: a new matcher
//    (set-up and an empty memo) over all transactions.
//  - SameMatcherAgain: the same matcher over the same transactions again, every
//    answer in its memo.
//  - SetUpOnly: preparing a matcher from the household.
//  - ReadAheadPerPass: a new matcher that reads each stretch of the
//    transactions ahead on several threads before filing it, as the import
//    commit does; CPU time is the whole process's, every thread's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "Matching/Matcher.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {
namespace {

const SyntheticHousehold& household() {
    static const SyntheticHousehold value = makeSyntheticHousehold();
    return value;
}

Matcher prepare(const SyntheticHousehold& h) {
    const std::set<std::string> disabled(h.settings.disabledBuiltInRules.begin(),
                                         h.settings.disabledBuiltInRules.end());
    return Matcher(h.rules, h.merchants, h.categories, h.accounts, h.people, disabled, h.aiFilings,
                   MerchantDirectory::shared());
}

void fileAll(const Matcher& matcher, const SyntheticHousehold& h, benchmark::State& state) {
    for (const LedgerTransaction& t : h.transactions) benchmark::DoNotOptimize(matcher.match(t));
    state.SetItemsProcessed(state.items_processed() + static_cast<std::int64_t>(h.transactions.size()));
}

void describe(benchmark::State& state, const SyntheticHousehold& h) {
    state.counters["transactions"] = static_cast<double>(h.transactions.size());
    state.counters["distinctTexts"] = static_cast<double>(h.distinctDescriptions());
}

void FirstPassOfTheProcess(benchmark::State& state) {
    const SyntheticHousehold& h = household();
    for (auto _ : state) {
        const Matcher matcher = prepare(h);
        fileAll(matcher, h, state);
    }
    describe(state, h);
}
// Registered first and run once: only the first pass finds the reading cache empty.
BENCHMARK(FirstPassOfTheProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void NewMatcherPerPass(benchmark::State& state) {
    const SyntheticHousehold& h = household();
    for (auto _ : state) {
        const Matcher matcher = prepare(h);
        fileAll(matcher, h, state);
    }
    describe(state, h);
}
BENCHMARK(NewMatcherPerPass)->Unit(benchmark::kMillisecond);

void SameMatcherAgain(benchmark::State& state) {
    const SyntheticHousehold& h = household();
    const Matcher matcher = prepare(h);
    // The first pass fills the memo; its results show which sources the
    // household exercises.
    double automatic = 0, suggested = 0, unresolved = 0;
    for (const LedgerTransaction& t : h.transactions) {
        switch (matcher.match(t).review) {
        case ReviewState::automatic:
            ++automatic;
            break;
        case ReviewState::suggested:
            ++suggested;
            break;
        default:
            ++unresolved;
            break;
        }
    }
    for (auto _ : state) fileAll(matcher, h, state);
    describe(state, h);
    state.counters["filed"] = automatic;
    state.counters["suggested"] = suggested;
    state.counters["unresolved"] = unresolved;
}
BENCHMARK(SameMatcherAgain)->Unit(benchmark::kMillisecond);

void ReadAheadPerPass(benchmark::State& state) {
    const SyntheticHousehold& h = household();
    constexpr std::size_t kStretch = 16384;
    std::vector<const LedgerTransaction*> ahead;
    for (auto _ : state) {
        const Matcher matcher = prepare(h);
        for (std::size_t start = 0; start < h.transactions.size(); start += kStretch) {
            const std::size_t end = std::min(h.transactions.size(), start + kStretch);
            ahead.clear();
            for (std::size_t i = start; i < end; ++i) ahead.push_back(&h.transactions[i]);
            matcher.readAhead(ahead);
            for (std::size_t i = start; i < end; ++i) benchmark::DoNotOptimize(matcher.match(h.transactions[i]));
        }
        state.SetItemsProcessed(state.items_processed() + static_cast<std::int64_t>(h.transactions.size()));
    }
    describe(state, h);
}
BENCHMARK(ReadAheadPerPass)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void SetUpOnly(benchmark::State& state) {
    const SyntheticHousehold& h = household();
    for (auto _ : state) benchmark::DoNotOptimize(prepare(h));
}
BENCHMARK(SetUpOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossbridge::bench
