/*
 * Makes, reads, writes and hashes identifiers. Fresh ones are 16-byte slices of a per-thread block
 * of kernel random bytes. UUID::random and UUID::randomFor take them straight from drawnUUID
 * unless a UUIDScript::Use has set this thread's script variables; then they replay what the
 * script holds and add to it whatever they had to draw. The JSON functions go through the text
 * form, with templates serving both the plain and the ordered JSON type.
 */
#include "Values/UUID.h"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <ostream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace mossbridge {

namespace {

// Digits sort before upper-case letters in ASCII, which keeps the order of the texts equal to the
// order of the bytes.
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

// Assigns only after a successful parse, so the target keeps its value when this throws.
template <typename Json>
void readUUID(const Json& json, UUID& uuid) {
    if (!json.is_string()) throw Json::other_error::create(501, "Expected a UUID text", &json);
    const auto& text = json.template get_ref<const std::string&>();
    std::optional<UUID> parsed = UUID::parse(text);
    if (!parsed) throw Json::other_error::create(501, "Invalid UUID " + text, &json);
    uuid = *parsed;
}

}  // namespace

// Random bytes come from the kernel in blocks of 256 identifiers per thread, so that an import of a million rows
// asks the kernel a few thousand times rather than several times per row. A forked child drops what its parent
// had drawn, or parent and child would hand out the same identifiers.
namespace {

// A block counts as empty when used equals kSize, which is also its initial state, so a thread
// asks the kernel for nothing until its first draw.
struct RandomBlock {
    static constexpr std::size_t kSize = 16 * 256;
    std::array<std::uint8_t, kSize> bytes{};
    std::size_t used = kSize;

    void refill() {
        std::size_t filled = 0;
        while (filled < kSize) {
            // The kernel may deliver fewer bytes than asked, so the loop goes on from where the
            // last call stopped.
            const ssize_t got = ::getrandom(bytes.data() + filled, kSize - filled, 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "getrandom");
            }
            filled += static_cast<std::size_t>(got);
        }
        // Set only once the block is full: after a throw it still counts as empty and no
        // half-filled bytes are handed out.
        used = 0;
    }
};

thread_local RandomBlock randomBlock;

// Runs in a forked child on its one surviving thread, so that thread's block is the only one to
// empty.
void forgetDrawnBytes() { randomBlock.used = RandomBlock::kSize; }

}  // namespace

namespace {

// The script in use on this thread, and the next of its ids to hand out.
thread_local UUIDScript* scriptInUse = nullptr;
thread_local std::size_t scriptNext = 0;
thread_local std::map<std::string, int>* askedInUse = nullptr;

UUID drawnUUID();

}  // namespace

UUIDScript::Use::Use(UUIDScript& script) : outer_(scriptInUse), outerNext_(scriptNext), outerAsked_(askedInUse) {
    scriptInUse = &script;
    scriptNext = 0;
    askedInUse = &asked_;
}

// Puts back the outer script and its position, so nested uses must end in the reverse order of
// their start.
UUIDScript::Use::~Use() {
    scriptInUse = outer_;
    scriptNext = outerNext_;
    askedInUse = outerAsked_;
}

UUID UUID::random() {
    UUIDScript* script = scriptInUse;
    if (!script) return drawnUUID();
    // With ids A and B in the script, the first two calls return A and B; the third draws C,
    // appends it and moves the position to 3.
    if (scriptNext < script->ids.size()) return script->ids[scriptNext++];
    script->ids.push_back(drawnUUID());
    scriptNext = script->ids.size();
    return script->ids.back();
}

UUID UUID::randomFor(std::string_view purpose) {
    UUIDScript* script = scriptInUse;
    if (!script) return drawnUUID();
    std::string key(purpose);
    key += '\x1f';
    // The count starts at 0 and belongs to the Use, so two asks for "x" give the keys "x",
    // separator, "0" and "x", separator, "1", and a later use of the script finds both again.
    key += std::to_string((*askedInUse)[std::string(purpose)]++);
    const auto [kept, drawn] = script->named.try_emplace(std::move(key));
    if (drawn) kept->second = drawnUUID();
    return kept->second;
}

namespace {

UUID drawnUUID() {
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, forgetDrawnBytes); });
    RandomBlock& block = randomBlock;
    // The block size is a multiple of 16, so used lands exactly on kSize and no identifier
    // straddles a refill.
    if (block.used == RandomBlock::kSize) block.refill();
    UUID uuid;
    std::memcpy(uuid.bytes.data(), block.bytes.data() + block.used, uuid.bytes.size());
    block.used += uuid.bytes.size();
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

}  // namespace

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
        // Reading i + 1 stays in bounds: the length is 36 and the last pair starts at 34.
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
    // The multiplication keeps two equal halves from cancelling to zero, and the shift below
    // brings high bits down into the low ones.
    std::uint64_t mixed = high ^ (low * 0x9E3779B97F4A7C15ULL);
    mixed ^= mixed >> 31;
    return static_cast<std::size_t>(mixed);
}
