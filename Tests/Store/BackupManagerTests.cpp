#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "Store/StoreError.h"
#include "StoreTestSupport.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;
using testing::saveRows;
using testing::TempFolder;

// 2025-03-05 14:22:33 UTC.
const Date kNow = Date::fromUnixSeconds(1741184553);

void setModified(const fs::path& file, Date date) {
    auto since = std::chrono::duration_cast<fs::file_time_type::duration>(
        std::chrono::duration<double>(date.unixSeconds()));
    fs::last_write_time(file, fs::file_time_type(since) +
                                  (fs::file_time_type::clock::now().time_since_epoch() -
                                   std::chrono::duration_cast<fs::file_time_type::duration>(
                                       std::chrono::system_clock::now().time_since_epoch())));
}

std::vector<std::string> listedNames(const BackupManager& manager) {
    std::vector<std::string> names;
    for (const auto& info : manager.list()) names.push_back(info.url.filename().string());
    return names;
}

template <typename F>
std::optional<StoreError> storeErrorOf(F&& operation) {
    try {
        operation();
    } catch (const StoreError& error) {
        return error;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- names

TEST(BackupNames, StampIsGMTWhateverTheZone) {
    const struct {
        const char* name;
        double unixSeconds;
        const char* stamp;
    } kCases[] = {
        {"afternoon", 1741184553, "2025-03-05-142233"},
        {"fraction of a second is dropped", 1741184553.999, "2025-03-05-142233"},
        // 23:30 in a zone eight hours behind GMT is already the next day in GMT.
        {"late evening west of GMT", 1741246200, "2025-03-06-073000"},
        {"reference date", 978307200, "2001-01-01-000000"},
        {"before 1970", -86400.5, "1969-12-30-235959"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupManager::stamp(Date::fromUnixSeconds(c.unixSeconds)), c.stamp);
    }
}

TEST(BackupNames, ReasonIsReadBackFromTheName) {
    const struct {
        const char* name;
        const char* file;
        const char* reason;
    } kCases[] = {
        {"one word", "Mossbridge-2025-03-05-142233-daily.sqlite", "daily"},
        {"words joined by spaces", "Mossbridge-2025-03-05-142233-before-import.sqlite", "before import"},
        {"suffix is part of the reason", "Mossbridge-2025-03-05-142233-daily-2.sqlite", "daily 2"},
        {"empty pieces left out", "Mossbridge--2025-03-05-142233--manual.sqlite", "manual"},
        {"too few pieces", "Mossbridge-old.sqlite", "backup"},
        {"stamp without reason", "Mossbridge-2025-03-05-142233.sqlite", "backup"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupManager::reason(c.file), c.reason);
    }
}

TEST(BackupNames, ReplacedFileSitsBesideTheDataFile) {
    EXPECT_EQ(BackupManager::replacedFile("/data/Mossbridge.sqlite"), fs::path("/data/Mossbridge.replaced.sqlite"));
}

// ---------------------------------------------------------------- making

TEST(BackupMaking, SameReasonInOneSecondTakesTheNextFreeSuffix) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    saveRows(store, "person", {"A"});
    BackupManager manager(temp / "Backups", 30);

    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) made.push_back(manager.makeBackup(store, "manual", kNow).filename().string());
    EXPECT_EQ(made, (std::vector<std::string>{"Mossbridge-2025-03-05-142233-manual.sqlite",
                                              "Mossbridge-2025-03-05-142233-manual-2.sqlite",
                                              "Mossbridge-2025-03-05-142233-manual-3.sqlite"}));
    for (const auto& name : made) {
        EXPECT_TRUE(LedgerStore::verify(temp / "Backups" / name));
        EXPECT_EQ(testing::rowCount(temp / "Backups" / name, "records"), 1);
    }
    EXPECT_EQ(testing::folderEntries(temp / "Backups"), (std::vector<std::string>{made[1], made[2], made[0]}));
    EXPECT_EQ(fs::status(temp / "Backups").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(BackupMaking, FailedCopyLeavesNoBackupAndPrunesNothing) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    BackupManager manager(temp / "Backups", 2);
    fs::create_directories(temp / "Backups");
    for (int i = 0; i < 3; ++i) {
        fs::path old = temp / "Backups" / ("Mossbridge-2020-01-0" + std::to_string(i + 1) + "-000000-daily.sqlite");
        testing::writeFile(old, "x");
        setModified(old, Date::fromUnixSeconds(1577836800 + i * 86400));
    }
    store.close();

    auto error = storeErrorOf([&] { manager.makeBackup(store, "manual", kNow); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, StoreError::sql("database is closed"));
    EXPECT_EQ(testing::folderEntries(temp / "Backups").size(), 3u);
}

TEST(BackupMaking, LeftoverPartialCopiesAreClearedAndNeverListed) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    BackupManager manager(temp / "Backups", 30);
    fs::create_directories(temp / "Backups");
    testing::writeFile(temp / "Backups" / ".backup-in-progress-123-1-1.tmp", "half a copy");
    EXPECT_TRUE(manager.list().empty());

    fs::path made = manager.makeBackup(store, "daily", kNow);
    EXPECT_EQ(testing::folderEntries(temp / "Backups"), (std::vector<std::string>{made.filename().string()}));
}

// ---------------------------------------------------------------- listing and pruning

TEST(BackupListing, OnlyMossbridgeSqliteFilesNewestFirst) {
    TempFolder temp;
    fs::path folder = temp / "Backups";
    fs::create_directories(folder);
    const struct {
        const char* file;
        double unixSeconds;
        bool listed;
    } kFiles[] = {
        {"Mossbridge-2025-03-01-000000-daily.sqlite", 1740787200, true},
        {"Mossbridge-old.sqlite", 1740700800, true},
        {"Mossbridge-2025-03-03-000000-manual.sqlite", 1740960000, true},
        {"notes.sqlite", 1741000000, false},
        {"Mossbridge-x.db", 1741000000, false},
        {"Mossbridge-x.sqlite-wal", 1741000000, false},
        {"mossbridge-lower.sqlite", 1741000000, false},
        {"Mossbridge-x.SQLITE", 1741000000, false},
    };
    for (const auto& f : kFiles) {
        testing::writeFile(folder / f.file, "12345");
        setModified(folder / f.file, Date::fromUnixSeconds(f.unixSeconds));
    }
    fs::create_directories(folder / "Mossbridge-sub" / "Mossbridge-2025-03-09-000000-daily.sqlite");

    auto infos = BackupManager(folder, 30).list();
    std::vector<std::string> names;
    for (const auto& info : infos) names.push_back(info.url.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Mossbridge-2025-03-03-000000-manual.sqlite",
                                               "Mossbridge-2025-03-01-000000-daily.sqlite",
                                               "Mossbridge-old.sqlite"}));
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].bytes, 5);
    EXPECT_EQ(infos[0].date, Date::fromUnixSeconds(1740960000));
    EXPECT_EQ(infos[0].reason, "manual");
    EXPECT_EQ(infos[2].reason, "backup");

    EXPECT_TRUE(BackupManager(temp / "missing", 30).list().empty());
}

