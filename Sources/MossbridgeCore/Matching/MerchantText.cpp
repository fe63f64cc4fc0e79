#include "Matching/MerchantText.h"

#include "Values/CompiledPattern.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Reading bank text.
//
// What holds here:
//  1. The merchant key is a stored format: the steps of the reading and their
//     order never change, or keys written by an earlier version stop matching.
//  2. Every pattern is written in upper case and applied case-sensitively to
//     text that is already upper case, on ICU's regex engine (the engine the
//     patterns were written for: its \d, \b and $ are what they mean).
//  3. Patterns compile once per process; matching state is per thread.
//  4. The reading cache changes no result: `read(raw)` is always equal to
//     `MerchantText(raw)`.
//  5. A pattern runs only on text that holds the literal wording every match
//     of it needs (written beside the pattern). The check changes no result:
//     `readWithEveryPattern`, which skips it, always gives the same reading.
//  6. Before a key keeps its A-Z letters, Latin letters that carry accents
//     are folded to their base letters ("CAF\u00C9" keys as "CAFE", "STRA\u1E9EE"
//     as "STRASSE"), so that accented bank text keys as a reader would spell
//     it. Text of plain ASCII never reaches the fold: its keys are unchanged.

namespace mossbridge {

namespace {

using icu::UnicodeString;

// Literal text that every match of a pattern holds, read off the pattern
// by hand: a pattern runs only on a text that has it. A text without it
// cannot match, so the check changes no result; it only spares the regex
// engine, which most bank texts would otherwise pass through for nothing.
// Each pattern's check sits beside the pattern, and must be loosened
// whenever the pattern is.
struct Literals {
    std::vector<std::u16string_view> prefixes;  // the text begins with one of them
    std::u16string_view inside;                 // the text holds it (when not empty)

