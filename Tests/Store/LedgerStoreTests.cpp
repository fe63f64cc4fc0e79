/*
 * Exercises LedgerStore, the SQLite file that holds a Ledger, from both sides: through its own
 * calls to save, load, back up and verify, and through separate SQL or raw bytes applied to the
 * same file. A typical test writes a ledger or prepared row texts, looks at or alters the file,
 * then opens a store on it again and compares what comes back. Where a test edits bytes or
 * rewrites the layout, the store has left its scope first, because the edit has to meet a complete
 * main file. The tests share no state but the fixed time kNow, which gives backup names a known
 * stamp.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "ModelSamples.h"
#include "Records/Models.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "Store/StoreError.h"
#include "StoreTestSupport.h"
#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;
using testing::saveRows;
using testing::TempFolder;

// 2025-03-05 14:22:33 UTC.
const Date kNow = Date::fromUnixSeconds(1741184553);

// Encoder for saves that carry only source lines: their change list is empty, so there is no
// record for it to supply.
std::optional<std::string> noRecord(std::string_view, const std::string&) { return std::nullopt; }

// Runs the operation and hands back its StoreError so that a test can check kind, message and
// text. An exception of another type is not caught here and fails the test through GoogleTest.
// When nothing is thrown, the failure is recorded and a placeholder error returned, so the
// remaining checks of the test still run.
template <typename F>
StoreError storeErrorOf(F&& operation) {
    try {
        operation();
    } catch (const StoreError& error) {
        return error;
    }
    ADD_FAILURE() << "no StoreError was thrown";
    return StoreError::sql("none");
}

// Writes a format-1 file with plain SQL, so the starting point of an upgrade doesn't depend on
// what the store writes today. Both tables are WITHOUT ROWID, and the one row is cast to BLOB
// because SQLite would otherwise keep the literal as text. user_version carries the format number
// that the store reads at opening.
void makeFormat1File(const fs::path& file) {
    testing::executeSQL(file,
                        "CREATE TABLE records (kind TEXT NOT NULL, id TEXT NOT NULL, data BLOB NOT NULL, "
                        "PRIMARY KEY (kind, id)) WITHOUT ROWID;"
                        "CREATE TABLE source_lines (batch_id TEXT NOT NULL, line INTEGER NOT NULL, "
                        "text TEXT NOT NULL, PRIMARY KEY (batch_id, line)) WITHOUT ROWID;"
                        "INSERT INTO records VALUES ('person', 'P1', CAST('{\"name\":\"Ann\"}' AS BLOB));"
                        "PRAGMA journal_mode = WAL; PRAGMA user_version = 1;");
}

// ---------------------------------------------------------------- opening

TEST(LedgerStoreOpening, NewFileInMissingFolderIsCreatedPrivateAtCurrentFormatWithoutBackup) {
    // The path lies two missing folders deep (nested, then Mossbridge), which shows that the store
    // makes the whole chain and not just the last folder.
    TempFolder temp;
    fs::path file = temp / "nested/Mossbridge/Mossbridge.sqlite";
    {
        LedgerStore store(file, kNow);
        EXPECT_EQ(store.url(), file);
        EXPECT_TRUE(store.isEmpty());
        EXPECT_EQ(store.unreadableRecords(), 0);
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    // Masking with 0777 drops the file type bits from st_mode and leaves the permissions: 0700
    // gives the owner full access and nobody else any. The check is repeated one level up because
    // both folders were made by the store.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.parent_path().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(testing::userVersion(file), 3);
    // Write-ahead mode is recorded in the file itself, so this separate connection sees the mode
    // the store chose.
    EXPECT_EQ(testing::querySQL(file, "PRAGMA journal_mode"), "wal");
    // Two tables of numbered rows, each with an index of its keys.
    EXPECT_EQ(testing::querySQL(file, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master ORDER BY name)"),
              "records,source_lines,sqlite_autoindex_records_1,sqlite_autoindex_source_lines_1");
    // The wr column is 1 for a WITHOUT ROWID table and 0 for one with numbered rows, so "0,0" says
    // that both tables keep rows and keys apart.
    EXPECT_EQ(testing::querySQL(file, "SELECT group_concat(wr) FROM pragma_table_list WHERE name IN "
                                      "('records', 'source_lines')"),
              "0,0");
    // A file that didn't exist has no earlier format to preserve, so setting it up must not leave
    // a backup folder behind.
    EXPECT_FALSE(fs::exists(file.parent_path() / "Backups"));
}

TEST(LedgerStoreOpening, Format1FileGetsOneSafetyBackupThenTheCurrentFormatWithRowsUnchanged) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    makeFormat1File(file);
    { LedgerStore store(file, kNow); }

    // The file goes from format 1 to 3 in one opening. The row text must survive both steps byte
    // for byte, as the store moves rows without decoding them into records and encoding them
    // again.
    EXPECT_EQ(testing::userVersion(file), 3);
    EXPECT_EQ(testing::querySQL(file, "SELECT CAST(data AS TEXT) FROM records WHERE kind = 'person' AND id = 'P1'"),
              "{\"name\":\"Ann\"}");
    auto backups = BackupManager(temp / "Backups", 30).list();
    ASSERT_EQ(backups.size(), 1u);
    // The stamp is kNow in UTC, 14:22:33. The reason names format 2, the first step from format 1,
    // and the step on to format 3 adds no second backup.
    EXPECT_EQ(backups[0].url.filename(), "Mossbridge-2025-03-05-142233-before-format-2.sqlite");
    EXPECT_EQ(backups[0].reason, "before format 2");
    // The backup still has format 1 because it is taken before the file is changed. Were it taken
    // later, it couldn't bring back the original layout.
    EXPECT_EQ(testing::userVersion(backups[0].url), 1);
    EXPECT_EQ(testing::rowCount(backups[0].url, "records"), 1);

    // A second open finds the current format and makes no further backup.
    { LedgerStore store(file, kNow); }
    EXPECT_EQ(BackupManager(temp / "Backups", 30).list().size(), 1u);
}

TEST(LedgerStoreOpening, Format1FileWhoseBackupFailsStaysAtFormat1AndOpensLater) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    makeFormat1File(file);
    // A plain file at the folder's path makes creating the backup folder fail, which stands in for
    // a backup that can't be written.
    testing::writeFile(temp / "Backups", "a file where the backup folder should be");

    // The failure comes out as the filesystem error itself, not as a StoreError. The format number
    // must still be 1: raising the file without its backup would leave no way back.
    EXPECT_THROW(LedgerStore(file, kNow), fs::filesystem_error);
    EXPECT_EQ(testing::userVersion(file), 1);

    // With the obstacle gone, the same file opens and is raised, so the failed attempt left
    // nothing that blocks a later one.
    fs::remove(temp / "Backups");
    { LedgerStore store(file, kNow); }
    EXPECT_EQ(testing::userVersion(file), 3);
}

// A file a disk refusing writes keeps from opening is still read, without a byte written, as a start would read it (a
// restore decided on is read from its new file); only a file whose read would not be what an opening loads is left
// unread.
TEST(LedgerStoreOpening, ReadWithoutOpeningReadsWhatAnOpeningWouldLoadAndWritesNothing) {
    // Each case alters a file that already holds the saved household. The flag says whether a read
    // without opening should yield a ledger: an earlier format would first be raised by an
    // opening, and a file that isn't a database would be refused, so neither is read.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool read;
    } kCases[] = {
        {"a saved household", [](const fs::path&) {}, true},
        {"a restore still to be carried through",
         [](const fs::path& file) { fs::copy_file(file, fs::path(file.string() + ".restoring")); }, true},
        {"an earlier format", [](const fs::path& file) { testing::executeSQL(file, "PRAGMA user_version = 1"); },
         false},
        {"no database", [](const fs::path& file) { std::ofstream(file, std::ios::trunc) << "not a database"; },
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path file = temp / "Mossbridge.sqlite";
        Ledger loaded;
        {
            // The ledger loaded by a real opening is the yardstick for the read below. The store
            // goes out of scope before the case alters the file.
            LedgerStore store(file, kNow);
            store.saveAll(Fixtures::householdLedger());
            loaded = store.load();
        }
        c.make(file);
        // Size and modification time are taken after the case's own change and just before the
        // read, so a difference afterwards can only come from the read.
        const std::uintmax_t size = fs::file_size(file);
        const auto written = fs::last_write_time(file);
        const std::optional<Ledger> read = LedgerStore::readWithoutOpening(file);
        EXPECT_EQ(fs::file_size(file), size);
        EXPECT_EQ(fs::last_write_time(file), written);
        ASSERT_EQ(read.has_value(), c.read);
        // For the two refused cases, having no ledger is the whole expected result.
        if (!read) continue;
        EXPECT_EQ(read->transactions.size(), loaded.transactions.size());
        EXPECT_EQ(read->merchants.size(), loaded.merchants.size());
        EXPECT_EQ(read->accounts.size(), loaded.accounts.size());
        // One transaction is compared in full, and the other lists by size. This relies on the
        // household holding at least one transaction.
        const LedgerTransaction& first = *loaded.transactions.begin();
        EXPECT_EQ(read->transactions.at(first.id), first);
    }
}

TEST(LedgerStoreOpening, VersionsOtherThan1To3) {
    // The store knows formats up to 3. Versions 4 and 40 must be refused with the number left as
    // it is, while -1 is treated like a file that was never set up and ends at 3.
    const struct {
        const char* name;
        int version;
        bool opens;
        std::int64_t versionAfter;
    } kCases[] = {
        {"newer format is refused and left alone", 4, false, 4},
        {"much newer format is refused", 40, false, 40},
        {"negative version is set up like a new file", -1, true, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        fs::path file = temp / "Mossbridge.sqlite";
        // Setting the version on a missing path creates a database with no tables, so the version
        // number alone decides what the store does with it.
        testing::executeSQL(file, "PRAGMA user_version = " + std::to_string(c.version));
        if (c.opens) {
            LedgerStore store(file, kNow);
            EXPECT_TRUE(store.isEmpty());
        } else {
            StoreError error = storeErrorOf([&] { LedgerStore store(file, kNow); });
            // The refused version is part of the error, so 4 and 40 give different errors and the
            // sentence shown to the user names the right format.
            EXPECT_EQ(error, StoreError::newerVersion(c.version));
            EXPECT_EQ(std::string(error.what()), "This data was saved by a newer Mossbridge (format " +
                                                     std::to_string(c.version) + "). Install the newer app to open it.");
        }
        EXPECT_EQ(testing::userVersion(file), c.versionAfter);
        // Neither path makes a backup: a refused file isn't changed, and a file set up as new has
        // nothing to keep.
        EXPECT_FALSE(fs::exists(temp / "Backups"));
    }
}

TEST(LedgerStoreOpening, UnusableFilesAreRefusedAndKeptAsTheyWere) {
    // The second content starts like a database but is 15 letters followed by 0x7f bytes. SQLite's
    // magic string has 16 bytes and ends in a zero byte, so it already fails at its last byte.
    const struct {
        const char* name;
        std::string content;
    } kCases[] = {
        {"text file named .sqlite", "Date,Amount\n2025-01-02,-4.50\n"},
        {"damaged header", std::string("SQLite format 3") + std::string(200, '\x7f')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        fs::path file = temp / "Mossbridge.sqlite";
        testing::writeFile(file, c.content);
        StoreError error = storeErrorOf([&] { LedgerStore store(file, kNow); });
        EXPECT_EQ(error, StoreError::open(StoreError::kDamagedDataFile));
        EXPECT_STREQ(error.what(), "Mossbridge couldn't open its data file: The data file is damaged.");
        // The store must not set up a fresh database over content it can't read, so the file has
        // to come out byte for byte as it went in.
        EXPECT_EQ(testing::readFile(file), c.content);
    }
}

// SQLite takes a file of zero bytes for an empty database, so this case is set up as new, unlike
// the text file above, which has content to protect.
TEST(LedgerStoreOpening, EmptyFileIsSetUpAsNew) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    testing::writeFile(file, "");
    LedgerStore store(file, kNow);
    EXPECT_TRUE(store.isEmpty());
    EXPECT_EQ(testing::userVersion(file), 3);
}

TEST(LedgerStoreOpening, PathThatCannotBeOpenedThrowsOpenError) {
    TempFolder temp;
    // A folder at the file's path is something SQLite can't open at all, which differs from
    // opening a file and finding it damaged.
    fs::create_directory(temp / "Mossbridge.sqlite");
    StoreError error = storeErrorOf([&] { LedgerStore store(temp / "Mossbridge.sqlite", kNow); });
    EXPECT_EQ(error.kind(), StoreError::Kind::open);
    // rfind with start 0 tests for a prefix. Just the fixed start of the sentence is checked, as
    // the reason after it comes from the failure at hand.
    EXPECT_EQ(std::string(error.what()).rfind("Mossbridge couldn't open its data file: ", 0), 0u);
}

TEST(LedgerStoreOpening, ReopeningAFileOfTheCurrentFormatChangesNothing) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    {
        LedgerStore store(file, kNow);
        // saveRows stores the text "kind:id" for each id, which is why the rows read back below
        // are "person:A" and "person:B".
        saveRows(store, "person", {"A", "B"});
    }
    {
        LedgerStore store(file, kNow);
        EXPECT_EQ(store.recordData("person"), (std::vector<std::string>{"person:A", "person:B"}));
    }
    EXPECT_EQ(testing::userVersion(file), 3);
    // A second opening at format 3 has no step to run. A backup folder here would mean that
    // ordinary starts pile up backups.
    EXPECT_FALSE(fs::exists(temp / "Backups"));
}

// ---------------------------------------------------------------- closing

TEST(LedgerStoreClosing, ClosedStoreAnswersDatabaseIsClosed) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    store.close();
    store.close();  // harmless

    // One error value serves all the closed calls below, so a call that reached SQLite with a
    // closed handle and gave another message would show up.
    const StoreError closed = StoreError::sql("database is closed");
    EXPECT_EQ(storeErrorOf([&] { store.isEmpty(); }), closed);
    EXPECT_EQ(storeErrorOf([&] { store.recordData("person"); }), closed);
    EXPECT_EQ(storeErrorOf([&] { store.deleteAllSourceLines(); }), closed);
    EXPECT_EQ(storeErrorOf([&] { saveRows(store, "person", {"A"}); }), closed);
    StoreError backupError = storeErrorOf([&] { store.backup(temp / "copy.sqlite"); });
    EXPECT_EQ(backupError, closed);
    EXPECT_STREQ(backupError.what(), "Mossbridge couldn't save: database is closed");
    // sourceLine is the exception among these calls: on a closed store it answers that there is no
    // line, where the others throw.
    EXPECT_EQ(store.sourceLine("B", 1), std::nullopt);
    // The backup has to notice the closed store before it touches the target, or an empty
    // copy.sqlite would be left looking like a backup.
    EXPECT_FALSE(fs::exists(temp / "copy.sqlite"));
}

// ---------------------------------------------------------------- kept lines

TEST(LedgerStoreSourceLines, KeptLinesAreReadReplacedDroppedAndDeleted) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    const std::string batchA = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const std::string batchB = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";
    std::vector<StoredSourceLine> first = {{batchA, 2, "a2"}, {batchA, 3, "a3"}, {batchB, 2, "b2"}};
    store.saveRecords({}, noRecord, {}, first);
    EXPECT_EQ(store.sourceLine(batchA, 2), "a2");
    EXPECT_EQ(store.sourceLine(batchA, 4), std::nullopt);

    // Dropping batch A and adding to it in one save keeps what was added; an
    // existing (batch, line) takes the new text.
    std::vector<std::string> dropped = {batchA};
    std::vector<StoredSourceLine> second = {{batchA, 9, "a9"}, {batchB, 2, "b2 again"}};
    store.saveRecords({}, noRecord, dropped, second);
    EXPECT_EQ(store.sourceLine(batchA, 2), std::nullopt);
    EXPECT_EQ(store.sourceLine(batchA, 9), "a9");
    EXPECT_EQ(store.sourceLine(batchB, 2), "b2 again");

    store.deleteAllSourceLines();
    store.deleteAllSourceLines();  // with nothing kept it still succeeds
    EXPECT_EQ(store.sourceLine(batchB, 2), std::nullopt);
    // The count is read from the file by another connection, so the rows are really gone and not
    // just hidden by sourceLine.
    EXPECT_EQ(testing::rowCount(store.url(), "source_lines"), 0);
}

// ---------------------------------------------------------------- saving rows

TEST(LedgerStoreSavingRows, ChangedIdsAreUpsertedOrRemovedAndDeletedIdsRemoved) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    // The ids are given as B, A, C and come back as A, B, C: reading follows the id column, not
    // the order of saving.
    saveRows(store, "person", {"B", "A", "C"});
    saveRows(store, "person", {"B", "A", "C"});  // the same save twice leaves the same rows
    EXPECT_EQ(store.recordData("person"), (std::vector<std::string>{"person:A", "person:B", "person:C"}));

    // "A" is no longer held (encoder gives nothing), "C" is deleted, "Z" was never stored.
    StoredRecordChanges changes{"person", {"A", "B", "Z"}, {"C"}};
    // The encoder decides the fate of a changed id: a text is written over the old row, and
    // nullopt removes the row. An id without a row, such as Z, is then no error.
    store.saveRecords({&changes, 1},
                      [](std::string_view, const std::string& id) -> std::optional<std::string> {
                          if (id == "B") return std::string("new B");
                          return std::nullopt;
                      },
                      {}, {});
    // Of the three rows, A went for want of a text, C was listed as deleted, and B carries its new
    // text. Z never had a row and gained none.
    EXPECT_EQ(store.recordData("person"), (std::vector<std::string>{"new B"}));
}

TEST(LedgerStoreSavingRows, FailureOnTheLastRecordLeavesNothingAndStoreUsable) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    saveRows(store, "person", {"keep"});

    std::vector<std::string> ids;
    // The ids run from T10000 to T11999, so the encoder throws on the very last one, after 1999
    // others could have been encoded and written.
    for (int i = 0; i < 2000; ++i) ids.push_back("T" + std::to_string(10000 + i));
    // The first entry would turn the stored "person:keep" into a changed text, so the test also
    // sees whether an overwritten row gets its old content back.
    StoredRecordChanges changes[] = {{"person", {"keep"}, {}}, {"transaction", ids, {}}};
    auto encoder = [](std::string_view kind, const std::string& id) -> std::optional<std::string> {
        if (id == "T11999") throw std::runtime_error("cannot encode");
        return "changed " + std::string(kind) + id;
    };
    // The encoder's exception must pass through unchanged and undo the whole save, the source line
    // in the same call included. Without one transaction around it, part of a change would stay in
    // the file.
    EXPECT_THROW(store.saveRecords(changes, encoder, {}, std::vector<StoredSourceLine>{{"B", 1, "x"}}),
                 std::runtime_error);
    EXPECT_EQ(store.recordData("person"), (std::vector<std::string>{"person:keep"}));
    EXPECT_TRUE(store.recordData("transaction").empty());
    EXPECT_EQ(store.sourceLine("B", 1), std::nullopt);

    // A later save succeeds only if the failed one didn't leave its transaction open on the
    // connection.
    saveRows(store, "transaction", {"T1"});
    EXPECT_EQ(store.recordData("transaction").size(), 1u);
}

TEST(LedgerStoreSavingRows, WriteLockHeldElsewhereFailsAtOnceWithoutWaiting) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    LedgerStore store(file, kNow);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write being needed. A plain
    // BEGIN would take no lock yet and the store's save would go through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    StoreError error = storeErrorOf([&] { saveRows(store, "person", {"A"}); });
    EXPECT_EQ(error.kind(), StoreError::Kind::sql);
    // This is SQLite's own text for a busy database, passed on by the store as the message of an
    // sql error.
    EXPECT_EQ(error.message(), "database is locked");

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other connection has rolled back, the same save goes through on the same store, so
    // the refusal had no lasting effect.
    saveRows(store, "person", {"A"});
    EXPECT_FALSE(store.isEmpty());
}

// ---------------------------------------------------------------- reading rows

TEST(LedgerStoreReadingRows, RowsComeInIdByteOrderAndEmptyDataIsLeftOut) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    { LedgerStore store(file, kNow); }
    // Rows are compared as bytes: B is 0x42, a is 0x61 and b is 0x62, so the order is B, a, b and
    // not an alphabetical one. Row e has zero bytes of data and is skipped, and the row of kind
    // later must not show up among the rules.
    testing::executeSQL(file,
                        "INSERT INTO records VALUES ('rule', 'b', CAST('b' AS BLOB)), ('rule', 'B', CAST('B' AS BLOB)),"
                        "('rule', 'a', CAST('a' AS BLOB)), ('rule', 'e', X''), ('later', 'x', CAST('?' AS BLOB));");
    LedgerStore store(file, kNow);
    EXPECT_EQ(store.recordData("rule"), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_TRUE(store.recordData("person").empty());
    EXPECT_FALSE(store.isEmpty());
}

TEST(LedgerStoreReadingRows, UnknownKindsStillMakeTheFileNonEmpty) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    { LedgerStore store(file, kNow); }
    // The test isn't about the content of the row. A file holding only a kind this program doesn't
    // know still counts as having data, so it can't be mistaken for a new one and filled over.
    testing::executeSQL(file, "INSERT INTO records VALUES ('laterKind', 'x', CAST('{}' AS BLOB))");
    LedgerStore store(file, kNow);
    EXPECT_FALSE(store.isEmpty());
}

// A data file whose record pages are damaged after the header: reading must fail
// loudly instead of handing back part of the rows or calling the file empty.
TEST(LedgerStoreReadingRows, DamagedPagesAreErrorsNotPartialResults) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    {
        LedgerStore store(file, kNow);
        std::vector<std::string> ids;
        // 3000 rows of 307 bytes come to about 920,000 bytes, or some 225 pages of 4096 bytes. The
        // damage written into the middle therefore lands among record pages, well past the header
        // and the table definitions.
        for (int i = 0; i < 3000; ++i) ids.push_back("T" + std::to_string(100000 + i));
        StoredRecordChanges changes{"transaction", ids, {}};
        store.saveRecords({&changes, 1},
                          [](std::string_view, const std::string& id) -> std::optional<std::string> {
                              return id + std::string(300, 'x');
                          },
                          {}, {});
    }
    // After closing, the log must be empty or gone. Pages still waiting in it would take the place
    // of the damaged ones in the main file, and the test would prove nothing.
    ASSERT_FALSE(fs::exists(temp / "Mossbridge.sqlite-wal") && fs::file_size(temp / "Mossbridge.sqlite-wal") > 0);
    auto size = fs::file_size(file);
    ASSERT_GT(size, 40u * 4096u);
    {
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        // Dividing and multiplying by 4096 rounds the middle down to a page start: with a size of
        // 1,000,000, 500,000 becomes 122 * 4096 = 499,712. Eight whole pages are then overwritten.
        bytes.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
        std::string garbage(8 * 4096, '\xA5');
        bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    // Opening checks every page, so the damage is found before any row is read.
    const std::string before = testing::readFile(file);
    EXPECT_EQ(storeErrorOf([&] { LedgerStore store(file, kNow); }), StoreError::open(StoreError::kDamagedDataFile));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary file. The
    // refusal must not have written to the damaged file, which may still be the best copy there
    // is.
    EXPECT_TRUE(testing::readFile(file) == before);
    EXPECT_FALSE(LedgerStore::verify(file));
}

// ---------------------------------------------------------------- raw copy and check

TEST(LedgerStoreBackup, CopyIsACompleteDataFileAndRefusesAFileWithData) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    saveRows(store, "person", {"A", "B"});
    store.saveRecords({}, noRecord, {}, std::vector<StoredSourceLine>{{"B1", 1, "line"}});

    fs::path copy = temp / "copy.sqlite";
    // The copy is made while the store is open. It must contain rows that may still sit in the
    // write-ahead log, which copying the main file alone could miss.
    store.backup(copy);
    EXPECT_TRUE(LedgerStore::verify(copy));
    EXPECT_EQ(testing::rowCount(copy, "records"), 2);
    EXPECT_EQ(testing::rowCount(copy, "source_lines"), 1);
    EXPECT_EQ(testing::userVersion(copy), 3);

    // The target now holds data, so a second backup to it is refused and its two rows stay.
    // Writing over it could destroy an earlier backup.
    StoreError error = storeErrorOf([&] { store.backup(copy); });
    EXPECT_EQ(error.kind(), StoreError::Kind::sql);
    EXPECT_EQ(testing::rowCount(copy, "records"), 2);
}

TEST(LedgerStoreVerify, AcceptsOnlySoundFilesWithARecordsTable) {
    TempFolder temp;
    fs::path good = temp / "good.sqlite";
    { LedgerStore store(good, kNow); }
    fs::path newer = temp / "newer.sqlite";
    { LedgerStore store(newer, kNow); }
    // verify judges whether a file is sound, not whether this program can open it, so a format
    // number above 3 must not make it fail.
    testing::executeSQL(newer, "PRAGMA user_version = 7");
    fs::path noRecords = temp / "norecords.sqlite";
    // A perfectly sound database without a records table must still be turned down, since it can't
    // be a ledger's data file.
    testing::executeSQL(noRecords, "CREATE TABLE other (x)");
    fs::path empty = temp / "empty.sqlite";
    testing::writeFile(empty, "");
    fs::path text = temp / "text.sqlite";
    testing::writeFile(text, "not a database at all, just words in a file\n");
    fs::path damaged = temp / "damaged.sqlite";
    fs::copy_file(good, damaged);
    {
        std::fstream bytes(damaged, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 4096 is the start of the second page. The first page, with the header and the
        // table definitions, stays intact, so the damage is found only by a check that reads past
        // it.
        bytes.seekp(4096);
        std::string garbage(4096, '\x5a');
        bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }

    const struct {
        const char* name;
        fs::path file;
        bool sound;
    } kCases[] = {
        {"data file", good, true},
        {"newer format still reads as a data file", newer, true},
        {"missing file", temp / "missing.sqlite", false},
        {"empty file", empty, false},
        {"text file", text, false},
        {"SQLite file without records", noRecords, false},
        {"damaged pages", damaged, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LedgerStore::verify(c.file), c.sound);
    }
    // SQLite creates a missing file by default when it opens one. A check must not do that, or
    // asking about a missing backup would leave an empty file behind.
    EXPECT_FALSE(fs::exists(temp / "missing.sqlite"));
}

// ---------------------------------------------------------------- saving and loading the ledger

using Fixtures::id;

// Stores prepared row texts under (kind, id), going around the ledger.
void putRows(LedgerStore& store, const std::string& kind, const std::vector<std::pair<std::string, std::string>>& rows) {
    StoredRecordChanges changes{kind, {}, {}};
    // The row ids are free text and needn't match the id inside the record. Tests use this to
    // place several rows for one record or to control the row order.
    for (const auto& row : rows) changes.changed.push_back(row.first);
    store.saveRecords({&changes, 1},
                      [&rows](std::string_view, const std::string& rowID) -> std::optional<std::string> {
                          // The encoder is called with an id and must find its text again, here by
                          // a plain search. If an id occurred twice in the list, the first text
                          // would win for both.
                          for (const auto& row : rows)
                              if (row.first == rowID) return row.second;
                          return std::nullopt;
                      },
                      {}, {});
}

// Extends the household with a budget, an import batch, a change set, an AI filing, a profile of
// its own and altered settings, so that a round trip covers these kinds of record too.
Ledger richLedger() {
    Ledger ledger = Fixtures::householdLedger();
    ledger.budgets.push_back(Budget{id(500), id(Fixtures::HouseholdIDs::kDining), 25000});
    ImportBatch batch;
    batch.id = id(600);
    batch.fileName = "checking.csv";
    batch.accountID = id(Fixtures::HouseholdIDs::kChecking);
    batch.importedAt = Fixtures::now(100);
    ledger.batches.push_back(batch);
    ledger.changes.push_back(Fixtures::changeSet(id(700), "Import", Fixtures::now(50)));
    ledger.aiFilings.put(Fixtures::aiFiling("COFFEE HOUSE"));
    // A built-in profile is copied and given its own id, so the list holds a custom one beside
    // those it already has.
    ImportProfile profile = ImportProfile::builtIns().front();
    profile.id = "custom-0a1b2c3d";
    ledger.profiles.push_back(profile);
    ledger.settings.update([](LedgerSettings& settings) {
        settings.reportCurrency = "EUR";
        settings.keepSourceText = false;
    });
    return ledger;
}

TEST(LedgerStoreLedger, SavedLedgerLoadsBackEqual) {
    TempFolder temp;
    Ledger ledger = richLedger();
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    store.saveAll(ledger);
    EXPECT_FALSE(store.isEmpty());

    Ledger loaded = store.load();
    EXPECT_EQ(store.unreadableRecords(), 0);
    // Loading returns people and accounts sorted by name, whatever order the saved ledger had, so
    // the expected lists are sorted the same way first. The stable sort keeps entries of equal
    // name in the ledger's order.
    auto sortedCopy = [](auto values, auto before) {
        std::stable_sort(values.begin(), values.end(), before);
        return values;
    };
    auto byName = [](const auto& a, const auto& b) { return TextUtil::less(a.name, b.name); };
    EXPECT_EQ(loaded.people.values(), sortedCopy(ledger.people.values(), byName));
    EXPECT_EQ(loaded.accounts.values(), sortedCopy(ledger.accounts.values(), byName));
    EXPECT_EQ(loaded.categories.size(), ledger.categories.size());
    // Categories are checked by looking up each id, because loading puts them in an order of its
    // own that needn't be the ledger's.
    for (const auto& category : ledger.categories) EXPECT_NE(loaded.category(category.id), nullptr);
    EXPECT_EQ(loaded.rules.size(), ledger.rules.size());
    EXPECT_EQ(loaded.budgets.values(), ledger.budgets.values());
    EXPECT_EQ(loaded.batches.values(), ledger.batches.values());
    EXPECT_EQ(loaded.changes.values(), ledger.changes.values());
    EXPECT_EQ(loaded.profiles.values(), ledger.profiles.values());
    EXPECT_EQ(*loaded.settings, *ledger.settings);
    ASSERT_EQ(loaded.transactions.size(), ledger.transactions.size());
    for (const auto& transaction : ledger.transactions) {
        // The lookup is asserted before it is dereferenced on the next line. Searching by id also
        // keeps the check free of the order in which transactions are held.
        ASSERT_NE(loaded.transactions.find(transaction.id), nullptr);
        EXPECT_EQ(*loaded.transactions.find(transaction.id), transaction);
    }
    ASSERT_EQ(loaded.merchants.size(), ledger.merchants.size());
    for (const auto& merchant : ledger.merchants) EXPECT_EQ(*loaded.merchants.find(merchant.id), merchant);
    ASSERT_EQ(loaded.aiFilings.size(), 1u);
    EXPECT_EQ(*loaded.aiFilings.find("COFFEE HOUSE"), *ledger.aiFilings.find("COFFEE HOUSE"));
    // Shows that the id column holds the text form of the record's id, which lets other code
    // address rows by it.
    EXPECT_EQ(testing::querySQL(store.url(), "SELECT id FROM records WHERE kind = 'person' ORDER BY id LIMIT 1"),
              id(Fixtures::HouseholdIDs::kAlex).text());
}

TEST(LedgerStoreLedger, DeltaWritesWhatTheLedgerHoldsAndRemovesWhatItDoesNot) {
    TempFolder temp;
    Ledger ledger = richLedger();
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    store.saveAll(ledger);
    // Plants a person row whose id can't be a record id. Such a row can still be in a file, and a
    // delta must be able to remove it by its exact text.
    putRows(store, "person", {{"not-a-uuid", "{}"}});

    Ledger next = ledger;
    // The delta only marks ids, and the ledger passed with it decides whether a marked id is
    // written or removed. Sam is missing from next, so marking him as changed below deletes his
    // row.
    next.people.eraseIf([](const Person& p) { return p.id == id(Fixtures::HouseholdIDs::kSam); });
    next.budgets.update(0, [](Budget& budget) { budget.monthlyAmount = 30000; });
    LedgerDelta delta;
    delta.change(RecordKind::person, id(Fixtures::HouseholdIDs::kSam));  // no longer held: the row goes
    delta.change(RecordKind::person, std::string_view("not-a-uuid"));    // finds nothing: that exact row goes
    delta.change(RecordKind::person, id(999));                           // never stored: nothing happens
    // The budget is still held, so its row is rewritten with the new amount of 30000 in place of
    // 25000.
    delta.change(RecordKind::budget, id(500));
    // next still holds this filing, yet the row must go: an explicit removal counts for more than
    // what the ledger contains.
    delta.remove(RecordKind::aiFiling, std::string_view("COFFEE HOUSE"));
    // A ledger has one settings record, and it is written under whatever settings id the delta
    // names. Together with the row from saveAll this makes the two rows counted below.
    delta.change(RecordKind::settings, std::string_view("other-id"));
    store.save(delta, next);

    EXPECT_EQ(testing::querySQL(store.url(), "SELECT group_concat(id) FROM records WHERE kind = 'person'"),
              id(Fixtures::HouseholdIDs::kAlex).text());
    Ledger loaded = store.load();
    EXPECT_EQ(loaded.budgets.front().monthlyAmount, 30000);
    EXPECT_TRUE(loaded.aiFilings.empty());
    // The helper puts its argument after FROM, so a WHERE clause can be passed along with the
    // table name.
    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'settings'"), 2);

    store.save(delta, next);  // the same delta twice leaves the same rows
    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'person'"), 1);
}

// A delta marked with an id text in lower case names the same record as the upper-case text: the store must
// write the one row under the canonical text, never a second row that would load as a second record.
TEST(LedgerStoreLedger, IDTextInAnyCaseWritesTheOneCanonicalRow) {
    TempFolder temp;
    Ledger ledger = richLedger();
    ASSERT_FALSE(ledger.transactions.empty());
    const UUID target = *UUID::parse("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");  // letters, so the cases differ
    LedgerTransaction lettered = *ledger.transactions.begin();
    lettered.id = target;
    ledger.transactions.put(lettered);
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    store.saveAll(ledger);
    const std::int64_t rowsBefore = testing::rowCount(store.url(), "records WHERE kind = 'transaction'");

    std::string lower = target.text();
    // The parameter is unsigned char because tolower has undefined behaviour for negative values
    // other than EOF, which a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    Ledger next = ledger;
    next.transactions.update(target, [](LedgerTransaction& t) { t.note = "written once"; });
    LedgerDelta delta;
    delta.change(RecordKind::transaction, std::string_view(lower));
    // The change was marked with lower-case text and is asked about by UUID, so the delta itself
    // must already treat both as the same record.
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, target));
    store.save(delta, next);

    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'transaction'"), rowsBefore);
    // SQLite compares text by bytes here, so this finds a row stored under the lower-case id. An
    // equal total alone wouldn't rule out that the canonical row had been replaced by one.
    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'transaction' AND id = '" + lower + "'"), 0);
    const Ledger loaded = store.load();
    EXPECT_EQ(loaded.transactions.size(), ledger.transactions.size());
    ASSERT_NE(loaded.transactions.find(target), nullptr);
    EXPECT_EQ(loaded.transactions.find(target)->note, "written once");

    LedgerDelta removal;
    // A removal has to bring the text to its canonical form as well. Otherwise it would look for a
    // lower-case row, find nothing and leave the record in place.
    removal.remove(RecordKind::transaction, std::string_view(lower));
    store.save(removal, next);
    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'transaction'"), rowsBefore - 1);
}

// Transactions are written as text without a tree. A file whose transaction rows the tree writer wrote (every
// file saved before) and one the store writes now hold the same bytes and load the same records.
TEST(LedgerStoreLedger, TransactionRowsOfTheTreeWriterAndTheStoreAreTheSameBytesAndLoadAlike) {
    TempFolder temp;
    Ledger ledger = richLedger();
    LedgerTransaction awkward = testing::fullTransaction();
    // Each piece tests a different rule for writing text: quotes and a backslash, tab and newline,
    // a control character, é as one code point and as e with a combining accent, a four-byte
    // character, DEL, and a last byte that isn't valid UTF-8.
    awkward.note = "\"quoted\" \\ tab\t line\n bell\x07 caf\xC3\xA9 cafe\xCC\x81 \xF0\x9F\x98\x80 del\x7F bad\xFF";
    ledger.transactions.put(awkward);

    LedgerStore before(temp / "before" / "Mossbridge.sqlite", kNow);
    before.saveAll(ledger);
    StoredRecordChanges rows{"transaction", {}, {}};
    for (const LedgerTransaction& t : ledger.transactions) rows.changed.push_back(t.id.text());
    // saveAll has just written the transaction rows in the store's own way. This second save
    // replaces each of them with the text the tree writer makes, so this file looks like one saved
    // by that writer.
    before.saveRecords(std::span<const StoredRecordChanges>(&rows, 1),
                       [&ledger](std::string_view, const std::string& id) -> std::optional<std::string> {
                           return dumpJSON(toJSON(*ledger.transactions.find(*UUID::parse(id))));
                       },
                       {}, {});
    LedgerStore after(temp / "after" / "Mossbridge.sqlite", kNow);
    after.saveAll(ledger);

    // Rows come in id order from both stores, so the lists compare position by position, byte for
    // byte.
    EXPECT_EQ(before.recordData("transaction"), after.recordData("transaction"));
    const Ledger loadedBefore = before.load();
    const Ledger loadedAfter = after.load();
    ASSERT_EQ(loadedBefore.transactions.size(), ledger.transactions.size());
    ASSERT_EQ(loadedAfter.transactions.size(), ledger.transactions.size());
    for (const LedgerTransaction& t : ledger.transactions) {
        ASSERT_NE(loadedBefore.transactions.find(t.id), nullptr);
        EXPECT_EQ(*loadedBefore.transactions.find(t.id), *loadedAfter.transactions.find(t.id));
        // The awkward note contains a byte that isn't valid UTF-8, so that record is held to the
        // other load but not to the one in memory. The rest must come back exactly.
        if (t.id != awkward.id) {
            EXPECT_EQ(*loadedAfter.transactions.find(t.id), t);
        }
    }
}

// A long run of changes is encoded ahead of the writer, a batch at a time. Every row must still be the record the
// ledger holds, under its own id, whatever batch it fell in, and an id the ledger no longer holds must still lose
// its row in the middle of a run.
TEST(LedgerStoreLedger, LongRunOfChangesWritesEachHeldRecordAndRemovesTheRest) {
    TempFolder temp;
    Ledger ledger = richLedger();
    const UUID account = id(Fixtures::HouseholdIDs::kChecking);
    for (int i = 0; i < 5000; ++i) {
        // The month runs from 1 to 12 and the day from 1 to 28, so every date exists, in February
        // too. The amount and the text differ from row to row, which would expose a record written
        // under a neighbour's id.
        ledger.transactions.put(Fixtures::transaction(id(10'000 + i), account, LocalDate{2025, 1 + i % 12, 1 + i % 28},
                                                      -(100 + i), "SHOP " + std::to_string(i)));
    }
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    store.saveAll(ledger);

    // Every seventh goes, every other one changes, and a few ids were never stored at all. A stretch of them
    // takes long notes, so that batches of records of very different lengths follow one another.
    Ledger next = ledger;
    LedgerDelta delta;
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        const UUID transactionID = id(10'000 + i);
        delta.change(RecordKind::transaction, transactionID);
        // This hits 3, 10, 17 and so on, 714 of the 5000. They are marked as changed but missing
        // from next, so their rows must be deleted between rows that are being written.
        if (i % 7 == 3) {
            next.transactions.erase(transactionID);
            continue;
        }
        next.transactions.update(transactionID, [i](LedgerTransaction& t) {
            t.note = "run " + std::to_string(i);
            // The long notes add 8000 bytes, with a letter that changes from one row to the next:
            // number 2000 gets y, as 2000 % 26 is 24. Two rows swapped within this stretch would
            // therefore differ.
            if (i >= 2000 && i < 2600) t.note += std::string(8'000, static_cast<char>('a' + i % 26));
        });
    }
    // These 40 ids are in neither the ledger nor the file, so marking them must have no effect.
    for (int i = 0; i < 40; ++i) delta.change(RecordKind::transaction, id(90'000 + i));
    store.save(delta, next);

    // The map sorts by id text in byte order, the same order as ORDER BY id in the query, so the
    // two long strings can be compared directly.
    for (const LedgerTransaction& t : next.transactions) expected[t.id.text()] = dumpJSON(toJSON(t));
    const std::optional<std::string> rows = testing::querySQL(
        store.url(), "SELECT group_concat(id || '=' || CAST(data AS TEXT), char(10)) FROM "
                     "(SELECT id, data FROM records WHERE kind = 'transaction' ORDER BY id)");
    std::string want;
    // The line break goes before each row except the first, the way group_concat places its
    // separator.
    for (const auto& [rowID, data] : expected) want += (want.empty() ? "" : "\n") + rowID + "=" + data;
    EXPECT_EQ(rows, want);
    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'transaction'"),
              static_cast<std::int64_t>(next.transactions.size()));
}

TEST(LedgerStoreLedger, KeptLinesTravelWithTheDelta) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    LedgerDelta delta;
    delta.sourceLines.push_back(SourceLine{id(600), 2, "01/02/2025,COFFEE,-4.50"});
    // The ledger passed along is empty because source lines aren't part of it. They reach the file
    // through the delta alone.
    store.save(delta, Ledger());
    EXPECT_EQ(store.sourceLine(id(600), 2), "01/02/2025,COFFEE,-4.50");
    EXPECT_EQ(testing::querySQL(store.url(), "SELECT batch_id FROM source_lines"), id(600).text());

    // Lines are dropped by batch, so a later delta needs just the batch id and not the numbers of
    // the lines kept under it.
    LedgerDelta drop;
    drop.deletedSourceBatches.push_back(id(600));
    store.save(drop, Ledger());
    EXPECT_EQ(store.sourceLine(id(600), 2), std::nullopt);
}

TEST(LedgerStoreLedger, EmptyDeltaWritesNothingEvenWhenClosedOtherwiseClosedIsAnError) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    store.close();
    // An empty delta must return before the database is touched, or saving when nothing has
    // changed would fail once the store is closed.
    EXPECT_NO_THROW(store.save(LedgerDelta(), richLedger()));
    LedgerDelta delta;
    // A single marked record is enough to make the delta non-empty and bring the closed state to
    // light.
    delta.change(RecordKind::settings, kSettingsRecordID);
    StoreError error = storeErrorOf([&] { store.save(delta, richLedger()); });
    EXPECT_STREQ(error.what(), "Mossbridge couldn't save: database is closed");
    EXPECT_EQ(storeErrorOf([&] { store.load(); }), StoreError::sql("database is closed"));
}

TEST(LedgerStoreLedger, SettingsOnlyLedgerIsOneRow) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    store.saveAll(Ledger());
    // Settings are written even for a ledger with nothing in it, under the fixed id "settings".
    // The default categories aren't stored by this, since an empty Ledger has none.
    EXPECT_EQ(testing::querySQL(store.url(), "SELECT kind || '/' || id FROM records"), "settings/settings");
    EXPECT_EQ(testing::rowCount(store.url(), "records"), 1);
}

TEST(LedgerStoreLoading, NewFileLoadsDefaultCategoriesAndSettings) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    EXPECT_TRUE(store.isEmpty());
    Ledger ledger = store.load();
    ASSERT_EQ(ledger.categories.size(), 23u);
    // The defaults are 23 categories with the groups kept together: positions 0 to 18 are expenses
    // and 19 to 22 are income.
    for (std::size_t i = 0; i < 23; ++i)
        EXPECT_EQ(ledger.categories[i].group, i < 19 ? CategoryGroup::expense : CategoryGroup::income) << i;
    EXPECT_EQ(*ledger.settings, LedgerSettings());
    EXPECT_EQ(store.unreadableRecords(), 0);
    EXPECT_TRUE(store.isEmpty());  // loading writes nothing
}

TEST(LedgerStoreLoading, DefaultCategoriesOnlyForAFileWithoutCategoriesAccountsAndTransactions) {
    const Ledger household = Fixtures::householdLedger();
    LedgerSettings stored;
    stored.reportCurrency = "GBP";
    // Defaults belong to a file in which accounting hasn't begun. One account or one transaction
    // shows that it has, and adding categories then would bring back what the user may have
    // deleted. Settings or a person alone don't count.
    const struct {
        const char* name;
        std::string kind;
        std::string data;
        bool defaults;
    } kCases[] = {
        {"one account", "account", encodeRecord(household.accounts.front()), false},
        {"transactions only", "transaction", encodeRecord(*household.transactions.begin()), false},
        {"settings only", "settings", encodeRecord(stored), true},
        {"a person only", "person", encodeRecord(household.people.front()), true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        LedgerStore store(temp / "Mossbridge.sqlite", kNow);
        putRows(store, c.kind, {{"row", c.data}});
        Ledger first = store.load();
        EXPECT_EQ(first.categories.size(), c.defaults ? 23u : 0u);
        if (c.kind == "settings") {
            EXPECT_EQ(first.settings->reportCurrency, "GBP");
            // Nothing was saved between the two loads, so each makes its own default categories
            // with new ids. Such an id lasts only once the ledger has been saved.
            EXPECT_NE(store.load().categories.front().id, first.categories.front().id);  // fresh each load
        }
    }
}

TEST(LedgerStoreLoading, UnreadableRecordsAreSkippedCountedAndKept) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    const Ledger household = Fixtures::householdLedger();
    LedgerTransaction model = *household.transactions.begin();
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 100; ++i) {
        LedgerTransaction transaction = model;
        transaction.id = id(10000 + static_cast<std::uint64_t>(i));
        std::string data = encodeRecord(transaction);
        // Cutting the text of row 42 in half leaves JSON that can't be parsed, in the middle of
        // sound rows on both sides.
        if (i == 42) data = data.substr(0, data.size() / 2);
        rows.emplace_back(transaction.id.text(), data);
    }
    putRows(store, "transaction", rows);
    putRows(store, "laterKind", {{"x", "{\"from\":\"the future\"}"}});

    Ledger ledger = store.load();
    EXPECT_EQ(ledger.transactions.size(), 99u);
    // Only the broken transaction is counted. The row of an unknown kind isn't part of this number
    // after a load, while checkLoad does add such rows, as the layout test below shows.
    EXPECT_EQ(store.unreadableRecords(), 1);
    // The broken row must stay in the file, so that skipping it at loading doesn't become a loss
    // of data.
    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'transaction'"), 100);
    EXPECT_EQ(testing::rowCount(store.url(), "records WHERE kind = 'laterKind'"), 1);
}

TEST(LedgerStoreLoading, ListsComeInTheirFixedOrders) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    // Zoe comes out before adam although adam has the lower row id: the order is by name, and a
    // capital Z sorts before a small a.
    putRows(store, "person", {{"1", encodeRecord(Fixtures::person(id(1), "adam"))},
                              {"2", encodeRecord(Fixtures::person(id(2), "Zoe"))}});
    // The two accounts share a name, so the name can't decide. Row A holds id 12 and row B id 11,
    // which shows that the row id settles it and not the id inside the record.
    putRows(store, "account", {{"B", encodeRecord(Fixtures::account(id(11), "Checking"))},
                               {"A", encodeRecord(Fixtures::account(id(12), "Checking"))}});
    LedgerCategory dining = Fixtures::category(id(21), "Dining");
    dining.colorIndex = 3;
    LedgerCategory salary = Fixtures::category(id(22), "Salary", CategoryGroup::income);
    salary.colorIndex = 0;
    LedgerCategory bonus = Fixtures::category(id(23), "Bonus", CategoryGroup::income);
    bonus.colorIndex = 0;
    // The rows are stored as Salary, Dining, Bonus. Dining comes first as an expense, despite its
    // higher colour index, and Bonus precedes Salary by name, as both have index 0.
    putRows(store, "category", {{"1", encodeRecord(salary)}, {"2", encodeRecord(dining)}, {"3", encodeRecord(bonus)}});

    Ledger ledger = store.load();
    ASSERT_EQ(ledger.people.size(), 2u);
    EXPECT_EQ(ledger.people[0].name, "Zoe");
    ASSERT_EQ(ledger.accounts.size(), 2u);
    EXPECT_EQ(ledger.accounts[0].id, id(12));  // equal names keep id-column order
    ASSERT_EQ(ledger.categories.size(), 3u);
    EXPECT_EQ(ledger.categories[0].name, "Dining");
    EXPECT_EQ(ledger.categories[1].name, "Bonus");
    EXPECT_EQ(ledger.categories[2].name, "Salary");
}

TEST(LedgerStoreLoading, DuplicatesSettleByRowOrder) {
    LedgerSettings first;
    first.reportCurrency = "CAD";
    LedgerSettings second;
    second.reportCurrency = "EUR";
    // This is valid JSON with a number where the currency text belongs, so it fails at decoding
    // and not at parsing.
    const std::string broken = "{\"reportCurrency\": 7}";
    const struct {
        const char* name;
        std::string firstRow;
        std::string secondRow;
        std::string firstCurrency;
        std::int64_t unreadable;
    } kCases[] = {
        {"first settings row wins", encodeRecord(first), encodeRecord(second), "CAD", 0},
        {"unreadable first settings row is counted", broken, encodeRecord(second), "EUR", 1},
        {"unreadable later settings row is counted too", encodeRecord(first), broken, "CAD", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        LedgerStore store(temp / "Mossbridge.sqlite", kNow);
        // Row a is read before row b. The first settings row that decodes is the one used, and the
        // rest are still decoded, so a broken one is counted wherever it stands.
        putRows(store, "settings", {{"a", c.firstRow}, {"b", c.secondRow}});
        Ledger ledger = store.load();
        EXPECT_EQ(ledger.settings->reportCurrency, c.firstCurrency);
        EXPECT_EQ(store.unreadableRecords(), c.unreadable);
    }

    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    // Merchants settle the other way round from settings: both rows decode to id 30, and the later
    // one replaces the earlier, so one merchant named New Name is left.
    putRows(store, "merchant", {{"1", encodeRecord(Fixtures::merchant(id(30), "Old Name"))},
                                {"2", encodeRecord(Fixtures::merchant(id(30), "New Name"))}});
    Ledger ledger = store.load();
    ASSERT_EQ(ledger.merchants.size(), 1u);
    EXPECT_EQ(ledger.merchants.find(id(30))->name, "New Name");
}

// A long kind is decoded in batches apart from the reading of its rows; what comes back must be what one pass in
// row order gives: every row that decodes, in row order, the later of two rows with one key, and every row that
// does not decode counted, wherever it falls (the first batch, a middle one, the last, partial one).
TEST(LedgerStoreLoading, LongKindsLoadInRowOrderWithEveryUnreadableRowCounted) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    // Batches hold some thousands of transactions and over ten thousand people (a batch fills a fixed room).
    constexpr int kTransactions = 8000;
    constexpr int kPeople = 32000;
    // Six of these nine numbers lie below 8000 and break a transaction, while all nine break a
    // person, which makes 15 unreadable rows. They include the first and the last row of both
    // kinds and the neighbours 3448 and 3449.
    const std::set<int> broken = {0, 2047, 3448, 3449, 4100, 13797, 20000, kTransactions - 1, kPeople - 1};
    const LedgerTransaction model = *Fixtures::householdLedger().transactions.begin();
    std::map<std::string, std::string> transactionRows;
    std::map<std::string, std::string> personRows;
    std::vector<LedgerTransaction> expected;
    std::vector<UUID> personOrder;
    char rowID[16];
    for (int i = 0; i < kPeople; ++i) {
        // Padding with zeros makes the byte order of the row ids the same as the order of i.
        // Without it, R10 would sort before R2 and the expected order would be wrong.
        std::snprintf(rowID, sizeof rowID, "R%06d", i);
        // People of one name keep their row order.
        std::string person = encodeRecord(Fixtures::person(id(90000 + static_cast<std::uint64_t>(i)), "Pat"));
        if (broken.contains(i)) {
            person = "{";
        } else {
            personOrder.push_back(id(90000 + static_cast<std::uint64_t>(i)));
        }
        personRows[rowID] = person;
        // The loop runs over the people, and its first 8000 turns also make a transaction under
        // the same row id. The kinds keep the two apart.
        if (i >= kTransactions) continue;
        LedgerTransaction transaction = model;
        transaction.id = id(50000 + static_cast<std::uint64_t>(i));
        transaction.note = "row " + std::to_string(i);
        // A row of the last batch repeats the key of a row in the first batch: it is the one kept.
        if (i == kTransactions - 2) transaction.id = id(50000 + 5);
        std::string data = encodeRecord(transaction);
        if (broken.contains(i)) {
            data = data.substr(0, data.size() / 2);
        } else if (i != 5) {
            // Row 5 is left out because row 7998 repeats its key and replaces it. So 8000 rows
            // less 6 broken ones and this one leave 7993 expected transactions.
            expected.push_back(transaction);
        }
        transactionRows[rowID] = data;
    }
    // The maps go straight through saveRecords because the encoder can look up a row by its key.
    // The search in putRows would go through the list again for each of 32,000 rows.
    for (const auto& [kind, rows] : {std::pair{"transaction", &transactionRows}, std::pair{"person", &personRows}}) {
        StoredRecordChanges changes{kind, {}, {}};
        for (const auto& row : *rows) changes.changed.push_back(row.first);
        store.saveRecords({&changes, 1},
                          [rows](std::string_view, const std::string& row) -> std::optional<std::string> {
                              return rows->at(row);
                          },
                          {}, {});
    }

    const Ledger ledger = store.load();
    const auto brokenBelow = [&broken](int limit) {
        return static_cast<std::int64_t>(std::count_if(broken.begin(), broken.end(), [&](int i) { return i < limit; }));
    };
    EXPECT_EQ(store.unreadableRecords(), brokenBelow(kTransactions) + brokenBelow(kPeople));
    // loadedRows counts rows read, not records kept: all 40,000 are included, the broken ones and
    // the replaced one too.
    EXPECT_EQ(store.loadedRows(), kTransactions + kPeople);
    ASSERT_EQ(ledger.transactions.size(), expected.size());
    for (const LedgerTransaction& transaction : expected) {
        const LedgerTransaction* loaded = ledger.transactions.find(transaction.id);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(*loaded, transaction);
    }
    EXPECT_EQ(ledger.transactions.find(id(50000 + 5))->note, "row " + std::to_string(kTransactions - 2));
    ASSERT_EQ(ledger.people.size(), personOrder.size());
    for (std::size_t i = 0; i < personOrder.size(); ++i) {
        // ASSERT stops at the first person out of place. One shifted row would otherwise report a
        // failure for each of the thousands behind it.
        ASSERT_EQ(ledger.people[i].id, personOrder[i]) << "person " << i;
    }
}

// Opening and loading at once must end exactly as opening and then loading does, whatever state the file is in:
// the same ledger, counts, format, backups and refusals; a file the opening changes is not read ahead of it.
TEST(LedgerStoreLoading, OpeningAndLoadingAtOnceEndsAsOpeningThenLoading) {
    // Builds the household with one transaction row that can't be parsed and one row of an unknown
    // kind, so that the counts compared later aren't zero on both sides.
    const auto householdFile = [](const fs::path& file) {
        LedgerStore store(file, kNow);
        store.saveAll(Fixtures::householdLedger());
        putRows(store, "transaction", {{"broken", "{\"id\":"}});
        putRows(store, "laterKind", {{"x", "{}"}});
    };
    // Each case is run twice, once per way of opening, and so must produce the same file both
    // times. The cases cover files that are opened as they stand, files that the opening creates
    // or changes, and files it refuses.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } kCases[] = {
        {"sound file with an unreadable row", householdFile},
        {"missing file", [](const fs::path&) {}},
        {"format-1 file", [](const fs::path& file) { makeFormat1File(file); }},
        {"format-2 file with an unreadable row",
         [&](const fs::path& file) {
             householdFile(file);
             testing::rewriteInEarlierLayout(file, 2);
         }},
        {"file not yet in write-ahead mode",
         [&](const fs::path& file) {
             householdFile(file);
             testing::executeSQL(file, "PRAGMA journal_mode = DELETE");
         }},
        {"newer format", [](const fs::path& file) { testing::executeSQL(file, "PRAGMA user_version = 4"); }},
        {"damaged header",
         [](const fs::path& file) {
             testing::writeFile(file, std::string("SQLite format 3") + std::string(200, '\x7f'));
         }},
    };
    // What one way of opening ended with, brought together so that both ways can be compared field
    // by field. After a refusal the ledger is empty and the counts keep their zeros, while error,
    // version and backups are still filled in.
    struct Outcome {
        std::optional<StoreError> error;
        std::optional<Ledger> ledger;
        std::int64_t loadedRows = 0;
        std::int64_t unreadable = 0;
        bool sound = false;
        std::optional<std::int64_t> version;
        std::size_t backups = 0;
    };
    // Completes an outcome after the attempt. The store is null when opening or loading threw, and
    // then only the state of the file on disk is recorded.
    const auto finish = [](const fs::path& folder, Outcome outcome, LedgerStore* store) {
        if (store) {
            outcome.loadedRows = store->loadedRows();
            // The check runs before the unreadable count is read because it can raise that number,
            // by rows that loading passed over.
            outcome.sound = store->checkLoad();
            outcome.unreadable = store->unreadableRecords();
            // The check answered, so writes go ahead.
            store->saveAll(*outcome.ledger);
        }
        // The version is read from the file and not from a store, so it is also available after a
        // refusal. It shows whether the attempt changed the format.
        outcome.version = LedgerStore::storedFormatVersion(folder / "Mossbridge.sqlite");
        outcome.backups = fs::exists(folder / "Backups") ? BackupManager(folder / "Backups", 30).list().size() : 0;
        return outcome;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // Each way gets a folder of its own because backups are placed beside the data file. In a
        // shared folder the counts would mix.
        fs::create_directories(temp / "apart");
        fs::create_directories(temp / "together");
        c.make(temp / "apart" / "Mossbridge.sqlite");
        c.make(temp / "together" / "Mossbridge.sqlite");

        Outcome apart;
        try {
            LedgerStore store(temp / "apart" / "Mossbridge.sqlite", kNow);
            apart.ledger = store.load();
            apart = finish(temp / "apart", std::move(apart), &store);
        } catch (const StoreError& error) {
            // A new Outcome is used for the failure, so that values filled in before the throw
            // don't enter the comparison.
            Outcome failed;
            failed.error = error;
            apart = finish(temp / "apart", std::move(failed), nullptr);
        }
        Outcome together;
        try {
            Ledger ledger;
            // openAndLoad returns the open store and fills the ledger passed by reference, so both
            // results are ready when it returns.
            const std::unique_ptr<LedgerStore> store =
                LedgerStore::openAndLoad(temp / "together" / "Mossbridge.sqlite", kNow, ledger);
            together.ledger = std::move(ledger);
            together = finish(temp / "together", std::move(together), store.get());
        } catch (const StoreError& error) {
            Outcome failed;
            failed.error = error;
            together = finish(temp / "together", std::move(failed), nullptr);
        }

        EXPECT_EQ(together.error, apart.error) << (together.error ? together.error->what() : "") << " / " << (apart.error ? apart.error->what() : "");
        EXPECT_EQ(together.ledger.has_value(), apart.ledger.has_value());
        EXPECT_EQ(together.loadedRows, apart.loadedRows);
        EXPECT_EQ(together.unreadable, apart.unreadable);
        EXPECT_EQ(together.sound, apart.sound);
        EXPECT_EQ(together.version, apart.version);
        EXPECT_EQ(together.backups, apart.backups);
        // For a refused file there is no ledger on either side and the comparison is complete. If
        // just one side has a ledger, the check above has already failed.
        if (!together.ledger || !apart.ledger) continue;
        const Ledger& a = *apart.ledger;
        const Ledger& b = *together.ledger;
        EXPECT_EQ(b.people.values(), a.people.values());
        EXPECT_EQ(b.accounts.values(), a.accounts.values());
        EXPECT_EQ(b.rules.values(), a.rules.values());
        EXPECT_EQ(b.batches.values(), a.batches.values());
        EXPECT_EQ(*b.settings, *a.settings);
        ASSERT_EQ(b.categories.size(), a.categories.size());
        // Only names are compared, because the case without a file gets default categories with
        // new ids at each load, and those ids differ between the two sides.
        for (std::size_t i = 0; i < a.categories.size(); ++i) EXPECT_EQ(b.categories[i].name, a.categories[i].name);
        ASSERT_EQ(b.transactions.size(), a.transactions.size());
        for (const LedgerTransaction& transaction : a.transactions) {
            const LedgerTransaction* found = b.transactions.find(transaction.id);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, transaction);
        }
    }
}

// A read error in the middle of the transactions must fail the load: a partial
// ledger would look complete, and the next saves would build on it.
TEST(LedgerStoreLoading, DamagedFileFailsTheLoadInsteadOfLoadingPart) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    {
        Ledger ledger = Fixtures::householdLedger();
        LedgerTransaction model = *ledger.transactions.begin();
        for (std::uint64_t i = 0; i < 3000; ++i) {
            LedgerTransaction transaction = model;
            transaction.id = id(100000 + i);
            ledger.transactions.put(transaction);
        }
        LedgerStore store(file, kNow);
        store.saveAll(ledger);
    }
    std::string bytes = testing::readFile(file);
    // Starting at page index 6, every third page gets 32 bytes overwritten from its ninth byte on,
    // the first time at 6 * 4096 + 8 = 24,584. On a leaf page the header is 8 bytes long, so this
    // hits the list of cell positions. The file keeps its length.
    for (std::size_t page = 6; page * 4096 < bytes.size(); page += 3) bytes.replace(page * 4096 + 8, 32, 32, '\x6b');
    testing::writeFile(file, bytes);

    // The damaged file is refused at opening with the store's sentence: no partial ledger is ever loaded.
    EXPECT_EQ(storeErrorOf([&] { LedgerStore(file, kNow).load(); }), StoreError::open(StoreError::kDamagedDataFile));
}

// ---------------------------------------------------------------- layout

// Every row and kept line of a file, byte for byte, in key order.
std::string everyRow(const fs::path& file) {
    // hex makes binary data and odd characters comparable as plain text. The inner ORDER BY fixes
    // the row order, so two files with different layouts give the same string. group_concat over
    // no rows gives NULL, which becomes an empty string.
    return testing::querySQL(file, "SELECT group_concat(kind || '/' || id || '=' || hex(data), ';') FROM "
                                   "(SELECT * FROM records ORDER BY kind, id)")
               .value_or("") +
           " | " +
           testing::querySQL(file, "SELECT group_concat(batch_id || '/' || line || '=' || hex(text), ';') FROM "
                                   "(SELECT * FROM source_lines ORDER BY batch_id, line)")
               .value_or("");
}

// Whether the tables keep their rows apart from their keys ("0,0") or are their own key trees ("1,1").
std::optional<std::string> tableLayout(const fs::path& file) {
    // Sorting by name puts records before source_lines, so the first digit belongs to records. The
    // schema filter leaves out tables of the same name in another attached schema.
    return testing::querySQL(file, "SELECT group_concat(wr) FROM (SELECT wr FROM pragma_table_list WHERE schema = "
                                   "'main' AND name IN ('records', 'source_lines') ORDER BY name)");
}

TEST(LedgerStoreLayout, Format2FileIsRebuiltUnderASafetyBackupWithEveryRowAndKeptLine) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    const Ledger household = Fixtures::householdLedger();
    {
        LedgerStore store(file, kNow);
        store.saveAll(household);
        putRows(store, "transaction", {{"broken", "{\"id\":"}});
        putRows(store, "laterKind", {{"x", "{}"}});
        // Three mebibytes of one letter make a row that spreads over hundreds of pages and can't
        // be decoded. The rebuild must carry it over all the same, since rows are moved whether or
        // not they can be read.
        putRows(store, "change", {{"large", std::string(3 << 20, 'u')}});
        store.saveRecords({}, noRecord, {},
                          std::vector<StoredSourceLine>{{"B1", 1, "01/02/2025,COFFEE,-4.50"},
                                                        {"B1", 2, std::string(6000, 'w')},
                                                        {"B2", 7, "line"}});
    }
    // What a load reads and counts in the current layout, to hold the raised file to.
    Ledger expected;
    // The count is kept twice, after loading and after checkLoad, because the check adds rows that
    // loading doesn't count. The raised file is held to both.
    std::int64_t expectedUnreadable = 0;
    std::int64_t expectedAfterCheck = 0;
    {
        LedgerStore store(file, kNow);
        expected = store.load();
        expectedUnreadable = store.unreadableRecords();
        ASSERT_TRUE(store.checkLoad());
        expectedAfterCheck = store.unreadableRecords();
    }
    ASSERT_EQ(expectedAfterCheck, 3) << "the broken transaction, the undecodable step and the later kind";
    testing::rewriteInEarlierLayout(file, 2);
    // Makes sure that the file really starts in the old layout. Otherwise the rebuild would have
    // nothing to do and the test would pass without testing it.
    ASSERT_EQ(tableLayout(file), "1,1");
    const std::string before = everyRow(file);

    LedgerStore store(file, kNow);
    EXPECT_EQ(testing::userVersion(file), 3);
    EXPECT_EQ(tableLayout(file), "0,0");
    // The comparison sits inside EXPECT_TRUE because the strings run to megabytes and would be
    // printed in full on a mismatch.
    EXPECT_TRUE(everyRow(file) == before) << "a row or kept line changed on the way";
    // The search is for tables left under a temporary name by the rebuild. No row gives nullopt.
    EXPECT_EQ(testing::querySQL(file, "SELECT name FROM sqlite_master WHERE name LIKE '%before_format%'"),
              std::nullopt);
    // The old tables' pages are given back, so backups of the raised file copy no dead pages.
    EXPECT_EQ(testing::querySQL(file, "PRAGMA freelist_count"), "0");

    // The safety backup holds the file as it was, in its own format and layout.
    const auto backups = BackupManager(temp / "Backups", 30).list();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].url.filename(), "Mossbridge-2025-03-05-142233-before-format-3.sqlite");
    // The backup keeps format 2 and the old layout, so it was taken before the rebuild began and
    // can be restored as the file was.
    EXPECT_EQ(testing::userVersion(backups[0].url), 2);
    EXPECT_EQ(tableLayout(backups[0].url), "1,1");
    EXPECT_TRUE(everyRow(backups[0].url) == before);

    // The raised file loads as before, the unreadable row and the row of a later kind counted, and passes the
    // full check.
    const Ledger loaded = store.load();
    EXPECT_EQ(store.unreadableRecords(), expectedUnreadable);
    EXPECT_TRUE(store.checkLoad());
    EXPECT_EQ(store.unreadableRecords(), expectedAfterCheck);
    EXPECT_EQ(loaded.people.values(), expected.people.values());
    EXPECT_EQ(loaded.accounts.values(), expected.accounts.values());
    EXPECT_EQ(loaded.categories.values(), expected.categories.values());
    EXPECT_EQ(loaded.changes.values(), expected.changes.values());
    // The household's own number is expected, without the broken transaction row: that one is in
    // the file but not in the loaded ledger.
    EXPECT_EQ(loaded.transactions.size(), household.transactions.size());
    for (const LedgerTransaction& transaction : expected.transactions) {
        const LedgerTransaction* found = loaded.transactions.find(transaction.id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, transaction);
    }
    EXPECT_EQ(store.sourceLine("B1", 2), std::string(6000, 'w'));
    EXPECT_EQ(store.sourceLine("B2", 7), "line");

    // And takes writes like a new one.
    saveRows(store, "person", {"Z"});
    EXPECT_EQ(testing::querySQL(file, "SELECT CAST(data AS TEXT) FROM records WHERE kind = 'person' AND id = 'Z'"),
              "person:Z");
    // SQLite's own check goes over the tables and their indexes, so a key index that doesn't match
    // the moved rows would be reported here.
    EXPECT_EQ(testing::querySQL(file, "PRAGMA integrity_check"), "ok");
}

TEST(LedgerStoreLayout, BackupOfFormat2IsRestoredAndRaisedAtTheNextOpening) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    fs::path backup;
    {
        LedgerStore store(file, kNow);
        saveRows(store, "person", {"InBackup"});
        store.saveRecords({}, noRecord, {}, std::vector<StoredSourceLine>{{"B1", 1, "kept"}});
        // The backup is made between two saves, so it holds InBackup but not AfterBackup. That
        // difference later tells the restored content from the replaced one.
        backup = BackupManager(temp / "Backups", 30).makeBackup(store, "daily", kNow);
        saveRows(store, "person", {"AfterBackup"});
    }
    // The backup is rewritten to format 2, as if it had been made before the current layout.
    testing::rewriteInEarlierLayout(backup, 2);

    BackupManager::restore(backup, file);
    // Restoring puts the backup in place as it is. Raising the format is left to the next opening,
    // which makes its own backup first.
    EXPECT_EQ(testing::userVersion(file), 2);
    LedgerStore store(file, kNow);
    EXPECT_EQ(testing::userVersion(file), 3);
    EXPECT_EQ(tableLayout(file), "0,0");
    EXPECT_EQ(store.recordData("person"), (std::vector<std::string>{"person:InBackup"}));
    EXPECT_EQ(store.sourceLine("B1", 1), "kept");
    std::vector<std::string> reasons;
    for (const auto& info : BackupManager(temp / "Backups", 30).list()) reasons.push_back(info.reason);
    std::sort(reasons.begin(), reasons.end());
    // One backup is the daily one from above and the other was made when the restored file was
    // raised. Sorting the reasons makes the check independent of the order in which the list
    // comes.
    EXPECT_EQ(reasons, (std::vector<std::string>{"before format 3", "daily"}));
}

// A large row (an undo step of a bulk change runs to megabytes) placed where the earlier layout would hand it to
// the middle of the key tree's top page, which every search from the top compares first: there a search read it
// whole. It stays out of every page that searches pass, and writes beside it land as written.
TEST(LedgerStoreLayout, LargeRowStaysOutOfThePagesSearchesPassAndWritesBesideItLand) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    LedgerStore store(file, kNow);
    // Five digits with leading zeros make the byte order of the ids the same as their number
    // order, so a row's position in recordData can be worked out from its number.
    auto rowID = [](int n) {
        char text[16];
        std::snprintf(text, sizeof text, "C%05d", n);
        return std::string(text);
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 3000; ++i) ids.push_back(rowID(i));
    StoredRecordChanges small[] = {{"change", ids, {}}};
    store.saveRecords(
        small, [](std::string_view, const std::string& id) { return std::optional(id + std::string(300, '.')); }, {},
        {});

    // The large row goes in just before the middle key, which then goes: the tree puts the nearest key before it
    // in its place.
    const auto middle = testing::middleKeyOfKeyTreeTop(file);
    ASSERT_TRUE(middle.has_value());
    // Skips the letter C and reads the rest as a decimal number: C01500 gives 1500.
    const int middleNumber = std::stoi(middle->second.substr(1));
    // The added ~ makes the id longer than its neighbour's, so it sorts right behind it and before
    // the next number: C01499, C01499~, C01500.
    const std::string beside = rowID(middleNumber - 1) + "~";
    const std::string large(2 << 20, 'L');
    // One save adds the large row and deletes the middle key, so its nearest predecessor is the
    // large row when the tree has to fill the gap.
    StoredRecordChanges placed[] = {{"change", {beside}, {middle->second}}};
    store.saveRecords(placed, [&large](std::string_view, const std::string&) { return std::optional(large); }, {}, {});
    // In the inner pages of the tree the largest entry must stay under 1024 bytes. An entry
    // holding the row of two mebibytes would go beyond that.
    EXPECT_LT(testing::largestInnerCell(file), 1024) << "a search passes a page holding the large row";

    // Writes on both sides of the large row: a new id right behind it, the middle key again, and a
    // new text for the row just before it.
    StoredRecordChanges nearby[] = {{"change", {beside + "a", middle->second, rowID(middleNumber - 1)}, {}}};
    store.saveRecords(nearby, [](std::string_view, const std::string& id) { return std::optional("new " + id); }, {},
                      {});
    const std::vector<std::string> rows = store.recordData("change");
    // The 3000 rows gained the large one and lost the middle key, which leaves 3000. The second
    // save added two ids and rewrote one, so there are 3002.
    ASSERT_EQ(rows.size(), 3002u);
    // With the middle at 1500, positions 0 to 1499 hold C00000 to C01499 and the large row is at
    // 1500. Behind it come C01499~a, C01500 and C01501, which is why the old numbering is shifted
    // by two from there on.
    const auto at = static_cast<std::size_t>(middleNumber);
    EXPECT_EQ(rows[at - 2], rowID(middleNumber - 2) + std::string(300, '.'));
    EXPECT_EQ(rows[at - 1], "new " + rowID(middleNumber - 1));
    EXPECT_TRUE(rows[at] == large);
    EXPECT_EQ(rows[at + 1], "new " + beside + "a");
    EXPECT_EQ(rows[at + 2], "new " + middle->second);
    EXPECT_EQ(rows[at + 3], rowID(middleNumber + 1) + std::string(300, '.'));
    EXPECT_EQ(testing::querySQL(file, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace mossbridge
