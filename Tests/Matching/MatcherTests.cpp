// The matcher's set-up (indexes, the user-rule test, pattern limits) and its
// filing order (which source wins, with what evidence, method and review).

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Matching/Matcher.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using Fixtures::defaultCategories;
using Fixtures::id;

// accounts() lists the first three; kMissingAccount is left out of it on purpose, and so is
// kDeletedCategory from the categories. Transactions count up from id(5000), away from all of
// these.
const UUID kChecking = id(10);
const UUID kCard = id(11);
const UUID kSavings = id(12);
const UUID kMissingAccount = id(99);
const UUID kDeletedCategory = id(900);

// Unlike a plain lookup, a missing name is reported as a test failure, so a renamed default
// category cannot pass for an expected "no category". ADD_FAILURE does not stop the test, hence
// the nullopt that follows.
std::optional<UUID> categoryID(const std::vector<LedgerCategory>& categories, std::string_view name) {
    for (const auto& category : categories) {
        if (category.name == name) return category.id;
    }
    ADD_FAILURE() << "no category " << name;
    return std::nullopt;
}

// The types matter as well as the ids, because built-in rules look at them: the payroll text files
// as income on checking and is left alone on the card.
std::vector<Account> accounts() {
    return {
        Fixtures::account(kChecking, "Joint checking", AccountType::checking),
        Fixtures::account(kCard, "Card", AccountType::creditCard),
        Fixtures::account(kSavings, "Savings", AccountType::savings),
    };
}

Rule makeRule(std::uint64_t n, std::string name, TextMatch match, std::string pattern) {
    Rule rule;
    rule.id = id(n);
    rule.name = std::move(name);
    rule.match = match;
    rule.pattern = std::move(pattern);
    // Gives each rule an outcome, since a rule with none is dropped when the matcher is built.
    // Tests that want a rule with just a merchant or a category reset the kind.
    rule.kind = TransactionKind::expense;
    return rule;
}

LedgerTransaction tx(std::string raw, Cents amount, UUID account = kChecking) {
    // Static, so each transaction made here gets its own id, from id(5000) upward, whichever test
    // asks.
    static std::uint64_t next = 5000;
    return Fixtures::transaction(id(next++), account, Fixtures::day(2025, 3, 5), amount, std::move(raw));
}

Matcher rulesOnly(const std::vector<Rule>& rules) {
    // Leaves out merchants, people and filings but keeps the categories and accounts that rules
    // may refer to. The built-in rules and the directory stay active, so a text that no rule takes
    // can still be filed by them.
    return Matcher(rules, {}, defaultCategories(), accounts(), {}, {}, {}, MerchantDirectory::shared());
}

// --- Set-up ---------------------------------------------------------------

TEST(MatcherSetup, KeepsOnlyUsableRulesInTheirOrder) {
    // Seven rules go in and four stay, in their given order: Blanks, Broken, Good and Spaced. Out
    // go the disabled rule, the one without an outcome and the one whose pattern is empty.
    Rule disabled = makeRule(1, "Off", TextMatch::contains, "A");
    disabled.isEnabled = false;
    Rule noOutcome = makeRule(2, "Nothing", TextMatch::contains, "B");
    noOutcome.kind.reset();
    // A merchant name of blanks counts as none, so with the kind reset too this rule has nothing
    // to say and is dropped.
    noOutcome.merchantName = "   ";
    Rule emptyPattern = makeRule(3, "Empty", TextMatch::contains, "");
    // A pattern of blanks is not an empty pattern: the rule stays, with a normal form of "". That
    // is needed because an exact rule of this sort applies to a transaction with empty text.
    Rule blanks = makeRule(4, "Blanks", TextMatch::exact, "  \t ");
    // A pattern that does not compile keeps its place in the list with a null regex, so code that
    // walks the compiled rules must check for null before searching.
    Rule broken = makeRule(5, "Broken", TextMatch::regex, "(");
    Rule good = makeRule(6, "Good", TextMatch::regex, "^amzn");
    Rule spaced = makeRule(7, "Spaced", TextMatch::contains, " amzn \t mktp ");

    const Matcher matcher = rulesOnly({disabled, noOutcome, emptyPattern, blanks, broken, good, spaced});
    const auto& compiled = matcher.compiledRules();
    // ASSERT rather than EXPECT, as the lines below index up to 3.
    ASSERT_EQ(compiled.size(), 4u);
    EXPECT_EQ(compiled[0].rule.name, "Blanks");
    EXPECT_EQ(compiled[0].upperPattern, "");
    EXPECT_EQ(compiled[1].rule.name, "Broken");
    EXPECT_EQ(compiled[1].regex, nullptr);
    EXPECT_EQ(compiled[2].rule.name, "Good");
    EXPECT_NE(compiled[2].regex, nullptr);
    // The normal form trims the ends, turns each run of blanks and tabs into one space and raises
    // the case: " amzn \t mktp " becomes "AMZN MKTP".
    EXPECT_EQ(compiled[3].upperPattern, "AMZN MKTP");
    EXPECT_EQ(compiled[3].regex, nullptr);  // only pattern rules compile
}

