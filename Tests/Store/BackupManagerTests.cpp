/*
 * Checks backups of the ledger's data file from naming, making and listing to pruning, the daily
 * check and restoring. Tests fill a temporary folder with real stores or dummy files, set file
 * times by hand, call BackupManager, and compare the listing with the disk. Those times matter
 * because the listing and the daily check go by them, while a backup's reason is read from its
 * name. Restoring starts from a fixture whose backup and data file differ by one record, so the
 * two can be told apart afterwards. The last tests let a save or a stop arrive in the middle of a
 * copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FaultyVFS.h"
#include "RefusedOperations.h"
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

// Sets the file's time from the date alone: the file clock's own conversion, with no reading of any clock, so
// the time set is the same however slow the run.
void setModified(const fs::path& file, Date date) {
    // The cast is needed because the seconds are a double while the clock counts whole ticks. A
    // fraction finer than one tick is dropped.
    const auto since = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(date.unixSeconds()));
    fs::last_write_time(file, std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::system_clock::duration>(since)));
}

// Keeps the order of list(), so a test can compare it with the expected newest-first order.
std::vector<std::string> listedNames(const BackupManager& manager) {
    std::vector<std::string> names;
    for (const auto& info : manager.list()) names.push_back(info.url.filename().string());
    return names;
}

// Turns a thrown StoreError into a value that can be compared. Any other exception passes through
// and fails the test, and nullopt means that nothing was thrown.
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
    // Fractions round down, not toward zero. -86400.5 is half a second before 31 December 1969
    // begins, so the stamp reads 23:59:59 on the 30th, where cutting toward zero would give
    // midnight of the 31st.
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
    // Dashes split the name, and what follows the date and time is joined with spaces. Doubled
    // dashes add no piece, so "manual" is still found after the stamp. With nothing after the
    // stamp, or no stamp at all, the reason falls back to "backup".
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
    // The result has no dash after "Mossbridge", so it lacks the start that the listing test below
    // expects of a backup.
    EXPECT_EQ(BackupManager::replacedFile("/data/Mossbridge.sqlite"), fs::path("/data/Mossbridge.replaced.sqlite"));
}

// ---------------------------------------------------------------- making

TEST(BackupMaking, SameReasonInOneSecondTakesTheNextFreeSuffix) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    saveRows(store, "person", {"A"});
    BackupManager manager(temp / "Backups", 30);

    std::vector<std::string> made;
    // All three calls pass the same time and reason, so the names would be equal without the
    // suffix. The first gets none, and counting starts at 2.
    for (int i = 0; i < 3; ++i) made.push_back(manager.makeBackup(store, "manual", kNow).filename().string());
    EXPECT_EQ(made, (std::vector<std::string>{"Mossbridge-2025-03-05-142233-manual.sqlite",
                                              "Mossbridge-2025-03-05-142233-manual-2.sqlite",
                                              "Mossbridge-2025-03-05-142233-manual-3.sqlite"}));
    for (const auto& name : made) {
        EXPECT_TRUE(LedgerStore::verify(temp / "Backups" / name));
        EXPECT_EQ(testing::rowCount(temp / "Backups" / name, "records"), 1);
    }
    // The entries are in text order, where "-" sorts before ".", so "manual-2.sqlite" and
    // "manual-3.sqlite" come ahead of "manual.sqlite". An exact match also shows that no temporary
    // file is left.
    EXPECT_EQ(testing::folderEntries(temp / "Backups"), (std::vector<std::string>{made[1], made[2], made[0]}));
    EXPECT_EQ(fs::status(temp / "Backups").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(BackupMaking, FailedCopyLeavesNoBackupAndPrunesNothing) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    // The limit is 2 while three old backups lie in the folder, so pruning after the failed copy
    // would show as a missing file.
    BackupManager manager(temp / "Backups", 2);
    fs::create_directories(temp / "Backups");
    for (int i = 0; i < 3; ++i) {
        fs::path old = temp / "Backups" / ("Mossbridge-2020-01-0" + std::to_string(i + 1) + "-000000-daily.sqlite");
        testing::writeFile(old, "x");
        setModified(old, Date::fromUnixSeconds(1577836800 + i * 86400));
    }
    // Closing the store makes the copy fail, which gives the error expected below.
    store.close();

    auto error = storeErrorOf([&] { manager.makeBackup(store, "manual", kNow); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, StoreError::sql("database is closed"));
    // Exactly the three old files: nothing pruned, and no partial copy either.
    EXPECT_EQ(testing::folderEntries(temp / "Backups").size(), 3u);
}

TEST(BackupMaking, LeftoverPartialCopiesAreClearedAndNeverListed) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    BackupManager manager(temp / "Backups", 30);
    fs::create_directories(temp / "Backups");
    testing::writeFile(temp / "Backups" / ".backup-in-progress-123-1-1.tmp", "half a copy");
    // The leftover must stay out of the listing even before a new backup clears it away.
    EXPECT_TRUE(manager.list().empty());

    fs::path made = manager.makeBackup(store, "daily", kNow);
    EXPECT_EQ(testing::folderEntries(temp / "Backups"), (std::vector<std::string>{made.filename().string()}));
}

// ---------------------------------------------------------------- listing and pruning

TEST(BackupListing, OnlyMossbridgeSqliteFilesNewestFirst) {
    TempFolder temp;
    fs::path folder = temp / "Backups";
    fs::create_directories(folder);
    // The prefix and the extension must match exactly, case included. Files that must not be
    // listed are given the newest time, so one let through by mistake would come out on top.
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
    // Neither the folder with a matching prefix nor the entry inside it may be listed.
    fs::create_directories(folder / "Mossbridge-sub" / "Mossbridge-2025-03-09-000000-daily.sqlite");

    auto infos = BackupManager(folder, 30).list();
    std::vector<std::string> names;
    for (const auto& info : infos) names.push_back(info.url.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Mossbridge-2025-03-03-000000-manual.sqlite",
                                               "Mossbridge-2025-03-01-000000-daily.sqlite",
                                               "Mossbridge-old.sqlite"}));
    // Stops the test here if the count is wrong, since the lines below index into the list.
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].bytes, 5);
    // The date equals the file time set above. "Mossbridge-old.sqlite" has no stamp in its name
    // and still takes its place in the order by that time.
    EXPECT_EQ(infos[0].date, Date::fromUnixSeconds(1740960000));
    EXPECT_EQ(infos[0].reason, "manual");
    EXPECT_EQ(infos[2].reason, "backup");

    // A folder that doesn't exist gives an empty list instead of an error.
    EXPECT_TRUE(BackupManager(temp / "missing", 30).list().empty());
}

TEST(BackupPruning, ThirtyFirstBackupDeletesTheOldestAndOthersAreUntouched) {
    TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", kNow);
    fs::path folder = temp / "Backups";
    fs::create_directories(folder);
    // Thirty files, one for each day from 1 to 30 January 2024, fill the limit exactly, so the
    // next backup is one too many.
    for (int day = 1; day <= 30; ++day) {
        char name[64];
        std::snprintf(name, sizeof name, "Mossbridge-2024-01-%02d-000000-daily.sqlite", day);
        testing::writeFile(folder / name, "x");
        setModified(folder / name, Date::fromUnixSeconds(1704067200 + (day - 1) * 86400.0));
    }
    testing::writeFile(folder / "notes.sqlite", "mine");
    // Dated 1970, this is the oldest file in the folder. It would be the first to go if pruning
    // looked at anything but backups.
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

    // With a limit of 1 the new backup fills the whole allowance, so each older file that survives
    // needs a reason of its own.
    BackupManager manager(folder, 1);
    // The last argument names the file to spare. Of the three daily backups, the first stays
    // because it is spared and the third because it is the newest of its reason, so only the
    // second goes.
    manager.makeBackup(store, "before-restore", kNow, chosen);
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::exists(newestDaily));  // the newest of its reason

    // Without a spared file the chosen backup is now deleted. Two remain although the limit is 1,
    // because the newest backup of each reason is kept beyond it.
    manager.prune();
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_EQ(manager.list().size(), 2u);
}

// Backups made at once from two threads (the daily backup beside a before-import one) are made one after the
// other: neither clears away the other's copy in progress, and every one ends as a whole, listed backup.
TEST(BackupMaking, BackupsMadeAtOnceAreAllKept) {
    TempFolder temp;
    LedgerStore first(temp / "First.sqlite", kNow);
    LedgerStore second(temp / "Second.sqlite", kNow);
    saveRows(first, "person", {"A"});
    saveRows(second, "person", {"B"});
    const BackupManager manager(temp / "Backups", 30);
    // Two threads make 24 backups together, which is below the limit of 30, so pruning cannot hide
    // a lost one.
    constexpr int kEach = 12;
    std::vector<std::string> failures(2);
    // The exception has to be caught inside the thread, because one that leaves a thread's
    // function ends the whole program. Each thread writes to its own string, read only after both
    // joins.
    auto makeMany = [&](LedgerStore& store, std::string& failure) {
        try {
            for (int i = 0; i < kEach; ++i) manager.makeBackup(store, "daily", kNow);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    };
    std::thread one(makeMany, std::ref(first), std::ref(failures[0]));
    std::thread two(makeMany, std::ref(second), std::ref(failures[1]));
    one.join();
    two.join();
    EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
    const auto listed = manager.list();
    EXPECT_EQ(listed.size(), 2u * kEach);
    for (const auto& info : listed) EXPECT_TRUE(LedgerStore::verify(info.url)) << info.url;
    // Every entry must be a proper backup name, so no copy in progress may remain.
    for (const auto& name : testing::folderEntries(temp / "Backups")) EXPECT_TRUE(BackupManager::isBackupName(name));
}

TEST(BackupDaily, OnlyFutureBackupsMeansDue) {
    TempFolder temp;
    fs::create_directories(temp / "Backups");
    const fs::path file = temp / "Backups" / "Mossbridge-2030-01-01-000000-daily.sqlite";
    testing::writeFile(file, "x");
    setModified(file, kNow.addingSeconds(86'400 * 365));
    // The file is named for 2030 throughout and only its time changes. A year ahead it doesn't
    // count and a backup is due; a minute old it counts, so the time and not the name decides.
    EXPECT_TRUE(BackupManager(temp / "Backups", 30).needsDailyBackup(kNow));
    setModified(file, kNow.addingSeconds(-60));
    EXPECT_FALSE(BackupManager(temp / "Backups", 30).needsDailyBackup(kNow));
}

TEST(BackupDaily, DueAfterMoreThanTwentyHours) {
    TempFolder temp;
    // No folder means no backup yet, so one is due.
    EXPECT_TRUE(BackupManager(temp / "no folder", 30).needsDailyBackup(kNow));

    const Date newest = Date::fromUnixSeconds(1741000000);
    // The limit is strict: at exactly 72000 seconds, or 20 hours, nothing is due, and one second
    // later it is.
    const struct {
        const char* name;
        double secondsLater;
        bool due;
    } kCases[] = {
        {"19 hours 59 minutes", 19 * 3600 + 59 * 60, false},
        {"exactly 20 hours", 72000, false},
        {"20 hours and one second", 72001, true},
        // The clock was set back: a backup dated after now does not count, the next older one does.
        {"newest backup in the future", -3600, true},
    };
    fs::create_directories(temp / "Backups");
    fs::path file = temp / "Backups" / "Mossbridge-2025-03-02-000000-daily.sqlite";
    testing::writeFile(file, "x");
    setModified(file, newest);
    // The backup that counts in the last case, once the newer one lies in the future. It is about
    // two months old there, so a backup is due. In the other cases the newer file decides.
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
    // Must be declared first: dataFile is built from it, and members are destroyed in reverse
    // order, so the folder goes last.
    TempFolder temp;
    fs::path dataFile = temp / "Mossbridge.sqlite";
    fs::path backup;

    RestoreFixture() {
        {
            // The inner block closes the store before a test replaces, deletes or reads the data
            // file. The backup falls between the two saves, so it holds only InBackup while the
            // data file holds both people.
            LedgerStore store(dataFile, kNow);
            saveRows(store, "person", {"InBackup"});
            backup = BackupManager(temp / "Backups", 30).makeBackup(store, "manual", kNow);
            saveRows(store, "person", {"AfterBackup"});
        }
    }
    // Opens the file as a real store, so this also shows that the file can be opened after a
    // restore.
    std::vector<std::string> people(const fs::path& file) {
        LedgerStore store(file, kNow);
        return store.recordData("person");
    }
};

TEST(BackupRestoring, BackupTakesThePlaceOfTheDataFileWhichIsKeptAsReplaced) {
    RestoreFixture f;
    std::string backupBytes = testing::readFile(f.backup);
    // The earlier replaced file is overwritten by a successful restore: afterwards this name holds
    // the data file as it was just before, with both people.
    testing::writeFile(BackupManager::replacedFile(f.dataFile), "an earlier replaced file");
    // A "-shm" file left from the old data must not get in the way of opening the restored file.
    testing::writeFile(f.temp / "Mossbridge.sqlite-shm", "stale");

    BackupManager::restore(f.backup, f.dataFile);

    EXPECT_EQ(f.people(f.dataFile), (std::vector<std::string>{"person:InBackup"}));
    EXPECT_EQ(f.people(BackupManager::replacedFile(f.dataFile)),
              (std::vector<std::string>{"person:AfterBackup", "person:InBackup"}));
    // The backup is copied, not moved, so it can be restored again.
    EXPECT_EQ(testing::readFile(f.backup), backupBytes);
    EXPECT_FALSE(fs::exists(f.temp / "Mossbridge.sqlite.restoring"));
}

TEST(BackupRestoring, MissingDataFileGetsTheCopy) {
    RestoreFixture f;
    // With no data file there is nothing to put aside, so the existing replaced file must stay
    // untouched.
    fs::remove(f.dataFile);
    // Left by a restore that a crash cut short: the only copy of the older data.
    testing::writeFile(BackupManager::replacedFile(f.dataFile), "older data");
    BackupManager::restore(f.backup, f.dataFile);
    EXPECT_EQ(f.people(f.dataFile), (std::vector<std::string>{"person:InBackup"}));
    EXPECT_EQ(testing::readFile(BackupManager::replacedFile(f.dataFile)), "older data");
}

TEST(BackupRestoring, UnusableBackupsAreRefusedBeforeAnyFileChanges) {
    // SQLite opens an empty file as an empty database, so refusing it takes a check beyond a
    // successful opening.
    const struct {
        const char* name;
        std::string content;  // empty: a data file of format 4
        StoreError error;
    } kCases[] = {
        {"text file named .sqlite", "Date,Amount\n", StoreError::open(StoreError::kDamagedBackup)},
        {"empty file", std::string(), StoreError::open(StoreError::kDamagedBackup)},
        {"newer format", "newer", StoreError::newerVersion(4)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RestoreFixture f;
        fs::path chosen = f.temp / "Backups" / "Mossbridge-2025-03-05-142233-chosen.sqlite";
        // "newer" is a marker and not written as content: this case copies the good backup and
        // raises its version to 4, so only the version can cause the refusal. Other contents are
        // written as they stand.
        if (c.content == "newer") {
            fs::copy_file(f.backup, chosen);
            testing::executeSQL(chosen, "PRAGMA user_version = 4");
        } else {
            testing::writeFile(chosen, c.content);
        }
        testing::writeFile(BackupManager::replacedFile(f.dataFile), "earlier replaced");
        // Read just before the attempt, so the comparison below shows that the refusal left the
        // data file alone byte for byte.
        std::string dataBytes = testing::readFile(f.dataFile);

        auto error = storeErrorOf([&] { BackupManager::restore(chosen, f.dataFile); });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.error);
        EXPECT_EQ(testing::readFile(f.dataFile), dataBytes);
        EXPECT_EQ(testing::readFile(BackupManager::replacedFile(f.dataFile)), "earlier replaced");
    }
    EXPECT_STREQ(StoreError::open(StoreError::kDamagedBackup).what(),
                 "Mossbridge couldn't open its data file: The backup file is damaged or isn't a Mossbridge backup.");
}

// A backup is called damaged only when reading it found it so: a read, a lock or an opening the disk refuses is the
// disk's failure, thrown as a file error that names the backup, and nothing changes.
TEST(BackupRestoring, BackupTheDiskWontLetBeReadIsRefusedAsTheDisksFailure) {
    const struct {
        const char* name;
        unsigned kinds;
    } kCases[] = {
        {"its first read refused", testing::kReads},
        {"its first lock refused", testing::kLocks},
        {"everything refused from its opening on", testing::kEveryOperation},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RestoreFixture f;
        const std::string dataBytes = testing::readFile(f.dataFile);
        // Set up only after the fixture has made its files, so that the fault strikes the restore
        // and not the preparation.
        testing::FaultyVFS disk;
        testing::refuseOperations(c.kinds);
        disk.failAt(1, /*sticky=*/true);
        std::optional<fs::filesystem_error> refused;
        try {
            // The file error has to be caught first, since it derives from std::exception too.
            // Anything that reaches the second handler, such as a StoreError calling the backup
            // damaged, fails the test.
            BackupManager::restore(f.backup, f.dataFile);
        } catch (const fs::filesystem_error& error) {
            refused = error;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "refused as: " << error.what();
        }
        // Shows that the fault really struck. Without this, a restore that never made such a
        // request could not be told from one that handled the refusal.
        EXPECT_TRUE(disk.tripped()) << disk.operations();
        // Must come before the second restore, which needs a working disk.
        disk.disarm();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->path1(), f.backup);
        EXPECT_EQ(testing::readFile(f.dataFile), dataBytes);
        EXPECT_FALSE(fs::exists(BackupManager::restoringFile(f.dataFile)));
        // Once the disk lets it be read, the same backup restores.
        BackupManager::restore(f.backup, f.dataFile);
        EXPECT_EQ(f.people(f.dataFile), (std::vector<std::string>{"person:InBackup"}));
    }
}

