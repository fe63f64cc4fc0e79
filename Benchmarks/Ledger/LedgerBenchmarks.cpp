#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerGenerator.h"
#include "SyntheticHousehold.h"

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

// --- The engine's main road, on a synthetic household filed the way imports file it ---

// The household of `count` transactions as it comes from its banks (nothing filed), and the same household
// after one whole re-filing with pairing, which is what a ledger looks like after its imports.
const Ledger& unfiledHousehold(std::size_t count) {
    static std::map<std::size_t, Ledger> cache;
    auto hit = cache.find(count);
    if (hit == cache.end()) {
        bench::SyntheticHouseholdShape shape;
        shape.transactions = count;
        hit = cache.emplace(count, bench::makeSyntheticHousehold(shape).ledger()).first;
    }
    return hit->second;
}

const Ledger& filedHousehold(std::size_t count) {
    static std::map<std::size_t, Ledger> cache;
    auto hit = cache.find(count);
    if (hit == cache.end()) {
        Ledger ledger = unfiledHousehold(count);
        ledger.rematchAll();
        hit = cache.emplace(count, std::move(ledger)).first;
    }
    return hit->second;
}

// A spending transaction of the filed household that has a bank-text key shared with others.
UUID someExpense(const Ledger& ledger) {
    UUID best{};
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.kind == TransactionKind::expense && t.amount < 0 && !t.transferPairID && (best.isNil() || t.id < best)) {
            best = t.id;
        }
    }
    return best;
}