// Each row builds a matcher with one rule and asks it about one transaction in two ways: through
// the free function and through the matcher's remembering path. Text, direction, amount bounds and
// account must all agree for the rule to apply.
TEST(MatcherSetup, RuleTest) {
    const struct {
        const char* name;
        TextMatch match;
        const char* pattern;
        const char* text;  // the raw description; the test reads its normal form
        Cents amount;
        bool applies;
        // From here on the members have defaults that set no limit, so a row about text can stop
        // after its verdict. Direction any is the one that accepts an amount of zero; moneyIn and
        // moneyOut both refuse it.
        AmountDirection direction = AmountDirection::any;
        // Bounds are compared with the size of the amount, ignoring both signs, and both edges are
        // included: with 1000 and 5000, the amounts 1000 and -5000 pass while 999 and -5001 do
        // not. A bound of -1000 works as 1000. The most negative amount has a size one above the
        // largest Cents, so plainly negating it would overflow; it must still pass a minimum of
        // that largest value and fail such a maximum.
        std::optional<Cents> minimum = std::nullopt;
        std::optional<Cents> maximum = std::nullopt;
        // An empty list means every account; otherwise the transaction's account must be one of
        // those listed.
        std::vector<UUID> accountIDs = {};
        UUID account = kChecking;
    } kCases[] = {
        {"contains in normal form", TextMatch::contains, "amzn  mktp", "Amzn Mktp US*2K4", -100, true},
        {"contains ignores word boundaries", TextMatch::contains, "UBER", "UBEREATS 123", -100, true},
        {"startsWith needs the start", TextMatch::startsWith, "EATS", "UBEREATS", -100, false},
        {"startsWith at the start", TextMatch::startsWith, "uber", "UBEREATS", -100, true},
        {"exact in normal form", TextMatch::exact, "corner  shop", "CORNER\tSHOP ", -100, true},
        {"exact is whole text", TextMatch::exact, "CORNER", "CORNER SHOP", -100, false},
        {"blank contains never applies", TextMatch::contains, "   ", "", -100, false},
        {"blank startsWith never applies", TextMatch::startsWith, "   ", "ANY", -100, false},
        {"blank exact applies to empty text", TextMatch::exact, "   ", " \t ", -100, true},
        {"blank exact not to other text", TextMatch::exact, "   ", "X", -100, false},
        {"pattern ignores case", TextMatch::regex, "^amzn", "AMZN MKTP", -100, true},
        {"pattern searched anywhere", TextMatch::regex, "mk.p", "AMZN MKTP", -100, true},
        {"pattern sees single spaces", TextMatch::regex, "AMZN MKTP", "AMZN    MKTP", -100, true},
        {"pattern that does not compile", TextMatch::regex, "(", "(", -100, false},
        {"moneyIn refuses zero", TextMatch::contains, "X", "X", 0, false, AmountDirection::moneyIn},
        {"moneyOut refuses zero", TextMatch::contains, "X", "X", 0, false, AmountDirection::moneyOut},
        {"any allows zero", TextMatch::contains, "X", "X", 0, true, AmountDirection::any},
        {"moneyIn allows in", TextMatch::contains, "X", "X", 1, true, AmountDirection::moneyIn},
        {"moneyOut refuses in", TextMatch::contains, "X", "X", 1, false, AmountDirection::moneyOut},
        {"bounds: inside", TextMatch::contains, "X", "X", 2500, true, AmountDirection::any, 1000, 5000},
        {"bounds: negative inside", TextMatch::contains, "X", "X", -2500, true, AmountDirection::any, 1000, 5000},
        {"bounds: lower edge", TextMatch::contains, "X", "X", 1000, true, AmountDirection::any, 1000, 5000},
        {"bounds: upper edge negative", TextMatch::contains, "X", "X", -5000, true, AmountDirection::any, 1000,
         5000},
        {"bounds: below", TextMatch::contains, "X", "X", 999, false, AmountDirection::any, 1000, 5000},
        {"bounds: above", TextMatch::contains, "X", "X", -5001, false, AmountDirection::any, 1000, 5000},
        {"negative bound counts as its size", TextMatch::contains, "X", "X", 1000, true, AmountDirection::any,
         -1000},
        {"most negative amount above any bound", TextMatch::contains, "X", "X",
         std::numeric_limits<Cents>::min(), true, AmountDirection::any, std::numeric_limits<Cents>::max()},
        {"most negative amount below a maximum", TextMatch::contains, "X", "X",
         std::numeric_limits<Cents>::min(), false, AmountDirection::any, std::nullopt,
         std::numeric_limits<Cents>::max()},
        {"other account", TextMatch::contains, "X", "X", -1, false, AmountDirection::any, std::nullopt,
         std::nullopt, {kCard}, kChecking},
        {"listed account", TextMatch::contains, "X", "X", -1, true, AmountDirection::any, std::nullopt,
         std::nullopt, {kSavings, kCard}, kCard},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Rule rule = makeRule(1, "R", c.match, c.pattern);
        rule.direction = c.direction;
        rule.minimumAmount = c.minimum;
        rule.maximumAmount = c.maximum;
        rule.accountIDs = c.accountIDs;
        const Matcher matcher = rulesOnly({rule});
        // Rows with blank or broken patterns rely on this too: such rules are kept and refused at
        // matching time, not dropped beforehand.
        ASSERT_EQ(matcher.compiledRules().size(), 1u);
        const LedgerTransaction t = tx(c.text, c.amount, c.account);
        // The rule test expects text already in normal form, so the raw description goes through
        // the matcher first. This is how "corner  shop" can equal "CORNER\tSHOP ".
        const std::string normalized = matcher.text(t.rawDescription).normalized;
        EXPECT_EQ(ruleMatches(matcher.compiledRules()[0], t, normalized), c.applies);
        // The matcher's own path remembers text outcomes; it must agree, twice.
        for (int round = 0; round < 2; ++round) {
            // With a single rule in the matcher, any non-null answer is that rule. The second
            // round is answered with the text outcome already remembered.
            const Rule* found = matcher.firstMatchingRule(t, normalized);
            EXPECT_EQ(found != nullptr, c.applies);
        }
    }
}

// All three rules fit the text, so order and amount decide. A size of 500 is under Big's minimum
// of 10000 and falls to General, 50000 satisfies Big, and Later is never reached.
TEST(MatcherSetup, FirstApplicableRuleWins) {
    Rule amountLimited = makeRule(1, "Big", TextMatch::contains, "SHOP");
    amountLimited.minimumAmount = 10000;
    Rule general = makeRule(2, "General", TextMatch::contains, "SHOP");
    Rule later = makeRule(3, "Later", TextMatch::startsWith, "CORNER");
    const Matcher matcher = rulesOnly({amountLimited, general, later});

    const LedgerTransaction small = tx("CORNER SHOP", -500);
    const LedgerTransaction big = tx("CORNER SHOP", -50000);
    // Both transactions share one text. What is remembered for it may cover the text test alone;
    // if the amount's verdict were kept with it, the first answer would decide the second.
    const Rule* forSmall = matcher.firstMatchingRule(small, "CORNER SHOP");
    const Rule* forBig = matcher.firstMatchingRule(big, "CORNER SHOP");
    ASSERT_NE(forSmall, nullptr);
    ASSERT_NE(forBig, nullptr);
    EXPECT_EQ(forSmall->name, "General");
    EXPECT_EQ(forBig->name, "Big");
}

