/*
 * Supplies two kinds of help for filing bank transactions: example lines showing how similar
 * earlier ones were filed, and rules for replacing merchant names. For examples, the ledger is
 * filtered to settled filings, ordered by date, scored by likeness to the given transaction and
 * cut to the best few. For names, one check decides whether a merchant's present name is worth
 * replacing, and another lets a proposed name through only if it still resembles the old one. Both
 * work on code points, so accented letters count as letters. Nothing here changes the ledger or a
 * merchant; results go back to the caller.
 */
#include "Intelligence/AIAssist.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Intelligence/SuggestionCheck.h"
#include "Matching/BuiltInKnowledge.h"
#include "Matching/MerchantText.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// The letters of a text, lower-cased, in order.
std::u32string lowerLetters(std::string_view text) {
    const icu::UnicodeString unicode = TextUtil::toUnicode(text);
    std::u32string letters;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        if (u_isalpha(c)) letters.push_back(static_cast<char32_t>(u_tolower(c)));
        // A code point outside the basic plane fills two UTF-16 units, so the step is its length,
        // not 1.
        i += U16_LENGTH(c);
    }
    return letters;
}

// Words of four or more letters, split at every character that is not a letter, lower-cased.
std::set<std::u32string> longWords(std::string_view text) {
    const icu::UnicodeString unicode = TextUtil::toUnicode(text);
    std::set<std::u32string> words;
    std::u32string word;
    const auto flush = [&] {
        // "Joe's Diner" splits into "joe", "s" and "diner", and only "diner" is long enough to
        // keep.
        if (word.size() >= 4) words.insert(word);
        word.clear();
    };
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        if (u_isalpha(c)) {
            word.push_back(static_cast<char32_t>(u_tolower(c)));
        } else {
            flush();
        }
        i += U16_LENGTH(c);
    }
    // A word that ends the text has no separator after it, so it is stored here.
    flush();
    return words;
}

// Digits and punctuation are passed over, and fewer than three letters is too little to judge by:
// "AB 12" gives false, "ABC 12" true.
bool hasCapitalsOnly(std::string_view name) {
    const icu::UnicodeString unicode = TextUtil::toUnicode(name);
    int letters = 0;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        if (u_isalpha(c)) {
            ++letters;
            if (u_isULowercase(c) || u_islower(c)) return false;
        }
        i += U16_LENGTH(c);
    }
    return letters >= 3;
}

bool hasThreeNumbersInARow(std::string_view name) {
    const icu::UnicodeString unicode = TextUtil::toUnicode(name);
    int run = 0;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        // Any other character restarts the count, so "12-34" does not qualify but "Store 104"
        // does.
        run = u_isdigit(c) ? run + 1 : 0;
        if (run >= 3) return true;
        i += U16_LENGTH(c);
    }
    return false;
}

}  // namespace

// MARK: - Filing examples

