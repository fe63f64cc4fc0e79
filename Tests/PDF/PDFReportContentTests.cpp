// Gathering a report's content: styles, the spending assignment table, the savings goal, the running recurring
// charges, the merchant icons and the key facts.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Demo/DemoLedger.h"
#include "LedgerFixtures.h"
#include "MossbridgePDF/PDFKeyFacts.h"
#include "MossbridgePDF/ReportPDF.h"
#include "PDFTestSupport.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

// Fixtures::id turns these numbers into ids, and the tests rebuild an id from its number, so
// people, account and categories each need their own. Transactions added to a ledger here use 100
// and up.
constexpr std::uint64_t kAlex = 1, kSam = 2, kRiley = 3, kChecking = 10, kDining = 20, kSalary = 21;

// Amounts are signed cents with money out negative, so -4'250 is $42.50 spent. The date falls
// inside kMarch, and the category stays kDining even when `kind` is income.
LedgerTransaction spending(std::uint64_t n, Cents amount, std::optional<SpendingAssignment> assignment,
                           TransactionKind kind = TransactionKind::expense) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(kChecking), day(2026, 3, 10), amount, "CORNER CAFE #12");
    t.kind = kind;
    t.categoryID = id(kDining);
    t.review = ReviewState::confirmed;
    t.spendingAssignment = assignment;
    return t;
}

// Returned unbuilt, so that a test can add transactions or change settings before calling build().
// No transactions are in it yet.
Fixtures::LedgerBuilder household() {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAlex), "Alex"))
        .add(Fixtures::person(id(kSam), "Sam"))
        .add(Fixtures::person(id(kRiley), "Riley"))
        .add(Fixtures::account(id(kChecking), "Checking"))
        .add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::category(id(kSalary), "Salary", CategoryGroup::income));
    return b;
}

// Lists every transaction of the ledger as included, whatever its date: `span` is only recorded in
// the filter and selects nothing here. The report's totals stay as emptyReport gives them.
Report reportOver(const Ledger& ledger, DateSpan span, bool wholeHousehold = true) {
    Report report = PDFTesting::emptyReport();
    report.filter.span = span;
    report.filter.wholeHousehold = wholeHousehold;
    for (const auto& transaction : ledger.transactions) report.includedIDs.push_back(transaction.id);
    // Puts the ids in ascending order, whatever order the ledger holds its transactions in.
    std::sort(report.includedIDs.begin(), report.includedIDs.end());
    return report;
}

// Both end days belong to the span, so this is exactly one whole month; the savings goal cases
// depend on that.
const DateSpan kMarch(day(2026, 3, 1), day(2026, 3, 31));

// Keeps the remaining arguments the same for each test, so results differ only through the ledger,
// the report and the recurring charges.
PDFReportContent build(const Ledger& ledger, const Report& report, std::vector<RecurringCharge> recurring = {}) {
    return PDFReportContent::build(report, ledger, {}, false, recurring, Fixtures::now());
}

// --- Styles ---

TEST(PDFReportStyles, NamesRawValuesAndDetails) {
    EXPECT_EQ(PDFReportStyles::rawValue(PDFReportStyle::everyday), "everyday");
    EXPECT_EQ(PDFReportStyles::name(PDFReportStyle::precision), "Precision");
    EXPECT_EQ(PDFReportStyles::detail(PDFReportStyle::signature),
              "Elegant headings, open spacing, and understated accents in your skin's colour.");
    EXPECT_EQ(PDFReportStyles::fromRawValue("signature"), PDFReportStyle::signature);
    // Raw values match exactly, case included: the display name "Signature" is not a raw value,
    // and neither is the empty string.
    EXPECT_EQ(PDFReportStyles::fromRawValue("Signature"), std::nullopt);
    EXPECT_EQ(PDFReportStyles::fromRawValue(""), std::nullopt);
    EXPECT_EQ(kAllPDFReportStyles[1], PDFReportStyle::everyday);
}

// --- Spending assignment ---

