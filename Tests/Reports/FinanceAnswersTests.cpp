/*
 * Pins the wording of the plain-text answers that FinanceQueries gives about spending, income,
 * merchants, single transactions and recurring charges. Each test builds a ledger, passes the
 * period and the person as text, and compares the answer, so wording, rounding and sorting are
 * checked together. Many tests share household(), and the expected figures are sums over its rows,
 * so changing one row there shifts figures across the tests. Bad input comes back as a text and
 * not as an exception. A wrong period is reported before an unknown person, and that before a
 * problem with the category or merchant.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/FinanceQueries.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using K = TransactionKind;

// The ids are arbitrary, with a separate range for each kind of record.
constexpr std::uint64_t kAlex = 1, kSam = 2;
constexpr std::uint64_t kChecking = 10, kAlexCard = 11, kSamCard = 12;
constexpr std::uint64_t kDining = 20, kGroceries = 21, kSalary = 22, kTravel = 23, kGifts = 24;
constexpr std::uint64_t kCafe = 30, kMarket = 31;

// Passed to the queries in place of the clock, so whether a charge still counts as active doesn't
// depend on the day the tests run.
const LocalDate kToday = day(2026, 10, 5);
// One text covers the rejected periods in these tests, whether a month or day doesn't exist, the
// order is reversed or the range runs over years.
const std::string kPeriodError(FinanceQueries::kPeriodError);

LedgerTransaction filed(std::uint64_t n, std::uint64_t account, LocalDate date, Cents amount, std::string raw, K kind,
                        std::optional<std::uint64_t> category = std::nullopt,
                        std::optional<std::uint64_t> merchant = std::nullopt) {
    // Without a merchant the shown name comes from the bank text: COSTCO WHSE #123 appears as
    // Costco Whse and TRANSFER TO SAVINGS as Transfer To Savings.
    LedgerTransaction t = Fixtures::transaction(id(n), id(account), date, amount, std::move(raw));
    t.kind = kind;
    if (category) t.categoryID = id(*category);
    if (merchant) t.merchantID = id(*merchant);
    return t;
}

// Holds people and accounts but no categories, so a test can add exactly those it needs, and one
// can check the empty category list. The joint account belongs to both people; its rows show up
// for the whole household and not for Alex alone.
Fixtures::LedgerBuilder people() {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAlex), "Alex"))
        .add(Fixtures::person(id(kSam), "Sam"))
        .add(Fixtures::account(id(kChecking), "Joint Checking", AccountType::checking, {id(kAlex), id(kSam)}))
        .add(Fixtures::account(id(kAlexCard), "Alex's Card", AccountType::creditCard, {id(kAlex)}))
        .add(Fixtures::account(id(kSamCard), "Sam's Card", AccountType::creditCard, {id(kSam)}));
    return b;
}

// August and September 2026 of a two-person household: groceries with a refund, a cafe, a purchase split between
// dining and groceries, salary, a transfer, income filed under Salary that still needs review, one charge that
// needs review, one pending charge, and rows that never count.
Ledger household() {
    Fixtures::LedgerBuilder b = people();
    b.add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::category(id(kGroceries), "Groceries"))
        .add(Fixtures::category(id(kSalary), "Salary", CategoryGroup::income))
        .add(Fixtures::category(id(kTravel), "Travel"))
        .add(Fixtures::category(id(kGifts), "Gifts received", CategoryGroup::income))
        .add(Fixtures::merchant(id(kCafe), "Corner Cafe"))
        .add(Fixtures::merchant(id(kMarket), "Fresh Market"));
    // Counted September spending is 10000 - 3000 + 450 + 6000 = 13450, and income is 300000. Row
    // 108 is filed under Salary but has an unknown kind, which is what keeps it out of income.
    b.add(filed(101, kAlexCard, day(2026, 9, 3), -10000, "FRESH MKT 0042", K::expense, kGroceries, kMarket))
        .add(filed(102, kAlexCard, day(2026, 9, 10), 3000, "FRESH MKT 0042", K::expense, kGroceries, kMarket))
        .add(filed(103, kAlexCard, day(2026, 9, 5), -450, "CORNER CAFE #12", K::expense, kDining, kCafe));
    LedgerTransaction split = filed(104, kChecking, day(2026, 9, 12), -6000, "COSTCO WHSE #123", K::expense);
    // The parts sum to the whole purchase. Category amounts take each part separately, while a
    // merchant's transaction count treats the purchase as one.
    split.splits = std::vector<TransactionSplit>{{id(501), id(kDining), -2000, ""}, {id(502), id(kGroceries), -4000, ""}};
    b.add(split)
        .add(filed(105, kChecking, day(2026, 9, 1), 300000, "ACME CORP PAYROLL", K::income, kSalary))
        .add(filed(106, kChecking, day(2026, 9, 6), -50000, "TRANSFER TO SAVINGS", K::transfer))
        .add(filed(107, kSamCard, day(2026, 9, 7), -1200, "MYSTERY SHOP", K::unknown))
        .add(filed(108, kChecking, day(2026, 9, 20), 5000, "VENMO FROM JO", K::unknown, kSalary));
    // Pending is a status and not a kind: this charge has a kind and a category and must still
    // stay out of spending.
    LedgerTransaction pending = filed(109, kSamCard, day(2026, 9, 29), -1500, "CORNER CAFE #12", K::expense, kDining);
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = filed(110, kAlexCard, day(2026, 9, 9), -99900, "FRESH MKT 0042", K::expense, kGroceries);
    // The large amounts, 999.00 here and 998.00 on the superseded row, would stand out in a total
    // or list if either row were counted.
    voided.voided = true;
    LedgerTransaction superseded = filed(111, kAlexCard, day(2026, 9, 2), -99800, "FRESH MKT 0042", K::expense);
    superseded.supersededBy = id(101);
    b.add(pending).add(voided).add(superseded);
    // The only August row, so comparisons start from 80.00 of groceries and no income.
    b.add(filed(201, kAlexCard, day(2026, 8, 3), -8000, "FRESH MKT 0042", K::expense, kGroceries, kMarket));
    return b.build();
}

// MARK: - Summary

TEST(FinanceAnswersSummary, WholeHouseholdMonth) {
    // Groceries is 70.00 at the market plus 40.00 of the split, and Dining is 4.50 plus 20.00. The
    // savings rate is 2865.50 of 3000.00, 95.52%, shown with one decimal. The transfer of 500.00
    // appears nowhere in the answer.
    EXPECT_EQ(FinanceQueries::summary(household(), "2026-09", "2026-09", "everyone", kToday),
              "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)\n"
              "Income: $3,000.00\n"
              "Spending: $134.50 (after $30.00 in refunds)\n"
              "Savings: $2,865.50 (95.5% of income)\n"
              "Top categories: Groceries $110.00; Dining $24.50\n"
              "Not included yet: 2 transactions need review ($12.00 out, $50.00 in).\n"
              "Pending (not counted): 1 charges, \u2212$15.00.");
}

// Lines with nothing to say are dropped: without categories, rows to review or pending charges the
// answer ends after Savings, and without income there is no percentage, which would mean dividing
// by zero.
TEST(FinanceAnswersSummary, EdgesOfTheLines) {
    // An empty period: four lines, no rate.
    EXPECT_EQ(FinanceQueries::summary(household(), "2026-07", "2026-07", "", kToday),
              "Period: Jul 1, 2026 to Jul 31, 2026 (Whole household)\n"
              "Income: $0.00\n"
              "Spending: $0.00 (after $0.00 in refunds)\n"
              "Savings: $0.00");

    // Spending above income; eight categories, six listed.
    Fixtures::LedgerBuilder b = people();
    b.add(filed(100, kChecking, day(2026, 9, 1), 300000, "PAYROLL", K::income));
    const char* names[] = {"A1", "B2", "C3", "D4", "E5", "F6", "G7", "H8"};
    // The amounts fall by 10.00 from 425.00 to 355.00, so the categories rank in the order they
    // are added and sum to 8 × 425.00 - 280.00 = 3120.00.
    for (std::uint64_t i = 0; i < 8; ++i) {
        b.add(Fixtures::category(id(40 + i), names[i]));
        b.add(filed(110 + i, kChecking, day(2026, 9, 2), -(42500 - static_cast<Cents>(i) * 1000), "SHOP", K::expense,
                    40 + i));
    }
    const std::string answer = FinanceQueries::summary(b.build(), "2026-09", "2026-09", "", kToday);
    // Savings are 3000.00 - 3120.00 = -120.00, or -4.0% of income, both written with the U+2212
    // minus sign and not a hyphen. Comparing the full text also shows that G7 and H8 are left out.
    EXPECT_EQ(answer,
              "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)\n"
              "Income: $3,000.00\n"
              "Spending: $3,120.00 (after $0.00 in refunds)\n"
              "Savings: \u2212$120.00 (\u22124.0% of income)\n"
              "Top categories: A1 $425.00; B2 $415.00; C3 $405.00; D4 $395.00; E5 $385.00; F6 $375.00");
}

// A person is found after trimming and in any case, and the answer prints the ledger's spelling,
// so sam with blanks around it becomes Sam. Full dates and bare months are both accepted; a bare
// month as the end means its last day.
TEST(FinanceAnswersSummary, PeopleScopeAndErrors) {
    const Ledger ledger = household();
    // Sam's card alone: the charge that needs review and the pending one, nothing counted.
    EXPECT_EQ(FinanceQueries::summary(ledger, "2026-09-01", "2026-09-30", " sam ", kToday),
              "Period: Sep 1, 2026 to Sep 30, 2026 (Sam)\n"
              "Income: $0.00\n"
              "Spending: $0.00 (after $0.00 in refunds)\n"
              "Savings: $0.00\n"
              "Not included yet: 1 transactions need review ($12.00 out, $0.00 in).\n"
              "Pending (not counted): 1 charges, \u2212$15.00.");
    // The error lists the ledger's people, which gives the caller names to ask again with.
    EXPECT_EQ(FinanceQueries::summary(ledger, "2026-09", "2026-09", "Jordan", kToday),
              "Error: no person named Jordan. People: Alex, Sam, or everyone.");
    // The period is checked first.
    EXPECT_EQ(FinanceQueries::summary(ledger, "2026-13", "2026-09", "Jordan", kToday), kPeriodError);
    // Both months exist and are in order here; what is refused is the range of more than six
    // years.
    EXPECT_EQ(FinanceQueries::summary(ledger, "2020-01", "2026-09", std::nullopt, kToday), kPeriodError);
}

// Amounts aren't converted: with EUR as the report currency, the 999.99 spent on the dollar card
// stays out of the totals. Euro amounts have the code in front, and a sign goes before the code,
// as in +EUR 12.50.
TEST(FinanceAnswersSummary, AmountsAreWrittenInTheReportCurrency) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(kChecking), "Girokonto", AccountType::checking, {}, "EUR"))
        .add(Fixtures::account(id(kAlexCard), "Dollar Card", AccountType::creditCard, {}, "USD"))
        .add(filed(100, kChecking, day(2026, 9, 1), 200000, "GEHALT", K::income))
        .add(filed(101, kChecking, day(2026, 9, 2), -1250, "BAECKEREI", K::expense))
        .add(filed(102, kAlexCard, day(2026, 9, 2), -99999, "DOLLAR SHOP", K::expense));
    Ledger ledger = b.build();
    // Set through the ledger's settings, since the queries used here take no currency argument.
    ledger.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "EUR"; });
    // 1987.50 of 2000.00 is 99.375%, rounded to 99.4%. Spending without a category still gets an
    // entry, under Uncategorized.
    EXPECT_EQ(FinanceQueries::summary(ledger, "2026-09", "2026-09", "", kToday),
              "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)\n"
              "Income: EUR 2,000.00\n"
              "Spending: EUR 12.50 (after EUR 0.00 in refunds)\n"
              "Savings: EUR 1,987.50 (99.4% of income)\n"
              "Top categories: Uncategorized EUR 12.50");
    // August has no rows, so the change equals September's full amount.
    const std::string comparison =
        FinanceQueries::compare(ledger, "2026-08", "2026-08", "2026-09", "2026-09", "", kToday);
    EXPECT_NE(comparison.find("\nSpending: EUR 0.00 then EUR 12.50 (change +EUR 12.50)\n"), std::string::npos)
        << comparison;
}

// MARK: - Category

TEST(FinanceAnswersCategory, FindsTheCategoryAndWritesItsLines) {
    const Ledger ledger = household();
    const std::string period = "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)\n";
    // Covers the whole selection and not the category asked for, so it reads the same under
    // Groceries and under an unused Travel.
    const std::string review = "\nNot included yet: 2 transactions need review ($12.00 out, $50.00 in).";
    // Names match in any case, and a text of three letters may sit inside a name: ini finds
    // Dining. Two letters may not, so in is an error although Dining contains it. Groceries counts
    // the purchase, the refund and its part of the split as three transactions, 100.00 - 30.00 +
    // 40.00. Salary leaves out the 50.00 that is filed there but still needs review.
    const struct {
        const char* name;
        const char* text;
        std::string expected;
    } kCases[] = {
        {"other capitals, refunds in brackets", "GROCERIES",
         period + "Groceries: $110.00 spent in 3 transactions (after $30.00 in refunds).\n"
                  "Top merchants: Fresh Market $70.00; Costco Whse $40.00" + review},
        {"found inside a name, no refunds", "ini",
         period + "Dining: $24.50 spent in 2 transactions.\nTop merchants: Costco Whse $20.00; Corner Cafe $4.50" +
             review},
        {"trimmed before it is looked for", " \tTravel ", period + "Travel: $0.00 spent (no transactions)." + review},
        {"income counts only included income filed under it", "salary",
         period + "Salary: $3,000.00 received in 1 transactions." + review},
        {"income with nothing received", "Gifts received",
         period + "Gifts received: $0.00 received in 0 transactions." + review},
        {"two letters are not looked for inside names", "in",
         "Error: no category named in. Categories: Dining, Groceries, Salary, Travel, Gifts received"},
        {"the error quotes the trimmed text", "  Pets ",
         "Error: no category named Pets. Categories: Dining, Groceries, Salary, Travel, Gifts received"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FinanceQueries::category(ledger, c.text, "2026-09", "2026-09", "", kToday), c.expected);
    }
}

// The checks run in the order period, person, category. Each call keeps the faults of the one
// above and adds one that is checked sooner, and that one must be reported.
TEST(FinanceAnswersCategory, ErrorsInOrder) {
    const Ledger noCategories = people().build();
    // With no categories in the ledger the list is empty, and the text ends in a colon and a
    // blank.
    EXPECT_EQ(FinanceQueries::category(noCategories, "Dining", "2026-09", "2026-09", "", kToday),
              "Error: no category named Dining. Categories: ");
    EXPECT_EQ(FinanceQueries::category(noCategories, "Dining", "2026-09", "2026-09", "Jordan", kToday),
              "Error: no person named Jordan. People: Alex, Sam, or everyone.");
    // September to August is valid month by month but runs backwards.
    EXPECT_EQ(FinanceQueries::category(noCategories, "Dining", "2026-09", "2026-08", "Jordan", kToday), kPeriodError);
}

// MARK: - Merchant

TEST(FinanceAnswersMerchant, SumsEveryMatchingMerchantLineOnce) {
    const Ledger ledger = household();
    const std::string period = "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)\n";
    // The text is looked for inside merchant names, and several matches are summed: co finds
    // Corner Cafe at 4.50 and Costco Whse at 60.00, 64.50 together. Acme Corp Payroll contains co
    // as well but is an income source and stays out. The length is measured after trimming, yet
    // the reply that nothing was found quotes the text with its blanks.
    const struct {
        const char* name;
        const char* text;
        std::string expected;
    } kCases[] = {
        {"one merchant, refund netted", "fresh", period + "Spending at Fresh Market: $70.00 in 2 transactions."},
        // Costco's purchase is split between two categories: both lines add up, the transaction counts once.
        {"two merchants, one split across categories", " CO ",
         period + "Spending at Corner Cafe, Costco Whse: $64.50 in 2 transactions."},
        {"nothing matches", " Zz Top ", period + "No spending found at a merchant matching \u201C Zz Top \u201D."},
        {"income sources are not searched", "acme", period + "No spending found at a merchant matching \u201Cacme\u201D."},
        {"one letter", "e", "Error: give at least two letters of the merchant's name."},
        {"one letter with blanks", "  e\t", "Error: give at least two letters of the merchant's name."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FinanceQueries::merchant(ledger, c.text, "2026-09", "2026-09", "", kToday), c.expected);
    }
    // Two faults in one call: the unknown person is reported, not the short text.
    EXPECT_EQ(FinanceQueries::merchant(ledger, "e", "2026-09", "2026-09", "nobody", kToday),
              "Error: no person named nobody. People: Alex, Sam, or everyone.");
}

// MARK: - Comparison

TEST(FinanceAnswersCompare, TwoPeriodsWithTheBiggestCategoryChanges) {
    // The same data is asked for forwards, backwards and against itself. A change is second less
    // first, 134.50 - 80.00 = 54.50, and its sign flips when the periods swap. The last pair is
    // for Alex alone, with 70.00 + 4.50 = 74.50 on the card; the joint account's rows are missing
    // there.
    const Ledger ledger = household();
    // The review line names the period it belongs to. August has nothing to review, so it gets no
    // line of its own.
    EXPECT_EQ(FinanceQueries::compare(ledger, "2026-08", "2026-08", "2026-09", "2026-09", "", kToday),
              "First: Aug 1, 2026 to Aug 31, 2026. Second: Sep 1, 2026 to Sep 30, 2026.\n"
              "Spending: $80.00 then $134.50 (change +$54.50)\n"
              "Income: $0.00 then $3,000.00 (change +$3,000.00)\n"
              "Biggest category changes: Groceries $80.00 \u2192 $110.00 (+$30.00); "
              "Dining $0.00 \u2192 $24.50 (+$24.50)\n"
              "Second period \u2014 Not included yet: 2 transactions need review ($12.00 out, $50.00 in).");
    // In the other order the changes fall, and the review line belongs to the first period.
    EXPECT_EQ(FinanceQueries::compare(ledger, "2026-09", "2026-09", "2026-08", "2026-08", "", kToday),
              "First: Sep 1, 2026 to Sep 30, 2026. Second: Aug 1, 2026 to Aug 31, 2026.\n"
              "Spending: $134.50 then $80.00 (change \u2212$54.50)\n"
              "Income: $3,000.00 then $0.00 (change \u2212$3,000.00)\n"
              "Biggest category changes: Groceries $110.00 \u2192 $80.00 (\u2212$30.00); "
              "Dining $24.50 \u2192 $0.00 (\u2212$24.50)\n"
              "First period \u2014 Not included yet: 2 transactions need review ($12.00 out, $50.00 in).");
    // A period beside itself: no sign on zero changes, entries by name.
    EXPECT_EQ(FinanceQueries::compare(ledger, "2026-09-01", "2026-09-30", "2026-09", "2026-09", "alex", kToday),
              "First: Sep 1, 2026 to Sep 30, 2026. Second: Sep 1, 2026 to Sep 30, 2026.\n"
              "Spending: $74.50 then $74.50 (change $0.00)\n"
              "Income: $0.00 then $0.00 (change $0.00)\n"
              "Biggest category changes: Dining $4.50 \u2192 $4.50 ($0.00); Groceries $70.00 \u2192 $70.00 ($0.00)");
}

// Changes rank by size without regard to sign, then by name. Art fell and Bikes rose by the same
// 50.00, so Art comes first.
TEST(FinanceAnswersCompare, EqualChangesSortByNameAndFiveAreListed) {
    Fixtures::LedgerBuilder b = people();
    // Bikes is added before Art, so a tie left in ledger order would fail.
    const struct {
        const char* name;
        Cents august;
        Cents september;
    } kCategories[] = {
        {"Bikes", 0, 5000}, {"Art", 5000, 0}, {"Cars", 0, 7000}, {"Dogs", 100, 200}, {"Eggs", 300, 300}, {"Fig", 10, 0},
    };
    std::uint64_t n = 100;
    for (std::uint64_t i = 0; i < std::size(kCategories); ++i) {
        b.add(Fixtures::category(id(40 + i), kCategories[i].name));
        // A zero means no transaction in that month at all, so the category is absent on that side
        // and must be shown as $0.00.
        if (kCategories[i].august) {
            b.add(filed(n++, kChecking, day(2026, 8, 5), -kCategories[i].august, "SHOP", K::expense, 40 + i));
        }
        if (kCategories[i].september) {
            b.add(filed(n++, kChecking, day(2026, 9, 5), -kCategories[i].september, "SHOP", K::expense, 40 + i));
        }
    }
    const std::string answer =
        FinanceQueries::compare(b.build(), "2026-08", "2026-08", "2026-09", "2026-09", "everyone", kToday);
    EXPECT_NE(answer.find("Biggest category changes: Cars $0.00 \u2192 $70.00 (+$70.00); "
                          "Art $50.00 \u2192 $0.00 (\u2212$50.00); Bikes $0.00 \u2192 $50.00 (+$50.00); "
                          "Dogs $1.00 \u2192 $2.00 (+$1.00); Fig $0.10 \u2192 $0.00 (\u2212$0.10)"),
              std::string::npos)
        << answer;
    // Eggs is in both months with a change of zero, which ranks it sixth, one past the five that
    // are listed.
    EXPECT_EQ(answer.find("Eggs"), std::string::npos);
}

TEST(FinanceAnswersCompare, BareLinesAndErrors) {
    const Ledger ledger = household();
    // With no categories in either period the line of category changes is dropped, and with
    // nothing to review so is the review line.
    EXPECT_EQ(FinanceQueries::compare(ledger, "2026-06", "2026-06", "2026-07", "2026-07", "", kToday),
              "First: Jun 1, 2026 to Jun 30, 2026. Second: Jul 1, 2026 to Jul 31, 2026.\n"
              "Spending: $0.00 then $0.00 (change $0.00)\n"
              "Income: $0.00 then $0.00 (change $0.00)");
    // A fault in the second period also comes before the unknown person.
    EXPECT_EQ(FinanceQueries::compare(ledger, "2026-08", "2026-08", "2026-13", "2026-13", "Jordan", kToday),
              kPeriodError);
    // A day that doesn't exist is refused, not moved to a nearby date or read as its month.
    EXPECT_EQ(FinanceQueries::compare(ledger, "2026-8-40", "2026-08", "2026-09", "2026-09", "", kToday), kPeriodError);
    EXPECT_EQ(FinanceQueries::compare(ledger, "2026-08", "2026-08", "2026-09", "2026-09", "Jordan", kToday),
              "Error: no person named Jordan. People: Alex, Sam, or everyone.");
}

// MARK: - Matching transactions

std::string find(const Ledger& ledger, std::optional<std::string_view> text, std::optional<std::string_view> category,
                 std::optional<std::int64_t> minimumDollars, std::int64_t limit = 15,
                 std::optional<std::string_view> person = "") {
    // Fixes the period to September and by default asks for the whole household with fifteen
    // lines, so a test states just the filters it varies.
    return FinanceQueries::transactions(ledger, "2026-09", "2026-09", text, category, minimumDollars, person, kToday,
                                        limit);
}

TEST(FinanceAnswersTransactions, SearchesTextCategoryAndSize) {
    const Ledger ledger = household();
    const std::string period = "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)\n";
    // Filters combine, and a missing one doesn't restrict. Size ignores direction: from 100
    // dollars up, salary, transfer and purchase all match, and the net is 3000.00 - 500.00 -
    // 100.00 = 2400.00. A split is found through one part but is listed with both and counted in
    // full.
    const struct {
        const char* name;
        std::optional<std::string_view> text;
        std::optional<std::string_view> category;
        // Whole dollars, while amounts are in cents. The largest 64-bit value can't be multiplied
        // by 100 without overflow, so it must lead to no matches and not to a wrapped, smaller
        // bound. A negative minimum is accepted too, and -5 still finds the 12.00 charge.
        std::optional<std::int64_t> minimum;
        std::string expected;
    } kCases[] = {
        {"display name or bank text, any case, trimmed", "  fresh MARKET ", std::nullopt, std::nullopt,
         period + "2 matching transactions, net \u2212$70.00. Largest first:\n"
                  "Sep 3, 2026 \u00B7 Fresh Market \u00B7 Groceries \u00B7 \u2212$100.00\n"
                  "Sep 10, 2026 \u00B7 Fresh Market \u00B7 Groceries \u00B7 $30.00"},
        {"the bank text alone matches", "mkt 0042", std::nullopt, std::nullopt,
         period + "2 matching transactions, net \u2212$70.00. Largest first:\n"
                  "Sep 3, 2026 \u00B7 Fresh Market \u00B7 Groceries \u00B7 \u2212$100.00\n"
                  "Sep 10, 2026 \u00B7 Fresh Market \u00B7 Groceries \u00B7 $30.00"},
        {"a split matches by any part and lists them all", std::nullopt, "din", std::nullopt,
         period + "2 matching transactions, net \u2212$64.50. Largest first:\n"
                  "Sep 12, 2026 \u00B7 Costco Whse \u00B7 Dining \u2212$20.00; Groceries \u2212$40.00 \u00B7 "
                  "\u2212$60.00\n"
                  "Sep 5, 2026 \u00B7 Corner Cafe \u00B7 Dining \u00B7 \u2212$4.50"},
        {"a minimum in either direction, every kind", std::nullopt, std::nullopt, 100,
         period + "3 matching transactions, net $2,400.00. Largest first:\n"
                  "Sep 1, 2026 \u00B7 Acme Corp Payroll \u00B7 Salary \u00B7 $3,000.00\n"
                  "Sep 6, 2026 \u00B7 Transfer To Savings \u00B7 Transfer \u00B7 \u2212$500.00\n"
                  "Sep 3, 2026 \u00B7 Fresh Market \u00B7 Groceries \u00B7 \u2212$100.00"},
        {"kind label when there is no category", "mystery", std::nullopt, -5,
         period + "1 matching transactions, net \u2212$12.00. Largest first:\n"
                  "Sep 7, 2026 \u00B7 Mystery Shop \u00B7 Needs review \u00B7 \u2212$12.00"},
        {"uncategorised rows never match a category", "transfer", "a", std::nullopt,
         period + "No matching transactions."},
        {"a minimum too large for cents", std::nullopt, std::nullopt, std::numeric_limits<std::int64_t>::max(),
         period + "No matching transactions."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(ledger, c.text, c.category, c.minimum), c.expected);
    }
}

// The search folds case fully and composes first: "STRASSE" finds "Straßenbahn", and a decomposed accent finds
// the composed letter.
TEST(FinanceAnswersTransactions, SearchFoldsCaseFully) {
    Fixtures::LedgerBuilder builder = Fixtures::basicLedger();
    builder.add(Fixtures::transaction(Fixtures::id(0x500), Fixtures::id(10), Fixtures::day(2026, 9, 4), -250,
                                      "Stra\u00DFenbahn Ticket 12"));
    // The merchant name derived from this text has plain letters, so the row can be found both
    // with the accent, through the bank text, and without it, through the name.
    builder.add(Fixtures::transaction(Fixtures::id(0x501), Fixtures::id(10), Fixtures::day(2026, 9, 5), -450,
                                      "Caf\u00E9 Roma"));
    const Ledger ledger = builder.build();
    // Folding can change the length of the text: sharp s becomes ss, and an e with a combining
    // accent becomes one letter. The last case uses a grave accent, which matches neither the
    // acute one in the bank text nor the plain e in the merchant name.
    const struct {
        const char* name;
        std::string_view text;
        bool found;
    } kCases[] = {
        {"double s finds sharp s", "STRASSE", true},
        {"sharp s finds itself in any case", "STRA\u00DFE", true},
        {"decomposed accent", "CAFE\u0301", true},
        {"the merchant is named in plain letters", "cafe roma", true},
        {"accents are not dropped from the search", "caf\u00E8", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string answer = find(ledger, c.text, std::nullopt, std::nullopt);
        EXPECT_EQ(answer.find("1 matching transactions") != std::string::npos, c.found) << answer;
    }
}

TEST(FinanceAnswersTransactions, NeverListsPendingVoidedOrSuperseded) {
    // All three would be the largest matches.
    const std::string answer = find(household(), std::nullopt, std::nullopt, std::nullopt, 25);
    // Looks for amounts, because the excluded rows share their bank text with rows that may be
    // listed.
    EXPECT_EQ(answer.find("$999"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("$998"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("$15.00"), std::string::npos) << answer;
    // The eight rows left include the transfer and both that need review: 3000.00 + 50.00 + 30.00
    // - 500.00 - 100.00 - 60.00 - 12.00 - 4.50 = 2403.50.
    EXPECT_NE(answer.find("\n8 matching transactions, net $2,403.50. Largest first:\n"), std::string::npos) << answer;
}

TEST(FinanceAnswersTransactions, LimitIsClampedButTheCountCoversEveryMatch) {
    Fixtures::LedgerBuilder b = people();
    // i / 2 gives each pair one amount, from 10.00 to 10.14, so the net is 2 × (150.00 + 1.05) =
    // 302.10. i % 28 keeps the day inside September; the last pair, 28 and 29, falls on the 1st
    // and 2nd.
    for (std::uint64_t i = 0; i < 30; ++i) {
        // Pairs of equal size on different days: the older one first.
        b.add(filed(100 + i, kChecking, day(2026, 9, 1 + static_cast<int>(i % 28)), -(1000 + static_cast<Cents>(i / 2)),
                    "SHOP", K::expense));
    }
    const Ledger ledger = b.build();
    // Limits are held between 1 and 25, so 0 and -3 list one line and 40 lists 25.
    const struct {
        const char* name;
        std::int64_t limit;
        std::size_t lines;
    } kCases[] = {{"zero lists one", 0, 1}, {"negative lists one", -3, 1}, {"the tools' fifteen", 15, 15},
                  {"forty lists twenty-five", 40, 25}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string answer = find(ledger, "shop", std::nullopt, std::nullopt, c.limit);
        // The period and the heading each end in a line feed and the last entry doesn't, which
        // makes one more line feed than entries.
        EXPECT_EQ(static_cast<std::size_t>(std::count(answer.begin(), answer.end(), '\n')), c.lines + 1) << answer;
        EXPECT_NE(answer.find("\n30 matching transactions, net \u2212$302.10. Largest first:\n"), std::string::npos);
    }
    // The largest pair is the one added last, so its place at the top shows that sorting comes
    // before the cut to two lines.
    const std::string two = find(ledger, "shop", std::nullopt, std::nullopt, 2);
    EXPECT_NE(two.find("Largest first:\nSep 1, 2026 \u00B7 Shop \u00B7 Spending \u00B7 \u2212$10.14\n"
                       "Sep 2, 2026 \u00B7 Shop \u00B7 Spending \u00B7 \u2212$10.14"),
              std::string::npos)
        << two;
}

TEST(FinanceAnswersTransactions, Errors) {
    const Ledger ledger = household();
    // September has no 31st, so the end is refused, and that is reported ahead of the unknown
    // person.
    EXPECT_EQ(FinanceQueries::transactions(ledger, "2026-09", "2026-9-31", std::nullopt, std::nullopt, std::nullopt,
                                           "Jordan", kToday, 15),
              kPeriodError);
    // With a valid period the same name gives the person error.
    EXPECT_EQ(find(ledger, std::nullopt, std::nullopt, std::nullopt, 15, "Jordan"),
              "Error: no person named Jordan. People: Alex, Sam, or everyone.");
}

// MARK: - Recurring

LedgerTransaction subscription(std::uint64_t n, LocalDate date, Cents out, std::string raw,
                               std::uint64_t account = kChecking) {
    // Takes the price as a positive number and stores it as money going out. The default account
    // is the joint one, which decides whose answers the charge appears in.
    return filed(n, account, date, -out, std::move(raw), K::expense);
}

// Three evenly spaced charges make a series here, and the date passed in decides whether it is
// still active. Streamflix keeps 15.99 as its usual price although the latest charge was 17.99;
// the rise is told in brackets. Weekly Box was last seen 32 days before that date, more than four
// of its weeks, and is left out.
TEST(FinanceAnswersRecurring, ActiveChargesWithChangedPrices) {
    Fixtures::LedgerBuilder b = people();
    // Monthly, price raised on the latest charge.
    b.add(subscription(100, day(2026, 7, 1), 1599, "STREAMFLIX"))
        .add(subscription(101, day(2026, 8, 1), 1599, "STREAMFLIX"))
        .add(subscription(102, day(2026, 9, 1), 1799, "STREAMFLIX"));
    // Yearly, last paid 500 days ago: still in its window although before the 400-day span.
    const LocalDate yearly = LocalDate::fromDayNumber(kToday.dayNumber() - 500);
    // 500 days before October 5, 2026 is May 23, 2025, the date expected in the answer. The older
    // two charges lie 365 and 730 days before it, which makes the series yearly.
    b.add(subscription(110, yearly.addingDays(-730), 9900, "DOMAIN RENEWAL"))
        .add(subscription(111, yearly.addingDays(-365), 9900, "DOMAIN RENEWAL"))
        .add(subscription(112, yearly, 9900, "DOMAIN RENEWAL"));
    // Stopped: weekly, last seen a month ago.
    b.add(subscription(120, day(2026, 8, 20), 500, "WEEKLY BOX"))
        .add(subscription(121, day(2026, 8, 27), 500, "WEEKLY BOX"))
        .add(subscription(122, day(2026, 9, 3), 500, "WEEKLY BOX"));
    const Ledger ledger = b.build();
    EXPECT_EQ(FinanceQueries::recurring(ledger, "", kToday),
              "Active recurring charges (2):\n"
              "Streamflix: monthly, about $15.99, last Sep 1, 2026 (changed from $15.99 to $17.99)\n"
              "Domain Renewal: yearly, about $99.00, last May 23, 2025");
    // Position 0 means the answer starts with this text. The shared selection takes in the joint
    // account, where both active charges are.
    EXPECT_EQ(FinanceQueries::recurring(ledger, "shared", kToday).find("Active recurring charges (2):"), 0u);
    // A charge on the joint account isn't counted as Alex's, so the same ledger gives nothing
    // here.
    EXPECT_EQ(FinanceQueries::recurring(ledger, "alex", kToday), "No active recurring charges found.");
    EXPECT_EQ(FinanceQueries::recurring(ledger, "Jordan", kToday),
              "Error: no person named Jordan. People: Alex, Sam, or everyone.");
}

// The heading counts all 25 series although the list stops at twenty.
TEST(FinanceAnswersRecurring, TwentyListedOfTwentyFive) {
    Fixtures::LedgerBuilder b = people();
    std::uint64_t n = 100;
    // The letter keeps the bank texts apart, so they form 25 series and not one. Prices run from
    // 10.00 for A to 10.24 for Y.
    for (int merchant = 0; merchant < 25; ++merchant) {
        const std::string raw = "SERVICE " + std::string(1, static_cast<char>('A' + merchant));
        // Three monthly charges, the last on September 2, leave each series active on October 5.
        for (int month = 7; month <= 9; ++month) b.add(subscription(n++, day(2026, month, 2), 1000 + merchant, raw));
    }
    const std::string answer = FinanceQueries::recurring(b.build(), std::nullopt, kToday);
    // The series share their interval and last date, so Y can lead only by its price, the highest
    // of them.
    EXPECT_EQ(answer.find("Active recurring charges (25):\nService Y: monthly, about $10.24, last Sep 2, 2026\n"), 0u)
        << answer;
    // One line feed after the heading and nineteen between the entries make twenty; nothing
    // follows the last entry.
    EXPECT_EQ(std::count(answer.begin(), answer.end(), '\n'), 20);
}

}  // namespace
}  // namespace mossbridge