TEST(MatcherSetup, CatastrophicPatternCountsAsNoMatchAndIsGivenUp) {
    // Nested repeats let a run of n letters be split in 2^(n-1) ways, and a backtracking engine
    // tries them all when the end does not fit. Forty letters and a closing B already mean about
    // 2^39 attempts, so the search must be cut off by a limit.
    Rule runaway = makeRule(1, "Runaway", TextMatch::regex, "^(a+)+$");
    Rule fallback = makeRule(2, "Fallback", TextMatch::contains, "AAAA");
    const Matcher matcher = rulesOnly({runaway, fallback});

    // The free test gives up on one search and answers no.
    const std::string hostile = std::string(40, 'A') + "B";
    EXPECT_FALSE(ruleMatches(matcher.compiledRules()[0], tx(hostile, -1), hostile));

    // Within a pass, every search runs out; the rule below still files, and
    // after a few time-outs the pattern is given up for the pass.
    for (int i = 0; i < Matcher::kPatternTimeOutsToGiveUp + 2; ++i) {
        // Each round adds a letter, giving runs of 40, 41 and so on. The texts must differ, since
        // a repeated one could be answered from memory and would not count as another time-out.
        const std::string text = std::string(40 + static_cast<std::size_t>(i), 'A') + "B";
        const MatchResult result = matcher.match(tx(text, -100));
        // A search that runs out counts as "does not match", so the next rule gets its turn
        // instead of the whole match failing.
        EXPECT_EQ(result.method, MatchMethod::userRule);
        EXPECT_EQ(result.evidence, "Your rule “Fallback”.");
    }
    // The rule is listed once, however many of its searches ran out.
    EXPECT_EQ(matcher.timedOutRuleIDs(), std::vector<UUID>{id(1)});

    // A harmless text still matches a pattern that completes in time.
    const Matcher fresh = rulesOnly({runaway});
    EXPECT_EQ(fresh.match(tx("AAAA", -100)).method, MatchMethod::userRule);
    EXPECT_TRUE(fresh.timedOutRuleIDs().empty());
}

// A pattern's search is spared on a text that lacks the literal every match
// holds; what is read off as that literal must never make a text test differ
// from running the engine.
TEST(MatcherSetup, PatternLiteralCheckAgreesWithTheEngine) {
    // The literal is the plain text at the start of the pattern, in upper case, up to the first
    // part that may vary. A letter under a repeat or an optional mark is left out: "abc+d" gives
    // AB and "ab\.com?" gives AB.CO. A word boundary takes up no text and is skipped. A choice at
    // the top level gives no literal, since a match may hold just the other side, whereas
    // "ab(c|d)" keeps AB because its choice sits inside the group.
    const struct {
        const char* pattern;
        const char* literal;
    } kPatterns[] = {
        {"\\bcorner cafe\\b.*(wa|ca)", "CORNER CAFE"},
        {"^shop 1[0-9]", "SHOP 1"},
        {"abc+d", "AB"},
        {"ab\\.com?", "AB.CO"},
        {"x{2}y", ""},
        {"ab\\d+", "AB"},
        {"ab(c|d)", "AB"},
        {"ab|cd", ""},
        {"ab[|(]|x", ""},
        {"ab[(]x|y", ""},
        {"ab[^]x]|y", ""},
        {"ab\\Q(\\E|z", ""},
        {"ab(?#(|)x", ""},
        {"ab(?x) |z", ""},
        {"(?i)abc", ""},
        {"[a]bc", ""},
        {"ab)c", ""},
        {"ab(c", ""},
        {"\\bzelle\\b", "ZELLE"},
    };
    // These texts are passed on as if already in normal form. They include near misses such as
    // "CORNER CAF" and "ZELLEX", accented letters next to a possible word boundary, and runs of
    // 3000 letters with the match at the very end.
    const std::vector<std::string> texts{
        "AB",  "ABC", "XAB", "ABD", "CD", "X", "Y", "XXY", "Z", "CORNER CAFE SEATTLE WA", "CORNER CAF", "SHOP 17",
        "SHOP 1", "AB.COM", "AB.C", "AB7", "AB(X", "(X", "ABX", "ABZ", "ZELLE TO MARIA", "ZELLEX", "ÀB CD", "AB ÀX",
        std::string(3000, 'Q') + "Y", std::string(3000, 'Q') + " ZELLE"};
    for (const auto& p : kPatterns) {
        SCOPED_TRACE(p.pattern);
        const Matcher matcher = rulesOnly({makeRule(1, "Pattern", TextMatch::regex, p.pattern)});
        ASSERT_EQ(matcher.compiledRules().size(), 1u);
        const CompiledRule& compiled = matcher.compiledRules()[0];
        if (!compiled.regex) continue;  // does not compile: never matches, nothing to spare
        // An empty literal means nothing can be ruled out beforehand and the engine has to run on
        // every text.
        EXPECT_EQ(compiled.requiredText, p.literal);
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            const LedgerTransaction t = tx(text, -100);
            // Finding the literal merely allows the search: ZELLEX holds ZELLE, but the closing
            // word boundary still refuses it. Should a literal ever be longer than what all
            // matches share, the matcher would answer no where the engine says yes, and this line
            // would fail.
            EXPECT_EQ(matcher.firstMatchingRule(t, text) != nullptr, ruleMatches(compiled, t, text));
        }
    }
}

// A key may stand for longer keys if it has at least six characters or at least two words. "AB CD"
// passes on its words with five characters, SAFEWY on its six letters, and UBER fails both. Length
// is counted in characters, so CAFÉS stays at five although it takes six bytes in UTF-8.
TEST(MatcherSetup, WordPrefixKeys) {
    const struct {
        const char* name;
        const char* key;
        bool qualifies;
    } kCases[] = {
        {"seven letters", "NETFLIX", true},
        {"two short words", "AB CD", true},
        {"four letters", "UBER", false},
        {"six letters", "SAFEWY", true},
        {"spaces do not make words", " UBER", false},
        {"but count as characters", " UBER ", true},
        {"characters, not bytes", "CAFÉS", false},  // five characters, six bytes
        {"six accented characters", "ÉÉÉÉÉÉ", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWordPrefixKey(c.key), c.qualifies);
    }
}

