#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Store/LedgerStore.h"

// Helpers for tests of the data file: a fresh folder per test and direct reads
// of a SQLite file that go around the store.
namespace mossbridge::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs SQL on the file through a connection of its own; throws std::runtime_error on failure.
void executeSQL(const std::filesystem::path& file, const std::string& sql);
// The first column of the first row of a query, as text (nothing when no row or NULL).
std::optional<std::string> querySQL(const std::filesystem::path& file, const std::string& sql);
std::int64_t userVersion(const std::filesystem::path& file);
std::int64_t rowCount(const std::filesystem::path& file, const std::string& table);
// "PRAGMA quick_check" answers "ok".
bool quickCheckPasses(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);
std::string readFile(const std::filesystem::path& file);
// The names of the entries of a folder, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// The table script of the layout the store wrote up to format 2, each table its own key tree, rows and all.
extern const char* const kEarlierLayoutScript;
// Rewrites the tables of `file` (closed) into that layout, every row and kept line as it is, and stamps `version`:
// a data file as a build of that format left it.
void rewriteInEarlierLayout(const std::filesystem::path& file, std::int64_t version);

// The (kind, id) of the middle cell of the top page of the tree that finds records by key (the key index where
// there is one, else the table itself): the cell every search from the top compares first. Nothing when that
// page is no inner page of keys. Folds the log into `file` first.
std::optional<std::pair<std::string, std::string>> middleKeyOfKeyTreeTop(const std::filesystem::path& file);
// The largest cell, in bytes, of any inner page of the records' trees: what a search that passes it reads.
std::int64_t largestInnerCell(const std::filesystem::path& file);

// Saves a row of `kind` for each id, holding "<kind>:<id>", and nothing else.
void saveRows(LedgerStore& store, const std::string& kind, std::vector<std::string> ids);
// Saves `count` transaction rows, each "<tag>|<id>" and `width` more bytes, removes the person "P" and the kept lines
// of "BATCH" and keeps two lines under it reading `tag`: every statement of a save, the tag telling which save wrote.
void saveTagged(LedgerStore& store, const std::string& tag, int count, int width = 200);

}  // namespace mossbridge::testing
