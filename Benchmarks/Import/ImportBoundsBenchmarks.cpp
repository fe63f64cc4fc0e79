// What a bank file costs on its whole way into the ledger: analysis, the account suggestion and plan, and the
// commit into a working copy of the ledger, as the Import screen runs them.
//
// - A Chase checking export of ordinary rows with one description of N MB among them (20 MB, and 190 MB, close
//   to the 200 MB a bank file may be): the long row is bounded while it is read, so the cost is that of the
//   file's own bytes.
// - Ordinary Chase checking exports of 10,000 and 100,000 rows, and one of 50 MB, for comparison.
// - 50 MB of rows whose every description sits just within its length bound.
//
// Each run happens in a forked child so it starts cold; `peakMB` is the child's peak resident memory, `workMB`
// that peak less what the child held before it made the file, and `workPerFileByte` that figure over the file's
// size (the goal: under 3). `ledgerMB` is what the ledger still holds for the imported rows once the file, its
// rows and plan are gone (heap bytes in use), and `beyondLedgerPerFileByte` the peak's work less that, over the
// file's size: what importing costs beyond the records it makes, which for short rows outweigh the file.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ProcessMemory.h"
#include "Import/BankFileAnalysis.h"
#include "Import/ImportProfile.h"
#include "Ledger/ImportFiles.h"
#include "Ledger/Ledger.h"
#include "Values/Clock.h"

namespace {

using namespace mossbridge;
using bench::statusMegabytes;

std::string chaseChecking(int rows, std::size_t longDescriptionBytes) {
    std::string text = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    text.reserve(static_cast<std::size_t>(rows) * 70 + longDescriptionBytes + 100);
    for (int i = 0; i < rows; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "DEBIT,%02d/%02d/2025,SHOP %d SAN JOSE CA,-%d.%02d,DEBIT_CARD,100.00,,\n",
                      1 + i % 12, 1 + i % 28, i, 1 + i % 300, i % 100);
        text += line;
        if (i == rows / 2 && longDescriptionBytes > 0) {
            text += "DEBIT,06/15/2025,\"";
            text.append(longDescriptionBytes, 'x');
            text += "\",-1.00,DEBIT_CARD,100.00,,\n";
        }
    }
    return text;
}

// Ordinary rows, as `chaseChecking` writes them, until the file holds about `fileBytes`.
std::string ordinaryRowsOfSize(std::size_t fileBytes) {
    std::string text = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    text.reserve(fileBytes + 200);
    for (int i = 0; text.size() < fileBytes; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "DEBIT,%02d/%02d/2025,SHOP %d SAN JOSE CA,-%d.%02d,DEBIT_CARD,100.00,,\n",
                      1 + i % 12, 1 + i % 28, i, 1 + i % 300, i % 100);
        text += line;
    }
    return text;
}

// Every row with a description of `descriptionCharacters` characters (three-byte ones with `wide`), with a line
// break inside its quotes with `multiline`, until the file holds about `fileBytes`: the most a file of ordinary
// row count can make the rows hold, since each text stays just within its bound.
std::string longDescriptionsEveryRow(std::size_t fileBytes, std::size_t descriptionCharacters, bool multiline,
                                     bool wide) {
    // The middle character is the line break: written in its place rather than replaced afterwards, which GCC 12
    // takes for an overlapping copy.
    const std::string_view character = wide ? "\u20AC" : "d";
    std::string description;
    description.reserve(descriptionCharacters * character.size());
    for (std::size_t i = 0; i < descriptionCharacters; ++i) {
        description += multiline && i == descriptionCharacters / 2 ? std::string_view("\n") : character;
    }
    std::string text = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    text.reserve(fileBytes + description.size() + 200);
    for (int i = 0; text.size() < fileBytes; ++i) {
        char head[64];
        std::snprintf(head, sizeof head, "DEBIT,%02d/%02d/2025,\"%d ", 1 + i % 12, 1 + i % 28, i);
        text += head;
        text += description;
        char tail[64];
        std::snprintf(tail, sizeof tail, "\",-%d.%02d,DEBIT_CARD,100.00,,\n", 1 + i % 300, i % 100);
        text += tail;
    }
    return text;
}

