// The data file.
//
// What the store keeps true:
//  1. Only this class opens the data file read-write, and every public operation
//     holds the store's one lock from its first statement to its last, so a
//     backup copy or a load never sees a save half done. The lock is not
//     reentrant: no public operation calls another while holding it.
//  2. A saved batch of changes lands whole or not at all: one BEGIN IMMEDIATE ...
//     COMMIT, and ROLLBACK on every failure after BEGIN.
//  3. Values reach SQL only through bound parameters, never through the SQL text.
//  4. A file is never raised past a format step before that step's safety backup
//     is safely written; a newer format is refused and left untouched.
//  5. Every prepared statement is finalized before the operation that made it returns.
//
// Opening: make the folder (0700), finish a restore a crash cut short, open
// read-write/create/full-mutex, refuse a file that fails `quick_check`, WAL,
// synchronous FULL, then migrate: 0 -> tables and 1; 1 -> backup, then 2.

#include "Store/LedgerStore.h"

#include <sqlite3.h>

#include <algorithm>

#include "Store/BackupManager.h"
#include "Store/DurableFiles.h"
#include "Store/SQLite.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

constexpr const char* kTableScript =
    "CREATE TABLE IF NOT EXISTS records (\n"
    "    kind TEXT NOT NULL,\n"
    "    id TEXT NOT NULL,\n"
    "    data BLOB NOT NULL,\n"
    "    PRIMARY KEY (kind, id)\n"
    ") WITHOUT ROWID;\n"
    "CREATE TABLE IF NOT EXISTS source_lines (\n"
    "    batch_id TEXT NOT NULL,\n"
    "    line INTEGER NOT NULL,\n"
    "    text TEXT NOT NULL,\n"
    "    PRIMARY KEY (batch_id, line)\n"
    ") WITHOUT ROWID;\n"
    "PRAGMA user_version = 1;";

// A read-only connection of its own, closed on every way out.
class ReadOnlyConnection {
public:
    explicit ReadOnlyConnection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }
    ~ReadOnlyConnection() { sqlite3_close_v2(db_); }
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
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

}  // namespace

LedgerStore::LedgerStore(std::filesystem::path url, Date now) : url_(std::move(url)) {
    durable::createFolders(url_.parent_path());
    BackupManager::finishInterruptedRestore(url_);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(url_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK || db == nullptr) {
        std::string message = db != nullptr ? sqlite::errorMessage(db) : std::string(StoreError::kUnknownError);
        sqlite3_close_v2(db);
        throw StoreError::open(std::move(message));
    }
    db_ = db;
    try {
        // A damaged file is refused whole: reading past a bad page would hand back part of the household as if
        // it were all of it, and saving into it could spread the damage.
        if (!passesQuickCheck(db_)) throw StoreError::open(StoreError::kDamagedDataFile);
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

std::int64_t LedgerStore::unreadableRecords() const {
    std::lock_guard guard(lock_);
    return unreadableRecords_;
}

void LedgerStore::migrate(Date now) {
    std::optional<std::int64_t> version;
    {
        sqlite::Statement query(db_, "PRAGMA user_version");
        if (query.step() == SQLITE_ROW) version = query.columnInt64(0);
    }
    if (version && *version > formatVersion) throw StoreError::newerVersion(*version);
    if (!version || *version <= 0) sqlite::execute(db_, kTableScript);
    if (version == 1) {
        BackupManager manager(url_.parent_path() / kBackupFolderName, kBackupsKept);
        manager.makeBackup(*this, "before-format-2", now);
    }
    if (!version || *version < formatVersion) sqlite::execute(db_, "PRAGMA user_version = 2");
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
    std::lock_guard guard(lock_);
    sqlite::execute(db_, "DELETE FROM source_lines");
}

void LedgerStore::backup(const std::filesystem::path& target) {
    std::lock_guard guard(lock_);
    sqlite::Statement vacuum(db_, "VACUUM INTO ?");
    vacuum.bindText(1, target.native());
    vacuum.stepDone();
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
    std::lock_guard guard(lock_);
    saveRecordsLocked(kinds, encode, deletedSourceBatches, sourceLines);
}

void LedgerStore::saveRecordsLocked(std::span<const StoredRecordChanges> kinds, const RecordEncoder& encode,
                                    std::span<const std::string> deletedSourceBatches,
                                    std::span<const StoredSourceLine> sourceLines) {
    sqlite::inTransaction(db_, [&] {
        sqlite::Statement upsert(db_, "INSERT OR REPLACE INTO records (kind, id, data) VALUES (?, ?, ?)");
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
            sqlite::Statement keep(db_, "INSERT OR REPLACE INTO source_lines (batch_id, line, text) VALUES (?, ?, ?)");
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

void LedgerStore::readRows(std::string_view kind, const std::function<void(std::string_view)>& each) {
    sqlite::Statement query(db_, "SELECT data FROM records WHERE kind = ? ORDER BY id");
    query.bindText(1, kind);
    int rc;
    while ((rc = query.step()) == SQLITE_ROW) {
        std::string_view data = query.columnBytes(0);
        if (!data.empty()) each(data);
    }
    // Stopping at an error would hand back part of the kind as if it were all of it.
    if (rc != SQLITE_DONE) throw StoreError::sql(sqlite::errorMessage(db_));
}

std::vector<std::string> LedgerStore::recordData(std::string_view kind) {
    std::lock_guard guard(lock_);
    std::vector<std::string> rows;
    readRows(kind, [&rows](std::string_view data) { rows.emplace_back(data); });
    return rows;
}

bool LedgerStore::isEmpty() {
    std::lock_guard guard(lock_);
    sqlite::Statement count(db_, "SELECT COUNT(*) FROM records");
    // A count that cannot be read must not pass for an empty file: the caller
    // would write a fresh ledger over the household's data.
    if (count.step() != SQLITE_ROW) throw StoreError::sql(sqlite::errorMessage(db_));
    return count.columnInt64(0) == 0;
}

}  // namespace mossbridge
