// The store when a few rows are far larger than the rest (the undo steps of bulk changes, megabytes each): a
// write should cost what it writes, wherever a large row sits in the file.
//
// BM_SmallWriteBesideLargeRow puts a 9 MB row in the middle of the top page of the tree that finds rows by key,
// the cell every search from the top compares first, and times one small write beside it (argument 1) against
// the same write in the same file without the large row (argument 0). `key_page_kb` says how large the largest
// cell of any page that searches pass is.
//
// BM_UndoImportAfterBulkChanges is the household's own case: 100,000 transactions imported, three bulk changes of
// 12,000 of them (three large undo steps), a few small edits, then the import taken back; with argument 1 the
// largest step's bytes also sit in the middle of the key tree's top page.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Records/Models.h"
#include "Store/LedgerStore.h"
#include "SyntheticHousehold.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;

const Date kNow = Date::fromUnixSeconds(1741184553);

struct Scratch {
    fs::path folder;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "mossbridge-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

class Connection {
public:
    explicit Connection(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            throw std::runtime_error("cannot open " + file.string());
        }
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    std::optional<std::int64_t> integer(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        std::optional<std::int64_t> value;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        return value;
    }
    void execute(const char* sql) const { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // The first column of the first row as bytes, the texts bound in order.
    std::optional<std::string> bytes(const char* sql, const std::vector<std::string>& texts) const {
        sqlite3_stmt* statement = nullptr;
        std::optional<std::string> value;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK) {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
            }
            if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
                value = std::string(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                    static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
            }
        }
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

std::uint64_t varint(const std::string& bytes, std::size_t& at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(at++));
        if (i == 8) return (value << 8) | byte;
        value = (value << 7) | (byte & 0x7f);
        if (byte < 0x80) break;
    }
    return value;
}

// The (kind, id) of the middle cell of the top page of the tree that finds records by key (the key index where
// there is one, else the table), or nothing when that page is no inner page of keys.
std::optional<std::pair<std::string, std::string>> middleKeyOfTopPage(const fs::path& file) {
    Connection connection(file);
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    std::optional<std::int64_t> root =
        connection.integer("SELECT rootpage FROM sqlite_master WHERE tbl_name = 'records' AND type = 'index'");
    if (!root) root = connection.integer("SELECT rootpage FROM sqlite_master WHERE name = 'records'");
    const std::int64_t pageSize = connection.integer("PRAGMA page_size").value_or(4096);
    if (!root) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string page(static_cast<std::size_t>(pageSize), '\0');
    in.seekg((*root - 1) * pageSize);
    in.read(page.data(), pageSize);
    const std::size_t header = *root == 1 ? 100 : 0;
    if (static_cast<unsigned char>(page[header]) != 0x02) return std::nullopt;  // an inner page of keys
    auto u16 = [&page](std::size_t at) {
        return (static_cast<std::size_t>(static_cast<unsigned char>(page[at])) << 8) |
               static_cast<unsigned char>(page[at + 1]);
    };
    const std::size_t cells = u16(header + 3);
    std::size_t at = u16(header + 12 + 2 * ((cells - 1) / 2)) + 4;
    varint(page, at);  // the key's size
    const std::size_t recordStart = at;
    const std::size_t headerSize = varint(page, at);
    const std::size_t kindType = varint(page, at);
    const std::size_t idType = varint(page, at);
    std::size_t value = recordStart + headerSize;
    std::string kind = page.substr(value, (kindType - 13) / 2);
    value += (kindType - 13) / 2;
    std::string id = page.substr(value, (idType - 13) / 2);
    return std::make_pair(kind, id);
}

// The largest cell, in kilobytes, of any inner page of the records' trees: what a search may have to read whole.
double largestInnerCellKB(const fs::path& file) {
    Connection connection(file);
    return static_cast<double>(connection
                                   .integer("SELECT MAX(mx_payload) FROM dbstat WHERE pagetype = 'internal' AND "
                                            "name IN (SELECT name FROM sqlite_master WHERE tbl_name = 'records')")
                                   .value_or(0)) /
           1024.0;
}

std::string rowID(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "C%06d", n);
    return text;
}

void saveOne(LedgerStore& store, const std::string& id, std::string data, const std::string& deleted = {}) {
    StoredRecordChanges changes[] = {{"change", {id}, {}}};
    if (!deleted.empty()) changes[0].deleted.push_back(deleted);
    store.saveRecords(changes, [&data](std::string_view, const std::string&) { return std::optional(data); }, {}, {});
}

// ---------------------------------------------------------------- a small write beside a large row

