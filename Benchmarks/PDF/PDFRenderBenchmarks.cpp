// Rendering the demo household's twelve-month report, as the Reports screen's PDF export does.
//
//  - TwelveMonthContent: gathering the content from the ledger (report, comparison for the key facts, recurring
//    charges, payment activity, icons).
//  - TwelveMonthLayout/<style>: laying the pages out with pango measuring, no drawing.
//  - TwelveMonthPDF/<style>: the whole document's bytes (layout, then drawing through cairo).
// Goal: a whole document well under a second, since the export runs on the GUI thread.

#include <benchmark/benchmark.h>

#include "Demo/DemoLedger.h"
#include "MossbridgePDF/PDFLayout.h"
#include "MossbridgePDF/PDFText.h"
#include "MossbridgePDF/ReportPDF.h"
#include "Values/PeriodChoice.h"

namespace mossbridge {
namespace {

const LocalDate kToday{2026, 12, 12};
const Date kNow = Date::fromUnixSeconds(1'797'096'600);

const Ledger& demo() {
    static const Ledger ledger = DemoLedger::make(kToday);
    return ledger;
}

ReportFilter twelveMonths() {
    ReportFilter filter;
    filter.span = span(PeriodChoice::last12Months, kToday, std::nullopt, kToday, kToday);
    return filter;
}

const PDFReportContent& content() {
    static const PDFReportContent value = ReportPDF::contentFor(demo(), twelveMonths(), kToday, kNow);
    return value;
}

void TwelveMonthContent(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReportPDF::contentFor(demo(), twelveMonths(), kToday, kNow));
}
BENCHMARK(TwelveMonthContent)->Unit(benchmark::kMillisecond);

void TwelveMonthLayout(benchmark::State& state) {
    const auto style = static_cast<PDFReportStyle>(state.range(0));
    PangoTextEngine text;
    std::size_t pages = 0;
    for (auto _ : state) {
        PDFLayout layout(content(), style, PDFPalette::standard(), text);
        layout.compose();
        pages = layout.pages().size();
    }
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(TwelveMonthLayout)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void TwelveMonthPDF(benchmark::State& state) {
    const auto style = static_cast<PDFReportStyle>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) bytes = ReportPDF::data(content(), style, *PDFPalette::forSkin("bordeaux")).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(TwelveMonthPDF)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mossbridge
