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
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

namespace {

struct Connection {
    explicit Connection(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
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
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return result;
}

std::int64_t userVersion(const fs::path& file) { return std::stoll(querySQL(file, "PRAGMA user_version").value()); }

std::int64_t rowCount(const fs::path& file, const std::string& table) {
    return std::stoll(querySQL(file, "SELECT COUNT(*) FROM " + table).value());
}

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
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void saveRows(LedgerStore& store, const std::string& kind, std::vector<std::string> ids) {
    StoredRecordChanges changes{kind, std::move(ids), {}};
    store.saveRecords({&changes, 1},
                      [](std::string_view k, const std::string& id) -> std::optional<std::string> {
                          return std::string(k) + ":" + id;
                      },
                      {}, {});
}

}  // namespace mossbridge::testing
