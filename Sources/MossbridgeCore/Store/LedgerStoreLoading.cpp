// Loading the ledger: every record of the twelve kinds is read in one pass
// under the store's lock and decoded. A record that does not decode is skipped,
// counted and left in the file; any SQLite error fails the whole load, so the
// caller never receives part of the household's data as if it were all of it.
//
// A kind with many rows (the transactions of a ten-year household) is decoded on
// helper threads a few batches behind the statement: this thread steps the rows and
// copies each batch's bytes out, the helpers decode, and the batches are put back
// together in row order, so the ledger is the one a single thread would build.

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Records/Models.h"
#include "Store/LedgerStore.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

bool categoryBefore(const LedgerCategory& a, const LedgerCategory& b) {
    if (a.group != b.group) return rawValue(a.group) < rawValue(b.group);
    if (a.colorIndex != b.colorIndex) return a.colorIndex < b.colorIndex;
    return TextUtil::less(a.name, b.name);
}

// The memory of the records of one batch, and of a large page where the system has them.
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
// Room taken in a block by one shared record beyond the record itself (its counts and allocator), with margin.
constexpr std::size_t kSharedOverhead = 64;

// Rows per batch handed to a helper: as many records as one block holds, which is enough that a thread's start is
// lost in its work and few enough that the bytes held at once stay small.
template <typename Record>
constexpr std::size_t kRowsPerBatch = std::max<std::size_t>(256, kBlockBytes / (sizeof(Record) + kSharedOverhead) - 1);

// The stored bytes of consecutive rows of one kind, copied out of the statement.
struct RowBatch {
    std::string bytes;
    std::vector<std::size_t> ends;

    std::size_t size() const { return ends.size(); }
    std::string_view row(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(begin, ends[i] - begin);
    }
};

// One block of memory holding the records of a batch: one allocation for thousands of records instead of one
// each, which on a helper thread (whose heap grows a page at a time) is much of the cost of keeping them. The
// block goes when the last record in it does; a record that does not fit is allocated on its own.
class RecordBlock {
public:
    // A block of at least `bytes`, held by the caller until release().
    static RecordBlock* make(std::size_t bytes) {
        const std::size_t size = (sizeof(RecordBlock) + bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
        void* memory = std::aligned_alloc(kBlockBytes, size);
        if (memory == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        // Where the system offers large pages on request, the block takes a few faults instead of one a page.
        ::madvise(memory, size, MADV_HUGEPAGE);
#endif
        return new (memory) RecordBlock(size - sizeof(RecordBlock));
    }

    // Room for `bytes` at `alignment`, or null when the block is full.
    void* take(std::size_t bytes, std::size_t alignment) {
        const std::size_t start = (used_ + alignment - 1) / alignment * alignment;
        if (start + bytes > capacity_) return nullptr;
        used_ = start + bytes;
        users_.fetch_add(1, std::memory_order_relaxed);
        return data() + start;
    }
    bool holds(const void* p) const {
        const auto* byte = static_cast<const char*>(p);
        return byte >= data() && byte < data() + capacity_;
    }
    void retain() { users_.fetch_add(1, std::memory_order_relaxed); }
    // Gives up one record's room, or the maker's hold.
    void release() {
        if (users_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~RecordBlock();
            std::free(this);
        }
    }

private:
    explicit RecordBlock(std::size_t capacity) : capacity_(capacity) {}
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }

    std::atomic<std::size_t> users_{1};
    std::size_t used_ = 0;
    std::size_t capacity_;
};

// Allocates a shared record (with its count) in a block, or on its own once the block is full.
template <typename T>
struct BlockAllocator {
    using value_type = T;
    RecordBlock* block;

    explicit BlockAllocator(RecordBlock* into) : block(into) {}
    template <typename U>
    BlockAllocator(const BlockAllocator<U>& other) : block(other.block) {}