    bool allow(std::u16string_view text) const {
        if (!inside.empty() && text.find(inside) == std::u16string_view::npos) return false;
        if (prefixes.empty()) return true;
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [text](std::u16string_view prefix) { return text.substr(0, prefix.size()) == prefix; });
    }
};

struct ScreenedPattern {
    CompiledPattern regex;
    Literals needs;
};

struct ServicePattern {
    const char* name;
    CompiledPattern regex;
    Literals needs;
};

struct Tables {
    ScreenedPattern leading1{
        CompiledPattern(
            uR"(^(PURCHASE|PURCHASE INTL|RECURRING PAYMENT|PURCHASE RETURN|RETURN OF PURCHASE|REFUND|MONEY TRANSFER) AUTHORIZED ON \d{1,2}/\d{1,2} )"),
        {{}, u" AUTHORIZED ON "}};
    ScreenedPattern leading2{
        CompiledPattern(
            uR"(^(POS PURCHASE|POS DEBIT|POS|DEBIT CARD PURCHASE|DEBIT CARD|DEBIT PURCHASE|DBT CRD \d{4}|CHECKCARD( \d{4})?|CHECK CARD( \d{4})?|VISA DDA PUR|ACH DEBIT|ACH CREDIT|APLPAY|APL\*PAY|APPLE PAY)( -)? )"),
        {{u"POS", u"DEBIT", u"DBT CRD ", u"CHECKCARD", u"CHECK CARD", u"VISA DDA PUR", u"ACH DEBIT", u"ACH CREDIT",
          u"APLPAY", u"APL*PAY", u"APPLE PAY"},
         {}}};
    ScreenedPattern trailing1{CompiledPattern(uR"( [SP]\d{9,} CARD \d{4}$)"), {{}, u" CARD "}};
    ScreenedPattern trailing2{CompiledPattern(uR"( CARD \d{4}$)"), {{}, u" CARD "}};
    ScreenedPattern trailing3{CompiledPattern(uR"( ON \d{1,2}/\d{1,2}\b.*$)"), {{}, u" ON "}};
    ScreenedPattern trailing4{CompiledPattern(uR"( (WEB|PPD|CCD|TEL|IAT) ID: ?\S*$)"), {{}, u" ID:"}};
    ScreenedPattern facilitator{
        CompiledPattern(uR"(^(SQ|TST|SPO|PY|PAR|FSP|BT|CKO|SMP|LS|POY|CLR|SAQ|TOAST|SUMUP|ZTL|HLU|EB) ?\* ?)"),
        {{}, u"*"}};
    ScreenedPattern shopify{CompiledPattern(uR"(^SP (?=[A-Z0-9]))"), {{u"SP "}, {}}};
    ServicePattern services[6] = {
        {"PayPal", CompiledPattern(uR"(^(?:PAYPAL ?\*|PP ?\*|PAYPAL INST XFER |PAYPAL TRANSFER )(.+)$)"),
         {{u"PAYPAL", u"PP"}, {}}},
        {"Venmo", CompiledPattern(uR"(^(?:VENMO ?\*|VENMO PAYMENT |VENMO CASHOUT )(.+)$)"), {{u"VENMO"}, {}}},
        {"Cash App", CompiledPattern(uR"(^(?:SQC ?\*|CASH APP ?\*)(.+)$)"), {{u"SQC", u"CASH APP"}, u"*"}},
        {"Zelle", CompiledPattern(uR"(^ZELLE (?:PAYMENT |TRANSFER )?(?:TO|FROM) (.+)$)"), {{u"ZELLE "}, {}}},
        {"Google", CompiledPattern(uR"(^GOOGLE ?\*(.+)$)"), {{u"GOOGLE"}, u"*"}},
        {"Apple Cash", CompiledPattern(uR"(^APPLE CASH (?:SENT|RECEIVED|TRANSFER) (?:TO |FROM )?(.+)$)"),
         {{u"APPLE CASH "}, {}}},
    };
    CompiledPattern referenceCode{uR"(\*[A-Z0-9]*[0-9][A-Z0-9]*.*$)"};
    CompiledPattern domainSuffix{uR"(\.(COM|NET|ORG|CO|IO|US)\b)"};
    CompiledPattern webAddress{uR"(/|\.[A-Z]{2,})"};
};

const Tables& tables() {
    static const Tables built;
    return built;
}

bool isStateCode(std::string_view token) {
    static constexpr std::array<std::string_view, 52> codes = {
        "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA",
        "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK",
        "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "DC", "PR"};
    return std::find(codes.begin(), codes.end(), token) != codes.end();
}

bool isAsciiUpper(UChar32 c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiDigit(UChar32 c) { return c >= '0' && c <= '9'; }

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A code point that belongs to the character before it (a combining accent,
// a joiner, a spacing vowel sign): the pair is one character, and a letter
// carrying an accent is no longer a plain A-Z letter.
bool continuesCharacter(UChar32 c) {
    const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

icu::BreakIterator& characterBreaks() {
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it) std::abort();
        return it;
    }();
    thread_local std::unique_ptr<icu::BreakIterator> mine(prototype->clone());
    return *mine;
}

// Characters as a reader counts them (grapheme clusters).
std::size_t characterCount(const UnicodeString& text) {
    bool simple = true;
    for (int32_t i = 0; i < text.length() && simple; ++i) simple = text.charAt(i) < 0x300;
    if (simple) return static_cast<std::size_t>(text.length());
    auto& breaks = characterBreaks();
    breaks.setText(text);
    std::size_t count = 0;
    for (int32_t at = breaks.next(); at != icu::BreakIterator::DONE; at = breaks.next()) ++count;
    breaks.setText(UnicodeString());
    return count;
}

// Length in code units of the first character of `text`.
int32_t firstCharacterLength(const UnicodeString& text) {
    if (text.isEmpty()) return 0;
    auto& breaks = characterBreaks();
    breaks.setText(text);
    const int32_t end = breaks.following(0);
    breaks.setText(UnicodeString());
    return end == icu::BreakIterator::DONE ? text.length() : end;
}

UnicodeString trimSpacesAndTabs(const UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && (text.charAt(start) == u' ' || text.charAt(start) == u'\t')) ++start;
    while (end > start && (text.charAt(end - 1) == u' ' || text.charAt(end - 1) == u'\t')) --end;
    if (start == 0 && end == text.length()) return text;
    return UnicodeString(text, start, end - start);
}

std::vector<UnicodeString> splitAtSpaces(const UnicodeString& text) {
    std::vector<UnicodeString> words;
    int32_t start = 0;
    const int32_t n = text.length();
    for (int32_t i = 0; i <= n; ++i) {
        if (i == n || text.charAt(i) == u' ') {
            if (i > start) words.emplace_back(text, start, i - start);
            start = i + 1;
        }
    }
    return words;
}

// A Latin letter that does not decompose into a base letter and an accent,
// and the letters it reads as.
struct LatinFold {
    UChar32 letter;
    const char16_t* base;
};
constexpr LatinFold kLatinFolds[] = {
    {0x00DF, u"SS"}, {0x1E9E, u"SS"},                  // sharp s, small and capital
    {0x00D8, u"O"},  {0x00F8, u"o"},                    // O with stroke
    {0x0141, u"L"},  {0x0142, u"l"},                    // L with stroke
    {0x0110, u"D"},  {0x0111, u"d"},                    // D with stroke
    {0x00D0, u"D"},  {0x00F0, u"d"},                    // eth
    {0x0126, u"H"},  {0x0127, u"h"},                    // H with stroke
    {0x0166, u"T"},  {0x0167, u"t"},                    // T with stroke
};

bool isLatinLetter(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    return u_isalpha(c) && uscript_getScript(c, &status) == USCRIPT_LATIN && U_SUCCESS(status);
}

// `text` with the accents of Latin letters taken off (canonical decomposition, then the
// nonspacing marks that follow a Latin letter dropped) and the letters of `kLatinFolds`
// spelled by their base letters. Marks on letters of other scripts stay, so such a letter
// still splits a key as before.
UnicodeString foldLatinAccents(const UnicodeString& text) {
    bool ascii = true;
    for (int32_t i = 0; i < text.length() && ascii; ++i) ascii = text.charAt(i) < 0x80;
    if (ascii) return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd) std::abort();
    const UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status)) std::abort();
    UnicodeString folded;
    bool afterLatin = false;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK) {
            if (!afterLatin) folded.append(c);
            continue;
        }
        const auto fold = std::find_if(std::begin(kLatinFolds), std::end(kLatinFolds),
                                       [c](const LatinFold& entry) { return entry.letter == c; });
        if (fold != std::end(kLatinFolds)) {
            folded.append(UnicodeString(fold->base));
        } else {
            folded.append(c);
        }
        afterLatin = isLatinLetter(c);
    }
    return folded;
}

