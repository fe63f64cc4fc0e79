/*
 * Supplies time, ids and time zone names. Clocks and id sources are returned as callables, either
 * live or fixed and counted for repeatable results. Zone names are checked against ICU through
 * isKnown, and both systemID and resolve end at UTC when no candidate passes.
 */
#include "Values/Clock.h"

#include <atomic>
#include <chrono>
#include <memory>

#include <unicode/timezone.h>

#include "Values/TextUtil.h"

namespace mossbridge {

Clock systemClock() {
    return [] {
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        return Date::fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
    };
}

Clock fixedClock(Date now) {
    return [now] { return now; };
}

UUIDSource randomUUIDSource() {
    return [] { return UUID::random(); };
}

// Copies of the returned source share one atomic counter, so they never hand out the same number
// until it wraps.
UUIDSource sequentialUUIDSource(std::uint64_t first) {
    auto next = std::make_shared<std::atomic<std::uint64_t>>(first);
    return [next] {
        const std::uint64_t n = next->fetch_add(1);
        UUID uuid;
        // Version 4 and the RFC 4122 variant, so the texts look like any other identifier.
        uuid.bytes[6] = 0x40;
        uuid.bytes[8] = 0x80;
        // The low 48 bits fill bytes 15 down to 10: 0x0102 puts 0x02 in byte 15 and 0x01 in byte
        // 14. The top 16 bits go to bytes 9 and 7, around the version and variant bytes.
        for (int i = 0; i < 6; ++i) uuid.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
        uuid.bytes[9] = static_cast<std::uint8_t>(n >> 48);
        uuid.bytes[7] = static_cast<std::uint8_t>(n >> 56);
        return uuid;
    };
}

namespace TimeZones {

std::string systemID() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone) zone->getID(id);
    std::string text = TextUtil::toUTF8(id);
    if (text.empty() || !isKnown(text)) return "UTC";
    return text;
}

bool isKnown(std::string_view zoneID) {
    if (zoneID.empty()) return false;
    const icu::UnicodeString id = TextUtil::toUnicode(zoneID);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    // ICU answers a name it doesn't know with its unknown zone rather than null.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return false;
    // "Etc/Unknown" itself is ICU's answer for nothing, not a zone.
    icu::UnicodeString resolved;
    zone->getID(resolved);
    return resolved != UNICODE_STRING_SIMPLE("Etc/Unknown");
}

std::string resolve(std::string_view zoneID, std::string_view systemZoneID) {
    if (isKnown(zoneID)) return std::string(zoneID);
    if (isKnown(kDefaultID)) return std::string(kDefaultID);
    if (isKnown(systemZoneID)) return std::string(systemZoneID);
    return "UTC";
}

}  // namespace TimeZones

}  // namespace mossbridge
