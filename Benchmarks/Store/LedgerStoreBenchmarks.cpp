// The store against a ten-year household (100,000 transactions). Each store
// operation sits beside a "floor": a bare loop running the same SQLite
// statements with the same JSON encoding or decoding and nothing else, so the
// store's own overhead reads as the ratio of the two.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerGenerator.h"
#include "Records/Models.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;

// The household's size, and also the item count that the two load benchmarks report per iteration,
// so both their rates are in transactions per second.
constexpr std::size_t kTransactions = 100'000;
constexpr std::size_t kImportRows = 10'000;
// One fixed instant handed to every store and backup here, so a run does not depend on the clock.
const Date kNow = Date::fromUnixSeconds(1741184553);

// One data file of the generated household, written once per program run; each
// benchmark works on a copy of it.
struct Household {
    fs::path folder;
    fs::path original;
    Ledger ledger;

    // Generates the ledger first, then writes it through a real LedgerStore, so the copies hold
    // what the store itself writes. The store is a local and is closed when the constructor ends,
    // before copy() can be called; copy() takes just the main database file, so nothing may still
    // be waiting in a log beside it.
    Household() : ledger(bench::generatedLedger(kTransactions)) {
        std::string pattern = (fs::temp_directory_path() / "mossbridge-bench-XXXXXX").string();
        // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real
        // folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        original = folder / "original" / "Mossbridge.sqlite";
        LedgerStore store(original, kNow);
        store.saveAll(ledger);
    }
    // Runs at normal program exit, because household() keeps the instance in a static. The
    // error_code overload keeps a failed removal from throwing out of a destructor.
    ~Household() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
    // A fresh copy of the data file in a folder of its own.
    fs::path copy(const std::string& name) const {
        fs::path target = folder / name / "Mossbridge.sqlite";
        // Clears whatever an earlier call with the same name left, side files included. Both check
        // benchmarks share "check", and the format 2 benchmark asks for "raise" in each iteration.
        fs::remove_all(target.parent_path());
        fs::create_directories(target.parent_path());
        fs::copy_file(original, target);
        return target;
    }
};

// Built on the first call and then reused. The benchmarks make that call before their loop or
// while timing is paused, so generating and writing the household is not measured.
const Household& household() {
    static Household instance;
    return instance;
}

