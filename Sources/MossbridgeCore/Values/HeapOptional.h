#pragma once

// An optional value kept on the heap: the same meaning as `std::optional<T>`, in the space of one pointer.
//
// A record kept by the million (every transaction of a household) carries members that nearly every copy leaves
// empty: a proposed filing, the details before a correction, revisions, splits. In place, each costs its full
// size in every record. Behind a pointer it costs eight bytes when empty and one allocation when set.
//
// What this type keeps true:
//  1. It is a value: a copy owns its own `T` (a deep copy), equality compares the held values, and a moved-from
//     `HeapOptional` is empty.
//  2. It reads and writes like `std::optional<T>` (has_value, *, ->, value, value_or, reset, emplace, assignment
//     from a `T`, from `std::nullopt` and from a `std::optional<T>`), so a member can change between the two
//     without its readers noticing; it converts to `std::optional<T>` for code that wants one.
//  3. Its hash is the hash `std::hash<std::optional<T>>` gives for the same value.

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace mossbridge {

template <typename T>
class HeapOptional;

namespace heap_optional {
template <typename T>
inline constexpr bool isOptional = false;
template <typename T>
inline constexpr bool isOptional<std::optional<T>> = true;
template <typename T>
inline constexpr bool isOptional<HeapOptional<T>> = true;
}  // namespace heap_optional

template <typename T>
class HeapOptional {
    // The types with constructors, assignments and comparisons of their own.
    template <typename U>
    static constexpr bool isSpecial =
        heap_optional::isOptional<std::remove_cvref_t<U>> || std::same_as<std::remove_cvref_t<U>, std::nullopt_t> ||
        std::same_as<std::remove_cvref_t<U>, std::in_place_t>;

public:
    using value_type = T;

    HeapOptional() noexcept = default;
    HeapOptional(std::nullopt_t) noexcept {}
    // From anything a `T` is made from, explicit where the conversion to `T` is, as std::optional's.
    template <typename U = T>
        requires(!isSpecial<U> && std::constructible_from<T, U>)
    explicit(!std::is_convertible_v<U, T>) HeapOptional(U&& value)
        : value_(std::make_unique<T>(std::forward<U>(value))) {}
    HeapOptional(const std::optional<T>& value) {
        if (value) value_ = std::make_unique<T>(*value);
    }
    HeapOptional(std::optional<T>&& value) {
        if (value) value_ = std::make_unique<T>(std::move(*value));
    }

    HeapOptional(const HeapOptional& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    HeapOptional(HeapOptional&& other) noexcept = default;
    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other) assignFrom(other.value_.get());
        return *this;
    }
    HeapOptional& operator=(HeapOptional&& other) noexcept = default;
    ~HeapOptional() = default;

    HeapOptional& operator=(std::nullopt_t) noexcept {
        value_.reset();
        return *this;
    }
    HeapOptional& operator=(const std::optional<T>& value) {
        assignFrom(value ? &*value : nullptr);
        return *this;
    }
    HeapOptional& operator=(std::optional<T>&& value) {
        if (!value) {
            value_.reset();
        } else {
            assign(std::move(*value));
        }
        return *this;
    }
    // Any value a `T` can be assigned from and made from (a `T`, a string literal for a text).
    template <typename U = T>
        requires(!isSpecial<U> && std::constructible_from<T, U> && std::assignable_from<T&, U>)
    HeapOptional& operator=(U&& value) {
        assign(std::forward<U>(value));
        return *this;
    }

    bool has_value() const noexcept { return value_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }

    // Like std::optional, reading an empty one through * or -> is a fault of the caller.
    T& operator*() & noexcept { return *value_; }
    const T& operator*() const& noexcept { return *value_; }
    T&& operator*() && noexcept { return std::move(*value_); }
    T* operator->() noexcept { return value_.get(); }
    const T* operator->() const noexcept { return value_.get(); }

    T& value() & { return *checked(); }
    const T& value() const& { return *checked(); }
    T&& value() && { return std::move(*checked()); }

    template <typename U>
    T value_or(U&& fallback) const& {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    template <typename U>
    T value_or(U&& fallback) && {
        return value_ ? std::move(*value_) : static_cast<T>(std::forward<U>(fallback));
    }

    void reset() noexcept { value_.reset(); }

    template <typename... Args>
    T& emplace(Args&&... args) {
        value_.reset();
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }

    // The same value as a std::optional.
    operator std::optional<T>() const& { return value_ ? std::optional<T>(*value_) : std::nullopt; }
    operator std::optional<T>() && { return value_ ? std::optional<T>(std::move(*value_)) : std::nullopt; }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a.has_value() || *a == *b;
    }
    friend bool operator==(const HeapOptional& a, std::nullopt_t) noexcept { return !a.has_value(); }
    template <typename U>
    friend bool operator==(const HeapOptional& a, const std::optional<U>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a.has_value() || *a == *b;
    }
    template <typename U>
        requires(!isSpecial<U>)
    friend bool operator==(const HeapOptional& a, const U& b) {
        return a.has_value() && *a == b;
    }

private:
    T* checked() const {
        if (!value_) throw std::bad_optional_access();
        return value_.get();
    }
    // Reuses the held value's storage when there is one, as std::optional assigns into its value.
    template <typename U>
    void assign(U&& value) {
        if (value_) {
            *value_ = std::forward<U>(value);
        } else {
            value_ = std::make_unique<T>(std::forward<U>(value));
        }
    }
    void assignFrom(const T* value) {
        if (value == nullptr) {
            value_.reset();
        } else {
            assign(*value);
        }
    }

    std::unique_ptr<T> value_;
};

}  // namespace mossbridge

template <typename T>
struct std::hash<mossbridge::HeapOptional<T>> {
    std::size_t operator()(const mossbridge::HeapOptional<T>& value) const {
        return value ? std::hash<std::remove_const_t<T>>{}(*value) : std::hash<std::optional<T>>{}(std::nullopt);
    }
};