    // A record allocated on its own holds the block too, so that the block is still there to ask when it goes.
    T* allocate(std::size_t n) {
        if (void* room = block->take(n * sizeof(T), alignof(T))) return static_cast<T*>(room);
        T* own = std::allocator<T>().allocate(n);
        block->retain();
        return own;
    }
    void deallocate(T* p, std::size_t n) {
        if (!block->holds(p)) std::allocator<T>().deallocate(p, n);
        block->release();
    }
    template <typename U>
    bool operator==(const BlockAllocator<U>& other) const {
        return block == other.block;
    }
};

// The records of a run of rows that decoded, in row order, and how many did not.
template <typename Record>
struct DecodedRun {
    std::vector<std::shared_ptr<const Record>> records;
    std::int64_t unreadable = 0;
    RecordBlock* block = nullptr;

    DecodedRun() = default;
    // Keeps its records in one block when there are to be `expected` of them.
    explicit DecodedRun(std::size_t expected) {
        records.reserve(expected);
        block = RecordBlock::make(expected * (sizeof(Record) + kSharedOverhead));
    }
    DecodedRun(DecodedRun&& other) noexcept
        : records(std::move(other.records)), unreadable(other.unreadable), block(std::exchange(other.block, nullptr)) {}
    DecodedRun& operator=(DecodedRun&& other) noexcept {
        if (this != &other) {
            if (block) block->release();
            records = std::move(other.records);
            unreadable = other.unreadable;
            block = std::exchange(other.block, nullptr);
        }
        return *this;
    }
    ~DecodedRun() {
        if (block) block->release();
    }

    // Only a record that cannot be read is skipped; any other failure (memory) goes on to fail the load.
    void decode(std::string_view data) {
        try {
            if (block) {
                records.push_back(std::allocate_shared<const Record>(BlockAllocator<Record>(block),
                                                                     decodeRecord<Record>(data)));
            } else {
                records.push_back(std::make_shared<const Record>(decodeRecord<Record>(data)));
            }
        } catch (const RecordReadError&) {
            ++unreadable;
        } catch (const nlohmann::json::exception&) {
            ++unreadable;
        }
    }
};

// How many helper threads decode a kind with many rows besides the thread reading it.
std::size_t decodingHelpers() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4) - 1;
}

}  // namespace

Ledger LedgerStore::load() {
    std::lock_guard guard(lock_);
    unreadableRecords_ = 0;
    loadedRows_ = 0;
    // Whatever this load reads, the file owes its full check before anything is written to it.
    check_ = Check::due;
    std::int64_t unreadable = 0;
    Ledger ledger = readLedger(db_, loadedRows_, unreadable);
    unreadableRecords_ = unreadable;
    return ledger;
}

