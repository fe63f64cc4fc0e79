// The two payment-service summaries of the Reports screen on a ten-year household of 100,000 transactions,
// whose person-to-person payments are filed as transfers (so the household test runs on each of them).
//
//  - ZelleSummary/TwelveMonths and /TenYears: `ZelleActivity::build`.
//  - PaymentActivity/TwelveMonths and /TenYears: `PaymentActivity::build` with all five services shown (every
//    in-scope transaction goes through service detection).

#include <benchmark/benchmark.h>

#include <string_view>

#include "Ledger/Ledger.h"
#include "Reports/PaymentActivity.h"
#include "Reports/ReportFilter.h"
#include "Reports/ZelleActivity.h"
#include "SyntheticHousehold.h"

namespace mossbridge::bench {
namespace {

const DateSpan kTwelveMonths(LocalDate{2025, 1, 1}, LocalDate{2025, 12, 31});
// Covers twelve calendar years, 2015 through 2026, which is wider than the household's ten-year
// history.
const DateSpan kTenYears(LocalDate{2015, 1, 1}, LocalDate{2026, 12, 31});

// Built on the first call, which each benchmark makes before its timed loop, and then shared. It
// is handed out as const because a change by one benchmark would alter the input of the next.
const Ledger& household() {
    static const Ledger ledger = [] {
        const SyntheticHousehold synthetic = makeSyntheticHousehold();
        Ledger value = synthetic.ledger();
        // Walks the household's own list while changing the ledger, so the loop never iterates
        // over the container it updates.
        for (const LedgerTransaction& raw : synthetic.transactions) {
            // Matches only at the start and in capitals: "ZELLE PAYMENT TO ANA RUIZ" becomes a
            // transfer, while a text with the word further in keeps its kind.
            if (!std::string_view(raw.rawDescription).starts_with("ZELLE")) continue;
            value.transactions.update(raw.id, [](LedgerTransaction& t) { t.kind = TransactionKind::transfer; });
        }
        // Replaces the whole list of services. It belongs to the ledger's settings, not to the
        // filter, so it has to be in place before build is called.
        value.updateSettings([](LedgerSettings& settings) {
            settings.paymentServices = {PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                                        PaymentService::paypal, PaymentService::appleCash};
        });
        return value;
    }();
    return ledger;
}

// Shared by both benchmarks, so their runs differ only in the span and in what is built.
ReportFilter filterFor(const DateSpan& span) {
    return ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
}

void ZelleSummaryBuild(benchmark::State& state, DateSpan span) {
    const Ledger& ledger = household();
    const ReportFilter filter = filterFor(span);
    std::size_t lines = 0;
    for (auto _ : state) {
        const ZelleSummary summary = ZelleActivity::build(ledger, filter);
        // The ledger and filter don't change between passes, so the last count stands for all of
        // them.
        lines = summary.lines.size();
        benchmark::DoNotOptimize(summary.sent);
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// Follows the same steps as ZelleSummaryBuild on the same ledger, which makes the two times
// comparable for equal spans.
void PaymentActivityBuild(benchmark::State& state, DateSpan span) {
    const Ledger& ledger = household();
    const ReportFilter filter = filterFor(span);
    std::size_t lines = 0;
    for (auto _ : state) {
        const PaymentActivity activity = PaymentActivity::build(ledger, filter);
        lines = activity.lines.size();
        benchmark::DoNotOptimize(activity.sent);
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// The second argument becomes the end of the benchmark's name and the third is passed on as span.
BENCHMARK_CAPTURE(ZelleSummaryBuild, TwelveMonths, kTwelveMonths)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ZelleSummaryBuild, TenYears, kTenYears)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaymentActivityBuild, TwelveMonths, kTwelveMonths)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaymentActivityBuild, TenYears, kTenYears)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge::bench
