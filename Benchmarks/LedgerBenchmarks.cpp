#include <benchmark/benchmark.h>

#include <map>

#include "Ledger.h"
#include "LedgerGenerator.h"

namespace mossbridge {
namespace {

const Ledger& ledgerOf(std::size_t count) {
    static std::map<std::size_t, Ledger> cache;
    auto hit = cache.find(count);
    if (hit == cache.end()) hit = cache.emplace(count, bench::generatedLedger(count)).first;
    return hit->second;
}

// What every edit pays before it starts: copying the runtime's ledger.
void BM_LedgerCopy(benchmark::State& state) {
    const Ledger& source = ledgerOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Ledger copy = source;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_LedgerCopy)->Arg(10'000)->Arg(100'000);

// A copy, then one transaction changed: the first write clones the transactions' references, never the records.
void BM_LedgerCopyAndEditOneTransaction(benchmark::State& state) {
    const Ledger& source = ledgerOf(static_cast<std::size_t>(state.range(0)));
    const UUID target = source.transactions.begin()->id;
    for (auto _ : state) {
        Ledger copy = source;
        copy.transactions.update(target, [](LedgerTransaction& t) { t.note = "edited"; });
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_LedgerCopyAndEditOneTransaction)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Later edits on the same copy cost what they change.
void BM_LedgerEditOneTransactionUnshared(benchmark::State& state) {
    Ledger ledger = ledgerOf(static_cast<std::size_t>(state.range(0)));
    ledger.transactions.update(ledger.transactions.begin()->id, [](LedgerTransaction&) {});
    const UUID target = ledger.transactions.begin()->id;
    for (auto _ : state) {
        ledger.transactions.update(target, [](LedgerTransaction& t) { t.note = "edited"; });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LedgerEditOneTransactionUnshared)->Arg(100'000);

void BM_LedgerReviewCount(benchmark::State& state) {
    const Ledger& ledger = ledgerOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ledger.reviewCount());
}
BENCHMARK(BM_LedgerReviewCount)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossbridge
