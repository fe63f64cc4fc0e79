/*
 * Builds the demo household for fixed values of today and compares it with entries, totals and
 * texts worked out by hand. DemoView makes one ledger and indexes the builder's entries by line
 * number, apart from those entered by hand. ReferenceDraws repeats the random sequence to predict
 * drawn days and amounts. Line and draw numbers follow the order in which the demo adds entries,
 * so an entry or draw inserted early shifts the later ones that tests name. The last tests drive
 * the entry builder directly, then send a demo ledger through the store and the report engine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Demo/DemoLedger.h"
#include "Demo/DemoLedgerBuilder.h"
#include "LedgerSnapshot.h"
#include "Matching/MerchantText.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Store/LedgerStore.h"
#include "StoreTestSupport.h"

namespace mossbridge {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

LocalDate day(int y, int m, int d) { return LocalDate{y, m, d}; }

// The demo's random sequence written out again from its definition, so that expected values do not come from
// the code under test.
struct ReferenceDraws {
    // The start value has to equal the builder's own, because tests compare the raw state after
    // the same number of draws as well as the drawn values.
    std::uint64_t state = 194726;
    // The result lies in 0 to below - 1, so below must not be zero. The state wraps at 64 bits,
    // which is the modulus of the sequence, and the result comes from the upper 32 bits because
    // the low bits of such a generator repeat in short cycles. The first draw's upper half is
    // 2450182331, so next(5) returns 1 on a fresh sequence.
    std::uint64_t next(std::uint64_t below) {
        state = state * 6364136223846793005ULL + 1ULL;
        return (state >> 32) % below;
    }
    // The value of the n-th draw (from 1) of a fresh sequence.
    static std::uint64_t nth(int n, std::uint64_t below) {
        ReferenceDraws draws;
        // How far the state moves does not depend on below, so skipped draws can use any bound; 1
        // simply gives 0 each time.
        for (int i = 1; i < n; ++i) draws.next(1);
        return draws.next(below);
    }
};

// Takes dayNumber as days counted from 1970-01-01 and gives midnight in UTC, not in the
// household's own time zone.
Date midnightUTC(LocalDate date) { return Date::fromUnixSeconds(static_cast<double>(date.dayNumber()) * 86400); }

// Reading aids over one built ledger.
struct DemoView {
    // The view owns the ledger and, below, copies of its transactions; references returned by the
    // lookups are good only while the view lives.
    Ledger ledger;
    std::map<std::int64_t, LedgerTransaction> bySourceLine;  // builder-made entries only
    std::vector<LedgerTransaction> handMade;

    // An entry with an entrySource counts as made by hand; the rest go into the map under the
    // builder's line number. A repeated line number fails the running test and keeps the first
    // entry.
    explicit DemoView(LocalDate today) : ledger(DemoLedger::make(today)) {
        for (const LedgerTransaction& t : ledger.transactions) {
            if (t.entrySource) {
                handMade.push_back(t);
            } else {
                EXPECT_TRUE(bySourceLine.emplace(t.sourceLine, t).second) << "source line " << t.sourceLine << " twice";
            }
        }
    }
    // Throws std::out_of_range for a line that does not exist, which GoogleTest reports as a
    // failure of the test.
    const LedgerTransaction& line(std::int64_t n) const { return bySourceLine.at(n); }
    // The name has to match exactly and belong to one of the demo's accounts, since a reference
    // cannot stand for "nothing found".
    const Account& account(std::string_view name) const {
        const Account* found = ledger.accounts.findFirst([&](const Account& a) { return a.name == name; });
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    UUID personID(std::string_view name) const {
        return ledger.people.findFirst([&](const Person& p) { return p.name == name; })->id;
    }
    std::string accountName(const UUID& id) const { return ledger.account(id)->name; }
    // A missing merchant gives a marker text, so the name can go straight into comparisons and
    // into the text lines that compare two builds.
    std::string merchantName(const LedgerTransaction& t) const {
        const Merchant* m = ledger.merchant(t.merchantID);
        return m ? m->name : std::string("<none>");
    }
    // No category gives an empty string, so a lost category fails an ordinary comparison of names.
    std::string categoryName(const std::optional<UUID>& id) const {
        const LedgerCategory* c = ledger.category(id);
        return c ? c->name : std::string();
    }
    std::optional<UUID> categoryID(std::string_view name) const { return ledger.categoryNamed(name)->id; }
    // Hand-made entries are not in the line map, so they are found by their exact description; the
    // first match is returned.
    const LedgerTransaction& handMadeNamed(std::string_view description) const {
        auto hit = std::find_if(handMade.begin(), handMade.end(),
                                [&](const LedgerTransaction& t) { return t.rawDescription == description; });
        EXPECT_NE(hit, handMade.end()) << description;
        return *hit;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// The household and its time span

TEST(DemoLedgerSpan, EndsWithLastMonthAndStartsThirteenMonthsBeforeIt) {
    // The end is the last day of the month before today, and the start is the first of the month
    // thirteen months before that one. For 10 December 2026 that is 30 November 2026 and 1 October
    // 2025, fourteen calendar months counting both. The 31 March rows cover a today whose day
    // number does not exist in the month before, with February at 28 and at 29 days.
    const struct {
        const char* name;
        LocalDate today, end, start;
    } kCases[] = {
        {"mid-month", day(2026, 12, 10), day(2026, 11, 30), day(2025, 10, 1)},
        {"first of January", day(2027, 1, 1), day(2026, 12, 31), day(2025, 11, 1)},
        {"end of March", day(2026, 3, 31), day(2026, 2, 28), day(2025, 1, 1)},
        {"end of March in a leap year", day(2028, 3, 31), day(2028, 2, 29), day(2027, 1, 1)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const DemoView demo(c.today);
        for (const Account& account : demo.ledger.accounts) {
            EXPECT_EQ(account.upToDateThrough, c.end) << account.name;
            EXPECT_EQ(account.historyStartsOn, c.start) << account.name;
        }
        // The first entry is the first payroll of the start month; nothing routine reaches today's month.
        EXPECT_EQ(demo.line(1).date, c.start);
        EXPECT_EQ(demo.line(1).fingerprint, "demo:1");
        LocalDate latest = c.start;
        for (const auto& [n, t] : demo.bySourceLine) {
            EXPECT_GE(t.date, c.start) << n;
            // Pending entries are left out because the hotel charge is dated yesterday, which for
            // 10 December already lies past the end date.
            if (t.status == TransactionStatus::posted) latest = std::max(latest, t.date);
        }
        // The latest posted entry has to fall in the closing month but not after its last day; the
        // exact day is left open.
        EXPECT_EQ(latest.firstOfMonth(), c.end.firstOfMonth());
        EXPECT_LE(latest, c.end);
        // "Demo household" appears twice because it is both the fixed start of the file name and
        // the start of the account's own name.
        EXPECT_EQ(demo.ledger.batches[0].fileName,
                  "Demo household Demo household checking " + c.end.monthKey() + ".csv");
    }
}

TEST(DemoLedgerHousehold, PeopleAccountsAndSettings) {
    const DemoView demo(day(2026, 12, 10));
    const Ledger& ledger = demo.ledger;

    // Later lines index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(ledger.people.size(), 3u);
    EXPECT_EQ(ledger.people[0].name, "Alex Example");
    EXPECT_EQ(ledger.people[1].name, "Sam Sample");
    EXPECT_EQ(ledger.people[2].name, "Riley Demo");
    for (const Person& p : ledger.people) EXPECT_THAT(p.bankNames, ElementsAre(p.name));
    EXPECT_EQ(ledger.people[0].monthlyAllowance, std::nullopt);
    // Money is held in whole cents: 45000 is $450.00.
    EXPECT_EQ(ledger.people[2].monthlyAllowance, 45000);

    const UUID alex = demo.personID("Alex Example");
    const UUID sam = demo.personID("Sam Sample");
    const UUID riley = demo.personID("Riley Demo");
    // The rows stand in the order of the ledger's own account list, since row i is compared with
    // ledger.accounts[i].
    const struct {
        const char* name;
        AccountType type;
        std::vector<UUID> users;
        SpendingAssignment assignment;
    } kAccounts[] = {
        {"Demo household checking", AccountType::checking, {alex, sam}, SpendingAssignment::shared()},
        {"Demo everyday card", AccountType::creditCard, {alex}, SpendingAssignment::person(alex)},
        {"Demo travel card", AccountType::creditCard, {sam}, SpendingAssignment::person(sam)},
        {"Demo Riley debit", AccountType::checking, {riley}, SpendingAssignment::person(riley)},
        {"Demo rainy-day savings", AccountType::savings, {alex, sam}, SpendingAssignment::shared()},
        {"Demo cash wallet", AccountType::cash, {alex}, SpendingAssignment::person(alex)},
    };
    ASSERT_EQ(ledger.accounts.size(), std::size(kAccounts));
    for (std::size_t i = 0; i < std::size(kAccounts); ++i) {
        const auto& c = kAccounts[i];
        SCOPED_TRACE(c.name);
        const Account& a = ledger.accounts[i];
        EXPECT_EQ(a.name, c.name);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.userIDs(), c.users);
        // An account with exactly one user belongs to that person; with two users no person is set
        // and the default assignment is shared.
        EXPECT_EQ(a.personID, c.users.size() == 1 ? std::optional<UUID>(c.users[0]) : std::nullopt);
        EXPECT_EQ(a.defaultAssignment(), c.assignment);
        EXPECT_EQ(a.currency, "USD");
        // The chain of ors turns each optional into whether it holds a value, so one check covers
        // both unset fields and switches that are off.
        EXPECT_FALSE(a.last4 || a.profileID || a.flipSigns || a.isArchived || a.rarelyUsed || a.isUnassigned);
        // Index 2 is the travel card, the one account that maps card texts to people.
        EXPECT_EQ(a.cardAssignments.empty(), i != 2);
    }
    // The travel card is Sam's, but the card text decides first: with this cardholder line the
    // spending goes to Riley.
    EXPECT_EQ(ledger.defaultAssignment(ledger.accounts[2].id, std::string("Cardholder: Riley Demo")),
              SpendingAssignment::person(riley));

    EXPECT_THAT(ledger.settings->paymentServices,
                ElementsAre(PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                            PaymentService::paypal, PaymentService::appleCash));
    EXPECT_EQ(ledger.settings->monthlySavingsGoal, 200000);
    EXPECT_EQ(ledger.settings->monthlySavingsGoalCurrency, "USD");
    EXPECT_EQ(ledger.settings->timeZoneID, "America/Los_Angeles");
    EXPECT_EQ(ledger.settings->reportCurrency, "USD");

    ASSERT_EQ(ledger.categories.size(), 23u);
    EXPECT_EQ(ledger.categories[0].name, "Housing");
    EXPECT_EQ(ledger.categories[22].name, "Other Income");
    EXPECT_TRUE(ledger.rules.empty());
    EXPECT_TRUE(ledger.changes.empty()) << "the demo opens with nothing to undo";
}

// ---------------------------------------------------------------------------------------------------------------
// Counts and the random sequence

TEST(DemoLedgerCounts, EntriesTransactionsAndBatchesForDecember2026) {
    const DemoView demo(day(2026, 12, 10));
    // 14 months of 45 entries, 6 fewer in the light month, 2 more in the five months with gifts or trips and
    // 1 more in the five refund months: 639; then twelve one-off entries.
    ASSERT_EQ(demo.bySourceLine.size(), 651u);
    // Source lines are unique, so 651 of them running from 1 to 651 leave no gap.
    EXPECT_EQ(demo.bySourceLine.begin()->first, 1);
    EXPECT_EQ(demo.bySourceLine.rbegin()->first, 651);
    for (const auto& [n, t] : demo.bySourceLine) EXPECT_EQ(t.fingerprint, "demo:" + std::to_string(n));
    EXPECT_EQ(demo.handMade.size(), 6u) << "four hand-made cash entries and the two legs of the cash move";
    EXPECT_EQ(demo.ledger.transactions.size(), 657u);
    // One batch for each account except the cash wallet, which has hand-made entries only.
    EXPECT_EQ(demo.ledger.batches.size(), 5u);
    EXPECT_EQ(demo.ledger.budgets.size(), 9u);
    EXPECT_EQ(demo.ledger.aiFilings.size(), 2u);

    // Entries of the month loop per month: the light month (offset 11, September), the refund months
    // (offsets 0, 3, 6, 9, 12) and the gift and trip months (November, December, March, July).
    std::map<std::string, int> perMonth;
    for (const auto& [n, t] : demo.bySourceLine) {
        // Lines up to 639 come from the month loop. The one-off entries after them would raise
        // November's count and add a December for the pending charge.
        if (n <= 639) ++perMonth[t.date.monthKey()];
    }
    // July 2026 is offset 9, a refund month with a trip: 45 + 1 + 2 = 48. September 2026 is the
    // light month: 45 - 6 = 39. All fourteen months together make 639.
    const std::map<std::string, int> expected{
        {"2025-10", 46}, {"2025-11", 47}, {"2025-12", 47}, {"2026-01", 46}, {"2026-02", 45},
        {"2026-03", 47}, {"2026-04", 46}, {"2026-05", 45}, {"2026-06", 45}, {"2026-07", 48},
        {"2026-08", 45}, {"2026-09", 39}, {"2026-10", 46}, {"2026-11", 47},
    };
    EXPECT_EQ(perMonth, expected);
    EXPECT_EQ(demo.merchantName(demo.line(640)), "Best Buy") << "the one-off events follow the month loop";
}

TEST(DemoLedgerRandom, MonthLoopTakes782DrawsWhateverTheCalendar) {
    ReferenceDraws reference;
    // Only the number of steps matters for the state, so the reference can draw with a bound of 1
    // whatever bounds the builder uses.
    for (int i = 0; i < 782; ++i) reference.next(1);

    for (LocalDate today : {day(2026, 12, 10), day(2026, 3, 31), day(2027, 1, 1)}) {
        SCOPED_TRACE(today.iso());
        Ledger ledger;
        // The household has to be set up first: the builder then adds entries that refer to the
        // accounts and categories already in the ledger.
        const DemoLedger::Household household = DemoLedger::setUpHousehold(ledger, today);
        DemoLedger::Builder builder(ledger);
        DemoLedger::addMonthlyActivity(builder, household);
        // An equal number of draws for each calendar keeps the later ones, such as 783 and 784 in
        // the closing month, on the same values.
        EXPECT_EQ(builder.drawCount(), 782);
        EXPECT_EQ(builder.randomState(), reference.state);
        // The loop adds nothing besides numbered entries, so the ledger holds exactly as many
        // transactions as the builder counted.
        EXPECT_EQ(ledger.transactions.size(), static_cast<std::size_t>(builder.entryCount()));
    }
}

TEST(DemoLedgerRandom, DrawnValuesLandInTheFirstMonth) {
    const DemoView demo(day(2026, 12, 10));
    // Amounts in cents, taken by index. The first pass draws an index below 5, so it can reach
    // only the first five. The first draw gives 1, so the first grocery entry is -12638, or
    // $126.38 spent.
    const std::int64_t groceries[] = {8742, 12638, 6927, 4356, 15284, 9167, 7458, 11392, 5863, 13124, 8309, 10576};
    const Account& everyday = demo.account("Demo everyday card");
    const Account& checking = demo.account("Demo household checking");

    // First pass of groceries and fuel: draws 1 to 4.
    const auto a = ReferenceDraws::nth(1, 5), b = ReferenceDraws::nth(2, 3);
    // The order of the draws is part of what is checked: grocery amount, grocery day, fuel amount,
    // fuel day. Audible further down draws its day before its amount.
    const auto c = ReferenceDraws::nth(3, 2500), e = ReferenceDraws::nth(4, 3);
    const LedgerTransaction& grocery = demo.line(13);
    EXPECT_EQ(demo.merchantName(grocery), "Trader Joe's");
    EXPECT_EQ(grocery.amount, -groceries[a]);
    EXPECT_EQ(grocery.date, day(2025, 10, static_cast<int>(3 + b)));
    EXPECT_EQ(grocery.accountID, everyday.id);
    EXPECT_EQ(demo.categoryName(grocery.categoryID), "Groceries");
    const LedgerTransaction& fuel = demo.line(14);
    EXPECT_EQ(demo.merchantName(fuel), "Shell");
    // 3300 plus a draw of 0 to 2499 gives $33.00 to $57.99.
    EXPECT_EQ(fuel.amount, -(3300 + static_cast<std::int64_t>(c)));
    EXPECT_EQ(fuel.date, day(2025, 10, static_cast<int>(5 + e)));
    EXPECT_EQ(demo.categoryName(fuel.categoryID), "Transportation");

    // Audible takes draws 50 (day) and 51 (amount); the everyday card payment draw 56.
    const LedgerTransaction& audible = demo.line(33);
    EXPECT_EQ(demo.merchantName(audible), "Audible");
    EXPECT_EQ(audible.date, day(2025, 10, static_cast<int>(6 + ReferenceDraws::nth(50, 3))));
    EXPECT_EQ(audible.amount, -(1800 + static_cast<std::int64_t>(ReferenceDraws::nth(51, 2800))));
    // 123482 plus 0 to 29999 lies between $1,234.82 and $1,534.81. One draw sets both legs, which
    // is why the same figure is expected with opposite signs.
    const std::int64_t payment = 123482 + static_cast<std::int64_t>(ReferenceDraws::nth(56, 30000));
    const LedgerTransaction& out = demo.line(41);
    const LedgerTransaction& in = demo.line(42);
    EXPECT_EQ(out.accountID, checking.id);
    EXPECT_EQ(out.amount, -payment);
    EXPECT_EQ(out.date, day(2025, 10, 27));
    EXPECT_EQ(in.accountID, everyday.id);
    EXPECT_EQ(in.amount, payment);
    EXPECT_EQ(in.date, day(2025, 10, 28));
    EXPECT_EQ(out.transferPairID, in.id);
    EXPECT_EQ(in.transferPairID, out.id);
    EXPECT_EQ(demo.merchantName(demo.line(46)), "Morgan Demo") << "month offset 0 ends at line 46";
}

TEST(DemoLedgerRandom, TwoBuildsDifferOnlyInIdentifiers) {
    const DemoView first(day(2026, 12, 10));
    const DemoView second(day(2026, 12, 10));
    // Turns a ledger into text without identifiers, because those are new in each build: accounts,
    // merchants and categories appear by name, and a transfer partner by its line number.
    auto content = [](const DemoView& demo) {
        std::vector<std::string> lines;
        for (const auto& [n, t] : demo.bySourceLine) {
            const LedgerTransaction* pair = demo.ledger.transaction(t.transferPairID);
            lines.push_back(std::to_string(n) + "|" + demo.accountName(t.accountID) + "|" + t.date.iso() + "|" +
                            std::to_string(t.amount) + "|" + demo.merchantName(t) + "|" +
                            demo.categoryName(t.categoryID) + "|" + std::string(rawValue(t.kind)) + "|" +
                            std::string(rawValue(t.method)) + "|" + t.note + "|" + t.rawDescription + "|" +
                            demo.ledger.assignmentName(demo.ledger.assignment(t)) + "|" +
                            (pair ? std::to_string(pair->sourceLine) : "-"));
        }
        for (const LedgerTransaction& t : demo.handMade) {
            lines.push_back(demo.accountName(t.accountID) + "|" + t.date.iso() + "|" + std::to_string(t.amount) +
                            "|" + t.rawDescription);
        }
        // The hand-made entries come in the order of the ledger's own iteration, and sorting keeps
        // the comparison from depending on it.
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(content(first), content(second));
    // Equal content is only half of the check: each build must also hand out identifiers of its
    // own.
    EXPECT_NE(first.ledger.people[0].id, second.ledger.people[0].id);
    EXPECT_NE(first.ledger.accounts[0].id, second.ledger.accounts[0].id);
}

// ---------------------------------------------------------------------------------------------------------------
// The monthly activity

TEST(DemoLedgerActivity, CalendarDependentAmounts) {
    const DemoView demo(day(2026, 12, 10));
    // A month has two payrolls, so they are collected in a list, in line order, while the other
    // maps keep one amount a month. A month that was not filled reads as an empty list or 0 and
    // fails its expectation.
    std::map<std::string, std::vector<std::int64_t>> payrolls;
    std::map<std::string, std::int64_t> electricity;
    std::map<std::string, std::int64_t> spotify;
    std::map<std::string, std::int64_t> savingsTransfer;
    for (const auto& [n, t] : demo.bySourceLine) {
        const std::string name = demo.merchantName(t);
        const std::string month = t.date.monthKey();
        if (name == "Example Design Co payroll") payrolls[month].push_back(t.amount);
        if (name == "Demo Electric Cooperative") electricity[month] = t.amount;
        if (name == "Spotify") spotify[month] = t.amount;
        // Both legs of a transfer carry the same merchant name. Without the sign check the
        // incoming leg, which has the higher line number, would overwrite the outgoing amount.
        if (name == "Rainy-day savings transfer" && t.amount < 0) savingsTransfer[month] = t.amount;
    }
    // December's first payroll is 293436 = 218436 + 75000, so $750.00 more than the usual amount
    // paid in the second; November has no such extra.
    EXPECT_THAT(payrolls["2025-12"], ElementsAre(293436, 218436));
    EXPECT_THAT(payrolls["2026-11"], ElementsAre(218436, 218436));
    EXPECT_EQ(electricity["2026-07"], -16284);
    EXPECT_EQ(electricity["2026-08"], -18473);
    EXPECT_EQ(electricity["2025-10"], -11854);
    // October 2025 is offset 0, so July 2026 is offset 9 and August offset 10, where the price is
    // $2.00 higher.
    EXPECT_EQ(spotify["2026-07"], -1099) << "offset 9";
    EXPECT_EQ(spotify["2026-08"], -1299) << "offset 10";
    // The light month moves $1,900.00 to savings, against $1,400.00 in the month after it.
    EXPECT_EQ(savingsTransfer["2026-09"], -190000) << "the light month";
    EXPECT_EQ(savingsTransfer["2026-10"], -140000);
}

TEST(DemoLedgerActivity, SharedMerchantNamesKeepTheirFirstCategory) {
    const DemoView demo(day(2026, 12, 10));
    const Ledger& ledger = demo.ledger;
    // Adds 1 for each merchant with exactly this spelling, so a name that was created twice would
    // show as 2.
    auto merchantsNamed = [&](std::string_view name) {
        int count = 0;
        for (const Merchant& m : ledger.merchants) count += m.name == name;
        return count;
    };
    EXPECT_EQ(merchantsNamed("Target"), 1);
    EXPECT_EQ(merchantsNamed("Chipotle"), 1);
    // A merchant keeps the category of the entry that first named it. Target is also used for
    // groceries in the month loop, and those entries carry their own category without changing the
    // merchant's.
    EXPECT_EQ(demo.categoryName(ledger.merchantNamed("Target")->categoryID), "Shopping");
    EXPECT_EQ(demo.categoryName(ledger.merchantNamed("Amazon")->categoryID), "Shopping");
    EXPECT_EQ(demo.categoryName(ledger.merchantNamed("Pet Supplies Plus")->categoryID), "Pets");
    const Merchant* transferText = ledger.merchantNamed("Everyday card payment");
    // The text of a transfer becomes a merchant too, of kind transfer and without a category.
    EXPECT_EQ(transferText->kind, TransactionKind::transfer);
    EXPECT_EQ(transferText->categoryID, std::nullopt);

    std::set<std::string> targetCategories, amazonCategories;
    const UUID travel = demo.account("Demo travel card").id;
    const UUID riley = demo.personID("Riley Demo");
    const UUID sam = demo.personID("Sam Sample");
    for (const auto& [n, t] : demo.bySourceLine) {
        const std::string name = demo.merchantName(t);
        // The limit keeps the closing month's Target entries, among them the split purchase, out
        // of the set; Amazon is collected over all lines.
        if (n <= 639 && name == "Target") targetCategories.insert(demo.categoryName(t.categoryID));
        if (name == "Amazon") amazonCategories.insert(demo.categoryName(t.categoryID));
        if (t.accountID == travel) {
            const bool rileysCard = t.cardIdentifier == std::optional<std::string>("Cardholder: Riley Demo");
            // On this card the inherited assignment follows the cardholder text: Riley where it
            // names Riley, otherwise the card's own user, Sam.
            EXPECT_EQ(t.inheritedAssignment, SpendingAssignment::person(rileysCard ? riley : sam)) << n;
            if (rileysCard) {
                EXPECT_EQ(name, "Target") << n;
            }
        }
    }
    EXPECT_EQ(targetCategories, (std::set<std::string>{"Groceries", "Shopping"}));
    EXPECT_EQ(amazonCategories, (std::set<std::string>{"Shopping", "Gifts & Donations"}));

    // Money in filed as spending: the reimbursement and the refunds.
    const LedgerTransaction& morgan = demo.line(46);
    EXPECT_EQ(morgan.amount, 2500);
    EXPECT_EQ(morgan.kind, TransactionKind::expense);
    EXPECT_EQ(morgan.rawDescription, "VENMO PAYMENT MORGAN DEMO");
    EXPECT_EQ(morgan.note, "Lunch reimbursement");
    const LedgerTransaction& refund = demo.line(37);
    EXPECT_EQ(demo.merchantName(refund), "Target");
    EXPECT_EQ(refund.amount, 3299);
    EXPECT_EQ(refund.kind, TransactionKind::expense);
    EXPECT_EQ(refund.note, "Returned an unused item");
}

// ---------------------------------------------------------------------------------------------------------------
// The closing month

TEST(DemoLedgerEvents, ModelFilingSamples) {
    const DemoView demo(day(2026, 12, 10));
    // Draws 783 and 784 are the first after the month loop's 782. Each sets only the day, from 21
    // to 25 November; the amounts are fixed.
    const struct {
        const char* name;
        std::int64_t line;
        int draw;
        std::int64_t amount;
        const char* category;
    } kCases[] = {
        {"Target", 641, 783, -6843, "Shopping"},
        {"CAVA", 642, 784, -2157, "Dining"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LedgerTransaction& t = demo.line(c.line);
        EXPECT_EQ(demo.merchantName(t), c.name);
        EXPECT_EQ(t.accountID, demo.account("Demo everyday card").id);
        EXPECT_EQ(t.date, day(2026, 11, 21 + static_cast<int>(ReferenceDraws::nth(c.draw, 5))));
        EXPECT_EQ(t.amount, c.amount);
        EXPECT_EQ(demo.categoryName(t.categoryID), c.category);
        EXPECT_EQ(t.method, MatchMethod::ai);
        EXPECT_EQ(t.review, ReviewState::automatic);
        EXPECT_EQ(t.evidence, "Fictional example of an On-Device AI filing; no model was run.");
        EXPECT_EQ(t.note, "Demo sample: review this On-Device AI filing.");

        // Filings are stored under the key that MerchantText derives from the name, so the lookup
        // has to go through it too.
        const std::string key = MerchantText(c.name).key;
        const AIFiling* filing = demo.ledger.aiFilings.find(key);
        ASSERT_NE(filing, nullptr);
        EXPECT_EQ(filing->merchantName, c.name);
        EXPECT_EQ(filing->categoryID, demo.categoryID(c.category));
        EXPECT_EQ(filing->kind, TransactionKind::expense);
        EXPECT_EQ(filing->reason, "Fictional demo AI filing");
        // The filing is dated midnight UTC of the closing month's last day, not of today.
        EXPECT_EQ(filing->date, midnightUTC(day(2026, 11, 30)));
        EXPECT_FALSE(filing->rejected);
    }
    // The line just before the samples is not a model filing and carries the ordinary evidence
    // text.
    EXPECT_EQ(demo.line(640).evidence, "Fictional demo transaction.");
}

TEST(DemoLedgerEvents, LaptopSplitAndUndecidedPaymentLines) {
    const DemoView demo(day(2026, 12, 10));
    const LedgerTransaction& laptop = demo.line(640);
    EXPECT_EQ(laptop.amount, -129999);
    EXPECT_EQ(laptop.date, day(2026, 11, 18));
    // This assignment is set on the entry itself, apart from the one it inherits from the account.
    EXPECT_EQ(laptop.spendingAssignment, SpendingAssignment::person(demo.personID("Sam Sample")));

    const LedgerTransaction& split = demo.line(643);
    EXPECT_EQ(demo.merchantName(split), "Target");
    EXPECT_EQ(split.amount, -10580);
    EXPECT_EQ(split.date, day(2026, 11, 13));
    // These two assertions stop the test before the parts are read from a missing or shorter list.
    ASSERT_TRUE(split.splits);
    ASSERT_EQ(split.splits->size(), 2u);
    EXPECT_EQ((*split.splits)[0].categoryID, demo.categoryID("Groceries"));
    EXPECT_EQ((*split.splits)[0].amount, -6392);
    EXPECT_EQ((*split.splits)[1].categoryID, demo.categoryID("Shopping"));
    EXPECT_EQ((*split.splits)[1].amount, -4188);
    // The parts have to add up to the whole: -6392 + -4188 = -10580.
    EXPECT_EQ((*split.splits)[0].amount + (*split.splits)[1].amount, split.amount);
    EXPECT_NE((*split.splits)[0].id, (*split.splits)[1].id);

    // Three lines of $20.00 and two of $15.00 make the $90.00 still to review that the report test
    // expects.
    const struct {
        std::int64_t line;
        const char* merchant;
        const char* raw;
        int dayOfMonth;
        std::int64_t amount;
    } kLines[] = {
        {644, "Taylor Example", "CASH APP *TAYLOR EXAMPLE", 8, -2000},
        {645, "Taylor Example", "CASH APP *TAYLOR EXAMPLE", 16, -2000},
        {646, "Taylor Example", "CASH APP *TAYLOR EXAMPLE", 24, -2000},
        {647, "Demo neighborhood club", "PAYPAL *DEMO NEIGHBORHOOD CLUB", 13, -1500},
        {648, "Demo neighborhood club", "PAYPAL *DEMO NEIGHBORHOOD CLUB", 22, -1500},
    };
    for (const auto& c : kLines) {
        SCOPED_TRACE(c.line);
        const LedgerTransaction& t = demo.line(c.line);
        EXPECT_EQ(demo.merchantName(t), c.merchant);
        EXPECT_EQ(t.rawDescription, c.raw);
        EXPECT_EQ(t.date, day(2026, 11, c.dayOfMonth));
        EXPECT_EQ(t.amount, c.amount);
        EXPECT_EQ(t.kind, TransactionKind::unknown);
        EXPECT_EQ(t.method, MatchMethod::none);
        EXPECT_EQ(t.review, ReviewState::unresolved);
        EXPECT_EQ(t.categoryID, std::nullopt);
        // The merchant has no category either, so the payee is as undecided as the entry.
        EXPECT_EQ(demo.ledger.merchant(t.merchantID)->categoryID, std::nullopt);
    }
}

TEST(DemoLedgerEvents, PendingHotelChargeIsDatedYesterday) {
    // For 10 December yesterday lies past the closing month. For 1 January it is 31 December, the
    // closing month's own last day.
    const struct {
        const char* name;
        LocalDate today, yesterday;
    } kCases[] = {
        {"mid-month", day(2026, 12, 10), day(2026, 12, 9)},
        {"first of the month: the end date", day(2027, 1, 1), day(2026, 12, 31)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const DemoView demo(c.today);
        std::vector<LedgerTransaction> pending;
        // Searches the whole ledger, hand-made entries included, so a second pending entry of
        // either sort would fail the count below.
        for (const LedgerTransaction& t : demo.ledger.transactions) {
            if (t.status == TransactionStatus::pending) pending.push_back(t);
        }
        ASSERT_EQ(pending.size(), 1u);
        const LedgerTransaction& hotel = pending[0];
        EXPECT_EQ(demo.merchantName(hotel), "Marriott");
        EXPECT_EQ(hotel.accountID, demo.account("Demo travel card").id);
        EXPECT_EQ(hotel.date, c.yesterday);
        EXPECT_EQ(hotel.amount, -20000);
        EXPECT_EQ(hotel.note, "Pending hotel authorization");
        EXPECT_EQ(demo.categoryName(hotel.categoryID), "Travel");
    }
}

TEST(DemoLedgerEvents, CashWalletAndCorrection) {
    const DemoView demo(day(2026, 12, 10));
    const Account& wallet = demo.account("Demo cash wallet");
    const Account& checking = demo.account("Demo household checking");

    const LedgerTransaction& opening = demo.handMadeNamed("Opening cash");
    EXPECT_EQ(opening.entrySource, TransactionEntrySource::openingBalance);
    EXPECT_EQ(opening.date, day(2026, 11, 1));
    EXPECT_EQ(opening.amount, 8000);
    EXPECT_EQ(demo.categoryName(demo.handMadeNamed("Demo weekend tutoring").categoryID), "Other Income");
    EXPECT_EQ(demo.categoryName(demo.handMadeNamed("Demo neighborhood lunch").categoryID), "Dining");

    const LedgerTransaction& withdrawal = demo.handMadeNamed("Cash withdrawal");
    // The wallet's leg is named after the account the cash came from, so the two legs are found by
    // different texts.
    const LedgerTransaction& intoWallet = demo.handMadeNamed("Cash from Demo household checking");
    EXPECT_EQ(withdrawal.accountID, checking.id);
    EXPECT_EQ(withdrawal.amount, -10000);
    EXPECT_EQ(intoWallet.accountID, wallet.id);
    EXPECT_EQ(intoWallet.amount, 10000);
    EXPECT_EQ(intoWallet.date, day(2026, 11, 11));
    EXPECT_EQ(withdrawal.transferPairID, intoWallet.id);

    // 80.00 + 60.00 - 20.00 + 100.00 - 22.75
    EXPECT_EQ(demo.ledger.cashBalance(wallet.id, day(2026, 11, 30)), 19725);
    // Entries made by hand belong to no import, and the import counts leave them out.
    for (const LedgerTransaction& t : demo.handMade) EXPECT_EQ(t.batchID, std::nullopt) << t.rawDescription;

    const LedgerTransaction& corrected = demo.line(651);
    EXPECT_EQ(demo.merchantName(corrected), "HomeGoods");
    // Corrected from -7495 to -6495, which is $10.00 less. The entry shows the new amount, while
    // originalDetails keeps the old one and a single revision records the reason.
    EXPECT_EQ(corrected.amount, -6495);
    EXPECT_EQ(corrected.rawDescription, "HomeGoods");
    EXPECT_EQ(corrected.date, day(2026, 11, 27));
    ASSERT_TRUE(corrected.originalDetails);
    EXPECT_EQ(corrected.originalDetails->amount, -7495);
    ASSERT_TRUE(corrected.revisions);
    ASSERT_EQ(corrected.revisions->size(), 1u);
    EXPECT_EQ((*corrected.revisions)[0].reason, "Demo correction: receipt included a $10 discount.");
    EXPECT_EQ((*corrected.revisions)[0].changedAt, midnightUTC(day(2026, 11, 30)));

    const LedgerTransaction& gift = demo.line(650);
    EXPECT_EQ(demo.merchantName(gift), "Jamie Demo");
    EXPECT_EQ(gift.rawDescription, "APPLE CASH SENT TO JAMIE DEMO");
    EXPECT_EQ(demo.categoryName(gift.categoryID), "Gifts & Donations");

    // The correction leaves its trace in the entry's revisions, not in the ledger's list of
    // changes.
    EXPECT_TRUE(demo.ledger.changes.empty());
}

TEST(DemoLedgerEvents, BudgetsAndImportBatches) {
    const DemoView demo(day(2026, 12, 10));
    std::map<std::string, std::int64_t> budgets;
    for (const Budget& b : demo.ledger.budgets) budgets[demo.categoryName(b.categoryID)] = b.monthlyAmount;
    EXPECT_EQ(budgets, (std::map<std::string, std::int64_t>{{"Housing", 190000},
                                                            {"Groceries", 85000},
                                                            {"Dining", 40000},
                                                            {"Transportation", 30000},
                                                            {"Shopping", 60000},
                                                            {"Utilities", 42000},
                                                            {"Subscriptions", 8000},
                                                            {"Travel", 80000},
                                                            {"Entertainment", 15000}}));

    std::vector<std::string> batchAccounts;
    for (const ImportBatch& batch : demo.ledger.batches) {
        const std::string name = demo.accountName(batch.accountID);
        SCOPED_TRACE(name);
        batchAccounts.push_back(name);
        EXPECT_EQ(batch.fileName, "Demo household " + name + " 2026-11.csv");
        // The hash text is built from the account's identifier, so it differs from one build to
        // the next.
        EXPECT_EQ(batch.fileHash, "demo-" + batch.accountID.text());
        EXPECT_EQ(batch.profileID, "demo-fictional");
        EXPECT_EQ(batch.importedAt, midnightUTC(day(2026, 12, 10)));

        std::int64_t members = 0;
        // The expected range is worked out from the account's own numbered entries, pending ones
        // included, so the batch dates have to span exactly those.
        std::optional<LocalDate> first, last;
        for (const auto& [n, t] : demo.bySourceLine) {
            if (t.accountID != batch.accountID) continue;
            EXPECT_EQ(t.batchID, batch.id) << n;
            ++members;
            if (!first || t.date < *first) first = t.date;
            if (!last || t.date > *last) last = t.date;
        }
        EXPECT_GT(members, 0);
        EXPECT_EQ(batch.counts.totalRows, members);
        EXPECT_EQ(batch.counts.imported, members);
        // Nothing in the demo counts as a duplicate, an error or a blank row, so the imported
        // count equals the total.
        EXPECT_EQ(batch.counts.duplicates + batch.counts.replacedPending + batch.counts.heldDuplicates +
                      batch.counts.forcedDuplicates + batch.counts.errors + batch.counts.blank,
                  0);
        EXPECT_EQ(batch.firstDate, first);
        EXPECT_EQ(batch.lastDate, last);
    }
    EXPECT_THAT(batchAccounts, ElementsAre("Demo household checking", "Demo everyday card", "Demo travel card",
                                           "Demo Riley debit", "Demo rainy-day savings"));
    // The travel card's batch runs to the pending charge of yesterday.
    EXPECT_EQ(demo.ledger.batches[2].lastDate, day(2026, 12, 9));
    EXPECT_EQ(demo.ledger.batches[0].firstDate, day(2025, 10, 1));
}

// ---------------------------------------------------------------------------------------------------------------
// The entry builders

class DemoBuilderTest : public ::testing::Test {
protected:
    // Declaration order matters: the household is set up in the ledger and the builder is then
    // bound to it, so ledger has to come first. Each test gets a fresh set, with line numbers from
    // 1 and no draws taken.
    Ledger ledger;
    DemoLedger::Household household = DemoLedger::setUpHousehold(ledger, day(2026, 12, 10));
    DemoLedger::Builder builder{ledger};
};

TEST_F(DemoBuilderTest, AddFindsMerchantsByNameIgnoringCaseAndKeepsTheBankText) {
    // The first use of a name creates the merchant with this spelling and this category.
    const UUID first = builder.add(household.everydayCard, day(2026, 1, 5), "Target", -1000, "Shopping");
    // The different letter case finds the same merchant. The last argument is the bank's text; the
    // entry above passes none, so its rawDescription falls back to the merchant name.
    const UUID second = builder.add(household.everydayCard, day(2026, 1, 6), "TARGET", -2000, "Groceries",
                                    TransactionKind::expense, std::string("TARGET T-1234 MINNEAPOLIS"));
    ASSERT_EQ(ledger.merchants.size(), 1u);
    const Merchant merchant = ledger.merchants.values().front();
    EXPECT_EQ(merchant.name, "Target");
    EXPECT_EQ(ledger.category(merchant.categoryID)->name, "Shopping");

    const LedgerTransaction& t1 = *ledger.transaction(first);
    const LedgerTransaction& t2 = *ledger.transaction(second);
    EXPECT_EQ(t2.merchantID, t1.merchantID);
    EXPECT_EQ(t1.rawDescription, "Target");
    EXPECT_EQ(t2.rawDescription, "TARGET T-1234 MINNEAPOLIS");
    EXPECT_EQ(ledger.category(t2.categoryID)->name, "Groceries") << "the entry's own category, not the merchant's";
    EXPECT_EQ(t1.sourceLine, 1);
    EXPECT_EQ(t2.sourceLine, 2);
    EXPECT_EQ(t2.fingerprint, "demo:2");
    EXPECT_EQ(t2.postedDate, t2.date);
    EXPECT_EQ(t2.occurrence, 1);
    EXPECT_EQ(t2.currency, "USD");
    // add itself puts no batch on an entry; in a finished demo ledger the numbered entries have
    // one.
    EXPECT_EQ(t2.batchID, std::nullopt);
    EXPECT_EQ(t2.spendingAssignment, std::nullopt);

    // An unknown category name is not an error: the entry and its new merchant simply stay without
    // a category.
    const UUID unfiled = builder.add(household.checking, day(2026, 1, 7), "Nowhere Shop", -500, "No Such Category",
                                     TransactionKind::unknown, std::nullopt, MatchMethod::none,
                                     ReviewState::unresolved);
    EXPECT_EQ(ledger.transaction(unfiled)->categoryID, std::nullopt);
    EXPECT_EQ(ledger.merchantNamed("Nowhere Shop")->categoryID, std::nullopt);
    EXPECT_EQ(ledger.merchantNamed("Nowhere Shop")->kind, TransactionKind::unknown);
}

TEST_F(DemoBuilderTest, EvidenceAndInheritedAssignment) {
    const UUID riley = household.riley.id;
    const UUID sam = household.sam.id;
    // All rows use Sam's travel card. Riley's card text gives Riley whatever its letter case,
    // while no text or an unknown one gives Sam. The evidence depends on the method: ai has its
    // own text, and the other two methods here share one.
    const struct {
        const char* name;
        MatchMethod method;
        std::optional<std::string> card;
        const char* evidence;
        SpendingAssignment inherited;
    } kCases[] = {
        {"model filing, no card", MatchMethod::ai, std::nullopt,
         "Fictional example of an On-Device AI filing; no model was run.", SpendingAssignment::person(sam)},
        {"Riley's card text", MatchMethod::directory, std::string("Cardholder: Riley Demo"),
         "Fictional demo transaction.", SpendingAssignment::person(riley)},
        {"card text in other letter case", MatchMethod::builtInRule, std::string("CARDHOLDER: RILEY DEMO"),
         "Fictional demo transaction.", SpendingAssignment::person(riley)},
        {"an unknown card falls back to the account", MatchMethod::directory, std::string("Card 9999"),
         "Fictional demo transaction.", SpendingAssignment::person(sam)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // std::nullopt stands where the bank's text would go; the card text is the last argument
        // and affects only the assignment and the stored card.
        const UUID id = builder.add(household.travelCard, day(2026, 2, 3), "Cinemark", -2400, "Entertainment",
                                    TransactionKind::expense, std::nullopt, c.method, ReviewState::confirmed, "",
                                    c.card);
        const LedgerTransaction& t = *ledger.transaction(id);
        EXPECT_EQ(t.evidence, c.evidence);
        EXPECT_EQ(t.inheritedAssignment, c.inherited);
        EXPECT_EQ(t.cardIdentifier, c.card);
        EXPECT_EQ(t.method, c.method);
    }
}

TEST_F(DemoBuilderTest, TransferLegsCrossTheMonthEndAndPointAtEachOther) {
    builder.add(household.checking, day(2026, 1, 2), "Demo Homes rent", -185000, "Housing");
    // The outgoing leg takes the given date and the incoming leg the next day: 31 December 2025
    // leads to 1 January 2026, across both month and year.
    builder.transfer(household.checking, household.savings, day(2025, 12, 31), 140000, "Rainy-day savings transfer");
    std::vector<LedgerTransaction> legs;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.kind == TransactionKind::transfer) legs.push_back(t);
    }
    ASSERT_EQ(legs.size(), 2u);
    // The outgoing leg is written first and so has the lower line number; sorting by it avoids
    // relying on the ledger's own order.
    std::sort(legs.begin(), legs.end(), [](const auto& a, const auto& b) { return a.sourceLine < b.sourceLine; });
    const LedgerTransaction& out = legs[0];
    const LedgerTransaction& in = legs[1];
    EXPECT_EQ(out.sourceLine, 2);
    EXPECT_EQ(in.sourceLine, 3);
    EXPECT_EQ(out.accountID, household.checking.id);
    EXPECT_EQ(out.date, day(2025, 12, 31));
    EXPECT_EQ(out.amount, -140000);
    EXPECT_EQ(in.accountID, household.savings.id);
    EXPECT_EQ(in.date, day(2026, 1, 1));
    EXPECT_EQ(in.amount, 140000);
    EXPECT_EQ(out.transferPairID, in.id);
    EXPECT_EQ(in.transferPairID, out.id);
    for (const LedgerTransaction& leg : legs) {
        EXPECT_EQ(leg.method, MatchMethod::transferPair);
        EXPECT_EQ(leg.review, ReviewState::confirmed);
        EXPECT_EQ(leg.categoryID, std::nullopt);
        EXPECT_EQ(leg.rawDescription, "Rainy-day savings transfer");
        // Both accounts are used by Alex and Sam together, so both legs inherit the shared
        // assignment.
        EXPECT_EQ(leg.inheritedAssignment, SpendingAssignment::shared());
        EXPECT_EQ(leg.merchantID, out.merchantID);
    }
    EXPECT_EQ(builder.drawCount(), 0) << "entries never draw";
}

TEST_F(DemoBuilderTest, DrawsFollowTheReferenceSequence) {
    ReferenceDraws reference;
    // A bound of 1 can only give 0 but still moves the sequence, so the builder has to take that
    // step as well.
    for (std::uint64_t below : {5u, 3u, 2500u, 3u, 1u, 14000u, 18u, 30000u}) {
        SCOPED_TRACE(below);
        // Kept in a variable because a second call to draw would put the builder one step ahead of
        // the reference.
        const std::uint64_t value = builder.draw(below);
        EXPECT_EQ(value, reference.next(below));
        EXPECT_LT(value, below);
    }
    EXPECT_EQ(builder.randomState(), reference.state);
}

// ---------------------------------------------------------------------------------------------------------------
// With the rest of the system

// The orders loading gives the lists: rows come in id order, then stable sorts put people and accounts by name,
// categories by group, colour slot and name, and batches by import time; budgets keep row order.
Fixtures::LedgerSnapshot inLoadingOrder(Fixtures::LedgerSnapshot snapshot) {
    // Sorting by id first settles ties: the stable sorts after it keep id order among equal names.
    // The snapshot is taken by value, so the lists being sorted are this function's own.
    auto byID = [](auto& list) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    };
    byID(snapshot.people);
    byID(snapshot.accounts);
    byID(snapshot.categories);
    byID(snapshot.batches);
    byID(snapshot.budgets);
    auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
    std::stable_sort(snapshot.people.begin(), snapshot.people.end(), byName);
    std::stable_sort(snapshot.accounts.begin(), snapshot.accounts.end(), byName);
    std::stable_sort(snapshot.categories.begin(), snapshot.categories.end(), [](const auto& a, const auto& b) {
        return std::tuple(a.group, a.colorIndex, a.name) < std::tuple(b.group, b.colorIndex, b.name);
    });
    // The demo gives all its batches one import time, midnight of today, so among them the id
    // order set above decides.
    std::stable_sort(snapshot.batches.begin(), snapshot.batches.end(),
                     [](const auto& a, const auto& b) { return a.importedAt < b.importedAt; });
    return snapshot;
}

TEST(DemoLedgerStore, SurvivesSaveAndLoad) {
    const Ledger demo = DemoLedger::make(day(2026, 12, 10));
    // Declared before the stores, so it is destroyed after them and the folder is still there when
    // they close.
    testing::TempFolder folder;
    const Date now = midnightUTC(day(2026, 12, 10));
    {
        // The block ends the first store before the file is opened again, so the ledger loaded
        // below comes from the file through a new store.
        LedgerStore store(folder / "Mossbridge.sqlite", now);
        store.saveAll(demo);
    }
    LedgerStore store(folder / "Mossbridge.sqlite", now);
    const Ledger loaded = store.load();
    EXPECT_EQ(store.unreadableRecords(), 0);

    const auto expected = inLoadingOrder(Fixtures::LedgerSnapshot::of(demo));
    const auto actual = inLoadingOrder(Fixtures::LedgerSnapshot::of(loaded));
    // The differences come back as text, so an empty result means equal and a failure prints what
    // differs.
    EXPECT_EQ(Fixtures::differences(expected, actual), "");
    EXPECT_EQ(actual.transactions.size(), 657u);
    EXPECT_TRUE(actual.changes.empty());
}

TEST(DemoLedgerReport, LastMonthsNotesAndMerchants) {
    // The sums come from the closing month: 3 × $20.00 + 2 × $15.00 = $90.00 for the undecided
    // payments, and $68.43 + $21.57 = $90.00 for the model filings. The totals are equal but come
    // from different entries.
    const std::string unknownNote =
        "5 transactions still need review ($90.00 out, $0.00 in). They aren't in the income or spending totals yet.";
    const std::string aiNote =
        "2 transactions were filed by On-Device AI ($90.00 in all) and you haven't checked them yet. They're "
        "counted; check them in Review.";
    const struct {
        const char* name;
        LocalDate today;
        std::vector<std::string> ids;
        std::vector<std::string> texts;
    } kCases[] = {
        // The five payment-service lines need review and the two model filings wait for a check; every account
        // is marked up to date through the end of the month, its history starts before it, nothing is in another
        // currency, the whole household is reported and the month is over. The hotel charge falls in today's
        // month, outside the report.
        {"mid-month", day(2026, 12, 10), {"unknown", "ai-filed"}, {unknownNote, aiNote}},
        // On the first of a month yesterday is the report's last day, so the pending hotel charge is in it.
        {"first of the month",
         day(2027, 1, 1),
         {"unknown", "ai-filed", "pending"},
         {unknownNote, aiNote, "1 pending charge (\u2212$200.00) will count once they post."}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Ledger ledger = DemoLedger::make(c.today);
        // One day before the first of today's month: 10 December goes to 1 December and then to 30
        // November, the same end the demo uses.
        const LocalDate end = LocalDate::fromDayNumber(c.today.firstOfMonth().dayNumber() - 1);
        const ReportFilter filter(DateSpan::month(end), {}, {}, "USD", std::nullopt, true, true, PeopleMode::assigned);
        const Report report = ReportEngine::build(ledger, filter, c.today);

        std::vector<std::string> ids, texts;
        for (const DataNote& note : report.notes) {
            ids.push_back(note.id);
            texts.push_back(note.text);
        }
        // Compared as lists, so the order of the notes counts as well as their presence.
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(report.unknownCount, 5);
        EXPECT_EQ(report.aiFiledIDs.size(), 2u);

        std::set<std::string> groceryMerchants;
        for (const CategoryLine& line : report.categories) {
            // Only the Groceries line is examined, and a set is enough because the order of its
            // merchants is not checked.
            if (line.name != "Groceries") continue;
            for (const MerchantLine& merchant : line.merchants) groceryMerchants.insert(merchant.name);
        }
        EXPECT_TRUE(groceryMerchants.count("Trader Joe's")) << ::testing::PrintToString(groceryMerchants);
        EXPECT_TRUE(groceryMerchants.count("Target")) << "the split's grocery part";
        // Uppercase letters sort before lowercase ones here, so "Demo Riley debit" comes ahead of
        // "Demo cash wallet".
        EXPECT_THAT(report.accountNames,
                    ElementsAre("Demo Riley debit", "Demo cash wallet", "Demo everyday card", "Demo household checking",
                                "Demo rainy-day savings", "Demo travel card"));
    }
}

}  // namespace
}  // namespace mossbridge
