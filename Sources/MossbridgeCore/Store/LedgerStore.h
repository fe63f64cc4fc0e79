#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Ledger/LedgerDelta.h"
#include "Store/StoreError.h"
#include "Values/LocalDate.h"

struct sqlite3;

namespace mossbridge {

class Ledger;
struct UUID;

// The changed and deleted ids of one record kind, as written by a save.
struct StoredRecordChanges {
    std::string kind;
    std::vector<std::string> changed;
    std::vector<std::string> deleted;
};

// One kept bank line as the data file holds it.
struct StoredSourceLine {
    std::string batchID;  // upper-case UUID text
    std::int64_t line = 0;
    std::string text;
};

// Owns the household's SQLite data file: opening and migrating it, saving
// record changes, loading the ledger, kept bank lines and the raw copy that
// backups are made from. One lock per store guards every public operation, except the
// questions about the last load and its check (unreadableRecords, isDamaged, checkAnswered),
// which never wait for a write or a backup in progress.
class LedgerStore {
public:
    // The format this build writes and the highest it opens.
    static constexpr std::int64_t formatVersion = 3;
    static constexpr const char* kBackupFolderName = "Backups";
    static constexpr int kBackupsKept = 30;

    // Opens or creates the data file at `url` and brings it to the current
    // format; `now` dates the safety backup made when a file of an earlier format
    // (1 or 2) is raised. The raise is one transaction: cut short, it leaves the file as it was.
    // A restore that a crash cut short is finished first; a file that fails
    // SQLite's quick check is refused with `StoreError::kDamagedDataFile`.
    // Throws StoreError, a backup's error, or std::filesystem::filesystem_error
    // when the folder cannot be made.
    LedgerStore(std::filesystem::path url, Date now);
    ~LedgerStore();
    // Opens the data file as the constructor does and loads it into `ledger` as load() does, the two at once: the
    // ledger is read on a connection of its own, in one read snapshot, while the file is checked and opened, so
    // that the opening costs no time of its own. That read is used only when the opening succeeded and left the
    // file as it was (current format, write-ahead log already on); otherwise, and when the read failed, the ledger
    // is loaded after the opening, as load() does. Throws what the constructor and load() throw; a failed opening
    // throws its own error, whatever the read found.
    static std::unique_ptr<LedgerStore> openAndLoad(std::filesystem::path url, Date now, Ledger& ledger);
    // The ledger a start would read from `file`, read without writing to its folder (an opening may write: the log
    // switched on, a format raised, a restore carried through): for a file that a disk refusing writes keeps from
    // opening. A restore still to be carried through is read from its new file; a log or a journal left beside the
    // file is recovered the way SQLite recovers it, in a copy in the system's temporary folder when a read-only
    // connection can't. Nothing when it can't be read so: another format than this build's, a file that fails
    // SQLite's quick check, or a read that fails.
    static std::optional<Ledger> readWithoutOpening(const std::filesystem::path& file);
    LedgerStore(const LedgerStore&) = delete;
    LedgerStore& operator=(const LedgerStore&) = delete;

    const std::filesystem::path& url() const { return url_; }
    // Records that failed to decode at the last load, and once its check has answered, the rows of kinds this
    // build does not read.
    std::int64_t unreadableRecords() const;

    // Whether a save this store reported refused may still be in the file after a crash or kill (a save refused with
    // `StoreError::Kind::unsure`, not yet known gone from the log). Never waits for a write in progress.
    bool mayHoldRefusedSave() const { return mayHoldRefused_; }

    // Whether the file is open only for reading: the disk refused, at opening, to let its log or shared index be
    // opened for writing, and refused again each time since. Every write first opens the file again for writing;
    // while that fails it is refused with SQLITE_READONLY's code. Never waits for a write in progress.
    bool isReadOnly() const { return readOnly_; }
    // Opens the file again for writing when its connection can only read; whether it can write now.
    bool openForWriting();

    // Closes the connection for good; further statements fail with "database is closed".
    void close();

    // Writes every record the delta names, as the ledger holds it now (or
    // removes its row when the ledger no longer holds it), and the delta's kept
    // lines, in one transaction: on return the whole delta is in the file, after
    // an error none of it, then or after a crash or kill (a commit whose final sync
    // failed is taken back out of the log). The one exception is thrown as `StoreError::Kind::unsure`: the disk
    // refused to take the refused commit back out of the log too, so a crash or kill may bring it back (it is not in
    // the file as the store goes on, and a later save that goes through takes it out for good; see
    // mayHoldRefusedSave()). An empty delta returns at once, even on a closed store.
    void save(const LedgerDelta& delta, const Ledger& ledger);
    // Writes every record of the ledger; rows it does not hold stay.
    void saveAll(const Ledger& ledger);
    // The whole ledger as stored. Records that do not decode are skipped and
    // counted in unreadableRecords(); any SQLite error is thrown, never a partial ledger.
    // The file then owes its full check (checkLoad): until it has answered, no write and no backup goes ahead.
    Ledger load();

    // The full check of the file the last load read: SQLite's integrity check of every page and key, and the
    // rows the load read against a count that walks the whole table without its key index (a row the index misses
    // or holds out of key order is invisible to the load's lookups and passes the quick check at opening). Slow on
    // a large file, so it runs apart from the load, on any thread, once per load; a write or backup that comes
    // first waits for it. False when the file is damaged: from then on every write and backup is refused with
    // `StoreError::kDamagedDataFile`. False too when the disk keeps the check from running (the file, a page or a
    // lock refused): the file is not called damaged then, the check stays owed, and each write or backup runs it
    // again first, refused with the disk's words while it still can't run. True before any load.
    bool checkLoad();
    // Whether the check found the file damaged.
    bool isDamaged() const;
    // Whether the check the last load owes has answered (true before any load).
    bool checkAnswered() const;
    // The rows the last load read, those that did not decode included.
    std::int64_t loadedRows() const;

