// The data file under crashes, failing disks and files that are not what they
// seem. Each test is bounded: a fixed number of rounds, each of a few milliseconds.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FaultyVFS.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "Store/StoreError.h"
#include "StoreTestSupport.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;
using testing::saveTagged;
using testing::TempFolder;

const Date kNow = Date::fromUnixSeconds(1741184553);

// The tags found in the transaction rows, and whether the other parts of the
// delta agree with them.
std::set<std::string> transactionTags(LedgerStore& store, std::size_t* count = nullptr) {
    std::set<std::string> tags;
    auto rows = store.recordData("transaction");
    if (count) *count = rows.size();
    for (const auto& row : rows) tags.insert(row.substr(0, row.find('|')));
    return tags;
}

// Checks that the file holds the rows of exactly one of `tags` in full.
void expectWhole(LedgerStore& store, int count, const std::set<std::string>& allowed) {
    std::size_t rows = 0;
    auto tags = transactionTags(store, &rows);
    ASSERT_EQ(tags.size(), 1u) << "rows of more than one save are mixed";
    const std::string tag = *tags.begin();
    EXPECT_TRUE(allowed.count(tag)) << tag;
    EXPECT_EQ(rows, static_cast<std::size_t>(count));
    auto people = store.recordData("person");
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].substr(0, people[0].find('|')), tag);
    EXPECT_EQ(store.sourceLine("BATCH", 2), tag);
}

// ---------------------------------------------------------------- crashes

TEST(StoreCrash, KilledMidSaveLeavesASoundFileWithTheDeltaWhollyInOrOut) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    constexpr int kRows = 4000;
    {
        LedgerStore store(file, kNow);
        saveTagged(store, "base", kRows);
    }

    // How long a whole save takes here, so that kills land across all of it.
    auto started = std::chrono::steady_clock::now();
    {
        LedgerStore store(file, kNow);
        saveTagged(store, "base", kRows);
    }
    auto saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                          .count();

    std::mt19937 random(20250305);
    std::string previous = "base";
    int completed = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const std::string tag = "r" + std::to_string(round);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                LedgerStore store(file, kNow);
                saveTagged(store, tag, kRows);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        std::uniform_int_distribution<long> delay(0, saveMicros * 12 / 10);
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }

        LedgerStore store(file, kNow);
        EXPECT_TRUE(testing::quickCheckPasses(file));
        expectWhole(store, kRows, {previous, tag});
        auto tags = transactionTags(store);
        if (!tags.empty() && *tags.begin() == tag) ++completed;
        if (!tags.empty()) previous = *tags.begin();
    }
    RecordProperty("completedSaves", completed);
}

// ---------------------------------------------------------------- one lock

// Saves and backup copies from two threads: every backup holds exactly one
// whole save, never a mix, because the copy runs under the same lock as the save.
TEST(StoreLock, BackupsTakenDuringSavesHoldWholeSaves) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    saveTagged(store, "s0", 500);
    std::thread saver([&store] {
        for (int i = 1; i <= 20; ++i) saveTagged(store, "s" + std::to_string(i), 500);
    });
    std::vector<fs::path> copies;
    for (int i = 0; i < 8; ++i) {
        fs::path copy = temp / ("copy-" + std::to_string(i) + ".sqlite");
        try {
            store.backup(copy);
            copies.push_back(copy);
        } catch (const StoreError& error) {
            ADD_FAILURE() << "a backup met a save half done: " << error.what();
        }
    }
    saver.join();
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.filename().string());
        LedgerStore opened(copy, kNow);
        std::size_t rows = 0;
        EXPECT_EQ(transactionTags(opened, &rows).size(), 1u);
        EXPECT_EQ(rows, 500u);
    }
}

// ---------------------------------------------------------------- failing writes

class StoreFaults : public ::testing::Test {
protected:
    testing::FaultyVFS vfs;
    static constexpr int kMaxSteps = 400;
};