// One user edit as the runtime makes it: copy the ledger, file one transaction by hand, keep the delta.
// The filing ends with a pairing pass that reads the whole ledger.
void BM_EditClassifyOneTransaction(benchmark::State& state) {
    const Ledger& source = filedHousehold(static_cast<std::size_t>(state.range(0)));
    const UUID target = someExpense(source);
    const UUID category = source.categories[0].id;
    for (auto _ : state) {
        Ledger copy = source;
        LedgerDelta delta = copy.classify({target}, std::string("Corner Shop"), TransactionKind::expense, category,
                                          false, "File", Date{1.0e9});
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_EditClassifyOneTransaction)->Arg(10'000)->Arg(30'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The same with remembering: the merchant learns the key and every open transaction it covers is filed again.
void BM_EditClassifyAndRemember(benchmark::State& state) {
    const Ledger& source = filedHousehold(static_cast<std::size_t>(state.range(0)));
    const UUID target = someExpense(source);
    const UUID category = source.categories[0].id;
    for (auto _ : state) {
        Ledger copy = source;
        LedgerDelta delta = copy.classify({target}, std::string("Corner Shop"), TransactionKind::expense, category,
                                          true, "File", Date{1.0e9});
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_EditClassifyAndRemember)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The pairing pass alone over a settled ledger (finds nothing to change).
void BM_PairTransfersSettled(benchmark::State& state) {
    const Ledger& source = filedHousehold(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Ledger copy = source;
        LedgerDelta delta = copy.pairTransfers();
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_PairTransfersSettled)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Re-filing every transaction of the household from scratch, with pairing.
void BM_RematchAllUnfiled(benchmark::State& state) {
    const Ledger& source = unfiledHousehold(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Ledger copy = source;
        LedgerDelta delta = copy.rematchAll();
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_RematchAllUnfiled)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Re-filing every transaction of an already filed household (after a rule edit that changes nothing).
void BM_RematchAllFiled(benchmark::State& state) {
    const Ledger& source = filedHousehold(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Ledger copy = source;
        LedgerDelta delta = copy.rematchAll();
        benchmark::DoNotOptimize(delta);
    }
}
BENCHMARK(BM_RematchAllFiled)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Committing a 10,000-row file (new rows, in the household's own bank texts) into the 100,000-transaction ledger.
void BM_CommitImportTenThousandRows(benchmark::State& state) {
    const Ledger& source = filedHousehold(100'000);
    const std::vector<ImportCommitItem> items = bench::importOfNewRows(static_cast<std::size_t>(state.range(0)), source.accounts[0].id);
    for (auto _ : state) {
        Ledger copy = source;
        ImportCommitResult result = copy.commitImport(items, Date{1.0e9});
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CommitImportTenThousandRows)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Committing a whole history at once: the household's rules and no transactions, a file of N rows (the first
// import of a long export). Copying the items is outside the timing.
void BM_CommitImportIntoEmptyHousehold(benchmark::State& state) {
    Ledger source = filedHousehold(100'000);
    source.transactions.clear();
    source.pairingScan.reset();
    const std::vector<ImportCommitItem> items = bench::importOfNewRows(static_cast<std::size_t>(state.range(0)), source.accounts[0].id);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ImportCommitItem> handed = items;
        Ledger copy = source;
        state.ResumeTiming();
        ImportCommitResult result = copy.commitImport(std::move(handed), Date{1.0e9});
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        result = {};
        copy = Ledger();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommitImportIntoEmptyHousehold)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// Taking back a 100,000-row first import: the undo of the commit above.
void BM_UndoImportOfWholeHistory(benchmark::State& state) {
    Ledger source = filedHousehold(100'000);
    source.transactions.clear();
    source.pairingScan.reset();
    ImportCommitResult committed =
        source.commitImport(bench::importOfNewRows(static_cast<std::size_t>(state.range(0)), source.accounts[0].id), Date{1.0e9});
    const UUID batchID = committed.batches.front().id;
    committed = {};
    for (auto _ : state) {
        Ledger copy = source;
        LedgerDelta delta = copy.undoImport(batchID);
        benchmark::DoNotOptimize(delta);
        state.PauseTiming();
        delta = {};
        copy = Ledger();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoImportOfWholeHistory)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);


// --- Merchant maintenance: the merchant editor's rename and merge over the filed household, each of which also
//     brings the stored suggestions that name the merchant along ---

// The merchant that files the most transactions of the household, and the merchant of the smallest other id.
std::pair<UUID, UUID> busiestAndAnother(const Ledger& ledger) {
    std::map<UUID, std::size_t> uses;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.merchantID) ++uses[*t.merchantID];
    }
    UUID busiest{};
    std::size_t most = 0;
    for (const auto& [id, count] : uses) {
        if (count > most) {
            busiest = id;
            most = count;
        }
    }
    UUID another{};
    for (const Merchant& merchant : ledger.merchants) {
        if (merchant.id != busiest && (another.isNil() || merchant.id < another)) another = merchant.id;
    }
    return {busiest, another};
}

// The filed 100,000-transaction household, with `suggested` of its transactions (in id order) given a suggestion
// that names the busiest merchant, besides those the matcher proposed.
const Ledger& suggestingHousehold(std::size_t suggested) {
    static std::map<std::size_t, Ledger> cache;
    auto hit = cache.find(suggested);
    if (hit == cache.end()) {
        Ledger ledger = filedHousehold(100'000);
        const Suggestion suggestion{ledger.merchant(busiestAndAnother(ledger).first)->name, std::nullopt,
                                    TransactionKind::expense, MatchMethod::similar, "Looks alike."};
        std::set<UUID> ids;
        for (const LedgerTransaction& t : ledger.transactions) ids.insert(t.id);
        std::size_t given = 0;
        for (const UUID& id : ids) {
            if (given++ == suggested) break;
            ledger.transactions.update(id, [&](LedgerTransaction& t) { t.suggestion = suggestion; });
        }
        hit = cache.emplace(suggested, std::move(ledger)).first;
    }
    return hit->second;
}

void suggestionCounters(benchmark::State& state, const Ledger& ledger, const LedgerDelta& delta) {
    std::size_t stored = 0;
    for (const LedgerTransaction& t : ledger.transactions) stored += t.suggestion ? 1 : 0;
    state.counters["suggestions"] = static_cast<double>(stored);
    state.counters["rowsWritten"] = static_cast<double>(delta.changedCount(RecordKind::transaction));
}

// Renaming the busiest merchant: a copy, the rename, and the suggestions that named it given its new name.
void BM_RenameMerchant(benchmark::State& state) {
    const Ledger& source = suggestingHousehold(static_cast<std::size_t>(state.range(0)));
    const UUID merchant = busiestAndAnother(source).first;
    LedgerDelta last;
    for (auto _ : state) {
        Ledger copy = source;
        last = copy.renameMerchant(merchant, "Renamed Merchant");
        benchmark::DoNotOptimize(last);
    }
    suggestionCounters(state, source, last);
}
BENCHMARK(BM_RenameMerchant)->Arg(0)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Merging the busiest merchant into another: its rows move, and the suggestions that named it name the other.
void BM_MergeMerchants(benchmark::State& state) {
    const Ledger& source = suggestingHousehold(static_cast<std::size_t>(state.range(0)));
    const auto [merchant, into] = busiestAndAnother(source);
    LedgerDelta last;
    for (auto _ : state) {
        Ledger copy = source;
        last = copy.mergeMerchants(merchant, into);
        benchmark::DoNotOptimize(last);
    }
    suggestionCounters(state, source, last);
}
BENCHMARK(BM_MergeMerchants)->Arg(0)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge
