#include "Values/UUID.h"

#include <cstring>
#include <ostream>

#include <nlohmann/json.hpp>
#include <uuid/uuid.h>

namespace mossbridge {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isDashPosition(std::size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

template <typename Json>
void writeUUID(Json& json, const UUID& uuid) {
    json = uuid.text();
}

template <typename Json>
void readUUID(const Json& json, UUID& uuid) {
    if (!json.is_string()) throw Json::other_error::create(501, "Expected a UUID text", &json);
    const auto& text = json.template get_ref<const std::string&>();
    std::optional<UUID> parsed = UUID::parse(text);
    if (!parsed) throw Json::other_error::create(501, "Invalid UUID " + text, &json);
    uuid = *parsed;
}

}  // namespace

UUID UUID::random() {
    uuid_t raw;
    uuid_generate_random(raw);
    UUID uuid;
    std::memcpy(uuid.bytes.data(), raw, uuid.bytes.size());
    return uuid;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    UUID uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1)) return std::nullopt;
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

std::string UUID::text() const {
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

bool UUID::isNil() const {
    for (std::uint8_t b : bytes) {
        if (b != 0) return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& out, const UUID& uuid) { return out << uuid.text(); }

void to_json(nlohmann::json& json, const UUID& uuid) { writeUUID(json, uuid); }
void from_json(const nlohmann::json& json, UUID& uuid) { readUUID(json, uuid); }
void to_json(nlohmann::ordered_json& json, const UUID& uuid) { writeUUID(json, uuid); }
void from_json(const nlohmann::ordered_json& json, UUID& uuid) { readUUID(json, uuid); }

}  // namespace mossbridge

std::size_t std::hash<mossbridge::UUID>::operator()(const mossbridge::UUID& uuid) const noexcept {
    // Random identifiers are already well mixed; fold the two halves.
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes.data(), 8);
    std::memcpy(&low, uuid.bytes.data() + 8, 8);
    std::uint64_t mixed = high ^ (low * 0x9E3779B97F4A7C15ULL);
    mixed ^= mixed >> 31;
    return static_cast<std::size_t>(mixed);
}
