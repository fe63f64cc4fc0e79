#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace mossbridge {

// A 128-bit identifier. Text form: upper-case "8-4-4-4-12"; either case reads.
// Ordering is by bytes, which is also the order of the upper-case texts.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // A random (version 4) identifier.
    static UUID random();
    // A random identifier for the record `purpose` names (a merchant by its folded name). While a script is in use it
    // is the one the script keeps under that name, so that a change made again over another ledger, where it makes
    // other records before this one or none, still gives this record the id it had (see UUIDScript).
    static UUID randomFor(std::string_view purpose);
    // Exactly 36 characters, hex digits of either case in groups 8-4-4-4-12; absent otherwise.
    static std::optional<UUID> parse(std::string_view text);

    std::string text() const;
    bool isNil() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
};

// The identifiers `UUID::random` hands out on one thread while a script is in use: first the ones the script holds,
// in order, then fresh ones, which the script keeps. A change run once with an empty script and again with the script
// it filled makes the same records both times, so that running it over another copy of the ledger tells what it
// would set there.
//
// What a script keeps true:
//  1. It holds every identifier `UUID::random` handed out while it was in use, in the order they were handed out.
//  2. It holds every identifier `UUID::randomFor` handed out under the purpose it was asked for (the n-th ask for one
//     purpose in a use under that purpose and n): made again, a change gives a record it makes by name the id that
//     record had, whatever else it makes first there.
//  3. Only the thread that put it in use is affected, and only until that use ends; uses nest, the innermost wins.
struct UUIDScript {
    std::vector<UUID> ids;
    std::map<std::string, UUID> named;

    // Puts `script` in use on this thread for the lifetime of the object, handing out its ids from the first.
    class Use {
    public:
        explicit Use(UUIDScript& script);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        UUIDScript* outer_;
        std::size_t outerNext_;
        std::map<std::string, int>* outerAsked_;
        // How often each purpose was asked for in this use.
        std::map<std::string, int> asked_;
    };
};

// The upper-case text.
std::ostream& operator<<(std::ostream& out, const UUID& uuid);

// JSON: the upper-case text; a string that is not a UUID throws nlohmann::json::other_error.
void to_json(nlohmann::json& json, const UUID& uuid);
void from_json(const nlohmann::json& json, UUID& uuid);
void to_json(nlohmann::ordered_json& json, const UUID& uuid);
void from_json(const nlohmann::ordered_json& json, UUID& uuid);

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::UUID> {
    std::size_t operator()(const mossbridge::UUID& uuid) const noexcept;
};
