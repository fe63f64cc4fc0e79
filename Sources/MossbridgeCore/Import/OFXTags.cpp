#include "Import/OFXTags.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mossbridge::OFXTags {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Reads one code point at `i` and moves `i` past it; a malformed sequence reads as a negative value, which
// matches no name letter and no white space.
UChar32 nextCodePoint(std::string_view text, std::size_t& i) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto offset = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    i = static_cast<std::size_t>(offset);
    return c;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// What `\s` matches in ICU's regex engine: the White_Space property (which, unlike its documentation's
// [\t\n\f\r\p{Z}], includes the vertical tab and U+0085).
bool isPatternSpace(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

// The end of `tag` when it is written at `i` (letters compared case-folded), else npos.
std::size_t matchName(std::string_view text, std::size_t i, std::string_view tag) {
    for (char expected : tag) {
        if (i >= text.size()) return npos;
        const char lowered = asciiLower(expected);
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (asciiLower(static_cast<char>(byte)) != lowered) return npos;
            ++i;
            continue;
        }
        const UChar32 c = nextCodePoint(text, i);
        if (c < 0 || u_foldCase(c, U_FOLD_CASE_DEFAULT) != static_cast<UChar32>(lowered)) return npos;
    }
    return i;
}

// One forward pass over a text for one tag. Every query position handed to a scanner only grows, which is
// what keeps each operation linear: the caches below are never searched again behind their positions.
class Scanner {
public:
    Scanner(std::string_view text, std::string_view tag) : text_(text), tag_(tag) {}

    // The first opening tag at or after `from`: its start and the position just past its ">".
    struct Tag {
        std::size_t start = npos;
        std::size_t end = npos;
    };

    Tag nextOpening(std::size_t from) {
        std::size_t p = from;
        while ((p = text_.find('<', p)) != npos) {
            const std::size_t nameEnd = matchName(text_, p + 1, tag_);
            if (nameEnd != npos && nameEnd < text_.size()) {
                if (text_[nameEnd] == '>') return {p, nameEnd + 1};
                std::size_t afterSpace = nameEnd;
                if (isPatternSpace(nextCodePoint(text_, afterSpace))) {
                    const std::size_t gt = nextGreaterThan(afterSpace);
                    if (gt != npos) return {p, gt + 1};
                }
            }
            ++p;
        }
        return {};
    }

    // The first closing tag that starts at or after `from`.
    Tag nextClosing(std::size_t from) {
        if (closingNoneFrom_ != npos && from >= closingNoneFrom_) return {};
        if (closing_.start != npos && closing_.start >= from) return closing_;
        std::size_t p = from;
        while ((p = text_.find('<', p)) != npos) {
            if (p + 1 < text_.size() && text_[p + 1] == '/') {
                std::size_t i = matchName(text_, p + 2, tag_);
                while (i != npos && i < text_.size()) {
                    if (text_[i] == '>') {
                        closing_ = {p, i + 1};
                        return closing_;
                    }
                    std::size_t next = i;
                    if (!isPatternSpace(nextCodePoint(text_, next))) break;
                    i = next;
                }
            }
            ++p;
        }
        closingNoneFrom_ = from;
        return {};
    }

private:
    std::size_t nextGreaterThan(std::size_t from) {
        if (gtNoneFrom_ != npos && from >= gtNoneFrom_) return npos;
        if (gt_ != npos && gt_ >= from) return gt_;
        gt_ = text_.find('>', from);
        if (gt_ == npos) gtNoneFrom_ = from;
        return gt_;
    }

    std::string_view text_;
    std::string_view tag_;
    std::size_t gt_ = npos;
    std::size_t gtNoneFrom_ = npos;
    Tag closing_;
    std::size_t closingNoneFrom_ = npos;
};

} // namespace

std::vector<std::string_view> blocks(std::string_view tag, std::string_view text) {
    std::vector<std::string_view> result;
    Scanner scanner(text, tag);
    std::size_t position = 0;
    while (position < text.size()) {
        const auto opening = scanner.nextOpening(position);
        if (opening.start == npos) break;
        const auto closing = scanner.nextClosing(opening.end);
        if (closing.start == npos) {
            // No closing tag follows this opening one, so none follows any later one either.
            break;
        }
        result.push_back(text.substr(opening.end, closing.start - opening.end));
        position = closing.end;
    }
    return result;
}

std::optional<std::string_view> rawValue(std::string_view tag, std::string_view text) {
    Scanner scanner(text, tag);
    const auto opening = scanner.nextOpening(0);
    if (opening.start == npos) return std::nullopt;
    std::size_t end = opening.end;
    while (end < text.size() && text[end] != '<' && text[end] != '\r' && text[end] != '\n') ++end;
    return text.substr(opening.end, end - opening.end);
}

std::optional<std::size_t> valueStart(std::string_view tag, std::string_view text) {
    Scanner scanner(text, tag);
    const auto opening = scanner.nextOpening(0);
    if (opening.start == npos) return std::nullopt;
    return opening.end;
}

std::size_t countOpenings(std::string_view tag, std::string_view text) {
    Scanner scanner(text, tag);
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const auto opening = scanner.nextOpening(position);
        if (opening.start == npos) break;
        ++count;
        position = opening.end;
    }
    return count;
}

bool containsTagMark(std::string_view tag, std::string_view text) {
    std::size_t p = 0;
    while ((p = text.find('<', p)) != npos) {
        const std::size_t nameEnd = matchName(text, p + 1, tag);
        if (nameEnd != npos && nameEnd < text.size()) {
            if (text[nameEnd] == '>') return true;
            std::size_t next = nameEnd;
            if (isPatternSpace(nextCodePoint(text, next))) return true;
        }
        ++p;
    }
    return false;
}

bool containsIgnoringASCIICase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    // Jump between occurrences of the first character, which is not a letter in the texts looked for.
    const char first = needle.front();
    const bool firstIsLetter = asciiLower(first) != first || (first >= 'a' && first <= 'z');
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (!firstIsLetter) {
            i = text.find(first, i);
            if (i == npos || i + needle.size() > text.size()) return false;
        } else if (asciiLower(text[i]) != asciiLower(first)) {
            continue;
        }
        std::size_t k = 1;
        while (k < needle.size() && asciiLower(text[i + k]) == asciiLower(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

} // namespace mossbridge::OFXTags