TEST_F(StoreFaults, SaveFailingAtEveryWriteStepIsWhollyInOrOutAndTheStoreStaysUsable) {
    int failures = 0;
    for (int n = 1; n <= kMaxSteps; ++n) {
        SCOPED_TRACE(n);
        TempFolder temp;
        fs::path file = temp / "Mossbridge.sqlite";
        LedgerStore store(file, kNow);
        saveTagged(store, "base", 300);

        vfs.failAt(n);
        bool threw = false;
        try {
            saveTagged(store, "next", 300);
        } catch (const StoreError& error) {
            threw = true;
            EXPECT_EQ(error.kind(), StoreError::Kind::sql);
            EXPECT_EQ(std::string(error.what()).rfind("Mossbridge couldn't save: ", 0), 0u);
        }
        bool tripped = vfs.tripped();
        vfs.disarm();
        if (!tripped) {
            EXPECT_FALSE(threw);
            expectWhole(store, 300, {"next"});
            ASSERT_GT(failures, 5) << "the sweep never reached the save's writes";
            return;
        }
        ++failures;
        // An error the caller saw must mean nothing landed, also when the sync that
        // failed came after the commit was written.
        expectWhole(store, 300, threw ? std::set<std::string>{"base"} : std::set<std::string>{"next"});
        saveTagged(store, "after", 300);
        expectWhole(store, 300, {"after"});
        store.close();
        LedgerStore reopened(file, kNow);
        expectWhole(reopened, 300, {"after"});
        EXPECT_TRUE(testing::quickCheckPasses(file));
    }
    FAIL() << "the save still failed after " << kMaxSteps << " steps";
}

TEST_F(StoreFaults, SaveOnADiskThatStaysFullFromSomeWriteOnLeavesTheFileAsItWas) {
    for (int n = 1; n <= kMaxSteps; ++n) {
        SCOPED_TRACE(n);
        TempFolder temp;
        fs::path file = temp / "Mossbridge.sqlite";
        LedgerStore store(file, kNow);
        saveTagged(store, "base", 300);
        vfs.failAt(n, /*sticky=*/true);
        bool threw = false;
        try {
            saveTagged(store, "next", 300);
        } catch (const StoreError&) {
            threw = true;
        }
        bool tripped = vfs.tripped();
        vfs.disarm();
        if (!tripped) return;
        EXPECT_TRUE(threw);
        expectWhole(store, 300, {"base"});
        store.close();
        LedgerStore reopened(file, kNow);
        expectWhole(reopened, 300, {"base"});
    }
    FAIL() << "the save still failed after " << kMaxSteps << " steps";
}

TEST_F(StoreFaults, BackupFailingAtEveryWriteStepLeavesNothingThatCountsAsABackup) {
    for (int n = 1; n <= kMaxSteps; ++n) {
        SCOPED_TRACE(n);
        TempFolder temp;
        LedgerStore store(temp / "Mossbridge.sqlite", kNow);
        saveTagged(store, "base", 300);
        BackupManager manager(temp / "Backups", 30);

        vfs.failAt(n);
        std::optional<fs::path> made;
        try {
            made = manager.makeBackup(store, "manual", kNow);
        } catch (const StoreError& error) {
            EXPECT_EQ(error.kind(), StoreError::Kind::sql);
        }
        bool tripped = vfs.tripped();
        vfs.disarm();
        if (made) {
            EXPECT_TRUE(LedgerStore::verify(*made));
            EXPECT_EQ(manager.list().size(), 1u);
            if (!tripped) return;
            continue;
        }
        EXPECT_TRUE(manager.list().empty());
        EXPECT_TRUE(testing::folderEntries(temp / "Backups").empty());
        expectWhole(store, 300, {"base"});
    }
    FAIL() << "the backup still failed after " << kMaxSteps << " steps";
}

// A file of an earlier format is raised under a safety backup, then rebuilt in the current layout in one
// transaction: wherever the raise fails, the file keeps its format, its layout and every row, and opens next time.
TEST_F(StoreFaults, MigrationFailingAtEveryWriteStepKeepsTheEarlierFormatAndOpensNextTime) {
    for (const std::int64_t from : {1, 2}) {
        SCOPED_TRACE(from);
        bool finished = false;
        for (int n = 1; n <= kMaxSteps && !finished; ++n) {
            SCOPED_TRACE(n);
            TempFolder temp;
            fs::path file = temp / "Mossbridge.sqlite";
            {
                LedgerStore store(file, kNow);
                saveTagged(store, "base", 50);
            }
            testing::rewriteInEarlierLayout(file, from);

            vfs.failAt(n);
            bool opened = false;
            try {
                LedgerStore store(file, kNow);
                opened = true;
            } catch (const StoreError&) {
            }
            bool tripped = vfs.tripped();
            vfs.disarm();
            if (opened) {
                EXPECT_EQ(testing::userVersion(file), 3);
                finished = !tripped;
                continue;
            }
            EXPECT_EQ(testing::userVersion(file), from);
            EXPECT_EQ(testing::querySQL(file, "SELECT wr FROM pragma_table_list WHERE name = 'records'"), "1");
            EXPECT_EQ(testing::rowCount(file, "records"), 51);
            for (const auto& info : BackupManager(temp / "Backups", 30).list()) {
                EXPECT_TRUE(LedgerStore::verify(info.url));
            }
            LedgerStore store(file, kNow);
            EXPECT_EQ(testing::userVersion(file), 3);
            expectWhole(store, 50, {"base"});
        }
        EXPECT_TRUE(finished) << "the migration still failed after " << kMaxSteps << " steps";
    }
}