TEST(BackupPruning, ThirtyFirstBackupDeletesTheOldestAndOthersAreUntouched) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    fs::path folder = temp / "Backups";
    fs::create_directories(folder);
    for (int day = 1; day <= 30; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "Mossbridge-2024-01-%02d-000000-daily.sqlite", day);
        testing::writeFile(folder / name, "x");
        setModified(folder / name, Date::fromUnixSeconds(1704067200 + (day - 1) * 86400.0));
    }
    testing::writeFile(folder / "notes.sqlite", "mine");
    setModified(folder / "notes.sqlite", Date::fromUnixSeconds(0));

    BackupManager manager(folder, 30);
    fs::path made = manager.makeBackup(store, "daily", kNow);
    auto names = listedNames(manager);
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names.front(), made.filename().string());
    EXPECT_EQ(names.back(), "Mossbridge-2024-01-02-000000-daily.sqlite");
    EXPECT_FALSE(fs::exists(folder / "Mossbridge-2024-01-01-000000-daily.sqlite"));
    EXPECT_TRUE(fs::exists(folder / "notes.sqlite"));
}

// A restore first backs up the current file; pruning then must not take the very
// backup the user chose to restore, even when it is the oldest.
TEST(BackupPruning, SparedFileSurvivesPruning) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    fs::path folder = temp / "Backups";
    fs::create_directories(folder);
    fs::path chosen = folder / "Mossbridge-2024-01-01-000000-daily.sqlite";
    testing::writeFile(chosen, "x");
    setModified(chosen, Date::fromUnixSeconds(1704067200));
    fs::path other = folder / "Mossbridge-2024-01-02-000000-daily.sqlite";
    testing::writeFile(other, "x");
    setModified(other, Date::fromUnixSeconds(1704153600));
    fs::path newestDaily = folder / "Mossbridge-2024-01-03-000000-daily.sqlite";
    testing::writeFile(newestDaily, "x");
    setModified(newestDaily, Date::fromUnixSeconds(1704240000));

    BackupManager manager(folder, 1);
    manager.makeBackup(store, "before-restore", kNow, chosen);
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::exists(newestDaily));  // the newest of its reason

    manager.prune();
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_EQ(manager.list().size(), 2u);
}