    // The kept text of one bank line, or nothing (also on any failure).
    std::optional<std::string> sourceLine(const UUID& batchID, std::int64_t line);
    std::optional<std::string> sourceLine(std::string_view batchID, std::int64_t line);
    void deleteAllSourceLines();

    // Writes a complete copy of the database to `target`, which must not hold data: SQLite's online backup on a
    // connection of its own, in one read snapshot, so saves go on while it copies and the copy holds each save
    // wholly or not at all. `cancelled` is asked between steps; when it answers true the copy stops and
    // `BackupCancelled` is thrown (the caller removes the partial file). Refused while the file is damaged.
    using CancelCheck = std::function<bool()>;
    void backup(const std::filesystem::path& target, const CancelCheck& cancelled = nullptr);

    // Whether `file` is a readable data file: it passes SQLite's full integrity check and has a records table.
    // Ignores the format version.
    static bool verify(const std::filesystem::path& file);
    // The format version stored in `file`, read without changing it; nothing when it cannot be read.
    static std::optional<std::int64_t> storedFormatVersion(const std::filesystem::path& file);

    // Gives the stored bytes of a record, or nothing when the ledger no longer holds it.
    using RecordEncoder = std::function<std::optional<std::string>(std::string_view kind, const std::string& id)>;

    // Writes record rows and kept lines in one transaction: all of it or none.
    // Kinds are written in the order given; within a kind changed ids ascending,
    // then deleted ids ascending. Dropped batches' lines go before new lines land.
    void saveRecords(std::span<const StoredRecordChanges> kinds, const RecordEncoder& encode,
                     std::span<const std::string> deletedSourceBatches,
                     std::span<const StoredSourceLine> sourceLines);

    // The data of every row of one kind, ordered by id; empty values are left out.
    std::vector<std::string> recordData(std::string_view kind);

    // Whether the records table holds no row at all. Throws when the count cannot be read.
    bool isEmpty();

private:
    // Write a record row, or a kept line, over the row of the same key where there is one: the row keeps its
    // number and its place in the table, and the key index is left as it is.
    static constexpr const char* kUpsertRecord =
        "INSERT INTO records (kind, id, data) VALUES (?, ?, ?) "
        "ON CONFLICT (kind, id) DO UPDATE SET data = excluded.data";
    static constexpr const char* kUpsertSourceLine =
        "INSERT INTO source_lines (batch_id, line, text) VALUES (?, ?, ?) "
        "ON CONFLICT (batch_id, line) DO UPDATE SET text = excluded.text";

    // The constructor's steps; `opening`, when given, runs once a restore cut short is finished, just before the
    // file is opened.
    LedgerStore(std::filesystem::path url, Date now, const std::function<void()>& opening);
    void migrate(Date now);
    // Waits for (or runs) the check the last load owes; throws its failure.
    void requireSound();
    // Runs `work` in one transaction (sqlite::inTransaction) and keeps mayHoldRefusedSave() up to date: a failure
    // that leaves the refused commit in the log is thrown as `StoreError::Kind::unsure`.
    void inTransaction(const std::function<void()>& work);
    void inTransactionOnce(const std::function<void()>& work);
    // Under lock_: whether the connection takes writes; a new connection in its place where it doesn't; both
    // keep isReadOnly() up to date.
    bool connectionWrites();
    void reopenForWriting();
    bool makeWritable();
    void saveRecordsLocked(std::span<const StoredRecordChanges> kinds, const RecordEncoder& encode,
                           std::span<const std::string> deletedSourceBatches,
                           std::span<const StoredSourceLine> sourceLines);
    // Runs `each` for every non-empty row of `kind` in id order and returns how many rows it stepped over, empty
    // ones included; throws on any SQLite error. The caller holds the lock of the store whose connection it is.
    static std::int64_t readRows(sqlite3* db, std::string_view kind, const std::function<void(std::string_view)>& each);
    // The whole ledger as `db` holds it, adding the rows stepped over and the records that did not decode to the
    // two counts; throws on any SQLite error. Touches nothing of a store.
    static Ledger readLedger(sqlite3* db, std::int64_t& loadedRows, std::int64_t& unreadableRecords);

    std::filesystem::path url_;
    sqlite3* db_ = nullptr;
    mutable std::mutex lock_;
    // Set under lock_, read without it: asking them never waits for a write or a backup in progress.
    std::atomic<std::int64_t> unreadableRecords_ = 0;
    std::atomic<bool> mayHoldRefused_ = false;
    std::atomic<bool> readOnly_ = false;

    // Where the check of the last load stands (see unreadableRecords_).
    enum class Check { none, due, sound, failed };
    std::atomic<Check> check_ = Check::none;
    std::int64_t loadedRows_ = 0;
    // Held for the whole of a check, so a writer that comes during one waits for its answer.
    std::mutex checkLock_;
};

// The text the data file holds for the record of `ledger` under (kind, id) once the ledger is saved; absent when the
// ledger holds none under it.
std::optional<std::string> storedRecordText(const Ledger& ledger, RecordKind kind, const RecordID& id);

// Thrown by a backup that was asked to stop.
struct BackupCancelled : std::exception {
    const char* what() const noexcept override { return "The backup was stopped."; }
};

}  // namespace mossbridge
