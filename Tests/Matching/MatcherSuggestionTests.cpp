// Suggestions for transactions that no source files: a similar learned
// merchant, the closest built-in merchant, the bank's own category.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LedgerFixtures.h"
#include "Matching/Matcher.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using Fixtures::defaultCategories;
using Fixtures::id;

// The ids stay clear of the merchants, which count up from id(1), and of the transactions, which
// count up from id(7000). No case adds a category under id(900), so a merchant pointing there
// stands for one whose category has left the ledger.
const UUID kChecking = id(10);
const UUID kDeletedCategory = id(900);

// Compares names exactly, case included. A miss returns nullopt without failing the test, and an
// expected value built from it would then read as "no category", so the default categories have to
// hold Dining, Salary and Groceries under these spellings.
std::optional<UUID> categoryNamed(const std::vector<LedgerCategory>& categories, std::string_view name) {
    for (const auto& category : categories) {
        if (category.name == name) return category.id;
    }
    return std::nullopt;
}

LedgerTransaction tx(std::string raw, Cents amount = -1000) {
    // Static, so the count runs on from call to call across tests and no two transactions made
    // here share an id.
    static std::uint64_t next = 7000;
    return Fixtures::transaction(id(next++), kChecking, Fixtures::day(2025, 3, 5), amount, std::move(raw));
}

Matcher matcherWith(const std::vector<Merchant>& merchants,
                    const std::vector<LedgerCategory>& categories = defaultCategories()) {
    // Passes no rules, household people, switched-off built-in rules or model filings, so an
    // answer has to come from the merchants given, the built-in rules and directory, or the bank's
    // own fields. The account is listed because tx() posts every transaction to kChecking.
    return Matcher(std::vector<Rule>{}, merchants, categories,
                   {Fixtures::account(kChecking, "Checking", AccountType::checking)}, {}, {}, {},
                   MerchantDirectory::shared());
}

// A key of `length` letters that resembles nothing the system knows.
std::string base(std::size_t length) {
    std::string key;
    // The four letters repeat, so base(8) is QZXJQZXJ. W is not among them, which makes every
    // substitution at a new position count as exactly one changed letter.
    const std::string letters = "QZXJ";
    for (std::size_t i = 0; i < length; ++i) key += letters[i % letters.size()];
    return key;
}

// Takes the key by value, so calls can be nested to change several letters: positions 1 and 27 of
// base(28) give two edits. The position must lie inside the key, since operator[] does not check
// it.
std::string substituted(std::string key, std::size_t position) {
    key[position] = 'W';
    return key;
}

// A suggestion needs 88 points and five more than the next merchant. In the first case 93 against
// 88 is just enough; in the second 93 against 89 leaves four and nothing is suggested. The lead is
// measured between merchants: in the last case one merchant has two keys at 88 each and is still
// suggested.
TEST(SimilarLearnedMerchant, NeedsEightyEightPointsAndALeadOfFive) {
    const struct {
        const char* name;
        std::string key;
        std::vector<std::vector<std::string>> learnedKeys;  // merchant n+1 lists keys n
        std::optional<int> score;              // of merchant 1; absent: no suggestion
    } kCases[] = {
        {"lead of five is enough", base(14), {{substituted(base(14), 13)}, {base(14) + "QQ"}}, 93},
        {"lead of four is not", base(28),
         {{substituted(substituted(base(28), 1), 27)}, {substituted(substituted(substituted(base(28), 1), 5), 27)}},
         std::nullopt},
        {"equal scores give nothing", base(10), {{substituted(base(10), 9)}, {substituted(base(10), 0)}},
         std::nullopt},
        {"one merchant at the threshold", base(8), {{substituted(base(8), 7)}}, 88},
        {"one merchant below it", base(7), {{substituted(base(7), 6)}}, std::nullopt},
        {"best of a merchant's keys counts", base(8), {{"ABCDEFGH", substituted(base(8), 7)}}, 88},
        {"a merchant's other keys are no rivals", base(8),
         {{substituted(base(8), 7), substituted(base(8), 6)}}, 88},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Merchant> merchants;
        for (std::size_t i = 0; i < c.learnedKeys.size(); ++i) {
            // Ids follow the order of learnedKeys starting at id(1), so the check below can expect
            // id(1) whenever a case names a score.
            merchants.push_back(Fixtures::merchant(id(i + 1), "M" + std::to_string(i + 1), {c.learnedKeys[i]}));
        }
        const Matcher matcher = matcherWith(merchants);
        // Asked directly because match() shows the score only inside the wording of the
        // suggestion's reason.
        const auto found = matcher.similarLearned(c.key);
        if (!c.score) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->merchant.id, id(1));
        EXPECT_EQ(found->score, *c.score);
    }
}

