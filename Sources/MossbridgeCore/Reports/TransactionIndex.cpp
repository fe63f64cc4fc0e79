/*
 * Turns a ledger's active transactions into one sorted array of entries whose accounts,
 * currencies, merchants and text keys are small position numbers, so that readers can use plain
 * vectors where they would need maps. Callers come in through `of`, which reuses an index kept by
 * the process or builds one. Date ranges are then cut from the array by binary search, and facts
 * read from the bank text are filled in on demand. `IndexScope` and `IdentityNumbers` sit on top:
 * they settle what depends on accounts, people and merchants against the ledger passed in,
 * indexing their own vectors by the numbers in each entry. Both hold the index by reference, so it
 * must outlive them.
 */
#include "Reports/TransactionIndex.h"

// Building an index, in this order:
//  1. take a handle on every shard of the transaction map, then read the active records shard by shard;
//  2. sort them by date and id (the id compared as two big-endian words, the order of its bytes);
//  3. number the account and merchant ids, read the bank-text keys of unfiled spending and income, and note each
//     account's first and last date.
// Looking one up compares the shard handles of each kept index with the ledger's; the lock is held only for that
// and for keeping a new index, never while one is built.

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <utility>

#include "Matching/MerchantText.h"
#include "Matching/PaymentServices.h"
#include "Reports/ReportFilter.h"
#include "Reports/ZelleActivity.h"