// The copy comes first: when it cannot be made, the data file and the earlier
// replaced file are exactly as they were.
TEST(BackupRestoring, FailedCopyLeavesTheDataFileInPlace) {
    RestoreFixture f;
    testing::writeFile(BackupManager::replacedFile(f.dataFile), "earlier replaced");
    fs::create_directory(f.temp / "Mossbridge.sqlite.restoring");  // blocks the temporary copy
    // Taken after the obstacle is in place, so only the restore itself could change the file.
    std::string dataBytes = testing::readFile(f.dataFile);

    EXPECT_THROW(BackupManager::restore(f.backup, f.dataFile), fs::filesystem_error);
    EXPECT_EQ(testing::readFile(f.dataFile), dataBytes);
    EXPECT_EQ(testing::readFile(BackupManager::replacedFile(f.dataFile)), "earlier replaced");

    // The obstacle is an empty folder, so a plain remove is enough. The same restore then works,
    // which shows that the failed one left nothing in its way.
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
    // A second between backups keeps the names apart without a suffix, which would become part of
    // the reason.
    for (int i = 0; i < 35; ++i) manager.makeBackup(store, "manual-entry", kNow.addingSeconds(i));

    std::vector<BackupManager::Info> infos = manager.list();
    // Three old and 35 new backups make 38, and the limit is 30. The newest daily and
    // before-import ones count toward it, which leaves room for 28 manual ones. The older daily
    // backup has no such protection and goes.
    EXPECT_EQ(infos.size(), 30u);
    EXPECT_TRUE(fs::exists(folder / "Mossbridge-2025-02-02-000000-daily.sqlite"));
    EXPECT_TRUE(fs::exists(folder / "Mossbridge-2025-02-03-000000-before-import.sqlite"));
    EXPECT_FALSE(fs::exists(folder / "Mossbridge-2025-02-01-000000-daily.sqlite"));
    int entries = 0;
    // Each match adds 1, as a bool becomes a number. The name's "manual-entry" is read back with a
    // space.
    for (const auto& info : infos) entries += info.reason == "manual entry" || info.reason == "manual-entry";
    EXPECT_EQ(entries, 28);
}

}  // namespace
}  // namespace mossbridge

