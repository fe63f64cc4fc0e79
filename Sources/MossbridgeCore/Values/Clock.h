#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Values/LocalDate.h"
#include "Values/UUID.h"

// The outside world that the core never reads on its own: the current time,
// fresh identifiers and the host's time zone. Outer layers pass these in;
// tests pass fixed ones.
namespace mossbridge {

// The current point in time.
using Clock = std::function<Date()>;
// A source of new identifiers.
using UUIDSource = std::function<UUID()>;

// Reads the system clock.
Clock systemClock();
// Always answers `now`.
Clock fixedClock(Date now);

// Random version 4 identifiers.
UUIDSource randomUUIDSource();
// Deterministic identifiers for tests: 00000000-0000-4000-8000-000000000001,
// ...0002, and so on from `first`. Copies of the source share one counter.
UUIDSource sequentialUUIDSource(std::uint64_t first = 1);

namespace TimeZones {

// The ledger's zone when its own id names none.
inline constexpr std::string_view kDefaultID = "America/Los_Angeles";

// The host's current zone id as ICU sees it. Only the application's outer
// layer calls this, once; everything below takes the id as an argument.
std::string systemID();
// Whether the zone database knows the id (ICU quietly answers "Etc/Unknown"
// for ids it does not know; that counts as unknown).
bool isKnown(std::string_view zoneID);
// The first known of: `zoneID`, "America/Los_Angeles", `systemZoneID`.
// When none is known, "UTC".
std::string resolve(std::string_view zoneID, std::string_view systemZoneID);

}  // namespace TimeZones

}  // namespace mossbridge