// Maps every character of `text`: `keep` decides which plain characters
// stay, `drop` which vanish; any other character (and any character that
// carries an accent) splits the text. Appends the pieces to `tokens`.
template <typename Keep, typename Drop>
void appendTokens(const UnicodeString& text, Keep keep, Drop drop, std::vector<std::string>& tokens) {
    std::string current;
    const int32_t n = text.length();
    int32_t i = 0;
    while (i < n) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        bool accented = false;
        while (i < n) {
            const UChar32 next = text.char32At(i);
            if (!continuesCharacter(next)) break;
            accented = true;
            i += U16_LENGTH(next);
        }
        if (!accented && keep(c)) {
            current.push_back(static_cast<char>(c));
        } else if (!accented && drop(c)) {
            // joins the pieces on either side
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
}

std::string joinWithSpaces(const std::vector<std::string>& tokens, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out.push_back(' ');
        out += tokens[i];
    }
    return out;
}

bool isReferenceTokenText(const UnicodeString& word) {
    if (word.isEmpty()) return false;
    if (word.charAt(0) == u'#') return true;
    std::size_t digits = 0;
    std::size_t letters = 0;
    bool mayBeAddress = false;
    for (int32_t i = 0; i < word.length(); ++i) {
        const UChar c = word.charAt(i);
        if (isAsciiDigit(c)) ++digits;
        if (isAsciiUpper(c)) ++letters;
        if (c == u'/' || c == u'.') mayBeAddress = true;
    }
    if (digits > 3) return true;
    if (digits > 2 && letters == 0) return true;
    if (digits >= 1) {
        const std::size_t length = characterCount(word);
        if (digits >= 2 && letters >= 1 && length > 5) return true;
        if (digits >= 1 && length > 9) return true;
    }
    return mayBeAddress && tables().webAddress.find(word);
}