// An Apple Card export whose description, merchant and category are each `characters` characters long, with a line
// break inside each with `multiline`, until the file holds about `fileBytes`: every text a row keeps at its bound.
std::string longTextsEveryRow(std::size_t fileBytes, std::size_t characters, bool multiline) {
    std::string text(characters, 't');
    if (multiline) text[characters / 2] = '\n';
    std::string file = "Transaction Date,Clearing Date,Description,Merchant,Category,Type,Amount (USD)\n";
    file.reserve(fileBytes + 3 * text.size() + 200);
    for (int i = 0; file.size() < fileBytes; ++i) {
        char head[64];
        std::snprintf(head, sizeof head, "%02d/%02d/2025,%02d/%02d/2025,\"%d ", 1 + i % 12, 1 + i % 28, 1 + i % 12,
                      1 + i % 28, i);
        file += head;
        file += text + "\",\"" + text + "\",\"" + text;
        char tail[64];
        std::snprintf(tail, sizeof tail, "\",Purchase,%d.%02d\n", 1 + i % 300, i % 100);
        file += tail;
    }
    return file;
}

// With MOSSBRIDGE_BOUNDS_PHASES set, the child prints its resident memory and peak so far after each step, in MB.
void phase(const char* name) {
    if (std::getenv("MOSSBRIDGE_BOUNDS_PHASES") == nullptr) return;
    std::fprintf(stderr, "%s %.0f/%.0f  ", name, statusMegabytes("VmRSS"), statusMegabytes("VmHWM"));
    if (std::strcmp(name, "commit") == 0) std::fprintf(stderr, "\n");
}

// The heap's bytes in use, in MB.
double heapMegabytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct Measured {
    double fileMB = 0;
    double beforeMB = 0;
    double peakMB = 0;
    double ledgerMB = 0;  // what the ledger keeps for the imported rows, once the import is done
    long imported = 0;
    long issues = 0;
    bool ok = false;
};

// Makes the file, analyses, plans and commits it in a child process; reports through a pipe.
template <typename MakeFile>
Measured measureFile(MakeFile makeFile) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    // With MOSSBRIDGE_BOUNDS_IN_PROCESS set, the work runs in this process (for a heap profiler, which follows
    // no fork) and the process ends after it.
    const bool inProcess = std::getenv("MOSSBRIDGE_BOUNDS_IN_PROCESS") != nullptr;
    const pid_t child = inProcess ? 0 : ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        Measured m;
        m.beforeMB = statusMegabytes("VmRSS");
        {
            const Ledger start = Ledger::starter();
            Ledger working = start;
            const double heapBefore = heapMegabytes();
            {
                auto data = std::make_shared<const std::string>(makeFile());
                m.fileMB = static_cast<double>(data->size()) / (1024.0 * 1024.0);
                phase("file");
                FileAnalysis analysis =
                    ImportAnalyzer::analyze("Chase1234_Activity.CSV", data, start.allProfiles(), false);
                phase("analyse");
                ImportFile file =
                    ImportFiles::received("/tmp/Chase1234_Activity.CSV", data, std::move(analysis), start);
                ImportFiles::replan(file, start);
                phase("plan");
                file.skipProblemRows = true;
                m.issues = static_cast<long>(file.analysis.issues.size());
                const ImportFiles::CommitResult result =
                    ImportFiles::commit(working, ImportFiles::readyFiles({file}), fixedClock(Date{800'000'000}));
                phase("commit");
                m.imported = static_cast<long>(result.imported);
                m.ok = !result.batches.empty();
            }
            // The file, its rows, its plan and the commit's changes are gone (the save has written the kept
            // lines): what is left is what the ledger keeps for the rows it took in.
            m.ledgerMB = heapMegabytes() - heapBefore;
            benchmark::DoNotOptimize(working);
        }
        m.peakMB = statusMegabytes("VmHWM");
        const auto written = ::write(pipeEnds[1], &m, sizeof m);
        if (inProcess) std::exit(0);
        ::_exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    Measured m;
    const auto got = ::read(pipeEnds[0], &m, sizeof m);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof m)) return {};
    return m;
}

