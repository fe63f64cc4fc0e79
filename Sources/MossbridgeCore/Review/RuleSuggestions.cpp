// Rules the household's own filings suggest.
//
// When the user has filed several transactions by hand the same way and
// nothing would file them so, the words their bank texts begin with make a
// contains-text rule that would. Steps of `suggestions`:
//  1. Gather the active hand filings the user confirmed, by merchant, kind and
//     category ("-" for an absent id).
//  2. In each group of two or more, file every member afresh with one matcher
//     for the whole call; the members it would not file under their kind and
//     category are the examples, and at least two are needed.
//  3. The pattern is the examples' common leading words, less trailing store
//     numbers and reference tokens. It must hold more than four letters and be
//     no existing rule's pattern.
//  4. Its reach is every active transaction whose normalised text contains
//     it anywhere; the confirmed ones filed otherwise are its conflicts.
// Each hand filing's bank text is read once, through the matcher; the reach
// normalises each distinct bank text once, and each distinct pattern searches
// those texts once, however many groups share it.

#include "Review/ReviewAndRules.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Matching/BuiltInKnowledge.h"
#include "Matching/Matcher.h"
#include "Matching/MerchantText.h"
#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

using Members = std::vector<const LedgerTransaction*>;

std::string groupKey(const LedgerTransaction& transaction) {
    std::string key = transaction.merchantID ? transaction.merchantID->text() : "-";
    key += '|';
    key += rawValue(transaction.kind);
    key += '|';
    key += transaction.categoryID ? transaction.categoryID->text() : "-";
    return key;
}

std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool allDigits(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Letters in the Unicode sense, one per code point; marks, digits and spaces
// are not letters.
std::size_t letterCount(std::string_view text) {
    std::size_t letters = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && u_isalpha(c)) ++letters;
    }
    return letters;
}

// The words every example's core text begins with, less trailing words that
// only number or reference one visit.
std::string commonPattern(const std::vector<std::vector<std::string_view>>& wordLists) {
    std::size_t lead = wordLists.front().size();
    for (const auto& words : wordLists) {
        std::size_t same = 0;
        while (same < lead && same < words.size() && words[same] == wordLists.front()[same]) ++same;
        lead = same;
    }
    while (lead > 0) {
        const std::string_view last = wordLists.front()[lead - 1];
        if (!MerchantText::isReferenceToken(last) && !allDigits(last)) break;
        --lead;
    }
    std::string pattern;
    for (std::size_t i = 0; i < lead; ++i) {
        if (i > 0) pattern += ' ';
        pattern += wordLists.front()[i];
    }
    return pattern;
}

// The active transactions by their distinct normalised bank text, laid end to
// end in one buffer (texts in normal form hold no line break, so a pattern
// never matches across two of them).
class ReachIndex {
public:
    // Only the normal form is searched, which is cheaper to make afresh than
    // to fetch a whole cached reading.
    explicit ReachIndex(const Ledger& ledger) {
        std::unordered_map<std::string_view, std::uint32_t> entryByRaw;
        entryByRaw.reserve(ledger.transactions.size());
        transactions_.reserve(ledger.transactions.size());
        entryOf_.reserve(ledger.transactions.size());
        for (const LedgerTransaction& transaction : ledger.transactions) {
            if (!transaction.isActive()) continue;
            const auto next = static_cast<std::uint32_t>(starts_.size());
            auto [entry, fresh] = entryByRaw.try_emplace(transaction.rawDescription, next);
            if (fresh) {
                starts_.push_back(buffer_.size());
                buffer_ += MerchantText::normalize(transaction.rawDescription);
                buffer_ += '\n';
            }
            transactions_.push_back(&transaction);
            entryOf_.push_back(entry->second);
        }
    }

    // Every active transaction whose normalised text contains `pattern`.
    Members reach(const std::string& pattern) const {
        Members kept;
        if (pattern.empty()) return kept;
        std::vector<bool> hit(starts_.size(), false);
        const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
        auto from = buffer_.begin();
        while (true) {
            const auto found = std::search(from, buffer_.end(), searcher);
            if (found == buffer_.end()) break;
            const auto offset = static_cast<std::size_t>(found - buffer_.begin());
            const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
            const auto entry = static_cast<std::size_t>(after - starts_.begin()) - 1;
            hit[entry] = true;
            // One text counts once, however often it holds the pattern.
            const std::size_t next = entry + 1 < starts_.size() ? starts_[entry + 1] : buffer_.size();
            from = buffer_.begin() + static_cast<std::ptrdiff_t>(next);
        }
        for (std::size_t i = 0; i < transactions_.size(); ++i) {
            if (hit[entryOf_[i]]) kept.push_back(transactions_[i]);
        }
        return kept;
    }

private:
    std::string buffer_;
    std::vector<std::size_t> starts_;     // where each distinct text begins in the buffer
    Members transactions_;                // every active transaction
    std::vector<std::uint32_t> entryOf_;  // the distinct text of each of them
};

}  // namespace

