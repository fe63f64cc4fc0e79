#pragma once

// The JSON form shared by every stored record and every value nested in one.
//
//  1. Keys are the field names, written in declaration order (ordered_json).
//  2. An absent optional is left out entirely; a null reads as absent.
//  3. Whole numbers must be JSON integers (or floats with no fraction) that
//     fit; a fraction, a flag or an out-of-range number is refused rather than
//     truncated the way nlohmann's get<int64_t>() would.
//  4. Enumerations are their case names, matched exactly.
//  5. UUIDs read in either case and are written upper case; points in time
//     are seconds since 2001-01-01 UTC as a JSON number.
//  6. Unknown keys are ignored.
//  7. Writing never fails: text that is not valid UTF-8 is written with
//     U+FFFD in place of the bad bytes. Reading fails as a whole with one
//     exception type, RecordReadError.
//
// Every record type T offers `Json toJSON(const T&)` and the specialisation
// `fromJSON<T>(const Json&)`; `encodeRecord` and `decodeRecord<T>` wrap them
// with the text form the store keeps.

#include <algorithm>
#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Values/HashCombine.h"
#include "Values/HeapOptional.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge {

using Json = nlohmann::ordered_json;

// A stored record (or a value inside one) that cannot be read. `what()` is the
// plain reason ("Invalid number of keys found, expected one.", "Invalid date
// 2024-02-30", "Missing value for key “note”."); `path()` says where inside the
// record it happened ("before[0].note"), empty at the top level.
class RecordReadError : public std::runtime_error {
public:
    explicit RecordReadError(const std::string& message, std::string path = {})
        : std::runtime_error(message), path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // The same failure one level further out: `key` is the member that held it.
    RecordReadError inside(std::string_view key) const;
    RecordReadError inside(std::size_t index) const;

private:
    std::string path_;
};

// The compact text of a JSON value. Never throws: invalid UTF-8 is replaced.
std::string dumpJSON(const Json& json);
// Parses record text; malformed JSON throws RecordReadError.
Json parseJSON(std::string_view text);

// Reads a record of type T from its JSON object; specialised by each record.
template <typename T>
T fromJSON(const Json& json);

// ---------------------------------------------------------------------------
// Enumerations with stored case names.
//
// Each enumeration specialises EnumTraits with `kTypeName` and `kCases`, the
// one table of (case, stored text) pairs in declaration order.

template <typename E>
struct EnumTraits;

// The stored text of a case ("userRule", "creditCard"); also its `id`.
template <typename E>
constexpr std::string_view rawValue(E value) {
    for (const auto& entry : EnumTraits<E>::kCases) {
        if (entry.first == value) {
            return entry.second;
        }
    }
    return {};
}

// The case whose stored text is exactly `text` (letter case counts), else absent.
template <typename E>
constexpr std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& entry : EnumTraits<E>::kCases) {
        if (entry.second == text) {
            return entry.first;
        }
    }
    return std::nullopt;
}

// Every case in declaration order (the order pickers show).
template <typename E>
constexpr auto allCases() {
    constexpr auto& cases = EnumTraits<E>::kCases;
    std::array<E, std::tuple_size_v<std::remove_cvref_t<decltype(cases)>>> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = cases[i].first;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Value coding. Records build their objects with these so that every field
// follows the rules above.

namespace json_coding {

std::string decodeText(const Json& json);
std::int64_t decodeInteger(const Json& json);
bool decodeFlag(const Json& json);
UUID decodeUUID(const Json& json);
LocalDate decodeLocalDate(const Json& json);
Date decodeDate(const Json& json);
// Throws RecordReadError naming the enumeration when `text` is no case name.
[[noreturn]] void failEnumeration(std::string_view typeName, const Json& json);
[[noreturn]] void failType(std::string_view expected, const Json& json);

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsTextMap : std::false_type {};
template <typename V>
struct IsTextMap<std::map<std::string, V>> : std::true_type {};

template <typename T>
T decode(const Json& json);

template <typename T>
Json encode(const T& value);

template <typename T>
T decode(const Json& json) {
    if constexpr (std::is_same_v<T, std::string>) {
        return decodeText(json);
    } else if constexpr (std::is_same_v<T, bool>) {
        return decodeFlag(json);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return decodeInteger(json);
    } else if constexpr (std::is_integral_v<T>) {
        // A narrower whole number: the same rules, then the type's own range.
        std::int64_t value = decodeInteger(json);
        if (!std::in_range<T>(value)) {
            throw RecordReadError("The number " + std::to_string(value) + " is out of range.");
        }
        return static_cast<T>(value);
    } else if constexpr (std::is_same_v<T, UUID>) {
        return decodeUUID(json);
    } else if constexpr (std::is_same_v<T, LocalDate>) {
        return decodeLocalDate(json);
    } else if constexpr (std::is_same_v<T, Date>) {
        return decodeDate(json);
    } else if constexpr (std::is_enum_v<T>) {
        if (!json.is_string()) {
            failEnumeration(EnumTraits<T>::kTypeName, json);
        }
        if (auto value = fromRawValue<T>(json.template get_ref<const std::string&>())) {
            return *value;
        }
        failEnumeration(EnumTraits<T>::kTypeName, json);
    } else if constexpr (IsVector<T>::value) {
        if (!json.is_array()) {
            failType("a list", json);
        }
        T result;
        result.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                result.push_back(decode<typename T::value_type>(json[i]));
            } catch (const RecordReadError& error) {
                throw error.inside(i);
            }
        }
        return result;
    } else if constexpr (IsTextMap<T>::value) {
        if (!json.is_object()) {
            failType("an object", json);
        }
        T result;
        for (const auto& [key, value] : json.items()) {
            try {
                result.emplace(key, decode<typename T::mapped_type>(value));
            } catch (const RecordReadError& error) {
                throw error.inside(key);
            }
        }
        return result;
    } else {
        return fromJSON<T>(json);
    }
}

