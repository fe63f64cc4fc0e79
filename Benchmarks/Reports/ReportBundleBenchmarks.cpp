// Switching the Reports screen's period and people scope on a ten-year household of 100,000 transactions: each
// switch builds one report bundle (the period beside the one before, recurring and unusual charges, the summary
// facts, Zelle and payment-service activity) plus the screen's extra reports (six months of spending, twelve
// months of trends and, for a narrower scope, the whole household), all on a worker thread.
//
//  - BundleByPeriod/<n>: one bundle for the whole household; n picks This month, Last month, Last 3 months,
//    This year, Last 12 months or All time.
//  - BundleByPeople/<n>: last month's bundle for n = 0 whole household, 1 one person (assigned), 2 one person
//    (their cards), 3 shared and unassigned.
//  - ScreenPageByPeriod/<n>: the bundle and the extra reports, as the screen builds them per switch.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "Ledger/Ledger.h"
#include "Matching/Matcher.h"
#include "Reports/MissingImports.h"
#include "Reports/TransactionRows.h"
#include "Intelligence/ReportBundle.h"
#include "FiledHousehold.h"
#include "SyntheticHousehold.h"
#include "Values/PeriodChoice.h"

namespace mossbridge::bench {
namespace {

const LocalDate kToday{2026, 1, 10};

const Ledger& household() {
    static const Ledger ledger = filedHousehold(SyntheticHouseholdShape{});
    return ledger;
}


constexpr std::array<PeriodChoice, 6> kPeriods{PeriodChoice::thisMonth,  PeriodChoice::lastMonth,
                                               PeriodChoice::last3Months, PeriodChoice::yearToDate,
                                               PeriodChoice::last12Months, PeriodChoice::allTime};

ReportFilter filterFor(const Ledger& ledger, PeriodChoice period, int people) {
    const DateSpan chosen = span(period, kToday, TransactionRows::earliestDate(ledger), kToday, kToday);
    const UUID first = ledger.people[0].id;
    switch (people) {
        case 1: return ReportFilter(chosen, {first}, {}, "USD", false, false, false, PeopleMode::assigned);
        case 2: return ReportFilter(chosen, {first}, {}, "USD", false, false, false, PeopleMode::cards);
        case 3: return ReportFilter(chosen, {}, {}, "USD", false, true, true, PeopleMode::assigned);
        default: return ReportFilter(chosen, {}, {}, "USD", true, false, false, PeopleMode::assigned);
    }
}

void describe(benchmark::State& state, const ReportBundle& bundle) {
    state.counters["included"] = static_cast<double>(bundle.comparison.current.includedIDs.size());
    state.counters["recurring"] = static_cast<double>(bundle.recurring.size());
    state.counters["facts"] = static_cast<double>(bundle.facts.size());
}

void BundleByPeriod(benchmark::State& state) {
    const Ledger& ledger = household();
    const ReportFilter filter = filterFor(ledger, kPeriods[static_cast<std::size_t>(state.range(0))], 0);
    ReportBundle bundle;
    for (auto _ : state) {
        bundle = ReportBundle::build(ledger, filter, kToday);
        benchmark::DoNotOptimize(bundle);
    }
    describe(state, bundle);
}
BENCHMARK(BundleByPeriod)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BundleByPeople(benchmark::State& state) {
    const Ledger& ledger = household();
    const ReportFilter filter = filterFor(ledger, PeriodChoice::lastMonth, static_cast<int>(state.range(0)));
    ReportBundle bundle;
    for (auto _ : state) {
        bundle = ReportBundle::build(ledger, filter, kToday);
        benchmark::DoNotOptimize(bundle);
    }
    describe(state, bundle);
}
BENCHMARK(BundleByPeople)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void ScreenPageByPeriod(benchmark::State& state) {
    const Ledger& ledger = household();
    const ReportFilter filter = filterFor(ledger, kPeriods[static_cast<std::size_t>(state.range(0))], 1);
    for (auto _ : state) {
        ReportBundle bundle = ReportBundle::build(ledger, filter, kToday);
        const DateSpan& chosen = filter.span;
        Report six = ReportEngine::build(
            ledger, filter.withSpan(DateSpan(chosen.end.firstOfMonth().addingMonths(-5), chosen.end)), kToday);
        const LocalDate end = chosen.end.lastOfMonth();
        Report twelve =
            ReportEngine::build(ledger, filter.withSpan(DateSpan(end.firstOfMonth().addingMonths(-11), end)), kToday);
        Report household = ReportEngine::build(
            ledger, ReportFilter(chosen, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned), kToday);
        auto missing = MissingImports::find(chosen, ledger, kToday);
        benchmark::DoNotOptimize(bundle);
        benchmark::DoNotOptimize(six);
        benchmark::DoNotOptimize(twelve);
        benchmark::DoNotOptimize(household);
        benchmark::DoNotOptimize(missing);
    }
}
BENCHMARK(ScreenPageByPeriod)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
