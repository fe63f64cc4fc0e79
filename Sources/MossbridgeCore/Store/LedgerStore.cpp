// The data file.
//
// What the store keeps true:
//  1. Only this class opens the data file read-write, and every public operation
//     holds the store's one lock from its first statement to its last, so a
//     load never sees a save half done. The lock is not reentrant: no public
//     operation calls another while holding it. A backup copies from one read
//     snapshot on a connection of its own and takes the lock only to look.
//  6. After a load nothing is written and no backup is made until the full check
//     of that load has answered, and nothing ever after it found the file damaged.
//     A check the disk keeps from running (a read, a lock or the opening refused)
//     finds nothing: checkLoad answers false but the check stays owed (neither
//     checkAnswered nor isDamaged), and each write or backup runs it again first,
//     refused with the disk's words while it still can't run.
//  2. A saved batch of changes lands whole or not at all: one BEGIN IMMEDIATE ...
//     COMMIT, and ROLLBACK on every failure after BEGIN. A save that throws is in the
//     file neither now nor after a crash or kill: the data file's connections open
//     through the log rollback file system (LogRollback.h), which takes a commit whose
//     final sync the disk refused back out of the write-ahead log before SQLite
//     reports the failure, so a recovery never replays it. Where the disk refuses that too,
//     the save is thrown as `unsure` instead, and the store says it may hold it
//     (mayHoldRefusedSave) until a later commit takes it out of the log.
//  3. Values reach SQL only through bound parameters, never through the SQL text.
//  4. A file is never raised past a format step before that step's safety backup
//     is safely written; a newer format is refused and left untouched. A raise is
//     one transaction: cut short, it leaves the file as it was.
//  5. Every prepared statement is finalized before the operation that made it returns.
//  7. No search reads a row's data. Records and kept lines live in tables keyed by an
//     integer row number, each with an index of its keys alone: a lookup by key compares
//     keys in the index and integers in the table, so a write costs what it writes,
//     however large the rows beside it are (an undo step of a bulk change runs to
//     megabytes). In the layout before format 3 the tables were their own key trees,
//     and a large row that became a key of an inner page was read whole by every
//     search that passed it.
//  8. A failure carries SQLite's extended result code (StoreError::code), so that what
//     happened is told from it: the disk's refusal (a read, write, lock or opening refused,
//     the disk full or read-only) is never taken for damage. The file is called damaged only
//     by a check that read it whole (the quick check at opening, the full check of a load).
//  9. A connection the disk let open only for reading (SQLite opens the log or its shared
//     index so when the disk refuses them for writing) is replaced by one opened for writing
//     before the next write, and once the opening's read ahead has let go of the file; while
//     the disk still refuses, every write is refused as read-only and isReadOnly says so.
//
// Opening: make the folder (0700), finish a restore a crash cut short, open
// read-write/create/full-mutex, refuse a file that fails `quick_check`, WAL,
// synchronous FULL, then migrate: 0 -> tables and 3; 1 or 2 -> integrity check,
// backup ("before-format-2" or "before-format-3"), then in one transaction the
// tables rebuilt in the new layout and 3. The full check of what a load read comes
// later (checkLoad).
// Opening and loading at once (openAndLoad) reads the ledger on a read-only connection of its own, in one read
// snapshot, while the store opens; only a file the opening leaves as it is gets read that way, and the store then
// counts the read as its load.

#include "Store/LedgerStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "Ledger/Ledger.h"
#include "Store/BackupManager.h"
#include "Store/DurableFiles.h"
#include "Store/LogRollback.h"
#include "Store/SQLite.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

// The tables as this format lays them out (see 7 above). Both keep the primary key of the layout before, which is
// now an index beside the table: the same rows are unique, and every statement written for the earlier layout
// reads and writes the same rows.
constexpr const char* kRecordsTable =
    "CREATE TABLE IF NOT EXISTS records (\n"
    "    kind TEXT NOT NULL,\n"
    "    id TEXT NOT NULL,\n"
    "    data BLOB NOT NULL,\n"
    "    PRIMARY KEY (kind, id)\n"
    ")";
constexpr const char* kSourceLinesTable =
    "CREATE TABLE IF NOT EXISTS source_lines (\n"
    "    batch_id TEXT NOT NULL,\n"
    "    line INTEGER NOT NULL,\n"
    "    text TEXT NOT NULL,\n"
    "    PRIMARY KEY (batch_id, line)\n"
    ")";