// The bare SQLite handle the floors run on, closed with its scope.
struct Connection {
    explicit Connection(const fs::path& file) {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        // With a write-ahead log and synchronous = FULL, each commit waits for the log to be
        // synced, so the floors pay for durable commits too. The synchronous setting belongs to
        // the connection, not the file, and has to be given on every open.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    }
    ~Connection() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

// 10,000 new transactions with random ids, as an import adds them.
LedgerDelta importInto(Ledger& ledger) {
    // The delta names exactly the rows added to the ledger, which is what save() and the floor
    // then write. Each call makes the caller's ledger 10,000 transactions larger.
    LedgerDelta delta;
    const LedgerTransaction& model = *ledger.transactions.begin();
    for (std::size_t i = 0; i < kImportRows; ++i) {
        LedgerTransaction transaction = model;
        transaction.id = UUID::random();
        // Source lines run from 2 to 10,001.
        transaction.sourceLine = static_cast<std::int64_t>(i + 2);
        delta.change(RecordKind::transaction, transaction.id);
        ledger.transactions.put(std::move(transaction));
    }
    return delta;
}

// ---------------------------------------------------------------- load

void BM_Load(benchmark::State& state) {
    fs::path file = household().copy("load");
    // Opened outside the loop, so the checks made on opening are left to BM_Open and this one
    // times load() alone.
    LedgerStore store(file, kNow);
    for (auto _ : state) {
        // The ledger lives for one iteration, so tearing it down is timed along with loading it.
        // The floor's vectors are scoped the same way.
        Ledger ledger = store.load();
        benchmark::DoNotOptimize(ledger.transactions.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTransactions));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------- open

// Opening the ten-year file: the quick check of every page that opening runs, then the load beside it.
void BM_Open(benchmark::State& state) {
    fs::path file = household().copy("open");
    for (auto _ : state) {
        // Constructed and destroyed inside the loop, so an iteration covers opening and closing.
        // All iterations use the same copy of the file.
        LedgerStore store(file, kNow);
        benchmark::DoNotOptimize(&store);
    }
    // Reported beside the time because the check on opening reads every page, so its cost follows
    // the file's size.
    state.counters["fileMB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(5);

// The quick check alone, and the full integrity check that verifying a backup runs.
void runCheck(benchmark::State& state, const char* pragma) {
    fs::path file = household().copy("check");
    Connection connection(file);
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection.db, pragma, -1, &statement, nullptr);
        if (sqlite3_step(statement) != SQLITE_ROW) state.SkipWithError("the check gave no answer");
        sqlite3_finalize(statement);
    }
}
void BM_QuickCheck(benchmark::State& state) { runCheck(state, "PRAGMA quick_check"); }
void BM_IntegrityCheck(benchmark::State& state) { runCheck(state, "PRAGMA integrity_check"); }
BENCHMARK(BM_QuickCheck)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IntegrityCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reads the records of one kind in id order and appends them, decoded, to out. The kind is bound
// as a parameter, so the same SQL serves all twelve calls in BM_LoadFloor.
template <typename T>
void decodeKind(sqlite3* db, const char* kind, std::vector<T>& out) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT data FROM records WHERE kind = ? ORDER BY id", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, kind, -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The pointer belongs to SQLite and lasts until the next step or finalize. The record is
        // therefore decoded within this pass, through a view that copies nothing.
        auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 0));
        auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
        out.push_back(decodeRecord<T>(std::string_view(data, size)));
    }
    sqlite3_finalize(statement);
}

// Runs one query per kind and keeps the results in plain vectors. What BM_Load takes beyond this
// is the store's own work, such as building the Ledger.
void BM_LoadFloor(benchmark::State& state) {
    fs::path file = household().copy("load-floor");
    Connection connection(file);
    for (auto _ : state) {
        // Declared inside the loop, so growing and freeing the vectors is timed, as the Ledger's
        // memory is in BM_Load.
        std::vector<Person> people;
        std::vector<Account> accounts;
        std::vector<LedgerCategory> categories;
        std::vector<Rule> rules;
        std::vector<Merchant> merchants;
        std::vector<LedgerTransaction> transactions;
        std::vector<ImportBatch> batches;
        std::vector<Budget> budgets;
        std::vector<ImportProfile> profiles;
        std::vector<ChangeSet> changes;
        std::vector<AIFiling> filings;
        std::vector<LedgerSettings> settings;
        decodeKind(connection.db, "person", people);
        decodeKind(connection.db, "account", accounts);
        decodeKind(connection.db, "category", categories);
        decodeKind(connection.db, "rule", rules);
        decodeKind(connection.db, "merchant", merchants);
        decodeKind(connection.db, "transaction", transactions);
        decodeKind(connection.db, "batch", batches);
        decodeKind(connection.db, "budget", budgets);
        decodeKind(connection.db, "profile", profiles);
        decodeKind(connection.db, "change", changes);
        decodeKind(connection.db, "aiFiling", filings);
        decodeKind(connection.db, "settings", settings);
        benchmark::DoNotOptimize(transactions.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTransactions));
}
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------- save an import