Rule RuleSuggestion::makeRule(const std::optional<std::string>& categoryName, Date now, const UUID& newID) const {
    const std::string outcome = merchantName ? *merchantName
                                : categoryName ? *categoryName
                                               : std::string(label(kind));
    Rule rule;
    rule.id = newID;
    rule.name = TextUtil::capitalized(pattern) + " \u2192 " + outcome;
    rule.isEnabled = true;
    rule.match = TextMatch::contains;
    rule.pattern = pattern;
    rule.direction = AmountDirection::any;
    rule.merchantName = merchantName;
    rule.kind = kind;
    rule.categoryID = categoryID;
    rule.createdAt = now;
    return rule;
}

namespace RuleSuggester {

std::vector<RuleSuggestion> suggestions(const Ledger& ledger) {
    std::map<std::string, Members> groups;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.isActive() && transaction.method == MatchMethod::manual &&
            transaction.review == ReviewState::confirmed) {
            groups[groupKey(transaction)].push_back(&transaction);
        }
    }
    std::erase_if(groups, [](const auto& group) { return group.second.size() < 2; });
    if (groups.empty()) return {};

    const Matcher matcher(ledger, MerchantDirectory::shared());

    std::set<std::string> existingPatterns;
    for (const Rule& rule : ledger.rules) existingPatterns.insert(MerchantText::normalize(rule.pattern));

    std::optional<ReachIndex> index;  // built when the first pattern survives
    std::unordered_map<std::string, Members> reachByPattern;

    std::vector<RuleSuggestion> result;
    for (const auto& [key, members] : groups) {
        const LedgerTransaction& first = *members.front();
        Members uncovered;
        for (const LedgerTransaction* member : members) {
            const MatchResult filing = matcher.match(*member);
            if (filing.kind != member->kind || filing.categoryID != member->categoryID) uncovered.push_back(member);
        }
        if (uncovered.size() < 2) continue;

        std::vector<std::vector<std::string_view>> wordLists;
        wordLists.reserve(uncovered.size());
        for (const LedgerTransaction* member : uncovered) {
            wordLists.push_back(wordsOf(matcher.text(member->rawDescription).core));
        }
        std::string pattern = commonPattern(wordLists);
        if (letterCount(pattern) <= 4 || existingPatterns.contains(pattern)) continue;

        if (!index) index.emplace(ledger);
        auto reached = reachByPattern.find(pattern);
        if (reached == reachByPattern.end()) reached = reachByPattern.emplace(pattern, index->reach(pattern)).first;

        RuleSuggestion suggestion;
        suggestion.id = key + "|" + pattern;
        suggestion.kind = first.kind;
        suggestion.categoryID = first.categoryID;
        if (const Merchant* merchant = ledger.merchant(first.merchantID)) suggestion.merchantName = merchant->name;
        for (const LedgerTransaction* member : uncovered) suggestion.exampleIDs.push_back(member->id);
        std::sort(suggestion.exampleIDs.begin(), suggestion.exampleIDs.end());
        suggestion.matchCount = static_cast<std::int64_t>(reached->second.size());
        for (const LedgerTransaction* transaction : reached->second) {
            if (transaction->review == ReviewState::confirmed &&
                (transaction->kind != suggestion.kind || transaction->categoryID != suggestion.categoryID)) {
                suggestion.conflictIDs.push_back(transaction->id);
            }
        }
        std::sort(suggestion.conflictIDs.begin(), suggestion.conflictIDs.end());
        suggestion.pattern = std::move(pattern);
        result.push_back(std::move(suggestion));
    }

    // Suggestions with the same count of examples and the same pattern come
    // from different groups: their ids keep the order fixed.
    std::sort(result.begin(), result.end(), [](const RuleSuggestion& a, const RuleSuggestion& b) {
        if (a.exampleIDs.size() != b.exampleIDs.size()) return a.exampleIDs.size() > b.exampleIDs.size();
        if (const int order = TextUtil::compare(a.pattern, b.pattern); order != 0) return order < 0;
        return a.id < b.id;
    });
    return result;
}

}  // namespace RuleSuggester
}  // namespace mossbridge
