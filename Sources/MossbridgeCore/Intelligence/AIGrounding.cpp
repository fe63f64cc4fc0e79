/*
 * Turns a period's report data into numbered English sentences, and checks that the figures and
 * counts in a written text are backed by such sentences. Text is first decoded to code points. One
 * scan then finds money and percentages, a second finds whole numbers, and the words beside a
 * match give its direction or mark it as a count. The checked text is read strictly and its
 * sources more generously, and the two readings are compared by value. The sentence wording in
 * `ReportFacts::build` and the word lists here depend on each other, so a change to one needs a
 * look at the other. No state is kept between calls.
 */
#include "Intelligence/AIGrounding.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/ucurr.h>

#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// ---- Writing facts ----

std::string changeText(Cents previous, Cents current, bool withPlus) {
    // Gives an empty string when there is no percentage for the pair, which callers take as a sign
    // to leave the percentage out.
    const auto tenths = Money::changeTenthsOfPercent(previous, current);
    if (!tenths) return {};
    return Money::percentText(*tenths, withPlus);
}

std::string cadenceWord(Cadence cadence) {
    switch (cadence) {
        case Cadence::weekly: return "weekly";
        case Cadence::monthly: return "monthly";
        case Cadence::yearly: return "yearly";
    }
    return "monthly";
}

// A sum of two values can overflow only when both have the same sign, so the sign of `b` alone
// tells which limit to return.
Cents saturatingAdd(Cents a, Cents b) {
    if (const auto sum = Money::checkedAdd(a, b)) return *sum;
    return b < 0 ? std::numeric_limits<Cents>::min() : std::numeric_limits<Cents>::max();
}

// Spreads a charge over months in whole cents, cut toward zero: a weekly 1000 becomes 1000 × 52 /
// 12 = 4333, and a yearly 10000 becomes 833.
Cents monthlyFigure(const RecurringCharge& charge) {
    switch (charge.cadence) {
        case Cadence::weekly: {
            const auto yearly = Money::checkedMultiply(charge.typicalAmount, 52);
            if (!yearly) {
                // When the yearly product does not fit, the result is the limit divided by 12, the
                // largest month a representable year could give, so the figure keeps its sign and
                // stays in range.
                return charge.typicalAmount < 0 ? std::numeric_limits<Cents>::min() / 12
                                                : std::numeric_limits<Cents>::max() / 12;
            }
            return *yearly / 12;
        }
        case Cadence::monthly: return charge.typicalAmount;
        case Cadence::yearly: return charge.typicalAmount / 12;
    }
    return charge.typicalAmount;
}

// ---- Reading figures ----

using Scalars = std::u32string;
using Grounding::Direction;
using Grounding::Number;

// Decodes to one element per code point, so that `s[i - 1]` and `s[i + 1]` in the readers below
// are whole characters and not halves of a surrogate pair. The UTF-16 length is an upper bound for
// the reserve.
Scalars scalarsOf(std::string_view text) {
    const icu::UnicodeString unicode = TextUtil::toUnicode(text);
    Scalars out;
    out.reserve(static_cast<std::size_t>(unicode.length()));
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

// ASCII digits only, because the readers compute a digit's value as `d - U'0'`. Letters, by
// contrast, are recognised in any script.
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }
// A line break is not a blank here, which keeps the search for neighbouring words from crossing
// into another line.
bool isBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u202F'; }
bool isWordScalar(char32_t c) { return isLetter(c) || c == U'\'' || c == U'\u2019'; }
bool isSymbolMark(char32_t c) { return c == U'$' || c == U'\u20AC' || c == U'\u00A3' || c == U'\u00A5'; }

// Reading past the end gives NUL, which matches none of the marks, digits or letters tested, so
// callers can look ahead without a bounds check.
char32_t at(const Scalars& s, std::size_t i) { return i < s.size() ? s[i] : U'\0'; }