// A table of the data file and how its rows move into the current layout.
struct StoredTable {
    const char* name;
    const char* create;
    // The table's rows set aside under another name while they are copied.
    const char* setAside;
    const char* drop;
    const char* copy;
};

constexpr StoredTable kStoredTables[] = {
    {"records", kRecordsTable, "ALTER TABLE records RENAME TO records_before_format_3",
     "DROP TABLE records_before_format_3",
     "INSERT INTO records (kind, id, data) SELECT kind, id, data FROM records_before_format_3 ORDER BY kind, id"},
    {"source_lines", kSourceLinesTable, "ALTER TABLE source_lines RENAME TO source_lines_before_format_3",
     "DROP TABLE source_lines_before_format_3",
     "INSERT INTO source_lines (batch_id, line, text) SELECT batch_id, line, text FROM source_lines_before_format_3 "
     "ORDER BY batch_id, line"},
};

// A read-only connection of its own, closed on every way out.
class ReadOnlyConnection {
public:
    explicit ReadOnlyConnection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, sqlite::logRollbackFileSystem()) != SQLITE_OK) {
            // The opening reads the file's header: a read the disk refused there is told as that, not as an opening.
            failure_ = db_ != nullptr ? StoreError::sql(sqlite::errorMessage(db_), sqlite3_extended_errcode(db_))
                                      : StoreError::sql("unable to open database file", SQLITE_CANTOPEN);
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }
    ~ReadOnlyConnection() { sqlite3_close_v2(db_); }
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;
    sqlite3* get() const { return db_; }
    // Why the connection could not be had (with SQLite's code); the store's unknown error while it could.
    const StoreError& failure() const { return failure_; }

private:
    sqlite3* db_ = nullptr;
    StoreError failure_ = StoreError::sql(StoreError::kUnknownError);
};

// Whether SQLite's check (`quick_check`, or the slower `integrity_check` that also compares every index with
// its table) answers exactly "ok". A file that is no database at all fails the check's preparation: false.
bool checkPasses(sqlite3* db, const char* pragma) {
    try {
        sqlite::Statement check(db, pragma);
        return check.step() == SQLITE_ROW && check.columnText(0) == std::optional<std::string>("ok");
    } catch (const StoreError&) {
        return false;
    }
}

bool passesQuickCheck(sqlite3* db) { return checkPasses(db, "PRAGMA quick_check"); }

