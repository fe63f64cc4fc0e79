/*
 * Checks the clocks, the identifier sources and the time zone look-ups. Fixed clocks and
 * sequential identifiers must give exact values, while the system clock, random identifiers and
 * the host's zone are held only to what should be true on any machine.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Values/Clock.h"

namespace mossbridge {
namespace {

TEST(Clocks, FixedClockAnswersItsInstantAndSystemClockIsAfter2001) {
    const Clock fixed = fixedClock(Date{760'000'000});
    EXPECT_EQ(fixed(), Date{760'000'000});
    EXPECT_EQ(fixed(), Date{760'000'000});
    // The system clock is read only to check its epoch: any real "now" is long after 2001.
    EXPECT_GT(systemClock()().secondsSinceReferenceDate, 700'000'000);
}

TEST(UUIDSources, SequentialIsDeterministicAndSharedBetweenCopies) {
    const UUIDSource source = sequentialUUIDSource();
    EXPECT_EQ(source().text(), "00000000-0000-4000-8000-000000000001");
    // The copy is made after one draw and carries on at 2, and the original then gives 3: both
    // draw from one counter.
    const UUIDSource copy = source;
    EXPECT_EQ(copy().text(), "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(source().text(), "00000000-0000-4000-8000-000000000003");
    EXPECT_EQ(sequentialUUIDSource(0x1234)().text(), "00000000-0000-4000-8000-000000001234");
    // Every identifier is a well-formed version 4 value whose text reads back.
    const UUIDSource other = sequentialUUIDSource(0xFFFFFFFFFFFFull);
    const UUID big = other();
    EXPECT_EQ(UUID::parse(big.text()), big);
    // The start value fills the last twelve hex digits, so the next one has to carry past them and
    // still sort higher.
    EXPECT_LT(big, other());

    const UUIDSource random = randomUUIDSource();
    EXPECT_NE(random(), random());
}

TEST(TimeZones, UnknownIdsAreDetectedAndResolvedInOrder) {
    EXPECT_TRUE(TimeZones::isKnown("America/Los_Angeles"));
    EXPECT_TRUE(TimeZones::isKnown("Europe/Paris"));
    EXPECT_TRUE(TimeZones::isKnown("UTC"));
    EXPECT_FALSE(TimeZones::isKnown("Mars/Olympus_Mons"));
    EXPECT_FALSE(TimeZones::isKnown("Etc/Unknown"));
    EXPECT_FALSE(TimeZones::isKnown(""));

    const struct {
        const char* name;
        const char* zone;
        const char* system;
        const char* expected;
    } kCases[] = {
        {"known zone kept", "Europe/Paris", "Asia/Tokyo", "Europe/Paris"},
        {"unknown falls back to Los Angeles", "Mars/Olympus_Mons", "Asia/Tokyo", "America/Los_Angeles"},
        {"empty falls back to Los Angeles", "", "Asia/Tokyo", "America/Los_Angeles"},
    };
    // The system zone is Asia/Tokyo in each case and is never the expected answer, which shows
    // that the fallback is Los Angeles and not the host's zone.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimeZones::resolve(c.zone, c.system), c.expected);
    }

    const std::string host = TimeZones::systemID();
    EXPECT_FALSE(host.empty());
    EXPECT_TRUE(TimeZones::isKnown(host));
}

}  // namespace
}  // namespace mossbridge
