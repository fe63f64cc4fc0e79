// The application's start on a ten-year household (100,000 transactions): the built program is started on the
// offscreen platform over a data folder of its own, and reports (MOSSBRIDGE_STARTUP_PROBE) the moment its window
// is shown and the moment the household's data is shown with nothing left to do, then quits. Both are measured
// from just before the process is started. Beside them, in the same run, the fresh-load floor: opening the same
// data file and loading it in this process, nothing else.
//
// Each start finds no backup in the folder, so the daily backup is due, as on the first start of a day.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerGenerator.h"
#include "Store/LedgerStore.h"

extern char** environ;

namespace mossbridge {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTransactions = 100'000;
const Date kNow = Date::fromUnixSeconds(1741184553);

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// A data folder "<root>/data/Mossbridge" holding the household, written once per program run.
struct StartFolder {
    fs::path root;
    fs::path dataFile;

    StartFolder() {
        std::string pattern = (fs::temp_directory_path() / "mossbridge-start-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        dataFile = root / "data" / "Mossbridge" / "Mossbridge.sqlite";
        LedgerStore store(dataFile, kNow);
        store.saveAll(bench::generatedLedger(kTransactions));
    }
    ~StartFolder() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

const StartFolder& folder() {
    static StartFolder instance;
    return instance;
}

struct StartTimes {
    double window = 0;  // seconds from the spawn
    double data = 0;
};

// Starts the program once and reads its two reports from standard error.
std::optional<StartTimes> startOnce(const fs::path& root) {
    std::error_code error;
    fs::remove_all(root / "data" / "Mossbridge" / "Backups", error);
    int pipeFDs[2];
    if (::pipe(pipeFDs) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFDs[0]);

    std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen",
        "MOSSBRIDGE_STARTUP_PROBE=1",
        "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(),
        "HOME=" + root.string(),
        "TZ=America/Los_Angeles",
        "LC_ALL=C.UTF-8",
    };
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Another build of the program (an earlier one, to compare) may be named.
    const char* other = std::getenv("MOSSBRIDGE_START_PROGRAM");
    std::string program = other != nullptr && *other != '\0' ? other : MOSSBRIDGE_APP_EXECUTABLE;
    char* argv[] = {program.data(), nullptr};

    const long long started = monotonicNanoseconds();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFDs[1]);
    if (spawned != 0) {
        ::close(pipeFDs[0]);
        return std::nullopt;
    }
    StartTimes times;
    bool sawWindow = false;
    bool sawData = false;
    FILE* output = ::fdopen(pipeFDs[0], "r");
    char line[4096];
    while (output != nullptr && std::fgets(line, sizeof line, output) != nullptr) {
        long long at = 0;
        if (std::sscanf(line, "startup window %lld", &at) == 1) {
            times.window = static_cast<double>(at - started) / 1e9;
            sawWindow = true;
        } else if (std::sscanf(line, "startup data %lld", &at) == 1) {
            times.data = static_cast<double>(at - started) / 1e9;
            sawData = true;
        }
    }
    if (output != nullptr) std::fclose(output);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!sawWindow || !sawData) return std::nullopt;
    return times;
}

// Start to window and start to data shown, in seconds (manual time: the data time).
void BM_ApplicationStart(benchmark::State& state) {
    const StartFolder& start = folder();
    double windowTotal = 0;
    double dataTotal = 0;
    for (auto _ : state) {
        const std::optional<StartTimes> times = startOnce(start.root);
        if (!times) {
            state.SkipWithError("the application did not report its start");
            return;
        }
        windowTotal += times->window;
        dataTotal += times->data;
        state.SetIterationTime(times->data);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["window_s"] = windowTotal / runs;
    state.counters["data_s"] = dataTotal / runs;
}
BENCHMARK(BM_ApplicationStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: opening the data file and loading the whole household the way the application does, in this
// process, on its main thread.
void BM_FreshLoadFloor(benchmark::State& state) {
    const StartFolder& start = folder();
    for (auto _ : state) {
        Ledger ledger;
        const std::unique_ptr<LedgerStore> store = LedgerStore::openAndLoad(start.dataFile, kNow, ledger);
        benchmark::DoNotOptimize(ledger);
    }
}
BENCHMARK(BM_FreshLoadFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace mossbridge

BENCHMARK_MAIN();
