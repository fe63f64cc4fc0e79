/*
 * Turns SQLite's C calls into throwing ones: a refused exec, prepare or bind has its text and
 * extended code read at once and leaves as a StoreError. Errors raised on an open connection pass
 * through seenOn, which looks at the file's lock while its holder can still be seen. A Statement
 * is bound, stepped, read and then rewound for the next round; step alone hands its result code
 * back for the caller to judge.
 */
#include "Store/SQLite.h"

#include <sqlite3.h>

#include "Store/StoreError.h"

namespace mossbridge::sqlite {

std::string errorMessage(sqlite3* db) {
    if (db == nullptr) return StoreError::kDatabaseClosed;
    const char* message = sqlite3_errmsg(db);
    return message != nullptr ? std::string(message) : std::string(StoreError::kUnknownError);
}

// Call it straight after the refused call: the next call on the connection may replace the text
// and code read here.
StoreError failure(sqlite3* db) {
    if (db == nullptr) return StoreError::sql(StoreError::kDatabaseClosed);
    return seenOn(db, StoreError::sql(errorMessage(db), sqlite3_extended_errcode(db)));
}

StoreError seenOn(sqlite3* db, StoreError error) {
    if (db == nullptr) return error;
    const char* file = sqlite3_db_filename(db, "main");
    // An in-memory or temporary database has an empty name, so there is no file whose lock could
    // be looked at.
    if (file == nullptr || *file == '\0') return error;
    return error.lockLookedAt(file);
}

void execute(sqlite3* db, const char* sql) {
    if (db == nullptr) throw StoreError::sql(StoreError::kDatabaseClosed);
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied before sqlite3_free releases it; where SQLite left no text, the connection's own
        // message stands in.
        std::string text = message != nullptr ? std::string(message) : errorMessage(db);
        sqlite3_free(message);
        throw seenOn(db, StoreError::sql(std::move(text), sqlite3_extended_errcode(db)));
    }
}

// The result is ignored: SQLite may already have rolled back by itself, and ROLLBACK then fails
// with nothing left to undo.
void rollBack(sqlite3* db) noexcept { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (db == nullptr) throw StoreError::sql(StoreError::kDatabaseClosed);
    // The length is passed because a string_view need not end in a zero byte. Only the first
    // statement of the text is compiled.
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK || stmt_ == nullptr) {
        std::string message = rc != SQLITE_OK ? errorMessage(db) : std::string("no statement in SQL text");
        const int code = rc != SQLITE_OK ? sqlite3_extended_errcode(db) : 0;
        // The destructor doesn't run for a constructor that throws, so the finalizing happens
        // here.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw seenOn(db, StoreError::sql(std::move(message), code));
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::fail() const { throw failure(db_); }

void Statement::bindText(int index, std::string_view text) {
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) fail();
}

void Statement::bindInt64(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail();
}

void Statement::bindBlob(int index, std::string_view bytes) {
    // A zero-length blob still has to be a blob, not NULL: the column is NOT NULL.
    static const char kEmpty = 0;
    const void* data = bytes.empty() ? static_cast<const void*>(&kEmpty) : bytes.data();
    if (sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) fail();
}

void Statement::bindTextInPlace(int index, std::string_view text) {
    if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK) fail();
}

void Statement::bindBlobInPlace(int index, std::string_view bytes) {
    // Static, because SQLite keeps this address rather than a copy until the binding is replaced
    // or cleared.
    static const char kEmpty = 0;
    const void* data = bytes.empty() ? static_cast<const void*>(&kEmpty) : bytes.data();
    if (sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_STATIC) != SQLITE_OK) fail();
}

int Statement::step() { return sqlite3_step(stmt_); }

void Statement::stepDone() {
    if (step() != SQLITE_DONE) fail();
}

void Statement::rewind() {
    // Reset repeats the error of the last step, which step already returned. Bindings outlive a
    // reset, so clearing them is what drops the in-place pointers.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::columnInt64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::string> Statement::columnText(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (text == nullptr) return std::nullopt;
    // The size is asked after the text, so it counts the UTF-8 bytes of any conversion, embedded
    // zeros included.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

// The view points into SQLite's memory: copy it before the next step, rewind or conversion of the
// column.
std::string_view Statement::columnBytes(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (data == nullptr || size < 1) return {};
    return std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
}

bool findsARefusedRead(std::string_view finding) {
    return finding.find("error code=") != std::string_view::npos ||
           finding.find("failed to get page") != std::string_view::npos ||
           finding.find("Failed to read") != std::string_view::npos;
}

}  // namespace mossbridge::sqlite