std::u16string_view viewOf(const UnicodeString& text) {
    return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

// `text` less every match of `pattern`; with `screen`, the pattern runs
// only when the text holds the literals every match needs.
UnicodeString removeAll(const ScreenedPattern& pattern, const UnicodeString& text, bool screen) {
    if (screen && !pattern.needs.allow(viewOf(text))) return text;
    return pattern.regex.removeAll(text);
}

UnicodeString stripWrappersText(const UnicodeString& text, bool screen) {
    const Tables& t = tables();
    UnicodeString current = text;
    for (int pass = 0; pass < 3; ++pass) {
        bool changed = false;
        for (const ScreenedPattern* pattern : {&t.leading1, &t.leading2}) {
            UnicodeString result = removeAll(*pattern, current, screen);
            if (result != current && !result.isEmpty()) {
                current = std::move(result);
                changed = true;
            }
        }
        if (!changed) break;
    }
    for (const ScreenedPattern* pattern : {&t.trailing1, &t.trailing2, &t.trailing3, &t.trailing4}) {
        UnicodeString result = removeAll(*pattern, current, screen);
        if (!result.isEmpty()) current = std::move(result);
    }
    return trimSpacesAndTabs(current);
}

UnicodeString stripFacilitatorText(const UnicodeString& text, bool screen) {
    const Tables& t = tables();
    UnicodeString result =
        trimSpacesAndTabs(removeAll(t.shopify, removeAll(t.facilitator, text, screen), screen));
    return result.isEmpty() ? text : result;
}

std::string makeKeyText(const UnicodeString& text) {
    const Tables& t = tables();
    UnicodeString working = text;
    if (working.indexOf(u'*') >= 0) working = t.referenceCode.removeAll(working);

    std::vector<UnicodeString> words = splitAtSpaces(working);
    std::size_t kept = words.size();
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (isReferenceTokenText(words[i])) {
            kept = i;
            break;
        }
    }

    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < kept; ++i) {
        UnicodeString word = words[i];
        if (word.indexOf(u'.') >= 0) word = t.domainSuffix.removeAll(word);
        appendTokens(
            foldLatinAccents(word), [](UChar32 c) { return isAsciiUpper(c) || isAsciiDigit(c) || c == '&'; },
            [](UChar32 c) { return c == 0x27 || c == 0x2019; }, tokens);
    }

    std::size_t count = tokens.size();
    if (count >= 3 && (tokens[count - 1] == "USA" || tokens[count - 1] == "US")) --count;
    if (count >= 3 && isStateCode(tokens[count - 1])) --count;
    return joinWithSpaces(tokens, count);
}

std::string lettersOnlyText(const UnicodeString& text) {
    std::vector<std::string> tokens;
    appendTokens(foldLatinAccents(text), isAsciiUpper, [](UChar32) { return false; }, tokens);
    return joinWithSpaces(tokens, tokens.size());
}

// ---- the process-wide reading cache ----

// Readings are shared by every thread of the process. The cache is split
// into shards, each behind its own lock and evicting its least recently
// used reading, so that parallel readers rarely wait on one another.
class ReadingCache {
public:
    static ReadingCache& shared() {
        static ReadingCache cache;
        return cache;
    }

    // `use` applied to the reading of `raw`, under the shard's lock when the
    // reading is cached, so a caller that needs one field copies only that.
    template <typename Use>
    auto with(std::string_view raw, Use use) {
        // Bank descriptions are short; an outsized one is read but not kept,
        // so that the cache's memory stays bounded by its count of readings.
        if (raw.size() > maximumCachedLength) return use(MerchantText(raw));
        const std::size_t hash = std::hash<std::string_view>{}(raw);
        Shard& shard = shards_[hash % shardCount];
        {
            std::lock_guard lock(shard.mutex);
            if (auto found = shard.index.find(raw); found != shard.index.end()) {
                shard.order.splice(shard.order.begin(), shard.order, found->second);
                return use(found->second->second);
            }
        }
        MerchantText reading(raw);
        std::lock_guard lock(shard.mutex);
        if (shard.index.find(raw) == shard.index.end()) {
            shard.order.emplace_front(std::string(raw), reading);
            shard.index.emplace(shard.order.front().first, shard.order.begin());
            if (shard.order.size() > perShard) {
                shard.index.erase(shard.order.back().first);
                shard.order.pop_back();
            }
        }
        return use(std::move(reading));
    }

    MerchantText read(std::string_view raw) {
        return with(raw, [](MerchantText reading) { return reading; });
    }

private:
    static constexpr std::size_t shardCount = 32;
    static constexpr std::size_t perShard = MerchantText::readCacheCapacity / shardCount;
    static constexpr std::size_t maximumCachedLength = 1024;

