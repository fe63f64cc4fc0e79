// Each kind of write the store makes, refused by the disk at each of its writes and syncs in turn, one-off and from
// then on: a write that threw is in the file neither as the store goes on nor in a copy of the file and its log
// taken at that moment (a crash or kill then, the log's index gone, recovery rebuilding it), and a write that
// returned is in both.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "DataFolderDisk.h"
#include "FaultyVFS.h"
#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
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

// Every row of the file and every kept line, in key order, as a count and a digest of their text: what "the file
// holds" means here. Read on a connection of its own, so it sees what a new opening sees.
std::string contents(const fs::path& file) {
    std::size_t rows = 0;
    sqlite3* db = nullptr;
    std::string all;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return "<unreadable>";
    }
    for (const char* sql : {"SELECT kind || ' ' || id || ' ' || hex(data) FROM records ORDER BY kind, id",
                            "SELECT batch_id || ' ' || line || ' ' || text FROM source_lines ORDER BY batch_id, line"}) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) != SQLITE_OK) {
            all += "<unreadable>";
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(query)) == SQLITE_ROW) {
            all += reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
            all += '\n';
            ++rows;
        }
        if (rc != SQLITE_DONE) all += "<cut short>";
        sqlite3_finalize(query);
        all += "--\n";
    }
    sqlite3_close_v2(db);
    return std::to_string(rows) + " rows, digest " + std::to_string(std::hash<std::string>{}(all));
}

// The data file and its log, copied as a crash at this moment would leave them (the log's index is left behind:
// a start after a crash rebuilds it from the log), then opened by the store, which finishes what recovery does.
std::string contentsAfterCrash(const fs::path& file, const fs::path& folder) {
    const fs::path copy = folder / "Mossbridge.sqlite";
    fs::create_directories(folder);
    fs::copy_file(file, copy);
    const fs::path log = file.string() + "-wal";
    if (fs::exists(log)) fs::copy_file(log, copy.string() + "-wal");
    {
        LedgerStore opened(copy, kNow);
    }
    return contents(copy);
}

// A household of `count` transactions whose bank texts carry `tag`.
Ledger householdTagged(const std::string& tag, int count) {
    Fixtures::LedgerBuilder builder{Fixtures::householdLedger()};
    for (int i = 0; i < count; ++i) {
        builder.add(Fixtures::transaction(Fixtures::id(1000 + static_cast<std::uint64_t>(i)),
                                          Fixtures::id(Fixtures::HouseholdIDs::kChecking), Fixtures::day(2025, 1, 1 + i % 28),
                                          -100 - i, tag + " STORE " + std::to_string(i)));
    }
    return builder.build();
}

// One kind of write: what the file holds before it is made, and the write itself. The write throws when the store
// reports it failed.
struct WriteKind {
    const char* name;
    std::function<void(LedgerStore&)> before;
    std::function<void(LedgerStore&, const fs::path& folder)> write;
    // Operations of the write (the disk's writes and syncs) that are refused: all of them when 0, else the first
    // and last `sampled` and every `stride`-th between (a large write makes thousands).
    int sampled = 0;
    int stride = 1;
};

const std::vector<WriteKind>& writeKinds() {
    static const std::vector<WriteKind> kinds = {
        {"a small save", [](LedgerStore& store) { saveTagged(store, "base", 20); },
         [](LedgerStore& store, const fs::path&) { saveTagged(store, "next", 1); }},
        {"a large save", [](LedgerStore& store) { saveTagged(store, "base", 20); },
         // Larger than SQLite's page cache, so that pages go to the log before the commit.
         [](LedgerStore& store, const fs::path&) { saveTagged(store, "next", 2500, 1000); }, 12, 151},
        {"saving every record", [](LedgerStore& store) { store.saveAll(householdTagged("BASE", 20)); },
         [](LedgerStore& store, const fs::path&) { store.saveAll(householdTagged("NEXT", 60)); }},
        // The log was folded into the file whole after the large save (SQLite's automatic checkpoint), so this save
        // starts the log over: a new header, synced, then its frames.
        {"a save that starts the log over",
         [](LedgerStore& store) {
             saveTagged(store, "base", 20);
             saveTagged(store, "fill", 4000, 1000);
         },
         [](LedgerStore& store, const fs::path&) { saveTagged(store, "next", 1); }},
        {"a backup", [](LedgerStore& store) { saveTagged(store, "base", 20); },
         [](LedgerStore& store, const fs::path& folder) {
             BackupManager(folder / "Backups", 30).makeBackup(store, "manual", kNow);
         }},
    };
    return kinds;
}