// A currency code as amounts in other currencies are written ("EUR 12.00"): three capitals that stand alone,
// name a currency, and are followed by one blank and a digit. Returns where the digits start.
std::optional<std::size_t> codeAmountStart(const Scalars& s, std::size_t i) {
    // The shortest match takes five scalars: three capitals, a blank and a digit. For "EUR 12.00"
    // at 0 the result is 4, the position of the "1".
    if (i + 4 >= s.size()) return std::nullopt;
    for (std::size_t k = 0; k < 3; ++k) {
        if (s[i + k] < U'A' || s[i + k] > U'Z') return std::nullopt;
    }
    if (i > 0 && (isLetter(s[i - 1]) || isDigit(s[i - 1]))) return std::nullopt;
    if (!isBlank(s[i + 3]) || !isDigit(s[i + 4])) return std::nullopt;
    const UChar code[4] = {static_cast<UChar>(s[i]), static_cast<UChar>(s[i + 1]), static_cast<UChar>(s[i + 2]), 0};
    UErrorCode status = U_ZERO_ERROR;
    // The lookup keeps ordinary capitals such as "PDF 3" from being read as an amount. The widest
    // date range is asked for, so a currency that has gone out of use still counts.
    const UBool known = ucurr_isAvailable(code, U_DATE_MIN, U_DATE_MAX, &status);
    if (U_FAILURE(status) || !known) return std::nullopt;
    return i + 4;
}

// The sign written right before position `start`: +1, −1 (U+2212, or a hyphen that joins no word or number), or
// 0 when there is none.
int signBefore(const Scalars& s, std::size_t start) {
    if (start == 0) return 0;
    const char32_t before = s[start - 1];
    if (before == U'\u2212') return -1;
    if (before == U'+') return 1;
    if (before == U'-') {
        // In "10-$20" the hyphen follows a digit and marks a range, so it gives no sign; in "
        // -$20" it is a minus.
        if (start >= 2 && (isDigit(s[start - 2]) || isLetter(s[start - 2]))) return 0;
        return -1;
    }
    return 0;
}

