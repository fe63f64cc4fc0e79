#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

// Unicode helpers over UTF-8 std::string. Invalid UTF-8 is read with each bad
// byte as U+FFFD, so nothing here throws on bad input.
namespace mossbridge::TextUtil {

// ICU bridges.
icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUTF8(const icu::UnicodeString& text);

// The canonically composed form (NFC).
std::string nfc(std::string_view text);
// Canonically equivalent texts are equal ("é" precomposed equals "e" + U+0301).
bool equal(std::string_view a, std::string_view b);
// Ascending text order: Unicode scalar values of the NFC forms, no locale and
// no case folding ("Z" < "a"). Negative, zero or positive.
int compare(std::string_view a, std::string_view b);
bool less(std::string_view a, std::string_view b);
// A hash consistent with `equal`.
std::size_t hash(std::string_view text);

// Full, locale-free upper case ("ß" -> "SS").
std::string uppercased(std::string_view text);
// Full, locale-free lower case.
std::string lowercased(std::string_view text);
// The key under which names are looked up without regard to case: the lower case of the composed form, so
// canonically equivalent names ("Cafe" + U+0301 and "Café") share one key.
std::string caselessKey(std::string_view text);
// Full case folding (root locale) of the composed form, for searching text without regard to case: "STRASSE"
// and "Straße" both fold to "strasse".
std::string folded(std::string_view text);
// Lower case one code point at a time (simple mapping), for name look-ups
// where the length must not change.
std::string lowercasedPerCodePoint(std::string_view text);
// Word capitalisation (ICU word boundaries, root locale): the first letter of
// each word in title case, the rest lower case: "STAR MARKET" -> "Star Market".
std::string capitalized(std::string_view text);

// The number of user-perceived characters (grapheme clusters).
std::size_t characterCount(std::string_view text);
// The first `count` characters (grapheme clusters), whole.
std::string prefixCharacters(std::string_view text, std::size_t count);

// Unicode White_Space (spaces, tabs, line breaks, NEL, LS, PS, no-break spaces...).
bool isWhiteSpace(char32_t codePoint);
// Trims Unicode White_Space, line breaks included, from both ends.
std::string trimWhiteSpace(std::string_view text);
// Trims tabs and space separators (category Zs) but not line breaks.
std::string trimSpaces(std::string_view text);
// Trims only " " and "\t".
std::string trimSpacesAndTabs(std::string_view text);
// `trimWhiteSpace` and `trimSpaces` as views into `text`, for readers that trim every field of a file and
// must not copy each one.
std::string_view trimmedWhiteSpace(std::string_view text);
std::string_view trimmedSpaces(std::string_view text);
// Calls `each(c)` for every character of `text`, with each line break (CR LF, CR or LF) read as the one
// character `lineBreak`. Stops early when `each` answers false; answers whether it went to the end.
template <typename Each>
bool forEachReadingLineBreaksAs(std::string_view text, char lineBreak, const Each& each) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            c = lineBreak;
        }
        if (!each(c)) return false;
    }
    return true;
}
// `text` with each line break (CR LF, CR or LF) made the one character `each` (a space, or a line feed).
std::string lineBreaksAs(std::string_view text, char each);

// Function objects for unordered containers keyed by text under `equal`.
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return hash(text); }
};
struct Equal {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return equal(a, b); }
};
// For ordered containers and std::sort in ascending text order.
struct Less {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return less(a, b); }
};

}  // namespace mossbridge::TextUtil