// The small save made once the disk takes writes again.
void saveAfter(LedgerStore& store) {
    StoredRecordChanges changes[] = {{"settings", {"AFTER"}, {}}};
    store.saveRecords(changes, [](std::string_view, const std::string&) { return std::string("after"); }, {}, {});
}

// What the file holds at each point of a round without faults.
struct Expected {
    std::string before;  // the write refused
    std::string written;
    std::string beforeThenAfter;
    std::string writtenThenAfter;
};

Expected expectedOf(const WriteKind& kind) {
    Expected expected;
    for (const bool writes : {false, true}) {
        TempFolder temp;
        const fs::path file = temp / "Mossbridge.sqlite";
        LedgerStore store(file, kNow);
        kind.before(store);
        if (writes) kind.write(store, temp.path());
        (writes ? expected.written : expected.before) = contents(file);
        saveAfter(store);
        store.close();
        (writes ? expected.writtenThenAfter : expected.beforeThenAfter) = contents(file);
    }
    return expected;
}

class StoreFaultRounds : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {
protected:
    testing::FaultyVFS vfs;
};

// A table of the store's writes, each refused at each of its operations (sticky: the disk stays full from that one
// on, until the write has answered). Fails on a store that leaves a refused commit in its log.
TEST_P(StoreFaultRounds, AWriteIsInTheFileExactlyWhenItReturnedAsItGoesOnAndAfterACrash) {
    const bool sticky = std::get<1>(GetParam());
    {
        const WriteKind& kind = writeKinds()[std::get<0>(GetParam())];
        const Expected expected = expectedOf(kind);
        const bool changesTheFile = std::string_view(kind.name) != "a backup";
        EXPECT_EQ(expected.before != expected.written, changesTheFile);
        // How many operations the write makes when nothing fails.
        std::int64_t operations = 0;
        {
            TempFolder temp;
            LedgerStore store(temp / "Mossbridge.sqlite", kNow);
            kind.before(store);
            vfs.failAt(std::int64_t{1} << 40);
            kind.write(store, temp.path());
            operations = vfs.operations();
            vfs.disarm();
        }
        ASSERT_GT(operations, 0);
        std::vector<std::int64_t> refused;
        for (std::int64_t n = 1; n <= operations; ++n) {
            const bool edge = kind.sampled == 0 || n <= kind.sampled || n > operations - kind.sampled;
            if (edge || n % kind.stride == 0) refused.push_back(n);
        }
        int threwAtAll = 0;
        for (const std::int64_t n : refused) {
            SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(operations));
            TempFolder temp;
            const fs::path file = temp / "Mossbridge.sqlite";
            LedgerStore store(file, kNow);
            kind.before(store);
            vfs.failAt(n, sticky);
            bool threw = false;
            try {
                kind.write(store, temp.path());
            } catch (const StoreError&) {
                threw = true;
            }
            vfs.disarm();
            threwAtAll += threw ? 1 : 0;
            // The moment of the answer: a crash now.
            EXPECT_EQ(contentsAfterCrash(file, temp / "crash"), threw ? expected.before : expected.written)
                << (threw ? "refused, yet a start after a crash reads it" : "saved, yet a start after a crash lacks it");
            // The store goes on.
            EXPECT_EQ(contents(file), threw ? expected.before : expected.written);
            ASSERT_NO_THROW(saveAfter(store));
            EXPECT_EQ(contentsAfterCrash(file, temp / "crash after"),
                      threw ? expected.beforeThenAfter : expected.writtenThenAfter);
            store.close();
            EXPECT_EQ(contents(file), threw ? expected.beforeThenAfter : expected.writtenThenAfter);
            EXPECT_TRUE(testing::quickCheckPasses(file));
            // A backup is listed only whole.
            for (const auto& backup : BackupManager(temp / "Backups", 30).list()) {
                EXPECT_TRUE(LedgerStore::verify(backup.url)) << backup.url;
            }
        }
        EXPECT_GT(threwAtAll, 0) << "no refusal reached the caller";
    }
}