TEST(SimilarLearnedMerchant, ScoresUsedAbove) {
    // The table above relies on these distances; keep them honest.
    EXPECT_EQ(KeySimilarity::score(base(14), substituted(base(14), 13), 83), 93);
    // The scores here fit 100 × (1 − edits ÷ length of the longer key), rounded. Two added letters
    // make 16, so 2 of 16 gives 87.5 and rounds up to 88, exactly five below the 93 of one edit in
    // 14.
    EXPECT_EQ(KeySimilarity::score(base(14), base(14) + "QQ", 83), 88);
    EXPECT_EQ(KeySimilarity::score(base(28), substituted(substituted(base(28), 1), 27), 83), 93);
    EXPECT_EQ(KeySimilarity::score(base(28), substituted(substituted(substituted(base(28), 1), 5), 27), 83), 89);
    EXPECT_EQ(KeySimilarity::score(base(10), substituted(base(10), 9), 83), 90);
    EXPECT_EQ(KeySimilarity::score(base(8), substituted(base(8), 7), 83), 88);
    // One edit in seven is 85.7, rounded to 86 and so below 88, while one in eight is 87.5 and
    // rounds to 88. Eight letters is therefore the shortest key that stands one wrong letter.
    EXPECT_EQ(KeySimilarity::score(base(7), substituted(base(7), 6), 83), 86);
}

// The merchant's own kind comes first: transfer wins although Dining is a spending category.
// Without one, the kind follows from the category's group, and a category missing from the ledger,
// or none at all, leaves it unknown. The suggestion carries the merchant's category id as stored,
// even the one that is gone.
TEST(SimilarLearnedMerchant, SuggestionTakesTheMerchantsKindOrCategory) {
    const auto categories = defaultCategories();
    const auto dining = categoryNamed(categories, "Dining");
    const auto salary = categoryNamed(categories, "Salary");
    const struct {
        const char* name;
        std::optional<TransactionKind> kind;
        std::optional<UUID> category;
        TransactionKind suggestedKind;
    } kCases[] = {
        {"its default kind", TransactionKind::transfer, dining, TransactionKind::transfer},
        {"kind from an income category", std::nullopt, salary, TransactionKind::income},
        {"kind from a spending category", std::nullopt, dining, TransactionKind::expense},
        {"category gone, no kind", std::nullopt, kDeletedCategory, TransactionKind::unknown},
        {"neither", std::nullopt, std::nullopt, TransactionKind::unknown},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The merchant's key differs from the transaction's in its last letter, QZXJQZXW against
        // QZXJQZXJ. That scores 88, enough to be suggested but never an exact learned match, which
        // would file the transaction outright.
        Merchant merchant = Fixtures::merchant(id(1), "Quiz Jar", {substituted(base(8), 7)}, c.category);
        merchant.kind = c.kind;
        const Matcher matcher = matcherWith({merchant}, categories);
        const MatchResult result = matcher.match(tx(base(8)));

        // Starting from unresolved() and changing four fields also pins the rest: kind, category
        // and merchant on the result itself must stay unset until the user agrees.
        MatchResult expected = MatchResult::unresolved();
        expected.method = MatchMethod::similar;
        expected.review = ReviewState::suggested;
        expected.evidence = "Looks like Quiz Jar; waiting for your OK.";
        expected.suggestion =
            Suggestion{"Quiz Jar", c.category, c.suggestedKind, MatchMethod::similar, "Looks like Quiz Jar (88% similar)."};
        EXPECT_EQ(result, expected);
    }
}

