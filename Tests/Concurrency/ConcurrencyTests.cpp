// Several threads at work on one household, as the application runs them: files analysed, transactions matched
// and reports built on copies of one ledger while another thread edits its own copy and saves, and backups are
// made beside the saves. Built and run under ThreadSanitizer in CI (MOSSBRIDGE_TSAN), where a data race fails
// the run; elsewhere it checks that the work ends with every save in the file and every backup whole.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Import/ImportProfile.h"
#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Matching/BuiltInKnowledge.h"
#include "Matching/Matcher.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Store/BackupManager.h"
#include "Store/LedgerStore.h"
#include "StoreTestSupport.h"

namespace mossbridge {
namespace {

using Fixtures::id;
using H = Fixtures::HouseholdIDs;

constexpr std::uint64_t kFirstExtra = 0x1000;
constexpr int kExtraTransactions = 1500;
constexpr int kEdits = 30;

// The household with enough transactions that its map spreads over every shard.
Ledger busyHousehold() {
    Ledger ledger = Fixtures::householdLedger();
    const char* kTexts[] = {"STARBUCKS STORE 123", "SAFEWAY #1234", "SHELL OIL 5544", "CORNER CAFE 9"};
    for (int i = 0; i < kExtraTransactions; ++i) {
        ledger.transactions.put(Fixtures::transaction(id(kFirstExtra + static_cast<std::uint64_t>(i)), id(H::kChecking),
                                                      Fixtures::day(2025, 1 + i % 12, 1 + i % 28), -(100 + i),
                                                      kTexts[i % 4]));
    }
    return ledger;
}

std::string chaseExport() {
    std::string text = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    for (int i = 0; i < 300; ++i) {
        text += "DEBIT,03/" + std::to_string(1 + i % 28) + "/2025,COFFEE BAR " + std::to_string(i) + ",-" +
                std::to_string(1 + i % 50) + ".25,DEBIT_CARD,100.00,\n";
    }
    return text;
}

// Copies handed from the editing thread to workers, as a screen hands a copy of its ledger to work off the GUI
// thread. A worker takes the copy away, so that once it is done the editor's ledger is again the only holder
// of its storage and writes in place: the write must be ordered after everything the worker read.
class Handoff {
public:
    explicit Handoff(const Ledger& ledger) : latest_(ledger) {}
    void publish(const Ledger& ledger) {
        std::lock_guard guard(lock_);
        waiting_ = ledger;
        latest_ = ledger;
    }
    // The copy waiting for a worker, taken away; nothing when none is waiting.
    std::optional<Ledger> take() {
        std::lock_guard guard(lock_);
        std::optional<Ledger> taken = std::move(waiting_);
        waiting_.reset();
        return taken;
    }
    Ledger latest() const {
        std::lock_guard guard(lock_);
        return latest_;
    }
    // Lets go of the latest copy, so that only the editor and the workers hold the storage.
    void forget() {
        std::lock_guard guard(lock_);
        latest_ = Ledger();
    }

private:
    mutable std::mutex lock_;
    std::optional<Ledger> waiting_;
    Ledger latest_;
};

TEST(Concurrency, ReadersEditorSavesAndBackupsShareOneHousehold) {
    testing::TempFolder temp;
    LedgerStore store(temp / "Mossbridge.sqlite", Fixtures::now());
    Ledger start = busyHousehold();
    store.saveAll(start);
    Handoff handoff(start);
    const BackupManager backups(temp / "Backups", 30);
    const std::string csv = chaseExport();
    const LocalDate today = Fixtures::day(2025, 6, 30);

    std::atomic<bool> editing{true};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    auto guarded = [&](auto work) {
        return [&, work] {
            try {
                work();
            } catch (const std::exception& error) {
                std::lock_guard guard(failuresLock);
                failures.emplace_back(error.what());
            }
        };
    };

    std::vector<std::thread> threads;
    // The editor keeps its own ledger: one engine call, save, hand a copy out; between hand-outs the workers
    // let go of their copies, and the editor's next write finds its storage its own again.
    Ledger working = start;
    handoff.forget();
    threads.emplace_back(guarded([&] {
        for (int i = 0; i < kEdits; ++i) {
            const UUID target = id(kFirstExtra + static_cast<std::uint64_t>(i * 7));
            LedgerDelta delta = working.setNote("note " + std::to_string(i), target, Fixtures::now(i));
            if (i % 4 == 0) {
                delta.merge(working.classify({target}, std::string("Corner Cafe"), TransactionKind::expense,
                                             id(H::kDining), false, "File", Fixtures::now(i)));
            }
            store.save(delta, working);
            handoff.publish(working);
            handoff.forget();
            // Time for a worker to take the copy, read it and let go, so that the next edit writes in place. A
            // pause, not a signal: only the storage's own count may order that write after the worker's reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        handoff.publish(working);
        editing = false;
    }));
    // Readers on copies of the same ledger, one of them writing to its own copy.
    for (int reader = 0; reader < 3; ++reader) {
        threads.emplace_back(guarded([&, reader] {
            int rounds = 0;
            while (editing) {
                std::optional<Ledger> taken = handoff.take();
                if (!taken) {
                    std::this_thread::yield();
                    continue;
                }
                ++rounds;
                const Ledger& snapshot = *taken;
                const FileAnalysis analysis =
                    ImportAnalyzer::analyze("Chase1234_Activity.csv", csv, ImportProfile::builtIns(), false);
                EXPECT_EQ(analysis.rows.size(), 300u);
                const Matcher matcher(snapshot, MerchantDirectory::shared());
                int matched = 0;
                for (const LedgerTransaction& t : snapshot.transactions) {
                    matcher.match(t);
                    if (++matched == 200) break;
                }
                const ReportFilter filter(DateSpan(Fixtures::day(2025, 1, 1), today), {}, {}, "USD", std::nullopt,
                                          false, false, PeopleMode::assigned);
                ReportEngine::build(snapshot, filter, today);
                Ledger mine = snapshot;
                mine.setNote("reader " + std::to_string(reader),
                             id(kFirstExtra + static_cast<std::uint64_t>(rounds % kExtraTransactions)),
                             Fixtures::now());
            }
        }));
    }
    // Backups beside the saves, from two threads at once.
    for (int maker = 0; maker < 2; ++maker) {
        threads.emplace_back(guarded([&] {
            for (int i = 0; i < 3; ++i) backups.makeBackup(store, "daily", Fixtures::now(i));
        }));
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_TRUE(failures.empty()) << failures.front();
    const Ledger last = handoff.latest();
    const Ledger loaded = store.load();
    EXPECT_EQ(loaded.transactions.size(), last.transactions.size());
    for (int i = 0; i < kEdits; ++i) {
        const UUID target = id(kFirstExtra + static_cast<std::uint64_t>(i * 7));
        EXPECT_EQ(loaded.transactions.at(target).note, last.transactions.at(target).note);
    }
    const auto listed = backups.list();
    EXPECT_EQ(listed.size(), 6u);
    for (const auto& info : listed) EXPECT_TRUE(LedgerStore::verify(info.url)) << info.url;
}

}  // namespace
}  // namespace mossbridge