    struct Shard {
        std::mutex mutex;
        // Most recently used first. The index's keys view the list's texts,
        // which never move while their node lives.
        std::list<std::pair<std::string, MerchantText>> order;
        std::unordered_map<std::string_view, std::list<std::pair<std::string, MerchantText>>::iterator> index;
    };

    std::array<Shard, shardCount> shards_;
};

// The whole reading of `raw` into `reading`. Without `screen` every pattern
// runs on every text, which is what the literal checks must never differ
// from.
void readInto(MerchantText& reading, std::string_view raw, bool screen) {
    const Tables& t = tables();
    reading.normalized = MerchantText::normalize(raw);
    const UnicodeString coreText = stripWrappersText(unicodeFromUtf8(reading.normalized), screen);
    reading.core = utf8FromUnicode(coreText);

    UnicodeString working = stripFacilitatorText(coreText, screen);
    for (const ServicePattern& service : t.services) {
        if (screen && !service.needs.allow(viewOf(working))) continue;
        std::optional<UnicodeString> captured = service.regex.firstGroup(working, 1);
        if (!captured) continue;
        const UnicodeString named = trimSpacesAndTabs(*captured);
        if (!named.isEmpty()) {
            reading.counterpart = utf8FromUnicode(named);
            reading.via = service.name;
            working = stripFacilitatorText(named, screen);
        }
        break;
    }

    reading.key = makeKeyText(working);
    if (reading.key.empty()) reading.key = MerchantText::lettersOnly(reading.normalized);
}

}  // namespace

MerchantText::MerchantText(std::string_view raw) { readInto(*this, raw, true); }

MerchantText MerchantText::readWithEveryPattern(std::string_view raw) {
    MerchantText reading;
    readInto(reading, raw, false);
    return reading;
}

MerchantText MerchantText::read(std::string_view raw) { return ReadingCache::shared().read(raw); }

std::string MerchantText::readKey(std::string_view raw) {
    return ReadingCache::shared().with(raw, [](const MerchantText& reading) { return reading.key; });
}

std::string MerchantText::displayName() const { return titleCase(key); }

std::string MerchantText::normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (isAscii(text)) {
        bool pendingSpace = false;
        for (char c : text) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                pendingSpace = !out.empty();
                continue;
            }
            if (pendingSpace) out.push_back(' ');
            pendingSpace = false;
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
        return out;
    }

    UnicodeString upper = unicodeFromUtf8(text);
    upper.toUpper(icu::Locale::getRoot());
    UnicodeString joined;
    bool pendingSpace = false;
    for (int32_t i = 0; i < upper.length();) {
        const UChar32 c = upper.char32At(i);
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) joined.append(u' ');
        pendingSpace = false;
        joined.append(c);
    }
    return utf8FromUnicode(joined);
}

std::optional<std::string> MerchantText::normalizeName(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string name = normalize(*text);
    if (name.empty()) return std::nullopt;
    return name;
}

std::string MerchantText::stripWrappers(std::string_view normalizedText) {
    return utf8FromUnicode(stripWrappersText(unicodeFromUtf8(normalizedText), true));
}

std::string MerchantText::stripFacilitator(std::string_view text) {
    return utf8FromUnicode(stripFacilitatorText(unicodeFromUtf8(text), true));
}

std::string MerchantText::makeKey(std::string_view upperText) { return makeKeyText(unicodeFromUtf8(upperText)); }

bool MerchantText::isReferenceToken(std::string_view word) { return isReferenceTokenText(unicodeFromUtf8(word)); }

std::string MerchantText::lettersOnly(std::string_view text) { return lettersOnlyText(unicodeFromUtf8(text)); }

std::string MerchantText::titleCase(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!out.empty()) out.push_back(' ');

        const bool shortConsonants = word.size() <= 3 && std::all_of(word.begin(), word.end(), [](char c) {
            return c >= 'A' && c <= 'Z' && std::strchr("AEIOUY", c) == nullptr;
        });
        if (shortConsonants) {
            out += word;
        } else if (isAscii(word)) {
            for (std::size_t i = 0; i < word.size(); ++i) {
                const char c = word[i];
                if (i == 0)
                    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
                else
                    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            }
        } else {
            const UnicodeString unicodeWord = unicodeFromUtf8(word);
            const int32_t firstLength = firstCharacterLength(unicodeWord);
            UnicodeString first(unicodeWord, 0, firstLength);
            UnicodeString rest(unicodeWord, firstLength);
            first.toUpper(icu::Locale::getRoot());
            rest.toLower(icu::Locale::getRoot());
            out += utf8FromUnicode(first.append(rest));
        }
    }
    return out;
}

