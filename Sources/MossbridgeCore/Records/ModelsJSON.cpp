/*
 * Turns stored JSON text into checked values and writes values back as text, with one exception
 * type for reading failures. On the way in, parseJSON builds a tree, JSONObjectReader finds
 * members in it and the json_coding decoders check each value; a failure gathers its path as it is
 * rethrown outwards. On the way out, dumpJSON writes a tree, while JSONTextWriter appends straight
 * to a caller's buffer and has to give the same bytes, so a change to one form must be matched in
 * the other. The record_value functions compare and hash text by its composed Unicode form.
 */
#include "Records/ModelsJSON.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// A short description of a JSON value for failure messages; never the whole
// value, which could be a large nested record.
std::string describe(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return json.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
        const auto& text = json.get_ref<const std::string&>();
        // The limit counts bytes: a text of 60 bytes is shown whole, one of 61 is cut to its first
        // 60 and marked with an ellipsis.
        std::string shown = text.size() > 60 ? text.substr(0, 60) + "…" : text;
        return "the text \"" + shown + "\"";
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "the number " + dumpJSON(json);
    case Json::value_t::array:
        return "a list";
    case Json::value_t::object:
        return "an object";
    default:
        // Reached for the library's remaining kinds, binary and discarded values.
        return "an unreadable value";
    }
}

// The loop variable is unsigned so that bytes from 0x80 up compare as 128 to 255 and not as
// negative chars.
bool isASCII(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Builds the path from the inside out and keeps the reason unchanged. A dot goes in only before a
// member name: "before" around "[0].note" gives "before[0].note", while "counts" around "errors"
// gives "counts.errors".
RecordReadError RecordReadError::inside(std::string_view key) const {
    std::string path(key);
    if (!path_.empty() && path_.front() != '[') {
        path.push_back('.');
    }
    path.append(path_);
    return RecordReadError(what(), std::move(path));
}

// Index 0 around "note" gives "[0].note", and around "[2]" gives "[0][2]". An empty inner path,
// when the element itself failed, leaves just "[0]".
RecordReadError RecordReadError::inside(std::size_t index) const {
    std::string path;
    path.push_back('[');
    path.append(std::to_string(index));
    path.push_back(']');
    if (!path_.empty() && path_.front() != '[') {
        path.push_back('.');
    }
    path.append(path_);
    return RecordReadError(what(), std::move(path));
}

std::string dumpJSON(const Json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// How the text writer treats each byte: written as it is, escaped, or the start of a multi-byte sequence.
enum class ByteClass : unsigned char { plain, escaped, multiByte };

// Built at compile time, so classifying a byte while writing is a single lookup. 0x7F counts as
// plain, since JSON requires escapes only below 0x20 and for the quote and backslash.
constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (std::size_t c = 0; c < 256; ++c) {
        if (c < 0x20 || c == '"' || c == '\\') {
            classes[c] = ByteClass::escaped;
        } else if (c >= 0x80) {
            classes[c] = ByteClass::multiByte;
        } else {
            classes[c] = ByteClass::plain;
        }
    }
    return classes;
}();

// The length of the well-formed UTF-8 sequence at `bytes` (lead byte 0x80 or above), as the JSON writer judges
// it (no overlong forms, no surrogates, nothing past U+10FFFF); 0 when it is not one.
std::size_t sequenceLength(const unsigned char* bytes, std::size_t available) {
    const unsigned char c = bytes[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // Only the second byte's range depends on the lead. After E0, anything below A0 would
        // encode a value under U+0800, which fits in two bytes; after ED, anything above 9F would
        // be a surrogate, from U+D800.
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // After F0, a second byte below 90 would mean a value under U+10000; after F4, one above
        // 8F would pass U+10FFFF.
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, or a sequence cut off at the end of the
    // text would be read past its end.
    if (length > available) return 0;
    if (bytes[1] < low || bytes[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (bytes[k] < 0x80 || bytes[k] > 0xBF) return 0;
    }
    return length;
}

}  // namespace

// Copies runs of unescaped bytes in one go instead of byte by byte. For a"b the scan stops at
// index 1, appends a, then the escaped quote, and moves plainFrom to 2; the final append adds b.
void JSONTextWriter::appendString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const std::size_t start = out_.size();
    out_.reserve(start + size + 2);
    out_.push_back('"');
    std::size_t plainFrom = 0;
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = bytes[i];
        switch (kByteClasses[c]) {
        case ByteClass::plain:
            ++i;
            continue;
        case ByteClass::multiByte: {
            const std::size_t length = sequenceLength(bytes + i, size - i);
            if (length == 0) {
                // The tree's writer decides how bad bytes are replaced; let it write the whole text.
                out_.resize(start);
                out_.append(dumpJSON(Json(std::string(text))));
                return;
            }
            i += length;
            continue;
        }
        case ByteClass::escaped:
            break;
        }
        // Flushes the run before the escaped byte; plainFrom then skips that byte, as its escape
        // is written separately below.
        out_.append(text.data() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
            case '"': out_.append("\\\""); break;
            case '\\': out_.append("\\\\"); break;
            case '\b': out_.append("\\b"); break;
            case '\f': out_.append("\\f"); break;
            case '\n': out_.append("\\n"); break;
            case '\r': out_.append("\\r"); break;
            case '\t': out_.append("\\t"); break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0x0F]};
                out_.append(escaped, sizeof escaped);
            }
        }
        ++i;
    }
    // Writes the run after the last escape, which is the whole text when nothing was escaped and
    // nothing when the text is empty.
    out_.append(text.data() + plainFrom, size - plainFrom);
    out_.push_back('"');
}

