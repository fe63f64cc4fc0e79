// Data files damaged so that they still open: a byte of a small data file is flipped in turn, and the file is
// opened, loaded, checked and saved into as the application does. A damaged file may open and load, but it never
// acknowledges a save it then loses, and a load that reads fewer records than the file holds is always reported.
//
// The whole sweep takes a couple of minutes; by default the bytes where damage hides records (page and cell
// headers, record keys) and a spread of the rest are flipped. MOSSBRIDGE_FULL_SWEEP=1 flips every byte.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FaultyVFS.h"
#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "LedgerFixtures.h"
#include "Records/Models.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "RefusedOperations.h"
#include "Store/StoreError.h"
#include "StoreTestSupport.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

const Date kNow = Date::fromUnixSeconds(1741184553);
constexpr std::size_t kPageSize = 4096;

// A folder in memory when the system has one: the sweep opens and saves thousands of files, and flushing each to
// a disk would take minutes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "mossbridge-sweep-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// A household of a few pages: people, an account, the default categories and a run of transactions.
Ledger smallHousehold() {
    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::person(Fixtures::id(1), "Alex"));
    builder.add(Fixtures::person(Fixtures::id(2), "Sam"));
    builder.add(Fixtures::account(Fixtures::id(10), "Joint Checking"));
    for (const LedgerCategory& category : Fixtures::defaultCategories()) builder.add(category);
    for (int i = 0; i < 40; ++i) {
        builder.add(Fixtures::transaction(Fixtures::id(1000 + i), Fixtures::id(10), Fixtures::day(2025, 1, 1 + i % 28),
                                          Cents{-100 * (i + 1)}, "COFFEE SHOP " + std::to_string(i)));
    }
    return builder.build();
}

std::size_t recordCount(const Ledger& ledger) {
    return ledger.people.size() + ledger.accounts.size() + ledger.categories.size() + ledger.transactions.size();
}

// The rows of the records table found by walking its pages, or nothing when the file cannot be read that way.
std::optional<std::int64_t> rowsByScan(const fs::path& file) {
    sqlite3* db = nullptr;
    std::optional<std::int64_t> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM records NOT INDEXED", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            rows = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return rows;
}

// The person a save adds to a loaded household.
const UUID& addedPerson() {
    static const UUID id = Fixtures::id(777);
    return id;
}

// What became of one damaged file.
struct Outcome {
    bool refused = false;         // opening or loading threw
    std::int64_t missing = 0;     // rows a scan of the table finds that the load did not read
    bool reportedDamaged = false; // the full check said so
    std::int64_t unreadable = 0;  // records the store reports it skipped
    bool saveAcknowledged = false;
    bool saveLost = false;        // acknowledged, and not there at the next load
};

Outcome openLoadCheckAndSave(const fs::path& file) {
    Outcome outcome;
    const std::optional<std::int64_t> scanned = rowsByScan(file);
    try {
        LedgerStore store(file, kNow);
        Ledger ledger = store.load();
        if (scanned) outcome.missing = *scanned - store.loadedRows();
        outcome.reportedDamaged = !store.checkLoad();
        outcome.unreadable = store.unreadableRecords();
        EXPECT_EQ(store.isDamaged(), outcome.reportedDamaged);

        LedgerDelta delta;
        ledger.people.push_back(Fixtures::person(addedPerson(), "Added"));
        delta.change(RecordKind::person, addedPerson());
        try {
            store.save(delta, ledger);
            outcome.saveAcknowledged = true;
        } catch (const StoreError& error) {
            if (outcome.reportedDamaged) {
                EXPECT_EQ(error, StoreError::open(StoreError::kDamagedDataFile));
            }
        }
    } catch (const StoreError&) {
        outcome.refused = true;
        return outcome;
    }
    if (outcome.saveAcknowledged) {
        try {
            LedgerStore again(file, kNow);
            const Ledger reloaded = again.load();
            outcome.saveLost = reloaded.people.findFirst([](const Person& p) { return p.id == addedPerson(); }) == nullptr;
        } catch (const StoreError&) {
            outcome.saveLost = true;
        }
    }
    return outcome;
}

