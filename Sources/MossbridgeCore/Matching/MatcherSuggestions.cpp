// Similar-merchant suggestions: the last attempt for a transaction that no
// source filed. Nothing is filed here; the result stays undecided and carries
// a suggestion that waits for the user.
//
// In order, the first found wins:
//  1. without a picked merchant and with a key of 3 characters or more, a
//     learned merchant whose key is very close (88 or more, 5 points ahead of
//     any other learned merchant);
//  2. under the same conditions, the closest entry of the built-in list (the
//     same thresholds);
//  3. the bank's own category, when the bank-category map knows it and the
//     ledger has that category.
// Both similarity searches remember their answers, misses included, per key.

#include "Matching/Matcher.h"

#include <algorithm>
#include <string>

#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

constexpr int kMinimumScore = 88;
constexpr int kMinimumLead = 5;

std::size_t keyLength(std::string_view key) {
    const bool ascii =
        std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? key.size() : TextUtil::characterCount(key);
}

}  // namespace

std::optional<SimilarMerchant> Matcher::similarLearned(std::string_view key) const {
    // Merchants come in ascending id order, so among equal top scores the first
    // id wins and the equal score of the other becomes the second best.
    const UUID* best = nullptr;
    int bestScore = -1;
    int secondScore = -1;
    for (const auto& [id, keys] : prepared_->learnedKeysByMerchant) {
        int score = 0;
        for (const std::string& learnedKey : keys) {
            score = std::max(score, KeySimilarity::score(key, learnedKey, kMinimumScore - kMinimumLead));
        }
        if (!best || score > bestScore) {
            if (best) secondScore = bestScore;
            best = &id;
            bestScore = score;
        } else if (score > secondScore) {
            secondScore = score;
        }
    }
    if (!best || bestScore < kMinimumScore || bestScore - std::max(secondScore, 0) < kMinimumLead) return std::nullopt;
    const auto found = prepared_->merchantsByID.find(*best);
    if (found == prepared_->merchantsByID.end()) return std::nullopt;
    return SimilarMerchant{found->second, bestScore};
}

const std::optional<SimilarMerchant>& Matcher::cachedSimilarLearned(std::string_view key) const {
    auto found = memo_->similar.find(key);
    if (found != memo_->similar.end()) return found->second;
    return memo_->similar.emplace(std::string(key), similarLearned(key)).first->second;
}

const std::optional<MerchantDirectory::Closest>& Matcher::cachedClosest(std::string_view key) const {
    auto found = memo_->closest.find(key);
    if (found != memo_->closest.end()) return found->second;
    return memo_->closest.emplace(std::string(key), prepared_->directory->closest(key, kMinimumScore))
        .first->second;
}

void Matcher::suggest(const LedgerTransaction& t, const MerchantText& text,
                      const std::optional<std::string>& pickedMerchantName, bool merchantPicked,
                      MatchResult& result) const {
    const auto suggested = [&](Suggestion suggestion, std::string evidence) {
        result.review = ReviewState::suggested;
        result.method = MatchMethod::similar;
        result.suggestion = std::move(suggestion);
        result.evidence = std::move(evidence);
    };

    if (!merchantPicked && keyLength(text.key) >= 3) {
        if (const auto& similar = cachedSimilarLearned(text.key)) {
            const Merchant& m = similar->merchant;
            const TransactionKind kind = m.kind ? *m.kind : kindFor(m.categoryID).value_or(TransactionKind::unknown);
            suggested(Suggestion{m.name, m.categoryID, kind, MatchMethod::similar,
                                 "Looks like " + m.name + " (" + std::to_string(similar->score) + "% similar)."},
                      "Looks like " + m.name + "; waiting for your OK.");
            return;
        }
        if (const auto& closest = cachedClosest(text.key)) {
            const DirectoryEntry& entry = closest->entry;
            const std::optional<UUID> category = categoryNamed(entry.category);
            const TransactionKind kind = kindFor(category).value_or(TransactionKind::expense);
            suggested(Suggestion{entry.name, category, kind, MatchMethod::similar,
                                 "Looks like " + entry.name + " (" + std::to_string(closest->score) + "% similar)."},
                      "Looks like " + entry.name + "; waiting for your OK.");
            return;
        }
    }

    if (!t.bankCategory) return;
    auto known = memo_->bankCategories.find(*t.bankCategory);
    if (known == memo_->bankCategories.end()) {
        std::optional<std::pair<std::string, UUID>> answer;
        if (std::optional<std::string> name = BankCategoryMap::categoryName(t.bankCategory)) {
            if (const std::optional<UUID> id = categoryNamed(*name)) answer.emplace(std::move(*name), *id);
        }
        known = memo_->bankCategories.emplace(*t.bankCategory, std::move(answer)).first;
    }
    if (!known->second) return;
    const auto& [name, category] = *known->second;
    const TransactionKind kind = kindFor(category).value_or(TransactionKind::expense);
    // The merchant the walk picked, if any, stays on the result.
    suggested(Suggestion{pickedMerchantName, category, kind, MatchMethod::similar,
                         "Your bank labeled this “" + *t.bankCategory + "”."},
              "Your bank's category suggests " + name + "; waiting for your OK.");
}

}  // namespace mossbridge
