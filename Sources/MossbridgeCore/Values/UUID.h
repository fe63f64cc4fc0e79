#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace mossbridge {

// A 128-bit identifier. Text form: upper-case "8-4-4-4-12"; either case reads.
// Ordering is by bytes, which is also the order of the upper-case texts.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // A random (version 4) identifier.
    static UUID random();
    // Exactly 36 characters, hex digits of either case in groups 8-4-4-4-12; absent otherwise.
    static std::optional<UUID> parse(std::string_view text);

    std::string text() const;
    bool isNil() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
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