void JSONTextWriter::appendInteger(std::int64_t value) {
    // The longest value, the minimum of -9223372036854775808, takes 20 characters, so the
    // conversion cannot run out of room and its error code is not checked.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
}

void JSONTextWriter::appendUnsigned(std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
}

void JSONTextWriter::appendNumber(double value) {
    // The tree writer's own steps: null for what JSON cannot hold, else its shortest round-trip digits.
    if (!std::isfinite(value)) {
        out_.append("null");
        return;
    }
    std::array<char, 64> digits{};
    // This is the library's internal formatter, used so the digits match dumpJSON exactly; it
    // requires a finite value, hence the test above. Whole values keep a fraction: 12 is written
    // as 12.0.
    const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
    out_.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

void JSONTextWriter::appendLocalDate(const LocalDate& date) {
    // The common case ("2025-03-05") without building the text; anything else as `iso()` spells it.
    if (date.year < 0 || date.year > 9999 || date.month < 0 || date.month > 99 || date.day < 0 || date.day > 99) {
        appendString(date.iso());
        return;
    }
    // Takes the last decimal digit, so the divisions below pick each place: for 2025, 2025 / 10 is
    // 202, which gives 2. A negative value would give a character below '0', which the range test
    // above rules out.
    const auto digit = [](std::int32_t value) { return static_cast<char>('0' + value % 10); };
    const char text[] = {'"',
                         digit(date.year / 1000),
                         digit(date.year / 100),
                         digit(date.year / 10),
                         digit(date.year),
                         '-',
                         digit(date.month / 10),
                         digit(date.month),
                         '-',
                         digit(date.day / 10),
                         digit(date.day),
                         '"'};
    out_.append(text, sizeof text);
}

void JSONTextWriter::appendUUID(const UUID& uuid) {
    static constexpr char kHexUpper[] = "0123456789ABCDEF";
    // Room for 32 hex digits, 4 dashes and 2 quotes.
    char text[38];
    std::size_t n = 0;
    text[n++] = '"';
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 grouping of digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = '-';
        text[n++] = kHexUpper[uuid.bytes[i] >> 4];
        text[n++] = kHexUpper[uuid.bytes[i] & 0x0F];
    }
    text[n++] = '"';
    out_.append(text, n);
}

Json parseJSON(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // Translates the library's exception so that callers need to catch only RecordReadError.
        // Empty text ends up here too, as it is not a JSON value.
        throw RecordReadError(std::string("The record is not valid JSON: ") + error.what());
    }
}