void BM_SaveImport(benchmark::State& state) {
    fs::path file = household().copy("import");
    LedgerStore store(file, kNow);
    // A private copy, since household() is shared and const while importInto adds rows. It starts
    // out equal to what the copied file holds.
    Ledger ledger = household().ledger;
    for (auto _ : state) {
        state.PauseTiming();
        // Making the rows is not part of saving, so the clock is stopped. The rows pile up over
        // the iterations: the first save meets 100,000 transactions and the fifth 140,000. The
        // floor grows in the same way, which keeps the two comparable.
        LedgerDelta delta = importInto(ledger);
        state.ResumeTiming();
        store.save(delta, ledger);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kImportRows));
}
BENCHMARK(BM_SaveImport)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveImportFloor(benchmark::State& state) {
    fs::path file = household().copy("import-floor");
    Connection connection(file);
    Ledger ledger = household().ledger;
    for (auto _ : state) {
        state.PauseTiming();
        LedgerDelta delta = importInto(ledger);
        // The lookups are done while the clock is stopped. The pointers lead into the ledger and
        // are used before the next importInto changes it; the vector is rebuilt in each iteration.
        std::vector<const LedgerTransaction*> rows;
        for (const auto& id : delta.changed[RecordKind::transaction])
            rows.push_back(ledger.transactions.find(id.uuid()));
        state.ResumeTiming();
        // One transaction around all 10,000 rows means one commit, and so one wait for the disk,
        // instead of one per row. IMMEDIATE takes the write lock at the start rather than at the
        // first insert.
        sqlite3_exec(connection.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* upsert = nullptr;
        // Compiled once per iteration and reused for all its rows; the compilation is timed.
        sqlite3_prepare_v2(connection.db, "INSERT OR REPLACE INTO records (kind, id, data) VALUES (?, ?, ?)", -1,
                           &upsert, nullptr);
        for (const LedgerTransaction* transaction : rows) {
            std::string data = encodeRecord(*transaction);
            std::string id = transaction->id.text();
            // A statement that has been stepped must be reset before it takes new bindings. On the
            // first row there is nothing to reset and the call does no harm.
            sqlite3_reset(upsert);
            sqlite3_bind_text(upsert, 1, "transaction", -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(upsert, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(upsert, 3, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
            sqlite3_step(upsert);
        }
        sqlite3_finalize(upsert);
        sqlite3_exec(connection.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kImportRows));
}
BENCHMARK(BM_SaveImportFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------- save one edit

void BM_SaveOneEdit(benchmark::State& state) {
    // No iteration count is fixed for this benchmark, so the library picks one and may call the
    // function several times; each call starts from a fresh copy.
    fs::path file = household().copy("edit");
    LedgerStore store(file, kNow);
    Ledger ledger = household().ledger;
    // Held by value, because the loop rewrites the very entry it was read from.
    const UUID id = ledger.transactions.begin()->id;
    std::int64_t n = 0;
    for (auto _ : state) {
        // The running number gives a different note each time ("edit 1", "edit 2"), so every save
        // has changed content to write. The update of the ledger in memory is timed too.
        ledger.transactions.update(id, [&n](LedgerTransaction& t) { t.note = "edit " + std::to_string(++n); });
        // A new delta per iteration, naming a single record, so earlier edits are not carried
        // along.
        LedgerDelta delta;
        delta.change(RecordKind::transaction, id);
        store.save(delta, ledger);
    }
}
BENCHMARK(BM_SaveOneEdit)->Unit(benchmark::kMicrosecond);

void BM_SaveOneEditFloor(benchmark::State& state) {
    fs::path file = household().copy("edit-floor");
    Connection connection(file);
    // The floor edits a loose copy and keeps no ledger, so the cost of updating one shows up in
    // BM_SaveOneEdit alone.
    LedgerTransaction transaction = *household().ledger.transactions.begin();
    const std::string id = transaction.id.text();
    std::int64_t n = 0;
    for (auto _ : state) {
        transaction.note = "edit " + std::to_string(++n);
        // Each edit is its own transaction with its own commit, and the statement is compiled anew
        // each time, as for an edit that arrives by itself.
        sqlite3_exec(connection.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* upsert = nullptr;
        sqlite3_prepare_v2(connection.db, "INSERT OR REPLACE INTO records (kind, id, data) VALUES (?, ?, ?)", -1,
                           &upsert, nullptr);
        std::string data = encodeRecord(transaction);
        sqlite3_bind_text(upsert, 1, "transaction", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(upsert, 3, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        sqlite3_step(upsert);
        sqlite3_finalize(upsert);
        sqlite3_exec(connection.db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_SaveOneEditFloor)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- one backup

void BM_Backup(benchmark::State& state) {
    fs::path file = household().copy("backup");
    LedgerStore store(file, kNow);
    BackupManager manager(file.parent_path() / "Backups", 30);
    for (auto _ : state) {
        fs::path made = manager.makeBackup(store, "manual", kNow);
        state.PauseTiming();
        // Removed with the clock stopped, so backups do not pile up in the folder and each
        // iteration starts from the same state.
        fs::remove(made);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BackupFloor(benchmark::State& state) {
    fs::path file = household().copy("backup-floor");
    Connection connection(file);
    fs::path target = file.parent_path() / "copy.sqlite";
    for (auto _ : state) {
        sqlite3_stmt* vacuum = nullptr;
        // VACUUM INTO writes a compacted copy of the open database to another file in one
        // statement. The path is bound as a parameter, so it needs no quoting.
        sqlite3_prepare_v2(connection.db, "VACUUM INTO ?", -1, &vacuum, nullptr);
        sqlite3_bind_text(vacuum, 1, target.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(vacuum);
        sqlite3_finalize(vacuum);
        state.PauseTiming();
        // VACUUM INTO refuses a target that already has content, so without this removal the
        // second iteration would copy nothing.
        fs::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---------------------------------------------------------------- raise a file of format 2

// Opening the ten-year file as a build of format 2 left it (each table its own key tree): its integrity check,
// the safety backup and the rebuild of both tables in one transaction.
void BM_OpenRaisesFormat2File(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Opening raises the file for good, so each iteration needs a new copy taken back to
        // format 2 while the clock is stopped.
        fs::path file = household().copy("raise");
        {
            // The inner scope closes this connection before the store opens the file.
            Connection connection(file);
            // The current tables are renamed aside, rebuilt as WITHOUT ROWID tables, filled and
            // dropped in one transaction that also stamps the version. VACUUM cannot run inside a
            // transaction, so it follows COMMIT and drops the pages the old tables left behind.
            // The checkpoint comes last and moves everything from the log into the main file.
            sqlite3_exec(connection.db,
                         "BEGIN;"
                         "ALTER TABLE records RENAME TO records_now;"
                         "ALTER TABLE source_lines RENAME TO source_lines_now;"
                         "CREATE TABLE records (kind TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL, "
                         "PRIMARY KEY (kind, id)) WITHOUT ROWID;"
                         "CREATE TABLE source_lines (batch_id TEXT NOT NULL, line INTEGER NOT NULL, "
                         "text TEXT NOT NULL, "
                         "PRIMARY KEY (batch_id, line)) WITHOUT ROWID;"
                         "INSERT INTO records SELECT kind, id, data FROM records_now;"
                         "INSERT INTO source_lines SELECT batch_id, line, text FROM source_lines_now;"
                         "DROP TABLE records_now; DROP TABLE source_lines_now;"
                         "PRAGMA user_version = 2; COMMIT; VACUUM; PRAGMA wal_checkpoint(TRUNCATE);",
                         nullptr, nullptr, nullptr);
        }
        state.ResumeTiming();
        LedgerStore store(file, kNow);
        benchmark::DoNotOptimize(&store);
        state.PauseTiming();
        // Measured after the raise with the store still open; the value of the last iteration is
        // the one reported.
        state.counters["fileMB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
        // The clock runs again before the store goes out of scope, so closing it is timed, as in
        // BM_Open.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenRaisesFormat2File)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace mossbridge
