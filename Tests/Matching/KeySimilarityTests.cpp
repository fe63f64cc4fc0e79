/*
 * Pins down two ways of comparing merchant text: a 0 to 100 similarity score between two keys, and
 * a search for a phrase that sits on word boundaries. Both table tests pass each row to a pure
 * comparison and check its result, so the rows share no state and their order is free. Scores come
 * from edit distance over bytes, with shortcuts for equal keys, word prefixes and hopeless
 * lengths.
 */
#include "Matching/MerchantText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace KeySimilarity = mossbridge::KeySimilarity;
namespace PhraseSearch = mossbridge::PhraseSearch;

TEST(KeySimilarity, Scores) {
    const struct {
        const char* name;
        const char* a;
        const char* b;
        // Lengths alone cap the score: 4 bytes against 8 can reach at most 50, so floor 50 lets
        // the pair through and floor 51 returns 0 at once. Equal keys and word prefixes of four or
        // more characters bypass this.
        int floor;
        // Distance is taken from the longer key's byte length and rounded: one edit in 8 leaves
        // 87.5, which becomes 88. A word prefix raises a lower score to 90, as with 9 bytes of 15,
        // which would otherwise give 60.
        int expected;
    } kCases[] = {
        {"both empty", "", "", 0, 0},
        {"one empty", "", "SAFEWAY", 0, 0},
        {"equal keys whatever the floor", "SAFEWAY", "SAFEWAY", 100, 100},
        {"length alone rules the pair out", "ABCD", "ABCDEFGHIJ", 88, 0},
        {"same pair scored by distance with no floor", "ABCD", "ABCDEFGHIJ", 0, 40},
        {"word prefix skips the length filter and scores 90", "SAFEWAYCO", "SAFEWAYCO STORE", 88, 90},
        {"word prefix needs four characters", "ABC", "ABC DEFGH", 0, 33},
        {"short word prefix is filtered by length", "ABC", "ABC DEFGH", 88, 0},
        {"score above 90 is not lowered", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST X", 0, 91},
        {"one byte in eight differs", "ABCDEFGH", "ABCDEFGX", 0, 88},
        {"one byte in seven differs", "ABCDEFG", "ABCDEFX", 0, 86},
        {"one byte in nine differs", "ABCDEFGHI", "ABCDEFGHX", 0, 89},
        {"length filter at its boundary lets the pair through", "ABCD", "ABCDEFGH", 50, 50},
        {"length filter just past its boundary", "ABCD", "ABCDEFGH", 51, 0},
        {"word prefix counts characters, not bytes", "\xC3\x89\xC3\x89", "\xC3\x89\xC3\x89 ABCDEF", 0, 36},
        {"unrelated keys", "NETFLIX", "SPOTIFY", 0, 0},
        {"insertions and deletions", "STARBUCKS", "STRBUCKSS", 0, 78},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeySimilarity::score(c.a, c.b, c.floor), c.expected);
        // Swapping the keys must not change the score, including which one is the prefix.
        EXPECT_EQ(KeySimilarity::score(c.b, c.a, c.floor), c.expected);
    }
}

TEST(KeySimilarity, LongKeysLeaveTheStackRows) {
    const std::string a(300, 'A');
    std::string b = a;
    // Index 150 lies beyond the 30 bytes replaced below, so the edits add up to 31.
    b[150] = 'B';
    EXPECT_EQ(KeySimilarity::score(a, b, 0), 100);  // 299/300 rounds to 100
    b.replace(0, 30, std::string(30, 'C'));
    EXPECT_EQ(KeySimilarity::score(a, b, 0), 90);  // 31 edits in 300
}

TEST(PhraseSearch, FindsWholeWords) {
    const struct {
        const char* name;
        const char* text;
        // A boundary is needed only where the phrase itself ends in an ASCII letter or digit: "TM
        // *" may run into "TICKETS", but its T may not follow the A of "ATM".
        const char* phrase;
        // Lifts the right boundary only, so "SHELL" matches "SHELLFISH" but not "MYSHELL".
        bool allowSuffix;
        bool expected;
    } kCases[] = {
        {"word at the start", "SHELL OIL 123", "SHELL", false, true},
        {"inside a longer word", "SHELLFISH SHACK", "SHELL", false, false},
        {"suffix allowed", "SHELLFISH SHACK", "SHELL", true, true},
        {"suffix never lifts the left side", "MYSHELL", "SHELL", true, false},
        {"word at the end", "GAS AT SHELL", "SHELL", false, true},
        {"trailing asterisk needs nothing after it", "TM *TICKETS", "TM *", false, true},
        {"trailing asterisk still needs a left boundary", "ATM *CASH", "TM *", false, false},
        {"trailing space phrase at the very end", "TICKETS AMC", "AMC ", false, false},
        {"trailing space phrase inside", "AMC 16 METREON", "AMC ", false, true},
        {"trailing # may be followed by digits", "LUCKY #123", "LUCKY #", false, true},
        {"leading boundary byte needs nothing before it", "AB-CD", "-CD", false, true},
        {"a later occurrence qualifies", "SHELLS AND SHELL", "SHELL", false, true},
        {"lower-case letters are word bytes", "xshell", "shell", false, false},
        {"accented letter after the phrase is a boundary", "CAF\xC3\x89", "CAF", false, true},
        {"accented letter before the phrase is a boundary", "\xC3\x89" "COLE", "COLE", false, true},
        {"whole text", "COSTCO", "COSTCO", false, true},
        {"phrase one byte longer than the text", "COSTC", "COSTCO", false, false},
        {"empty phrase", "COSTCO", "", true, false},
        {"empty text", "", "A", true, false},
        {"digits are word bytes", "7ELEVEN", "ELEVEN", false, false},
        {"no case folding", "costco", "COSTCO", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhraseSearch::contains(c.text, c.phrase, c.allowSuffix), c.expected);
    }
}

}  // namespace
