/*
 * Checks the bookkeeping of what has to be stored or deleted after an operation: one changed and
 * one deleted set of ids per record kind, plus lists of source lines and deleted source batches.
 * The rule behind most cases is that the latest mark of a record replaces the earlier one, whether
 * it comes from a single call, a merge or a bulk removal. Seeded random tests hold the move, bulk
 * and word-wise forms against their plain counterparts. The rest covers the ids used as keys,
 * their order, and the text names of the record kinds.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Ledger/LedgerDelta.h"
#include "Values/UUID.h"

namespace mossbridge {
namespace {

// The text contains letters, so its upper-case and lower-case forms differ. An id made only of
// digits would let the letter-case tests pass without testing anything.
const UUID kSomeID = *UUID::parse("0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3");

TEST(LedgerDeltaTests, LaterMarkOfOneRecordWins) {
    const struct {
        const char* name;
        bool deleteFirst;
        bool endsChanged;
    } kCases[] = {
        {"changed then deleted ends deleted", false, false},
        {"deleted then changed ends changed", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerDelta delta;
        if (c.deleteFirst) {
            delta.remove(RecordKind::transaction, "X");
            delta.change(RecordKind::transaction, "X");
        } else {
            delta.change(RecordKind::transaction, "X");
            delta.remove(RecordKind::transaction, "X");
        }
        // One flag and its negation are enough, because a marked record is in exactly one of the
        // two sets.
        EXPECT_EQ(delta.isChanged(RecordKind::transaction, "X"), c.endsChanged);
        EXPECT_EQ(delta.isDeleted(RecordKind::transaction, "X"), !c.endsChanged);
        EXPECT_FALSE(delta.isEmpty());
    }
}

// The delta passed to `merge` counts as the later one, so where both name a record its mark
// replaces the mark already held.
TEST(LedgerDeltaTests, MergedMarksWinOverOwnMarks) {
    const struct {
        const char* name;
        bool ownDeleted;
        bool otherDeleted;
    } kCases[] = {
        {"own deleted, other changed", true, false},
        {"own changed, other deleted", false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerDelta own;
        LedgerDelta other;
        c.ownDeleted ? own.remove(RecordKind::merchant, kSomeID) : own.change(RecordKind::merchant, kSomeID);
        c.otherDeleted ? other.remove(RecordKind::merchant, kSomeID) : other.change(RecordKind::merchant, kSomeID);
        own.merge(other);
        EXPECT_EQ(own.isDeleted(RecordKind::merchant, kSomeID), c.otherDeleted);
        EXPECT_EQ(own.isChanged(RecordKind::merchant, kSomeID), !c.otherDeleted);
    }
}

// The kinds kept under a UUID read an id text in either case as that UUID; the other kinds keep their text.
TEST(LedgerDeltaTests, UUIDKindsMarkOneRecordWhateverTheLetterCase) {
    const std::string upper = kSomeID.text();
    std::string lower = upper;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        const char* name;
        RecordKind kind;
        // A UUID kind folds all three forms into 1 mark. A text kind ends with 2, because the UUID
        // form is stored as the upper-case text and meets the mark already there, while the
        // lower-case text stays separate.
        std::size_t marks;  // after marking the upper, lower and UUID forms
    } kCases[] = {
        {"transaction ids are UUIDs", RecordKind::transaction, 1},
        {"batch ids are UUIDs", RecordKind::batch, 1},
        {"layout ids are texts", RecordKind::profile, 2},
        {"model filing keys are texts", RecordKind::aiFiling, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerDelta delta;
        delta.change(c.kind, std::string_view(lower));
        delta.change(c.kind, std::string_view(upper));
        delta.change(c.kind, kSomeID);
        EXPECT_EQ(delta.changedCount(c.kind), c.marks);
        EXPECT_TRUE(delta.isChanged(c.kind, std::string_view(upper)));
        delta.remove(c.kind, std::string_view(lower));
        // The removal uses the lower-case text. For a UUID kind that is the only mark, so nothing
        // stays changed; for a text kind the upper-case mark is a different record and remains.
        EXPECT_EQ(delta.isChanged(c.kind, kSomeID), c.marks == 2);
    }
}

TEST(LedgerDeltaTests, MergeAppendsSourceLinesAndBatchesKeepingRepeats) {
    const UUID batch = kSomeID;
    const SourceLine line{batch, 3, "01/02/2025,COFFEE,-4.50"};
    LedgerDelta own;
    own.sourceLines.push_back(line);
    own.deletedSourceBatches.push_back(batch);
    LedgerDelta other;
    other.sourceLines.push_back(line);
    other.sourceLines.push_back(SourceLine{batch, 4, "next"});
    other.deletedSourceBatches.push_back(batch);

    own.merge(other);

    // Lines are a list, not a set: one own line and two merged ones make 3, with the repeat kept
    // and the own line first. The size is asserted because index 2 is read below.
    ASSERT_EQ(own.sourceLines.size(), 3u);
    EXPECT_EQ(own.sourceLines[0], line);
    EXPECT_EQ(own.sourceLines[1], line);
    EXPECT_EQ(own.sourceLines[2].line, 4);
    EXPECT_EQ(own.deletedSourceBatches.size(), 2u);
}

TEST(LedgerDeltaTests, MergingADeltaIntoItselfKeepsItsMarks) {
    LedgerDelta delta;
    delta.change(RecordKind::rule, "A");
    delta.remove(RecordKind::rule, "B");
    delta.sourceLines.push_back(SourceLine{kSomeID, 1, "x"});
    // Source and target are the same object here. The merge must not erase marks while going
    // through them, nor lose its place in a list that it is extending, which grows from one line
    // to two.
    delta.merge(delta);
    EXPECT_TRUE(delta.isChanged(RecordKind::rule, "A"));
    EXPECT_TRUE(delta.isDeleted(RecordKind::rule, "B"));
    EXPECT_EQ(delta.sourceLines.size(), 2u);
}

// Taking a delta over must leave exactly what copying it leaves, whichever kinds, marks and lines the two share.
TEST(LedgerDeltaTests, MergingByMoveEqualsMergingACopy) {
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(31);
    const RecordKind kinds[] = {RecordKind::transaction, RecordKind::merchant, RecordKind::rule};
    auto randomDelta = [&] {
        LedgerDelta delta;
        // Between 0 and 11 marks fall on 3 kinds with 6 ids each. Empty deltas therefore occur,
        // and so do ids marked on both sides, which is where the two forms of merge could differ.
        const int marks = static_cast<int>(random() % 12);
        for (int i = 0; i < marks; ++i) {
            const RecordKind kind = kinds[random() % 3];
            const std::string id = std::to_string(random() % 6);
            if (random() % 3 == 0) {
                delta.remove(kind, id);
            } else {
                delta.change(kind, id);
            }
        }
        for (int i = static_cast<int>(random() % 3); i > 0; --i) {
            delta.sourceLines.push_back(SourceLine{kSomeID, static_cast<int>(random() % 5), "line"});
        }
        if (random() % 4 == 0) delta.deletedSourceBatches.push_back(kSomeID);
        return delta;
    };
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        const LedgerDelta own = randomDelta();
        LedgerDelta other = randomDelta();
        // The copying merge has to come first, as the contents of `other` can no longer be relied
        // on once it has been moved from.
        LedgerDelta copied = own;
        copied.merge(other);
        LedgerDelta moved = own;
        moved.merge(std::move(other));
        // The containers are compared directly instead of through `isChanged`, so a kind left with
        // an empty set on one side only would also show up as a difference.
        EXPECT_EQ(moved.changed, copied.changed);
        EXPECT_EQ(moved.deleted, copied.deleted);
        EXPECT_EQ(moved.sourceLines, copied.sourceLines);
        EXPECT_EQ(moved.deletedSourceBatches, copied.deletedSourceBatches);
    }
}

TEST(LedgerDeltaTests, EmptinessIgnoresKindsLeftWithEmptySets) {
    LedgerDelta delta;
    EXPECT_TRUE(delta.isEmpty());
    delta.change(RecordKind::budget, "A");
    delta.remove(RecordKind::budget, "A");  // `changed[budget]` is now an empty set
    delta.change(RecordKind::person, "P");
    delta.remove(RecordKind::person, "P");
    delta.change(RecordKind::person, "P");
    delta.remove(RecordKind::person, "P");
    // The entry for the kind remains after its last id is gone, so emptiness has to be judged by
    // the ids and not by the number of kinds.
    EXPECT_EQ(delta.changed.count(RecordKind::budget), 1u);
    EXPECT_FALSE(delta.isEmpty()) << "deleted ids still ask the store for something";

    LedgerDelta onlyEmptySets;
    // Indexing alone inserts an empty set for the kind, which gives a delta that has entries but
    // no ids.
    onlyEmptySets.changed[RecordKind::account];
    onlyEmptySets.deleted[RecordKind::change];
    EXPECT_TRUE(onlyEmptySets.isEmpty());
    // A deleted source batch makes the delta non-empty by itself, without any record being marked.
    onlyEmptySets.deletedSourceBatches.push_back(kSomeID);
    EXPECT_FALSE(onlyEmptySets.isEmpty());
}

TEST(LedgerDeltaTests, IdsAreExactTextPerKind) {
    LedgerDelta delta;
    delta.change(RecordKind::person, kSomeID);
    EXPECT_TRUE(delta.isChanged(RecordKind::person, "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3"))
        << "the UUID form stores the upper-case text";
    delta.change(RecordKind::person, "0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3");
    EXPECT_EQ(delta.changedCount(RecordKind::person), 1u)
        << "a lower-case text names the same record, which the store keeps under one row";

    delta.change(RecordKind::account, kSomeID);
    delta.remove(RecordKind::person, kSomeID);
    EXPECT_TRUE(delta.isChanged(RecordKind::account, kSomeID)) << "the same id under another kind is independent";
}

// Marking a batch for removal ends as removing each id in turn would: over earlier changes and removals of some of
// the same ids, with repeats in the batch, for a kind keyed by UUID and for one keyed by text.
TEST(LedgerDeltaTests, RemovingABatchEqualsRemovingEachId) {
    // 150 marks and 120 removals are drawn from 200 ids, so a batch will typically hold repeats
    // and meet ids already changed, already removed or not marked at all.
    std::mt19937_64 random(7);
    std::vector<UUID> pool(200);
    for (UUID& id : pool) {
        for (auto& byte : id.bytes) byte = static_cast<std::uint8_t>(random());
    }
    // The first kind keeps the id as a UUID and the second as its text, so both forms of key pass
    // through the bulk removal.
    for (RecordKind kind : {RecordKind::transaction, RecordKind::aiFiling}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        for (int round = 0; round < 20; ++round) {
            LedgerDelta before;
            for (int i = 0; i < 150; ++i) {
                const UUID& id = pool[random() % pool.size()];
                if (random() % 3 == 0) {
                    before.remove(kind, id);
                } else {
                    before.change(kind, id);
                }
            }
            std::vector<UUID> batch;
            for (int i = 0; i < 120; ++i) batch.push_back(pool[random() % pool.size()]);

            // Both sides start from a copy of the same delta, so any difference comes from the way
            // the ids were removed.
            LedgerDelta each = before;
            for (const UUID& id : batch) each.remove(kind, id);
            LedgerDelta bulk = before;
            bulk.removeAll(kind, batch);
            ASSERT_EQ(bulk.changed, each.changed);
            ASSERT_EQ(bulk.deleted, each.deleted);
        }
    }
}

// The word-at-a-time order agrees with the ids' own order: on random ids, on ids that differ in one byte only (at
// each place, both ways, including bytes with the high bit set), and on equal ids.
TEST(LedgerDeltaTests, IdOrderAgreesWithTheIdsOwnOrder) {
    std::mt19937_64 random(11);
    auto randomID = [&] {
        UUID id;
        for (auto& byte : id.bytes) byte = static_cast<std::uint8_t>(random());
        return id;
    };
    for (int i = 0; i < 2000; ++i) {
        const UUID a = randomID();
        UUID b = a;
        const std::size_t place = static_cast<std::size_t>(random() % 16);
        // The place runs from 0 to 15, so the differing byte falls in either half of the id. The
        // new byte can happen to equal the old one, in which case the two ids are the same.
        b.bytes[place] = static_cast<std::uint8_t>(random());
        // Checks the pair in both directions, then against an unrelated id, and last an id against
        // itself, where neither comes before the other.
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, randomID()}, std::pair{a, a}}) {
            ASSERT_EQ(idBefore(x, y), x < y) << x << " " << y;
        }
    }
}

// A record id is a UUID or a text, never both: UUIDs order first by their bytes, then texts by theirs, and an
// empty text is still a text. Copies keep their own text.
TEST(RecordIDTests, UUIDsAndTextsKeepTheirOrderAndTheirText) {
    const UUID low = *UUID::parse("00000000-0000-4000-8000-000000000001");
    // The array is written in the expected ascending order, so comparing the positions gives the
    // expected result for each pair. A new entry has to go in at its sorted place.
    const RecordID ids[] = {RecordID(low), RecordID(kSomeID), RecordID(std::string_view()), RecordID("a"),
                            RecordID("b")};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        for (std::size_t j = 0; j < std::size(ids); ++j) {
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            EXPECT_EQ(ids[i] < ids[j], i < j);
            EXPECT_EQ(ids[i] == ids[j], i == j);
        }
    }
    EXPECT_TRUE(ids[1].isUUID());
    EXPECT_EQ(ids[1].text(), kSomeID.text());
    EXPECT_FALSE(ids[2].isUUID());
    EXPECT_EQ(ids[2].text(), "");
    EXPECT_FALSE(RecordID(kSomeID) == RecordID(kSomeID.text())) << "a UUID and its text are told apart here";

    RecordID copy = ids[3];
    // Assigning over a copy must replace its text and leave the element it was first copied from
    // as it was.
    copy = ids[4];
    EXPECT_EQ(copy.plainText(), "b");
    EXPECT_EQ(ids[3].plainText(), "a");
}

TEST(RecordKindTests, RawValuesRoundTripExactly) {
    std::unordered_set<std::string> seen;
    for (RecordKind kind : kAllRecordKinds) {
        const std::string raw(rawValue(kind));
        // The insertion fails on a repeated name, so this also checks that no two kinds share one.
        EXPECT_TRUE(seen.insert(raw).second) << raw;
        EXPECT_EQ(recordKindFromRawValue(raw), kind) << raw;
    }
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(rawValue(RecordKind::aiFiling), "aiFiling");
    // Checking the first and last entries pins both ends of the list's order as well as the names.
    EXPECT_EQ(rawValue(kAllRecordKinds[0]), "person");
    EXPECT_EQ(rawValue(kAllRecordKinds[11]), "settings");

    // Names are matched exactly: a different letter case, an empty text or a trailing space gives
    // no kind.
    for (const char* text : {"aifiling", "Settings", "Transaction", "", "transaction "}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(recordKindFromRawValue(text).has_value());
    }
}

}  // namespace
}  // namespace mossbridge