// Digits read as a non-negative integer; absent when they do not fit 64 bits.
std::optional<std::int64_t> digitValue(const std::u32string& digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char32_t d : digits) {
        const auto digit = static_cast<std::int64_t>(d - U'0');
        // Tests before multiplying, so the step below cannot overflow. With 922337203685477580
        // read so far, a 7 gives exactly the 64-bit maximum and passes, while an 8 lowers the
        // bound to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// whole × 10^places + the first decimal digits cut to that many places; absent on overflow.
std::optional<std::int64_t> scaled(const std::u32string& whole, const std::u32string& decimals, int places) {
    const auto wholeValue = digitValue(whole);
    if (!wholeValue) return std::nullopt;
    std::int64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    if (*wholeValue > std::numeric_limits<std::int64_t>::max() / scale) return std::nullopt;
    std::int64_t fraction = 0;
    std::int64_t unit = scale;
    // Each place is worth a tenth of the one before. Missing decimals count as zero and surplus
    // ones are dropped, not rounded: with two places, 12.5 gives 1200 + 50 = 1250 and 12.345 gives
    // 1234.
    for (std::size_t i = 0; i < static_cast<std::size_t>(places); ++i) {
        unit /= 10;
        if (i < decimals.size()) fraction += static_cast<std::int64_t>(decimals[i] - U'0') * unit;
    }
    return *wholeValue * scale + fraction;
}

struct DigitsRead {
    std::u32string whole;
    std::u32string decimals;
    std::size_t end = 0;  // the scalar that ended the digits
};

// Digits from `start`: the first "." followed by a digit opens the decimals (a second "." ends the read); with
// `grouping`, a "," before the decimals that is followed by a digit is skipped. Anything else ends the read.
DigitsRead readDigits(const Scalars& s, std::size_t start, bool grouping) {
    // For "1,234.56." with grouping, `whole` is "1234", `decimals` is "56" and `end` stands on the
    // closing full stop, which no digit follows. If `start` is not at a digit, `whole` comes back
    // empty.
    DigitsRead read;
    bool inDecimals = false;
    std::size_t i = start;
    while (i < s.size()) {
        const char32_t c = s[i];
        if (isDigit(c)) {
            (inDecimals ? read.decimals : read.whole).push_back(c);
            ++i;
        } else if (c == U'.' && !inDecimals && isDigit(at(s, i + 1))) {
            inDecimals = true;
            ++i;
        } else if (grouping && c == U',' && !inDecimals && isDigit(at(s, i + 1))) {
            ++i;
        } else {
            break;
        }
    }
    read.end = i;
    return read;
}

// A figure as written, with where it stands.
struct Reading {
    Number number;
    std::size_t start = 0;  // the sign when one was written, else the currency mark or the first digit
    std::size_t end = 0;    // one past the figure (past the "%" of a percentage)
    int sign = 0;
};

// Walks left to right and tries an amount first, then a percentage. Bare numbers are stepped over
// without a reading, and each pass moves `i` forward, so the scan ends on any input.
std::vector<Reading> readFigures(const Scalars& s) {
    std::vector<Reading> found;
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = s[i];
        std::optional<std::size_t> amountAt;
        if (isSymbolMark(c)) {
            amountAt = i + 1;
        } else if (c >= U'A' && c <= U'Z') {
            amountAt = codeAmountStart(s, i);
        }
        // The digits must follow the mark at once, so "$ 5" gives nothing. An amount too long for
        // 64 bits is dropped, but the scan still jumps past its digits, so its tail is not taken
        // for another number.
        if (amountAt) {
            const int sign = signBefore(s, i);
            const DigitsRead read = readDigits(s, *amountAt, true);
            if (!read.whole.empty()) {
                if (const auto cents = scaled(read.whole, read.decimals, 2)) {
                    // When a sign was written, `start` is moved back onto it, so that a search to
                    // the left begins beyond the sign: in "change −$50.00" it finds "change".
                    found.push_back(Reading{Number{Number::Kind::money, *cents, !read.decimals.empty()},
                                            sign != 0 ? i - 1 : i, read.end, sign});
                }
            }
            i = std::max(read.end, i + 1);
            continue;
        }
        if (!isDigit(c)) {
            ++i;
            continue;
        }
        const char32_t before = i > 0 ? s[i - 1] : U'\0';
        // A digit here continues a longer number and may not start a percentage. Percentages are
        // read without grouping, so in "1,234%" the read stops at the comma, and without this test
        // the tail would be reported as 234%.
        if (i > 0 && (isDigit(before) || isSymbolMark(before) || before == U',' || before == U'.')) {
            ++i;
            continue;
        }
        const DigitsRead read = readDigits(s, i, false);
        // The value is kept in tenths: "12.5%" becomes 125 and "12%" becomes 120, with
        // `hadDecimal` telling the two ways of writing apart. The "%" must touch the digits.
        if (at(s, read.end) == U'%') {
            const int sign = signBefore(s, i);
            if (const auto tenths = scaled(read.whole, read.decimals, 1)) {
                found.push_back(Reading{Number{Number::Kind::percent, *tenths, !read.decimals.empty()},
                                        sign != 0 ? i - 1 : i, read.end + 1, sign});
            }
            i = read.end + 1;
            continue;
        }
        i = std::max(read.end, i + 1);
    }
    return found;
}

// ---- The words around a figure ----

struct Word {
    std::string text;  // lower-cased (ASCII letters only; others kept as they are)
    std::size_t start = 0;
    std::size_t end = 0;
};

// Brings a word into the form of the lists below, which must therefore stay in lower-case ASCII
// with a straight apostrophe. A word such as "café" becomes "caf?" and matches no entry.
std::string lowerWord(const Scalars& s, std::size_t start, std::size_t end) {
    std::string text;
    for (std::size_t i = start; i < end; ++i) {
        char32_t c = s[i];
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
        if (c == U'\u2019') c = U'\'';
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += "?";  // no word this reader looks for holds other letters
        }
    }
    return text;
}

// The word that ends right before `position` with only blanks between.
std::optional<Word> wordBefore(const Scalars& s, std::size_t position) {
    // Punctuation and line breaks stop the search, so in "fell, $5" there is no word before the
    // amount. The returned `start` lets a caller go on to the word before that.
    std::size_t i = position;
    while (i > 0 && isBlank(s[i - 1])) --i;
    const std::size_t end = i;
    while (i > 0 && isWordScalar(s[i - 1])) --i;
    if (i == end) return std::nullopt;
    return Word{lowerWord(s, i, end), i, end};
}