TEST(BackupDaily, DueAfterMoreThanTwentyHours) {
    TempFolder temp;
    EXPECT_TRUE(BackupManager(temp / "no folder", 30).needsDailyBackup(kNow));

    const Date newest = Date::fromUnixSeconds(1741000000);
    const struct {
        const char* name;
        double secondsLater;
        bool due;
    } kCases[] = {
        {"19 hours 59 minutes", 19 * 3600 + 59 * 60, false},
        {"exactly 20 hours", 72000, false},
        {"20 hours and one second", 72001, true},
        {"newest backup in the future", -3600, false},
    };
    fs::create_directories(temp / "Backups");
    fs::path file = temp / "Backups" / "Mossbridge-2025-03-02-000000-daily.sqlite";
    testing::writeFile(file, "x");
    setModified(file, newest);
    fs::path older = temp / "Backups" / "Mossbridge-2025-01-01-000000-daily.sqlite";
    testing::writeFile(older, "x");
    setModified(older, Date::fromUnixSeconds(1735689600));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupManager(temp / "Backups", 30).needsDailyBackup(newest.addingSeconds(c.secondsLater)), c.due);
    }
}

// ---------------------------------------------------------------- restoring

struct RestoreFixture {
    TempFolder temp;
    fs::path dataFile = temp / "Mossbridge.sqlite";
    fs::path backup;

    RestoreFixture() {
        {
            LedgerStore store(dataFile, kNow);
            saveRows(store, "person", {"InBackup"});
            backup = BackupManager(temp / "Backups", 30).makeBackup(store, "manual", kNow);
            saveRows(store, "person", {"AfterBackup"});
        }
    }
    std::vector<std::string> people(const fs::path& file) {
        LedgerStore store(file, kNow);
        return store.recordData("person");
    }
};

TEST(BackupRestoring, BackupTakesThePlaceOfTheDataFileWhichIsKeptAsReplaced) {
    RestoreFixture f;
    std::string backupBytes = testing::readFile(f.backup);
    testing::writeFile(BackupManager::replacedFile(f.dataFile), "an earlier replaced file");
    testing::writeFile(f.temp / "Mossbridge.sqlite-shm", "stale");

    BackupManager::restore(f.backup, f.dataFile);

    EXPECT_EQ(f.people(f.dataFile), (std::vector<std::string>{"person:InBackup"}));
    EXPECT_EQ(f.people(BackupManager::replacedFile(f.dataFile)),
              (std::vector<std::string>{"person:AfterBackup", "person:InBackup"}));
    EXPECT_EQ(testing::readFile(f.backup), backupBytes);
    EXPECT_FALSE(fs::exists(f.temp / "Mossbridge.sqlite.restoring"));
}

TEST(BackupRestoring, MissingDataFileGetsTheCopy) {
    RestoreFixture f;
    fs::remove(f.dataFile);
    // Left by a restore that a crash cut short: the only copy of the older data.
    testing::writeFile(BackupManager::replacedFile(f.dataFile), "older data");
    BackupManager::restore(f.backup, f.dataFile);
    EXPECT_EQ(f.people(f.dataFile), (std::vector<std::string>{"person:InBackup"}));
    EXPECT_EQ(testing::readFile(BackupManager::replacedFile(f.dataFile)), "older data");
}

