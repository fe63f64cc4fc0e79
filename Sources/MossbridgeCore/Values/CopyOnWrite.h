#pragma once

// Copy-on-write collections behind the ledger value.
//
// Every edit copies the runtime's ledger, so copying must not cost in proportion to the household's history.
// Each collection keeps its contents in one shared block; copies of the collection share that block until one
// of them writes, and that one then clones the block for itself. Elements are held as
// `std::shared_ptr<const T>`, so a clone copies references, never records: a ten-year ledger's first write
// after a copy duplicates 100,000 pointers, not 100,000 transactions.
//
// What these types keep true:
//  1. A write never shows in another copy: every mutating member first detaches (clones the shared block when
//     anyone else holds it) and never changes an element in place; a changed element is a new allocation.
//  2. Elements are immutable once stored, so sharing one element between any number of copies is safe.
//  3. `CowMap`'s key of each element is `KeyOf{}(element)`: the map derives it, so a key can never disagree
//     with the record it names.
//  4. `CowMap` iterates in no promised order (by shard, then insertion order until an erase moves the last
//     element into the gap, and the shards change when the table grows); callers that need an order sort.
//  5. A shard or table is written in place only while this copy alone holds it; a copy held elsewhere, on any
//     thread, is never written. The blocks keep their own reference count (`SharedBlock`) so that the test
//     "held by this copy alone" is an acquire that pairs with the release of every other copy's last
//     reference: a write in place is ordered after every read the other copies made, on any thread.
//     (`std::shared_ptr::use_count()` is a relaxed read, which orders nothing.) `CowValue` never writes in
//     place at all: it replaces its record.

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mossbridge {

// A block of storage shared by copies of a collection, with its own reference count. Copies share the block;
// `isUnique` tells a writer whether it may change the block in place.
template <typename Block>
class SharedBlock {
public:
    SharedBlock() = default;
    template <typename... Args>
    static SharedBlock make(Args&&... args) {
        SharedBlock block;
        block.node_ = new Node(std::forward<Args>(args)...);
        return block;
    }
    SharedBlock(const SharedBlock& other) noexcept : node_(other.node_) {
        if (node_) node_->references.fetch_add(1, std::memory_order_relaxed);
    }
    SharedBlock(SharedBlock&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    SharedBlock& operator=(SharedBlock other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~SharedBlock() { release(); }

    void reset() {
        release();
        node_ = nullptr;
    }
    // Whether this holder is the block's only one. The acquire pairs with the release in every other holder's
    // `release`, so what those holders read of the block happens before anything this one writes next.
    bool isUnique() const { return node_ && node_->references.load(std::memory_order_acquire) == 1; }

    explicit operator bool() const { return node_ != nullptr; }
    Block& operator*() const { return node_->value; }
    Block* operator->() const { return &node_->value; }
    Block* get() const { return node_ ? &node_->value : nullptr; }
    friend bool operator==(const SharedBlock& a, const SharedBlock& b) { return a.node_ == b.node_; }

private:
    struct Node {
        template <typename... Args>
        explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
        std::atomic<std::size_t> references{1};
        Block value;
    };

    void release() {
        // Release: this holder's reads of the block come before the count falls. Acquire: the holder that
        // frees the block sees every other holder's last use of it.
        if (node_ && node_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
    }

    Node* node_ = nullptr;
};

// Walks a vector of shared pointers and hands out the records they point at.
template <typename T>
class SharedElementIterator {
public:
    using Base = typename std::vector<std::shared_ptr<const T>>::const_iterator;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    SharedElementIterator() = default;
    explicit SharedElementIterator(Base base) : base_(base) {}

    reference operator*() const { return **base_; }
    pointer operator->() const { return base_->get(); }
    reference operator[](difference_type n) const { return *base_[n]; }
    SharedElementIterator& operator++() { ++base_; return *this; }
    SharedElementIterator operator++(int) { auto copy = *this; ++base_; return copy; }
    SharedElementIterator& operator--() { --base_; return *this; }
    SharedElementIterator operator--(int) { auto copy = *this; --base_; return copy; }
    SharedElementIterator& operator+=(difference_type n) { base_ += n; return *this; }
    SharedElementIterator& operator-=(difference_type n) { base_ -= n; return *this; }
    friend SharedElementIterator operator+(SharedElementIterator it, difference_type n) { return it += n; }
    friend SharedElementIterator operator+(difference_type n, SharedElementIterator it) { return it += n; }
    friend SharedElementIterator operator-(SharedElementIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const SharedElementIterator& a, const SharedElementIterator& b) {
        return a.base_ - b.base_;
    }
    friend bool operator==(const SharedElementIterator& a, const SharedElementIterator& b) = default;
    friend auto operator<=>(const SharedElementIterator& a, const SharedElementIterator& b) {
        return a.base_ <=> b.base_;
    }

private:
    Base base_{};
};

// An ordered list of records (people, accounts, rules, the undo log…).
template <typename T>
class CowList {
public:
    using value_type = T;
    using const_iterator = SharedElementIterator<T>;
    using iterator = const_iterator;

    CowList() = default;
    CowList(std::initializer_list<T> values) { assign(std::vector<T>(values)); }
    explicit CowList(const std::vector<T>& values) { assign(values); }

    std::size_t size() const { return block_ ? block_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const {
        assert(i < size());
        return *(*block_)[i];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(elements().begin()); }
    const_iterator end() const { return const_iterator(elements().end()); }

    // The shared element itself, for callers that keep a record without copying it.
    const std::shared_ptr<const T>& shared(std::size_t i) const {
        assert(i < size());
        return (*block_)[i];
    }

    std::vector<T> values() const { return std::vector<T>(begin(), end()); }

    // Index of the first element for which `pred` holds.
    template <typename Pred>
    std::optional<std::size_t> indexWhere(Pred pred) const {
        const auto& items = elements();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (pred(*items[i])) return i;
        }
        return std::nullopt;
    }

    template <typename Pred>
    const T* findFirst(Pred pred) const {
        auto index = indexWhere(pred);
        return index ? &(*this)[*index] : nullptr;
    }

    void assign(const std::vector<T>& values) {
        auto fresh = SharedBlock<Block>::make();
        fresh->reserve(values.size());
        for (const auto& value : values) fresh->push_back(std::make_shared<const T>(value));
        block_ = std::move(fresh);
    }
    void clear() { block_.reset(); }
    void push_back(T value) { detach().push_back(std::make_shared<const T>(std::move(value))); }
    void push_back(std::shared_ptr<const T> value) {
        assert(value);
        detach().push_back(std::move(value));
    }
    void insert(std::size_t position, T value) {
        assert(position <= size());
        auto& items = detach();
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::make_shared<const T>(std::move(value)));
    }
    void replace(std::size_t i, T value) {
        assert(i < size());
        detach()[i] = std::make_shared<const T>(std::move(value));
    }
    // Runs `body` on a private copy of element `i` and stores the result in its place.
    template <typename Body>
    void update(std::size_t i, Body body) {
        assert(i < size());
        T copy = (*this)[i];
        body(copy);
        replace(i, std::move(copy));
    }
    void erase(std::size_t i) {
        assert(i < size());
        auto& items = detach();
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void pop_back() {
        assert(!empty());
        detach().pop_back();
    }
    // Removes every element for which `pred` holds; returns how many went. Writes nothing when none matches.
    template <typename Pred>
    std::size_t eraseIf(Pred pred) {
        if (!indexWhere(pred)) return 0;
        auto& items = detach();
        const auto before = items.size();
        std::erase_if(items, [&](const std::shared_ptr<const T>& item) { return pred(*item); });
        return before - items.size();
    }

    // True when both share one block: a copy that nobody has written to yet.
    bool sharesStorageWith(const CowList& other) const { return block_ == other.block_; }

private:
    using Block = std::vector<std::shared_ptr<const T>>;

    const Block& elements() const {
        static const Block empty;
        return block_ ? *block_ : empty;
    }
    Block& detach() {
        if (!block_) {
            block_ = SharedBlock<Block>::make();
        } else if (!block_.isUnique()) {
            block_ = SharedBlock<Block>::make(*block_);
        }
        return *block_;
    }

    SharedBlock<Block> block_;
};

// A keyed collection of records (merchants, transactions, model filings). `KeyOf` reads an element's key.
//
// The records are spread over shards by key hash, each shard shared on its own. A copy shares the table of
// shards; its first write clones that table (one reference per shard) and the one shard it writes to. The
// table starts at `MinimumShards` shards and doubles whenever the records average more than `kShardFill` a
// shard, so a write clones a bounded number of references however large the household grows: an edit that
// touches a few hundred transactions of a ten-year ledger clones a few hundred small shards, not a few hundred
// slices of a thousandth of the ledger each. Doubling moves every record once, in the copy that grew.
//
// A shard finds its records through a small open-addressing table of positions, so cloning a shard copies two
// flat arrays and allocates nothing per record.
template <typename Key, typename T, typename KeyOf, typename Hash = std::hash<Key>, std::size_t MinimumShards = 256>
class CowMap {
    static_assert(MinimumShards > 0 && (MinimumShards & (MinimumShards - 1)) == 0,
                  "MinimumShards must be a power of two");

    // Records a shard holds on average before the table doubles.
    static constexpr std::size_t kShardFill = 64;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    struct Shard {
        std::vector<std::shared_ptr<const T>> items;
        // Position + 1 of the record whose key probes to each slot; 0 for an empty slot. A power of two in size,
        // at least twice the records (or empty while the shard holds none).
        std::vector<std::uint32_t> probes;
    };
    using Table = std::vector<SharedBlock<Shard>>;

public:
    using key_type = Key;
    using value_type = T;

    // Walks the shards in order and each shard's records in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return *(*items_)[item_]; }
        pointer operator->() const { return (*items_)[item_].get(); }
        const_iterator& operator++() {
            if (++item_ >= items_->size()) {
                ++shard_;
                item_ = 0;
                settle();
            }
            return *this;
        }
        const_iterator operator++(int) {
            auto copy = *this;
            ++*this;
            return copy;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.shard_ == b.shard_ && a.item_ == b.item_;
        }

    private:
        friend class CowMap;
        const_iterator(const Table* table, std::size_t shard) : table_(table), shard_(shard) { settle(); }
        // Moves to the first record of the first non-empty shard from `shard_` on, or to the end.
        void settle() {
            items_ = nullptr;
            if (table_) {
                for (; shard_ < table_->size(); ++shard_) {
                    const auto& shard = (*table_)[shard_];
                    if (shard && !shard->items.empty()) {
                        items_ = &shard->items;
                        return;
                    }
                }
            }
            shard_ = npos;
            item_ = 0;
        }

        const Table* table_ = nullptr;
        const std::vector<std::shared_ptr<const T>>* items_ = nullptr;
        std::size_t shard_ = npos;
        std::size_t item_ = 0;
    };
    using iterator = const_iterator;

    CowMap() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return const_iterator(table_.get(), 0); }
    const_iterator end() const { return const_iterator(nullptr, npos); }

    const T* find(const Key& key) const {
        const std::shared_ptr<const T>* found = locate(key);
        return found ? found->get() : nullptr;
    }
    bool contains(const Key& key) const { return find(key) != nullptr; }
    const T& at(const Key& key) const {
        const T* found = find(key);
        assert(found && "CowMap::at with a key that is not stored");
        return *found;
    }
    std::shared_ptr<const T> shared(const Key& key) const {
        const std::shared_ptr<const T>* found = locate(key);
        return found ? *found : nullptr;
    }

    std::vector<T> values() const { return std::vector<T>(begin(), end()); }
    // Calls `body` with each stored element itself, for callers that keep records without copying them.
    template <typename Body>
    void forEachShared(Body body) const {
        if (!table_) return;
        for (const auto& shard : *table_) {
            if (!shard) continue;
            for (const auto& item : shard->items) body(item);
        }
    }

    // Inserts the record under its own key, replacing whatever was stored there.
    void put(T value) { put(std::make_shared<const T>(std::move(value))); }
    void put(std::shared_ptr<const T> value) {
        assert(value);
        const std::uint64_t hash = mixed(KeyOf{}(*value));
        if (size_ + 1 > shardCount() * kShardFill && !contains(KeyOf{}(*value))) growFor(size_ + 1);
        Shard& shard = detachShard(shardOf(hash, shardCount()));
        const std::size_t slot = probe(shard, KeyOf{}(*value), hash);
        if (slot != npos && shard.probes[slot] != 0) {
            shard.items[shard.probes[slot] - 1] = std::move(value);
            return;
        }
        shard.items.push_back(std::move(value));
        ++size_;
        if (shard.items.size() * 2 > shard.probes.size()) {
            rebuildSlots(shard);
        } else {
            shard.probes[slot] = static_cast<std::uint32_t>(shard.items.size());
        }
    }
    // Puts every record of `values`, in order: the map ends as one `put` each would leave it (the same records,
    // shard count, shards and walk order), but the table grows at most once and each shard is written once, so
    // a batch of a million records costs neither a million table checks nor a probe rebuild at every doubling.
    // A key stored already is replaced where it stands; a key the batch names twice takes its later record, in
    // the place its first one would have taken.
    // `U` is `T` or `const T`: a batch its caller built and still holds alone need not be copied to be put.
    template <typename U>
    void putAll(std::vector<std::shared_ptr<U>> values) {
        static_assert(std::is_same_v<std::remove_const_t<U>, T>, "a batch of the map's own records");
        const std::size_t count = values.size();
        if (count == 0) return;
        std::vector<std::uint64_t> hashes(count);
        for (std::size_t i = 0; i < count; ++i) {
            assert(values[i]);
            hashes[i] = mixed(KeyOf{}(*values[i]));
        }
        // 1. Keys already stored are replaced in place; the others close up, in order, at the front.
        std::size_t absent = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (table_) {
                const std::size_t index = shardOf(hashes[i], table_->size());
                const SharedBlock<Shard>& stored = (*table_)[index];
                const std::size_t slot = stored ? probe(*stored, KeyOf{}(*values[i]), hashes[i]) : npos;
                if (slot != npos && stored->probes[slot] != 0) {
                    const std::size_t position = stored->probes[slot] - 1;
                    detachShard(index).items[position] = std::move(values[i]);
                    continue;
                }
            }
            if (absent != i) {
                values[absent] = std::move(values[i]);
                hashes[absent] = hashes[i];
            }
            ++absent;
        }
        if (absent == 0) return;
        values.resize(absent);
        hashes.resize(absent);

        // 2. The new keys by shard of the largest table they could need, each bucket in batch order. A key named
        // twice falls in one bucket: its later record takes the first one's place and the later place empties.
        const std::size_t upper = shardsFor(size_ + absent);
        std::vector<std::uint32_t> starts(upper + 1, 0);
        for (std::size_t i = 0; i < absent; ++i) ++starts[shardOf(hashes[i], upper) + 1];
        for (std::size_t s = 0; s < upper; ++s) starts[s + 1] += starts[s];
        std::vector<std::uint32_t> order(absent);
        {
            std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
            for (std::size_t i = 0; i < absent; ++i) order[next[shardOf(hashes[i], upper)]++] = static_cast<std::uint32_t>(i);
        }
        std::size_t repeats = 0;
        std::vector<std::uint32_t> seen;
        for (std::size_t s = 0; s < upper; ++s) {
            const std::size_t first = starts[s];
            const std::size_t last = starts[s + 1];
            if (last - first < 2) continue;
            std::size_t size = 8;
            while (size < (last - first) * 2) size *= 2;
            seen.assign(size, 0);
            const std::size_t mask = size - 1;
            for (std::size_t at = first; at < last; ++at) {
                const std::uint32_t i = order[at];
                const Key& key = KeyOf{}(*values[i]);
                for (std::size_t slot = homeSlot(hashes[i], mask);; slot = (slot + 1) & mask) {
                    if (seen[slot] == 0) {
                        seen[slot] = i + 1;
                        break;
                    }
                    const std::uint32_t earlier = seen[slot] - 1;
                    if (hashes[earlier] == hashes[i] && KeyOf{}(*values[earlier]) == key) {
                        values[earlier] = std::move(values[i]);
                        ++repeats;
                        break;
                    }
                }
            }
        }

        // 3. Grow once, to what the distinct new keys need, then append each shard's new records in batch order.
        // A table smaller than the buckets' gathers each shard from the buckets that fold onto it.
        const std::size_t added = absent - repeats;
        growFor(size_ + added);
        const std::size_t shards = table_ ? table_->size() : MinimumShards;
        assert(shards <= upper && upper % shards == 0);
        std::vector<std::uint32_t> gathered;
        for (std::size_t s = 0; s < shards; ++s) {
            const std::uint32_t* first = nullptr;
            const std::uint32_t* last = nullptr;
            if (shards == upper) {
                first = order.data() + starts[s];
                last = order.data() + starts[s + 1];
            } else {
                gathered.clear();
                for (std::size_t b = s; b < upper; b += shards) {
                    gathered.insert(gathered.end(), order.begin() + starts[b], order.begin() + starts[b + 1]);
                }
                std::sort(gathered.begin(), gathered.end());
                first = gathered.data();
                last = gathered.data() + gathered.size();
            }
            std::size_t adding = 0;
            for (const std::uint32_t* at = first; at != last; ++at) adding += values[*at] ? 1 : 0;
            if (adding == 0) continue;
            Shard& shard = detachShard(s);
            const std::size_t before = shard.items.size();
            const std::size_t total = before + adding;
            shard.items.reserve(total);
            if (total * 2 > shard.probes.size()) {
                std::size_t size = 8;
                while (size < total * 2) size *= 2;
                shard.probes.assign(size, 0);
                for (std::size_t i = 0; i < before; ++i) placeSlot(shard, mixed(KeyOf{}(*shard.items[i])), i);
            }
            for (const std::uint32_t* at = first; at != last; ++at) {
                if (!values[*at]) continue;
                placeSlot(shard, hashes[*at], shard.items.size());
                shard.items.push_back(std::move(values[*at]));
            }
        }
        size_ += added;
    }
    // Runs `body` on a private copy of the record under `key` and stores the result; false when none is stored.
    // The body must not change the key.
    template <typename Body>
    bool update(const Key& key, Body body) {
        const T* current = find(key);
        if (!current) return false;
        T copy = *current;
        body(copy);
        assert(KeyOf{}(copy) == key && "an update must not change the record's key");
        put(std::move(copy));
        return true;
    }
    bool erase(const Key& key) {
        if (!contains(key)) return false;
        const std::uint64_t hash = mixed(key);
        Shard& shard = detachShard(shardOf(hash, table_->size()));
        const std::size_t slot = probe(shard, key, hash);
        assert(slot != npos && shard.probes[slot] != 0);
        const std::size_t position = shard.probes[slot] - 1;
        removeSlot(shard, slot);
        const std::size_t last = shard.items.size() - 1;
        if (position != last) {
            // The last record fills the gap; its slot learns its new position.
            const Key& moved = KeyOf{}(*shard.items[last]);
            const std::size_t movedSlot = probe(shard, moved, mixed(moved));
            assert(movedSlot != npos && shard.probes[movedSlot] == last + 1);
            shard.probes[movedSlot] = static_cast<std::uint32_t>(position + 1);
            shard.items[position] = std::move(shard.items[last]);
        }
        shard.items.pop_back();
        --size_;
        return true;
    }
    // Erases every key of `keys`, in order, and returns how many were stored: the map ends as one `erase` each
    // would leave it (the same records in the same walk order, each gap filled by its shard's last record), but
    // each shard is written once and its probes placed once, rather than shifted back at every erase.
    std::size_t eraseAll(const std::vector<Key>& keys) {
        if (!table_ || keys.empty()) return 0;
        const std::size_t shards = table_->size();
        std::vector<std::uint64_t> hashes(keys.size());
        std::vector<std::uint32_t> starts(shards + 1, 0);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            hashes[i] = mixed(keys[i]);
            ++starts[shardOf(hashes[i], shards) + 1];
        }
        for (std::size_t s = 0; s < shards; ++s) starts[s + 1] += starts[s];
        std::vector<std::uint32_t> order(keys.size());
        {
            std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                order[next[shardOf(hashes[i], shards)]++] = static_cast<std::uint32_t>(i);
            }
        }
        std::size_t erased = 0;
        std::vector<std::uint32_t> doomed;  // the stored positions of one shard's keys, in the keys' order
        std::vector<std::size_t> where;     // where each record that stood at a position stands now
        std::vector<std::uint32_t> from;    // which position's record stands at each position now
        for (std::size_t s = 0; s < shards; ++s) {
            if (starts[s] == starts[s + 1] || !(*table_)[s]) continue;
            doomed.clear();
            {
                const Shard& stored = *(*table_)[s];
                for (std::size_t at = starts[s]; at < starts[s + 1]; ++at) {
                    const std::size_t slot = probe(stored, keys[order[at]], hashes[order[at]]);
                    if (slot != npos && stored.probes[slot] != 0) doomed.push_back(stored.probes[slot] - 1);
                }
            }
            if (doomed.empty()) continue;
            Shard& shard = detachShard(s);
            const std::size_t count = shard.items.size();
            where.resize(count);
            from.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                where[i] = i;
                from[i] = static_cast<std::uint32_t>(i);
            }
            for (const std::uint32_t original : doomed) {
                if (where[original] == npos) continue;  // a key named twice goes once
                const std::size_t position = where[original];
                const std::size_t last = shard.items.size() - 1;
                if (position != last) {
                    const std::uint32_t moved = from[last];
                    shard.items[position] = std::move(shard.items[last]);
                    from[position] = moved;
                    where[moved] = position;
                }
                shard.items.pop_back();
                where[original] = npos;
                ++erased;
            }
            // The probes keep their size, as erasing one at a time leaves it.
            std::fill(shard.probes.begin(), shard.probes.end(), 0);
            for (std::size_t i = 0; i < shard.items.size(); ++i) placeSlot(shard, mixed(KeyOf{}(*shard.items[i])), i);
        }
        size_ -= erased;
        return erased;
    }
    void clear() {
        table_.reset();
        size_ = 0;
    }
    // Room for `count` records in all, spread evenly.
    void reserve(std::size_t count) {
        growFor(count);
        const std::size_t shards = table_ ? table_->size() : MinimumShards;
        const std::size_t perShard = count / shards + 1;
        for (std::size_t i = 0; i < shards; ++i) detachShard(i).items.reserve(perShard);
    }

    // True when both share one table of shards: a copy that nobody has written to yet.
    bool sharesStorageWith(const CowMap& other) const { return table_ == other.table_; }

    // Shard by shard, for callers that remember what they read from each shard and read again only the shards
    // written since. The handle keeps shard `i`'s storage alive, and a shard that someone holds is never written
    // in place (its next write clones it), so a held handle equal to the current one means the shard holds
    // exactly the records it held when the handle was taken. Null for a shard that was never written. The number
    // of shards changes only when the table doubles, which moves every record to a new shard; a caller that finds
    // another count than it remembered reads everything again.
    std::size_t shardCount() const { return table_ ? table_->size() : MinimumShards; }
    using ShardHandle = SharedBlock<Shard>;
    ShardHandle shardHandle(std::size_t i) const {
        if (!table_ || i >= table_->size()) return ShardHandle();
        return (*table_)[i];
    }
    // Calls `body` with each stored element of shard `i`, in the order a whole walk meets them.
    template <typename Body>
    void forEachSharedInShard(std::size_t i, Body body) const {
        if (!table_ || i >= table_->size() || !(*table_)[i]) return;
        for (const auto& item : (*table_)[i]->items) body(item);
    }

