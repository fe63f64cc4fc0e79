// Reading reports on a ten-year household of 100,000 transactions, filed by the matcher the way imports file
// them, with a few pending charges at the end.
//
//  - MonthReport: one month's report (December).
//  - TwelveMonthReport: the last twelve months' report.
//  - TwelveMonthComparison: that report beside the twelve months before (two builds).
//  - ReportNotes: the notes of the twelve-month report alone.
//  - TransactionsCSV / SummaryCSV: exporting the twelve months.
//  - TwelveMonthBundle: everything the Reports screen computes for the period: the comparison, budget lines,
//    the missing-imports notice and both CSV files. Goal: well under 100 ms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Ledger/Ledger.h"
#include "Matching/Matcher.h"
#include "Reports/AccountFreshness.h"
#include "Reports/CSVExport.h"
#include "Reports/MissingImports.h"
#include "Reports/ReportEngine.h"
#include "FiledHousehold.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {
namespace {

// A fixed day instead of the clock keeps results the same from run to run. Both spans below have
// ended by then.
const LocalDate kToday{2026, 1, 10};
const DateSpan kDecember(LocalDate{2025, 12, 1}, LocalDate{2025, 12, 31});
const DateSpan kTwelveMonths(LocalDate{2025, 1, 1}, LocalDate{2025, 12, 31});

// Files the default-shaped household once, on the first call, and shares it read-only. Callers
// fetch it before their timed loop, so the filing is not measured.
const Ledger& household() {
    static const Ledger ledger = filedHousehold(SyntheticHouseholdShape{});
    return ledger;
}

ReportFilter householdFilter(const DateSpan& span) {
    return ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
}

// Called after the loop with the report of the last pass. The counters show how much data a time
// stands for, so a change in speed can be told from a change in content.
void describe(benchmark::State& state, const Report& report) {
    state.counters["included"] = static_cast<double>(report.includedIDs.size());
    state.counters["needsReview"] = static_cast<double>(report.unknownCount);
    state.counters["notes"] = static_cast<double>(report.notes.size());
}

void MonthReport(benchmark::State& state) {
    const Ledger& ledger = household();
    // Declared outside the loop because describe needs it afterwards. Each pass assigns over the
    // previous report, so releasing the old one is part of the time.
    Report report;
    for (auto _ : state) {
        // The filter is made anew on each pass and counts towards the time.
        report = ReportEngine::build(ledger, householdFilter(kDecember), kToday);
        benchmark::DoNotOptimize(report.spending);
    }
    describe(state, report);
}
BENCHMARK(MonthReport)->Unit(benchmark::kMillisecond);

void TwelveMonthReport(benchmark::State& state) {
    const Ledger& ledger = household();
    Report report;
    for (auto _ : state) {
        report = ReportEngine::build(ledger, householdFilter(kTwelveMonths), kToday);
        benchmark::DoNotOptimize(report.spending);
    }
    describe(state, report);
}
BENCHMARK(TwelveMonthReport)->Unit(benchmark::kMillisecond);

void TwelveMonthReportForOnePerson(benchmark::State& state) {
    const Ledger& ledger = household();
    // Unlike householdFilter, this names one person, passes true for the first flag and uses
    // PeopleMode::cards. Reading people[0] needs a household with at least one person.
    const ReportFilter filter(kTwelveMonths, {ledger.people[0].id}, {}, "USD", std::nullopt, true, false,
                              PeopleMode::cards);
    Report report;
    for (auto _ : state) {
        report = ReportEngine::build(ledger, filter, kToday);
        benchmark::DoNotOptimize(report.spending);
    }
    describe(state, report);
}
BENCHMARK(TwelveMonthReportForOnePerson)->Unit(benchmark::kMillisecond);

void TwelveMonthComparison(benchmark::State& state) {
    const Ledger& ledger = household();
    for (auto _ : state) {
        // Built and destroyed within each pass, so the time includes freeing both reports.
        const ReportComparison comparison = ReportComparison::build(ledger, householdFilter(kTwelveMonths), kToday);
        benchmark::DoNotOptimize(comparison.categoryChanges.data());
    }
}
BENCHMARK(TwelveMonthComparison)->Unit(benchmark::kMillisecond);

void ReportNotes(benchmark::State& state) {
    const Ledger& ledger = household();
    const ReportFilter filter = householdFilter(kTwelveMonths);
    // dataNotes takes the accounts as a separate list; collecting them here keeps that out of the
    // loop.
    const std::vector<Account> accounts = ledger.accounts.values();
    for (auto _ : state) {
        // The five numbers at the end are fixed inputs, not results of a report build, so only the
        // notes are timed.
        benchmark::DoNotOptimize(ReportEngine::dataNotes(ledger, filter, accounts, kToday, 3, 100, -200, 2, -300));
    }
}
BENCHMARK(ReportNotes)->Unit(benchmark::kMillisecond);

void TransactionsCSV(benchmark::State& state) {
    const Ledger& ledger = household();
    // Built once ahead of the loop, leaving only the export on the clock. The report supplies ids
    // and the export gets the ledger beside them, so both must come from the same ledger.
    const Report report = ReportEngine::build(ledger, householdFilter(kTwelveMonths), kToday);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = CSVExport::transactions(report.includedIDs, ledger);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Rows are the ids handed to the export, and bytes is the size of its text on the last pass.
    state.counters["rows"] = static_cast<double>(report.includedIDs.size());
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(TransactionsCSV)->Unit(benchmark::kMillisecond);

void SummaryCSV(benchmark::State& state) {
    const Ledger& ledger = household();
    // As in TransactionsCSV, the report is prepared first, so building it is not measured.
    const Report report = ReportEngine::build(ledger, householdFilter(kTwelveMonths), kToday);
    for (auto _ : state) benchmark::DoNotOptimize(CSVExport::reportSummary(report, std::nullopt));
}
BENCHMARK(SummaryCSV)->Unit(benchmark::kMillisecond);

void TwelveMonthBundle(benchmark::State& state) {
    const Ledger& ledger = household();
    for (auto _ : state) {
        // Comes first because the budget lines and both CSV exports read comparison.current; the
        // current period's report is thus built once per pass and used three times.
        const ReportComparison comparison = ReportComparison::build(ledger, householdFilter(kTwelveMonths), kToday);
        benchmark::DoNotOptimize(BudgetReport::lines(ledger, comparison.current));
        // Takes the span directly instead of the report, so it must stay the same span as in the
        // filter above for the bundle to describe one period.
        benchmark::DoNotOptimize(MissingImports::find(kTwelveMonths, ledger, kToday));
        benchmark::DoNotOptimize(CSVExport::transactions(comparison.current.includedIDs, ledger));
        benchmark::DoNotOptimize(CSVExport::reportSummary(comparison.current, std::nullopt));
    }
}
BENCHMARK(TwelveMonthBundle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