namespace KeySimilarity {

namespace {

std::size_t characterLength(std::string_view text) {
    return isAscii(text) ? text.size() : characterCount(unicodeFromUtf8(text));
}

// Whether `longer` is `shorter` followed by a space and more.
bool beginsWithWord(std::string_view longer, std::string_view shorter) {
    return longer.size() > shorter.size() && longer.substr(0, shorter.size()) == shorter &&
           longer[shorter.size()] == ' ';
}

std::size_t levenshtein(std::string_view a, std::string_view b) {
    // Two rows of |b| + 1; keys are short, so the rows live on the stack.
    constexpr std::size_t stackRow = 128;
    std::array<std::size_t, 2 * stackRow> onStack{};
    std::vector<std::size_t> onHeap;
    std::size_t* previous = onStack.data();
    std::size_t* current = onStack.data() + stackRow;
    if (b.size() + 1 > stackRow) {
        onHeap.resize(2 * (b.size() + 1));
        previous = onHeap.data();
        current = onHeap.data() + b.size() + 1;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace

int score(std::string_view a, std::string_view b, int floor) {
    if (a.empty() || b.empty()) return 0;
    if (a == b) return 100;
    const std::size_t la = a.size();
    const std::size_t lb = b.size();
    const std::size_t longest = std::max(la, lb);
    if (floor > 0) {
        const bool wordPrefix = std::min(la, lb) >= 4 && (beginsWithWord(a, b) || beginsWithWord(b, a));
        const auto difference = static_cast<long long>(la > lb ? la - lb : lb - la);
        if (!wordPrefix && 100 * difference > (100 - static_cast<long long>(floor)) * static_cast<long long>(longest))
            return 0;
    }
    const std::size_t distance = levenshtein(a, b);
    const int raw = static_cast<int>((100 * (longest - distance) + longest / 2) / longest);

    const std::size_t ca = characterLength(a);
    const std::size_t cb = characterLength(b);
    const std::string_view shorter = cb < ca ? b : a;
    const std::string_view longer = cb < ca ? a : b;
    if (std::min(ca, cb) >= 4 && beginsWithWord(longer, shorter) && raw <= 90) return 90;
    return raw;
}

}  // namespace KeySimilarity

namespace PhraseSearch {

namespace {

bool isWordByte(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

bool contains(std::string_view text, std::string_view phrase, bool allowSuffix) {
    const std::size_t m = phrase.size();
    const std::size_t n = text.size();
    if (m == 0 || m > n) return false;
    const bool openLeft = !isWordByte(static_cast<unsigned char>(phrase.front()));
    const bool openRight = allowSuffix || !isWordByte(static_cast<unsigned char>(phrase.back()));
    const char first = phrase.front();
    const char* base = text.data();
    for (std::size_t i = 0; i + m <= n;) {
        const void* hit = std::memchr(base + i, first, n - m + 1 - i);
        if (hit == nullptr) return false;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (std::memcmp(base + i, phrase.data(), m) == 0) {
            const bool left = i == 0 || openLeft || !isWordByte(static_cast<unsigned char>(base[i - 1]));
            const bool right = openRight || i + m == n || !isWordByte(static_cast<unsigned char>(base[i + m]));
            if (left && right) return true;
        }
        ++i;
    }
    return false;
}

}  // namespace PhraseSearch

}  // namespace mossbridge

std::size_t std::hash<mossbridge::MerchantText>::operator()(const mossbridge::MerchantText& reading) const noexcept {
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    const std::hash<std::string> text;
    mix(text(reading.normalized));
    mix(text(reading.core));
    mix(reading.via ? text(*reading.via) : 0x51ed270b);
    mix(reading.counterpart ? text(*reading.counterpart) : 0x27d4eb2f);
    mix(text(reading.key));
    return seed;
}