// Whether SQLite's last error on `db` says the file itself is bad: damaged pages, or no database at all.
bool saysDamaged(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// A check of the file at opening or before a raise (`pragma`: quick_check or integrity_check): true when it answers
// "ok", false when it finds damage. A check that the disk keeps from running or from reading a page (a read refused,
// a journal left by a refused write that can't be rolled back) says nothing of damage: that refusal is thrown as the
// opening's.
bool checkAtOpening(sqlite3* db, const char* pragma) {
    std::string findings;
    int rc = SQLITE_ERROR;
    try {
        sqlite::Statement check(db, pragma);
        while ((rc = check.step()) == SQLITE_ROW) findings += check.columnText(0).value_or(std::string()) + '\n';
    } catch (const StoreError&) {
        rc = SQLITE_ERROR;
    }
    if (rc == SQLITE_DONE && findings == "ok\n") return true;
    if (sqlite::findsARefusedRead(findings)) throw StoreError::open("disk I/O error", SQLITE_IOERR_READ);
    if (rc == SQLITE_DONE || saysDamaged(db)) return false;
    throw sqlite::seenOn(db, StoreError::open(sqlite::errorMessage(db), sqlite3_extended_errcode(db)));
}

// Every row of the records table and those of kinds no load reads, counted by walking every page of the table
// rather than by looking keys up in its index.
constexpr const char* kRowCountWithoutKey =
    "SELECT COUNT(*), COALESCE(SUM(kind NOT IN ('person', 'account', 'category', 'merchant', 'rule', "
    "'transaction', 'batch', 'budget', 'change', 'profile', 'aiFiling', 'settings')), 0) "
    "FROM records NOT INDEXED";

// What the full check found: whether the file is sound, and how many rows it holds of kinds no load reads. When the
// disk kept the check from running (the file not opened, a page or a lock refused), `refused` holds SQLite's words:
// nothing is known of the file then, neither sound nor damaged.
struct FullCheck {
    bool sound = false;
    std::int64_t otherRows = 0;
    std::string refused;
    int code = 0;  // SQLite's extended result code of the refusal
};

// Whether the file at `file` passes the full integrity check and holds exactly `loadedRows` rows of the kinds the
// load reads. A check the disk keeps from running says so (`refused`); the file is not found damaged by it.
FullCheck checkAgainstLoad(const std::filesystem::path& file, std::int64_t loadedRows) {
    ReadOnlyConnection connection(file);
    if (connection.get() == nullptr) return {false, 0, connection.failure().message(), connection.failure().code()};
    sqlite3* db = connection.get();
    // The failure of a statement: the file's own when SQLite says the file is bad, else the disk's.
    const auto failed = [db]() -> FullCheck {
        if (saysDamaged(db)) return {};
        return {false, 0, sqlite::errorMessage(db), sqlite3_extended_errcode(db)};
    };
    try {
        sqlite::Statement check(db, "PRAGMA integrity_check");
        int rc = check.step();
        if (rc != SQLITE_ROW) return failed();
        if (check.columnText(0) != std::optional<std::string>("ok")) {
            for (; rc == SQLITE_ROW; rc = check.step()) {
                if (sqlite::findsARefusedRead(check.columnText(0).value_or(std::string())))
                    return {false, 0, "disk I/O error", SQLITE_IOERR_READ};
            }
            return {};
        }
    } catch (const StoreError&) {
        return failed();
    }
    try {
        sqlite::Statement count(db, kRowCountWithoutKey);
        if (count.step() != SQLITE_ROW) return failed();
        const std::int64_t all = count.columnInt64(0);
        const std::int64_t other = count.columnInt64(1);
        return {all - other == loadedRows, other, {}, 0};
    } catch (const StoreError&) {
        return failed();
    }
}

// Why the last full check on this thread could not run; empty when it ran. Read by the write that asked for it.
thread_local std::string tCheckRefused;
thread_local int tCheckRefusedCode = 0;

// Pages copied per step of a backup: a few milliseconds of work, so a backup asked to stop stops at once.
constexpr int kBackupPagesPerStep = 256;

// A connection of its own to a new file, closed on every way out.
class WritableConnection {
public:
    explicit WritableConnection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            sqlite::logRollbackFileSystem()) != SQLITE_OK) {
            std::string message = db_ != nullptr ? sqlite::errorMessage(db_) : std::string(StoreError::kUnknownError);
            const int code = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw StoreError::sql(std::move(message), code).onFile(file);
        }
    }
    ~WritableConnection() { sqlite3_close_v2(db_); }
    WritableConnection(const WritableConnection&) = delete;
    WritableConnection& operator=(const WritableConnection&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// One online backup from `source` into `target`, finished on every way out.
class OnlineBackup {
public:
    OnlineBackup(sqlite3* target, sqlite3* source) : target_(target) {
        backup_ = sqlite3_backup_init(target, "main", source, "main");
        if (backup_ == nullptr) throw sqlite::failure(target);
    }
    ~OnlineBackup() { sqlite3_backup_finish(backup_); }
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;

    // Copies the next pages; true when the copy is complete.
    bool step() {
        const int rc = sqlite3_backup_step(backup_, kBackupPagesPerStep);
        if (rc == SQLITE_DONE) return true;
        if (rc == SQLITE_OK) return false;
        throw StoreError::sql(sqlite3_errstr(rc), rc);
    }
    void finish() {
        const int rc = sqlite3_backup_finish(backup_);
        backup_ = nullptr;
        if (rc != SQLITE_OK) throw StoreError::sql(sqlite::errorMessage(target_), rc);
    }

private:
    sqlite3* target_;
    sqlite3_backup* backup_ = nullptr;
};

}  // namespace

LedgerStore::LedgerStore(std::filesystem::path url, Date now) : LedgerStore(std::move(url), now, nullptr) {}