template <typename T>
Json encode(const T& value) {
    if constexpr (std::is_same_v<T, std::string> || std::is_integral_v<T>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, UUID>) {
        return Json(value.text());
    } else if constexpr (std::is_same_v<T, LocalDate>) {
        return Json(value.iso());
    } else if constexpr (std::is_same_v<T, Date>) {
        return Json(value.secondsSinceReferenceDate);
    } else if constexpr (std::is_enum_v<T>) {
        return Json(std::string(rawValue(value)));
    } else if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& element : value) {
            array.push_back(encode(element));
        }
        return array;
    } else if constexpr (IsTextMap<T>::value) {
        Json object = Json::object();
        for (const auto& [key, element] : value) {
            object[key] = encode(element);
        }
        return object;
    } else {
        return toJSON(value);
    }
}

}  // namespace json_coding

// A value that may be absent (std::optional and its kin): written only when it holds a value.
template <typename T>
concept OptionalValue = requires(const T& value) {
    { value.has_value() } -> std::convertible_to<bool>;
    *value;
};

// Writes a record's object member by member, in the order of the calls.
class JSONObjectWriter {
public:
    JSONObjectWriter() : object_(Json::object()) {}

    // A non-optional field: always written, empty text and lists included.
    template <typename T>
        requires(!OptionalValue<T>)
    JSONObjectWriter& put(std::string_view key, const T& value) {
        object_[std::string(key)] = json_coding::encode(value);
        return *this;
    }
    // An optional field: written only when it holds a value, never as null.
    template <OptionalValue T>
    JSONObjectWriter& put(std::string_view key, const T& value) {
        if (value.has_value()) {
            put(key, *value);
        }
        return *this;
    }

    Json take() { return std::move(object_); }

private:
    Json object_;
};

// A record or nested value that writes its own text: `appendJSON(out, value)` appends exactly
// `dumpJSON(toJSON(value))`. Each such type declares it beside its `toJSON`.
template <typename T>
concept WritesJSONText = requires(std::string& out, const T& value) { appendJSON(out, value); };

// Writes a record's object as text straight into one buffer, member by member, with the very bytes
// `dumpJSON` gives for the object `JSONObjectWriter` builds from the same calls. Nested records and lists
// are written the same way when their type writes its own text (WritesJSONText), else through the tree.
// For records written by the hundred thousand, where building a tree per record costs more than the text.
class JSONTextWriter {
public:
    // Appends to `out`, which the caller may reuse from record to record.
    explicit JSONTextWriter(std::string& out) : out_(out) { out_.push_back('{'); }

    template <typename T>
        requires(!OptionalValue<T>)
    JSONTextWriter& put(std::string_view key, const T& value) {
        openMember(key);
        appendValue(value);
        return *this;
    }
    template <OptionalValue T>
    JSONTextWriter& put(std::string_view key, const T& value) {
        if (value.has_value()) {
            put(key, *value);
        }
        return *this;
    }

