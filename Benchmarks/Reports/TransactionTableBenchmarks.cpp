// The transactions table on a ten-year household of 100,000 filed transactions: what the screen computes when
// the ledger or one of its controls changes (never while painting). Goal: each well under 50 ms.
//
//  - RowsAllTime: every transaction of all time, built into rows and sorted newest first.
//  - RowsAllTimeKeptTexts: the same as the screen builds it, with its kept search texts (made by the build
//    before, so only read now).
//  - RowsLastThreeMonths: the screen's starting state.
//  - SearchAllTime: all time, searching a word that occurs in some merchants and bank texts.
//  - SearchAllTimeKeptTexts: the same search with the folded texts kept from the keystroke before.
//  - SearchNoMatch: all time, searching text that matches nothing (every candidate's text is built and scanned).
//  - CategoryFilterAllTime / OnePersonAllTime: the "Show" and people controls over all time.
//  - SortByMerchant: re-sorting all rows by the merchant column.
//  - FooterAllTime / SelectionTotals: the footer's summary of all rows, the per-currency total of 1,000 ids.
//  - EarliestDate: the start of "All time", which the screen reads on its own thread before every rebuild.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "Ledger/Ledger.h"
#include "Matching/Matcher.h"
#include "Reports/TransactionRows.h"
#include "FiledHousehold.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {
namespace {

// The synthetic household's bank texts filed by the matcher, as imports file them; merchants the matcher names
// are created, so most rows show a learned merchant and the rest their bank-text key.
const Ledger& household() {
    static const Ledger ledger = filedHousehold(SyntheticHouseholdShape{});
    return ledger;
}

DateSpan allTime() {
    const Ledger& ledger = household();
    const auto earliest = TransactionRows::earliestDate(ledger);
    LocalDate latest = *earliest;
    for (const LedgerTransaction& t : ledger.transactions) latest = std::max(latest, t.date);
    return DateSpan(*earliest, latest);
}

// With `keptTexts`, the folded search texts are made once before timing, as the screen keeps them between builds.
void runQuery(benchmark::State& state, const TransactionQuery& query, bool keptTexts = false) {
    const Ledger& ledger = household();
    TransactionSearchIndex index;
    TransactionSearchIndex* kept = keptTexts ? &index : nullptr;
    if (kept) (void)TransactionRows::build(ledger, query, kept);
    std::size_t count = 0;
    for (auto _ : state) {
        TransactionTable table = TransactionRows::build(ledger, query, kept);
        TransactionRows::sort(table.rows, {});
        count = table.rows.size();
        benchmark::DoNotOptimize(table.rows.data());
    }
    state.counters["rows"] = static_cast<double>(count);
}

void RowsAllTime(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    runQuery(state, query);
}
BENCHMARK(RowsAllTime)->Unit(benchmark::kMillisecond);

void RowsAllTimeKeptTexts(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    runQuery(state, query, true);
}
BENCHMARK(RowsAllTimeKeptTexts)->Unit(benchmark::kMillisecond);

void RowsLastThreeMonths(benchmark::State& state) {
    TransactionQuery query;
    const DateSpan all = allTime();
    query.span = DateSpan(all.end.addingDays(-91), all.end);
    runQuery(state, query);
}
BENCHMARK(RowsLastThreeMonths)->Unit(benchmark::kMillisecond);

void SearchAllTime(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    query.search = "  coffee";
    runQuery(state, query);
}
BENCHMARK(SearchAllTime)->Unit(benchmark::kMillisecond);

// Typing: the folded texts were made by the keystroke before, as the screen keeps them.
void SearchAllTimeKeptTexts(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    query.search = "coffee";
    runQuery(state, query, true);
}
BENCHMARK(SearchAllTimeKeptTexts)->Unit(benchmark::kMillisecond);

void SearchNoMatch(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    query.search = "zzqx nothing like it";
    runQuery(state, query);
}
BENCHMARK(SearchNoMatch)->Unit(benchmark::kMillisecond);

void CategoryFilterAllTime(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    const LedgerCategory* groceries = household().categoryNamed("Groceries");
    query.filter = TransactionFilter::category(groceries ? groceries->id : household().categories[0].id);
    runQuery(state, query);
}
BENCHMARK(CategoryFilterAllTime)->Unit(benchmark::kMillisecond);

void OnePersonAllTime(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    if (!household().people.empty()) query.people.setMember(household().people[0].id, true);
    runQuery(state, query);
}
BENCHMARK(OnePersonAllTime)->Unit(benchmark::kMillisecond);

void SortByMerchant(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    const TransactionTable table = TransactionRows::build(household(), query);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TransactionRow> copy = table.rows;
        state.ResumeTiming();
        TransactionRows::sort(copy, {TransactionColumn::merchant, true});
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(SortByMerchant)->Unit(benchmark::kMillisecond);

void FooterAllTime(benchmark::State& state) {
    TransactionQuery query;
    query.span = allTime();
    const TransactionTable table = TransactionRows::build(household(), query);
    for (auto _ : state) benchmark::DoNotOptimize(TransactionRows::footerSummary(table.rows, "USD"));
}
BENCHMARK(FooterAllTime)->Unit(benchmark::kMillisecond);

void SelectionTotals(benchmark::State& state) {
    std::vector<UUID> ids;
    for (const LedgerTransaction& t : household().transactions) {
        if (ids.size() == 1000) break;
        ids.push_back(t.id);
    }
    for (auto _ : state) benchmark::DoNotOptimize(totalsByCurrency(household(), ids));
}
BENCHMARK(SelectionTotals)->Unit(benchmark::kMicrosecond);

void EarliestDate(benchmark::State& state) {
    const Ledger& ledger = household();
    for (auto _ : state) benchmark::DoNotOptimize(TransactionRows::earliestDate(ledger));
}
BENCHMARK(EarliestDate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mossbridge::bench
