// Analysis of long CSV bank exports: a Chase credit-card export and a Schwab
// checking export of 10,000, 100,000 and 1,000,000 rows spread over ten
// years, and a Chase export of about 200 MB, generated in memory; and a
// hostile file of 200 MB holding one line of short fields ("1,1,1,…").
//
// Each run reports its own peak resident memory (the kernel's high-water mark
// is reset before the run, on Linux): `peakMB` is the process's peak during
// the run, `workMB` that peak less what the process held before the file was
// made (so the file's own bytes count), and `workPerFileByte` that figure over
// the file's size. An ordinary export must stay under 3 bytes per byte of
// file, and the time must grow in proportion to the size.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "ProcessMemory.h"
#include "Import/BankFileAnalysis.h"
#include "Import/ImportAnalyzer.h"
#include "Import/ImportProfile.h"
#include "Values/LocalDate.h"

namespace {

using namespace mossbridge;
using bench::statusMegabytes;

constexpr std::array<const char*, 16> kMerchants = {
    "STARBUCKS STORE 10423",      "AMZN Mktp US*2K4LM81Q2",  "WHOLEFDS MKT 10233",   "SHELL OIL 57444236",
    "NETFLIX.COM",                "UBER *TRIP HELP.UBER.COM", "TRADER JOE S #552",    "CVS/PHARMACY #09812",
    "SQ *BLUE BOTTLE COFFEE",     "TST* NOODLE BAR",          "SPOTIFY USA",          "COSTCO WHSE #0471",
    "APPLE.COM/BILL",             "TARGET        00023551",   "CHEVRON 0094321",      "DOORDASH*THAI PLACE",
};
constexpr std::array<const char*, 6> kCategories = {"Food & Drink", "Shopping", "Groceries",
                                                    "Gas",          "Travel",   "Entertainment"};

// Dates run backwards from the end of 2025 across ten years, newest first, as
// banks write them.
LocalDate dateOfRow(std::int64_t row, std::int64_t rows) {
    const LocalDate last = *LocalDate::make(2025, 12, 31);
    return last.addingDays(-(row * 3652 / rows));
}

std::string mdy(LocalDate date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month, date.day, date.year);
    return text;
}

std::string dollars(std::int64_t cents, bool dollarSign) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", dollarSign ? "$" : "", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

std::string chaseCardExport(std::int64_t rows) {
    std::string text = "Transaction Date,Post Date,Description,Category,Type,Amount,Memo\n";
    text.reserve(static_cast<std::size_t>(rows) * 80);
    for (std::int64_t i = 0; i < rows; ++i) {
        const LocalDate date = dateOfRow(i, rows);
        const std::int64_t cents = 199 + (i * 7919) % 25000;
        const bool payment = i % 40 == 0;
        text += mdy(date);
        text += ',';
        text += mdy(date.addingDays(1));
        text += ',';
        text += payment ? "Payment Thank You-Mobile" : kMerchants[static_cast<std::size_t>(i) % kMerchants.size()];
        text += ',';
        text += payment ? "" : kCategories[static_cast<std::size_t>(i) % kCategories.size()];
        text += payment ? ",Payment," : ",Sale,-";
        text += dollars(cents, false);
        text += ",\n";
    }
    return text;
}

std::string schwabCheckingExport(std::int64_t rows) {
    std::string text =
        "\"Date\",\"Status\",\"Type\",\"CheckNumber\",\"Description\",\"Withdrawal\",\"Deposit\",\"RunningBalance\"\n";
    text.reserve(static_cast<std::size_t>(rows) * 100);
    std::int64_t balance = 500'000;
    for (std::int64_t i = 0; i < rows; ++i) {
        const LocalDate date = dateOfRow(i, rows);
        const bool deposit = i % 15 == 0;
        const std::int64_t cents = deposit ? 312'550 : 500 + (i * 104729) % 40000;
        balance += deposit ? cents : -cents;
        const std::string amount = dollars(cents, true);
        text += '"' + mdy(date) + "\",\"" + (i < 3 ? "Pending" : "Posted") + "\",\"" + (deposit ? "DEPOSIT" : "ATM") +
                "\",\"\",\"" +
                (deposit ? "ACME CORP PAYROLL DIRECT DEP" : kMerchants[static_cast<std::size_t>(i) % kMerchants.size()]) +
                "\",\"" + (deposit ? "" : amount) + "\",\"" + (deposit ? amount : "") + "\",\"" +
                dollars(balance > 0 ? balance : -balance, true) + "\"\n";
    }
    return text;
}

// Resets the kernel's high-water mark of resident memory to the current amount (Linux: "5" to clear_refs).
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct MemoryMeter {
    double before = statusMegabytes("VmRSS");
    void start() { resetPeakResident(); }
    void report(benchmark::State& state, std::size_t fileBytes) const {
        const double peak = statusMegabytes("VmHWM");
        const double fileMB = static_cast<double>(fileBytes) / (1024.0 * 1024.0);
        state.counters["fileMB"] = fileMB;
        state.counters["peakMB"] = peak;
        state.counters["workMB"] = peak - before;
        state.counters["workPerFileByte"] = (peak - before) / fileMB;
    }
};

void analyseExport(benchmark::State& state, std::string (*makeExport)(std::int64_t), const char* fileName,
                   const char* layoutID) {
    MemoryMeter meter;
    // Shared with the analysis, whose rows point into them, as the import screen shares the bytes it read.
    const auto data = std::make_shared<const std::string>(makeExport(state.range(0)));
    const auto& profiles = ImportProfile::builtIns();
    std::size_t rows = 0;
    meter.start();
    for (auto _ : state) {
        FileAnalysis analysis = ImportAnalyzer::analyze(fileName, data, profiles, false);
        if (!analysis.profile || analysis.profile->id != layoutID || analysis.problem ||
            !analysis.issues.empty()) {
            state.SkipWithError("the generated export did not read cleanly");
            break;
        }
        rows = analysis.rows.size();
        benchmark::DoNotOptimize(analysis);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rows));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data->size()));
    meter.report(state, data->size());
}

// 200 MB of "1,1,1,…" on one line: refused with one sentence after one scan, never taken apart into fields.
void BM_AnalyseOneLineOfShortFields(benchmark::State& state) {
    MemoryMeter meter;
    std::string data;
    data.reserve(static_cast<std::size_t>(state.range(0)));
    while (data.size() + 2 <= static_cast<std::size_t>(state.range(0))) data += "1,";
    const auto& profiles = ImportProfile::builtIns();
    meter.start();
    for (auto _ : state) {
        FileAnalysis analysis = ImportAnalyzer::analyze("export.csv", data, profiles, false);
        if (analysis.problem != std::string(ImportAnalyzer::kTooManyFieldsProblem)) {
            state.SkipWithError("the line was not refused");
            break;
        }
        benchmark::DoNotOptimize(analysis);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    meter.report(state, data.size());
}

void BM_AnalyseChaseCardExport(benchmark::State& state) {
    analyseExport(state, chaseCardExport, "Chase1234_Activity.CSV", "chase-card");
}
void BM_AnalyseSchwabCheckingExport(benchmark::State& state) {
    analyseExport(state, schwabCheckingExport, "schwab-checking.csv", "schwab-checking");
}

BENCHMARK(BM_AnalyseChaseCardExport)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// 3,200,000 rows make an export of about 200 MB.
BENCHMARK(BM_AnalyseChaseCardExport)->Arg(3'200'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyseSchwabCheckingExport)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyseOneLineOfShortFields)->Arg(200'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