// The word that starts right after `position` with only blanks between.
std::optional<Word> wordAfter(const Scalars& s, std::size_t position) {
    std::size_t i = position;
    while (i < s.size() && isBlank(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && isWordScalar(s[i])) ++i;
    if (i == start) return std::nullopt;
    return Word{lowerWord(s, start, i), start, i};
}

// The array sizes of the lists below are written by hand: adding a word means raising the number
// too, while a number set too high leaves empty entries at the end.
template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Words before a figure that say which way it went ("rose by $120.00", "down 3%").
constexpr std::array<std::string_view, 18> kUpBefore{
    "rose", "risen", "rise", "rises", "rising", "grew", "grown", "grow", "grows", "growing",
    "increased", "increase", "increases", "up", "climbed", "jumped", "higher", "gained"};
constexpr std::array<std::string_view, 18> kDownBefore{
    "fell", "fallen", "fall", "falls", "falling", "dropped", "drop", "drops", "dropping",
    "decreased", "decrease", "decreases", "down", "declined", "decline", "shrank", "lower", "lost"};
// Words after a figure that say which way it went ("$50.00 less").
constexpr std::array<std::string_view, 2> kUpAfter{"more", "higher"};
constexpr std::array<std::string_view, 3> kDownAfter{"less", "lower", "fewer"};
// Words that may stand between a direction and its figure ("fell by about $50").
constexpr std::array<std::string_view, 9> kBetween{"by", "of", "about", "around", "roughly",
                                                   "nearly", "almost", "just", "only"};

// The nouns that make a number in the checked text a count. The list for sources is wider by
// "time" and "times", so "appears 2 times" can back "2 charges"; the comparison looks at the
// number and not at the noun.
constexpr std::array<std::string_view, 4> kCountNouns{"transaction", "transactions", "charge", "charges"};
constexpr std::array<std::string_view, 6> kStatedCountNouns{"transaction", "transactions", "charge",
                                                            "charges", "time", "times"};

Direction directionWord(std::string_view word) {
    if (isOneOf(word, kUpBefore)) return Direction::up;
    if (isOneOf(word, kDownBefore)) return Direction::down;
    return Direction::none;
}

// The direction written before a figure, across the words that may stand between.
Direction directionBefore(const Scalars& s, std::size_t start) {
    // Steps left over filler words: for "fell by about $50" it passes "about" and "by" and reaches
    // "fell". The word "to" is deliberately no filler, since the amount in "fell to $50" is a new
    // total and not the size of the change.
    std::optional<Word> word = wordBefore(s, start);
    while (word && isOneOf(word->text, kBetween)) word = wordBefore(s, word->start);
    return word ? directionWord(word->text) : Direction::none;
}

// The word before the figure wins, and the word after it is looked at only when nothing before it
// gives a direction, as in "$50.00 less".
Direction statedDirection(const Scalars& s, const Reading& reading) {
    if (const Direction before = directionBefore(s, reading.start); before != Direction::none) return before;
    if (const std::optional<Word> after = wordAfter(s, reading.end)) {
        if (isOneOf(after->text, kUpAfter)) return Direction::up;
        if (isOneOf(after->text, kDownAfter)) return Direction::down;
    }
    return Direction::none;
}

// Whether the sentence that holds `position`, up to it, says that something rose or fell.
bool sentenceTellsAChange(const Scalars& s, std::size_t position) {
    std::size_t start = position;
    while (start > 0) {
        const char32_t c = s[start - 1];
        if (c == U'\n') break;
        // A mark ends a sentence when a blank follows it or when it stands right before
        // `position`. The point inside "$200.00" has a digit after it, so the search runs on to
        // the real start of the sentence.
        if ((c == U'.' || c == U'!' || c == U'?') && (start == position || isBlank(s[start]))) break;
        --start;
    }
    // Looks at whole words up to `position` only, so a direction told later in the sentence does
    // not count.
    for (std::size_t i = start; i < position;) {
        if (!isWordScalar(s[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < position && isWordScalar(s[end])) ++end;
        if (directionWord(lowerWord(s, i, end)) != Direction::none) return true;
        i = end;
    }
    return false;
}

// The direction of a source figure that is a change; none for a total, a balance or a purchase.
Direction changeDirection(const Scalars& s, const Reading& reading) {
    // The tests run from the strongest sign of a change to the weakest. In "fell by $200.00 (from
    // $800.00 to $600.00), −25.0%" the first amount is down through "fell by", the two in brackets
    // have no direction because "from" and "to" are not in the lists, and the percentage is down
    // through the sentence test.
    if (const Direction before = directionBefore(s, reading.start); before != Direction::none) return before;
    if (reading.sign > 0) return Direction::up;  // only changes are written with a plus
    // A minus alone proves nothing, because purchases and balances carry one too. It counts as a
    // fall when one of the three tests below supports it.
    if (reading.sign < 0) {
        const std::optional<Word> word = wordBefore(s, reading.start);
        if (word && word->text == "change") return Direction::down;                          // "change −$50.00"
        if (reading.start > 0 && s[reading.start - 1] == U'(' && at(s, reading.end) == U')') {  // "(−10.0%)"
            return Direction::down;
        }
        if (sentenceTellsAChange(s, reading.start)) return Direction::down;  // "fell by $200.00 (…), −25.0%"
    }
    return Direction::none;
}

// ---- Counts ----

// A whole number that starts at `i` and stands alone (not part of an amount, a date, a code or a decimal):
// its value and the scalar after it.
std::optional<std::pair<std::int64_t, std::size_t>> wholeNumberAt(const Scalars& s, std::size_t i) {
    // Expects `i` to be inside the text, which the loop in `wholeNumbers` ensures.
    if (!isDigit(s[i])) return std::nullopt;
    if (i > 0) {
        const char32_t before = s[i - 1];
        if (isDigit(before) || isWordScalar(before) || isSymbolMark(before)) return std::nullopt;
        // These marks tie the digits to a date, a time, a code, a signed value or a longer number,
        // so the 07 of "2026-07" is not a count.
        if (before == U'.' || before == U',' || before == U'#' || before == U'/' || before == U':' ||
            before == U'-' || before == U'+' || before == U'\u2212' || before == U'_') {
            return std::nullopt;
        }
    }
    // Grouping is on, so "1,234 transactions" gives 1234. A full stop after the number is allowed,
    // but a decimal part is not: "3.5 charges" states no count.
    const DigitsRead read = readDigits(s, i, true);
    if (!read.decimals.empty()) return std::nullopt;
    const char32_t after = at(s, read.end);
    if (isDigit(after) || isWordScalar(after) || after == U'%' || after == U'-' || after == U'/' || after == U':') {
        return std::nullopt;
    }
    const auto value = digitValue(read.whole);
    if (!value) return std::nullopt;
    return std::make_pair(*value, read.end);
}

// Every whole number of a text with the scalar after it.
std::vector<std::pair<std::int64_t, std::size_t>> wholeNumbers(const Scalars& s, std::vector<std::size_t>* starts) {
    std::vector<std::pair<std::int64_t, std::size_t>> found;
    std::size_t i = 0;
    while (i < s.size()) {
        if (!isDigit(s[i])) {
            ++i;
            continue;
        }
        if (const auto number = wholeNumberAt(s, i)) {
            found.push_back(*number);
            if (starts) starts->push_back(i);
        }
        while (i < s.size() && (isDigit(s[i]) || s[i] == U',' || s[i] == U'.')) ++i;
    }
    return found;
}

// ---- Matching ----

bool sameFigure(const Number& written, const Number& source) {
    if (written.kind != source.kind) return false;
    // The tolerance depends on how the checked text wrote the figure, not on the source. "$50"
    // accepts 4950 to 5050 cents and "12%" accepts 115 to 125 tenths, while "$50.00" accepts 5000
    // alone.
    const std::int64_t tolerance = written.hadDecimal ? 0 : (written.kind == Number::Kind::money ? 50 : 5);
    // Both values are non-negative, so the difference cannot overflow.
    const std::int64_t difference =
        written.value >= source.value ? written.value - source.value : source.value - written.value;
    return difference <= tolerance;
}

// A missing direction on either side is no conflict; the check fails only for up against down.
bool agrees(Direction stated, Direction change) {
    return stated == Direction::none || change == Direction::none || stated == change;
}

// Makes a cited id such as " f3 " match the stored "F3".
std::string idKey(std::string_view id) { return TextUtil::uppercased(TextUtil::trimSpaces(id)); }

}  // namespace

// MARK: - Report facts

std::vector<ReportFact> ReportFacts::build(const ReportComparison& comparison,
                                           const std::vector<RecurringCharge>& recurring,
                                           const std::vector<UnusualCharge>& unusual) {
    const Report& current = comparison.current;
    const Report& previous = comparison.previous;
    const std::string currency = current.filter.currency;
    // The amounts of both periods are written in the current report's currency.
    const auto money = [&](Cents cents) { return Money::format(cents, currency); };
    const std::string label = current.filter.span.label();
    const std::string previousLabel = previous.filter.span.label();

    std::vector<ReportFact> facts;
    const auto add = [&](std::string text, std::vector<UUID> ids) {
        // The id comes from the position in the list, so the facts run from F1 without gaps even
        // when some are left out, and a fact inserted earlier shifts the ids of those after it.
        facts.push_back(ReportFact{"F" + std::to_string(facts.size() + 1), std::move(text), std::move(ids)});
    };
    const auto bracketedChange = [](Cents before, Cents after) -> std::string {
        const auto tenths = Money::changeTenthsOfPercent(before, after);
        if (!tenths) return {};
        if (*tenths == 0) return " (no change)";
        return " (" + Money::percentText(*tenths, true) + ")";
    };

    add("Spending in " + label + " was " + money(current.spending) + ", compared with " + money(previous.spending) +
            " in " + previousLabel + bracketedChange(previous.spending, current.spending) + ".",
        current.includedIDs);
    add("Income in " + label + " was " + money(current.income) + ", compared with " + money(previous.income) +
            " in " + previousLabel + bracketedChange(previous.income, current.income) + ".",
        {});
    const Cents savings = current.income - current.spending;
    if (const auto rate = current.savingsRateTenths()) {
        add("Savings in " + label + " were " + money(savings) + ", " + Money::percentText(*rate) + " of income.", {});
    } else {
        add("Savings in " + label + " were " + money(savings) + " (no income recorded, so no savings rate).", {});
    }

    for (std::size_t i = 0; i < current.categories.size() && i < 5; ++i) {
        const CategoryLine& line = current.categories[i];
        // "across 7 transactions" is a form that `Grounding::statedCounts` recognises, so a text
        // citing this fact may repeat the count.
        add("Spending on " + line.name + " in " + label + " was " + money(line.amount) + " across " +
                std::to_string(line.count) + " transactions.",
            line.transactionIDs);
    }

    const auto categoryIDs = [&](const CategoryChange& change) {
        for (const CategoryLine& line : current.categories) {
            if (line.id == change.id) return line.transactionIDs;
        }
        // A category with no line in the current report still gets its fact, with an empty list of
        // transactions.
        return std::vector<UUID>{};
    };
    const auto percentTail = [](const CategoryChange& change) -> std::string {
        const std::string pct = changeText(change.previous, change.current, true);
        return pct.empty() ? std::string{} : ", " + pct;
    };
    // Takes the first three rises in the order of `categoryChanges`, so which ones are told
    // depends on how that list was sorted. The falls below work the same way with their own
    // counter.
    int rises = 0;
    for (const CategoryChange& change : comparison.categoryChanges) {
        if (rises == 3) break;
        if (change.current - change.previous <= 0) continue;
        // The direction lies in "rose by", which `changeDirection` reads back, while the amounts
        // after "from" and "to" remain plain totals. Rewording this could make the grounding check
        // miss the direction.
        add(change.name + " rose by " + money(change.current - change.previous) + " (from " + money(change.previous) +
                " to " + money(change.current) + ")" + percentTail(change) + ".",
            categoryIDs(change));
        ++rises;
    }
    int falls = 0;
    for (const CategoryChange& change : comparison.categoryChanges) {
        if (falls == 3) break;
        if (change.current - change.previous >= 0) continue;
        // The subtraction is turned round so that the amount is positive and the word "fell"
        // carries the direction.
        add(change.name + " fell by " + money(change.previous - change.current) + " (from " + money(change.previous) +
                " to " + money(change.current) + ")" + percentTail(change) + ".",
            categoryIDs(change));
        ++falls;
    }

    for (std::size_t i = 0; i < current.topMerchants.size() && i < 3; ++i) {
        const MerchantLine& line = current.topMerchants[i];
        add(line.name + " received " + money(line.amount) + " over " + std::to_string(line.count) + " transactions.",
            line.transactionIDs);
    }

    int changedPrices = 0;
    for (const RecurringCharge& charge : recurring) {
        if (changedPrices == 3) break;
        if (!charge.isActive || charge.lastAmount == charge.previousAmount) continue;
        std::vector<UUID> ids = charge.transactionIDs;
        // Keeps the last two ids of the list, so the fact points at no more than two transactions.
        // The size test makes `end() - 2` valid.
        if (ids.size() > 2) ids.erase(ids.begin(), ids.end() - 2);
        add("The " + cadenceWord(charge.cadence) + " charge from " + charge.merchantName + " changed from " +
                money(charge.previousAmount) + " to " + money(charge.lastAmount) + ".",
            std::move(ids));
        ++changedPrices;
    }

    std::int64_t activeCount = 0;
    Cents monthlyTotal = 0;
    // Goes through the whole list, unlike the price changes above, which stop at three. Each
    // charge is cut to whole cents before it is added, and the sum stops at the limit instead of
    // wrapping.
    for (const RecurringCharge& charge : recurring) {
        if (!charge.isActive) continue;
        ++activeCount;
        monthlyTotal = saturatingAdd(monthlyTotal, monthlyFigure(charge));
    }
    if (activeCount > 0) {
        add("There are " + std::to_string(activeCount) + " active recurring charges, about " + money(monthlyTotal) +
                " a month in total.",
            {});
    }

    for (std::size_t i = 0; i < unusual.size() && i < 3; ++i) {
        const UnusualCharge& charge = unusual[i];
        // The reason becomes part of the fact's text, so figures written in it can back a bullet
        // that cites this fact.
        add("On " + DateText::medium(charge.date) + ", " + charge.merchantName + " charged " + money(charge.amount) +
                ". " + charge.reason,
            {charge.transactionID});
    }

    if (current.unknownCount > 0) {
        add(std::to_string(current.unknownCount) +
                " transactions still need review and are not included in these totals.",
            current.unknownIDs);
    }
    return facts;
}

// MARK: - Grounding

std::vector<Grounding::Figure> Grounding::figures(std::string_view text) {
    const Scalars s = scalarsOf(text);
    std::vector<Figure> found;
    for (const Reading& reading : readFigures(s)) {
        // Both directions are worked out for each figure, as the text may serve as a reply or as a
        // source; `isGrounded` uses `stated` from the one and `change` from the other.
        found.push_back(Figure{reading.number, statedDirection(s, reading), changeDirection(s, reading)});
    }
    return found;
}

std::vector<Grounding::Number> Grounding::numbers(std::string_view text) {
    std::vector<Number> found;
    for (const Reading& reading : readFigures(scalarsOf(text))) found.push_back(reading.number);
    return found;
}

std::vector<std::int64_t> Grounding::writtenCounts(std::string_view text) {
    const Scalars s = scalarsOf(text);
    std::vector<std::int64_t> counts;
    for (const auto& [value, end] : wholeNumbers(s, nullptr)) {
        if (end >= s.size() || !isBlank(s[end])) continue;
        const std::optional<Word> next = wordAfter(s, end);
        // Exactly one blank may stand between the number and the noun, so "7 transactions" is a
        // count and "7 unusual charges" is not.
        if (next && next->start == end + 1 && isOneOf(next->text, kCountNouns)) counts.push_back(value);
    }
    return counts;
}

std::vector<std::int64_t> Grounding::statedCounts(std::string_view text) {
    const Scalars s = scalarsOf(text);
    std::vector<std::size_t> starts;
    const auto numbers = wholeNumbers(s, &starts);
    std::vector<std::int64_t> counts;
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        const auto& [value, end] = numbers[n];
        const std::size_t start = starts[n];
        // "charges (3)"
        if (start > 0 && s[start - 1] == U'(' && at(s, end) == U')') {
            const std::optional<Word> before = wordBefore(s, start - 1);
            if (before && isOneOf(before->text, kStatedCountNouns)) {
                counts.push_back(value);
                // Moves on so that a number in brackets is not counted a second time by the words
                // after it.
                continue;
            }
        }
        // "7 transactions", "3 active recurring charges", "appears 2 times"
        std::size_t position = end;
        // The noun may be any of the next four words. In "3 active recurring charges" it is the
        // third. Punctuation ends the search, because the next word must be reached across blanks.
        for (int words = 0; words < 4; ++words) {
            if (position >= s.size() || !isBlank(s[position])) break;
            const std::optional<Word> next = wordAfter(s, position);
            if (!next) break;
            if (isOneOf(next->text, kStatedCountNouns)) {
                counts.push_back(value);
                break;
            }
            position = next->end;
        }
    }
    return counts;
}

bool Grounding::hasFigures(std::string_view text) { return !numbers(text).empty() || !writtenCounts(text).empty(); }

bool Grounding::isGrounded(std::string_view text, const std::vector<std::string>& sources) {
    const std::vector<Figure> written = figures(text);
    const std::vector<std::int64_t> counts = writtenCounts(text);
    // Text without figures or counts passes before the sources are read. With figures but no
    // sources the pool is empty and the result is false.
    if (written.empty() && counts.empty()) return true;
    std::vector<Figure> pool;
    std::vector<std::int64_t> stated;
    for (const std::string& source : sources) {
        const std::vector<Figure> sourceFigures = figures(source);
        pool.insert(pool.end(), sourceFigures.begin(), sourceFigures.end());
        const std::vector<std::int64_t> sourceCounts = statedCounts(source);
        stated.insert(stated.end(), sourceCounts.begin(), sourceCounts.end());
    }
    // The sources form one pool, so a text may combine figures from several of them. "dropped 10%"
    // is backed by "(−10.0%)": both values are 100 tenths and both directions are down.
    const bool figuresStand = std::all_of(written.begin(), written.end(), [&](const Figure& figure) {
        return std::any_of(pool.begin(), pool.end(), [&](const Figure& source) {
            return sameFigure(figure.number, source.number) && agrees(figure.stated, source.change);
        });
    });
    const bool countsStand = std::all_of(counts.begin(), counts.end(), [&](std::int64_t count) {
        return std::find(stated.begin(), stated.end(), count) != stated.end();
    });
    return figuresStand && countsStand;
}

std::vector<GroundedBullet> Grounding::checkBullets(const std::vector<DraftBullet>& bullets,
                                                    const std::vector<ReportFact>& facts) {
    // The index holds pointers into `facts`, which stays alive for the whole call. Should two
    // facts share an id, `emplace` keeps the first.
    std::unordered_map<std::string, const ReportFact*> index;
    for (const ReportFact& fact : facts) index.emplace(TextUtil::uppercased(fact.id), &fact);

    std::vector<GroundedBullet> kept;
    for (const DraftBullet& bullet : bullets) {
        std::string text = TextUtil::trimWhiteSpace(bullet.text);
        // A text of exactly 400 characters still passes.
        if (text.empty() || TextUtil::characterCount(text) > 400) continue;
        std::vector<ReportFact> cited;
        for (const std::string& id : bullet.factIDs) {
            const auto found = index.find(idKey(id));
            // Unknown ids are ignored, and one known id is enough to go on. The fact is copied, so
            // the result does not depend on `facts` afterwards, and an id cited twice is listed
            // twice.
            if (found != index.end()) cited.push_back(*found->second);
        }
        if (cited.empty()) continue;
        std::vector<std::string> sources;
        sources.reserve(cited.size());
        for (const ReportFact& fact : cited) sources.push_back(fact.text);
        // The check uses the cited facts alone: a correct figure from a fact the bullet does not
        // cite still drops the bullet.
        if (!isGrounded(text, sources)) continue;
        // The id is the number of bullets kept so far, so the ids stay consecutive when drafts are
        // dropped.
        kept.push_back(GroundedBullet{static_cast<int>(kept.size()), std::move(text), std::move(cited)});
    }
    return kept;
}

}  // namespace mossbridge
