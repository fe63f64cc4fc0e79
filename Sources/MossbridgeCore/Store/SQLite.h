#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Store/StoreError.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mossbridge::sqlite {

// SQLite's current error text for a connection ("database is closed" without one).
std::string errorMessage(sqlite3* db);

// The connection's last failure as a StoreError::sql, with SQLite's extended result code.
StoreError failure(sqlite3* db);
// `error`, a failure on `db`, with what can only be seen at the moment of the failure: for a lock that was not to be
// had, whether another program holds one on the connection's file (StoreError::lockHeldElsewhere).
StoreError seenOn(sqlite3* db, StoreError error);

// Whether a finding of SQLite's check (`quick_check`, `integrity_check`) is a page the disk would not give up rather
// than damage of the file ("unable to get the page. error code=…", "failed to get page …", "Failed to read ptrmap …"):
// the check goes on past such a page and reports it among its findings.
bool findsARefusedRead(std::string_view finding);

// Runs SQL text without parameters or used rows; throws StoreError::sql on failure.
void execute(sqlite3* db, const char* sql);

// Rolls back the open transaction, if any, keeping whatever error is already on its way.
void rollBack(sqlite3* db) noexcept;

// Runs `work` between BEGIN IMMEDIATE and COMMIT. A failure of the work or of the COMMIT rolls the transaction
// back and goes on to the caller, so a save is whole or absent. On a connection opened through the log rollback
// file system (LogRollback.h) that holds in the file too, also when the COMMIT failed at the log's final sync:
// the refused commit is cut from the log before the failure reaches here. The work's statements are finalized
// when it returns, before the COMMIT.
template <typename Work>
void inTransaction(sqlite3* db, Work&& work) {
    execute(db, "BEGIN IMMEDIATE");
    try {
        work();
        execute(db, "COMMIT");
    } catch (...) {
        rollBack(db);
        throw;
    }
}

// One prepared statement, finalized when it goes out of scope, so that no
// statement outlives the operation that prepared it, on any way out.
class Statement {
public:
    // Throws StoreError::sql with SQLite's message, also when SQLite reports
    // success but yields no statement (empty text), and "database is closed"
    // without a connection.
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding copies the value (SQLITE_TRANSIENT); a failure throws StoreError::sql.
    void bindText(int index, std::string_view text);
    void bindInt64(int index, std::int64_t value);
    void bindBlob(int index, std::string_view bytes);
    // Binding without a copy, for values written by the hundred thousand: the bytes must stay put and unchanged
    // until the statement has stepped and been rewound.
    void bindTextInPlace(int index, std::string_view text);
    void bindBlobInPlace(int index, std::string_view bytes);

    // Returns SQLITE_ROW, SQLITE_DONE or the error code.
    int step();
    // Steps once and throws StoreError::sql unless the statement finished.
    void stepDone();
    // Ready for the next use: reset and bindings cleared.
    void rewind();

    bool isNull(int column) const;
    std::int64_t columnInt64(int column) const;
    std::optional<std::string> columnText(int column) const;
    // The column's bytes; empty for NULL or a zero-length value.
    std::string_view columnBytes(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    [[noreturn]] void fail() const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace mossbridge::sqlite