// ---------------------------------------------------------------- files that are not what they seem

TEST(StoreHostileFiles, EachIsRefusedOrHandledWithNothingLost) {
    const struct {
        const char* name;
        std::string prepare;  // SQL run on a fresh file, or "bytes:" + raw content
        bool opens;
        std::optional<StoreError::Kind> error;
    } kCases[] = {
        {"text file named .sqlite", "bytes:Date,Description,Amount\n01/02/2025,COFFEE,-4.50\n", false,
         StoreError::Kind::open},
        {"empty file", "bytes:", true, std::nullopt},
        {"file without records at format 0", "CREATE TABLE notes (x); INSERT INTO notes VALUES ('kept');", true,
         std::nullopt},
        {"newer format", "CREATE TABLE records (kind, id, data); PRAGMA user_version = 4;", false,
         StoreError::Kind::newerVersion},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        fs::path file = temp / "Mossbridge.sqlite";
        if (c.prepare.rfind("bytes:", 0) == 0) {
            testing::writeFile(file, c.prepare.substr(6));
        } else {
            testing::executeSQL(file, c.prepare);
        }
        std::string before = testing::readFile(file);
        std::optional<StoreError::Kind> error;
        try {
            LedgerStore store(file, kNow);
            EXPECT_TRUE(store.isEmpty());
        } catch (const StoreError& e) {
            error = e.kind();
        }
        EXPECT_EQ(error, c.error);
        // A refused file keeps its content; a newer format is only switched to
        // write-ahead logging by the open, which keeps every row and its version.
        if (error == StoreError::Kind::newerVersion) {
            EXPECT_EQ(testing::userVersion(file), 4);
            EXPECT_EQ(testing::querySQL(file, "SELECT name FROM sqlite_master"), "records");
        } else if (!c.opens) {
            EXPECT_TRUE(testing::readFile(file) == before);
        }
        if (c.prepare.find("notes") != std::string::npos) {
            EXPECT_EQ(testing::querySQL(file, "SELECT x FROM notes"), "kept");
        }
    }
}

TEST(StoreHostileFiles, DamagedDataFileIsNeitherReadInPartNorTakenForEmpty) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    {
        LedgerStore store(file, kNow);
        saveTagged(store, "base", 3000);
    }
    std::string bytes = testing::readFile(file);
    for (std::size_t page = 4; page * 4096 < bytes.size(); page += 2) bytes.replace(page * 4096 + 8, 64, 64, '\x7e');
    testing::writeFile(file, bytes);

    try {
        LedgerStore store(file, kNow);
        ADD_FAILURE() << "a damaged file was opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error, StoreError::open(StoreError::kDamagedDataFile));
    }
    EXPECT_FALSE(LedgerStore::verify(file));
}

// A data file closed by a crash keeps its newest saves in "-wal". A restore must
// keep that log with the replaced file, and must never leave it beside the
// restored one, where SQLite would replay the old pages into the new file.
TEST(StoreHostileFiles, StaleWALStaysWithTheReplacedFileAndNeverMeetsTheRestoredOne) {
    TempFolder temp;
    fs::path file = temp / "Mossbridge.sqlite";
    fs::path backup;
    {
        LedgerStore store(file, kNow);
        saveTagged(store, "backup", 100);
        backup = BackupManager(temp / "Backups", 30).makeBackup(store, "manual", kNow);
        saveTagged(store, "checkpointed", 100);
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "UPDATE records SET data = CAST('only-in-wal|' || id AS BLOB) WHERE kind = 'transaction'",
                     nullptr, nullptr, nullptr);
        ::_exit(0);  // no close: the log is left behind as a crash leaves it
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(temp / "Mossbridge.sqlite-wal"));
    ASSERT_GT(fs::file_size(temp / "Mossbridge.sqlite-wal"), 0u);

    BackupManager::restore(backup, file);
    EXPECT_FALSE(fs::exists(temp / "Mossbridge.sqlite-wal"));
    EXPECT_FALSE(fs::exists(temp / "Mossbridge.sqlite-shm"));
    {
        LedgerStore restored(file, kNow);
        expectWhole(restored, 100, {"backup"});
    }
    fs::path replaced = BackupManager::replacedFile(file);
    EXPECT_TRUE(testing::quickCheckPasses(replaced));
    EXPECT_EQ(testing::querySQL(replaced, "SELECT COUNT(*) FROM records WHERE CAST(data AS TEXT) LIKE 'only-in-wal|%'"),
              "100");
}