    // Closes the object.
    void finish() { out_.push_back('}'); }

private:
    // Member names are this program's own identifiers, which JSON writes as they are.
    void openMember(std::string_view key) {
        assert(std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c != '"' && c != '\\'; }));
        out_.append(first_ ? "\"" : ",\"", first_ ? 1 : 2);
        first_ = false;
        out_.append(key);
        out_.append("\":", 2);
    }

    template <typename T>
    void appendValue(const T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            appendString(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            out_.append(value ? "true" : "false");
        } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
            appendUnsigned(static_cast<std::uint64_t>(value));
        } else if constexpr (std::is_integral_v<T>) {
            appendInteger(static_cast<std::int64_t>(value));
        } else if constexpr (std::is_same_v<T, UUID>) {
            appendUUID(value);
        } else if constexpr (std::is_same_v<T, LocalDate>) {
            appendLocalDate(value);
        } else if constexpr (std::is_same_v<T, Date>) {
            appendNumber(value.secondsSinceReferenceDate);
        } else if constexpr (std::is_enum_v<T>) {
            appendString(rawValue(value));
        } else if constexpr (json_coding::IsVector<T>::value) {
            out_.push_back('[');
            bool firstElement = true;
            for (const auto& element : value) {
                if (!firstElement) out_.push_back(',');
                firstElement = false;
                appendValue(static_cast<const typename T::value_type&>(element));
            }
            out_.push_back(']');
        } else if constexpr (json_coding::IsTextMap<T>::value) {
            // The tree keeps a map's keys in the map's own order, as written here.
            out_.push_back('{');
            bool firstElement = true;
            for (const auto& [key, element] : value) {
                if (!firstElement) out_.push_back(',');
                firstElement = false;
                appendString(key);
                out_.push_back(':');
                appendValue(element);
            }
            out_.push_back('}');
        } else if constexpr (WritesJSONText<T>) {
            appendJSON(out_, value);
        } else {
            out_.append(dumpJSON(json_coding::encode(value)));
        }
    }

    void appendString(std::string_view text);
    void appendInteger(std::int64_t value);
    void appendUnsigned(std::uint64_t value);
    // A floating-point number in the tree writer's shortest round-trip form ("12.5", "1.0", "1e+21"; null
    // when not finite).
    void appendNumber(double value);
    void appendUUID(const UUID& uuid);
    void appendLocalDate(const LocalDate& date);

    std::string& out_;
    bool first_ = true;
};

// Reads the members of a record's object. A missing key and a null are the
// same thing: absent.
class JSONObjectReader {
public:
    // Throws when `json` is not an object.
    explicit JSONObjectReader(const Json& json);

    // The member's value, or null when the key is missing or holds null.
    const Json* find(std::string_view key) const;