TEST(MatcherSetup, MerchantsClaimNamesAndKeysInNameOrder) {
    // Two merchants listing one key: "ACME" sorts before "Acme" (upper case first).
    const Merchant lower = Fixtures::merchant(id(1), "Acme", {"ACME CO"});
    // This merchant has the larger id but the name that sorts first, which separates name order
    // from id order. Its empty key must be left out of the index, and UBER is too short to stand
    // for longer keys.
    const Merchant upper = Fixtures::merchant(id(2), "ACME", {"ACME CO", "", "NETFLIX", "UBER"});
    // Same name: the smaller id keeps it.
    const Merchant twinB = Fixtures::merchant(id(4), "Twin", {"TWIN SHOP"});
    const Merchant twinA = Fixtures::merchant(id(3), "Twin", {"TWIN SHOP"});
    const Merchant longer = Fixtures::merchant(id(5), "Long", {"ACME COMPANY"});
    const Matcher matcher(std::vector<Rule>{}, {lower, upper, twinB, twinA, longer}, {}, {}, {}, {}, {},
                          MerchantDirectory::shared());

    EXPECT_EQ(matcher.merchantIDByKey().at("ACME CO"), id(2));
    // Names are indexed in lower case, so ACME and Acme compete for a single entry just as they do
    // for the key.
    EXPECT_EQ(matcher.merchantIDByName().at("acme"), id(2));
    EXPECT_EQ(matcher.merchantIDByKey().at("TWIN SHOP"), id(3));
    EXPECT_EQ(matcher.merchantIDByName().at("twin"), id(3));
    EXPECT_FALSE(matcher.merchantIDByKey().contains(""));

    // Sorted by length from longest to shortest, then by key, then by the owners' name order: ACME
    // CO and NETFLIX both have seven characters, and id(2) precedes id(1) for ACME CO. Unlike the
    // key index, this list keeps each owner of a shared key, so a search must stop at the first
    // hit to agree with the index.
    const std::vector<Matcher::KeyOwner> expected = {
        {"ACME COMPANY", id(5)},  // longest first
        {"TWIN SHOP", id(3)},     {"TWIN SHOP", id(4)}, {"ACME CO", id(2)},
        {"ACME CO", id(1)},       {"NETFLIX", id(2)},  // "UBER" does not qualify
    };
    EXPECT_EQ(matcher.prefixKeys(), expected);
}

// An exact key is tried first, then the keys that begin the given one and are followed by a space.
// "MAPLE STREET DELI 9" starts with both Maple keys, and the longer one, 17 characters against 12,
// decides for id(3). In "MAPLE STREETS" the next character is S, so nothing is found.
TEST(MatcherSetup, LearnedMerchantForAKey) {
    const Merchant maple = Fixtures::merchant(id(1), "Maple", {"MAPLE STREET"});
    const Merchant uber = Fixtures::merchant(id(2), "Uber", {"UBER"});
    const Merchant mapleDeli = Fixtures::merchant(id(3), "Maple Deli", {"MAPLE STREET DELI"});
    const Matcher matcher(std::vector<Rule>{}, {maple, uber, mapleDeli}, {}, {}, {}, {}, {},
                          MerchantDirectory::shared());
    const struct {
        const char* name;
        const char* key;
        std::optional<UUID> merchant;
    } kCases[] = {
        {"exact key", "MAPLE STREET", id(1)},
        {"word-prefix key", "MAPLE STREET 0425", id(1)},
        {"most specific prefix first", "MAPLE STREET DELI 9", id(3)},
        {"not a whole word", "MAPLE STREETS", std::nullopt},
        {"short key stands for itself only", "UBER EATS", std::nullopt},
        {"short key exact", "UBER", id(2)},
        {"empty key", "", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matcher.learnedMerchant(c.key), c.merchant);
    }
}

// Word-prefix keys are found by looking up a key's beginnings; the answer must
// be the first listed prefix key, as a walk of the whole list finds it.
TEST(MatcherSetup, PrefixKeysFoundAsByWalkingTheList) {
    // Chosen to collide: "MAPLE ST" is also what two other words form together, the empty word
    // yields empty keys and stray spaces, CAFÉ has a two-byte letter, and A and 7 are too short to
    // qualify alone.
    const std::vector<std::string> words{"MAPLE", "ST", "DELI", "CAFÉ", "A", "7", "NORTH", "MAPLE ST", ""};
    // A fixed seed, so a failing key turns up again on the next run with the same standard
    // library.
    std::mt19937 draw(7);
    // Returns 0 to n - 1. n must be at least 1, as n - 1 would otherwise wrap around to the
    // largest size.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(draw); };
    // Joins one to four words. About one gap in six is a double space, which puts a space right
    // behind a prefix and another at the start of the rest.
    const auto randomKey = [&] {
        std::string key;
        const std::size_t count = 1 + pick(4);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) key += pick(6) == 0 ? "  " : " ";
            key += words[pick(words.size())];
        }
        return key;
    };
    std::vector<Merchant> merchants;
    std::vector<AIFiling> filings;
    for (std::uint64_t n = 0; n < 60; ++n) {
        // Names repeat, so that several merchants list the same key and the name order decides.
        std::string name = "M";
        name.append(std::to_string(n % 7));
        merchants.push_back(Fixtures::merchant(id(100 + n), std::move(name), {randomKey(), randomKey()}));
        // Every ninth filing is rejected, 7 of the 60, so its key must be missing from both the
        // map and the prefix list.
        filings.push_back(Fixtures::aiFiling(randomKey(), TransactionKind::expense, std::nullopt, n % 9 == 0));
    }
    const Matcher matcher(std::vector<Rule>{}, merchants, {}, {}, {}, {}, filings, MerchantDirectory::shared());
    // Guards against an empty comparison: with hardly any prefix keys, both ways of searching
    // would agree on finding nothing.
    ASSERT_GT(matcher.prefixKeys().size(), 20u);
    ASSERT_GT(matcher.aiPrefixKeys().size(), 10u);

    // The plain reference: the exact key first, then the prefix list from the top, where the first
    // fit wins because the list is already in order of preference.
    const auto walkedMerchant = [&](const std::string& key) -> std::optional<UUID> {
        if (const auto found = matcher.merchantIDByKey().find(key); found != matcher.merchantIDByKey().end())
            return found->second;
        for (const auto& owner : matcher.prefixKeys()) {
            // The size test has to come first. It makes sure there is a character behind the
            // prefix, and that character must be a space for the prefix to end on a whole word.
            if (key.size() > owner.key.size() && key.starts_with(owner.key) && key[owner.key.size()] == ' ')
                return owner.id;
        }
        return std::nullopt;
    };
    // Returns a pointer into the matcher's own map, so the comparison further down asks for the
    // very same entry and not just an equal one.
    const auto walkedFiling = [&](const std::string& key) -> const AIFiling* {
        const auto& byKey = matcher.aiFilingsByKey();
        if (const auto found = byKey.find(key); found != byKey.end()) return &found->second;
        for (const std::string& prefix : matcher.aiPrefixKeys()) {
            if (key.size() > prefix.size() && key.starts_with(prefix) && key[prefix.size()] == ' ')
                return &byKey.find(prefix)->second;
        }
        return nullptr;
    };
    std::size_t byPrefix = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string key = randomKey();
        // Adds a word that is not in the list to about a third of the keys. These can never equal
        // a stored key and have to be answered through a prefix or not at all.
        if (pick(3) == 0) key.append(" 0425");
        SCOPED_TRACE(key);
        const std::optional<UUID> merchant = walkedMerchant(key);
        ASSERT_EQ(matcher.learnedMerchant(key), merchant);
        ASSERT_EQ(matcher.aiFiling(key), walkedFiling(key));
        // Counts the answers that an exact lookup could not have given, so the check after the
        // loop can tell whether the prefix search was really exercised.
        if (merchant && !matcher.merchantIDByKey().contains(key)) ++byPrefix;
    }
    EXPECT_GT(byPrefix, 500u) << "the keys must reach the prefix keys";
}

