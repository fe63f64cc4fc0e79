// How long the window stops answering while the report of a ten-year household (100,000 filed transactions) is
// saved as a PDF from the Reports screen, as a user does it: "Export" › "Report as PDF…" opens the style sheet,
// "Save PDF…" closes it, the file dialog answers (here at once, with a fixed path) and the PDF is drawn and
// written. The GUI thread's own event loop runs with a 1 ms timer in it (`LoopGaps`); the worst gap between two
// shots is the longest the window could not paint or take a click. Goal: under 50 ms.
//
//  - "worst_gap_ms": the longest stall from the click on "Save PDF…" until the runtime has told the outcome
//    ("Saved <file name>.") and no PDF is being made any more;
//  - "sheet_gap_ms": the same, from the menu's "Report as PDF…" until the sheet is on screen;
//  - "worst_busy_ms": the most time the GUI thread itself ran between two shots while the PDF was made (its CPU
//    time): the window's own part of a gap, apart from the time a busy machine kept it waiting for a processor;
//  - "pdf_kb": the size of the file written;
//  - the reported time: from the click on "Save PDF…" to the outcome, wall clock.
//
// The household's last month is the one the screen opens on (the clock is a few days after it); the second case
// reports on all ten years.
//
// Run with QT_QPA_PLATFORM=offscreen (the default here), one case or a few by name:
//   PDFExportStallBenchmarks --benchmark_filter=allTime

#include <benchmark/benchmark.h>

#include <time.h>

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "AppBenchSupport.h"
#include "FiledHousehold.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/PeriodPicker.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge::bench {
namespace {

constexpr int kTimeoutMs = 600'000;
// 2026-01-06 12:00 in Los Angeles: the household's last month, December 2025, is "Last month".
constexpr Date kNow = Date::fromUnixSeconds(1767729600);

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The most CPU time the GUI thread spends between two shots of a 1 ms timer, from when it starts; it beats while
// a `LoopGaps` runs the loop.
class BusyBeats {
public:
    BusyBeats() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = threadMilliseconds();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        last_ = threadMilliseconds();
        timer_.start();
    }
    // The worst so far, starting over from now.
    double takeWorstMilliseconds() {
        const double worst = worst_;
        worst_ = 0;
        last_ = threadMilliseconds();
        return worst;
    }

private:
    QTimer timer_;
    double last_ = 0;
    double worst_ = 0;
};

// The Reports screen over the household, shown at a window's size, on its first page.
struct Screen {
    QTemporaryDir folder;
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<ReportsView> view;
    QString pdf;

    explicit Screen(PeriodChoice period) {
        RuntimeOptions options = runtimeOptionsIn(folder.path());
        options.clock = fixedClock(kNow);
        writeDataFile(options, filedHousehold(), kNow);
        runtime = std::make_unique<LedgerRuntime>(options);
        view = std::make_unique<ReportsView>(*runtime, nullptr);
        pdf = folder.path() + QStringLiteral("/report.pdf");
        view->setFileChooser([this](const QString&, const QString&) { return pdf; });
        view->resize(1100, 760);
        view->show();
        view->periodPicker()->setChoice(period);
    }
    bool settle() const {
        LoopGaps waiting;
        return waiting.waitFor(
            [this] {
                return !view->isBuilding() && view->page() != nullptr &&
                       view->page()->bundle->filter == view->currentFilter();
            },
            kTimeoutMs);
    }
};

void SaveReportAsPDF(benchmark::State& state, PeriodChoice period) {
    Screen screen(period);
    if (!screen.settle()) {
        state.SkipWithError("the report took more than ten minutes");
        return;
    }
    LedgerRuntime& runtime = *screen.runtime;
    LoopGaps gaps;
    BusyBeats busy;
    double sheetWorst = 0;
    double saveWorst = 0;
    double saveBusy = 0;
    for (auto _ : state) {
        if (!gaps.run([&] { screen.view->preparePDF(); },
                      [&] { return screen.view->pdfSheet() != nullptr && screen.view->pdfSheet()->isVisible(); },
                      kTimeoutMs, 0)) {
            state.SkipWithError("the style sheet did not open");
            break;
        }
        sheetWorst = std::max(sheetWorst, gaps.takeWorstMilliseconds());
        QPointer<PDFExportSheet> sheet = screen.view->pdfSheet();
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("savePDF"));
        int told = 0;
        QObject context;
        QObject::connect(&runtime, &LedgerRuntime::confirmationSet, &context, [&] { ++told; });
        QObject::connect(&runtime, &LedgerRuntime::errorMessageChanged, &context, [&](const QString& text) {
            if (!text.isEmpty()) ++told;
        });
        busy.takeWorstMilliseconds();
        const bool back = gaps.run([&] { QTest::mouseClick(save, Qt::LeftButton); },
                                   [&] { return told > 0 && runtime.activePDFBuilds == 0; }, kTimeoutMs);
        state.SetIterationTime(gaps.reachedSeconds());
        saveWorst = std::max(saveWorst, gaps.takeWorstMilliseconds());
        saveBusy = std::max(saveBusy, busy.takeWorstMilliseconds());
        if (!back) state.SkipWithError("the PDF was not saved in ten minutes");
        if (!runtime.errorMessage().isEmpty()) state.SkipWithError(runtime.errorMessage().toUtf8().constData());
        if (runtime.statusMessage() != QStringLiteral("Saved report.pdf.")) state.SkipWithError("no confirmation");
        if (sheet) delete sheet;
    }
    state.counters["worst_gap_ms"] = saveWorst;
    state.counters["worst_busy_ms"] = saveBusy;
    state.counters["sheet_gap_ms"] = sheetWorst;
    state.counters["pdf_kb"] = static_cast<double>(QFileInfo(screen.pdf).size()) / 1024.0;
}

}  // namespace

BENCHMARK_CAPTURE(SaveReportAsPDF, lastMonth, PeriodChoice::lastMonth)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveReportAsPDF, allTime, PeriodChoice::allTime)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace mossbridge::bench
