/*
 * Checks the sentences RuleText writes for rules, built-in rules and merchants, and how RuleBounds
 * reads typed amounts. Rule summaries put the condition before an arrow and the outcome after it,
 * taking account and category names and the currency from the ledger that namesLedger() builds.
 * Bounds go the other way, from typed text to cents or an error. The expected summaries are
 * complete strings, so a change in wording, order or separators shows up as a failed case.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "LedgerFixtures.h"
#include "Matching/BuiltInKnowledge.h"
#include "Review/RuleText.h"

namespace mossbridge {
namespace {

using Fixtures::id;

// Accounts 11 and 12 differ in currency, which the currency cases need. Rules below point at ids
// 77 and 99 to stand for something the ledger lacks, so neither should be added here.
Ledger namesLedger() {
    return Fixtures::basicLedger()
        .add(Fixtures::account(id(11), "Visa", AccountType::creditCard))
        .add(Fixtures::account(id(12), "Euro card", AccountType::creditCard, {}, "EUR"))
        .add(Fixtures::category(id(22), "Salary", CategoryGroup::income))
        .build();
}

Rule baseRule(std::string pattern) {
    // No category is passed, so without further settings the summary ends in "nothing".
    Rule rule = Fixtures::rule(id(40), Fixtures::now());
    rule.pattern = std::move(pattern);
    return rule;
}

TEST(RuleTextTests, SummaryReadsConditionThenOutcome) {
    const Ledger ledger = namesLedger();
    struct Case {
        const char* name;
        Rule rule;
        std::string expected;
    };
    Rule carLoan = baseRule("AUTOLOAN PAYMENT");
    carLoan.merchantName = "Car loan";
    carLoan.kind = TransactionKind::transfer;

    Rule narrowed = baseRule("PAYMENT");
    narrowed.match = TextMatch::startsWith;
    narrowed.accountIDs = {id(10), id(11)};
    narrowed.direction = AmountDirection::moneyOut;
    // Amounts are in cents: 500 reads $5.00 and 200000 reads $2,000.00.
    narrowed.minimumAmount = 500;
    narrowed.maximumAmount = 200000;
    // Kind and category are both set, yet the summary names just Dining: a category found in the
    // ledger replaces the kind.
    narrowed.kind = TransactionKind::expense;
    narrowed.categoryID = id(20);

    Rule nothing = baseRule("PAYMENT");
    nothing.match = TextMatch::regex;

    Rule deletedCategory = baseRule("CORNER");
    deletedCategory.merchantName = "Corner Market";
    deletedCategory.kind = TransactionKind::expense;
    // The ledger has no category 99, so the summary falls back on the kind, Spending.
    deletedCategory.categoryID = id(99);

    Rule categoryWins = baseRule("ACME");
    categoryWins.kind = TransactionKind::income;
    categoryWins.categoryID = id(22);

    Rule emptyMerchant = baseRule("X");
    emptyMerchant.merchantName = "";
    // A bound of zero is still a bound: what counts is that it is set, not that it is nonzero.
    emptyMerchant.minimumAmount = 0;

    Rule missingAccount = baseRule("X");
    missingAccount.accountIDs = {id(77), id(11)};
    missingAccount.merchantName = "Shop";

    Rule euro = baseRule("CAFE");
    euro.accountIDs = {id(12)};
    euro.maximumAmount = 1250;

    const Case cases[] = {
        {"transfer-with-merchant", carLoan, "Text contains \u201CAUTOLOAN PAYMENT\u201D \u2192 Car loan \u00B7 Transfer"},
        {"every-condition",
         narrowed,
         "Text starts with \u201CPAYMENT\u201D in Checking, Visa, money out only, at least $5.00, at most "
         "$2,000.00 \u2192 Dining"},
        {"files-nothing", nothing, "Text matches pattern \u201CPAYMENT\u201D \u2192 nothing"},
        {"deleted-category-falls-back-to-kind", deletedCategory,
         "Text contains \u201CCORNER\u201D \u2192 Corner Market \u00B7 Spending"},
        {"category-beats-kind", categoryWins, "Text contains \u201CACME\u201D \u2192 Salary"},
        {"empty-merchant-is-none-zero-bound-shown", emptyMerchant,
         "Text contains \u201CX\u201D, at least $0.00 \u2192 nothing"},
        {"missing-account-gives-no-name", missingAccount, "Text contains \u201CX\u201D in Visa \u2192 Shop"},
        {"bounds-in-the-accounts-currency", euro,
         "Text contains \u201CCAFE\u201D in Euro card, at most EUR 12.50 \u2192 nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuleText::summary(c.rule, ledger), c.expected);
    }
}

TEST(RuleTextTests, BoundsFollowTheReportCurrencyWhenAccountsDisagree) {
    Ledger ledger = namesLedger();
    // CAD is the currency of none of the accounts used here, so seeing it shows that the report
    // currency was taken. USD with EUR falls back to CAD, while two USD accounts agree on USD.
    ledger.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "CAD"; });
    Rule rule = baseRule("X");
    rule.minimumAmount = 100;
    EXPECT_EQ(RuleText::summary(rule, ledger), "Text contains \u201CX\u201D, at least CAD 1.00 \u2192 nothing");
    rule.accountIDs = {id(10), id(12)};  // USD and EUR
    EXPECT_EQ(RuleText::currency(rule, ledger), "CAD");
    rule.accountIDs = {id(10), id(11)};  // both USD
    EXPECT_EQ(RuleText::currency(rule, ledger), "USD");
}

TEST(RuleTextTests, BuiltInSummaries) {
    // operator[] yields an empty string for a name that no built-in rule has, so a renamed rule
    // fails the comparison below.
    std::map<std::string, std::string> byName;
    for (const BuiltInRule& rule : BuiltInKnowledge::rules()) byName[rule.name] = RuleText::builtInSummary(rule);
    EXPECT_EQ(byName["Tax refund"], "Income: Refunds & Settlements \u00B7 money in only");
    EXPECT_EQ(byName["Paycheck"], "Income: Salary \u00B7 money in only \u00B7 checking, savings accounts");
    EXPECT_EQ(byName["Transfer between your accounts"], "Transfer");
    EXPECT_EQ(byName["Credit card payment received"], "Transfer \u00B7 money in only \u00B7 credit card accounts");
}

TEST(RuleTextTests, MerchantDetail) {
    const Ledger ledger = namesLedger();
    Merchant groceries = Fixtures::merchant(id(30), "Star", {"STAR", "STAR MKT"}, id(21));
    Merchant transfer = Fixtures::merchant(id(31), "Savings", {"SAVINGS"}, id(20));
    // The kind outranks the category: this merchant defaults to category 20, yet reads as always a
    // transfer.
    transfer.kind = TransactionKind::transfer;
    // With its category missing and no bank texts, both of those parts are left out and the count
    // stands alone.
    Merchant gone = Fixtures::merchant(id(32), "Old", {}, id(99));
    EXPECT_EQ(RuleText::merchantDetail(groceries, 3, ledger), "3 transactions \u00B7 always Groceries \u00B7 recognizes 2 bank texts");
    EXPECT_EQ(RuleText::merchantDetail(transfer, 1, ledger), "1 transaction \u00B7 always a transfer \u00B7 recognizes 1 bank text");
    EXPECT_EQ(RuleText::merchantDetail(gone, 0, ledger), "0 transactions");
}

TEST(RuleTextTests, BoundsAreReadOrRefusedWithASentence) {
    struct Case {
        const char* name;
        const char* minimum;
        const char* maximum;
        std::optional<Cents> expectedMinimum;
        std::optional<Cents> expectedMaximum;
        bool minimumRefused;
        bool maximumRefused;
    };
    // Blank input means no bound, not an error. -20 is read as 2000 cents, its size without the
    // sign. When both amounts are readable but the lower exceeds the upper, as with 50 and 20, the
    // error goes to the maximum while the minimum keeps 5000.
    const Case cases[] = {
        {"both-empty", "", "  ", std::nullopt, std::nullopt, false, false},
        {"plain-and-negative", "12.50", "-20", 1250, 2000, false, false},
        {"unreadable-lower", "abc", "20", std::nullopt, 2000, true, false},
        {"unreadable-upper", "", "12..5", std::nullopt, std::nullopt, false, true},
        {"lower-above-upper", "50", "20", 5000, 2000, false, true},
        {"equal-bounds", "$20.00", "20", 2000, 2000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleBounds bounds = RuleBounds::read(c.minimum, c.maximum);
        // The value on a refused side is left unchecked, so the 2000 listed as the maximum for 50
        // and 20 is not compared.
        if (!c.minimumRefused) {
            EXPECT_EQ(bounds.minimum, c.expectedMinimum);
        }
        if (!c.maximumRefused) {
            EXPECT_EQ(bounds.maximum, c.expectedMaximum);
        }
        EXPECT_EQ(bounds.minimumError.has_value(), c.minimumRefused);
        EXPECT_EQ(bounds.maximumError.has_value(), c.maximumRefused);
        EXPECT_EQ(bounds.isValid(), !c.minimumRefused && !c.maximumRefused);
    }
}

}  // namespace
}  // namespace mossbridge
