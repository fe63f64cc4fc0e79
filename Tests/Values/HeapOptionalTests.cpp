// A heap-held optional must behave as std::optional does for every use a record makes of it, and be a value:
// its copies never share what they hold.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Records/ModelsJSON.h"
#include "Values/HeapOptional.h"

namespace mossbridge {
namespace {

using Texts = std::vector<std::string>;

static_assert(sizeof(HeapOptional<Texts>) == sizeof(void*));
static_assert(std::is_nothrow_move_constructible_v<HeapOptional<std::string>>);
static_assert(std::is_nothrow_move_assignable_v<HeapOptional<std::string>>);

TEST(HeapOptionalTests, CopiesOwnTheirValue) {
    HeapOptional<Texts> original = Texts{"a"};
    HeapOptional<Texts> copy = original;
    copy->push_back("b");
    EXPECT_EQ(*original, Texts{"a"});
    EXPECT_EQ(copy->size(), 2u);

    HeapOptional<Texts> assigned;
    assigned = original;
    original->clear();
    EXPECT_EQ(*assigned, Texts{"a"});

    assigned = assigned;  // self-assignment keeps the value
    EXPECT_EQ(*assigned, Texts{"a"});

    HeapOptional<Texts> moved = std::move(assigned);
    EXPECT_FALSE(assigned.has_value());  // NOLINT: a moved-from one is empty, as promised
    EXPECT_EQ(*moved, Texts{"a"});
}

// Every way a member is set or cleared, against std::optional doing the same.
TEST(HeapOptionalTests, AssignmentsMatchStdOptional) {
    const struct {
        const char* name;
        std::function<void(HeapOptional<std::string>&)> onHeap;
        std::function<void(std::optional<std::string>&)> inPlace;
    } kCases[] = {
        {"a value", [](auto& o) { o = std::string("x"); }, [](auto& o) { o = std::string("x"); }},
        {"a literal", [](auto& o) { o = "1042"; }, [](auto& o) { o = "1042"; }},
        {"an empty text", [](auto& o) { o = std::string(); }, [](auto& o) { o = std::string(); }},
        {"nullopt", [](auto& o) { o = std::nullopt; }, [](auto& o) { o = std::nullopt; }},
        {"a set optional", [](auto& o) { o = std::optional<std::string>("y"); },
         [](auto& o) { o = std::optional<std::string>("y"); }},
        {"an empty optional", [](auto& o) { o = std::optional<std::string>(); },
         [](auto& o) { o = std::optional<std::string>(); }},
        {"reset", [](auto& o) { o.reset(); }, [](auto& o) { o.reset(); }},
        {"emplace", [](auto& o) { o.emplace(3, 'z'); }, [](auto& o) { o.emplace(3, 'z'); }},
        {"write through *", [](auto& o) { if (o) *o += "!"; }, [](auto& o) { if (o) *o += "!"; }},
    };
    for (const bool startsSet : {false, true}) {
        for (const auto& c : kCases) {
            HeapOptional<std::string> onHeap;
            std::optional<std::string> inPlace;
            if (startsSet) {
                onHeap = "start";
                inPlace = "start";
            }
            c.onHeap(onHeap);
            c.inPlace(inPlace);
            SCOPED_TRACE(std::string(c.name) + (startsSet ? " over a value" : " over nothing"));
            EXPECT_EQ(onHeap.has_value(), inPlace.has_value());
            EXPECT_EQ(static_cast<bool>(onHeap), static_cast<bool>(inPlace));
            EXPECT_TRUE(onHeap == inPlace);
            EXPECT_EQ(std::optional<std::string>(onHeap), inPlace);
            EXPECT_EQ(onHeap.value_or("fallback"), inPlace.value_or("fallback"));
            EXPECT_EQ(std::hash<HeapOptional<std::string>>{}(onHeap),
                      std::hash<std::optional<std::string>>{}(inPlace));
            EXPECT_EQ(record_value::Field<HeapOptional<std::string>>::hash(onHeap),
                      record_value::Field<std::optional<std::string>>::hash(inPlace));
        }
    }
}

TEST(HeapOptionalTests, ReadsAndComparisons) {
    HeapOptional<std::string> empty;
    HeapOptional<std::string> set = "abc";
    EXPECT_THROW((void)empty.value(), std::bad_optional_access);
    EXPECT_EQ(set.value(), "abc");
    EXPECT_EQ(set->size(), 3u);
    EXPECT_TRUE(set == "abc");
    EXPECT_FALSE(empty == "abc");
    EXPECT_EQ(std::move(set).value_or("x"), "abc");  // NOLINT: reading a moved value is the case under test

    const struct {
        const char* name;
        HeapOptional<std::string> a;
        HeapOptional<std::string> b;
        bool equal;
    } kCases[] = {
        {"both empty", {}, {}, true},
        {"one empty", {}, std::string("a"), false},
        {"empty text is a value", std::string(), {}, false},
        {"same text", std::string("a"), std::string("a"), true},
        {"other text", std::string("a"), std::string("b"), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.a == std::optional<std::string>(c.b), c.equal);
        EXPECT_EQ(record_value::Field<HeapOptional<std::string>>::equal(c.a, c.b), c.equal);
        EXPECT_EQ(c.a == std::nullopt, !c.a.has_value());
        if (c.b) {
            EXPECT_EQ(c.a == *c.b, c.equal);
        }
    }
    // Texts compare as text in a record, canonically equivalent spellings alike, as the in-place member did.
    EXPECT_TRUE(record_value::Field<HeapOptional<std::string>>::equal(HeapOptional<std::string>("caf\xC3\xA9"),
                                                                      HeapOptional<std::string>("cafe\xCC\x81")));
}

}  // namespace
}  // namespace mossbridge