namespace mossbridge {
namespace {

// A data file of a few megabytes (kept lines, which no load reads), so that a backup copies it in several steps.
void fillWithKeptLines(const std::filesystem::path& file) {
    // Writes 6000 lines of 1000 characters each, since hex doubles the 500 random bytes, which
    // makes about 6 MB.
    testing::executeSQL(file,
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                        "INSERT INTO source_lines (batch_id, line, text) SELECT 'FILL', i, hex(randomblob(500)) FROM n");
}

// Each record row of `file` holds its tag before "|"; the set of tags found.
std::set<std::string> tagsIn(const std::filesystem::path& file) {
    // One tag means the file holds the result of a single save. Two tags would mean that a backup
    // mixed rows from before and after a save.
    LedgerStore store(file, kNow);
    std::set<std::string> tags;
    for (const std::string& row : store.recordData("person")) tags.insert(row.substr(0, row.find('|')));
    return tags;
}

// Every call uses the same 50 ids, P1000 to P1049, so a second save replaces the rows instead of
// adding more. The records table therefore stays at 50 rows, and only the tag tells the saves
// apart.
void saveTaggedPeople(LedgerStore& store, const std::string& tag) {
    std::vector<std::string> ids;
    for (int i = 0; i < 50; ++i) ids.push_back("P" + std::to_string(1000 + i));
    StoredRecordChanges changes[] = {{"person", ids, {}}};
    store.saveRecords(changes,
                      [&tag](std::string_view, const std::string& id) -> std::optional<std::string> {
                          return tag + "|" + id;
                      },
                      {}, {});
}

TEST(BackupWhileSaving, SaveDuringTheCopyGoesThroughAndTheBackupHoldsOneWholeState) {
    TempFolder temp;
    const std::filesystem::path file = temp / "Mossbridge.sqlite";
    LedgerStore store(file, kNow);
    saveTaggedPeople(store, "before");
    fillWithKeptLines(file);

    BackupManager manager(temp / "Backups", 30);
    int steps = 0;
    bool savedDuringCopy = false;
    // Asked between two steps of the copy: a save made there lands at once, while the copy is half done.
    const std::filesystem::path made = manager.makeBackup(store, "daily", kNow, std::nullopt, [&] {
        // The save runs at the second call only, on the same store and thread as the copy.
        // Returning false lets the copy go on.
        if (++steps == 2) {
            saveTaggedPeople(store, "after");
            savedDuringCopy = true;
        }
        return false;
    });
    // If the copy finished before a second call, no save took place and the checks below would
    // prove nothing.
    ASSERT_TRUE(savedDuringCopy) << "the copy took a single step";
    EXPECT_EQ(tagsIn(file), std::set<std::string>{"after"});
    EXPECT_TRUE(LedgerStore::verify(made));
    const std::set<std::string> tags = tagsIn(made);
    // Either state is accepted, but not a mixture: what matters is that the backup holds one save
    // as a whole.
    EXPECT_TRUE(tags == std::set<std::string>{"before"} || tags == std::set<std::string>{"after"});
    EXPECT_EQ(testing::rowCount(made, "records"), 50);
    // All the filler lines must be there, so the save did not cut the copy short.
    EXPECT_EQ(testing::rowCount(made, "source_lines"), 6000);
    // A backup is one file: no log beside it.
    EXPECT_EQ(testing::folderEntries(temp / "Backups"), std::vector<std::string>{made.filename().string()});
}

TEST(BackupWhileSaving, StoppedCopyLeavesNothingAndTheNextBackupIsWhole) {
    TempFolder temp;
    const std::filesystem::path file = temp / "Mossbridge.sqlite";
    LedgerStore store(file, kNow);
    saveTaggedPeople(store, "kept");
    fillWithKeptLines(file);

    BackupManager manager(temp / "Backups", 30);
    int steps = 0;
    // Returning true stops the copy, here at the third call, and makeBackup reports it with an
    // exception.
    EXPECT_THROW(manager.makeBackup(store, "daily", kNow, std::nullopt, [&] { return ++steps == 3; }),
                 BackupCancelled);
    EXPECT_TRUE(testing::folderEntries(temp / "Backups").empty());
    EXPECT_TRUE(manager.list().empty());

    // Uses the same store and manager again, so a stopped copy must leave both of them usable.
    const std::filesystem::path made = manager.makeBackup(store, "daily", kNow);
    EXPECT_TRUE(LedgerStore::verify(made));
    EXPECT_EQ(tagsIn(made), std::set<std::string>{"kept"});
}

}  // namespace
}  // namespace mossbridge