    // A non-optional field of a strict record: missing or null fails.
    template <typename T>
    T required(std::string_view key) const {
        const Json* value = find(key);
        if (value == nullptr) {
            failMissing(key);
        }
        return decodeMember<T>(key, *value);
    }
    // An optional field: missing or null gives absent.
    template <typename T>
    std::optional<T> optional(std::string_view key) const {
        const Json* value = find(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return decodeMember<T>(key, *value);
    }
    // A field of a tolerant record: missing or null gives `fallback`; a
    // present value must still read.
    template <typename T>
    T orDefault(std::string_view key, T fallback) const {
        const Json* value = find(key);
        if (value == nullptr) {
            return fallback;
        }
        return decodeMember<T>(key, *value);
    }

private:
    template <typename T>
    static T decodeMember(std::string_view key, const Json& value) {
        try {
            return json_coding::decode<T>(value);
        } catch (const RecordReadError& error) {
            throw error.inside(key);
        }
    }
    [[noreturn]] static void failMissing(std::string_view key);

    const Json& object_;
};

// The text a record is stored as, and back.
template <typename T>
std::string encodeRecord(const T& record) {
    if constexpr (WritesJSONText<T>) {
        std::string text;
        appendJSON(text, record);
        return text;
    } else {
        return dumpJSON(toJSON(record));
    }
}

template <typename T>
T decodeRecord(std::string_view text) {
    return fromJSON<T>(parseJSON(text));
}

// ---------------------------------------------------------------------------
// Equality and hashing by value. Texts compare as Unicode text, so canonically
// equivalent spellings are equal; each record lists its fields once, in
// declaration order, in `fields()`, and both operations walk that list.

namespace record_value {

bool textEqual(std::string_view a, std::string_view b);
std::size_t textHash(std::string_view text);

inline void combine(std::size_t& seed, std::size_t value) { hashCombine(seed, value); }

template <typename T>
struct Field {
    static bool equal(const T& a, const T& b) { return a == b; }
    static std::size_t hash(const T& value) { return std::hash<T>{}(value); }
};

template <>
struct Field<std::string> {
    static bool equal(const std::string& a, const std::string& b) { return textEqual(a, b); }
    static std::size_t hash(const std::string& value) { return textHash(value); }
};

template <typename T>
struct Field<std::optional<T>> {
    static bool equal(const std::optional<T>& a, const std::optional<T>& b) {
        if (a.has_value() != b.has_value()) {
            return false;
        }
        return !a.has_value() || Field<T>::equal(*a, *b);
    }
    static std::size_t hash(const std::optional<T>& value) {
        std::size_t seed = value.has_value() ? 1 : 0;
        if (value) {
            combine(seed, Field<T>::hash(*value));
        }
        return seed;
    }
};

// The same equality and hash as the std::optional of the same value.
template <typename T>
struct Field<HeapOptional<T>> {
    static bool equal(const HeapOptional<T>& a, const HeapOptional<T>& b) {
        if (a.has_value() != b.has_value()) {
            return false;
        }
        return !a.has_value() || Field<T>::equal(*a, *b);
    }
    static std::size_t hash(const HeapOptional<T>& value) {
        std::size_t seed = value.has_value() ? 1 : 0;
        if (value) {
            combine(seed, Field<T>::hash(*value));
        }
        return seed;
    }
};

template <typename T>
struct Field<std::vector<T>> {
    static bool equal(const std::vector<T>& a, const std::vector<T>& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!Field<T>::equal(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    static std::size_t hash(const std::vector<T>& value) {
        std::size_t seed = value.size();
        for (const auto& element : value) {
            combine(seed, Field<T>::hash(element));
        }
        return seed;
    }
};

// Same keys with equal values, in any order. The map orders keys by bytes, so
// canonically equivalent keys written apart are matched one by one.
template <typename V>
struct Field<std::map<std::string, V>> {
    static bool equal(const std::map<std::string, V>& a, const std::map<std::string, V>& b) {
        if (a.size() != b.size()) {
            return false;
        }
        bool sameKeys = true;
        for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
            if (left->first != right->first) {
                sameKeys = false;
                break;
            }
            if (!Field<V>::equal(left->second, right->second)) {
                return false;
            }
        }
        if (sameKeys) {
            return true;
        }
        for (const auto& [key, value] : a) {
            bool found = false;
            for (const auto& [otherKey, otherValue] : b) {
                if (textEqual(key, otherKey) && Field<V>::equal(value, otherValue)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return false;
            }
        }
        return true;
    }
    // Order-independent, so that equal maps hash alike.
    static std::size_t hash(const std::map<std::string, V>& value) {
        std::size_t sum = 0;
        for (const auto& [key, element] : value) {
            std::size_t entry = textHash(key);
            combine(entry, Field<V>::hash(element));
            sum += entry;
        }
        std::size_t seed = value.size();
        combine(seed, sum);
        return seed;
    }
};

template <typename Tuple>
bool fieldsEqual(const Tuple& a, const Tuple& b) {
    return std::apply(
        [&b](const auto&... left) {
            return std::apply(
                [&left...](const auto&... right) {
                    return (Field<std::remove_cvref_t<decltype(left)>>::equal(left, right) && ...);
                },
                b);
        },
        a);
}

template <typename Tuple>
std::size_t fieldsHash(const Tuple& fields) {
    std::size_t seed = 0;
    std::apply([&seed](const auto&... value) {
        (combine(seed, Field<std::remove_cvref_t<decltype(value)>>::hash(value)), ...);
    }, fields);
    return seed;
}

}  // namespace record_value

}  // namespace mossbridge

// Gives a record type equality and std::hash over its `fields()`.
#define MOSSBRIDGE_RECORD_VALUE(Type)                                                   \
    friend bool operator==(const Type& a, const Type& b) {                              \
        return ::mossbridge::record_value::fieldsEqual(a.fields(), b.fields());         \
    }

#define MOSSBRIDGE_RECORD_HASH(Type)                                                    \
    template <>                                                                         \
    struct std::hash<Type> {                                                            \
        std::size_t operator()(const Type& value) const {                               \
            return ::mossbridge::record_value::fieldsHash(value.fields());              \
        }                                                                               \
    };
