/*
 * Gives store tests a scratch folder, raw SQLite access to a data file and ready-made contents for
 * it. The SQL helpers open and close a connection for each call, so one call sees what an earlier
 * one committed only by way of the file. Most questions about a file come down to one value read
 * by querySQL; middleKeyOfKeyTreeTop goes further and decodes the bytes of a b-tree page itself.
 * saveRows and saveTagged differ in writing through the LedgerStore they are handed.
 */
#include "StoreTestSupport.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace mossbridge::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "mossbridge-store-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and path_ can be taken
    // only after it returns.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // Access for the owner is added back first, since a folder a test made read-only could not be
    // emptied. The error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

namespace {

struct Connection {
    explicit Connection(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // The text belongs to the handle, so it is copied before the close. A failed open can
            // still leave a handle, and the destructor does not run when the constructor throws,
            // so it is closed here.
            std::string message = sqlite3_errmsg(db);
            sqlite3_close_v2(db);
            throw std::runtime_error(message);
        }
    }
    ~Connection() { sqlite3_close_v2(db); }
    sqlite3* db = nullptr;
};

}  // namespace

void executeSQL(const fs::path& file, const std::string& sql) {
    Connection connection(file);
    char* message = nullptr;
    // Runs every statement in the text and stops at the first that fails; a transaction left open
    // by that is rolled back when the connection closes.
    if (sqlite3_exec(connection.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message != nullptr ? message : "error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

std::optional<std::string> querySQL(const fs::path& file, const std::string& sql) {
    Connection connection(file);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(connection.db));
    std::optional<std::string> result;
    // The type is asked for before the text, because reading a column as text may convert it. The
    // text is copied into result before finalize frees it.
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return result;
}

std::int64_t userVersion(const fs::path& file) { return std::stoll(querySQL(file, "PRAGMA user_version").value()); }

std::int64_t rowCount(const fs::path& file, const std::string& table) {
    return std::stoll(querySQL(file, "SELECT COUNT(*) FROM " + table).value());
}

// An empty optional never equals "ok", so a missing answer counts as a failure.
bool quickCheckPasses(const fs::path& file) { return querySQL(file, "PRAGMA quick_check") == "ok"; }

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list, not an exception.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char* const kEarlierLayoutScript =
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

void rewriteInEarlierLayout(const fs::path& file, std::int64_t version) {
    // The renames must come first: the script creates with IF NOT EXISTS and would otherwise leave
    // the present tables as they are. The script stamps version 1, so the wanted version is set
    // after it. The checkpoint waits for COMMIT because it cannot run inside the transaction.
    executeSQL(file,
               "BEGIN;"
               "ALTER TABLE records RENAME TO records_now;"
               "ALTER TABLE source_lines RENAME TO source_lines_now;" +
                   std::string(kEarlierLayoutScript) +
                   "INSERT INTO records SELECT kind, id, data FROM records_now;"
                   "INSERT INTO source_lines SELECT batch_id, line, text FROM source_lines_now;"
                   "DROP TABLE records_now; DROP TABLE source_lines_now;"
                   "PRAGMA user_version = " +
                   std::to_string(version) + "; COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
}

namespace {

// Reads SQLite's variable-length integer, high bits first, and leaves `at` just past it. Each byte
// gives seven bits and its top bit says another follows, but a ninth byte gives all eight: 0x81
// 0x00 reads as (1 << 7) | 0 = 128.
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

}  // namespace

std::optional<std::pair<std::string, std::string>> middleKeyOfKeyTreeTop(const fs::path& file) {
    executeSQL(file, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::optional<std::string> root =
        querySQL(file, "SELECT rootpage FROM sqlite_master WHERE tbl_name = 'records' AND type = 'index'");
    if (!root) root = querySQL(file, "SELECT rootpage FROM sqlite_master WHERE name = 'records'");
    if (!root) return std::nullopt;
    const std::int64_t number = std::stoll(*root);
    const auto pageSize = static_cast<std::size_t>(std::stoll(querySQL(file, "PRAGMA page_size").value()));
    const std::string bytes = readFile(file);
    // Pages count from 1: with 4096-byte pages, page 3 starts at byte 8192.
    const std::string page = bytes.substr(static_cast<std::size_t>(number - 1) * pageSize, pageSize);
    // Page 1 holds the 100-byte database header ahead of its b-tree header.
    const std::size_t header = number == 1 ? 100 : 0;
    if (static_cast<unsigned char>(page.at(header)) != 0x02) return std::nullopt;  // an inner page of keys
    auto u16 = [&page](std::size_t at) {
        return (static_cast<std::size_t>(static_cast<unsigned char>(page.at(at))) << 8) |
               static_cast<unsigned char>(page.at(at + 1));
    };
    const std::size_t cells = u16(header + 3);
    // An inner page has a 12-byte header, then a two-byte offset for each cell, counted from the
    // page's start. With 5 cells the index is 2, the third cell; with 4 it is 1, the second.
    std::size_t at = u16(header + 12 + 2 * ((cells - 1) / 2)) + 4;  // past the child page's number
    varint(page, at);                                                 // the key's size
    // The record header's size includes its own varint, so the values are located from here and
    // not from where `at` ends up.
    const std::size_t record = at;
    const std::size_t headerSize = varint(page, at);
    // A text of n bytes has the type code 13 + 2n: "transaction" has 11 bytes and the code 35, and
    // (35 - 13) / 2 gives 11 back.
    const std::size_t kindSize = (varint(page, at) - 13) / 2;  // both columns are text
    const std::size_t idSize = (varint(page, at) - 13) / 2;
    return std::make_pair(page.substr(record + headerSize, kindSize),
                          page.substr(record + headerSize + kindSize, idSize));
}

std::int64_t largestInnerCell(const fs::path& file) {
    // A tree of a single page has no inner pages, and MAX over no rows is NULL; COALESCE turns
    // that into 0 so that value() has something to return.
    return std::stoll(querySQL(file,
                               "SELECT COALESCE(MAX(mx_payload), 0) FROM dbstat WHERE pagetype = 'internal' AND "
                               "name IN (SELECT name FROM sqlite_master WHERE tbl_name = 'records')")
                          .value());
}

void saveRows(LedgerStore& store, const std::string& kind, std::vector<std::string> ids) {
    StoredRecordChanges changes{kind, std::move(ids), {}};
    store.saveRecords({&changes, 1},
                      [](std::string_view k, const std::string& id) -> std::optional<std::string> {
                          return std::string(k) + ":" + id;
                      },
                      {}, {});
}

void saveTagged(LedgerStore& store, const std::string& tag, int count, int width) {
    std::vector<std::string> ids;
    // Starting at 100000 keeps the ids equally long, so their text order is their number order.
    // They depend on `count` alone, so a later save with another tag names the same rows.
    for (int i = 0; i < count; ++i) ids.push_back("T" + std::to_string(100000 + i));
    StoredRecordChanges changes[] = {{"person", {"P"}, {}}, {"transaction", ids, {}}};
    std::vector<std::string> dropped = {"BATCH"};
    std::vector<StoredSourceLine> lines = {{"BATCH", 1, tag}, {"BATCH", 2, tag}};
    store.saveRecords(changes,
                      [&tag, width](std::string_view, const std::string& id) -> std::optional<std::string> {
                          // With the tag "a" and width 200 a row is 1 + 1 + 7 + 200 = 209 bytes.
                          // The width must not be negative, as the cast would make it huge.
                          return tag + "|" + id + std::string(static_cast<std::size_t>(width), '.');
                      },
                      dropped, lines);
}

}  // namespace mossbridge::testing