namespace mossbridge {

namespace {

// Reads exactly 8 bytes, through `memcpy` so that alignment doesn't matter. With the first byte
// made the most significant, comparing two words as numbers gives the same answer as comparing
// their bytes from left to right: 01 00 ... 00 sorts after 00 FF ... FF.
std::uint64_t bigEndianWord(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// The sort key is copied out of the record, so comparisons stay within one array instead of
// following pointers to records scattered in memory.
struct Sortable {
    std::int64_t day;
    std::uint64_t high;
    std::uint64_t low;
    const LedgerTransaction* transaction;
};

// Compares addresses, not contents. That is sound because the kept handles keep their shards
// alive, so a new shard can't turn up at an old address. One replaced shard is enough for a
// mismatch.
bool sameShards(const std::vector<TransactionMap::ShardHandle>& kept, const Ledger& ledger) {
    for (std::size_t i = 0; i < TransactionMap::shardCount; ++i) {
        if (kept[i].get() != ledger.transactions.shardHandle(i).get()) return false;
    }
    return true;
}

// The kept indexes, newest first.
struct KeptIndexes {
    // Guards `indexes`, both its order and its contents; the indexes themselves are shared as
    // const.
    std::mutex mutex;
    std::vector<std::shared_ptr<const TransactionIndex>> indexes;
};

KeptIndexes& kept() {
    static KeptIndexes shared;
    return shared;
}

// Set on every entry once its text is read, so that a text with no Zelle wording and no service
// still stores a nonzero byte and isn't read again.
constexpr std::uint8_t kRead = 1;
constexpr std::uint8_t kZelle = 2;

}  // namespace

std::shared_ptr<const TransactionIndex> TransactionIndex::build(const Ledger& ledger) {
    auto index = std::make_shared<TransactionIndex>();
    index->shards_.reserve(TransactionMap::shardCount);
    // Handles go in by shard number, as `sameShards` compares them position by position. Holding
    // them also keeps valid the raw record pointers that the entries store.
    for (std::size_t i = 0; i < TransactionMap::shardCount; ++i) {
        index->shards_.push_back(ledger.transactions.shardHandle(i));
    }

    std::vector<Sortable> sortable;
    // The size counts inactive transactions too, so it is an upper bound and the vector never
    // regrows during the walk.
    sortable.reserve(ledger.transactions.size());
    for (std::size_t i = 0; i < TransactionMap::shardCount; ++i) {
        ledger.transactions.forEachSharedInShard(i, [&](const SharedTransaction& shared) {
            const LedgerTransaction& transaction = *shared;
            if (!transaction.isActive()) return;
            sortable.push_back(Sortable{transaction.date.dayNumber(), bigEndianWord(transaction.id.bytes.data()),
                                        bigEndianWord(transaction.id.bytes.data() + 8), &transaction});
        });
    }
    // `std::sort` doesn't keep equal items in place, and the shard walk has no useful order of its
    // own; the id as tie-break makes the result the same on each build.
    std::sort(sortable.begin(), sortable.end(), [](const Sortable& a, const Sortable& b) {
        if (a.day != b.day) return a.day < b.day;
        if (a.high != b.high) return a.high < b.high;
        return a.low < b.low;
    });

    // These maps serve only the build. Each gives a new value the current length of its vector as
    // its number, and the value is then appended there: accounts met as A, B, A get 0, 1, 0.
    std::unordered_map<UUID, std::uint32_t> accounts;
    std::unordered_map<UUID, std::uint32_t> merchants;
    std::unordered_map<std::string, std::uint32_t> keys;
    std::unordered_map<std::string, std::uint32_t> currencies;
    index->entries_.reserve(sortable.size());
    for (const Sortable& item : sortable) {
        const LedgerTransaction& transaction = *item.transaction;
        Entry entry;
        entry.transaction = &transaction;
        entry.day = item.day;
        auto [account, newAccount] = accounts.try_emplace(transaction.accountID, index->accountIDs_.size());
        // The four account vectors grow together, so that one account number is valid in all of
        // them.
        if (newAccount) {
            index->accountIDs_.push_back(transaction.accountID);
            index->accountRanges_.emplace_back(transaction.date, transaction.date);
            index->accountLatestPosted_.emplace_back();
            index->accountDates_.emplace_back();
        }
        entry.account = account->second;
        // Entries come in date order, so the last one met is the latest.
        index->accountRanges_[entry.account].second = transaction.date;
        if (transaction.status == TransactionStatus::posted) {
            index->accountLatestPosted_[entry.account] = transaction.date;
        }
        std::vector<LocalDate>& dates = index->accountDates_[entry.account];
        // Dates never go backwards here, so a repeat can only equal the last one kept: 3 May, 3
        // May, 5 May leaves two dates.
        if (dates.empty() || dates.back() != transaction.date) dates.push_back(transaction.date);
        auto [currency, newCurrency] = currencies.try_emplace(transaction.currency, index->currencies_.size());
        if (newCurrency) index->currencies_.push_back(transaction.currency);
        entry.currency = currency->second;
        entry.kind = transaction.kind;
        entry.isPosted = transaction.status == TransactionStatus::posted;
        entry.amount = transaction.amount;
        // An id is numbered without asking whether the ledger knows the merchant, since merchants
        // can change while this index stays valid; `IdentityNumbers::of` settles that. Transfers
        // and unknown kinds without a merchant id keep `kNone` in both fields.
        if (transaction.merchantID) {
            auto [merchant, inserted] = merchants.try_emplace(*transaction.merchantID, index->merchantIDs_.size());
            if (inserted) index->merchantIDs_.push_back(*transaction.merchantID);
            entry.merchant = merchant->second;
        } else if (transaction.kind == TransactionKind::expense || transaction.kind == TransactionKind::income) {
            auto [key, inserted] =
                keys.try_emplace(MerchantText::readKey(transaction.rawDescription), index->keys_.size());
            if (inserted) index->keys_.push_back(key->first);
            entry.key = key->second;
        }
        entry.isCharge = transaction.status == TransactionStatus::posted &&
                         transaction.kind == TransactionKind::expense && transaction.amount < 0;
        index->entries_.push_back(entry);
    }
    // The array is value-initialised, so each byte starts at 0, meaning unread. Its positions
    // match those of `entries_`, which must not change from here on.
    index->textFacts_ = std::make_unique<std::atomic<std::uint8_t>[]>(index->entries_.size());
    return index;
}

std::shared_ptr<const TransactionIndex> TransactionIndex::of(const Ledger& ledger) {
    KeptIndexes& store = kept();
    {
        std::lock_guard lock(store.mutex);
        for (std::size_t i = 0; i < store.indexes.size(); ++i) {
            if (!sameShards(store.indexes[i]->shards_, ledger)) continue;
            // The pointer is copied before the rotation, after which position `i` may hold another
            // index. The rotation moves the match to the front and shifts the newer ones back by
            // one, so the last place always holds the index unused for longest.
            std::shared_ptr<const TransactionIndex> found = store.indexes[i];
            std::rotate(store.indexes.begin(), store.indexes.begin() + static_cast<std::ptrdiff_t>(i),
                        store.indexes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return found;
        }
    }
    std::shared_ptr<const TransactionIndex> built = build(ledger);
    std::shared_ptr<const TransactionIndex> dropped;  // let go of outside the lock
    // Locals are destroyed in reverse order, so this lock is released before `dropped` goes.
    // Freeing an index may free whole shards of records, and other callers would have to wait for
    // that if the order of the two declarations were swapped.
    std::lock_guard lock(store.mutex);
    store.indexes.insert(store.indexes.begin(), built);
    if (store.indexes.size() > keptCount) {
        dropped = std::move(store.indexes.back());
        store.indexes.pop_back();
    }
    return built;
}

std::uint32_t TransactionIndex::currencySlot(std::string_view currency) const {
    const auto found = std::find(currencies_.begin(), currencies_.end(), currency);
    return found == currencies_.end() ? kNone : static_cast<std::uint32_t>(found - currencies_.begin());
}

// Relies on the entries being sorted by day. With days 10, 12, 12, 15 and a range of 12 to 14, the
// first search stops at position 1 and the second at 3, giving the two entries of day 12. The span
// points into the index, so the caller must hold the index while using it.
std::span<const TransactionIndex::Entry> TransactionIndex::within(LocalDate first, LocalDate last) const {
    const std::int64_t from = first.dayNumber();
    const std::int64_t to = last.dayNumber();
    if (to < from) return {};
    auto begin = std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.day < from; });
    auto end = std::partition_point(begin, entries_.end(), [&](const Entry& e) { return e.day <= to; });
    return {begin, end};
}

std::span<const TransactionIndex::Entry> TransactionIndex::through(LocalDate last) const {
    const std::int64_t to = last.dayNumber();
    auto end = std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.day <= to; });
    return {entries_.begin(), end};
}