TEST(PDFReportContentAllocation, PeopleInLedgerOrderThenSharedThenUnassigned) {
    Fixtures::LedgerBuilder b = household();
    // Sam's two expenses add up with the sign turned: 4'250 + 500 = 4'750. Alex and Riley have
    // nothing assigned and get no row, and the income of 250'000 enters none of the rows.
    b.add(spending(100, -4'250, SpendingAssignment::person(id(kSam))))
        .add(spending(101, -1'000, SpendingAssignment::shared()))
        .add(spending(102, -500, SpendingAssignment::person(id(kSam))))
        .add(spending(103, -300, SpendingAssignment::unassigned()))
        .add(spending(104, 250'000, std::nullopt, TransactionKind::income));
    const Ledger ledger = b.build();
    const auto content = build(ledger, reportOver(ledger, kMarch));
    EXPECT_EQ(content.allocation, (std::vector<PDFReportContent::Allocation>{
                                      {"Sam", 4'750}, {"Shared household", 1'000}, {"Unassigned", 300}}));
}

TEST(PDFReportContentAllocation, ARefundNetsAndAZeroPersonKeepsARowButNoSpendingMeansNoRows) {
    Fixtures::LedgerBuilder b = household();
    // Alex's -2'000 and +2'000 net to 0, yet the row stays because spending was assigned to Alex.
    // Sam, Riley and Unassigned have no transactions at all, so they have no row.
    b.add(spending(100, -2'000, SpendingAssignment::person(id(kAlex))))
        .add(spending(101, 2'000, SpendingAssignment::person(id(kAlex))))  // a refund filed as spending
        .add(spending(102, -700, SpendingAssignment::shared()));
    const Ledger ledger = b.build();
    EXPECT_EQ(build(ledger, reportOver(ledger, kMarch)).allocation,
              (std::vector<PDFReportContent::Allocation>{{"Alex", 0}, {"Shared household", 700}}));

    // With income alone the list is empty, rather than a set of rows at zero; a caller can take an
    // empty list to mean there is nothing to show.
    Fixtures::LedgerBuilder incomeOnly = household();
    incomeOnly.add(spending(100, 250'000, std::nullopt, TransactionKind::income));
    const Ledger second = incomeOnly.build();
    EXPECT_TRUE(build(second, reportOver(second, kMarch)).allocation.empty());
}

// --- Savings goal ---

TEST(PDFReportContentSavingsGoal, OnlyForTheWholeHouseholdOverWholeMonthsInTheGoalsCurrency) {
    const DateSpan marchToMay(day(2026, 3, 1), day(2026, 5, 31));
    // The first three rows satisfy every condition and differ in length. Each of the last four
    // breaks one condition of the first row, and std::nullopt then means no goal at all, not a
    // goal of zero.
    const struct {
        const char* name;
        DateSpan span;
        bool wholeHousehold;
        std::optional<std::string> goalCurrency;
        std::optional<Cents> expected;
    } kCases[] = {
        {"three whole months", marchToMay, true, "USD", 150'000},
        {"one whole month", kMarch, true, "USD", 50'000},
        {"a whole year", DateSpan(day(2026, 1, 1), day(2026, 12, 31)), true, "USD", 600'000},
        {"starts on the second", DateSpan(day(2026, 3, 2), day(2026, 5, 31)), true, "USD", std::nullopt},
        {"chosen people", marchToMay, false, "USD", std::nullopt},
        {"goal in another currency", marchToMay, true, "EUR", std::nullopt},
        {"goal without a currency", marchToMay, true, std::nullopt, std::nullopt},
    };
    for (const auto& c : kCases) {
        Fixtures::LedgerBuilder b = household();
        b.ledger.updateSettings([&](LedgerSettings& settings) {
            // The setting is per month and is multiplied by the whole months in the span: 3 ×
            // 50'000 = 150'000 for March to May, 12 × 50'000 = 600'000 for the year.
            settings.monthlySavingsGoal = 50'000;
            settings.monthlySavingsGoalCurrency = c.goalCurrency;
        });
        const Ledger ledger = b.build();
        EXPECT_EQ(build(ledger, reportOver(ledger, c.span, c.wholeHousehold)).savingsGoal, c.expected) << c.name;
    }
}

// --- Recurring charges and icons ---

TEST(PDFReportContentIcons, OnlyRunningChargesStayAndIconsCoverWhatTheReportCanShow) {
    Fixtures::LedgerBuilder b = household();
    b.add(spending(100, -1'599, std::nullopt)).add(spending(101, -999, std::nullopt));
    // Dated outside the report and named only by the inactive charge, so nothing that can be shown
    // refers to it and it must get no icon.
    LedgerTransaction outside = spending(102, -899, std::nullopt);
    outside.date = day(2025, 1, 5);
    b.add(outside);
    const Ledger ledger = b.build();
    Report report = PDFTesting::emptyReport();
    // Only 100 is included. Transaction 101 can get its icon only through the active charge that
    // lists it.
    report.includedIDs = {id(100)};

    // `inactive` leaves isActive at its default, so the test relies on that default being false.
    // `c` has no transactions and still stays, since being active is what counts.
    RecurringCharge a, inactive, c;
    a.merchantName = "A";
    a.isActive = true;
    a.transactionIDs = {id(101)};
    inactive.merchantName = "B";
    inactive.transactionIDs = {id(102)};
    c.merchantName = "C";
    c.isActive = true;
    const auto content = build(ledger, report, {a, inactive, c});
    // ASSERT ends the test on a wrong size, before the lines below index into the list.
    ASSERT_EQ(content.recurring.size(), 2u);
    EXPECT_EQ(content.recurring[0].merchantName, "A");
    EXPECT_EQ(content.recurring[1].merchantName, "C");
    EXPECT_TRUE(content.merchantIcons.contains(id(100)));
    EXPECT_TRUE(content.merchantIcons.contains(id(101)));
    EXPECT_FALSE(content.merchantIcons.contains(id(102)));
    // The fallback icon: initials of the merchant and the category's symbol.
    EXPECT_EQ(content.merchantIcons.at(id(100)).symbol, "fork.knife");
    EXPECT_EQ(content.merchantIcons.at(id(100)).tone, MerchantIconTone::ochre);
}

TEST(PDFReportContentIcons, ALineTakesTheFirstIconItsTransactionsHaveElseOneFromItsName) {
    PDFReportContent content = PDFTesting::contentOf(PDFTesting::emptyReport());
    PDFMerchantIcon second;
    second.initials = "SE";
    content.merchantIcons[id(2)] = second;
    // The ids are tried in order: id(1) has no icon, so the one stored for id(2) is used and the
    // name "Anything" plays no part.
    EXPECT_EQ(content.merchantIcon("Anything", {id(1), id(2)}), second);
    // No icon is stored for id(3), so one is made from the name alone: initials, no symbol and the
    // neutral tone.
    const PDFMerchantIcon fromName = content.merchantIcon("Corner cafe", {id(3)});
    EXPECT_EQ(fromName.initials, "CC");
    EXPECT_EQ(fromName.symbol, std::nullopt);
    EXPECT_EQ(fromName.tone, MerchantIconTone::neutral);
}

TEST(PDFMerchantIcons, InitialsComeFromTheFirstTwoWords) {
    // Punctuation separates words too: "7-Eleven store" begins with "7" and "Eleven", giving "7E"
    // and not "7S". A name without letters or digits gives "?", and upper-casing reaches beyond
    // ASCII, as the accented case shows.
    const struct {
        const char* name;
        const char* initials;
    } kCases[] = {
        {"Trader Joe's", "TJ"}, {"costco", "C"},       {"7-Eleven store", "7E"},
        {"", "?"},              {"  --  ", "?"},        {"\u00e9cole Lyon", "\u00c9L"},
    };
    for (const auto& c : kCases) EXPECT_EQ(MerchantIcons::initials(c.name), c.initials) << c.name;
}

// --- Key facts ---

TEST(PDFKeyFacts, SpendingIncomeSavingsAndTheLargestCategoriesAtMostSix) {
    ReportComparison comparison;
    comparison.current = PDFTesting::emptyReport();
    comparison.previous = PDFTesting::emptyReport();
    comparison.previous.filter.span = DateSpan(day(2026, 2, 1), day(2026, 2, 28));
    // The change is measured against the previous amount: (234'567 - 210'000) / 210'000 = 0.11699,
    // shown as +11.7%. Savings are 100'000 - 234'567 = -134'567 cents, which is -134.6% of income.
    comparison.current.spending = 234'567;
    comparison.previous.spending = 210'000;
    comparison.current.income = 100'000;
    comparison.previous.income = 100'000;
    // Three sentences on spending, income and savings leave room for three of these five
    // categories under the limit of six. The amounts are equal, so the expected order is the order
    // given.
    for (int i = 0; i < 5; ++i) {
        CategoryLine line = PDFTesting::category("Category " + std::to_string(i), 1'000);
        line.count = 1;
        comparison.current.categories.push_back(line);
    }
    const auto facts = PDFKeyFacts::sentences(comparison);
    ASSERT_EQ(facts.size(), 6u);
    EXPECT_EQ(facts[0], "Spending in March 2026 was $2,345.67, compared with $2,100.00 in February 2026 (+11.7%).");
    EXPECT_EQ(facts[1], "Income in March 2026 was $1,000.00, compared with $1,000.00 in February 2026 (no change).");
    EXPECT_EQ(facts[2], "Savings in March 2026 were \u2212$1,345.67, \u2212134.6% of income.");
    EXPECT_EQ(facts[3], "Spending on Category 0 in March 2026 was $10.00 across 1 transactions.");
    EXPECT_EQ(facts[5], "Spending on Category 2 in March 2026 was $10.00 across 1 transactions.");

    // Both zeros would be divisors. A previous amount of 0 drops the bracketed change, and an
    // income of 0 replaces the savings rate with a remark.
    comparison.current.income = 0;
    comparison.previous.spending = 0;
    const auto noIncome = PDFKeyFacts::sentences(comparison);
    EXPECT_EQ(noIncome[0], "Spending in March 2026 was $2,345.67, compared with $0.00 in February 2026.");
    EXPECT_EQ(noIncome[2], "Savings in March 2026 were \u2212$2,345.67 (no income recorded, so no savings rate).");
}

// --- From a ledger ---

TEST(PDFReportContentFromLedger, TheDemoHouseholdGivesAFullContent) {
    const LocalDate today = day(2026, 12, 12);
    const Ledger ledger = DemoLedger::make(today);
    ReportFilter filter;
    filter.span = DateSpan(day(2026, 11, 1), day(2026, 11, 30));
    const auto content = ReportPDF::contentFor(ledger, filter, today, Fixtures::now());
    EXPECT_FALSE(content.report.includedIDs.empty());
    EXPECT_FALSE(content.summaryIsAI);
    // Without bullets passed in, the summary is filled from the ledger, and the demo household has
    // enough to reach the maximum.
    EXPECT_EQ(content.summary.size(), PDFKeyFacts::kMaximumFacts);
    EXPECT_FALSE(content.allocation.empty());
    EXPECT_EQ(content.timeZoneID, "America/Los_Angeles");
    for (const UUID& included : content.report.includedIDs) EXPECT_TRUE(content.merchantIcons.contains(included));

    // Bullets passed in replace the generated ones entirely, and the flag after them comes back as
    // summaryIsAI.
    const auto given = ReportPDF::contentFor(ledger, filter, today, Fixtures::now(),
                                             std::vector<std::string>{"Checked bullet."}, true);
    EXPECT_EQ(given.summary, std::vector<std::string>{"Checked bullet."});
    EXPECT_TRUE(given.summaryIsAI);
}

TEST(PDFPage, TheHeaderShortensOnlyScopeLabelsOf106CharactersOrMore) {
    const std::string exactly105(105, 's');
    EXPECT_EQ(ReportPDF::headerScopeLabel(exactly105), exactly105);
    // 106 characters become the first 102 plus one ellipsis, 103 in total, while 105 pass through
    // unchanged.
    EXPECT_EQ(ReportPDF::headerScopeLabel(exactly105 + "t"), std::string(102, 's') + "\u2026");
}

TEST(PDFPalettes, ForestIsFixedAndOtherSkinsMixFromTheirAccent) {
    EXPECT_EQ(PDFPalette::forSkin("forest"), PDFPalette::standard());
    const PDFPalette bordeaux = *PDFPalette::forSkin("bordeaux");
    EXPECT_EQ(bordeaux.accent, PDFColor::hex(0xA33B4F));
    // Each mix is checked on one channel. Here pale is 8% accent and 92% white: 0xA3 is 163, so
    // 0.08 × 0.6392 + 0.92 = 0.9711.
    EXPECT_NEAR(bordeaux.pale.red, 0.08 * (0xA3 / 255.0) + 0.92, 1e-12);
    EXPECT_NEAR(bordeaux.ink.green, 0.15 * (0x3B / 255.0) + 17.0 / 255.0, 1e-12);
    EXPECT_NEAR(bordeaux.muted.blue, 0.2 * (0x4F / 255.0) + 0.8 * 87.0 / 255.0, 1e-12);
    // Skin names are matched with their case; an unknown one gives no palette, so the result must
    // be checked before it is dereferenced.
    EXPECT_EQ(PDFPalette::forSkin("Bordeaux"), std::nullopt);
}

}  // namespace
}  // namespace mossbridge
