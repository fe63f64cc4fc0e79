/*
 * Checks TextUtil's comparison, hashing, case conversion, character counting and trimming on UTF-8
 * text. The tests share only two constant spellings of one word, so they can run in any order.
 * Where many inputs matter, a local table pairs each input with its expected result, and a loop
 * puts the row's name in the trace so a failure shows which row broke. The last test feeds in
 * ill-formed bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

// "é" written two ways: precomposed, and "e" with a combining acute accent.
const std::string kComposed = "Caf\u00E9";
// In UTF-8 this takes 6 bytes and the composed spelling 5, so a plain byte comparison would tell
// the two apart.
const std::string kDecomposed = "Cafe\u0301";

TEST(TextUtilEquality, CanonicallyEquivalentTextsAreEqualAndHashAlike) {
    EXPECT_TRUE(TextUtil::equal(kComposed, kDecomposed));
    EXPECT_EQ(TextUtil::hash(kComposed), TextUtil::hash(kDecomposed));
    EXPECT_EQ(TextUtil::nfc(kDecomposed), kComposed);
    EXPECT_EQ(TextUtil::compare(kComposed, kDecomposed), 0);
    EXPECT_FALSE(TextUtil::equal("Cafe", kComposed));
    EXPECT_FALSE(TextUtil::equal("cafe", "Cafe"));  // no case folding
    // Hangul syllable and its conjoining jamo.
    EXPECT_TRUE(TextUtil::equal("\uD55C", "\u1112\u1161\u11AB"));
    // Compatibility forms are not canonical: the "ﬁ" ligature stays apart from "fi".
    EXPECT_FALSE(TextUtil::equal("\uFB01", "fi"));

    // Only the composed spelling is stored. The lookup succeeds only if Hash and Equal both treat
    // the two spellings as one: equal texts with different hashes could land in different buckets
    // and be missed.
    std::unordered_set<std::string, TextUtil::Hash, TextUtil::Equal> names{kComposed};
    EXPECT_TRUE(names.contains(kDecomposed));
}

TEST(TextUtilOrder, ScalarValuesOfComposedFormsWithoutLocale) {
    // Upper-case ASCII before lower case; an accented letter after every ASCII letter;
    // an astral character after every character of the Basic Multilingual Plane
    // (UTF-16 code-unit order would put it before U+FF5E).
    std::vector<std::string> texts = {"banana", "\U0001F600", "Zebra", "\uFF5E", kDecomposed, "apple", "Apple", "Cafe"};
    std::stable_sort(texts.begin(), texts.end(), TextUtil::Less{});
    EXPECT_EQ(texts, (std::vector<std::string>{"Apple", "Cafe", kDecomposed, "Zebra", "apple", "banana", "\uFF5E",
                                              "\U0001F600"}));
    // The decomposed "é" sorts as U+00E9 would, not as "e" + U+0301.
    EXPECT_GT(TextUtil::compare(kDecomposed, "Cafez"), 0);
    // A text that is the start of another sorts before it, and the empty text comes first of all.
    EXPECT_LT(TextUtil::compare("", "a"), 0);
    EXPECT_LT(TextUtil::compare("a", "ab"), 0);

    // A map takes two keys as the same when neither is less than the other, so a compare result of
    // 0 lets the decomposed spelling find this entry.
    std::map<std::string, int, TextUtil::Less> byName{{kComposed, 1}};
    EXPECT_EQ(byName.count(kDecomposed), 1u);
}

TEST(TextUtilCase, FullLocaleFreeUpperAndPerCodePointLower) {
    const struct {
        const char* name;
        const char* text;
        const char* upper;
        // Kept apart from full lower case because the two can differ: U+0130 becomes a plain "i"
        // here, but "i" plus U+0307 from lowercased().
        const char* lowerPerCodePoint;
    } kCases[] = {
        {"ASCII", "Blue Bottle #12", "BLUE BOTTLE #12", "blue bottle #12"},
        {"sharp s expands", "Stra\u00DFe", "STRASSE", "stra\u00DFe"},
        {"dotted capital I stays one code point in lower case", "\u0130stanbul", "\u0130STANBUL", "istanbul"},
        {"dotless i upper cases without the Turkish locale", "\u0131", "I", "\u0131"},
        {"accented", "Cr\u00E8me Br\u00FBl\u00E9e", "CR\u00C8ME BR\u00DBL\u00C9E", "cr\u00E8me br\u00FBl\u00E9e"},
        {"Greek final sigma", "\u039F\u0394\u039F\u03A3", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3"},
        {"ligature expands in upper case", "\uFB01", "FI", "\uFB01"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextUtil::uppercased(c.text), c.upper);
        EXPECT_EQ(TextUtil::lowercasedPerCodePoint(c.text), c.lowerPerCodePoint);
    }
    // Full lower case is context-aware where the per-code-point one is not.
    EXPECT_EQ(TextUtil::lowercased("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");
    EXPECT_EQ(TextUtil::lowercased("\u0130"), "i\u0307");
}

// Name keys and search folding treat canonically equivalent texts as one.
TEST(TextUtilCase, CaselessKeysAndFoldingComposeFirst) {
    const struct {
        const char* name;
        const char* a;
        const char* b;
        // Two texts can share a fold without sharing a key, as "Straße" and "STRASSE" do, since
        // only folding turns the sharp s into "ss". No row has it the other way round.
        bool sameKey;
        bool sameFold;
    } kCases[] = {
        {"composed and decomposed accent", "Caf\u00E9 Roma", "CAFE\u0301 ROMA", true, true},
        {"accent on a capital, decomposed", "\u00C9clair", "e\u0301clair", true, true},
        {"sharp s folds to ss, but is its own lower case", "Stra\u00DFe", "STRASSE", false, true},
        {"ligature folds to its letters", "\uFB01sh", "FISH", false, true},
        {"no accent folding", "Cafe", "Caf\u00E9", false, false},
        {"ASCII", "Blue Bottle", "BLUE bottle", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextUtil::caselessKey(c.a) == TextUtil::caselessKey(c.b), c.sameKey);
        EXPECT_EQ(TextUtil::folded(c.a) == TextUtil::folded(c.b), c.sameFold);
    }
    // The key is composed as well as lower case: "E" followed by U+0301 ends up as the single
    // U+00E9.
    EXPECT_EQ(TextUtil::caselessKey("CAFE\u0301"), "caf\u00E9");
    // The search compares bytes, so both sides must be folded first. "Straßenbahn" becomes
    // "strassenbahn", which starts with "strasse", hence position 0.
    EXPECT_EQ(TextUtil::folded("Stra\u00DFenbahn").find(TextUtil::folded("STRASSE")), 0u);
}

// The rest of each word is lowered as its first letter is raised, and runs of spaces keep their
// length.
TEST(TextUtilCase, CapitalisesEachWord) {
    EXPECT_EQ(TextUtil::capitalized("MAPLE STREET DELI"), "Maple Street Deli");
    EXPECT_EQ(TextUtil::capitalized("maple  street"), "Maple  Street");
    EXPECT_EQ(TextUtil::capitalized("\u00C9COLE"), "\u00C9cole");
    EXPECT_EQ(TextUtil::capitalized(""), "");
}

// A cluster may span many code points: the family is five, three people and two joiners, yet
// counts as 1.
TEST(TextUtilCharacters, CountsGraphemeClusters) {
    const struct {
        const char* name;
        std::string text;
        std::size_t count;
    } kCases[] = {
        {"ASCII", "Rent", 4},
        {"empty", "", 0},
        {"CR LF is one character", "a\r\nb", 3},
        {"combining accent", kDecomposed, 4},
        {"flag of two regional indicators", "\U0001F1FA\U0001F1F8", 1},
        {"family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
        {"skin tone modifier", "\U0001F44D\U0001F3FD!", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextUtil::characterCount(c.text), c.count);
    }
    // The cut falls between clusters, so the fourth character keeps its accent.
    EXPECT_EQ(TextUtil::prefixCharacters("Cafe\u0301 Noir", 4), "Cafe\u0301");
    // Regional indicators pair up from the start, so four of them make two flags and the first
    // character is two code points long.
    EXPECT_EQ(TextUtil::prefixCharacters("\U0001F1FA\U0001F1F8\U0001F1EB\U0001F1F7", 1), "\U0001F1FA\U0001F1F8");
    // A limit beyond the end gives back the whole text.
    EXPECT_EQ(TextUtil::prefixCharacters("abc", 10), "abc");
    EXPECT_EQ(TextUtil::prefixCharacters("abc", 0), "");
}

TEST(TextUtilWhiteSpace, ThreeWidthsOfTrimming) {
    // Some literals are split after \x80 because a hex escape would otherwise swallow the
    // following "a" as another digit.
    const struct {
        const char* name;
        const char* text;
        // The widest trim, and the only one that removes line breaks, U+0085 and the line and
        // paragraph separators.
        const char* whiteSpace;
        // Takes tabs and Unicode spaces such as U+00A0 and U+3000, but stops at a line break:
        // "\r\n a \n" stays whole.
        const char* spaces;
        // The narrowest trim: just the ASCII space and tab, so a no-break space at the edge stays.
        const char* spacesAndTabs;
    } kCases[] = {
        {"plain", "  a b  ", "a b", "a b", "a b"},
        {"tabs", "\ta\t", "a", "a", "a"},
        {"line breaks", "\r\n a \n", "a", "\r\n a \n", "\r\n a \n"},
        {"no-break and em spaces", "\u00A0\u2003a\u202F", "a", "a", "\u00A0\u2003a\u202F"},
        {"line and paragraph separators", "\u2028a\u2029", "a", "\u2028a\u2029", "\u2028a\u2029"},
        {"next line", "\u0085a", "a", "\u0085a", "\u0085a"},
        {"zero width space is not white space", "\u200Ba", "\u200Ba", "\u200Ba", "\u200Ba"},
        {"all blank", " \t\u3000", "", "", "\u3000"},
        {"inner white space kept", "a \n b", "a \n b", "a \n b", "a \n b"},
        {"empty", "", "", "", ""},
        {"cut-off sequence at an edge is kept", "\xE2\x80 \t", "\xE2\x80", "\xE2\x80", "\xE2\x80"},
        {"stray continuation bytes are kept", " \x80" "a\x80 ", "\x80" "a\x80", "\x80" "a\x80", "\x80" "a\x80"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextUtil::trimWhiteSpace(c.text), c.whiteSpace);
        EXPECT_EQ(TextUtil::trimSpaces(c.text), c.spaces);
        EXPECT_EQ(TextUtil::trimSpacesAndTabs(c.text), c.spacesAndTabs);
        EXPECT_EQ(TextUtil::trimmedWhiteSpace(c.text), c.whiteSpace);
        EXPECT_EQ(TextUtil::trimmedSpaces(c.text), c.spaces);
    }
    EXPECT_TRUE(TextUtil::isWhiteSpace(U'\u00A0'));
    EXPECT_TRUE(TextUtil::isWhiteSpace(U'\n'));
    EXPECT_FALSE(TextUtil::isWhiteSpace(U'\u200B'));
    EXPECT_FALSE(TextUtil::isWhiteSpace(U'x'));
}

TEST(TextUtilBadInput, IllFormedUTF8NeverThrowsAndBecomesReplacementCharacters) {
    // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that ends here. Each becomes
    // one U+FFFD, giving three characters with the "A".
    const std::string bad = "A\xFF\xC3";
    EXPECT_EQ(TextUtil::nfc(bad), "A\uFFFD\uFFFD");
    EXPECT_EQ(TextUtil::uppercased("a\xFF"), "A\uFFFD");
    EXPECT_EQ(TextUtil::lowercasedPerCodePoint("A\xFF"), "a\uFFFD");
    // Trimming leaves the bad byte as it is, where the conversions above replace it.
    EXPECT_EQ(TextUtil::trimWhiteSpace(" \xFF "), "\xFF");
    EXPECT_EQ(TextUtil::characterCount(bad), 3u);
    EXPECT_FALSE(TextUtil::equal(bad, "A"));
}

}  // namespace
}  // namespace mossbridge