TEST(BackupRestoring, UnusableBackupsAreRefusedBeforeAnyFileChanges) {
    const struct {
        const char* name;
        std::string content;  // empty: a data file of format 3
        StoreError error;
    } kCases[] = {
        {"text file named .sqlite", "Date,Amount\n", StoreError::open(StoreError::kDamagedBackup)},
        {"empty file", std::string(), StoreError::open(StoreError::kDamagedBackup)},
        {"newer format", "newer", StoreError::newerVersion(3)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RestoreFixture f;
        fs::path chosen = f.temp / "Backups" / "Mossbridge-2025-03-05-142233-chosen.sqlite";
        if (c.content == "newer") {
            fs::copy_file(f.backup, chosen);
            testing::executeSQL(chosen, "PRAGMA user_version = 3");
        } else {
            testing::writeFile(chosen, c.content);
        }
        testing::writeFile(BackupManager::replacedFile(f.dataFile), "earlier replaced");
        std::string dataBytes = testing::readFile(f.dataFile);

        auto error = storeErrorOf([&] { BackupManager::restore(chosen, f.dataFile); });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.error);
        EXPECT_EQ(testing::readFile(f.dataFile), dataBytes);
        EXPECT_EQ(testing::readFile(BackupManager::replacedFile(f.dataFile)), "earlier replaced");
    }
    EXPECT_STREQ(StoreError::open(StoreError::kDamagedBackup).what(),
                 "Mossbridge couldn't open its data file: The backup file is damaged or isn't an Mossbridge backup.");
}

// The copy comes first: when it cannot be made, the data file and the earlier
// replaced file are exactly as they were.
TEST(BackupRestoring, FailedCopyLeavesTheDataFileInPlace) {
    RestoreFixture f;
    testing::writeFile(BackupManager::replacedFile(f.dataFile), "earlier replaced");
    fs::create_directory(f.temp / "Mossbridge.sqlite.restoring");  // blocks the temporary copy
    std::string dataBytes = testing::readFile(f.dataFile);

    EXPECT_THROW(BackupManager::restore(f.backup, f.dataFile), fs::filesystem_error);
    EXPECT_EQ(testing::readFile(f.dataFile), dataBytes);
    EXPECT_EQ(testing::readFile(BackupManager::replacedFile(f.dataFile)), "earlier replaced");

    fs::remove(f.temp / "Mossbridge.sqlite.restoring");
    BackupManager::restore(f.backup, f.dataFile);
    EXPECT_EQ(f.people(f.dataFile), (std::vector<std::string>{"person:InBackup"}));
}

}  // namespace
}  // namespace mossbridge

namespace mossbridge {
namespace {

// Hand-made entries back up before every save; thirty of them must not push out the last daily and
// before-import backups.
TEST(BackupPruning, NewestBackupOfEachReasonSurvivesABurstOfAnother) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    fs::path folder = temp / "Backups";
    fs::create_directories(folder);
    const struct {
        const char* name;
        double unixSeconds;
    } kOlder[] = {
        {"Mossbridge-2025-02-01-000000-daily.sqlite", 1738368000},
        {"Mossbridge-2025-02-02-000000-daily.sqlite", 1738454400},
        {"Mossbridge-2025-02-03-000000-before-import.sqlite", 1738540800},
    };
    for (const auto& file : kOlder) {
        testing::writeFile(folder / file.name, "x");
        setModified(folder / file.name, Date::fromUnixSeconds(file.unixSeconds));
    }

    BackupManager manager(folder, 30);
    for (int i = 0; i < 35; ++i) manager.makeBackup(store, "manual-entry", kNow.addingSeconds(i));

    std::vector<BackupManager::Info> infos = manager.list();
    EXPECT_EQ(infos.size(), 30u);
    EXPECT_TRUE(fs::exists(folder / "Mossbridge-2025-02-02-000000-daily.sqlite"));
    EXPECT_TRUE(fs::exists(folder / "Mossbridge-2025-02-03-000000-before-import.sqlite"));
    EXPECT_FALSE(fs::exists(folder / "Mossbridge-2025-02-01-000000-daily.sqlite"));
    int entries = 0;
    for (const auto& info : infos) entries += info.reason == "manual entry" || info.reason == "manual-entry";
    EXPECT_EQ(entries, 28);
}

}  // namespace
}  // namespace mossbridge
