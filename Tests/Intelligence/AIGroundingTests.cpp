/*
 * Checks that text written by a model repeats only figures the program itself supplied. A report
 * comparison becomes numbered fact sentences; the figures, directions and counts in a reply are
 * then read and matched against those sentences or against lookup texts, and bullets that don't
 * match the facts they cite are dropped. The same reader parses both facts and replies, so wording
 * such as "rose by" or a signed percentage in brackets carries meaning and can't be changed on one
 * side alone. The last tests cover merchant guesses: what the model is told about a transaction,
 * with long numbers hidden, and which answers are accepted.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Intelligence/AIGrounding.h"
#include "Intelligence/SuggestionCheck.h"
#include "LedgerFixtures.h"
#include "Matching/MerchantText.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using Kind = Grounding::Number::Kind;

// MARK: - Report facts

Report report(DateSpan span, Cents income, Cents spending, std::string currency = "USD") {
    // Both periods carry ids 1 and 2, which the spending fact is expected to cite. Categories,
    // merchants and the review count stay at their defaults, so a plain report adds no facts
    // beyond the first three.
    Report r;
    r.filter.span = span;
    r.filter.currency = std::move(currency);
    r.income = income;
    r.spending = spending;
    r.includedIDs = {id(1), id(2)};
    return r;
}

// Amounts are in cents. The two incomes default to the same 5,000.00, so a test that varies the
// spending leaves the income unchanged.
ReportComparison comparison(Cents spending, Cents previousSpending, Cents income = 500'000,
                            Cents previousIncome = 500'000) {
    // Both spans are whole calendar months, which is what lets the facts say "March 2026" and
    // "February 2026".
    ReportComparison c;
    c.current = report(DateSpan(day(2026, 3, 1), day(2026, 3, 31)), income, spending);
    c.previous = report(DateSpan(day(2026, 2, 1), day(2026, 2, 28)), previousIncome, previousSpending);
    return c;
}

// The id is the text form of the category's UUID, the same text the category changes use, so a
// change can be traced to its line. The single transaction id is n + 100: category 20 cites
// transaction 120.
CategoryLine categoryLine(std::uint64_t n, std::string name, Cents amount, std::int64_t count) {
    CategoryLine line;
    line.id = id(n).text();
    line.categoryID = id(n);
    line.name = std::move(name);
    line.amount = amount;
    line.count = count;
    line.transactionIDs = {id(n + 100)};
    return line;
}

TEST(ReportFacts, FirstThreeFactsAlwaysComeWithTheirBrackets) {
    const struct {
        const char* name;
        Cents spending, previousSpending;
        const char* expected;
    } kCases[] = {
        {"a rise", 234'567, 210'000,
         "Spending in March 2026 was $2,345.67, compared with $2,100.00 in February 2026 (+11.7%)."},
        {"nothing before", 234'567, 0, "Spending in March 2026 was $2,345.67, compared with $0.00 in February 2026."},
        {"no change", 100'000, 100'000,
         "Spending in March 2026 was $1,000.00, compared with $1,000.00 in February 2026 (no change)."},
        {"a fall", 90'000, 100'000,
         "Spending in March 2026 was $900.00, compared with $1,000.00 in February 2026 (\u221210.0%)."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto facts = ReportFacts::build(comparison(c.spending, c.previousSpending), {}, {});
        ASSERT_EQ(facts.size(), 3u);
        EXPECT_EQ(facts[0].id, "F1");
        EXPECT_EQ(facts[0].text, c.expected);
        EXPECT_EQ(facts[0].transactionIDs, (std::vector<UUID>{id(1), id(2)}));
        // The income fact cites no transactions, although the report has some.
        EXPECT_TRUE(facts[1].transactionIDs.empty());
    }
}

// Savings are income less spending: 1,000.00 - 1,050.00 is -50.00, and against an income of
// 1,000.00 that is -5.0%. With no income the rate would divide by zero, so the sentence says why
// it is missing.
TEST(ReportFacts, SavingsWithAndWithoutIncome) {
    auto facts = ReportFacts::build(comparison(105'000, 0, 100'000), {}, {});
    EXPECT_EQ(facts[2].text, "Savings in March 2026 were \u2212$50.00, \u22125.0% of income.");
    facts = ReportFacts::build(comparison(105'000, 0, 0), {}, {});
    EXPECT_EQ(facts[2].text,
              "Savings in March 2026 were \u2212$1,050.00 (no income recorded, so no savings rate).");
}

// The currency comes from the report's filter. Other than dollars, which get a sign, this one is
// written as its code and a blank before the amount.
TEST(ReportFacts, AmountsAreWrittenInTheReportsCurrency) {
    ReportComparison c = comparison(1'000, 2'000);
    c.current.filter.currency = "EUR";
    c.previous.filter.currency = "EUR";
    const auto facts = ReportFacts::build(c, {}, {});
    EXPECT_EQ(facts[0].text,
              "Spending in March 2026 was EUR 10.00, compared with EUR 20.00 in February 2026 (\u221250.0%).");
}

// Fills every section at once to fix their order and to show that ids are handed out as facts are
// made, so that an entry without a fact leaves no hole in F1 to F14.
TEST(ReportFacts, CategoriesRisesFallsMerchantsRecurringUnusualAndReviewInOrderWithoutGaps) {
    ReportComparison c = comparison(100'000, 90'000);
    c.current.categories = {categoryLine(20, "Dining", 42'000, 1)};
    // Each entry gives the id, the name, the current amount and the previous one. Dining and Fuel
    // rise, Travel, Gifts and Books fall, and each of these gets a fact. Same doesn't move and
    // Pets, the smallest of the four falls at 50 cents, gets none. Fuel had nothing before, so its
    // sentence has no percentage.
    c.categoryChanges = {
        {id(20).text(), "Dining", 42'000, 30'000}, {id(21).text(), "Fuel", 5'000, 0},
        {id(22).text(), "Same", 1'000, 1'000},     {id(23).text(), "Travel", 60'000, 80'000},
        {id(24).text(), "Gifts", 0, 5'000},        {id(25).text(), "Books", 100, 200},
        {id(26).text(), "Pets", 100, 150},
    };
    MerchantLine merchant{"m", "Corner Cafe", 1'250, 3, {id(50)}};
    c.current.topMerchants = {merchant};
    // The three amounts feed different facts. F11 tells the step from the previous 9.99 to the
    // last 12.99, while the monthly total in F12 uses the typical 10.00: 52 weeks over 12 months
    // make it about $43.33.
    RecurringCharge changed;
    changed.merchantName = "StreamCo";
    changed.cadence = Cadence::weekly;
    changed.typicalAmount = 1'000;
    changed.lastAmount = 1'299;
    changed.previousAmount = 999;
    changed.isActive = true;
    changed.transactionIDs = {id(60), id(61), id(62)};
    // Has the same price change as the active charge but has stopped, so it gets no sentence of
    // its own and isn't counted in the total.
    RecurringCharge stopped = changed;
    stopped.merchantName = "Old Gym";
    stopped.isActive = false;
    // The last text is a finished sentence, which the fact appends unchanged after the date, the
    // merchant and the amount.
    UnusualCharge unusual{id(70), "Big Store", day(2026, 3, 5), 90'000, 10'000, "That is 9\u00D7 its usual amount."};
    c.current.unknownCount = 2;
    c.current.unknownIDs = {id(80), id(81)};

    const auto facts = ReportFacts::build(c, {changed, stopped}, {unusual});
    // Joining the id to the text makes one comparison cover the wording, the order and the
    // numbering.
    std::vector<std::string> texts;
    for (const auto& fact : facts) texts.push_back(fact.id + " " + fact.text);
    const std::vector<std::string> expected = {
        "F1 Spending in March 2026 was $1,000.00, compared with $900.00 in February 2026 (+11.1%).",
        "F2 Income in March 2026 was $5,000.00, compared with $5,000.00 in February 2026 (no change).",
        "F3 Savings in March 2026 were $4,000.00, 80.0% of income.",
        "F4 Spending on Dining in March 2026 was $420.00 across 1 transactions.",
        "F5 Dining rose by $120.00 (from $300.00 to $420.00), +40.0%.",
        "F6 Fuel rose by $50.00 (from $0.00 to $50.00).",
        "F7 Travel fell by $200.00 (from $800.00 to $600.00), \u221225.0%.",
        "F8 Gifts fell by $50.00 (from $50.00 to $0.00), \u2212100.0%.",
        "F9 Books fell by $1.00 (from $2.00 to $1.00), \u221250.0%.",
        "F10 Corner Cafe received $12.50 over 3 transactions.",
        "F11 The weekly charge from StreamCo changed from $9.99 to $12.99.",
        "F12 There are 1 active recurring charges, about $43.33 a month in total.",
        "F13 On Mar 5, 2026, Big Store charged $900.00. That is 9\u00D7 its usual amount.",
        "F14 2 transactions still need review and are not included in these totals.",
    };
    EXPECT_EQ(texts, expected);
    // The index is one below the number in the id, so facts[4] is F5. A change has no transactions
    // of its own and borrows those of the current period's category line.
    EXPECT_EQ(facts[4].transactionIDs, (std::vector<UUID>{id(120)}));  // Dining's category line
    EXPECT_TRUE(facts[5].transactionIDs.empty());                     // Fuel has no line this period
    // The charge has three transactions, and the fact cites the last two, the ones whose prices it
    // compares.
    EXPECT_EQ(facts[10].transactionIDs, (std::vector<UUID>{id(61), id(62)}));
    EXPECT_EQ(facts[12].transactionIDs, (std::vector<UUID>{id(70)}));
    EXPECT_EQ(facts[13].transactionIDs, (std::vector<UUID>{id(80), id(81)}));
}

// Each charge is cut to whole cents a month before the sum is taken: 4,333 for the weekly one,
// 1,000 for the yearly one and 500 for the monthly one give 5,833. Adding first and cutting
// afterwards would give 5,834, so the order matters.
TEST(ReportFacts, RecurringTotalTurnsEachCadenceIntoAMonth) {
    RecurringCharge weekly;
    weekly.cadence = Cadence::weekly;
    weekly.typicalAmount = 1'000;
    // Equal amounts mean no price change. The two copies below inherit this, so the total is the
    // fourth and last fact.
    weekly.lastAmount = weekly.previousAmount = 1'000;
    weekly.isActive = true;
    RecurringCharge yearly = weekly;
    yearly.cadence = Cadence::yearly;
    yearly.typicalAmount = 12'011;  // 1,000 cents a month and 11 cents cut
    RecurringCharge monthly = weekly;
    monthly.cadence = Cadence::monthly;
    monthly.typicalAmount = 500;
    const auto facts = ReportFacts::build(comparison(0, 0), {weekly, yearly, monthly}, {});
    ASSERT_EQ(facts.size(), 4u);
    EXPECT_EQ(facts[3].text, "There are 3 active recurring charges, about $58.33 a month in total.");
}

// MARK: - Reading figures

TEST(GroundingNumbers, ReadsMoneyAndPercentagesWithoutSigns) {
    using N = Grounding::Number;
    // Anything that isn't clearly money or a percentage is passed over: years, dates, times,
    // ordinals, fact ids and bare numbers. An unreadable figure doesn't end the scan either; the
    // twenty nines don't fit 64 bits, yet the 5% after them is still read.
    const struct {
        const char* name;
        const char* text;
        // Money is held in cents and percentages in tenths, so 12% is 120. The flag says whether
        // decimals were written, which later decides how closely the figure must match. Signs are
        // dropped, and extra decimals are cut rather than rounded: $1.999 is 199.
        std::vector<N> expected;
    } kCases[] = {
        {"percent then money", "up 12% to $1,234.56", {{Kind::percent, 120, false}, {Kind::money, 123'456, true}}},
        {"fact ids are words", "F12", {}},
        {"a year is no figure", "in 2026", {}},
        {"a comma before two digits groups them", "$12,34", {{Kind::money, 123'400, false}}},
        {"a point without decimals ends the digits", "12.%", {}},
        {"minus sign before the dollar", "\u2212$80.00", {{Kind::money, 8'000, true}}},
        {"hyphen as a minus", "net -$5", {{Kind::money, 500, false}}},
        {"negative percent", "\u22125.0%", {{Kind::percent, 50, true}}},
        {"plus sign", "+12.5%", {{Kind::percent, 125, true}}},
        {"one decimal is tens of cents", "$5.5", {{Kind::money, 550, true}}},
        {"third decimal dropped", "$1.999", {{Kind::money, 199, true}}},
        {"k ignored", "$1.2k", {{Kind::money, 120, true}}},
        {"no digits after the dollar", "$.50 and $ 12", {}},
        {"bare numbers are no figures", "across 7 transactions, 1,234 in all", {}},
        {"ordinals, codes and day counts are words", "the 5th, W2 and a 3-day trial", {}},
        {"dates and times", "on 2026-09-01 at 10:30 or 03/04, Mar 5, 2026", {}},
        {"a percentage with a thousands separator", "1,234.5%", {}},
        {"too long for 64 bits, scan goes on", "$99999999999999999999 then 5%", {{Kind::percent, 50, false}}},
        {"amounts in another currency", "EUR 1,234.50, \u2212GBP 3.00, \u20AC12, \u00A35.50",
         {{Kind::money, 123'450, true}, {Kind::money, 300, true}, {Kind::money, 1'200, false},
          {Kind::money, 550, true}}},
        {"three capitals that name no currency", "ATM 20 and THE 3", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Grounding::numbers(c.text), c.expected);
    }
}

TEST(GroundingFigures, ReadsStatedDirectionsAndSourceChanges) {
    using D = Grounding::Direction;
    // The first of each pair is the direction put into words beside the figure, the second says
    // whether the figure itself is a change. In "rose by $120.00" both are up. The closing +40.0%
    // has no word beside it but is still a rise, and the levels in "from $300.00 to $420.00" have
    // neither.
    const struct {
        const char* text;
        std::vector<std::pair<D, D>> expected;  // (stated, change) per figure
    } kCases[] = {
        {"Dining rose by $120.00 (from $300.00 to $420.00), +40.0%.",
         {{D::up, D::up}, {D::none, D::none}, {D::none, D::none}, {D::none, D::up}}},
        {"Travel fell by $200.00 (from $800.00 to $600.00), \u221225.0%.",
         {{D::down, D::down}, {D::none, D::none}, {D::none, D::none}, {D::none, D::down}}},
        {"Spending: $500.00 then $450.00 (change \u2212$50.00)", {{D::none, D::none}, {D::none, D::none},
                                                                    {D::none, D::down}}},
        {"Dining $300.00 \u2192 $420.00 (+$120.00); Travel $800.00 \u2192 $600.00 (\u2212$200.00)",
         {{D::none, D::none}, {D::none, D::none}, {D::none, D::up}, {D::none, D::none}, {D::none, D::none},
          {D::none, D::down}}},
        {"Spending in March 2026 was $900.00, compared with $1,000.00 in February 2026 (\u221210.0%).",
         {{D::none, D::none}, {D::none, D::none}, {D::none, D::down}}},
        {"Savings in March 2026 were \u2212$50.00, \u22125.0% of income.", {{D::none, D::none}, {D::none, D::none}}},
        {"Savings: \u2212$50.00 (\u22125.0% of income)", {{D::none, D::none}, {D::none, D::none}}},
        {"Mar 5, 2026 \u00B7 Best Buy \u00B7 Electronics \u00B7 \u2212$1,299.99", {{D::none, D::none}}},
        {"2 matching transactions, net \u2212$500.00.", {{D::none, D::none}}},
        {"spent $50.00 less, then 12% more, down about 3%, up to $80", {{D::down, D::none}, {D::up, D::none},
                                                                       {D::down, D::down}, {D::none, D::none}}},
        {"Spending fell. $50.00 went to rent, more than last year", {{D::none, D::none}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<D, D>> read;
        for (const Grounding::Figure& figure : Grounding::figures(c.text)) read.emplace_back(figure.stated, figure.change);
        EXPECT_EQ(read, c.expected);
    }
}

// Two readers with different reach. The one for replies takes a number standing directly before
// "transactions" or "charges". The one for sources takes these too and adds forms the program
// writes itself, such as "2 times" or a count in brackets before a colon.
TEST(GroundingCounts, WrittenCountsAndTheCountsSourcesState) {
    const struct {
        const char* text;
        // In each case the written counts are also among the stated ones, so a reply that repeats
        // a source's count word for word finds it there. Years, decimals, amounts, ordinals and
        // numbers after # count in neither.
        std::vector<std::int64_t> written, stated;
    } kCases[] = {
        {"across 7 transactions, 1 charge and 1,204 Transactions", {7, 1, 1'204}, {7, 1, 1'204}},
        {"3 active recurring charges, appears 2 times", {}, {3, 2}},
        {"Active recurring charges (3):", {}, {3}},
        {"Pending (not counted): 1 charges, \u2212$12.00.", {1}, {1}},
        {"in 2026, a 3-day trial, the 5th transaction, 2.5 charges, $7 charges, #4 charges", {}, {}},
        {"7transactions and 7 transactional and 7 items", {}, {}},
        {"in 2026 there were 4 transactions", {4}, {4}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Grounding::writtenCounts(c.text), c.written);
        EXPECT_EQ(Grounding::statedCounts(c.text), c.stated);
    }
}

// How exactly a figure is written decides how closely it must match. Whole dollars may be up to 50
// cents off, so $1,235 matches $1,234.56 at 44 cents but not $1,235.51 at 51. A whole percentage
// may be half a point off, so 12% matches 12.5%, while 12.4% has to be equal. One match in any
// source is enough for a figure, but every figure needs one.
TEST(GroundingIsGrounded, MagnitudesMatchWithinTheirTolerances) {
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> sources;
        bool expected;
    } kCases[] = {
        {"no figures, no sources", "Spending went up.", {}, true},
        {"whole dollars 56 cents away", "$1,234", {"$1,234.56"}, false},
        {"whole dollars within 50 cents", "$1,235", {"$1,234.56"}, true},
        {"whole dollars at exactly 50 cents", "$1,235", {"$1,234.50", "$1,235.50"}, true},
        {"whole dollars 51 cents away", "$1,235", {"$1,235.51"}, false},
        {"decimal percent must be equal", "12.4%", {"12.5%"}, false},
        {"whole percent within half", "12%", {"12.5%"}, true},
        {"money never matches a percent", "$12", {"12%"}, false},
        {"signs never matter", "Saved $50.00", {"Savings were \u2212$50.00"}, true},
        {"the same sign matches", "Savings were \u2212$50.00", {"were \u2212$50.00"}, true},
        {"a fall quoted as the fact wrote it", "fell by $50.00", {"fell by $50.00 (from $80.00 to $30.00)"}, true},
        {"a count must stand in the sources", "across 9 transactions", {"across 7 transactions."}, false},
        {"a count that does", "7 transactions", {"$5.00 across 7 transactions."}, true},
        {"a bare number is no figure", "spent 1,234.56 dollars", {"$1,234.56"}, true},
        {"one unmatched figure spoils the text", "$10.00 and $11.00", {"$10.00"}, false},
        {"another currency", "Dining cost EUR 12.00, then \u20AC13", {"EUR 12.00"}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Grounding::isGrounded(c.text, c.sources), c.expected);
    }
}

// Replies as a model writes them against the texts the lookups and facts give: the verdict each must get.
TEST(GroundingIsGrounded, RepliesAgainstLookupsAndFacts) {
    // The minus here marks money going out and isn't a fall, so a reply may quote the amount
    // without it or put "more" beside it.
    const std::string purchase = "Oct 2, 2026 \u00B7 Best Buy \u00B7 Electronics \u00B7 \u2212$1,299.99";
    // Holds levels and changes side by side. The figures in brackets are changes with a direction,
    // -80.00, -200.00 and +120.00, and the amounts joined by "then" or by an arrow are levels
    // without one.
    const std::string compare =
        "Spending: $1,100.00 then $1,020.00 (change \u2212$80.00)\nIncome: $5,000.00 then $5,000.00 (change $0.00)\n"
        "Biggest category changes: Travel $800.00 \u2192 $600.00 (\u2212$200.00); Dining $300.00 \u2192 $420.00 "
        "(+$120.00)";
    const std::string pets = "Pets fell by $1.50 (from $1.50 to $0.00), \u2212100.0%.";
    const std::string spendingFact =
        "Spending in March 2026 was $2,345.67, compared with $2,100.00 in February 2026 (+11.7%).";
    // The total and the rate are negative but aren't changes, so "fell by $50.00" doesn't
    // contradict them.
    const std::string savingsFact = "Savings in March 2026 were \u2212$50.00, \u22125.0% of income.";
    const std::string merchant = "Period: Jan 1, 2026 to Dec 31, 2026 (Sam)\nSpending at Amazon: $212.48 in 3 transactions.";
    // Contains the purchase line as well, so this source offers the net total, the single amount
    // and the count of 2.
    const std::string matching = "2 matching transactions, net \u2212$1,386.39. Largest first:\n" + purchase;
    // The count stands in brackets before the colon. It supports a reply that says "2 charges",
    // though the source never puts the number before that word.
    const std::string recurring = "Active recurring charges (2):\nStreamCo: monthly, about $15.49, last Sep 20, 2026";
    // A stated direction is held against source changes of the same size. "Spending rose by
    // $80.00" meets a fall of that size and is refused, but "Dining rose by $420.00" meets a
    // level, which has no direction to contradict, and passes. Rounding doesn't lift the check:
    // "down by about $120" matches the rise of $120.00 in size and is refused for its direction.
    // "3 streaming services" isn't checked, because it isn't a count of transactions or charges.
    const struct {
        const char* name;
        std::string reply;
        std::vector<std::string> sources;
        bool expected;
    } kCases[] = {
        // Signed lookups: a purchase or a total written with a minus is no change.
        {"a purchase quoted without its minus", "Your biggest purchase was $1,299.99 at Best Buy.", {purchase}, true},
        {"a purchase with a direction beside it", "You spent $1,299.99 more at Best Buy than anywhere else.",
         {purchase}, true},
        {"a net total", "Those came to $1,386.39.", {matching}, true},
        {"a negative savings total", "Savings fell by $50.00.", {savingsFact}, true},
        {"a negative savings rate", "You saved 5% less than you earned.", {savingsFact}, true},
        // Falls and rises.
        {"a fall told as a fall", "Spending fell by $80.00 to $1,020.00.", {compare}, true},
        {"a fall told as a rise", "Spending rose by $80.00 to $1,020.00.", {compare}, false},
        {"a fall as less", "You spent $80.00 less than in August.", {compare}, true},
        {"a fall as more", "You spent $80.00 more than in August.", {compare}, false},
        {"a rise told as a rise", "Dining went up by $120.00 while Travel dropped $200.00.", {compare}, true},
        {"a rise told as a fall", "Dining went down by about $120.", {compare}, false},
        {"a level next to a direction word", "Dining rose to $420.00.", {compare}, true},
        {"a level with no change of that size", "Dining rose by $420.00.", {compare}, true},
        // Percents.
        {"a whole percent fall", "Pets fell 100%.", {pets}, true},
        {"a decimal percent fall", "Pets fell 100.0%.", {pets}, true},
        {"a percent fall told as a rise", "Pets rose 100.0%.", {pets}, false},
        {"a bracketed rise", "Spending was up 11.7% on February.", {spendingFact}, true},
        {"a bracketed rise told as a fall", "Spending dropped 12% from February.", {spendingFact}, false},
        {"a percent that stands nowhere", "Spending rose 11.8%.", {spendingFact}, false},
        // Years, day counts, ordinals, dates.
        {"a year", "In 2026 Sam spent $212.48 at Amazon.", {merchant}, true},
        {"a day count", "It looks like a 3-day trial that now costs $15.49 a month.", {recurring}, true},
        {"an ordinal", "Your 2nd largest purchase was $86.40.", {"Oct 3, 2026 \u00B7 Fresh Market \u00B7 \u2212$86.40"},
         true},
        {"a date", "The last charge was on Sep 20, 2026 for $15.49.", {recurring}, true},
        // Counts.
        {"a count a lookup states", "Sam spent $212.48 at Amazon over 3 transactions.", {merchant}, true},
        {"a count no lookup states", "Sam spent $212.48 at Amazon over 4 transactions.", {merchant}, false},
        {"a count in brackets", "You have 2 charges that recur: StreamCo at about $15.49.", {recurring}, true},
        {"a count of something else", "You have 3 streaming services.", {recurring}, true},
        {"a count with no lookup at all", "You made 3 transactions.", {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Grounding::isGrounded(c.reply, c.sources), c.expected) << c.reply;
    }
}

TEST(GroundingCheckBullets, KeepsOnlyBulletsGroundedInTheFactsTheyCite) {
    // Ids are compared trimmed and in upper case, so "f2" collides with "F2". The earlier fact
    // keeps the id, and the $9.99 of the later one can't be cited.
    const std::vector<ReportFact> facts = {
        {"F1", "Spending in March 2026 was $2,345.67.", {id(1)}},
        {"F2", "Dining rose by $120.00, +40.0%.", {}},
        {"f2", "A second fact with a clashing id: $9.99.", {}},
    };
    const std::vector<DraftBullet> drafts = {
        {"  Dining rose by $120.00.\n", {"f2 "}},                 // kept: id read trimmed and upper-cased
        {"", {"F1"}},                                             // empty
        {"Spending was $2,345.67.", {"F9"}},                      // cites nothing known
        {"Spending was $2,345.67.", {"F2"}},                      // figure in a fact it does not cite
        {std::string(401, 'a'), {"F1"}},                          // too long
        {"Dining rose 40% and spending was $2,346.", {"F2", "F1", "F1"}},
        {"Costs were $9.99.", {"F2"}},                            // the first "F2" wins the id
    };
    // The first and the sixth draft survive. In the sixth, 40% matches +40.0% and the whole $2,346
    // is 33 cents from $2,345.67, each figure resting on a different one of the cited facts.
    const auto kept = Grounding::checkBullets(drafts, facts);
    ASSERT_EQ(kept.size(), 2u);
    // Ids count the bullets that were kept, so the sixth draft gets 1, not its place among the
    // drafts.
    EXPECT_EQ(kept[0].id, 0);
    EXPECT_EQ(kept[0].text, "Dining rose by $120.00.");
    EXPECT_EQ(kept[0].facts, (std::vector<ReportFact>{facts[1]}));
    EXPECT_EQ(kept[1].id, 1);
    // The facts follow the order in which the draft cites them, and a fact cited twice is listed
    // twice.
    EXPECT_EQ(kept[1].facts, (std::vector<ReportFact>{facts[1], facts[0], facts[0]}));
    // A text of 400 characters is still accepted, where the 401 above were too many.
    EXPECT_EQ(Grounding::checkBullets({{std::string(400, 'a'), {"F1"}}}, facts).size(), 1u);

    // A fall the fact writes with its minus, told in words: kept; told as a rise: dropped.
    const std::vector<ReportFact> pets = {{"F7", "Pets fell by $1.50 (from $1.50 to $0.00), \u2212100.0%.", {}}};
    EXPECT_EQ(Grounding::checkBullets({{"Pets fell 100.0%.", {"F7"}}}, pets).size(), 1u);
    EXPECT_EQ(Grounding::checkBullets({{"Pets rose 100.0%.", {"F7"}}}, pets).size(), 0u);
}

// MARK: - Merchant-guess material and checks

TEST(SuggestionCheckRedact, HidesRunsOfFiveOrMoreDigits) {
    // The length is counted per unbroken run. "1234-5678" has eight digits, but the hyphen splits
    // them into two runs of four, so it stays readable, and in "12.34567" just the five after the
    // point are hidden. Letters outside ASCII pass through unchanged.
    const struct {
        const char* text;
        const char* expected;
    } kCases[] = {
        {"", ""}, {"ID1234X", "ID1234X"}, {"ID12345X", "ID#####X"}, {"ab123456xy", "ab######xy"},
        {"1234-5678", "1234-5678"}, {"12.34567", "12.#####"}, {"Caf\u00E9 4111111111111111", "Caf\u00E9 ################"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SuggestionCheck::redactDigits(c.text), c.expected);
    }
}

// Holds one account, one category for expenses and one for income, the least that lets validate
// tell a wrong category from a missing one. Account 99, used below, is left out on purpose.
Ledger checkLedger() {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(10), "Card", AccountType::creditCard))
        .add(Fixtures::category(id(20), "Groceries"))
        .add(Fixtures::category(id(21), "Salary", CategoryGroup::income));
    return b.build();
}

// The amount is written without its sign, because the direction has a line of its own: -123,456
// cents reads as money out and $1,234.56. The cleaned text is computed with readKey rather than
// spelled out, so a change in how bank text is cleaned doesn't break this test.
TEST(SuggestionCheckDescribe, WritesTheFactsWithDigitsHidden) {
    const Ledger ledger = checkLedger();
    LedgerTransaction t = Fixtures::transaction(id(1), id(10), day(2026, 3, 1), -123'456, "SHELL OIL 57442133 AUSTIN");
    EXPECT_EQ(SuggestionCheck::describe(t, ledger),
              "Bank text: SHELL OIL ######## AUSTIN\nCleaned: " +
                  SuggestionCheck::redactDigits(MerchantText::readKey(t.rawDescription)) +
                  "\nDirection: money out\nAmount: $1,234.56\nAccount type: Credit card");

    // Takes the other branches: an amount of zero counts as money in, an account not in the ledger
    // gives the type "unknown", and the bank's own merchant and category add lines that the first
    // transaction doesn't have. Digits are hidden in the bank's merchant name as well.
    LedgerTransaction other = Fixtures::transaction(id(2), id(99), day(2026, 3, 1), 0, "REFUND", "EUR");
    other.bankMerchant = "SHOP 1234567";
    other.bankCategory = "Shopping";
    EXPECT_EQ(SuggestionCheck::describe(other, ledger),
              "Bank text: REFUND\nCleaned: " + MerchantText::readKey("REFUND") +
                  "\nDirection: money in\nAmount: $0.00\nAccount type: unknown\nBank's merchant name: SHOP #######"
                  "\nBank's category: Shopping");
}

// One unusable part refuses the whole answer, with one exception: a merchant that is empty,
// "unknown" or "none" in any case is accepted as a suggestion without a name. A name needs at
// least two letters and at most 40 characters and must not contain a link.
TEST(SuggestionCheckValidate, RefusesEveryUnusableAnswer) {
    const Ledger ledger = checkLedger();
    const struct {
        const char* name;
        // The three texts as a model would return them. Blanks and tabs around the kind are
        // ignored and "Spending" means expense, but a line feed behind the kind refuses the
        // answer.
        std::string merchant, category, kind;
        // The sign is held against an income answer, which needs money coming in: -500 is refused
        // and 500 accepted. An expense of 500 passes, as a refund would have that sign.
        Cents amount;
        bool accepted;
        // Empty in two situations: the answer is refused, or it is accepted without a merchant.
        // The flag above tells them apart.
        std::optional<std::string> merchantName;
        TransactionKind kind_ = TransactionKind::expense;
    } kCases[] = {
        {"spending between blanks", "Starbucks", "Groceries", " Spending\t", -500, true, "Starbucks"},
        {"kind with a line feed", "Starbucks", "Groceries", "Expense\n", -500, false, {}},
        {"unknown kind", "Starbucks", "Groceries", "refund", -500, false, {}},
        {"merchant unknown", "Unknown", "Groceries", "expense", -500, true, std::nullopt},
        {"merchant none", " NONE ", "Groceries", "expense", -500, true, std::nullopt},
        {"41 characters", std::string(41, 'a'), "Groceries", "expense", -500, false, {}},
        {"40 characters", std::string(40, 'a'), "Groceries", "expense", -500, true, std::string(40, 'a')},
        {"no letters", "7-11", "Groceries", "expense", -500, false, {}},
        {"one letter", "A1", "Groceries", "expense", -500, false, {}},
        {"two letters", "Al", "Groceries", "expense", -500, true, "Al"},
        {"a link", "shop HTTPS x", "Groceries", "expense", -500, false, {}},
        {"transfer needs no category", "", "Groceries?", "transfer", -500, true, std::nullopt,
         TransactionKind::transfer},
        {"income out of the account", "Acme", "Salary", "income", -500, false, {}},
        {"income into it", "Acme", "Salary", "income", 500, true, "Acme", TransactionKind::income},
        {"expense in an income category", "Acme", "Salary", "expense", -500, false, {}},
        {"category case ignored", "Acme", "groceries", "expense", 500, true, "Acme"},
        {"no such category", "Acme", "Dining", "expense", -500, false, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto suggestion = SuggestionCheck::validate(c.merchant, c.category, c.kind, ledger, c.amount);
        // Stops the test at a mismatch, so the lines below don't read a suggestion that isn't
        // there.
        ASSERT_EQ(suggestion.has_value(), c.accepted);
        if (!suggestion) continue;
        EXPECT_EQ(suggestion->merchantName, c.merchantName);
        EXPECT_EQ(suggestion->kind, c.kind_);
        EXPECT_EQ(suggestion->source, MatchMethod::ai);
        EXPECT_EQ(suggestion->reason, "On-Device AI suggestion");
        // A transfer carries no category even when the answer names one. "Groceries?" isn't in the
        // ledger and would refuse an expense, but for a transfer it is ignored.
        EXPECT_EQ(suggestion->categoryID.has_value(), c.kind_ != TransactionKind::transfer);
    }
}

}  // namespace
}  // namespace mossbridge