// The offsets to flip: every byte when MOSSBRIDGE_FULL_SWEEP=1; otherwise the file header, each page's header and
// first cell pointers, the ends of the kind and of the id's first group in every record key, and every 97th byte of the rest
// (flipping every byte of this file takes a couple of minutes and finds nothing this table misses).
std::vector<std::size_t> offsetsToFlip(const std::string& bytes) {
    const char* full = std::getenv("MOSSBRIDGE_FULL_SWEEP");
    std::set<std::size_t> offsets;
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        const std::size_t inPage = offset % kPageSize;
        const std::size_t headerStart = offset < kPageSize ? 100 : 0;
        const bool structural = offset < 100 || (inPage >= headerStart && inPage < headerStart + 12 + 2 * 4);
        if ((full != nullptr && *full == '1') || structural || offset % 97 == 0) offsets.insert(offset);
    }
    for (const std::string_view kind : {"person", "account", "category", "transaction", "settings"}) {
        for (std::size_t at = bytes.find(kind); at != std::string::npos; at = bytes.find(kind, at + 1)) {
            // A key is the kind right before its id ("00000000-…"); the same word inside a record's data is no key.
            const std::size_t id = at + kind.size();
            if (id + 9 > bytes.size() || bytes[id + 8] != '-') continue;
            offsets.insert({at, at + 1, id - 1, id, id + 7});
        }
    }
    return {offsets.begin(), offsets.end()};
}

TEST(DamagedDataFile, NoFlippedByteAcknowledgesALostSaveOrHidesMissingRecords) {
    ScratchFolder temp;
    const fs::path original = temp / "original" / "Mossbridge.sqlite";
    const Ledger household = smallHousehold();
    {
        LedgerStore store(original, kNow);
        store.saveAll(household);
    }
    ASSERT_FALSE(fs::exists(temp / "original" / "Mossbridge.sqlite-wal"));
    const std::string bytes = testing::readFile(original);
    ASSERT_GE(bytes.size(), 4 * kPageSize);
    {
        LedgerStore sound(original, kNow);
        EXPECT_EQ(static_cast<std::size_t>(sound.load().people.size()), household.people.size());
        EXPECT_TRUE(sound.checkLoad());
        EXPECT_EQ(static_cast<std::size_t>(sound.loadedRows()), recordCount(household) + 1);  // and the settings
    }

    int opened = 0;
    int reported = 0;
    std::set<std::size_t> lost;
    std::set<std::size_t> hidden;
    const fs::path file = temp / "damaged" / "Mossbridge.sqlite";
    for (std::size_t offset : offsetsToFlip(bytes)) {
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        std::string damaged = bytes;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0xFF);
        testing::writeFile(file, damaged);

        const Outcome outcome = openLoadCheckAndSave(file);
        if (!outcome.refused) ++opened;
        if (outcome.reportedDamaged) ++reported;
        if (outcome.saveLost) lost.insert(offset);
        // Fewer records than the file holds: the file is damaged, or the rows the load could not read are counted.
        if (outcome.missing > 0 && !outcome.reportedDamaged && outcome.unreadable < outcome.missing) {
            hidden.insert(offset);
        }
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " files acknowledged a save they lost, the first at byte "
                              << *lost.begin();
    EXPECT_TRUE(hidden.empty()) << hidden.size() << " files loaded fewer records than they hold unreported, the "
                                << "first at byte " << *hidden.begin();
    // The sweep reached files that open and files the check finds damaged.
    EXPECT_GT(opened, 0);
    EXPECT_GT(reported, 0);
}

// A row moved out of key order is what the load's lookups cannot see: its kind's query skips it.
TEST(DamagedDataFile, RowOutOfKeyOrderIsReportedAndTakesNoSaveOrBackup) {
    TempFolder temp;
    const fs::path file = temp / "Mossbridge.sqlite";
    {
        LedgerStore store(file, kNow);
        store.saveAll(smallHousehold());
    }
    // Rename one transaction's key in place, bytes of the same length, so the row sits among keys it does not
    // belong between.
    std::string bytes = testing::readFile(file);
    const std::string key = "00000000-0000-4000-8000-0000000003F0";  // id 1008
    const std::size_t at = bytes.find(key);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 8, "FFFFFFFF");
    testing::writeFile(file, bytes);

    LedgerStore store(file, kNow);
    const Ledger ledger = store.load();
    EXPECT_FALSE(store.checkLoad());
    EXPECT_TRUE(store.isDamaged());

    const StoreError damaged = StoreError::open(StoreError::kDamagedDataFile);
    EXPECT_STREQ(damaged.what(), "Mossbridge couldn't open its data file: The data file is damaged.");
    LedgerDelta delta;
    delta.change(RecordKind::settings, kSettingsRecordID);
    try {
        store.save(delta, ledger);
        ADD_FAILURE() << "a damaged file took a save";
    } catch (const StoreError& error) {
        EXPECT_EQ(error, damaged);
    }
    BackupManager backups(temp / "Backups", 30);
    try {
        backups.makeBackup(store, "daily", kNow);
        ADD_FAILURE() << "a damaged file was backed up";
    } catch (const StoreError& error) {
        EXPECT_EQ(error, damaged);
    }
    EXPECT_TRUE(backups.list().empty());
    EXPECT_TRUE(testing::folderEntries(temp / "Backups").empty());
}

