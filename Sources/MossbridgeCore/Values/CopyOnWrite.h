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
//     element into the gap); callers that need an order sort.
//  5. A shard or table is written in place only while this copy alone holds it (`use_count() == 1`); a copy
//     held elsewhere, on any thread, is never written.

#include <array>
#include <cassert>
#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mossbridge {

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
        auto fresh = std::make_shared<Block>();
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
            block_ = std::make_shared<Block>();
        } else if (block_.use_count() > 1) {
            block_ = std::make_shared<Block>(*block_);
        }
        return *block_;
    }

    std::shared_ptr<Block> block_;
};

// A keyed collection of records (merchants, transactions, model filings). `KeyOf` reads an element's key.
//
// The records are spread over `ShardCount` shards by key hash, each shard shared on its own. A copy shares the
// table of shards; its first write clones that table (`ShardCount` references) and the one shard it writes to,
// so an edit of one transaction in a ten-year ledger clones a few hundred references, not a hundred thousand.
template <typename Key, typename T, typename KeyOf, typename Hash = std::hash<Key>, std::size_t ShardCount = 256>
class CowMap {
    static_assert(ShardCount > 0 && (ShardCount & (ShardCount - 1)) == 0, "ShardCount must be a power of two");

    struct Shard {
        std::vector<std::shared_ptr<const T>> items;
        std::unordered_map<Key, std::size_t, Hash> index;
    };
    using Table = std::array<std::shared_ptr<Shard>, ShardCount>;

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
            if (!table_) {
                shard_ = ShardCount;
                return;
            }
            for (; shard_ < ShardCount; ++shard_) {
                const auto& shard = (*table_)[shard_];
                if (shard && !shard->items.empty()) {
                    items_ = &shard->items;
                    return;
                }
            }
        }

        const Table* table_ = nullptr;
        const std::vector<std::shared_ptr<const T>>* items_ = nullptr;
        std::size_t shard_ = ShardCount;
        std::size_t item_ = 0;
    };
    using iterator = const_iterator;

    CowMap() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return const_iterator(table_.get(), 0); }
    const_iterator end() const { return const_iterator(nullptr, ShardCount); }

    const T* find(const Key& key) const {
        const Shard* shard = shardFor(key);
        if (!shard) return nullptr;
        auto hit = shard->index.find(key);
        return hit == shard->index.end() ? nullptr : shard->items[hit->second].get();
    }
    bool contains(const Key& key) const { return find(key) != nullptr; }
    const T& at(const Key& key) const {
        const T* found = find(key);
        assert(found && "CowMap::at with a key that is not stored");
        return *found;
    }
    std::shared_ptr<const T> shared(const Key& key) const {
        const Shard* shard = shardFor(key);
        if (!shard) return nullptr;
        auto hit = shard->index.find(key);
        return hit == shard->index.end() ? nullptr : shard->items[hit->second];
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
        Key key = KeyOf{}(*value);
        Shard& shard = detach(key);
        auto hit = shard.index.find(key);
        if (hit != shard.index.end()) {
            shard.items[hit->second] = std::move(value);
        } else {
            shard.index.emplace(std::move(key), shard.items.size());
            shard.items.push_back(std::move(value));
            ++size_;
        }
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
        Shard& shard = detach(key);
        auto hit = shard.index.find(key);
        const std::size_t slot = hit->second;
        shard.index.erase(hit);
        const std::size_t last = shard.items.size() - 1;
        if (slot != last) {
            shard.items[slot] = std::move(shard.items[last]);
            shard.index[KeyOf{}(*shard.items[slot])] = slot;
        }
        shard.items.pop_back();
        --size_;
        return true;
    }
    void clear() {
        table_.reset();
        size_ = 0;
    }
    // Room for `count` records in all, spread evenly.
    void reserve(std::size_t count) {
        const std::size_t perShard = count / ShardCount + 1;
        for (std::size_t i = 0; i < ShardCount; ++i) {
            Shard& shard = detachShard(i);
            shard.items.reserve(perShard);
            shard.index.reserve(perShard);
        }
    }

    // True when both share one table of shards: a copy that nobody has written to yet.
    bool sharesStorageWith(const CowMap& other) const { return table_ == other.table_; }

    // Shard by shard, for callers that remember what they read from each shard and read again only the shards
    // written since. The handle keeps shard `i`'s storage alive, and a shard that someone holds is never written
    // in place (its next write clones it), so a held handle equal to the current one means the shard holds
    // exactly the records it held when the handle was taken. Null for a shard that was never written.
    static constexpr std::size_t shardCount = ShardCount;
    std::shared_ptr<const void> shardHandle(std::size_t i) const {
        if (!table_) return nullptr;
        return (*table_)[i];
    }
    // Calls `body` with each stored element of shard `i`, in the order a whole walk meets them.
    template <typename Body>
    void forEachSharedInShard(std::size_t i, Body body) const {
        if (!table_ || !(*table_)[i]) return;
        for (const auto& item : (*table_)[i]->items) body(item);
    }

private:
    static std::size_t shardIndex(const Key& key) {
        // Multiplicative mixing picks the shard from the hash's high bits, whatever the hash's own quality.
        const std::uint64_t mixed = static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(mixed >> 32) & (ShardCount - 1);
    }
    const Shard* shardFor(const Key& key) const { return table_ ? (*table_)[shardIndex(key)].get() : nullptr; }
    Shard& detach(const Key& key) { return detachShard(shardIndex(key)); }
    Shard& detachShard(std::size_t i) {
        if (!table_) {
            table_ = std::make_shared<Table>();
        } else if (table_.use_count() > 1) {
            table_ = std::make_shared<Table>(*table_);
        }
        auto& shard = (*table_)[i];
        if (!shard) {
            shard = std::make_shared<Shard>();
        } else if (shard.use_count() > 1) {
            shard = std::make_shared<Shard>(*shard);
        }
        return *shard;
    }

    std::shared_ptr<Table> table_;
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