std::string roundName(const ::testing::TestParamInfo<std::tuple<std::size_t, bool>>& round) {
    static const char* const kNames[] = {"SmallSave", "LargeSave", "SaveAll", "SaveStartingTheLogOver", "Backup"};
    return std::string(kNames[std::get<0>(round.param)]) + (std::get<1>(round.param) ? "Sticky" : "OneOff");
}

INSTANTIATE_TEST_SUITE_P(EachWriteOneOffAndSticky, StoreFaultRounds,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 5), ::testing::Bool()), roundName);

// The writes that change the file, each refused at every sync of the log it makes (the sync that ends its commit among
// them) by a disk that from then on refuses every write, sync and truncation: the refused commit can't be taken back
// out of the log. A write refused so is reported as perhaps in the file (`unsure`), and is in a copy taken at that
// moment or not; any other refusal is in the file neither now nor after a crash. The store knows it may hold the
// refused save until a later save goes through, which takes it out for good.
class UncutCommitRounds : public ::testing::TestWithParam<std::size_t> {
protected:
    testing::FaultyVFS vfs;
};

TEST_P(UncutCommitRounds, ACommitTheDiskKeepsInTheLogIsReportedUnsureUntilALaterSaveGoesThrough) {
    const WriteKind& kind = writeKinds()[GetParam()];
    const Expected expected = expectedOf(kind);
    TempFolder scratch;
    testing::DataFolderDisk disk(scratch.path(), [this] { return vfs.tripped(); });
    std::vector<std::int64_t> syncs;
    {
        TempFolder temp;
        disk.setFolder(temp.path());
        LedgerStore store(temp / "Mossbridge.sqlite", kNow);
        kind.before(store);
        vfs.failAt(std::int64_t{1} << 40);
        disk.record(true);
        kind.write(store, temp.path());
        disk.record(false);
        vfs.disarm();
        syncs = disk.logSyncs();
    }
    ASSERT_FALSE(syncs.empty());
    int unsure = 0;
    for (const std::int64_t n : syncs) {
        SCOPED_TRACE("operation " + std::to_string(n));
        TempFolder temp;
        disk.setFolder(temp.path());
        const fs::path file = temp / "Mossbridge.sqlite";
        LedgerStore store(file, kNow);
        kind.before(store);
        disk.refuseTruncations(true);
        vfs.failAt(n, /*sticky=*/true);
        std::optional<StoreError::Kind> refused;
        try {
            kind.write(store, temp.path());
        } catch (const StoreError& error) {
            refused = error.kind();
        }
        const bool mayHold = store.mayHoldRefusedSave();
        // A crash now, the disk still refusing: the copy is taken with plain file reads.
        const std::string crashed = [&] {
            vfs.disarm();
            return contentsAfterCrash(file, temp / "crash");
        }();
        disk.refuseTruncations(false);
        if (refused == StoreError::Kind::unsure) {
            ++unsure;
            EXPECT_TRUE(mayHold);
            EXPECT_TRUE(crashed == expected.before || crashed == expected.written) << crashed;
            // What the store goes on with is the file without it.
            EXPECT_EQ(contents(file), expected.before);
        } else {
            EXPECT_FALSE(mayHold);
            EXPECT_EQ(crashed, refused ? expected.before : expected.written);
        }
        // The disk takes writes again: the next save takes the refused commit out for good.
        ASSERT_NO_THROW(saveAfter(store));
        EXPECT_FALSE(store.mayHoldRefusedSave());
        EXPECT_EQ(contentsAfterCrash(file, temp / "crash after"),
                  refused ? expected.beforeThenAfter : expected.writtenThenAfter);
        store.close();
        EXPECT_EQ(contents(file), refused ? expected.beforeThenAfter : expected.writtenThenAfter);
    }
    EXPECT_GT(unsure, 0) << "no refusal at a commit's sync was reported unsure";
}

std::string changingRoundName(const ::testing::TestParamInfo<std::size_t>& round) {
    static const char* const kNames[] = {"SmallSave", "LargeSave", "SaveAll", "SaveStartingTheLogOver"};
    return kNames[round.param];
}

INSTANTIATE_TEST_SUITE_P(EachWriteThatChangesTheFile, UncutCommitRounds, ::testing::Range<std::size_t>(0, 4),
                         changingRoundName);

}  // namespace
}  // namespace mossbridge
