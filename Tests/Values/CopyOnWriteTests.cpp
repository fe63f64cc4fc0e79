// The keyed copy-on-write map held to a plain std::map through random writes: puts, replacements, updates and
// erases (which move records between positions and shift the probe table), with copies taken along the way that
// must keep exactly what they held. The map starts at one shard, so the table doubles several times under the
// test and every record moves to a new shard each time.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Values/CopyOnWrite.h"

namespace mossbridge {
namespace {

struct Entry {
    std::uint64_t key = 0;
    std::string value;
    friend bool operator==(const Entry&, const Entry&) = default;
};

struct KeyOfEntry {
    const std::uint64_t& operator()(const Entry& entry) const { return entry.key; }
};

// An identity hash, the worst case the map must spread: keys that differ only in high bits.
struct PlainHash {
    std::size_t operator()(std::uint64_t key) const { return static_cast<std::size_t>(key); }
};

using Map = CowMap<std::uint64_t, Entry, KeyOfEntry, PlainHash, 1>;
using Reference = std::map<std::uint64_t, std::string>;

// Every look-up, the size and a whole walk agree with the reference.
void expectSame(const Map& map, const Reference& reference, std::uint64_t keyRange, std::uint64_t keyStride) {
    ASSERT_EQ(map.size(), reference.size());
    Reference walked;
    std::size_t steps = 0;
    for (const Entry& entry : map) {
        walked.emplace(entry.key, entry.value);
        ++steps;
    }
    ASSERT_EQ(steps, reference.size()) << "a walk meets each record once";
    ASSERT_EQ(walked, reference);
    for (std::uint64_t index = 0; index < keyRange; ++index) {
        const std::uint64_t key = index * keyStride;
        const Entry* found = map.find(key);
        const auto expected = reference.find(key);
        if (expected == reference.end()) {
            ASSERT_EQ(found, nullptr) << "key " << key;
        } else {
            ASSERT_NE(found, nullptr) << "key " << key;
            ASSERT_EQ(found->value, expected->second) << "key " << key;
        }
    }
}

TEST(CowMap, RandomWritesAndCopiesMatchAPlainMap) {
    const struct {
        const char* name;
        std::uint64_t keyRange;
        std::uint64_t keyStride;  // keys far apart in the hash's low bits, or close together
    } kCases[] = {
        {"dense keys", 3000, 1},
        {"keys apart in high bits only", 3000, std::uint64_t{1} << 40},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(2024);
        Map map;
        Reference reference;
        std::vector<std::pair<Map, Reference>> snapshots;
        for (int step = 0; step < 20000; ++step) {
            const std::uint64_t index = random() % c.keyRange;
            const std::uint64_t key = index * c.keyStride;
            switch (random() % 5) {
                case 0:
                case 1: {
                    std::string value = "v";
                    value += std::to_string(step);
                    map.put(Entry{key, value});
                    reference[key] = value;
                    break;
                }
                case 2: {
                    const bool had = reference.count(key) > 0;
                    EXPECT_EQ(map.update(key, [&](Entry& e) { e.value += "+"; }), had);
                    if (had) reference[key] += "+";
                    break;
                }
                default:
                    EXPECT_EQ(map.erase(key), reference.erase(key) > 0);
            }
            if (step % 2500 == 0) snapshots.emplace_back(map, reference);
        }
        ASSERT_GT(map.shardCount(), 1u) << "the table grew";
        ASSERT_NO_FATAL_FAILURE(expectSame(map, reference, c.keyRange, c.keyStride));
        for (const auto& [snapshot, expected] : snapshots) {
            ASSERT_NO_FATAL_FAILURE(expectSame(snapshot, expected, c.keyRange, c.keyStride));
        }
    }
}

TEST(CowMap, GrowingCopyLeavesTheOriginalWhole) {
    Map original;
    for (std::uint64_t key = 0; key < 64; ++key) original.put(Entry{key, "first"});
    const std::size_t shardsBefore = original.shardCount();
    Map grown = original;
    for (std::uint64_t key = 64; key < 1000; ++key) grown.put(Entry{key, "second"});
    grown.erase(3);

    EXPECT_GT(grown.shardCount(), shardsBefore);
    EXPECT_EQ(original.shardCount(), shardsBefore);
    EXPECT_EQ(original.size(), 64u);
    EXPECT_NE(original.find(3), nullptr);
    EXPECT_EQ(original.find(64), nullptr);
    EXPECT_EQ(grown.size(), 999u);
    EXPECT_EQ(grown.find(3), nullptr);
    for (std::uint64_t key = 0; key < 1000; ++key) {
        if (key != 3) {
            EXPECT_NE(grown.find(key), nullptr) << key;
        }
    }
}

// A shard handle taken before a write still shows the shard as it was; the map hands out a new one.
TEST(CowMap, AWrittenShardGetsANewHandleAndTheOldOneKeepsItsRecords) {
    Map map;
    for (std::uint64_t key = 0; key < 10; ++key) map.put(Entry{key, "a"});
    const Map::ShardHandle before = map.shardHandle(0);
    map.put(Entry{5, "b"});
    EXPECT_FALSE(map.shardHandle(0) == before);
    EXPECT_EQ(before->items.size(), 10u);
    for (const auto& item : before->items) EXPECT_EQ(item->value, "a");
}

// The records a whole walk meets, in its order, as the stored elements themselves.
std::vector<const Entry*> walkOf(const Map& map) {
    std::vector<const Entry*> walked;
    for (const Entry& entry : map) walked.push_back(&entry);
    return walked;
}

// A bulk put ends exactly as one put each in the same order: the same stored elements in the same walk order, the
// same shard count, the same look-ups; copies taken before it keep what they held. The maps start from a history
// of puts and erases (so shards hold records out of insertion order), and the batches mix stored keys, new keys
// and keys named more than once, at sizes that double the table several times, not at all, or (once the repeats
// are counted) fewer times than the batch's length alone would suggest.
TEST(CowMap, BulkPutEqualsOnePutEach) {
    const struct {
        const char* name;
        int history;            // random puts and erases before the batch
        std::size_t batch;      // records in the batch
        std::uint64_t keyRange;  // keys are drawn below this
        bool keepCopy;          // a copy of the map is held while the batch goes in
    } kCases[] = {
        {"into an empty map, many doublings", 0, 5000, 1'000'000, false},
        {"new keys over a history, copy held", 3000, 4000, 1'000'000, true},
        {"mostly stored and repeated keys", 3000, 4000, 2500, true},
        {"a batch smaller than a shard", 500, 7, 1000, false},
        {"repeats only", 200, 300, 40, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(seed);
            std::mt19937_64 random(seed);
            Map start;
            for (int step = 0; step < c.history; ++step) {
                const std::uint64_t key = random() % c.keyRange;
                if (random() % 4 == 0) {
                    start.erase(key);
                } else {
                    start.put(Entry{key, "old" + std::to_string(step)});
                }
            }
            std::vector<std::shared_ptr<const Entry>> batch;
            for (std::size_t i = 0; i < c.batch; ++i) {
                batch.push_back(std::make_shared<const Entry>(Entry{random() % c.keyRange, "new" + std::to_string(i)}));
            }
            const Map copy = start;
            const std::vector<const Entry*> copyWalk = walkOf(copy);

            Map single = start;
            for (const auto& value : batch) single.put(value);
            Map bulk = start;
            if (!c.keepCopy) start = Map();
            bulk.putAll(batch);

            ASSERT_EQ(bulk.size(), single.size());
            ASSERT_EQ(bulk.shardCount(), single.shardCount());
            ASSERT_EQ(walkOf(bulk), walkOf(single));
            for (const auto& value : batch) ASSERT_EQ(bulk.find(value->key), single.find(value->key));
            ASSERT_EQ(walkOf(copy), copyWalk) << "a copy never sees the batch";
        }
    }
}

// A bulk erase ends exactly as one erase each in the same order: the same records in the same walk order (each gap
// filled by its shard's last record), the same look-ups, and copies taken before it keep what they held. The
// batches mix stored keys, keys named twice and keys never stored.
TEST(CowMap, BulkEraseEqualsOneEraseEach) {
    const struct {
        const char* name;
        std::size_t stored;
        std::size_t batch;
        std::uint64_t keyRange;
    } kCases[] = {
        {"most of a large map", 4000, 3500, 5000},
        {"a few from a large map", 4000, 20, 5000},
        {"repeats and absent keys", 300, 600, 600},
        {"everything", 500, 2000, 500},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(seed);
            std::mt19937_64 random(seed);
            Map start;
            for (std::size_t i = 0; i < c.stored; ++i) {
                start.put(Entry{random() % c.keyRange, "v" + std::to_string(i)});
                if (random() % 5 == 0) start.erase(random() % c.keyRange);
            }
            std::vector<std::uint64_t> batch;
            for (std::size_t i = 0; i < c.batch; ++i) batch.push_back(random() % c.keyRange);
            const Map copy = start;
            const std::vector<const Entry*> copyWalk = walkOf(copy);

            Map single = start;
            std::size_t erasedOneByOne = 0;
            for (std::uint64_t key : batch) erasedOneByOne += single.erase(key) ? 1 : 0;
            Map bulk = start;
            EXPECT_EQ(bulk.eraseAll(batch), erasedOneByOne);

            ASSERT_EQ(bulk.size(), single.size());
            ASSERT_EQ(walkOf(bulk), walkOf(single));
            for (std::uint64_t key = 0; key < c.keyRange; ++key) ASSERT_EQ(bulk.find(key), single.find(key)) << key;
            ASSERT_EQ(walkOf(copy), copyWalk) << "a copy never sees the erase";
            // The map takes writes as before.
            bulk.put(Entry{batch.front(), "again"});
            ASSERT_NE(bulk.find(batch.front()), nullptr);
            EXPECT_EQ(bulk.find(batch.front())->value, "again");
        }
    }
}

// The batch decides the growth by its distinct new keys: a batch whose length alone would double the table, but
// whose repeats keep it within the current shards, leaves the table as one put each does.
TEST(CowMap, BulkPutOfRepeatedKeysGrowsOnlyForDistinctOnes) {
    Map single;
    for (std::uint64_t key = 0; key < 60; ++key) single.put(Entry{key, "a"});
    ASSERT_EQ(single.shardCount(), 1u);
    Map bulk = single;
    std::vector<std::shared_ptr<Entry>> batch;
    for (std::uint64_t round = 0; round < 3; ++round) {
        for (std::uint64_t key = 100; key < 104; ++key) batch.push_back(std::make_shared<Entry>(Entry{key, std::to_string(round)}));
    }
    for (const auto& value : batch) single.put(std::shared_ptr<const Entry>(value));
    bulk.putAll(batch);

    EXPECT_EQ(single.shardCount(), 1u);
    EXPECT_EQ(bulk.shardCount(), 1u);
    EXPECT_EQ(walkOf(bulk), walkOf(single));
    ASSERT_NE(bulk.find(103), nullptr);
    EXPECT_EQ(bulk.find(103)->value, "2") << "the later record of a repeated key wins";
}

}  // namespace
}  // namespace mossbridge