private:
    // Multiplicative mixing: the shard comes from the high half whatever the hash's own quality; the slot within
    // the shard from a further mix of all of it.
    static std::uint64_t mixed(const Key& key) {
        return static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ULL;
    }
    static std::size_t shardOf(std::uint64_t hash, std::size_t shards) {
        return static_cast<std::size_t>(hash >> 32) & (shards - 1);
    }
    static std::size_t homeSlot(std::uint64_t hash, std::size_t mask) {
        std::uint64_t h = hash ^ (hash >> 29);
        h *= 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 32;
        return static_cast<std::size_t>(h) & mask;
    }

    // The slot holding `key`, else the empty slot where it would go; npos for a shard without probes.
    static std::size_t probe(const Shard& shard, const Key& key, std::uint64_t hash) {
        if (shard.probes.empty()) return npos;
        const std::size_t mask = shard.probes.size() - 1;
        for (std::size_t slot = homeSlot(hash, mask);; slot = (slot + 1) & mask) {
            const std::uint32_t entry = shard.probes[slot];
            if (entry == 0 || KeyOf{}(*shard.items[entry - 1]) == key) return slot;
        }
    }
    // Empties one slot and shifts back the records behind it that probed past it, so no probe stops short.
    static void removeSlot(Shard& shard, std::size_t slot) {
        const std::size_t mask = shard.probes.size() - 1;
        std::size_t hole = slot;
        for (std::size_t next = (slot + 1) & mask; shard.probes[next] != 0; next = (next + 1) & mask) {
            const std::size_t home = homeSlot(mixed(KeyOf{}(*shard.items[shard.probes[next] - 1])), mask);
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                shard.probes[hole] = shard.probes[next];
                hole = next;
            }
        }
        shard.probes[hole] = 0;
    }
    // Marks `position` as the record whose key hashes to `hash`, in the first free slot from its home.
    static void placeSlot(Shard& shard, std::uint64_t hash, std::size_t position) {
        const std::size_t mask = shard.probes.size() - 1;
        std::size_t slot = homeSlot(hash, mask);
        while (shard.probes[slot] != 0) slot = (slot + 1) & mask;
        shard.probes[slot] = static_cast<std::uint32_t>(position + 1);
    }
    static void rebuildSlots(Shard& shard) {
        std::size_t size = 8;
        while (size < shard.items.size() * 2) size *= 2;
        shard.probes.assign(size, 0);
        const std::size_t mask = size - 1;
        for (std::size_t i = 0; i < shard.items.size(); ++i) {
            std::size_t slot = homeSlot(mixed(KeyOf{}(*shard.items[i])), mask);
            while (shard.probes[slot] != 0) slot = (slot + 1) & mask;
            shard.probes[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }

    const std::shared_ptr<const T>* locate(const Key& key) const {
        if (!table_) return nullptr;
        const std::uint64_t hash = mixed(key);
        const auto& shard = (*table_)[shardOf(hash, table_->size())];
        if (!shard) return nullptr;
        const std::size_t slot = probe(*shard, key, hash);
        if (slot == npos || shard->probes[slot] == 0) return nullptr;
        return &shard->items[shard->probes[slot] - 1];
    }

    // The shard count of a table grown until `count` records average no more than `kShardFill` a shard.
    std::size_t shardsFor(std::size_t count) const {
        std::size_t wanted = table_ ? table_->size() : MinimumShards;
        while (count > wanted * kShardFill) wanted *= 2;
        return wanted;
    }
    // Doubles the table until `count` records average no more than `kShardFill` a shard. The grown table and
    // its shards are new blocks of this copy's own; other copies keep the old ones. Each new shard draws on one
    // old shard, in that shard's order. A shard this copy alone holds gives up its references rather than
    // copying them.
    void growFor(std::size_t count) {
        const std::size_t current = table_ ? table_->size() : MinimumShards;
        const std::size_t wanted = shardsFor(count);
        if (wanted == current) return;
        if (!table_) {
            table_ = SharedBlock<Table>::make(wanted);
            return;
        }
        auto grown = SharedBlock<Table>::make(wanted);
        std::vector<Shard> shards(wanted);
        const bool ownTable = table_.isUnique();
        for (auto& old : *table_) {
            if (!old) continue;
            const bool own = ownTable && old.isUnique();
            for (auto& item : old->items) {
                Shard& into = shards[shardOf(mixed(KeyOf{}(*item)), wanted)];
                if (own) {
                    into.items.push_back(std::move(item));
                } else {
                    into.items.push_back(item);
                }
            }
            if (own) old.reset();
        }
        for (std::size_t i = 0; i < wanted; ++i) {
            if (shards[i].items.empty()) continue;
            rebuildSlots(shards[i]);
            (*grown)[i] = SharedBlock<Shard>::make(std::move(shards[i]));
        }
        table_ = std::move(grown);
    }
    Shard& detachShard(std::size_t i) {
        if (!table_) {
            table_ = SharedBlock<Table>::make(MinimumShards);
        } else if (!table_.isUnique()) {
            table_ = SharedBlock<Table>::make(*table_);
        }
        auto& shard = (*table_)[i];
        if (!shard) {
            shard = SharedBlock<Shard>::make();
        } else if (!shard.isUnique()) {
            shard = SharedBlock<Shard>::make(*shard);
        }
        return *shard;
    }

    SharedBlock<Table> table_;
    std::size_t size_ = 0;
};

// One record held by reference until a copy writes to it (the settings record).
template <typename T>
class CowValue {
public:
    CowValue() : value_(std::make_shared<const T>()) {}
    explicit CowValue(T value) : value_(std::make_shared<const T>(std::move(value))) {}

    const T& get() const { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }

    void set(T value) { value_ = std::make_shared<const T>(std::move(value)); }
    template <typename Body>
    void update(Body body) {
        T copy = *value_;
        body(copy);
        set(std::move(copy));
    }

    bool sharesStorageWith(const CowValue& other) const { return value_ == other.value_; }

private:
    std::shared_ptr<const T> value_;
};

}  // namespace mossbridge