void BM_SmallWriteBesideLargeRow(benchmark::State& state) {
    constexpr int kRows = 20'000;
    const bool large = state.range(0) != 0;
    Scratch scratch;
    const fs::path file = scratch.folder / "Mossbridge.sqlite";
    LedgerStore store(file, kNow);
    {
        std::vector<std::string> ids;
        for (int i = 0; i < kRows; ++i) ids.push_back(rowID(i));
        StoredRecordChanges changes[] = {{"change", ids, {}}};
        store.saveRecords(
            changes, [](std::string_view, const std::string&) { return std::optional(std::string(300, 'x')); }, {}, {});
    }
    // The middle key of the top page, taken out after a large row is put just before it: the tree hands the
    // free place in the top page to the large row, the last key before it.
    const auto middle = middleKeyOfTopPage(file);
    if (!middle) {
        state.SkipWithError("the key tree has no inner top page");
        return;
    }
    const int before = std::stoi(middle->second.substr(1)) - 1;
    const std::string beside = rowID(before) + "~";
    if (large) saveOne(store, beside, std::string(9 << 20, 'B'), middle->second);
    state.counters["key_page_kb"] = largestInnerCellKB(file);

    int n = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        saveOne(store, beside + std::to_string(n++), "small");
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["store_ms"] = totalMs / static_cast<double>(n);
}
BENCHMARK(BM_SmallWriteBesideLargeRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

// ---------------------------------------------------------------- undo of a large import after bulk changes

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Where the household's file happens to put a large undo step, made certain: a copy of the largest step's bytes
// under a key of its own that the tree hands the middle of its top page (as in the small write above), the key
// it takes that place from written back as it was. The copy is a row no load reads.
bool placeLargestStepInTopPage(LedgerStore& store, const fs::path& file) {
    const auto middle = middleKeyOfTopPage(file);
    if (!middle) return false;
    const auto [kind, id] = *middle;
    std::optional<std::string> step, before, data;
    {
        Connection connection(file);
        step = connection.bytes("SELECT data FROM records WHERE kind = 'change' ORDER BY length(data) DESC LIMIT 1",
                                {});
        before = connection.bytes("SELECT id FROM records WHERE kind = ? AND id < ? ORDER BY id DESC LIMIT 1",
                                  {kind, id});
        data = connection.bytes("SELECT data FROM records WHERE kind = ? AND id = ?", {kind, id});
    }
    if (!step || !before || !data) return false;
    StoredRecordChanges placed[] = {{kind, {*before + "~"}, {id}}};
    store.saveRecords(placed, [&step](std::string_view, const std::string&) { return step; }, {}, {});
    StoredRecordChanges back[] = {{kind, {id}, {}}};
    store.saveRecords(back, [&data](std::string_view, const std::string&) { return data; }, {}, {});
    return true;
}

void BM_UndoImportAfterBulkChanges(benchmark::State& state) {
    constexpr std::size_t kImported = 100'000;
    constexpr std::size_t kBulk = 12'000;
    bench::SyntheticHouseholdShape shape;
    shape.transactions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch;
        const fs::path file = scratch.folder / "Mossbridge.sqlite";
        Ledger ledger = bench::makeSyntheticHousehold(shape).ledger();
        LedgerStore store(file, kNow);
        store.saveAll(ledger);
        std::vector<ImportCommitItem> items = bench::importOfNewRows(kImported, ledger.accounts[0].id);

        auto start = std::chrono::steady_clock::now();
        ImportCommitResult imported = ledger.commitImport(std::move(items), kNow);
        const double commitMs = millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        store.save(imported.delta, ledger);
        const double importStoreMs = millisecondsSince(start);
        const UUID batchID = imported.batches.front().id;
        imported = {};

        std::vector<UUID> ids;
        for (const LedgerTransaction& t : ledger.transactions) ids.push_back(t.id);
        auto slice = [&ids](std::size_t first) {
            return std::vector<UUID>(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                     ids.begin() + static_cast<std::ptrdiff_t>(first + kBulk));
        };
        Date when = kNow;
        auto later = [&when] { return when = Date::fromUnixSeconds(when.unixSeconds() + 60); };
        store.save(ledger.classify(slice(0), std::string("Bench Grocer"), TransactionKind::expense,
                                   ledger.categories[0].id, false, "File as Bench Grocer", later()),
                   ledger);
        store.save(ledger.setVoided(true, slice(kBulk), "Remove", later()), ledger);
        store.save(ledger.resetToAutomatic(slice(2 * kBulk), later()), ledger);
        for (std::size_t i = 0; i < 5; ++i) store.save(ledger.setNote("checked", ids[50'000 + i], later()), ledger);
        {
            Connection connection(file);
            state.counters["steps_mb"] = static_cast<double>(
                connection.integer("SELECT SUM(length(data)) FROM records WHERE kind = 'change'").value_or(0)) / 1e6;
            state.counters["largest_step_mb"] = static_cast<double>(
                connection.integer("SELECT MAX(length(data)) FROM records WHERE kind = 'change'").value_or(0)) / 1e6;
        }
        if (state.range(0) != 0 && !placeLargestStepInTopPage(store, file)) {
            state.SkipWithError("the key tree has no inner top page");
            return;
        }
        state.counters["key_page_kb"] = largestInnerCellKB(file);
        state.ResumeTiming();

        start = std::chrono::steady_clock::now();
        LedgerDelta undo = ledger.undoImport(batchID);
        const double undoLedgerMs = millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        store.save(undo, ledger);
        const double undoStoreMs = millisecondsSince(start);

        state.PauseTiming();
        state.counters["import_ms"] = commitMs + importStoreMs;
        state.counters["import_store_ms"] = importStoreMs;
        state.counters["undo_ms"] = undoLedgerMs + undoStoreMs;
        state.counters["undo_store_ms"] = undoStoreMs;
        state.counters["undo_over_import"] = (undoLedgerMs + undoStoreMs) / (commitMs + importStoreMs);
        undo = {};
        ledger = Ledger();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoImportAfterBulkChanges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace mossbridge
