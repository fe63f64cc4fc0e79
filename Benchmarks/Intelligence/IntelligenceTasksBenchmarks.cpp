// What the model controller works out, away from the window, for the run that follows an import, over a ten-year
// household of 100,000 transactions that all wait in Review.
//
//  - GatherGroupsAfterImport: the Review groups an import's run would ask about.
//  - RecheckNothingAnswered: those groups looked at again over the ledger as it is once a run has ended, that run
//    having answered none of them: each group's first transaction says it still waits.
//  - RecheckAfterARunAnsweredTheLargest: the same after the run answered the hundred largest groups (the worst
//    case: every transaction of each of them is looked at before the group is let go).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "Intelligence/IntelligenceTasks.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {
namespace {

const Ledger& waitingLedger() {
    static const Ledger value = makeSyntheticHousehold().ledger();
    return value;
}

const std::vector<ReviewGroup>& gathered() {
    static const std::vector<ReviewGroup> value = IntelligenceTasks::groupsAfterImport(waitingLedger());
    return value;
}

// The model's suggestion stored on every transaction of the first hundred groups, as a run leaves them.
const Ledger& answeredLedger() {
    static const Ledger value = [] {
        Ledger ledger = waitingLedger();
        const Suggestion answer{std::string("Shop"), std::nullopt, TransactionKind::expense, MatchMethod::ai, "Seen."};
        for (std::size_t i = 0; i < gathered().size() && i < IntelligenceTasks::kMaximumGroupsPerRun; ++i) {
            ledger.setSuggestion(answer, "Suggested.", gathered()[i].transactionIDs);
        }
        return ledger;
    }();
    return value;
}

void recheck(const Ledger& ledger, benchmark::State& state) {
    std::size_t kept = 0;
    std::size_t looked = 0;
    for (auto _ : state) {
        // The controller hands its groups over; copying them is not the recheck's cost.
        state.PauseTiming();
        std::vector<ReviewGroup> groups = gathered();
        state.ResumeTiming();
        const std::vector<ReviewGroup> result = IntelligenceTasks::stillUnanswered(std::move(groups), ledger);
        kept = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    for (std::size_t i = 0; i < gathered().size() && i < 2 * IntelligenceTasks::kMaximumGroupsPerRun; ++i) {
        looked += gathered()[i].count();
    }
    state.counters["groups"] = static_cast<double>(gathered().size());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["transactionsInFirst200"] = static_cast<double>(looked);
}

void GatherGroupsAfterImport(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(IntelligenceTasks::groupsAfterImport(waitingLedger()));
    state.counters["transactions"] = static_cast<double>(waitingLedger().transactions.size());
}
BENCHMARK(GatherGroupsAfterImport)->Unit(benchmark::kMillisecond);

void RecheckNothingAnswered(benchmark::State& state) { recheck(waitingLedger(), state); }
BENCHMARK(RecheckNothingAnswered)->Unit(benchmark::kMicrosecond);

void RecheckAfterARunAnsweredTheLargest(benchmark::State& state) { recheck(answeredLedger(), state); }
BENCHMARK(RecheckAfterARunAnsweredTheLargest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossbridge::bench