// A write that comes before the check has answered runs the check first.
TEST(DamagedDataFile, WriteBeforeTheCheckWaitsForItsAnswer) {
    TempFolder temp;
    const fs::path file = temp / "Mossbridge.sqlite";
    {
        LedgerStore store(file, kNow);
        store.saveAll(smallHousehold());
    }
    LedgerStore store(file, kNow);
    Ledger ledger = store.load();
    ledger.people.push_back(Fixtures::person(addedPerson(), "Added"));
    LedgerDelta delta;
    delta.change(RecordKind::person, addedPerson());
    store.save(delta, ledger);
    EXPECT_FALSE(store.isDamaged());
    EXPECT_TRUE(store.checkLoad());
}

// A check the disk keeps from running (its reads or its locks refused) finds nothing: the file is not called damaged,
// the write that comes meanwhile is refused with the disk's words, and once the disk lets the file be read the check
// runs again and the write goes through.
TEST(DamagedDataFile, CheckTheDiskKeepsFromRunningCallsNothingDamaged) {
    const struct {
        const char* name;
        unsigned kinds;
    } kCases[] = {
        {"reads refused", testing::kReads},
        {"locks refused", testing::kLocks},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path file = temp / "Mossbridge.sqlite";
        {
            LedgerStore store(file, kNow);
            store.saveAll(smallHousehold());
        }
        LedgerStore store(file, kNow);
        Ledger ledger = store.load();
        ledger.people.push_back(Fixtures::person(addedPerson(), "Added"));
        LedgerDelta delta;
        delta.change(RecordKind::person, addedPerson());
        {
            testing::FaultyVFS disk;
            testing::refuseOperations(c.kinds);
            disk.failAt(1, /*sticky=*/true);
            EXPECT_FALSE(store.checkLoad());
            EXPECT_TRUE(disk.tripped());
            EXPECT_FALSE(store.isDamaged());
            EXPECT_FALSE(store.checkAnswered());
            try {
                store.save(delta, ledger);
                ADD_FAILURE() << "a file that could not be checked took a save";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.kind(), StoreError::Kind::sql);
                EXPECT_EQ(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
            }
        }
        store.save(delta, ledger);
        EXPECT_TRUE(store.checkAnswered());
        EXPECT_FALSE(store.isDamaged());
        EXPECT_EQ(store.load().people.size(), ledger.people.size());
    }
}

// The opening's own check reads every page of the file (and a file of an earlier layout is checked in full before it
// is raised): a page the disk would not give up is among the check's findings, never damage. Whichever read of the
// opening is refused, once or from then on, the opening is refused with the disk's words or goes through, and once
// the disk reads again the file opens with every record as it was.
TEST(DamagedDataFile, AnOpeningWhoseReadTheDiskRefusesCallsNothingDamaged) {
    for (const std::int64_t earlierLayout : {std::int64_t{0}, std::int64_t{2}}) {
        TempFolder temp;
        const fs::path file = temp / "Mossbridge.sqlite";
        const Ledger household = smallHousehold();
        {
            LedgerStore store(file, kNow);
            store.saveAll(household);
        }
        if (earlierLayout != 0) testing::rewriteInEarlierLayout(file, earlierLayout);
        TempFolder keeping;
        const fs::path kept = keeping / "kept.sqlite";
        fs::copy_file(file, kept);
        std::int64_t reads = 0;
        {
            testing::FaultyVFS disk;
            testing::refuseOperations(testing::kReads);
            disk.failAt(std::int64_t{1} << 40);
            LedgerStore store(file, kNow);
            reads = disk.operations();
        }
        ASSERT_GT(reads, 3);
        for (std::int64_t n = 1; n <= reads; ++n) {
            for (const bool sticky : {false, true}) {
                SCOPED_TRACE("layout " + std::to_string(earlierLayout) + ", read " + std::to_string(n) + " of " +
                             std::to_string(reads) + (sticky ? ", every read refused from then on" : ", once"));
                fs::remove_all(temp.path());
                fs::create_directories(temp.path());
                fs::copy_file(kept, file);
                {
                    testing::FaultyVFS disk;
                    testing::refuseOperations(testing::kReads);
                    disk.failAt(n, sticky);
                    try {
                        LedgerStore store(file, kNow);
                    } catch (const StoreError& error) {
                        EXPECT_EQ(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
                    }
                }
                LedgerStore store(file, kNow);
                EXPECT_EQ(store.load().people.size(), household.people.size());
                EXPECT_TRUE(store.checkLoad());
            }
        }
    }
}

}  // namespace
}  // namespace mossbridge
