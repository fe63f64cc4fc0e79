#pragma once

// A text that may live in bytes someone else keeps: a read-only view together with a share of whatever holds
// those bytes, or a text of its own.
//
// An import keeps each original line of a bank file until the save has written it. Those lines are the file's
// own bytes, which the import already holds, so a kept line points into them instead of copying them: a file of
// long lines would otherwise be held twice over until the save.
//
// What this type keeps true:
//  1. The bytes a `SharedText` shows stay valid and unchanged for as long as it (or a copy) lives: it holds a
//     share of their owner, and owners hand out only bytes they never change.
//  2. It is a value as far as anyone reading it can tell: equality, order and hash are those of the text, never
//     of where it is kept.
//  3. Made from a `std::string` it owns a copy, so a test or a caller without a shared owner needs nothing more.

#include <compare>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace mossbridge {

class SharedText {
public:
    SharedText() = default;
    // A text of its own.
    SharedText(std::string text)  // NOLINT: a string is a text
    {
        auto owned = std::make_shared<const std::string>(std::move(text));
        view_ = *owned;
        owner_ = std::move(owned);
    }
    SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT: as above
    // `view`, which lies in bytes that `owner` keeps alive and unchanged.
    SharedText(std::shared_ptr<const void> owner, std::string_view view) : owner_(std::move(owner)), view_(view) {}

    std::string_view view() const { return view_; }
    operator std::string_view() const { return view_; }  // NOLINT: reads as the text it is
    bool empty() const { return view_.empty(); }
    std::size_t size() const { return view_.size(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view_ == b.view_; }
    // Against any other text (a literal, a string, a view) without making a `SharedText` of it.
    template <typename Text>
        requires std::convertible_to<const Text&, std::string_view>
    friend bool operator==(const SharedText& a, const Text& b) {
        return a.view_ == std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
        return a.view_.compare(b.view_) <=> 0;
    }

private:
    std::shared_ptr<const void> owner_;
    std::string_view view_;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::SharedText> {
    std::size_t operator()(const mossbridge::SharedText& text) const noexcept {
        return std::hash<std::string_view>{}(text.view());
    }
};