Ledger LedgerStore::readLedger(sqlite3* db, std::int64_t& loadedRows, std::int64_t& unreadableRecords) {
    Ledger ledger;

    // Decodes every row of one kind, handing each record that decodes to `take`.
    auto readKind = [&](RecordKind kind, auto decodeAndTake) {
        loadedRows += readRows(db, rawValue(kind), [&](std::string_view data) {
            try {
                decodeAndTake(data);
            } catch (const RecordReadError&) {
                ++unreadableRecords;
            } catch (const nlohmann::json::exception&) {
                ++unreadableRecords;
            }
        });
    };
    // Every record of one kind that decodes, in row order, each straight in shared storage: no copy of a decoded
    // record is made. Past the first batch, batches are decoded on helper threads while the rows are read on.
    const std::size_t helpers = decodingHelpers();
    auto readRecords = [&, helpers]<typename Record>(RecordKind kind,
                                                        std::vector<std::shared_ptr<const Record>>& records) {
        DecodedRun<Record> here;
        RowBatch batch;
        // Declared after what the helpers are handed (their batches travel with them), so that on any way out
        // the futures wait for their threads.
        std::deque<std::future<DecodedRun<Record>>> ahead;
        std::int64_t unreadable = 0;
        auto collect = [&] {
            DecodedRun<Record> run = ahead.front().get();
            ahead.pop_front();
            records.insert(records.end(), std::make_move_iterator(run.records.begin()),
                           std::make_move_iterator(run.records.end()));
            unreadable += run.unreadable;
        };
        auto handOver = [&] {
            // The rows decoded here come first, before any batch is put after them.
            if (ahead.empty() && records.empty()) records = std::move(here.records);
            ahead.push_back(std::async(std::launch::async, [rows = std::move(batch)] {
                DecodedRun<Record> run(rows.size());
                for (std::size_t i = 0; i < rows.size(); ++i) run.decode(rows.row(i));
                return run;
            }));
            batch = RowBatch();
            // Never more than one batch per helper in hand: memory stays bounded whatever the kind's length.
            if (ahead.size() > helpers) collect();
        };
        std::size_t rowsRead = 0;
        loadedRows += readRows(db, rawValue(kind), [&](std::string_view data) {
            // The first batch is decoded here: a kind of a few rows never starts a thread.
            if (helpers == 0 || rowsRead++ < kRowsPerBatch<Record>) {
                here.decode(data);
                return;
            }
            if (batch.ends.empty()) batch.bytes.reserve(kRowsPerBatch<Record> * (data.size() + data.size() / 8));
            batch.bytes.append(data);
            batch.ends.push_back(batch.bytes.size());
            if (batch.size() == kRowsPerBatch<Record>) handOver();
        });
        if (!batch.ends.empty()) handOver();
        if (records.empty()) records = std::move(here.records);
        while (!ahead.empty()) collect();
        unreadableRecords += here.unreadable + unreadable;
    };
    auto readList = [&readRecords](RecordKind kind, auto& list, auto before) {
        using Record = typename std::decay_t<decltype(list)>::value_type;
        std::vector<std::shared_ptr<const Record>> records;
        readRecords(kind, records);
        if constexpr (!std::is_same_v<decltype(before), std::nullptr_t>) {
            std::stable_sort(records.begin(), records.end(),
                             [&before](const auto& a, const auto& b) { return before(*a, *b); });
        }
        for (auto& record : records) list.push_back(std::move(record));
    };
    auto readMap = [&readRecords](RecordKind kind, auto& map) {
        using Record = typename std::decay_t<decltype(map)>::value_type;
        std::vector<std::shared_ptr<const Record>> records;
        readRecords(kind, records);
        map.reserve(records.size());
        // put() keeps the later of two records with one key, as row order asks.
        for (auto& record : records) map.put(std::move(record));
    };
    readList(RecordKind::person, ledger.people,
             [](const Person& a, const Person& b) { return TextUtil::less(a.name, b.name); });
    readList(RecordKind::account, ledger.accounts,
             [](const Account& a, const Account& b) { return TextUtil::less(a.name, b.name); });
    readList(RecordKind::category, ledger.categories, nullptr);
    readList(RecordKind::rule, ledger.rules, nullptr);
    readMap(RecordKind::merchant, ledger.merchants);
    readMap(RecordKind::transaction, ledger.transactions);
    readList(RecordKind::batch, ledger.batches,
             [](const ImportBatch& a, const ImportBatch& b) { return a.importedAt < b.importedAt; });
    readList(RecordKind::budget, ledger.budgets, nullptr);
    readList(RecordKind::profile, ledger.profiles, nullptr);
    readList(RecordKind::change, ledger.changes, [](const ChangeSet& a, const ChangeSet& b) { return a.date < b.date; });
    readMap(RecordKind::aiFiling, ledger.aiFilings);

    // The first settings record that decodes wins; every one that does not decode is counted, before the
    // winner or after it, so a damaged record never goes unreported.
    bool settingsFound = false;
    readKind(RecordKind::settings, [&](std::string_view data) {
        LedgerSettings settings = decodeRecord<LedgerSettings>(data);
        if (settingsFound) return;
        ledger.settings.set(std::move(settings));
        settingsFound = true;
    });

    // A file with no categories, accounts or transactions is a new household.
    if (ledger.categories.empty() && ledger.accounts.empty() && ledger.transactions.empty()) {
        ledger.categories.assign(LedgerCategory::defaults());
    }
    std::vector<std::shared_ptr<const LedgerCategory>> categories;
    for (std::size_t i = 0; i < ledger.categories.size(); ++i) categories.push_back(ledger.categories.shared(i));
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto& a, const auto& b) { return categoryBefore(*a, *b); });
    ledger.categories.clear();
    for (auto& category : categories) ledger.categories.push_back(std::move(category));
    // Index the unchecked model filings with their keys while loading, so that rejecting one later reads only
    // what was written since instead of the whole ledger in the middle of an edit.
    ledger.scanModelFiled();
    // The same for transfer pairing, which every edit ends with.
    ledger.preparePairing();
    return ledger;
}

}  // namespace mossbridge