LedgerStore::LedgerStore(std::filesystem::path url, Date now, const std::function<void()>& opening)
    : url_(std::move(url)) {
    durable::createFolders(url_.parent_path());
    BackupManager::finishInterruptedRestore(url_);
    if (opening) opening();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(url_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             sqlite::logRollbackFileSystem());
    if (rc != SQLITE_OK || db == nullptr) {
        std::string message = db != nullptr ? sqlite::errorMessage(db) : std::string(StoreError::kUnknownError);
        const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw StoreError::open(std::move(message), code).lockLookedAt(url_);
    }
    db_ = db;
    try {
        // A damaged file is refused whole: reading past a bad page would hand back part of the household as if
        // it were all of it, and saving into it could spread the damage.
        if (!checkAtOpening(db_, "PRAGMA quick_check")) throw StoreError::open(StoreError::kDamagedDataFile);
        sqlite::execute(db_, "PRAGMA journal_mode = WAL");
        sqlite::execute(db_, "PRAGMA synchronous = FULL");
        migrate(now);
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

LedgerStore::~LedgerStore() { sqlite3_close_v2(db_); }

namespace {

// A ledger read apart from the store's connection, with the counts its load keeps.
struct ReadAhead {
    Ledger ledger;
    std::int64_t loadedRows = 0;
    std::int64_t unreadableRecords = 0;
};

// The single text answer of a pragma; empty when there is none.
std::string pragmaText(sqlite3* db, const char* pragma) {
    sqlite::Statement query(db, pragma);
    if (query.step() != SQLITE_ROW) return {};
    return query.columnText(0).value_or(std::string());
}

}  // namespace

std::unique_ptr<LedgerStore> LedgerStore::openAndLoad(std::filesystem::path url, Date now, Ledger& ledger) {
    std::future<std::optional<ReadAhead>> ahead;
    auto readAhead = [&ahead](const std::filesystem::path& file) noexcept {
        // Only a file that the opening leaves as it is, asked before the opening starts: a reader there never stands
        // in a writer's way, and what it reads is what the store's own load would read.
        try {
            ReadOnlyConnection connection(file);
            if (connection.get() == nullptr ||
                pragmaText(connection.get(), "PRAGMA user_version") != std::to_string(formatVersion) ||
                pragmaText(connection.get(), "PRAGMA journal_mode") != "wal") {
                return;
            }
        } catch (const std::exception&) {
            return;
        }
        // A read that cannot start leaves the load to the store, after the opening.
        try {
            ahead = std::async(std::launch::async, [file]() -> std::optional<ReadAhead> {
                try {
                    ReadOnlyConnection connection(file);
                    if (connection.get() == nullptr) return std::nullopt;
                    sqlite::execute(connection.get(), "BEGIN");
                    ReadAhead read;
                    read.ledger = readLedger(connection.get(), read.loadedRows, read.unreadableRecords);
                    sqlite::rollBack(connection.get());
                    return read;
                } catch (const std::exception&) {
                    // The store's own load reads again and reports what fails.
                    return std::nullopt;
                }
            });
        } catch (const std::exception&) {
            ahead = {};
        }
    };
    const std::filesystem::path file = url;
    std::unique_ptr<LedgerStore> store;
    try {
        store.reset(new LedgerStore(std::move(url), now, [&] { readAhead(file); }));
    } catch (const StoreError&) {
        if (!ahead.valid()) throw;
        // The read is dropped. The opening of a file in its current format changes nothing, so it is tried once
        // more alone, in case the read stood in its way (both recovering the log after a crash); a failure then
        // is the file's own.
        ahead.wait();
        ahead = {};
        store = std::make_unique<LedgerStore>(file, now);
    }
    std::optional<ReadAhead> read = ahead.valid() ? ahead.get() : std::nullopt;
    // Once the read ahead has let go of the file: a log or shared index the disk let open only for reading is
    // opened again now, so that the first change finds the file open for writing.
    store->openForWriting();
    if (!read) {
        ledger = store->load();
        return store;
    }
    {
        std::lock_guard guard(store->lock_);
        store->loadedRows_ = read->loadedRows;
        store->unreadableRecords_ = read->unreadableRecords;
        // What was read owes its full check before anything is written, as after load().
        store->check_ = Check::due;
    }
    ledger = std::move(read->ledger);
    return store;
}

namespace {

// A folder of its own in the system's temporary folder, removed with what it holds on every way out.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            // Not drawn from UUID::random, which a change being made may be handing its own ids out of.
            const std::filesystem::path candidate =
                base / ("mossbridge-recovery-" + std::to_string(std::random_device{}()) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate, error) && !error) path_ = candidate;
        }
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

std::optional<Ledger> LedgerStore::readWithoutOpening(const std::filesystem::path& file) {
    // A start carries a decided restore through before it reads: what it reads is the new file, as it was copied.
    const std::filesystem::path source =
        BackupManager::restoreUnfinished(file) ? BackupManager::restoringFile(file) : file;
    const auto read = [](const std::filesystem::path& at, int flags, const char* system) -> std::optional<Ledger> {
        try {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(at.c_str(), &db, flags, system) != SQLITE_OK) {
                sqlite3_close_v2(db);
                return std::nullopt;
            }
            const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(db, sqlite3_close_v2);
            if (pragmaText(db, "PRAGMA user_version") != std::to_string(formatVersion) || !passesQuickCheck(db)) {
                return std::nullopt;
            }
            sqlite::execute(db, "BEGIN");
            std::int64_t loadedRows = 0;
            std::int64_t unreadableRecords = 0;
            Ledger ledger = readLedger(db, loadedRows, unreadableRecords);
            sqlite::rollBack(db);
            return ledger;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    if (auto ledger = read(source, SQLITE_OPEN_READONLY, sqlite::logRollbackFileSystem())) return ledger;
    // A read-only connection can't roll back a journal that a refused write left, nor, on a disk that refuses
    // writes, make the log's index. A copy of the file with its journal and log is recovered by SQLite itself, as a
    // start would recover the file, where the disk is not in the way.
    const ScratchFolder scratch;
    if (scratch.path().empty()) return std::nullopt;
    const std::filesystem::path copy = scratch.path() / "Mossbridge.sqlite";
    std::error_code error;
    std::filesystem::copy_file(source, copy, error);
    if (error) return std::nullopt;
    for (const char* suffix : {"-journal", "-wal"}) {
        std::filesystem::path beside = source;
        beside += suffix;
        if (!std::filesystem::exists(beside, error)) continue;
        std::filesystem::path copied = copy;
        copied += suffix;
        std::filesystem::copy_file(beside, copied, error);
        if (error) return std::nullopt;
    }
    return read(copy, SQLITE_OPEN_READWRITE, nullptr);
}

std::int64_t LedgerStore::unreadableRecords() const {
    return unreadableRecords_;
}

namespace {

// Whether `table` is laid out as its own key tree, rows and all (the layout before format 3).
bool isItsOwnKeyTree(sqlite3* db, const char* table) {
    sqlite::Statement query(db, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?");
    query.bindText(1, table);
    if (query.step() != SQLITE_ROW) throw sqlite::failure(db);
    return query.columnInt64(0) != 0;
}

}  // namespace

void LedgerStore::migrate(Date now) {
    std::optional<std::int64_t> version;
    {
        sqlite::Statement query(db_, "PRAGMA user_version");
        if (query.step() == SQLITE_ROW) version = query.columnInt64(0);
    }
    if (version && *version > formatVersion) throw StoreError::newerVersion(*version);
    if (version == formatVersion) return;
    const std::int64_t from = version.value_or(0);
    if (from >= 1) {
        // The safety backup of a raised file must be a whole one: one taken of a damaged file could push a good
        // backup out of the folder. One backup covers every step of the raise, named for the first.
        if (!checkAtOpening(db_, "PRAGMA integrity_check")) throw StoreError::open(StoreError::kDamagedDataFile);
        BackupManager manager(url_.parent_path() / kBackupFolderName, kBackupsKept);
        manager.makeBackup(*this, "before-format-" + std::to_string(from + 1), now);
    }
    // One transaction: a raise cut short at any point leaves the file as it was, in the format it was.
    bool rebuilt = false;
    sqlite::inTransaction(db_, [&] {
        for (const StoredTable& table : kStoredTables) {
            sqlite::execute(db_, table.create);
            if (!isItsOwnKeyTree(db_, table.name)) continue;
            rebuilt = true;
            // Rows and kept lines move over unread, those that no load decodes included; they are numbered in
            // key order, so the rows of a kind lie together as before.
            sqlite::execute(db_, table.setAside);
            sqlite::execute(db_, table.create);
            sqlite::execute(db_, table.copy);
            sqlite::execute(db_, table.drop);
        }
        sqlite::execute(db_, "PRAGMA user_version = 3");
    });
    // The pages of the old tables are free but still in the file, and every backup would copy them; the log holds
    // a second copy of the household. Both are given back. Once the raise is committed this is only tidying: each
    // step is whole or not done (VACUUM is one transaction), and a file left larger is as sound.
    if (rebuilt) {
        sqlite3_exec(db_, "VACUUM", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    static_assert(formatVersion == 3, "the raise above ends at the current format");
}

bool LedgerStore::checkLoad() {
    std::lock_guard checking(checkLock_);
    std::int64_t expected = 0;
    {
        std::lock_guard guard(lock_);
        if (check_ != Check::due) return check_ != Check::failed;
        expected = loadedRows_;
    }
    // On a connection of its own, so reads of kept lines go on meanwhile. Nothing is written to the file before
    // the check has answered, so it sees what the load read.
    const FullCheck found = checkAgainstLoad(url_, expected);
    tCheckRefused = found.refused;
    tCheckRefusedCode = found.code;
    std::lock_guard guard(lock_);
    // A check the disk kept from running is still owed: the next write or backup runs it again first.
    if (!found.refused.empty()) return false;
    check_ = found.sound ? Check::sound : Check::failed;
    // Rows of a kind this build does not read were skipped by the load like records that do not decode.
    if (found.sound) unreadableRecords_ += found.otherRows;
    return found.sound;
}

bool LedgerStore::isDamaged() const {
    return check_ == Check::failed;
}

bool LedgerStore::checkAnswered() const {
    return check_ != Check::due;
}

std::int64_t LedgerStore::loadedRows() const {
    std::lock_guard guard(lock_);
    return loadedRows_;
}

void LedgerStore::requireSound() {
    bool due = false;
    {
        std::lock_guard guard(lock_);
        if (check_ == Check::failed) throw StoreError::open(StoreError::kDamagedDataFile);
        due = check_ == Check::due;
    }
    if (due && !checkLoad()) {
        // Not known damaged: the disk kept the check from running, and keeps the write from going ahead.
        if (!tCheckRefused.empty()) throw StoreError::sql(tCheckRefused, tCheckRefusedCode).lockLookedAt(url_);
        throw StoreError::open(StoreError::kDamagedDataFile);
    }
}

void LedgerStore::close() {
    std::lock_guard guard(lock_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::optional<std::string> LedgerStore::sourceLine(const UUID& batchID, std::int64_t line) {
    return sourceLine(batchID.text(), line);
}

std::optional<std::string> LedgerStore::sourceLine(std::string_view batchID, std::int64_t line) {
    std::lock_guard guard(lock_);
    try {
        sqlite::Statement query(db_, "SELECT text FROM source_lines WHERE batch_id = ? AND line = ?");
        query.bindText(1, batchID);
        query.bindInt64(2, line);
        if (query.step() != SQLITE_ROW) return std::nullopt;
        return query.columnText(0);
    } catch (const StoreError&) {
        // A line that cannot be read shows like a line that was never kept.
        return std::nullopt;
    }
}

void LedgerStore::deleteAllSourceLines() {
    requireSound();
    std::lock_guard guard(lock_);
    inTransaction([this] { sqlite::execute(db_, "DELETE FROM source_lines"); });
}

void LedgerStore::backup(const std::filesystem::path& target, const CancelCheck& cancelled) {
    requireSound();
    {
        std::lock_guard guard(lock_);
        if (db_ == nullptr) throw StoreError::sql(StoreError::kDatabaseClosed);
    }
    // The copy never writes over data: a file already there with content stays as it is.
    std::error_code sizeError;
    if (const auto size = std::filesystem::file_size(target, sizeError); !sizeError && size > 0) {
        throw StoreError::sql("output file already exists");
    }
    ReadOnlyConnection source(url_);
    if (source.get() == nullptr) throw source.failure().lockLookedAt(url_);
    // One read snapshot for the whole copy: a save made meanwhile (write-ahead log) neither waits for the copy
    // nor restarts it, and the copy holds the file as it was when the snapshot began.
    sqlite::execute(source.get(), "BEGIN");
    {
        sqlite::Statement snapshot(source.get(), "SELECT COUNT(*) FROM sqlite_master");
        if (snapshot.step() != SQLITE_ROW) throw sqlite::failure(source.get());
    }
    // The copy reads the data file and writes the new one: a failure the disk made on the new one is said as its.
    const std::uint64_t refusedBefore = sqlite::lastRefusal().count;
    try {
        WritableConnection copy(target);
        {
            OnlineBackup online(copy.get(), source.get());
            while (!online.step()) {
                if (cancelled && cancelled()) throw BackupCancelled();
            }
            online.finish();
        }
        // The copied first page says write-ahead log; a backup is a single file that is read, not written.
        sqlite::execute(copy.get(), "PRAGMA journal_mode = DELETE");
    } catch (const StoreError& error) {
        const sqlite::Refusal refused = sqlite::lastRefusal();
        std::error_code notSame;
        if (refused.count != refusedBefore && std::filesystem::equivalent(refused.database, target, notSame)) {
            throw error.onFile(target);
        }
        throw;
    }
    sqlite::rollBack(source.get());
}

bool LedgerStore::verify(const std::filesystem::path& file) {
    ReadOnlyConnection connection(file);
    if (connection.get() == nullptr) return false;
    try {
        // A backup is checked in full before it replaces anything: every page, and every index against its table.
        if (!checkPasses(connection.get(), "PRAGMA integrity_check")) return false;
        sqlite::Statement count(connection.get(), "SELECT COUNT(*) FROM records");
        return count.step() == SQLITE_ROW;
    } catch (const StoreError&) {
        return false;
    }
}

std::optional<std::int64_t> LedgerStore::storedFormatVersion(const std::filesystem::path& file) {
    ReadOnlyConnection connection(file);
    if (connection.get() == nullptr) return std::nullopt;
    try {
        sqlite::Statement query(connection.get(), "PRAGMA user_version");
        if (query.step() != SQLITE_ROW) return std::nullopt;
        return query.columnInt64(0);
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

void LedgerStore::saveRecords(std::span<const StoredRecordChanges> kinds, const RecordEncoder& encode,
                              std::span<const std::string> deletedSourceBatches,
                              std::span<const StoredSourceLine> sourceLines) {
    requireSound();
    std::lock_guard guard(lock_);
    saveRecordsLocked(kinds, encode, deletedSourceBatches, sourceLines);
}

bool LedgerStore::connectionWrites() {
    if (db_ == nullptr) return true;  // the closed store's own failure follows
    if (sqlite3_db_readonly(db_, "main") == 1) return false;
    // A log or shared index the disk let open only for reading refuses the write lock; a connection that can write
    // takes it and gives it back without touching the file.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite::rollBack(db_);
        return true;
    }
    return (sqlite3_extended_errcode(db_) & 0xff) != SQLITE_READONLY;
}

void LedgerStore::reopenForWriting() {
    sqlite3* db = nullptr;
    // The new connection is opened before the old one goes: a file the disk refuses to open now keeps the one that
    // reads. The log's shared index lives as long as any connection of this process holds it, so the old one closes
    // before the new one first reads.
    const int rc = sqlite3_open_v2(url_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                                   sqlite::logRollbackFileSystem());
    if (rc != SQLITE_OK || db == nullptr || sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_close_v2(db_);
    db_ = db;
    sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
}

bool LedgerStore::makeWritable() {
    if (connectionWrites()) {
        readOnly_ = false;
        return true;
    }
    reopenForWriting();
    readOnly_ = !connectionWrites();
    return !readOnly_;
}

bool LedgerStore::openForWriting() {
    std::lock_guard guard(lock_);
    return makeWritable();
}

void LedgerStore::inTransaction(const std::function<void()>& work) {
    // A file the disk let open only for reading (its log or shared index refused once at opening) is opened again
    // before the write; while it still can't be, the write is refused as the disk's, and the store says so.
    if (readOnly_ && !makeWritable()) throw StoreError::sql("attempt to write a readonly database", SQLITE_READONLY);
    try {
        inTransactionOnce(work);
        return;
    } catch (const StoreError& error) {
        // Refused as read-only: nothing of the transaction was written. Opened for writing, it is made once more.
        if ((error.code() & 0xff) != SQLITE_READONLY || !makeWritable()) throw;
    }
    inTransactionOnce(work);
}

void LedgerStore::inTransactionOnce(const std::function<void()>& work) {
    const sqlite::LogState before = sqlite::logState(db_);
    try {
        sqlite::inTransaction(db_, work);
    } catch (const StoreError& error) {
        const sqlite::LogState after = sqlite::logState(db_);
        mayHoldRefused_ = after.mayHoldRefused;
        // Left in the log by this commit: the log changed while it was made, and holds a refused commit since.
        if (error.kind() == StoreError::Kind::sql && after.mayHoldRefused && after.changes != before.changes) {
            throw StoreError::unsure(error);
        }
        throw;
    }
    mayHoldRefused_ = sqlite::logState(db_).mayHoldRefused;
}

void LedgerStore::saveRecordsLocked(std::span<const StoredRecordChanges> kinds, const RecordEncoder& encode,
                                    std::span<const std::string> deletedSourceBatches,
                                    std::span<const StoredSourceLine> sourceLines) {
    inTransaction([&] {
        sqlite::Statement upsert(db_, kUpsertRecord);
        sqlite::Statement removal(db_, "DELETE FROM records WHERE kind = ? AND id = ?");
        auto remove = [&](std::string_view kind, const std::string& id) {
            removal.rewind();
            removal.bindText(1, kind);
            removal.bindText(2, id);
            removal.stepDone();
        };
        std::vector<const std::string*> ids;
        auto sortedIDs = [&ids](const std::vector<std::string>& source) -> const std::vector<const std::string*>& {
            ids.clear();
            for (const auto& id : source) ids.push_back(&id);
            std::sort(ids.begin(), ids.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
            return ids;
        };
        for (const auto& kind : kinds) {
            for (const std::string* id : sortedIDs(kind.changed)) {
                std::optional<std::string> data = encode(kind.kind, *id);
                if (!data) {
                    remove(kind.kind, *id);
                    continue;
                }
                upsert.rewind();
                upsert.bindText(1, kind.kind);
                upsert.bindText(2, *id);
                upsert.bindBlob(3, *data);
                upsert.stepDone();
            }
            for (const std::string* id : sortedIDs(kind.deleted)) remove(kind.kind, *id);
        }
        if (!deletedSourceBatches.empty()) {
            sqlite::Statement drop(db_, "DELETE FROM source_lines WHERE batch_id = ?");
            for (const auto& batch : deletedSourceBatches) {
                drop.rewind();
                drop.bindText(1, batch);
                drop.stepDone();
            }
        }
        if (!sourceLines.empty()) {
            sqlite::Statement keep(db_, kUpsertSourceLine);
            for (const auto& line : sourceLines) {
                keep.rewind();
                keep.bindText(1, line.batchID);
                keep.bindInt64(2, line.line);
                keep.bindText(3, line.text);
                keep.stepDone();
            }
        }
    });
}

std::int64_t LedgerStore::readRows(sqlite3* db, std::string_view kind,
                                   const std::function<void(std::string_view)>& each) {
    sqlite::Statement query(db, "SELECT data FROM records WHERE kind = ? ORDER BY id");
    query.bindText(1, kind);
    int rc;
    std::int64_t rows = 0;
    while ((rc = query.step()) == SQLITE_ROW) {
        ++rows;
        std::string_view data = query.columnBytes(0);
        if (!data.empty()) each(data);
    }
    // Stopping at an error would hand back part of the kind as if it were all of it.
    if (rc != SQLITE_DONE) throw sqlite::failure(db);
    return rows;
}

std::vector<std::string> LedgerStore::recordData(std::string_view kind) {
    std::lock_guard guard(lock_);
    std::vector<std::string> rows;
    readRows(db_, kind, [&rows](std::string_view data) { rows.emplace_back(data); });
    return rows;
}

bool LedgerStore::isEmpty() {
    std::lock_guard guard(lock_);
    // One row is enough to say: counting them all would read the whole file.
    sqlite::Statement any(db_, "SELECT EXISTS (SELECT 1 FROM records)");
    // An answer that cannot be read must not pass for an empty file: the caller
    // would write a fresh ledger over the household's data.
    if (any.step() != SQLITE_ROW) throw sqlite::failure(db_);
    return any.columnInt64(0) == 0;
}

}  // namespace mossbridge