Measured measure(int rows, std::size_t longDescriptionBytes) {
    return measureFile([&] { return chaseChecking(rows, longDescriptionBytes); });
}

void report(benchmark::State& state, const Measured& m) {
    state.counters["fileMB"] = m.fileMB;
    state.counters["peakMB"] = m.peakMB;
    state.counters["workMB"] = m.peakMB - m.beforeMB;
    state.counters["workPerFileByte"] = (m.peakMB - m.beforeMB) / m.fileMB;
    state.counters["ledgerMB"] = m.ledgerMB;
    state.counters["beyondLedgerPerFileByte"] = (m.peakMB - m.beforeMB - m.ledgerMB) / m.fileMB;
    state.counters["imported"] = static_cast<double>(m.imported);
    state.counters["issues"] = static_cast<double>(m.issues);
}

// Ordinary rows around one description of `state.range(0)` MB.
void BM_LongDescriptionThroughCommit(benchmark::State& state) {
    Measured m;
    for (auto _ : state) {
        m = measure(1000, static_cast<std::size_t>(state.range(0)) * 1024 * 1024);
        if (!m.ok || m.issues != 1) state.SkipWithError("the long row was not bounded into one issue");
    }
    report(state, m);
}

void BM_OrdinaryExportThroughCommit(benchmark::State& state) {
    Measured m;
    for (auto _ : state) {
        m = measure(static_cast<int>(state.range(0)), 0);
        if (!m.ok || m.issues != 0) state.SkipWithError("the export did not read cleanly");
    }
    report(state, m);
}

// Ordinary rows making a file of `state.range(0)` MB, beside the files of long rows below.
void BM_OrdinaryExportOfSizeThroughCommit(benchmark::State& state) {
    Measured m;
    for (auto _ : state) {
        m = measureFile([&] { return ordinaryRowsOfSize(static_cast<std::size_t>(state.range(0)) << 20); });
        if (!m.ok || m.issues != 0) state.SkipWithError("the export did not read cleanly");
    }
    report(state, m);
}

// 50 MB of rows whose descriptions are each `state.range(0)` characters long; `range(1)`: 1 for a line break
// inside each description's quotes, 2 for three-byte characters with a line break.
void BM_LongDescriptionsEveryRowThroughCommit(benchmark::State& state) {
    Measured m;
    const auto characters = static_cast<std::size_t>(state.range(0));
    const bool multiline = state.range(1) >= 1;
    const bool wide = state.range(1) == 2;
    for (auto _ : state) {
        m = measureFile([&] { return longDescriptionsEveryRow(50u << 20, characters, multiline, wide); });
        if (!m.ok || m.issues != 0) state.SkipWithError("the export did not read cleanly");
    }
    report(state, m);
}

// 50 MB of Apple Card rows whose description, merchant and category are each `state.range(0)` characters long;
// `range(1)` 1 for a line break inside each.
void BM_LongTextsEveryRowThroughCommit(benchmark::State& state) {
    Measured m;
    const auto characters = static_cast<std::size_t>(state.range(0));
    const bool multiline = state.range(1) == 1;
    for (auto _ : state) {
        m = measureFile([&] { return longTextsEveryRow(50u << 20, characters, multiline); });
        if (!m.ok || m.issues != 0) state.SkipWithError("the export did not read cleanly");
    }
    report(state, m);
}

BENCHMARK(BM_LongDescriptionThroughCommit)->Arg(20)->Arg(190)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrdinaryExportThroughCommit)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrdinaryExportOfSizeThroughCommit)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongDescriptionsEveryRowThroughCommit)
    ->Args({3990, 0})
    ->Args({3990, 1})
    ->Args({3990, 2})
    ->Args({8000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_LongTextsEveryRowThroughCommit)
    ->Args({3990, 0})
    ->Args({3990, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