namespace json_coding {

void failType(std::string_view expected, const Json& json) {
    throw RecordReadError("Expected " + std::string(expected) + ", found " + describe(json) + ".");
}

void failEnumeration(std::string_view typeName, const Json& json) {
    throw RecordReadError(describe(json) + " is not a " + std::string(typeName) + " case name.");
}

std::string decodeText(const Json& json) {
    if (!json.is_string()) {
        failType("text", json);
    }
    return json.get<std::string>();
}

std::int64_t decodeInteger(const Json& json) {
    // The library reports unsigned numbers as integers too, and its parser stores non-negative
    // ones as unsigned. The second test sends those to the range check below.
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        return json.get<std::int64_t>();
    }
    if (json.is_number_unsigned()) {
        auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw RecordReadError(describe(json) + " is out of range for a whole number.");
        }
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_float()) {
        // A float with no fractional part (12.0, 1e3) is still a whole number;
        // 12.5 is not, and neither is anything beyond 64 bits.
        double value = json.get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value) {
            throw RecordReadError(describe(json) + " is not a whole number.");
        }
        // 2^63 is exact as a double but the largest int64 is not, so the upper bound is exclusive
        // while -2^63 itself is accepted. Casting a value outside this range would be undefined
        // behaviour.
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        if (value < -kLimit || value >= kLimit) {
            throw RecordReadError(describe(json) + " is out of range for a whole number.");
        }
        return static_cast<std::int64_t>(value);
    }
    failType("a whole number", json);
}

bool decodeFlag(const Json& json) {
    if (!json.is_boolean()) {
        failType("true or false", json);
    }
    return json.get<bool>();
}

UUID decodeUUID(const Json& json) {
    if (!json.is_string()) {
        failType("a UUID text", json);
    }
    if (auto uuid = UUID::parse(json.get_ref<const std::string&>())) {
        return *uuid;
    }
    throw RecordReadError(describe(json) + " is not a UUID.");
}

LocalDate decodeLocalDate(const Json& json) {
    if (!json.is_string()) {
        failType("a date text", json);
    }
    const auto& text = json.get_ref<const std::string&>();
    if (auto date = LocalDate::fromISO(text)) {
        return *date;
    }
    throw RecordReadError("Invalid date " + text);
}

Date decodeDate(const Json& json) {
    if (!json.is_number()) {
        failType("a number of seconds", json);
    }
    // Whole numbers are accepted as well as fractions, so a stored 0 reads as 0.0 seconds.
    return Date{json.get<double>()};
}

}  // namespace json_coding

// Keeps a reference, not a copy, so the JSON value must outlive the reader and the pointers that
// find returns.
JSONObjectReader::JSONObjectReader(const Json& json) : object_(json) {
    if (!json.is_object()) {
        json_coding::failType("an object", json);
    }
}

const Json* JSONObjectReader::find(std::string_view key) const {
    auto found = object_.find(std::string(key));
    if (found == object_.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

void JSONObjectReader::failMissing(std::string_view key) {
    throw RecordReadError("Missing value for key \"" + std::string(key) + "\".");
}

namespace record_value {

bool textEqual(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // Two different ASCII texts can never be canonically equivalent.
    if (isASCII(a) && isASCII(b)) {
        return false;
    }
    // Composing both sides makes é as one code point equal to e followed by a combining accent.
    // Mixed pairs must reach this step too: the Kelvin sign U+212A composes to a plain ASCII K.
    return TextUtil::nfc(a) == TextUtil::nfc(b);
}

std::size_t textHash(std::string_view text) {
    // ASCII is its own composed form, so hashing it directly agrees with
    // hashing the composed form of any equivalent text.
    if (isASCII(text)) {
        return std::hash<std::string_view>{}(text);
    }
    // Must use the same form as textEqual, or equal texts could hash apart. The Kelvin sign
    // composes to K here and so hashes like the ASCII K above.
    std::string composed = TextUtil::nfc(text);
    return std::hash<std::string_view>{}(composed);
}

}  // namespace record_value

}  // namespace mossbridge