// The entry must be the index's own element and not a copy, because its position is worked out
// from its address. Relaxed ordering is enough: the byte stands alone, and threads that race here
// compute the same value from the same text.
std::uint8_t TransactionIndex::textFacts(const Entry& entry) const {
    std::atomic<std::uint8_t>& slot = textFacts_[position(entry)];
    std::uint8_t facts = slot.load(std::memory_order_relaxed);
    if (facts != 0) return facts;
    const std::string& text = entry.transaction->rawDescription;
    facts = kRead;
    if (ZelleActivity::isZelle(text)) facts |= kZelle;
    if (const std::optional<PaymentService> service = PaymentServices::detect(text)) {
        // The service is stored plus one, so that 0 in these bits can mean none. A service with
        // enum value 2 gives 3 << 2 = 12, or 13 with `kRead`; `paymentService` shifts 13 back to 3
        // and subtracts one.
        facts |= static_cast<std::uint8_t>((static_cast<unsigned>(*service) + 1) << 2);
    }
    slot.store(facts, std::memory_order_relaxed);
    return facts;
}

std::optional<PaymentService> TransactionIndex::paymentService(const Entry& entry) const {
    const unsigned service = textFacts(entry) >> 2;
    if (service == 0) return std::nullopt;
    return static_cast<PaymentService>(service - 1);
}

bool TransactionIndex::isZelle(const Entry& entry) const { return (textFacts(entry) & kZelle) != 0; }

// ---- scope

// A people scope and what it was read against: the filter (its span ignored) and the account and person lists,
// held so that their storage cannot be reused; a list that still shares that storage holds the same records.
struct TransactionIndex::KeptScope {
    ReportFilter filter;
    CowList<Account> accounts;
    CowList<Person> people;
    std::shared_ptr<const std::vector<bool>> included;
};

