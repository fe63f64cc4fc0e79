// Recurring and unusual charges and the question box's answers on a ten-year household of 100,000 transactions,
// filed by the matcher the way imports file them, with a few subscriptions (weekly, monthly and yearly, one with a
// price rise, one stopped) running through the years, and one charge far above its usual last June.
//
//  - Recurring: the whole history judged as of today (the Reports screen and the recurring answer).
//  - UnusualMonth / UnusualTwelveMonths: the unusual charges of one month and of a year.
//  - SummaryAnswer / CompareAnswer: one and two report builds behind an answer.
//  - TransactionsAnswer: one pass over every transaction with a text search.
//  - RecurringAnswer: the recurring answer for the whole household.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Ledger/Ledger.h"
#include "Matching/Matcher.h"
#include "Reports/FinanceQueries.h"
#include "Reports/Insights.h"
#include "Reports/ReportFilter.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {
namespace {

const LocalDate kToday{2026, 1, 10};
const DateSpan kDecember(LocalDate{2025, 12, 1}, LocalDate{2025, 12, 31});
const DateSpan kTwelveMonths(LocalDate{2025, 1, 1}, LocalDate{2025, 12, 31});

struct Subscription {
    const char* raw;
    int stepDays;  // 0: one calendar month
    Cents amount;
    LocalDate last;
};

const Ledger& filedHousehold() {
    static const Ledger ledger = [] {
        const SyntheticHousehold household = makeSyntheticHousehold();
        Ledger value = household.ledger();
        const Matcher matcher(value, MerchantDirectory::shared());
        for (const LedgerTransaction& raw : household.transactions) {
            LedgerTransaction t = raw;
            const MatchResult result = matcher.match(t);
            t.kind = result.kind;
            t.categoryID = result.categoryID;
            t.merchantID = result.merchantID;
            t.method = result.method;
            t.review = result.review;
            value.transactions.put(std::move(t));
        }
        const Subscription subscriptions[] = {
            {"STREAMFLIX.COM 866-555-0100", 0, 1599, LocalDate{2026, 1, 3}},
            {"CLOUDSTORE MONTHLY", 0, 299, LocalDate{2025, 12, 28}},
            {"MEAL KIT BOX WEEKLY", 7, 6499, LocalDate{2026, 1, 6}},
            {"HOME INSURANCE ANNUAL", 365, 118000, LocalDate{2025, 6, 1}},
            {"OLD GYM MEMBERSHIP", 0, 4500, LocalDate{2023, 3, 15}},
        };
        const UUID account = value.accounts[0].id;
        std::uint64_t n = 0;
        for (const Subscription& s : subscriptions) {
            LocalDate date = s.last;
            for (int i = 0; i < 120 && date >= LocalDate{2016, 1, 1}; ++i) {
                // The streaming service rose in price two years ago.
                const Cents amount = (s.amount == 1599 && date < LocalDate{2024, 1, 1}) ? 1399 : s.amount;
                char id[40];
                std::snprintf(id, sizeof id, "FEEDFACE-0000-4000-8000-%012llX", static_cast<unsigned long long>(++n));
                LedgerTransaction t(*UUID::parse(id), account, std::nullopt, 0, date, std::nullopt, -amount, "USD",
                                    s.raw, std::nullopt, std::nullopt, std::nullopt, TransactionStatus::posted,
                                    "subscription:" + std::to_string(n), 1);
                t.kind = TransactionKind::expense;
                value.transactions.put(std::move(t));
                date = s.stepDays == 0 ? date.addingMonths(-1) : date.addingDays(-s.stepDays);
            }
        }
        // One charge far above its merchant's usual, last June (not among the six latest, so still steady).
        LedgerTransaction spike(*UUID::parse("FEEDFACE-0000-4000-8000-FFFFFFFFFFFF"), account, std::nullopt, 0,
                                LocalDate{2025, 6, 10}, std::nullopt, -2990, "USD", "CLOUDSTORE MONTHLY",
                                std::nullopt, std::nullopt, std::nullopt, TransactionStatus::posted, "spike", 1);
        spike.kind = TransactionKind::expense;
        value.transactions.put(std::move(spike));
        return value;
    }();
    return ledger;
}

ReportFilter householdFilter(const DateSpan& span) {
    return ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
}

void Recurring(benchmark::State& state) {
    const Ledger& ledger = filedHousehold();
    const ReportFilter filter = householdFilter(kDecember);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto charges = Insights::recurring(ledger, filter, kToday);
        found = charges.size();
        benchmark::DoNotOptimize(charges);
    }
    state.counters["charges"] = static_cast<double>(found);
}
BENCHMARK(Recurring)->Unit(benchmark::kMillisecond);

void Unusual(benchmark::State& state, DateSpan span) {
    const Ledger& ledger = filedHousehold();
    const ReportFilter filter = householdFilter(span);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto charges = Insights::unusual(ledger, filter);
        found = charges.size();
        benchmark::DoNotOptimize(charges);
    }
    state.counters["charges"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(Unusual, Month, kDecember)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Unusual, TwelveMonths, kTwelveMonths)->Unit(benchmark::kMillisecond);

void SummaryAnswer(benchmark::State& state) {
    const Ledger& ledger = filedHousehold();
    for (auto _ : state) benchmark::DoNotOptimize(FinanceQueries::summary(ledger, "2025-12", "2025-12", "", kToday));
}
BENCHMARK(SummaryAnswer)->Unit(benchmark::kMillisecond);

void CompareAnswer(benchmark::State& state) {
    const Ledger& ledger = filedHousehold();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FinanceQueries::compare(ledger, "2024-01", "2024-12", "2025-01", "2025-12", "everyone", kToday));
    }
}
BENCHMARK(CompareAnswer)->Unit(benchmark::kMillisecond);

void TransactionsAnswer(benchmark::State& state) {
    const Ledger& ledger = filedHousehold();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FinanceQueries::transactions(ledger, "2021-01-12", "2026-01-10", "market", "",
                                                              0, "", kToday, 15));
    }
}
BENCHMARK(TransactionsAnswer)->Unit(benchmark::kMillisecond);

void RecurringAnswer(benchmark::State& state) {
    const Ledger& ledger = filedHousehold();
    for (auto _ : state) benchmark::DoNotOptimize(FinanceQueries::recurring(ledger, "", kToday));
}
BENCHMARK(RecurringAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
