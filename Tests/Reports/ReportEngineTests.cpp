/*
 * Checks how ReportEngine::build turns a ledger and a ReportFilter into a Report: totals, category
 * and merchant lines, months, account names, the pending and review groups, and the note about
 * rows filed by the model. Several tests share the March household that marchLedger builds and
 * expect exact sums in cents from it, so changing a row there moves numbers in several tests. The
 * others build small ledgers of their own, or fill a Report by hand to test its arithmetic. Ledger
 * amounts are negative for money out, while the report's spending comes out positive.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/ReportEngine.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

// Ids of the March household below.
constexpr std::uint64_t kAlex = 1, kSam = 2;
constexpr std::uint64_t kChecking = 10, kCard = 11, kSamCard = 12;
// Category 99 is not added to the ledger, so row 105, which carries it, acts as a row whose
// category was deleted.
constexpr std::uint64_t kDining = 20, kGroceries = 21, kSalary = 22, kGifts = 23, kDeleted = 99;
constexpr std::uint64_t kCafe = 30;

// Builds a row that a person has filed and confirmed, so it isn't taken for a model filing waiting
// for a check; tests that want one overwrite method and review afterwards. Without a category the
// categoryID stays as the fixture made it, as for the split, the transfers and the rows to review.
LedgerTransaction filed(std::uint64_t n, std::uint64_t account, LocalDate date, Cents amount, std::string raw,
                        TransactionKind kind, std::optional<std::uint64_t> category = std::nullopt) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(account), date, amount, std::move(raw));
    t.kind = kind;
    if (category) t.categoryID = id(*category);
    t.method = MatchMethod::manual;
    t.review = ReviewState::confirmed;
    return t;
}

// Passed to build as today's date. It lies 15 days after the end of March, so no note says that
// the period is still running.
const LocalDate kAfterMarch = day(2026, 4, 15);
// Both ends belong to the span: rows of March 1 and March 31 count, those of February 28 and April
// 1 don't.
const DateSpan kMarch(day(2026, 3, 1), day(2026, 3, 31));

// A household's March: groceries with a refund, a cafe, a split, a deleted category, salary, a gift, a transfer
// pair, two rows that need review, a pending charge, and rows that must not count (outside the span, voided,
// superseded).
Ledger marchLedger() {
    using K = TransactionKind;
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAlex), "Alex"))
        .add(Fixtures::person(id(kSam), "Sam"))
        .add(Fixtures::account(id(kChecking), "Joint Checking", AccountType::checking, {id(kAlex), id(kSam)}))
        .add(Fixtures::account(id(kCard), "Alex's Card", AccountType::creditCard, {id(kAlex)}))
        .add(Fixtures::account(id(kSamCard), "Sam's Card", AccountType::creditCard, {id(kSam)}))
        .add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::category(id(kGroceries), "Groceries"))
        .add(Fixtures::category(id(kSalary), "Salary", CategoryGroup::income))
        .add(Fixtures::category(id(kGifts), "GIFTS Received", CategoryGroup::income))
        .add(Fixtures::merchant(id(kCafe), "Corner Cafe"));

    // The refund is an expense row with a positive amount, not income, so it lowers spending: the
    // two rows net to 10000 - 3000 = 7000.
    b.add(filed(101, kCard, day(2026, 3, 3), -10000, "FRESH MARKET 0042", K::expense, kGroceries))
        .add(filed(102, kCard, day(2026, 3, 10), 3000, "FRESH MARKET 0042", K::expense, kGroceries));
    LedgerTransaction cafe = filed(103, kCard, day(2026, 3, 5), -450, "CORNER CAFE #12", K::expense, kDining);
    // With a merchant record the row is grouped under the record's id; rows without one are
    // grouped by a key made from their raw text.
    cafe.merchantID = id(kCafe);
    b.add(cafe);
    LedgerTransaction split = filed(104, kChecking, day(2026, 3, 12), -6000, "COSTCO WHSE #123", K::expense);
    // The parts add up to the row's amount, -2000 - 2500 - 1500 = -6000. Two of them share
    // Groceries, so that category gets 4000 from a single transaction.
    split.splits = std::vector<TransactionSplit>{{id(501), id(kDining), -2000, ""},
                                                 {id(502), id(kGroceries), -2500, ""},
                                                 {id(503), id(kGroceries), -1500, ""}};
    b.add(split)
        .add(filed(105, kChecking, day(2026, 3, 20), -700, "OLD SHOP", K::expense, kDeleted))
        .add(filed(106, kChecking, day(2026, 3, 1), 250000, "ACME CORP PAYROLL", K::income, kSalary))
        .add(filed(107, kChecking, day(2026, 3, 31), 5000, "GRANDMA GIFT", K::income, kGifts))
        .add(filed(108, kChecking, day(2026, 3, 6), -50000, "TRANSFER TO CARD", K::transfer))
        .add(filed(109, kCard, day(2026, 3, 6), 50000, "PAYMENT THANK YOU", K::transfer))
        .add(filed(110, kCard, day(2026, 3, 7), -2000, "MYSTERY 1", K::unknown))
        .add(filed(111, kChecking, day(2026, 3, 8), 500, "MYSTERY 2", K::unknown));
    // Pending and of kind transfer at once: it must land in the pending count and leave the
    // transfer count at the two rows above.
    LedgerTransaction pending = filed(112, kCard, day(2026, 3, 9), -1200, "CORNER CAFE #12", K::transfer);
    pending.status = TransactionStatus::pending;
    b.add(pending);
    LedgerTransaction superseded = filed(113, kCard, day(2026, 3, 9), -1300, "GAS", K::expense, kDining);
    superseded.status = TransactionStatus::pending;
    // The row is still pending, so this field is what must keep it out of the pending count, where
    // row 112 stands alone.
    superseded.supersededBy = id(101);
    LedgerTransaction voided = filed(114, kCard, day(2026, 3, 9), -1400, "GAS", K::expense, kDining);
    voided.voided = true;
    // After the two rows that must not count come one a day before March, one a day after it, and
    // the sole row of Sam's card, which is therefore in scope without any activity in March.
    b.add(superseded)
        .add(voided)
        .add(filed(115, kCard, day(2026, 2, 28), -999, "BEFORE", K::expense, kDining))
        .add(filed(116, kCard, day(2026, 4, 1), -888, "AFTER", K::expense, kDining))
        .add(filed(117, kSamCard, day(2026, 1, 2), -333, "SAM OLD", K::expense, kDining));
    return b.build();
}

// Choosing nobody and leaving the whole-household value open makes the filter cover the whole
// household, so the two switches and the mode have no effect here. The empty account set puts no
// limit on accounts, but the currency still does.
ReportFilter wholeHousehold(DateSpan span = kMarch) {
    return ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
}

// Keeps the order given, so a comparison with its result checks the order of a report's id list as
// well as its members.
std::vector<UUID> ids(std::initializer_list<std::uint64_t> numbers) {
    std::vector<UUID> result;
    for (auto n : numbers) result.push_back(id(n));
    return result;
}

TEST(ReportBuildTest, TotalsOfTheWholeHousehold) {
    const Report report = ReportEngine::build(marchLedger(), wholeHousehold(), kAfterMarch);
    EXPECT_EQ(report.scopeLabel, "Whole household");
    // Salary of 250000 plus the gift of 5000: the gift is part of income and is also shown on its
    // own below.
    EXPECT_EQ(report.income, 255000);
    EXPECT_EQ(report.giftsReceived, 5000);
    // Groceries less the refund, the cafe, the whole split and the row with the deleted category,
    // 14150 in all.
    EXPECT_EQ(report.spending, 10000 - 3000 + 450 + 6000 + 700);
    EXPECT_EQ(report.refunds, 3000);
    EXPECT_EQ(report.savings(), 255000 - 14150);
    // Both sides of the transfer count as rows, but the volume is the 50000 that moved, not
    // 100000.
    EXPECT_EQ(report.transferCount, 2);
    EXPECT_EQ(report.transferVolume, 50000);
    EXPECT_EQ(report.unknownCount, 2);
    // Money in and out of the rows to review is kept apart, and the outgoing sum keeps its minus
    // sign, unlike spending.
    EXPECT_EQ(report.unknownIn, 500);
    EXPECT_EQ(report.unknownOut, -2000);
    EXPECT_EQ(report.unknownIDs, ids({110, 111}));
    EXPECT_EQ(report.pendingCount, 1);
    EXPECT_EQ(report.pendingTotal, -1200);
    EXPECT_FALSE(report.isComplete());
    // In order of date, from the salary on March 1 to the gift on March 31, and not by id.
    // Transfers, rows to review and pending rows are not in the list.
    EXPECT_EQ(report.includedIDs, ids({106, 101, 103, 102, 104, 105, 107}));
    EXPECT_EQ(report.months, (std::vector<MonthLine>{{"2026-03", 255000, 14150}}));
    // Sam's Card is named although it has no row in March, because the whole household report
    // covers it.
    EXPECT_EQ(report.accountNames, (std::vector<std::string>{"Alex's Card", "Joint Checking", "Sam's Card"}));
}

TEST(ReportBuildTest, CategoryLinesNetRefundsAndSplits) {
    const Report report = ReportEngine::build(marchLedger(), wholeHousehold(), kAfterMarch);
    // Largest amount first: 11000, 2450 and 700, which add up to the spending of 14150.
    ASSERT_EQ(report.categories.size(), 3u);

    const CategoryLine& groceries = report.categories[0];
    EXPECT_EQ(groceries.id, id(kGroceries).text());
    EXPECT_EQ(groceries.categoryID, id(kGroceries));
    EXPECT_EQ(groceries.name, "Groceries");
    EXPECT_EQ(groceries.amount, 10000 - 3000 + 4000);
    EXPECT_EQ(groceries.refunds, 3000);
    // The two grocery parts of the split make one share.
    EXPECT_EQ(groceries.count, 3);
    EXPECT_EQ(groceries.transactionIDs, ids({101, 102, 104}));
    // Inside a category a merchant has only that category's share, so Costco shows 4000 here, 2000
    // under Dining and 6000 in the report's overall merchant list.
    EXPECT_EQ(groceries.merchants,
              (std::vector<MerchantLine>{{"key:FRESH MARKET", "Fresh Market", 7000, 2, ids({101, 102})},
                                         {"key:COSTCO WHSE", "Costco Whse", 4000, 1, ids({104})}}));

    const CategoryLine& dining = report.categories[1];
    EXPECT_EQ(dining.name, "Dining");
    EXPECT_EQ(dining.amount, 2450);
    EXPECT_EQ(dining.refunds, 0);
    EXPECT_EQ(dining.transactionIDs, ids({103, 104}));
    EXPECT_EQ(dining.merchants,
              (std::vector<MerchantLine>{{"key:COSTCO WHSE", "Costco Whse", 2000, 1, ids({104})},
                                         {id(kCafe).text(), "Corner Cafe", 450, 1, ids({103})}}));

    // The category of row 105 can't be found, so its 700 is kept under a fixed id instead of being
    // dropped, and the lines still add up to the spending.
    const CategoryLine& deleted = report.categories[2];
    EXPECT_EQ(deleted.id, "uncategorized");
    EXPECT_EQ(deleted.categoryID, std::nullopt);
    EXPECT_EQ(deleted.name, "Uncategorized");
    EXPECT_EQ(deleted.colorIndex, -1);
    EXPECT_EQ(deleted.amount, 700);
}

TEST(ReportBuildTest, MerchantLines) {
    const Report report = ReportEngine::build(marchLedger(), wholeHousehold(), kAfterMarch);
    // The split counts once, with its full amount.
    EXPECT_EQ(report.topMerchants,
              (std::vector<MerchantLine>{{"key:FRESH MARKET", "Fresh Market", 7000, 2, ids({101, 102})},
                                         {"key:COSTCO WHSE", "Costco Whse", 6000, 1, ids({104})},
                                         {"key:OLD SHOP", "Old Shop", 700, 1, ids({105})},
                                         {id(kCafe).text(), "Corner Cafe", 450, 1, ids({103})}}));
    EXPECT_EQ(report.incomeSources,
              (std::vector<MerchantLine>{{"key:ACME CORP PAYROLL", "Acme Corp Payroll", 250000, 1, ids({106})},
                                         {"key:GRANDMA GIFT", "Grandma Gift", 5000, 1, ids({107})}}));
}

// Runs one ledger through filters that choose people, accounts or a currency. With shared spending
// on, Alex's total gains the checking rows, 6000 + 700, and goes from 7450 to 14150, and the
// second transfer row comes in. For Sam's cards the checking rows count in full, while the pending
// charge and the other side of the transfer, both on Alex's card, drop out.
TEST(ReportBuildTest, PeopleModes) {
    const Ledger ledger = marchLedger();
    const struct {
        const char* name;
        ReportFilter filter;
        Cents spending;
        Cents income;
        std::int64_t transfers;
        std::int64_t pending;
        std::vector<std::string> accounts;
    } kCases[] = {
        // Checking has two users, so its rows are shared; the card is Alex's.
        {"Alex, assigned, without shared spending",
         ReportFilter(kMarch, {id(kAlex)}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned),
         10000 - 3000 + 450, 0, 1, 1, {"Alex's Card"}},
        {"Alex, assigned, with shared spending",
         ReportFilter(kMarch, {id(kAlex)}, {}, "USD", std::nullopt, true, false, PeopleMode::assigned), 14150,
         255000, 2, 1, {"Alex's Card", "Joint Checking"}},
        // Sam uses the joint checking account and his own card, whose only row lies in January.
        {"Sam, his cards",
         ReportFilter(kMarch, {id(kSam)}, {}, "USD", std::nullopt, false, false, PeopleMode::cards), 6000 + 700,
         255000, 1, 0, {"Joint Checking", "Sam's Card"}},
        {"only the card account chosen",
         ReportFilter(kMarch, {}, {id(kCard)}, "USD", std::nullopt, false, false, PeopleMode::assigned),
         10000 - 3000 + 450, 0, 1, 1, {"Alex's Card"}},
        {"a currency no account holds", ReportFilter(kMarch, {}, {}, "EUR", std::nullopt, false, false,
                                                     PeopleMode::assigned),
         0, 0, 0, 0, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Report report = ReportEngine::build(ledger, c.filter, kAfterMarch);
        EXPECT_EQ(report.spending, c.spending);
        EXPECT_EQ(report.income, c.income);
        EXPECT_EQ(report.transferCount, c.transfers);
        EXPECT_EQ(report.pendingCount, c.pending);
        EXPECT_EQ(report.accountNames, c.accounts);
    }
}

TEST(ReportBuildTest, EmptyLedger) {
    Ledger ledger = Fixtures::LedgerBuilder()
                        .add(Fixtures::person(id(kAlex), "Alex"))
                        .add(Fixtures::account(id(kChecking), "Checking"))
                        .build();
    // Starts and ends in mid-month, yet January, February and March must each get a line, with
    // zeros where nothing happened.
    const DateSpan quarter(day(2026, 1, 15), day(2026, 3, 10));
    const Report whole = ReportEngine::build(ledger, wholeHousehold(quarter), kAfterMarch);
    EXPECT_EQ(whole.income, 0);
    EXPECT_EQ(whole.spending, 0);
    EXPECT_TRUE(whole.categories.empty());
    EXPECT_TRUE(whole.topMerchants.empty());
    EXPECT_EQ(whole.months, (std::vector<MonthLine>{{"2026-01", 0, 0}, {"2026-02", 0, 0}, {"2026-03", 0, 0}}));
    EXPECT_EQ(whole.savingsRateTenths(), std::nullopt);
    EXPECT_TRUE(whole.isComplete());
    // An account without any transactions gets no note about missing data, and the span is over by
    // the date passed as today.
    EXPECT_TRUE(whole.notes.empty());
    EXPECT_EQ(whole.accountNames, std::vector<std::string>{"Checking"});

    const Report alex = ReportEngine::build(
        ledger, ReportFilter(quarter, {id(kAlex)}, {}, "USD", std::nullopt, true, true, PeopleMode::assigned),
        kAfterMarch);
    // With people chosen in the assigned mode, an account without rows is not named even with both
    // switches on, unlike in the whole household report above.
    EXPECT_TRUE(alex.accountNames.empty());
}

// The rate is savings over income in tenths of a percent, rounded to the nearest: 300 in and 301
// out gives -1 * 1000 / 300 = -3.33, so -3, and 2000 in and 1999 out gives 0.5, so 1. With zero or
// negative income there is no rate.
TEST(ReportBuildTest, SavingsRate) {
    const struct {
        const char* name;
        Cents income;
        Cents spending;
        std::optional<std::int64_t> expected;
    } kCases[] = {
        {"one cent saved whole", 1, 0, 1000},
        {"a third of a percent short, rounded", 300, 301, -3},
        {"half a tenth rounds away from zero", 2000, 1999, 1},
        {"no income", 0, 500, std::nullopt},
        {"negative income", -100, 0, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Report report;
        report.income = c.income;
        report.spending = c.spending;
        EXPECT_EQ(report.savingsRateTenths(), c.expected);
    }
}

TEST(ReportBuildTest, TopMerchantsKeepTheFifteenLargestWithTiesByName) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(kChecking), "Checking"));
    // Seventeen merchants: "SHOP A" .. "SHOP Q"; B and C tie, and so do P and Q (the two smallest).
    const Cents amounts[] = {9000, 8000, 8000, 7000, 6500, 6000, 5500, 5000, 4500,
                             4000, 3500, 3000, 2500, 2000, 1500, 100, 100};
    // The letters run backwards while the amounts fall: i = 0 is SHOP Q with 9000, i = 1 and 2 are
    // SHOP P and SHOP O with 8000 each, and i = 15 and 16 are SHOP B and SHOP A with 100 each.
    // Tied merchants are thus added against the order of their names, so a list left in the order
    // of adding would fail.
    for (int i = 0; i < 17; ++i) {
        const std::string raw = std::string("SHOP ") + static_cast<char>('Q' - i);
        b.add(filed(200 + static_cast<std::uint64_t>(i), kChecking, day(2026, 3, 2), -amounts[i], raw,
                    TransactionKind::expense));
    }
    const Report report = ReportEngine::build(b.build(), wholeHousehold(), kAfterMarch);
    // The list stops at fifteen, so SHOP B and SHOP A are cut and SHOP C with 1500 comes last.
    ASSERT_EQ(report.topMerchants.size(), 15u);
    EXPECT_EQ(report.topMerchants[0].name, "Shop Q");
    // Equal amounts come by name: "Shop N" before "Shop O".
    EXPECT_EQ(report.topMerchants[1].name, "Shop O");
    EXPECT_EQ(report.topMerchants[2].name, "Shop P");
    EXPECT_EQ(report.topMerchants[14].amount, 1500);
}

TEST(ReportBuildTest, SpanEndsAreIncludedAndPendingIsApart) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(kChecking), "Checking"));
    b.add(filed(1, kChecking, day(2026, 3, 1), -100, "A", TransactionKind::expense))
        .add(filed(2, kChecking, day(2026, 3, 31), -200, "B", TransactionKind::expense));
    // Unknown and pending at once: pending wins, so the row is not among those to review.
    LedgerTransaction pendingReview = filed(3, kChecking, day(2026, 3, 15), -300, "C", TransactionKind::unknown);
    pendingReview.status = TransactionStatus::pending;
    b.add(pendingReview);
    const Report report = ReportEngine::build(b.build(), wholeHousehold(), kAfterMarch);
    EXPECT_EQ(report.spending, 300);
    EXPECT_EQ(report.unknownCount, 0);
    EXPECT_EQ(report.pendingCount, 1);
    EXPECT_EQ(report.pendingTotal, -300);
}

TEST(ReportBuildTest, MerchantIdentity) {
    const Ledger ledger = marchLedger();
    // The text from #12 on is dropped to make the key, and the name shown is the key in title
    // case.
    LedgerTransaction t = Fixtures::transaction(id(1), id(kCard), day(2026, 3, 1), -100, "CORNER CAFE #12 SEATTLE");
    EXPECT_EQ(ReportEngine::merchantIdentity(t, ledger), (MerchantIdentity{"key:CORNER CAFE", "Corner Cafe"}));
    // The record's id replaces the key, so the identity changes although the name reads the same.
    t.merchantID = id(kCafe);
    EXPECT_EQ(ReportEngine::merchantIdentity(t, ledger), (MerchantIdentity{id(kCafe).text(), "Corner Cafe"}));
    t.merchantID = id(31);  // a merchant since deleted
    EXPECT_EQ(ReportEngine::merchantIdentity(t, ledger).id, "key:CORNER CAFE");
}

// The model's unchecked filings: counted, listed, and announced in the notes before the pending note.
TEST(ReportBuildTest, ModelFilingNote) {
    // Sets both fields because filed starts out with manual and confirmed.
    auto byModel = [](LedgerTransaction t) {
        t.method = MatchMethod::ai;
        t.review = ReviewState::automatic;
        return t;
    };
    // The expected orders show where the note goes: before the pending note if there is one,
    // otherwise after the first note, and first when it is alone.
    const struct {
        const char* name;
        bool pending;
        bool late;
        std::vector<std::string> order;
    } kCases[] = {
        {"before the pending note", true, true, {"ai-filed", "pending", "late-" + id(kChecking).text()}},
        {"second when there is no pending note", false, true, {"late-" + id(kChecking).text(), "ai-filed"}},
        {"alone", false, false, {"ai-filed"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder b;
        b.add(Fixtures::account(id(kChecking), "Checking"));
        // March 2 leaves 29 days without data up to March 31 and brings the late note; March 30
        // leaves one day and doesn't. The rows on March 1 keep an early note away in each case.
        b.add(byModel(filed(1, kChecking, day(2026, 3, c.late ? 2 : 30), -1250, "A", TransactionKind::expense)));
        // Transfers and rows the user confirmed are not model filings to check.
        b.add(byModel(filed(2, kChecking, day(2026, 3, 1), -999, "B", TransactionKind::transfer)));
        b.add(filed(3, kChecking, day(2026, 3, 1), -999, "C", TransactionKind::expense));
        if (c.pending) {
            LedgerTransaction p = filed(4, kChecking, day(2026, 3, 1), -100, "D", TransactionKind::expense);
            p.status = TransactionStatus::pending;
            b.add(p);
        }
        const Report report = ReportEngine::build(b.build(), wholeHousehold(), kAfterMarch);
        EXPECT_EQ(report.aiFiledIDs, ids({1}));
        std::vector<std::string> order;
        for (const auto& note : report.notes) order.push_back(note.id);
        EXPECT_EQ(order, c.order);
        for (const auto& note : report.notes) {
            // The sum in the text is the 1250 of row 1 alone, without the 999 of the transfer or
            // of the confirmed row.
            if (note.id != "ai-filed") continue;
            EXPECT_EQ(note.severity, DataNote::Severity::info);
            EXPECT_EQ(note.acknowledgement, std::nullopt);
            EXPECT_EQ(note.text,
                      "1 transaction was filed by On-Device AI ($12.50 in all) and you haven't checked them yet. "
                      "They're counted; check them in Review.");
        }
    }
}

TEST(ReportBuildTest, ModelFilingNoteCountsMagnitudesInTheReportCurrency) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(kChecking), "Girokonto", AccountType::checking, {}, "EUR"));
    // An expense of 1000 and an income of 250 give 12.50, the sum of the magnitudes, where a net
    // sum would give 7.50. The dates March 30 and March 1 leave room for neither a late nor an
    // early note, so one note remains.
    for (std::uint64_t n : {1, 2}) {
        LedgerTransaction t = filed(n, kChecking, day(2026, 3, n == 1 ? 30 : 1), n == 1 ? -1000 : 250, "A",
                                    n == 1 ? TransactionKind::expense : TransactionKind::income);
        t.method = MatchMethod::ai;
        t.review = ReviewState::automatic;
        b.add(t);
    }
    const Report report = ReportEngine::build(
        b.build(), ReportFilter(kMarch, {}, {}, "EUR", std::nullopt, false, false, PeopleMode::assigned),
        kAfterMarch);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_EQ(report.notes[0].text,
              "2 transactions were filed by On-Device AI (EUR 12.50 in all) and you haven't checked them yet. "
              "They're counted; check them in Review.");
}

}  // namespace
}  // namespace mossbridge