std::vector<std::string> StyleExamples::examples(const LedgerTransaction& transaction, const Ledger& ledger,
                                                 std::size_t limit) {
    if (limit == 0) return {};
    const std::string key = MerchantText::readKey(transaction.rawDescription);
    const std::optional<std::string> bankCategory =
        transaction.bankCategory ? std::optional<std::string>(MerchantText::normalize(*transaction.bankCategory))
                                 : std::nullopt;

    // Pointers into the ledger's own list, which is not modified during the call.
    std::vector<const LedgerTransaction*> candidates;
    for (const LedgerTransaction& candidate : ledger.transactions) {
        if (candidate.supersededBy || candidate.voided || candidate.id == transaction.id) continue;
        // An unconfirmed filing counts only if a user rule or a learned match made it.
        if (candidate.review != ReviewState::confirmed && candidate.method != MatchMethod::userRule &&
            candidate.method != MatchMethod::learned) {
            continue;
        }
        candidates.push_back(&candidate);
    }
    // Newest first, because the loop below keeps the first candidate it meets for each key. The id
    // settles equal dates, which std::sort alone would leave in no fixed order.
    std::sort(candidates.begin(), candidates.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        if (a->date != b->date) return a->date > b->date;
        return a->id > b->id;  // UUID order is the order of the upper-case texts
    });

    std::vector<std::pair<int, std::string>> lines;
    std::unordered_set<std::string> seen;
    for (const LedgerTransaction* candidate : candidates) {
        const MerchantText reading = MerchantText::read(candidate->rawDescription);
        if (reading.key.empty() || !seen.insert(reading.key).second) continue;
        int score = KeySimilarity::score(key, reading.key, 0);
        if (bankCategory && candidate->bankCategory &&
            MerchantText::normalize(*candidate->bankCategory) == *bankCategory) {
            // A shared bank category can lift a weak likeness over the bar: 15 + 25 = 40 is kept,
            // while 39 without the bonus is dropped.
            score += 25;
        }
        if (score < 40) continue;
        const Merchant* merchant = ledger.merchant(candidate->merchantID);
        const std::string merchantName = merchant ? merchant->name : MerchantText::titleCase(reading.key);
        const LedgerCategory* category = ledger.category(candidate->categoryID);
        const std::string categoryName = category ? category->name : std::string(label(candidate->kind));
        lines.emplace_back(score, "\u201C" + SuggestionCheck::redactDigits(reading.core) + "\u201D \u2192 " +
                                      merchantName + ", " + categoryName);
    }
    // Sorting comes before the limit, so the lines cut are the lowest scoring; equal scores go by
    // text.
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return TextUtil::less(a.second, b.second);
    });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < lines.size() && i < limit; ++i) result.push_back(std::move(lines[i].second));
    return result;
}

// MARK: - Merchant names

bool MerchantNames::needsTidying(const Merchant& merchant, const std::set<std::string>& directoryNames) {
    if (merchant.nameLocked) return false;
    // The set must hold lower-cased names, as `directoryNames` builds it.
    if (directoryNames.contains(TextUtil::lowercased(merchant.name))) return false;
    if (hasCapitalsOnly(merchant.name)) return true;
    if (merchant.name.find_first_of("*#") != std::string::npos) return true;
    if (hasThreeNumbersInARow(merchant.name)) return true;
    // Such a name is only the bank's key in title case, the same form `examples` falls back on
    // when it finds no merchant.
    return std::any_of(merchant.keys.begin(), merchant.keys.end(),
                       [&](const std::string& key) { return MerchantText::titleCase(key) == merchant.name; });
}

// Gives the trimmed name when accepted and nothing otherwise. The early checks only reject; after
// them, one sign of kinship with the old name is enough.
std::optional<std::string> MerchantNames::acceptRename(std::string_view oldName, std::string_view proposed) {
    std::string name = TextUtil::trimWhiteSpace(proposed);
    if (name == oldName) return std::nullopt;
    const std::size_t length = TextUtil::characterCount(name);
    if (length < 2 || length > 40) return std::nullopt;
    if (name.find('\n') != std::string::npos) return std::nullopt;
    const std::u32string newLetters = lowerLetters(name);
    if (newLetters.size() < 2) return std::nullopt;
    if (TextUtil::lowercased(name).find("http") != std::string::npos) return std::nullopt;

    const std::u32string oldLetters = lowerLetters(oldName);
    // Only case, spacing, punctuation or digits differ, as from "BLUE HERON #12" to "Blue Heron".
    if (newLetters == oldLetters) return name;
    // The contained side needs three letters, since two turn up by chance: "ab" lies within
    // "cable".
    if (newLetters.size() >= 3 && oldLetters.find(newLetters) != std::u32string::npos) return name;
    if (oldLetters.size() >= 3 && newLetters.find(oldLetters) != std::u32string::npos) return name;

    // Catches names where neither contains the other: "GREEN VALLEY MKT" and "Valley Market" share
    // "valley".
    const std::set<std::u32string> oldWords = longWords(oldName);
    for (const std::u32string& word : longWords(name)) {
        if (oldWords.contains(word)) return name;
    }
    return std::nullopt;
}

// Builds a new set on each call, so a caller checking many merchants can make it once and pass it
// to `needsTidying`.
std::set<std::string> MerchantNames::directoryNames() {
    std::set<std::string> names;
    for (const DirectoryEntry& entry : BuiltInKnowledge::merchants()) names.insert(TextUtil::lowercased(entry.name));
    return names;
}

}  // namespace mossbridge
