/*
 * Checks how RuleSuggester turns repeated hand filings into rule suggestions, and what
 * RuleSuggestion::makeRule builds from one. Confirmed manual transactions are grouped by merchant,
 * kind and category; a group's shared leading words become a pattern, which is dropped when too
 * short or already taken care of. What remains is measured against the ledger's active texts for
 * reach and conflicts, then sorted. The suggester tests build transactions, put them in a ledger
 * through ledgerWith() and compare patterns, ids and counts. The makeRule tests need no ledger:
 * they fill a suggestion by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LedgerFixtures.h"
#include "Review/ReviewAndRules.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

const UUID kChecking = id(10);
const UUID kDining = id(20);
const UUID kGroceries = id(21);
const UUID kSalary = id(22);
// Not part of ledgerWith()'s fixed content, so a test can refer to this merchant with or without
// the ledger holding it.
const UUID kMapleDeli = id(30);

std::vector<UUID> ids(std::initializer_list<std::uint64_t> numbers) {
    std::vector<UUID> out;
    for (std::uint64_t n : numbers) out.push_back(id(n));
    return out;
}

// A transaction filed by hand and confirmed (unless told otherwise) under Dining as spending.
LedgerTransaction handFiled(std::uint64_t n, std::string text, std::optional<UUID> categoryID = kDining,
                            TransactionKind kind = TransactionKind::expense) {
    // The remainder keeps dates within 20 days from 1 February: 101 gives 2 February, 119 gives 20
    // February, and 120 wraps back to the 1st. Dates rise with the number only inside such a
    // block.
    LedgerTransaction t = Fixtures::transaction(id(n), kChecking, day(2025, 2, 1).addingDays(static_cast<int>(n % 20)),
                                                -1250, std::move(text));
    t.kind = kind;
    t.categoryID = categoryID;
    // Manual and confirmed together are what these tests treat as a filing by hand; the case that
    // sets the state back to automatic leaves a group of one.
    t.method = MatchMethod::manual;
    t.review = ReviewState::confirmed;
    return t;
}

Ledger ledgerWith(const std::vector<LedgerTransaction>& transactions, const std::vector<Rule>& rules = {},
                  const std::vector<Merchant>& merchants = {}) {
    // Sets no rule order, which is enough here because no test passes more than one rule.
    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::account(kChecking, "Checking"))
        .add(Fixtures::category(kDining, "Dining"))
        .add(Fixtures::category(kGroceries, "Groceries"))
        .add(Fixtures::category(kSalary, "Salary", CategoryGroup::income));
    for (const Merchant& merchant : merchants) builder.add(merchant);
    for (const Rule& rule : rules) builder.add(rule);
    for (const LedgerTransaction& t : transactions) builder.add(t);
    return builder.build();
}

std::vector<std::string> patternsOf(const std::vector<RuleSuggestion>& suggestions) {
    std::vector<std::string> patterns;
    for (const RuleSuggestion& suggestion : suggestions) patterns.push_back(suggestion.pattern);
    return patterns;
}

// Files under Groceries unless told otherwise, against handFiled()'s Dining, so by default it
// disagrees with the examples. The id is fixed at 50, so use it once per ledger.
Rule existingRule(std::string pattern, TextMatch match, bool enabled, std::optional<UUID> categoryID = kGroceries) {
    Rule rule = Fixtures::rule(id(50), Fixtures::now(), categoryID);
    rule.name = "Existing";
    rule.pattern = std::move(pattern);
    rule.match = match;
    rule.isEnabled = enabled;
    return rule;
}

// --- Which hand filings yield a pattern ---

TEST(RuleSuggestionsPatterns, FromRepeatedHandFilings) {
    // Start of a suggestion's id: merchant, kind and category, with a dash for no merchant. The
    // loop below expects it on each suggestion, so a case that yields one under another category,
    // kind or merchant would need its own prefix.
    const std::string dining = "-|expense|" + kDining.text();
    const struct {
        const char* name;
        // POS PURCHASE does not count in the comparison, or the second case would share no first
        // word. The bakery texts share BLUE HERON BAKERY #12, and the reference is cut from the
        // end. ACME 12 and ACME 15 leave just ACME, which is under the minimum length; MAPLE DELI
        // and OAK DELI share a word, but not the first.
        std::vector<LedgerTransaction> transactions;
        // An existing rule blocks a suggestion in two ways. It may already file the examples as
        // they stand: the exact rule for 0042 covers 101, which leaves one uncovered example, too
        // few for a habit. Or it may already hold the suggested pattern, compared without regard
        // to case, repeated spaces, match type or being switched off. A rule for MAPLE STREET
        // filing under Groceries does neither, so the suggestion stays.
        std::vector<Rule> rules;
        // The key MAPLE STREET DELI with Dining as default reaches the same filing as the
        // examples, so none is left uncovered.
        std::vector<Merchant> merchants;
        std::vector<std::string> patterns;
    } kCases[] = {
        {"trailing store number is dropped",
         {handFiled(101, "MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0042")}, {}, {},
         {"MAPLE STREET DELI"}},
        {"the lead ends where the texts part",
         {handFiled(101, "POS PURCHASE MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0107"),
          handFiled(103, "MAPLE STREET DELI 0042 SEATTLE")},
         {}, {}, {"MAPLE STREET DELI"}},
        {"a trailing reference token is dropped",
         {handFiled(101, "BLUE HERON BAKERY #12 SEATTLE"), handFiled(102, "BLUE HERON BAKERY #12 TACOMA")}, {}, {},
         {"BLUE HERON BAKERY"}},
        {"four letters are too few", {handFiled(101, "ACME 12"), handFiled(102, "ACME 15")}, {}, {}, {}},
        {"no first word in common", {handFiled(101, "MAPLE DELI"), handFiled(102, "OAK DELI")}, {}, {}, {}},
        {"one hand filing is not a habit", {handFiled(101, "MAPLE STREET DELI 0042")}, {}, {}, {}},
        {"unconfirmed filings are not hand filings",
         [] {
             // Built in a lambda because one member has to be altered after handFiled() makes it;
             // with b out, the group is down to one.
             LedgerTransaction a = handFiled(101, "MAPLE STREET DELI 0042");
             LedgerTransaction b = handFiled(102, "MAPLE STREET DELI 0043");
             b.review = ReviewState::automatic;
             return std::vector<LedgerTransaction>{a, b};
         }(),
         {}, {}, {}},
        {"removed filings are not hand filings",
         [] {
             LedgerTransaction a = handFiled(101, "MAPLE STREET DELI 0042");
             LedgerTransaction b = handFiled(102, "MAPLE STREET DELI 0043");
             b.voided = true;
             return std::vector<LedgerTransaction>{a, b};
         }(),
         {}, {}, {}},
        {"filed under different categories: two groups of one",
         {handFiled(101, "MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0043", kGroceries)}, {}, {}, {}},
        {"a rule already files all but one member",
         {handFiled(101, "MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0043")},
         {existingRule("MAPLE STREET DELI 0042", TextMatch::exact, true, kDining)}, {}, {}},
        {"a learned merchant already files them",
         {handFiled(101, "MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0043")}, {},
         {Fixtures::merchant(kMapleDeli, "Maple Deli", {"MAPLE STREET DELI"}, kDining)}, {}},
        {"a switched-off pattern rule holds the pattern already",
         {handFiled(101, "MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0043")},
         {existingRule("maple  street deli", TextMatch::regex, false)}, {}, {}},
        {"a rule filing elsewhere still leaves its pattern's examples uncovered",
         {handFiled(101, "MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0043")},
         {existingRule("MAPLE STREET", TextMatch::contains, true)}, {}, {"MAPLE STREET DELI"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto suggestions = RuleSuggester::suggestions(ledgerWith(c.transactions, c.rules, c.merchants));
        EXPECT_EQ(patternsOf(suggestions), c.patterns);
        for (const RuleSuggestion& suggestion : suggestions) {
            EXPECT_EQ(suggestion.id, dining + "|" + suggestion.pattern);
        }
    }
}

TEST(RuleSuggestionsPatterns, TheSuggestionCarriesTheGroupsFiling) {
    // Added in falling order of both id and date, so exampleIDs coming back as 9, A, B shows that
    // they do not simply follow the order of insertion.
    const std::vector<LedgerTransaction> transactions = {
        handFiled(0xB, "MAPLE STREET DELI 0042"),
        handFiled(0xA, "MAPLE STREET DELI 0107"),
        handFiled(0x9, "MAPLE STREET DELI 0042"),
    };
    const auto suggestions = RuleSuggester::suggestions(ledgerWith(transactions));
    ASSERT_EQ(suggestions.size(), 1u);
    const RuleSuggestion& s = suggestions[0];
    EXPECT_EQ(s.id, "-|expense|" + kDining.text() + "|MAPLE STREET DELI");
    EXPECT_EQ(s.kind, TransactionKind::expense);
    EXPECT_EQ(s.categoryID, kDining);
    EXPECT_EQ(s.merchantName, std::nullopt);
    EXPECT_EQ(s.exampleIDs, ids({0x9, 0xA, 0xB}));
    EXPECT_EQ(s.matchCount, 3);
    EXPECT_TRUE(s.conflictIDs.empty());
}

TEST(RuleSuggestionsPatterns, MerchantNameOnlyWhenTheLedgerHoldsTheMerchant) {
    // Both rounds expect the merchant's id inside the suggestion's id, since grouping goes by the
    // id stored on the transactions. The name needs the merchant itself, so it is missing when the
    // ledger does not hold it.
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "merchant held" : "merchant gone");
        LedgerTransaction a = handFiled(101, "MAPLE STREET DELI 0042");
        LedgerTransaction b = handFiled(102, "MAPLE STREET DELI 0043");
        a.merchantID = kMapleDeli;
        b.merchantID = kMapleDeli;
        // The merchant has no keys and no defaults, so it files nothing by itself.
        const std::vector<Merchant> merchants = {Fixtures::merchant(kMapleDeli, "Maple Deli")};
        const auto suggestions =
            RuleSuggester::suggestions(ledgerWith({a, b}, {}, held ? merchants : std::vector<Merchant>{}));
        ASSERT_EQ(suggestions.size(), 1u);
        EXPECT_EQ(suggestions[0].id, kMapleDeli.text() + "|expense|" + kDining.text() + "|MAPLE STREET DELI");
        EXPECT_EQ(suggestions[0].merchantName, held ? std::optional<std::string>("Maple Deli") : std::nullopt);
    }
}

// --- Reach and conflicts ---

TEST(RuleSuggestionsReach, CountsEveryActiveTextHoldingThePatternAndListsConfirmedConflicts) {
    LedgerTransaction pending = Fixtures::transaction(id(110), kChecking, day(2025, 3, 1), -900, "MAPLE STREET DELI 9");
    pending.status = TransactionStatus::pending;
    // Inside a longer word, and confirmed as income: a conflict.
    LedgerTransaction refund = Fixtures::transaction(id(111), kChecking, day(2025, 3, 2), 900,
                                                     "REFUND MAPLE STREET DELICATESSEN");
    refund.kind = TransactionKind::income;
    refund.categoryID = kSalary;
    // Conflicts go by the confirmed state, not by how the filing was made: this one is learned,
    // not manual, and still listed.
    refund.method = MatchMethod::learned;
    refund.review = ReviewState::confirmed;
    // Filed otherwise but not confirmed: counted, no conflict.
    LedgerTransaction automatic = Fixtures::transaction(id(112), kChecking, day(2025, 3, 3), -900,
                                                        "xmaple street deli");
    automatic.kind = TransactionKind::expense;
    automatic.categoryID = kGroceries;
    automatic.review = ReviewState::automatic;
    // Confirmed under the same filing: counted, no conflict.
    LedgerTransaction agreeing = Fixtures::transaction(id(113), kChecking, day(2025, 3, 4), -900,
                                                       "MAPLE STREET DELI 0001");
    agreeing.kind = TransactionKind::expense;
    agreeing.categoryID = kDining;
    agreeing.method = MatchMethod::userRule;
    agreeing.review = ReviewState::confirmed;
    // Confirmed spending with no category: the category differs.
    LedgerTransaction uncategorised = agreeing;
    // Copied after agreeing is fully set, so the missing category is the only difference in
    // filing.
    uncategorised.id = id(114);
    uncategorised.categoryID.reset();
    LedgerTransaction removed = Fixtures::transaction(id(115), kChecking, day(2025, 3, 5), -900, "MAPLE STREET DELI");
    removed.voided = true;
    LedgerTransaction superseded = removed;
    superseded.id = id(116);
    // Undoes the voided flag copied from removed, so that being superseded is the sole reason to
    // leave it out.
    superseded.voided = false;
    superseded.supersededBy = id(110);
    LedgerTransaction elsewhere = Fixtures::transaction(id(117), kChecking, day(2025, 3, 6), -900, "MAPLE ST DELI");

    const Ledger ledger =
        ledgerWith({handFiled(101, "MAPLE STREET DELI 0042"), handFiled(102, "MAPLE STREET DELI 0043"), pending, refund,
                    automatic, agreeing, uncategorised, removed, superseded, elsewhere});
    const auto suggestions = RuleSuggester::suggestions(ledger);
    ASSERT_EQ(suggestions.size(), 1u);
    // The text test looks for a substring and ignores case: DELICATESSEN holds DELI, and xmaple
    // street deli holds the pattern after its first letter. 115 is voided, 116 superseded, and 117
    // says ST instead of STREET.
    EXPECT_EQ(suggestions[0].matchCount, 7);  // 101, 102, 110, 111, 112, 113, 114
    EXPECT_EQ(suggestions[0].conflictIDs, ids({111, 114}));
}

TEST(RuleSuggestionsReach, GroupsSharingAPatternYieldOneSuggestionEach) {
    // The four texts yield the same pattern, but the category splits them into two groups of two,
    // each enough for a suggestion.
    const Ledger ledger = ledgerWith({
        handFiled(101, "MAPLE STREET DELI 0042"),
        handFiled(102, "MAPLE STREET DELI 0043"),
        handFiled(103, "MAPLE STREET DELI 0044", kGroceries),
        handFiled(104, "MAPLE STREET DELI 0045", kGroceries),
    });
    const auto suggestions = RuleSuggester::suggestions(ledger);
    ASSERT_EQ(suggestions.size(), 2u);
    // Same count of examples and same pattern: the ids keep the order fixed.
    EXPECT_EQ(suggestions[0].id, "-|expense|" + kDining.text() + "|MAPLE STREET DELI");
    EXPECT_EQ(suggestions[1].id, "-|expense|" + kGroceries.text() + "|MAPLE STREET DELI");
    // Each group's confirmed filings contradict the other's suggestion.
    EXPECT_EQ(suggestions[0].conflictIDs, ids({103, 104}));
    EXPECT_EQ(suggestions[1].conflictIDs, ids({101, 102}));
    // Reach goes by text alone, so it takes in the other group's two filings as well.
    EXPECT_EQ(suggestions[0].matchCount, 4);
}

TEST(RuleSuggestionsOrder, MostExamplesFirstThenPatternText) {
    // Three examples put ZEBRA COFFEE first although its letters sort last. The other two tie at
    // two examples, and BLUE before MAPLE shows that pattern text is compared ahead of the id: by
    // id, -|expense| would precede -|income| and MAPLE would win.
    const Ledger ledger = ledgerWith({
        handFiled(101, "MAPLE STREET DELI 0042", kGroceries),
        handFiled(102, "MAPLE STREET DELI 0043", kGroceries),
        handFiled(103, "ZEBRA COFFEE 1", kDining),
        handFiled(104, "ZEBRA COFFEE 2", kDining),
        handFiled(105, "ZEBRA COFFEE 3", kDining),
        handFiled(106, "BLUE HERON BAKERY 7", kSalary, TransactionKind::income),
        handFiled(107, "BLUE HERON BAKERY 8", kSalary, TransactionKind::income),
    });
    EXPECT_EQ(patternsOf(RuleSuggester::suggestions(ledger)),
              (std::vector<std::string>{"ZEBRA COFFEE", "BLUE HERON BAKERY", "MAPLE STREET DELI"}));
}

TEST(RuleSuggestionsOrder, NoHandFilingsNoSuggestions) {
    EXPECT_TRUE(RuleSuggester::suggestions(Ledger{}).empty());
    EXPECT_TRUE(RuleSuggester::suggestions(Fixtures::householdLedger()).empty());
}

// --- The rule a suggestion makes ---

TEST(RuleSuggestionMakeRule, NameEndsInTheMerchantElseTheCategoryElseTheKind) {
    // The capitalised pattern comes before the arrow and the most specific outcome at hand after
    // it. makeRule takes the category's name as an argument, so the name works here even though
    // categoryID is left unset.
    const struct {
        const char* name;
        std::optional<std::string> merchantName;
        std::optional<std::string> categoryName;
        TransactionKind kind;
        const char* ruleName;
    } kCases[] = {
        {"merchant wins over category", "Maple Deli", "Dining", TransactionKind::expense,
         "Maple Street Deli → Maple Deli"},
        {"category without merchant", std::nullopt, "Dining", TransactionKind::expense, "Maple Street Deli → Dining"},
        {"spending", std::nullopt, std::nullopt, TransactionKind::expense, "Maple Street Deli → Spending"},
        {"income", std::nullopt, std::nullopt, TransactionKind::income, "Maple Street Deli → Income"},
        {"transfer", std::nullopt, std::nullopt, TransactionKind::transfer, "Maple Street Deli → Transfer"},
        {"unknown", std::nullopt, std::nullopt, TransactionKind::unknown, "Maple Street Deli → Needs review"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RuleSuggestion suggestion;
        suggestion.pattern = "MAPLE STREET DELI";
        suggestion.merchantName = c.merchantName;
        suggestion.kind = c.kind;
        EXPECT_EQ(suggestion.makeRule(c.categoryName, Fixtures::now()).name, c.ruleName);
    }
}

TEST(RuleSuggestionMakeRule, WordCapitalisation) {
    // A word starts after a space or a hyphen, so 7-ELEVEN becomes 7-Eleven. An apostrophe, a dot
    // or a digit does not start one: O'brien's, Amazon.com, 1st. Letters outside ASCII are handled
    // too: É is lowered at the end of CAFÉ and kept at the start of ÉCLAIR.
    const struct {
        const char* pattern;
        const char* capitalised;
    } kCases[] = {
        {"MAPLE STREET DELI", "Maple Street Deli"},
        {"MCDONALD'S", "Mcdonald's"},
        {"O'BRIEN'S PUB", "O'brien's Pub"},
        {"7-ELEVEN STORE", "7-Eleven Store"},
        {"1ST AVE DINER", "1st Ave Diner"},
        {"CAFÉ ÉCLAIR", "Café Éclair"},
        {"AMAZON.COM", "Amazon.com"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pattern);
        RuleSuggestion suggestion;
        suggestion.pattern = c.pattern;
        suggestion.kind = TransactionKind::expense;
        EXPECT_EQ(suggestion.makeRule("Dining", Fixtures::now()).name, std::string(c.capitalised) + " → Dining");
    }
}

TEST(RuleSuggestionMakeRule, FillsEveryFieldOfANewRule) {
    RuleSuggestion suggestion;
    suggestion.pattern = "MAPLE STREET DELI";
    suggestion.merchantName = "Maple Deli";
    suggestion.kind = TransactionKind::expense;
    suggestion.categoryID = kDining;

    // Fields not assigned here, such as the accounts and amount bounds, keep Rule's defaults, so
    // the expected rule is narrowed by its text alone. Dining is passed as the category name but
    // gives way to the merchant in the rule's name.
    Rule expected;
    expected.id = id(77);
    expected.name = "Maple Street Deli → Maple Deli";
    expected.isEnabled = true;
    expected.match = TextMatch::contains;
    expected.pattern = "MAPLE STREET DELI";
    expected.direction = AmountDirection::any;
    expected.merchantName = "Maple Deli";
    expected.kind = TransactionKind::expense;
    expected.categoryID = kDining;
    expected.createdAt = Fixtures::now(42);
    EXPECT_EQ(suggestion.makeRule("Dining", Fixtures::now(42), id(77)), expected);

    // Without an id, each rule gets a fresh one.
    EXPECT_NE(suggestion.makeRule("Dining", Fixtures::now()).id, suggestion.makeRule("Dining", Fixtures::now()).id);
}

}  // namespace
}  // namespace mossbridge