// Follows the same pattern as `of`: look up under the lock, compute without it, then lock again to
// keep the result. The answers stand in entry order, so a reader finds its own by `position`.
std::shared_ptr<const std::vector<bool>> TransactionIndex::peopleScope(const Ledger& ledger,
                                                                       const ReportFilter& filter) const {
    auto matches = [&](const KeptScope& kept) {
        // The kept span is put into the incoming filter before comparing, so two filters that
        // differ only in their span count as equal.
        return kept.filter == filter.withSpan(kept.filter.span) && kept.accounts.sharesStorageWith(ledger.accounts) &&
               kept.people.sharesStorageWith(ledger.people);
    };
    {
        std::lock_guard lock(scopeMutex_);
        for (std::size_t i = 0; i < scopes_.size(); ++i) {
            if (!matches(*scopes_[i])) continue;
            std::shared_ptr<const std::vector<bool>> found = scopes_[i]->included;
            std::rotate(scopes_.begin(), scopes_.begin() + static_cast<std::ptrdiff_t>(i),
                        scopes_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return found;
        }
    }
    auto included = std::make_shared<std::vector<bool>>(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        (*included)[i] = filter.includes(*entries_[i].transaction, ledger);
    }
    auto kept = std::make_shared<const KeptScope>(KeptScope{filter.withSpan(DateSpan()), ledger.accounts, ledger.people,
                                                            included});
    std::shared_ptr<const KeptScope> dropped;  // let go of outside the lock
    std::lock_guard lock(scopeMutex_);
    scopes_.insert(scopes_.begin(), std::move(kept));
    if (scopes_.size() > keptScopeCount) {
        dropped = std::move(scopes_.back());
        scopes_.pop_back();
    }
    return included;
}

// Account answers are stored in the order of `accountIDs()`, so an entry's account number indexes
// them directly. An account the ledger lacks is out of scope. The ledger and filter are read only
// here and not held.
IndexScope::IndexScope(const TransactionIndex& index, const Ledger& ledger, const ReportFilter& filter)
    : index_(index) {
    accountInScope_.reserve(index.accountIDs().size());
    for (const UUID& id : index.accountIDs()) {
        const Account* account = ledger.account(id);
        accountInScope_.push_back(account != nullptr && filter.includes(*account));
    }
    if (!filter.wholeHousehold) people_ = index.peopleScope(ledger, filter);
}

bool IndexScope::includes(const TransactionIndex::Entry& entry) const {
    if (!accountInScope_[entry.account]) return false;
    return !people_ || (*people_)[index_.position(entry)];
}

// ---- identities

namespace {
// Two values at the top of the range act as markers: `kNone` says the lookup failed, this one that
// it hasn't been tried. Real numbers are positions in `identities_`, counted up from 0.
constexpr std::uint32_t kUnread = TransactionIndex::kNone - 1;
}  // namespace

IdentityNumbers::IdentityNumbers(const TransactionIndex& index, const Ledger& ledger)
    : index_(index),
      ledger_(ledger),
      byMerchant_(index.merchantIDs().size(), kUnread),
      byKeySlot_(index.keyCount(), kUnread) {}

// The single place where text identities get numbers, so an unfiled transaction and one whose
// merchant is gone share a number when their keys are equal. The key has been moved from by the
// second line, hence `slot->first`.
std::uint32_t IdentityNumbers::ofKey(std::string key) {
    auto [slot, inserted] = byKey_.try_emplace(std::move(key), static_cast<std::uint32_t>(identities_.size()));
    if (inserted) identities_.push_back(Identity{nullptr, slot->first, std::nullopt});
    return slot->second;
}

std::uint32_t IdentityNumbers::of(const TransactionIndex::Entry& entry) {
    if (entry.merchant != TransactionIndex::kNone) {
        std::uint32_t& number = byMerchant_[entry.merchant];
        if (number == kUnread) {
            if (const Merchant* merchant = ledger_.merchant(index_.merchantIDs()[entry.merchant])) {
                number = static_cast<std::uint32_t>(identities_.size());
                identities_.push_back(Identity{merchant, {}, std::nullopt});
            } else {
                // Remembering the failure means the ledger is asked only once per merchant id.
                number = TransactionIndex::kNone;
            }
        }
        if (number != TransactionIndex::kNone) return number;
        // A merchant the ledger no longer knows: the text decides, as for an unfiled transaction.
        return ofKey(MerchantText::readKey(entry.transaction->rawDescription));
    }
    if (entry.key != TransactionIndex::kNone) {
        std::uint32_t& number = byKeySlot_[entry.key];
        // `number` refers into a vector sized in the constructor, so it stays valid while `ofKey`
        // grows `identities_` and `byKey_`.
        if (number == kUnread) number = ofKey(index_.key(entry.key));
        return number;
    }
    // Reached by transfers and unknown kinds without a merchant id. They have no slot to remember
    // an answer in, so the text is read on each call.
    return ofKey(MerchantText::readKey(entry.transaction->rawDescription));
}

// Takes a number handed out by `of`. The result refers into `identities_`, so it must not be held
// across a call to `of`, which may add an identity and move the storage.
const MerchantIdentity& IdentityNumbers::identity(std::uint32_t number) {
    Identity& identity = identities_[number];
    if (!identity.texts) {
        if (identity.merchant) {
            identity.texts = MerchantIdentity{identity.merchant->id.text(), identity.merchant->name};
        } else {
            identity.texts = MerchantIdentity{"key:" + identity.key, MerchantText::titleCase(identity.key)};
        }
    }
    return *identity.texts;
}

}  // namespace mossbridge