TEST(ClosestDirectoryEntry, SuggestsTheBuiltInMerchant) {
    const auto categories = defaultCategories();
    // Dropping the category from the list, rather than renaming it, shows that the directory's
    // merchant is still suggested when its category cannot be found by name.
    std::vector<LedgerCategory> withoutDining;
    for (const auto& category : categories) {
        if (category.name != "Dining") withoutDining.push_back(category);
    }
    const struct {
        const char* name;
        std::vector<LedgerCategory> categories;
        std::optional<UUID> category;
    } kCases[] = {
        {"with the entry's category", categories, categoryNamed(categories, "Dining")},
        {"category not in the ledger", withoutDining, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Matcher matcher = matcherWith({}, c.categories);
        // One wrong letter in nine, 8 of 9 or 88.9, gives the 89% quoted below. With no learned
        // merchants to try, the search goes on to the directory.
        const MatchResult result = matcher.match(tx("STARBUCKZ"));
        MatchResult expected = MatchResult::unresolved();
        expected.method = MatchMethod::similar;
        expected.review = ReviewState::suggested;
        expected.evidence = "Looks like Starbucks; waiting for your OK.";
        // The kind is expense in both cases, so it cannot depend on finding the category in the
        // ledger.
        expected.suggestion = Suggestion{"Starbucks", c.category, TransactionKind::expense, MatchMethod::similar,
                                         "Looks like Starbucks (89% similar)."};
        EXPECT_EQ(result, expected);
    }
}

TEST(BankCategorySuggestion, WhenNothingCloserIsKnown) {
    const auto categories = defaultCategories();
    const auto dining = categoryNamed(categories, "Dining");
    const auto groceries = categoryNamed(categories, "Groceries");
    std::vector<LedgerCategory> withoutGroceries;
    for (const auto& category : categories) {
        if (category.name != "Groceries") withoutGroceries.push_back(category);
    }
    // Present in every case, but near only to the rows whose text is base(8). The other texts show
    // what happens when no merchant is close enough.
    const Merchant similar = Fixtures::merchant(id(1), "Quiz Jar", {substituted(base(8), 7)}, dining);

    struct Expected {
        std::optional<std::string> merchantName;  // in the suggestion
        std::optional<UUID> category;
        std::optional<std::string> newMerchantName;  // on the result
        const char* evidence;
        const char* reason;  // null: no suggestion
    };
    // The label "food &  drink" finds Dining despite its case and double space, yet the reason
    // quotes it as the bank wrote it. A merchant picked from the bank's name rules out a
    // similarity suggestion but not the category one. The label must be in the map and its
    // category in the ledger; if either fails, nothing is suggested.
    const struct {
        const char* name;
        std::string raw;
        std::optional<std::string> bankMerchant;
        std::optional<std::string> bankCategory;
        std::vector<LedgerCategory> categories;
        Expected expected;
    } kCases[] = {
        {"picked merchant keeps its name", "POS 9911 QQ", "Corner Market", "food &  drink", categories,
         {"Corner Market", dining, "Corner Market", "Your bank's category suggests Dining; waiting for your OK.",
          "Your bank labeled this “food &  drink”."}},
        {"picked merchant gets no similarity suggestion", base(8), "Corner Market", std::nullopt, categories,
         {std::nullopt, std::nullopt, "Corner Market",
          "Merchant Corner Market from bank's merchant name; no category yet.", nullptr}},
        {"short key still gets the bank's category", "QZ", std::nullopt, "Groceries", categories,
         {std::nullopt, groceries, std::nullopt, "Your bank's category suggests Groceries; waiting for your OK.",
          "Your bank labeled this “Groceries”."}},
        {"similar merchant comes first", base(8), std::nullopt, "Groceries", categories,
         {"Quiz Jar", dining, std::nullopt, "Looks like Quiz Jar; waiting for your OK.",
          "Looks like Quiz Jar (88% similar)."}},
        {"label outside the map", "QZ", std::nullopt, "Restaurants & Bars", categories,
         {std::nullopt, std::nullopt, std::nullopt, "No rule or known merchant matched.", nullptr}},
        {"category the ledger lacks", "QZ", std::nullopt, "Groceries", withoutGroceries,
         {std::nullopt, std::nullopt, std::nullopt, "No rule or known merchant matched.", nullptr}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Matcher matcher = matcherWith({similar}, c.categories);
        LedgerTransaction t = tx(c.raw);
        t.bankMerchant = c.bankMerchant;
        t.bankCategory = c.bankCategory;
        const MatchResult result = matcher.match(t);
        // Holds for every row, with or without a suggestion: what is suggested stays in the
        // suggestion and is not filed on the transaction.
        EXPECT_EQ(result.kind, TransactionKind::unknown);
        EXPECT_EQ(result.categoryID, std::nullopt);
        EXPECT_EQ(result.merchantID, std::nullopt);
        EXPECT_EQ(result.newMerchantName, c.expected.newMerchantName);
        EXPECT_EQ(result.evidence, c.expected.evidence);
        if (!c.expected.reason) {
            EXPECT_EQ(result.method, MatchMethod::none);
            EXPECT_EQ(result.review, ReviewState::unresolved);
            EXPECT_EQ(result.suggestion, std::nullopt);
            // Skips the checks that read through result.suggestion, which is empty for these rows.
            continue;
        }
        EXPECT_EQ(result.method, MatchMethod::similar);
        EXPECT_EQ(result.review, ReviewState::suggested);
        ASSERT_TRUE(result.suggestion.has_value());
        EXPECT_EQ(result.suggestion->merchantName, c.expected.merchantName);
        EXPECT_EQ(result.suggestion->categoryID, c.expected.category);
        EXPECT_EQ(result.suggestion->kind, TransactionKind::expense);
        // A suggestion from the bank's category is also marked similar, so the reason text is what
        // tells the two sources apart.
        EXPECT_EQ(result.suggestion->source, MatchMethod::similar);
        EXPECT_EQ(result.suggestion->reason, c.expected.reason);
    }
}

TEST(SuggestionMemo, RemembersMissesAndAnswersAlike) {
    const Matcher matcher = matcherWith({Fixtures::merchant(id(1), "Quiz Jar", {substituted(base(8), 7)})});
    const LedgerTransaction nothing = tx("PLAIN UNKNOWN WORDS");
    const LedgerTransaction close = tx(base(8));

    const MatchResult first = matcher.match(nothing);
    const MatchResult firstClose = matcher.match(close);
    ASSERT_TRUE(matcher.memo().similar.contains("PLAIN UNKNOWN WORDS"));
    // A stored nullopt means "looked up, nothing found", which differs from a key that is absent.
    // Keeping the misses is what spares a repeated text the whole comparison.
    EXPECT_EQ(matcher.memo().similar.at("PLAIN UNKNOWN WORDS"), std::nullopt);
    EXPECT_EQ(matcher.memo().closest.at("PLAIN UNKNOWN WORDS"), std::nullopt);
    EXPECT_FALSE(matcher.memo().closest.contains(base(8)));  // the similar merchant answered first
    // Sizes are taken after each text was matched once. If the second round below missed the memo
    // under some new key, one of the four maps would grow and the comparison would fail.
    const auto sizes = std::make_tuple(matcher.memo().texts.size(), matcher.memo().directoryHits.size(),
                                       matcher.memo().similar.size(), matcher.memo().closest.size());

    EXPECT_EQ(matcher.match(nothing), first);
    EXPECT_EQ(matcher.match(close), firstClose);
    EXPECT_EQ(std::make_tuple(matcher.memo().texts.size(), matcher.memo().directoryHits.size(),
                              matcher.memo().similar.size(), matcher.memo().closest.size()),
              sizes);
}

}  // namespace
}  // namespace mossbridge