// Of two filings with one key the later replaces the earlier. Rejected filings and empty keys are
// not indexed at all, so a rejected one cannot answer for longer keys either. ZUMA is indexed but
// has four letters, so it answers for itself alone.
TEST(MatcherSetup, ModelFilingsByKey) {
    AIFiling first = Fixtures::aiFiling("CRUMB BAKERY");
    first.reason = "first";
    AIFiling second = Fixtures::aiFiling("CRUMB BAKERY");
    second.reason = "second";
    const AIFiling rejected = Fixtures::aiFiling("REJECTED PLACE", TransactionKind::expense, std::nullopt, true);
    const AIFiling empty = Fixtures::aiFiling("");
    const AIFiling shortKey = Fixtures::aiFiling("ZUMA");
    const AIFiling sameLength = Fixtures::aiFiling("BLUE BAKERY");
    const AIFiling other = Fixtures::aiFiling("ABCD BAKERY");
    const Matcher matcher(std::vector<Rule>{}, {}, {}, {}, {}, {},
                          {first, second, rejected, empty, shortKey, sameLength, other},
                          MerchantDirectory::shared());

    EXPECT_EQ(matcher.aiFilingsByKey().at("CRUMB BAKERY").reason, "second");
    EXPECT_FALSE(matcher.aiFilingsByKey().contains("REJECTED PLACE"));
    EXPECT_FALSE(matcher.aiFilingsByKey().contains(""));
    // Longest first, 12 characters before 11, and alphabetical among equals. The input had BLUE
    // BAKERY ahead of ABCD BAKERY, so the order here cannot be that of arrival.
    EXPECT_EQ(matcher.aiPrefixKeys(), (std::vector<std::string>{"CRUMB BAKERY", "ABCD BAKERY", "BLUE BAKERY"}));

    const struct {
        const char* name;
        const char* key;
        const char* found;  // null: none
    } kCases[] = {
        {"exact", "CRUMB BAKERY", "CRUMB BAKERY"},
        {"longer key", "CRUMB BAKERY OAKLAND", "CRUMB BAKERY"},
        {"short key exact only", "ZUMA", "ZUMA"},
        {"short key does not stand for longer", "ZUMA BEACH", nullptr},
        {"rejected exact", "REJECTED PLACE", nullptr},
        {"rejected prefix", "REJECTED PLACE 2", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const AIFiling* filing = matcher.aiFiling(c.key);
        if (c.found == nullptr) {
            EXPECT_EQ(filing, nullptr);
        } else {
            ASSERT_NE(filing, nullptr);
            // The filing found keeps its own key: a search for "CRUMB BAKERY OAKLAND" returns the
            // one stored under "CRUMB BAKERY".
            EXPECT_EQ(filing->key, c.found);
        }
    }
}

TEST(MatcherSetup, HouseholdPhrasesAndCategoryNames) {
    // Two-letter bank names such as Al and jo are left out, as they would turn up inside unrelated
    // text. The double space in the third name is reduced to one, as in the descriptions it is
    // compared with.
    const Person maria = Fixtures::person(id(1), "Maria", {"Al", "J Doe", "Maria  Lopez"});
    const Person jo = Fixtures::person(id(2), "Jo", {"J ROE", "jo"});
    std::vector<LedgerCategory> categories = {
        Fixtures::category(id(20), "Dining"),
        Fixtures::category(id(21), "DINING"),
        Fixtures::category(id(22), "Salary", CategoryGroup::income),
    };
    const Matcher matcher(std::vector<Rule>{}, {}, categories, {}, {maria, jo}, {}, {},
                          MerchantDirectory::shared());

    std::vector<std::pair<std::string, std::string>> phrases;
    for (const auto& entry : matcher.household()) phrases.emplace_back(entry.phrase, entry.person.name);
    // Longer phrases come first, so the most specific one is tried before the others. The display
    // name is not a phrase of its own: Maria appears here solely through her bank names.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"MARIA LOPEZ", "Maria"}, {"J DOE", "Maria"}, {"J ROE", "Jo"}};
    EXPECT_EQ(phrases, expected);

    // Dining and DINING share one entry, and the first listed keeps it. The other is still
    // reachable by id, as the kindFor check on id(21) shows.
    EXPECT_EQ(matcher.categoryIDByName().at("dining"), id(20));
    EXPECT_EQ(matcher.kindFor(id(22)), TransactionKind::income);
    EXPECT_EQ(matcher.kindFor(id(21)), TransactionKind::expense);
    // An id the ledger does not hold gives no kind rather than a default, which lets the caller
    // tell "undecided" from "expense".
    EXPECT_EQ(matcher.kindFor(kDeletedCategory), std::nullopt);
    EXPECT_EQ(matcher.kindFor(std::nullopt), std::nullopt);
}

TEST(MatcherSetup, CopiesShareTheMemo) {
    const Matcher original = rulesOnly({});
    const Matcher copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
    const MerchantText& read = copy.text("STARBUCKS STORE 123");
    // The text was read through the copy, yet the entry shows up in the original: copying a
    // matcher hands on the same memo and does not start a second one.
    EXPECT_EQ(original.memo().texts.size(), 1u);
    // Comparing addresses proves that the stored entry is returned and not computed again.
    EXPECT_EQ(&original.text("STARBUCKS STORE 123"), &read);
}

TEST(MatcherSetup, WholeLedgerForm) {
    Ledger ledger = Ledger::starter();
    Rule early = makeRule(1, "Early", TextMatch::contains, "SHOP");
    early.createdAt = Fixtures::now(0);
    Rule late = makeRule(2, "Late", TextMatch::contains, "SHOP");
    late.createdAt = Fixtures::now(60);
    Rule placed = makeRule(3, "Placed", TextMatch::contains, "SHOP");
    placed.createdAt = Fixtures::now(120);
    // Handed over in an order that fits neither the creation times nor the settings, so the
    // expected order has to come from sorting.
    ledger.rules.assign({late, early, placed});
    ledger.updateSettings([](LedgerSettings& settings) {
        // Rules named in ruleOrder come first and the others follow by creation time. Placed is
        // the newest, at 120 against 0 and 60, and would be last if time alone counted.
        settings.ruleOrder = {id(3)};
        settings.disabledBuiltInRules = {"payroll"};
    });
    ledger.people.assign({Fixtures::person(id(7), "Maria", {"Maria Lopez"})});

    const Matcher matcher(ledger, MerchantDirectory::shared());
    ASSERT_EQ(matcher.compiledRules().size(), 3u);
    EXPECT_EQ(matcher.compiledRules()[0].rule.name, "Placed");
    EXPECT_EQ(matcher.compiledRules()[1].rule.name, "Early");
    EXPECT_EQ(matcher.compiledRules()[2].rule.name, "Late");
    EXPECT_EQ(matcher.disabledBuiltIns(), std::set<std::string>{"payroll"});
    EXPECT_EQ(matcher.household().size(), 1u);
    EXPECT_EQ(matcher.categoriesByID().size(), ledger.categories.size());
}

// --- Filing order -----------------------------------------------------------

// One household in which every source has something to say.
class MatcherFiling : public testing::Test {
protected:
    static constexpr std::uint64_t kMaple = 30;
    static constexpr std::uint64_t kCorner = 31;
    static constexpr std::uint64_t kGym = 32;
    static constexpr std::uint64_t kMarket = 33;

    // makeRules(), makeMerchants() and makeFilings() look up category ids in categories_, so that
    // member has to be filled before matcher_ is built. The built-in rule "rewards" is switched
    // off here, and a case below checks that its text is then left unfiled.
    MatcherFiling()
        : categories_(defaultCategories()), matcher_(makeRules(), makeMerchants(), categories_, accounts(),
                                                     makePeople(), {"rewards"}, makeFilings(),
                                                     MerchantDirectory::shared()) {}

    std::optional<UUID> category(std::string_view name) const { return categoryID(categories_, name); }

    std::vector<Merchant> makeMerchants() const {
        // Gym Co and Neighborhood Market have no keys, so they are found by name alone, from a
        // rule's merchant or the bank's merchant name. Corner Shop has a key but neither kind nor
        // category, which lets it be recognized without filing anything.
        Merchant gym = Fixtures::merchant(id(kGym), "Gym Co", {}, category("Health"));
        return {
            Fixtures::merchant(id(kMaple), "Maple Street Deli", {"MAPLE STREET DELI"}, category("Dining")),
            Fixtures::merchant(id(kCorner), "Corner Shop", {"CORNER SHOP"}),
            gym,
            Fixtures::merchant(id(kMarket), "Neighborhood Market", {}, category("Groceries")),
        };
    }

    std::vector<Rule> makeRules() const {
        // Disabled but listed first: were it not dropped, it would take every Starbucks case away
        // from the directory.
        Rule disabled = makeRule(100, "Never", TextMatch::contains, "STARBUCKS");
        disabled.isEnabled = false;
        // Its pattern contains Maple Street Deli's learned key, so two merchants claim the same
        // text. With kind and category unset, the rule just names the merchant, and Gym Co's
        // defaults do the filing.
        Rule override = makeRule(101, "Express", TextMatch::contains, "MAPLE STREET DELI EXPRESS");
        override.kind.reset();
        override.merchantName = "Gym Co";
        Rule lunch = makeRule(102, "Lunch", TextMatch::contains, "LUNCH SPOT");
        lunch.merchantName = "Maple Street Deli";
        lunch.categoryID = category("Dining");
        Rule tag = makeRule(103, "Tag deli", TextMatch::startsWith, "DELI TAG");
        tag.kind.reset();
        // The blanks around the name are there to be trimmed; the result must read "Tag Deli".
        tag.merchantName = "  Tag Deli\t";
        Rule gym = makeRule(104, "Gym", TextMatch::exact, "GYM CO MEMBERSHIP");
        gym.kind.reset();
        // Written in lower case to show that a rule finds its merchant by name whatever the case.
        gym.merchantName = "gym co";
        Rule stale = makeRule(105, "Old category", TextMatch::regex, "^stale");
        stale.kind.reset();
        // With the kind reset and a category that no longer exists, the rule matches but decides
        // nothing, so later sources are still asked.
        stale.categoryID = kDeletedCategory;
        Rule vault = makeRule(106, "Savings move", TextMatch::contains, "MOVE TO VAULT");
        vault.kind = TransactionKind::transfer;
        // A transfer has no category, so this one must be dropped from the result although the
        // rule sets it.
        vault.categoryID = category("Dining");
        Rule rebate = makeRule(107, "Rebate", TextMatch::contains, "REBATE");
        rebate.kind = TransactionKind::income;
        rebate.categoryID = category("Salary");
        Rule puzzle = makeRule(108, "Puzzle", TextMatch::contains, "PUZZLE SHOP");
        // A rule can match and say "unknown": it ends the search in its own name but leaves the
        // transaction waiting for review.
        puzzle.kind = TransactionKind::unknown;
        return {disabled, override, lunch, tag, gym, stale, vault, rebate, puzzle};
    }

    static std::vector<Person> makePeople() {
        return {Fixtures::person(id(1), "Maria", {"Maria Lopez", "Al"}), Fixtures::person(id(2), "Jo", {"J Doe"})};
    }

    std::vector<AIFiling> makeFilings() const {
        AIFiling bakery = Fixtures::aiFiling("CRUMB BAKERY", TransactionKind::expense, category("Dining"));
        bakery.merchantName = "Crumb Bakery";
        bakery.reason = "Looks like a bakery";
        AIFiling mystery = Fixtures::aiFiling("MYSTERY", TransactionKind::unknown);
        mystery.reason = "Unclear";
        AIFiling deleted = Fixtures::aiFiling("OLD CAT SHOP", TransactionKind::expense, kDeletedCategory);
        // An empty merchant name counts as none, so the filing sets a kind without naming a
        // merchant.
        deleted.merchantName = "";
        deleted.reason = "Old";
        AIFiling rejected = Fixtures::aiFiling("REJECTED PLACE", TransactionKind::expense, category("Dining"), true);
        rejected.reason = "No";
        return {bakery, mystery, deleted, rejected};
    }

    // Must stay declared above matcher_. Members are initialized in the order of declaration, and
    // building the matcher reads this one.
    std::vector<LedgerCategory> categories_;
    Matcher matcher_;
};

TEST_F(MatcherFiling, EachSourceWinsWhereItShould) {
    // Two things are checked apart: which source decides the filing and which one names the
    // merchant. For "gym co   membership" the rule names Gym Co while the kind and the category
    // come from what was learned, so the method is learned and not userRule.
    struct Expected {
        TransactionKind kind;
        const char* category;  // null: none
        std::optional<std::uint64_t> merchant;
        const char* newMerchant;  // null: none
        MatchMethod method;
        // Follows the kind, not the source. A rule or model filing of kind unknown keeps its own
        // method but stays unresolved, while an expense whose category is gone still counts as
        // automatic.
        ReviewState review;
        // The merchant sentence is added when the evidence so far does not already hold the name
        // as spelled. "Learned: you filed Gym Co this way before." is followed by it for a rule
        // that says "gym co", but not for one that says "Gym Co".
        const char* evidence;
    };
    using K = TransactionKind;
    using M = MatchMethod;
    using R = ReviewState;
    const struct {
        const char* name;
        const char* raw;
        // The sign matters beyond the rules' directions: the same Starbucks text is a plain
        // expense at -550 and gets the refund sentence at 550. An income rule on money out adds no
        // such sentence.
        Cents amount;
        Expected expected;
        // The payroll text is filed on checking but neither on the card nor on an account the
        // matcher does not know, so a built-in rule that needs an account type refuses when there
        // is none to check.
        UUID account = kChecking;
        // Read in two ways: the directory can recognize the text, as with "starbucks  coffee", or
        // it serves as the merchant's name. The name is trimmed at both ends, including line
        // breaks, but kept as it is inside, and one made up of blanks is no name. A transfer
        // between the user's accounts drops it, since Big Bank is not a merchant there.
        std::optional<std::string> bankMerchant = std::nullopt;
    } kCases[] = {
        {"rule with merchant and category", "LUNCH SPOT 123", -1200,
         {K::expense, "Dining", kMaple, nullptr, M::userRule, R::automatic,
          "Your rule “Lunch”. Merchant Maple Street Deli from your rule “Lunch”."}},
        {"rule with only a new merchant", "DELI TAG 55", -500,
         {K::unknown, nullptr, std::nullopt, "Tag Deli", M::none, R::unresolved,
          "Merchant Tag Deli from your rule “Tag deli”; no category yet."}},
        {"rule's merchant gives its defaults", "gym co   membership", -3000,
         {K::expense, "Health", kGym, nullptr, M::learned, R::automatic,
          "Learned: you filed Gym Co this way before. Merchant gym co from your rule “Gym”."}},
        {"rule's merchant outranks the learned one", "MAPLE STREET DELI EXPRESS 1", -800,
         {K::expense, "Health", kGym, nullptr, M::learned, R::automatic,
          "Learned: you filed Gym Co this way before."}},
        {"rule category gone and no kind: undecided", "STALE STARBUCKS 99", -400,
         {K::unknown, nullptr, std::nullopt, "Starbucks", M::none, R::unresolved,
          "Merchant Starbucks from built-in merchant list; no category yet."}},
        {"rule transfer drops its category", "MOVE TO VAULT", -10000,
         {K::transfer, nullptr, std::nullopt, nullptr, M::userRule, R::automatic, "Your rule “Savings move”."}},
        {"income on money out has no refund note", "REBATE CENTER", -100,
         {K::income, "Salary", std::nullopt, nullptr, M::userRule, R::automatic, "Your rule “Rebate”."}},
        {"household money out", "ZELLE TO MARIA LOPEZ ON 03/05", -5000,
         {K::transfer, nullptr, std::nullopt, "Maria", M::builtInRule, R::automatic,
          "Money to or from Maria (your household)."}},
        {"household money in", "ZELLE FROM J DOE", 5000,
         {K::transfer, nullptr, std::nullopt, "Jo", M::builtInRule, R::automatic,
          "Money to or from Jo (your household)."}},
        {"a two-letter bank name is no phrase", "ZELLE FROM AL", 5000,
         {K::unknown, nullptr, std::nullopt, nullptr, M::none, R::unresolved, "No rule or known merchant matched."}},
        {"learned merchant with a category", "MAPLE STREET DELI #0425 OAKLAND CA", -1500,
         {K::expense, "Dining", kMaple, nullptr, M::learned, R::automatic,
          "Learned: you filed Maple Street Deli this way before."}},
        {"learned merchant without defaults", "CORNER SHOP 77", -300,
         {K::unknown, nullptr, kCorner, nullptr, M::none, R::unresolved,
          "Merchant Corner Shop from learned from you; no category yet."}},
        {"built-in rule", "ACME CORP PAYROLL PPD ID: 99", 250000,
         {K::income, "Salary", std::nullopt, nullptr, M::builtInRule, R::automatic, "Built-in rule: paycheck."}},
        {"built-in rule refuses the account type", "ACME CORP PAYROLL PPD ID: 99", 250000,
         {K::unknown, nullptr, std::nullopt, nullptr, M::none, R::unresolved, "No rule or known merchant matched."},
         kCard},
        {"built-in rule without an account", "ACME CORP PAYROLL PPD ID: 99", 250000,
         {K::unknown, nullptr, std::nullopt, nullptr, M::none, R::unresolved, "No rule or known merchant matched."},
         kMissingAccount},
        {"switched-off built-in rule", "CASH BACK REDEMPTION", 500,
         {K::unknown, nullptr, std::nullopt, nullptr, M::none, R::unresolved, "No rule or known merchant matched."},
         kCard},
        {"directory", "STARBUCKS STORE 12345 SEATTLE WA", -550,
         {K::expense, "Dining", std::nullopt, "Starbucks", M::directory, R::automatic,
          "Built-in merchant list: Starbucks."}},
        {"directory on money in is a refund", "STARBUCKS STORE 12345 SEATTLE WA", 550,
         {K::expense, "Dining", std::nullopt, "Starbucks", M::directory, R::automatic,
          "Built-in merchant list: Starbucks. Money in, so it counts as a refund."}},
        {"directory through the bank's merchant text", "POS 4471 ZX", -550,
         {K::expense, "Dining", std::nullopt, "Starbucks", M::directory, R::automatic,
          "Built-in merchant list: Starbucks."},
         kChecking, "starbucks  coffee"},
        {"model filing", "CRUMB BAKERY 3321 BERKELEY CA", -700,
         {K::expense, "Dining", std::nullopt, "Crumb Bakery", M::ai, R::automatic,
          "Filed by On-Device AI: Looks like a bakery. Merchant Crumb Bakery from On-Device AI."}},
        {"model filing of kind unknown waits in Review", "MYSTERY", -700,
         {K::unknown, nullptr, std::nullopt, nullptr, M::ai, R::unresolved, "Filed by On-Device AI: Unclear."}},
        {"rule of kind unknown waits in Review", "PUZZLE SHOP 12", -700,
         {K::unknown, nullptr, std::nullopt, nullptr, M::userRule, R::unresolved, "Your rule “Puzzle”."}},
        {"model filing whose category is gone", "OLD CAT SHOP", -700,
         {K::expense, nullptr, std::nullopt, nullptr, M::ai, R::automatic, "Filed by On-Device AI: Old."}},
        {"rejected model filing", "REJECTED PLACE", -700,
         {K::unknown, nullptr, std::nullopt, nullptr, M::none, R::unresolved, "No rule or known merchant matched."}},
        {"bank's merchant name, trimmed", "POS 9911 QQ", -900,
         {K::unknown, nullptr, std::nullopt, "Corner Market", M::none, R::unresolved,
          "Merchant Corner Market from bank's merchant name; no category yet."},
         kChecking, " Corner Market\t"},
        {"bank's merchant name of blanks is no merchant", "POS 9911 QQ", -900,
         {K::unknown, nullptr, std::nullopt, nullptr, M::none, R::unresolved, "No rule or known merchant matched."},
         kChecking, " \t  "},
        {"bank's merchant name of a line break is no merchant", "POS 9911 QQ", -900,
         {K::unknown, nullptr, std::nullopt, nullptr, M::none, R::unresolved, "No rule or known merchant matched."},
         kChecking, "\r\n"},
        {"bank's merchant name keeps inner line breaks", "POS 9911 QQ", -900,
         {K::unknown, nullptr, std::nullopt, "Corner\nMarket", M::none, R::unresolved,
          "Merchant Corner\nMarket from bank's merchant name; no category yet."},
         kChecking, "\tCorner\nMarket "},
        {"bank's merchant name gives a learned merchant's defaults", "POS 5512 QQ", -900,
         {K::expense, "Groceries", kMarket, nullptr, M::learned, R::automatic,
          "Learned: you filed Neighborhood Market this way before. Merchant neighborhood market from bank's "
          "merchant name."},
         kChecking, "neighborhood market"},
        {"transfer keeps no bank merchant name", "ONLINE TRANSFER TO SAV 1234", -10000,
         {K::transfer, nullptr, std::nullopt, nullptr, M::builtInRule, R::automatic,
          "Built-in rule: transfer between your accounts."},
         kChecking, "Big Bank"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerTransaction t = tx(c.raw, c.amount, c.account);
        t.bankMerchant = c.bankMerchant;
        const MatchResult result = matcher_.match(t);
        EXPECT_EQ(result.kind, c.expected.kind);
        // Categories are written by name in the table and looked up here, so a misspelled one is
        // reported as a failure by categoryID().
        EXPECT_EQ(result.categoryID, c.expected.category ? category(c.expected.category) : std::nullopt);
        EXPECT_EQ(result.merchantID, c.expected.merchant ? std::optional<UUID>(id(*c.expected.merchant)) : std::nullopt);
        EXPECT_EQ(result.newMerchantName,
                  c.expected.newMerchant ? std::optional<std::string>(c.expected.newMerchant) : std::nullopt);
        EXPECT_EQ(result.method, c.expected.method);
        EXPECT_EQ(result.review, c.expected.review);
        EXPECT_EQ(result.evidence, c.expected.evidence);
        // None of these rows may end in a suggestion. The unresolved ones use texts that are not
        // close to any known merchant and carry no bank category.
        EXPECT_EQ(result.suggestion, std::nullopt);
    }
}

// The copies differ from the posted transaction in status or removal marks alone, and the whole
// result is compared. Leaving out pending or removed transactions is therefore up to the caller.
TEST_F(MatcherFiling, StatusAndRemovalPlayNoPart) {
    const LedgerTransaction posted = tx("STARBUCKS STORE 12345 SEATTLE WA", -550);
    LedgerTransaction pending = posted;
    pending.status = TransactionStatus::pending;
    LedgerTransaction removed = posted;
    removed.voided = true;
    removed.supersededBy = id(77);
    EXPECT_EQ(matcher_.match(pending), matcher_.match(posted));
    EXPECT_EQ(matcher_.match(removed), matcher_.match(posted));
}

// The memo remembers answers per bank text, some of them per amount sign and
// account type: a warm matcher must answer exactly what a fresh one does.
TEST_F(MatcherFiling, MemoAnswersLikeAFreshMatcher) {
    // Rows with the same text sit together and differ in sign or account. An answer remembered for
    // "PAYMENT THANK YOU" on the card at 5000 must not be handed to checking or to -5000, and the
    // zero amount covers the case that is neither in nor out.
    const struct {
        const char* raw;
        Cents amount;
        UUID account;
    } kTransactions[] = {
        {"PAYMENT THANK YOU", 5000, kCard},           {"PAYMENT THANK YOU", 5000, kChecking},
        {"PAYMENT THANK YOU", -5000, kCard},          {"ONLINE TRANSFER TO SAV 1", 0, kChecking},
        {"ACME CORP PAYROLL", 250000, kSavings},      {"ACME CORP PAYROLL", 250000, kMissingAccount},
        {"ACME CORP PAYROLL", -250000, kSavings},     {"LUNCH SPOT 123", -1200, kCard},
        {"LUNCH SPOT 123", 1200, kCard},              {"STARBUCKS STORE 12345 SEATTLE WA", 550, kCard},
        {"MAPLE STREET DELI #0425 OAKLAND CA", -1, kChecking}, {"ZELLE TO MARIA LOPEZ", 1, kChecking},
        {"CRUMB BAKERY 3321 BERKELEY CA", -700, kCard}, {"STARBUCKZ", -100, kCard},
    };
    const Matcher warm(makeRules(), makeMerchants(), categories_, accounts(), makePeople(), {"rewards"},
                       makeFilings(), MerchantDirectory::shared());
    // The first round already catches answers leaking from one row to the next, as the rows share
    // texts. In the second, every text has been seen before and the answers come from a filled
    // memo.
    for (int round = 0; round < 2; ++round) {
        for (const auto& item : kTransactions) {
            SCOPED_TRACE(item.raw);
            const LedgerTransaction t = tx(item.raw, item.amount, item.account);
            // Built anew for each row and with the same arguments as the warm one, so its memo is
            // empty and any difference has to come from what the warm matcher remembered.
            const Matcher fresh(makeRules(), makeMerchants(), categories_, accounts(), makePeople(), {"rewards"},
                                makeFilings(), MerchantDirectory::shared());
            EXPECT_EQ(warm.match(t), fresh.match(t));
        }
    }
}

}  // namespace
}  // namespace mossbridge