// Leaves the file as a crash leaves it: the rows of "checkpointed" in the main file, then every transaction row
// rewritten as "only-in-wal" in a log that was never checkpointed.
void leaveSavesInTheLog(const fs::path& file) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "UPDATE records SET data = CAST('only-in-wal|' || id AS BLOB) WHERE kind = 'transaction'",
                     nullptr, nullptr, nullptr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// How many transaction rows of the crashed household a data file holds, read from a copy of the file and its
// log so that nothing is replayed into the original.
std::int64_t householdRows(const fs::path& file, const fs::path& scratch) {
    if (!fs::exists(file)) return 0;
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    fs::copy_file(file, scratch / "copy.sqlite");
    fs::path log = file;
    log += "-wal";
    if (fs::exists(log)) fs::copy_file(log, scratch / "copy.sqlite-wal");
    try {
        const auto count = testing::querySQL(
            scratch / "copy.sqlite", "SELECT COUNT(*) FROM records WHERE CAST(data AS TEXT) LIKE 'only-in-wal|%'");
        return count ? std::stoll(*count) : 0;
    } catch (const std::exception&) {
        return 0;  // not a data file (the earlier replaced file of the test is text)
    }
}

// A restore failed or killed after any of its file steps never loses the household it replaces: at that moment
// the data path or the replaced path holds it whole (main file and log together), the next open never shows the
// old main file without its log, and a retried restore keeps the only whole copy.
TEST(StoreCrash, RestoreCutShortAtEachFileStepKeepsTheHouseholdWhole) {
    const char* kSteps[] = {"copied", "decided", "cleared", "log kept", "data kept", "log removed", "renamed"};
    const bool kDecidedFrom[] = {false, true, true, true, true, true, true};
    constexpr int kRows = 100;
    for (std::size_t s = 0; s < std::size(kSteps); ++s) {
        for (const bool kill : {true, false}) {
            for (const bool retry : {true, false}) {
                SCOPED_TRACE(std::string(kSteps[s]) + (kill ? ", killed" : ", failed") +
                             (retry ? ", restore retried" : ", store reopened"));
                TempFolder temp;
                const fs::path file = temp / "Mossbridge.sqlite";
                const fs::path replaced = BackupManager::replacedFile(file);
                fs::path backup;
                {
                    LedgerStore store(file, kNow);
                    saveTagged(store, "backup", kRows);
                    backup = BackupManager(temp / "Backups", 30).makeBackup(store, "manual", kNow);
                    saveTagged(store, "checkpointed", kRows);
                }
                leaveSavesInTheLog(file);
                ASSERT_EQ(householdRows(file, temp / "scratch"), kRows);
                testing::writeFile(replaced, "an earlier replaced file");

                const std::string stopAt = kSteps[s];
                if (kill) {
                    pid_t child = ::fork();
                    ASSERT_GE(child, 0);
                    if (child == 0) {
                        BackupManager::restore(backup, file, [&](std::string_view step) {
                            if (step == stopAt) ::_exit(0);
                        });
                        ::_exit(1);
                    }
                    int status = 0;
                    ::waitpid(child, &status, 0);
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the step was never reached";
                } else {
                    EXPECT_THROW(BackupManager::restore(backup, file,
                                                        [&](std::string_view step) {
                                                            if (step == stopAt) throw std::runtime_error("disk full");
                                                        }),
                                 std::runtime_error);
                }

                // At the moment it stopped, one of the two paths holds the household whole.
                const auto atData = householdRows(file, temp / "scratch");
                const auto atReplaced = householdRows(replaced, temp / "scratch");
                EXPECT_TRUE(atData == kRows || atReplaced == kRows) << atData << " / " << atReplaced;

                if (retry) BackupManager::restore(backup, file);
                LedgerStore store(file, kNow);
                if (retry || kDecidedFrom[s]) {
                    expectWhole(store, kRows, {"backup"});
                    // A restore that had finished is followed by a second one, which keeps what it replaced.
                    if (!(retry && stopAt == "renamed")) {
                        EXPECT_EQ(householdRows(replaced, temp / "scratch"), kRows);
                    }
                } else {
                    // Not yet decided: the household is where it was, with its log.
                    EXPECT_EQ(householdRows(file, temp / "scratch"), kRows);
                }
                EXPECT_FALSE(fs::exists(temp / "Mossbridge.sqlite.restoring"));
                EXPECT_FALSE(fs::exists(temp / "Mossbridge.sqlite.restoring-copy"));
            }
        }
    }
}

}  // namespace
}  // namespace mossbridge
