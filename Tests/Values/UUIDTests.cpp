#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Values/UUID.h"

namespace mossbridge {
namespace {

constexpr const char* kUpper = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

TEST(UUIDText, ReadsEitherCaseAndWritesUpperCase) {
    const auto upper = UUID::parse(kUpper);
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(upper->bytes[0], 0x3F);
    EXPECT_EQ(upper->bytes[15], 0x01);
    EXPECT_EQ(upper->text(), kUpper);
    const auto lower = UUID::parse("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(UUID::parse("3f2504E0-4F89-41d3-9A0C-0305e82c3301"), upper);
    EXPECT_EQ(UUID{}.text(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(UUID{}.isNil());
    EXPECT_FALSE(upper->isNil());
}

TEST(UUIDText, RefusesEveryOtherShape) {
    const char* const kTexts[] = {
        "",
        "3F2504E0-4F89-41D3-9A0C-0305E82C330",     // one digit short
        "3F2504E0-4F89-41D3-9A0C-0305E82C33011",   // one digit long
        "3F2504E04F8941D39A0C0305E82C3301",        // no dashes
        "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}",  // braces
        "3F2504E0-4F89-41D3-9A0C-0305E82C330G",    // not hexadecimal
        "3F2504E0_4F89-41D3-9A0C-0305E82C3301",    // wrong separator
        "3F2504E-04F89-41D3-9A0C-0305E82C3301",    // dash in the wrong place
        "3F2504E0-4F89-41D3-9A0C-0305E82C33 1",
        " 3F2504E0-4F89-41D3-9A0C-0305E82C3301",
        "3F2504E0-4F89-41D3-9A0C-0305E82C3301\n",
        "+F2504E0-4F89-41D3-9A0C-0305E82C3301",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(UUID::parse(text), std::nullopt);
    }
}

TEST(UUIDRandom, Version4AndDistinct) {
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 1000; ++i) {
        const UUID uuid = UUID::random();
        EXPECT_EQ(uuid.bytes[6] >> 4, 4);            // version 4
        EXPECT_EQ(uuid.bytes[8] & 0xC0, 0x80);       // RFC 4122 variant
        EXPECT_EQ(UUID::parse(uuid.text()), uuid);   // round trip
        EXPECT_TRUE(seen.insert(uuid).second);
    }
}

// A script records what a run drew and hands the same ids to the next run over it, then fresh ones it keeps; it
// affects only its own thread and its own lifetime, and an inner script stands in for an outer one while it lives.
TEST(UUIDScript, HandsARunTheIdsTheFirstRunDrew) {
    UUIDScript script;
    std::vector<UUID> first;
    {
        const UUIDScript::Use use(script);
        for (int i = 0; i < 3; ++i) first.push_back(UUID::random());
    }
    EXPECT_EQ(script.ids, first);
    const UUID outside = UUID::random();
    EXPECT_EQ(std::count(first.begin(), first.end(), outside), 0);

    std::vector<UUID> again;
    {
        const UUIDScript::Use use(script);
        for (int i = 0; i < 2; ++i) again.push_back(UUID::random());
        // An inner script stands in while it lives; the outer one goes on where it was.
        UUIDScript inner;
        {
            const UUIDScript::Use nested(inner);
            EXPECT_EQ(std::count(first.begin(), first.end(), UUID::random()), 0);
        }
        EXPECT_EQ(inner.ids.size(), 1U);
        for (int i = 0; i < 2; ++i) again.push_back(UUID::random());
        // Another thread draws its own.
        std::thread([&first] { EXPECT_EQ(std::count(first.begin(), first.end(), UUID::random()), 0); }).join();
    }
    ASSERT_EQ(again.size(), 4U);
    EXPECT_EQ(std::vector<UUID>(again.begin(), again.begin() + 3), first);
    // The fourth was fresh, and the script keeps it for the next run.
    EXPECT_EQ(std::count(first.begin(), first.end(), again[3]), 0);
    EXPECT_EQ(script.ids, again);
    EXPECT_EQ(again[3].bytes[6] >> 4, 4);
}

// An id drawn for a purpose is the one the script keeps under it, however many ids are drawn before it in the run;
// the same purpose asked for again in one run draws another, kept as its second.
TEST(UUIDScript, KeepsAnIdDrawnForAPurposeWhateverIsDrawnBeforeIt) {
    UUIDScript script;
    UUID elm;
    UUID grove;
    UUID secondGrove;
    {
        const UUIDScript::Use use(script);
        elm = UUID::randomFor("elm");
        (void)UUID::random();
        grove = UUID::randomFor("grove");
        secondGrove = UUID::randomFor("grove");
    }
    EXPECT_NE(elm, grove);
    EXPECT_NE(grove, secondGrove);
    EXPECT_EQ(script.ids.size(), 1U) << "a purpose's id is not one of the ids drawn in order";
    {
        // Made again where the first record is there already: it draws none for it, and the next keeps its id.
        const UUIDScript::Use use(script);
        EXPECT_EQ(UUID::randomFor("grove"), grove);
        EXPECT_EQ(UUID::randomFor("grove"), secondGrove);
        const UUID fresh = UUID::randomFor("fir");
        EXPECT_NE(fresh, elm);
        EXPECT_NE(fresh, grove);
    }
    EXPECT_EQ(script.named.size(), 4U);
    // Without a script, every draw is fresh.
    EXPECT_NE(UUID::randomFor("grove"), grove);
    EXPECT_NE(UUID::randomFor("grove"), UUID::randomFor("grove"));
}

// Identifiers are drawn from a block of random bytes kept per thread; a forked child must not hand out the
// identifiers its parent is about to.
TEST(UUIDRandom, ForkedChildDrawsOtherIdentifiers) {
    const UUID before = UUID::random();  // the block is filled now
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const UUID drawn = UUID::random();
        const bool sent = ::write(ends[1], drawn.bytes.data(), drawn.bytes.size()) == 16;
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    UUID fromChild;
    const bool received = ::read(ends[0], fromChild.bytes.data(), fromChild.bytes.size()) == 16;
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(received);
    const UUID next = UUID::random();
    EXPECT_NE(fromChild, next);
    EXPECT_NE(fromChild, before);
}

TEST(UUIDOrder, ByteOrderMatchesUpperCaseTextOrder) {
    std::vector<UUID> uuids;
    for (int i = 0; i < 200; ++i) uuids.push_back(UUID::random());
    std::vector<UUID> byValue = uuids;
    std::sort(byValue.begin(), byValue.end());
    std::vector<UUID> byText = uuids;
    std::sort(byText.begin(), byText.end(), [](const UUID& a, const UUID& b) { return a.text() < b.text(); });
    EXPECT_EQ(byValue, byText);
}

TEST(UUIDJSON, WritesUpperCaseAndReadsEitherCase) {
    const UUID uuid = *UUID::parse(kUpper);
    EXPECT_EQ(nlohmann::ordered_json(uuid), kUpper);
    EXPECT_EQ(nlohmann::json("3f2504e0-4f89-41d3-9a0c-0305e82c3301").get<UUID>(), uuid);
    EXPECT_THROW((void)nlohmann::json("not a uuid").get<UUID>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json(42).get<UUID>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace mossbridge
