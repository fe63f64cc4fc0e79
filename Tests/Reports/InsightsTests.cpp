/*
 * Checks how a ledger's spending history is turned into recurring charges and unusual-charge
 * flags. The gap and median rules are tested on bare numbers first, then through whole ledgers:
 * household supplies people, accounts and merchants, charge makes the spending rows, and chargesOn
 * joins them into a ledger that is passed on with a filter. Recurring detection looks back from a
 * given asOf date and ignores the filter's span, while unusual detection lists only rows inside
 * the span but measures them against earlier ones. Ids are numbered upwards as rows are added, so
 * tests can name a row by its position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/Insights.h"
#include "Reports/ReportFilter.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

constexpr std::uint64_t kAlex = 1, kSam = 2;
constexpr std::uint64_t kChecking = 10, kAlexCard = 11, kEuroAccount = 12;
constexpr std::uint64_t kStreaming = 30, kGym = 31, kInsurance = 32;

// A single day long before the charges in these tests. Recurring detection ignores the span, so
// this one fills the filter's field without selecting anything; it would hide the rows from
// unusual detection.
const DateSpan kAnyPeriod(day(2000, 1, 1), day(2000, 1, 1));

// A posted spending row of `out` cents going out, filed under a merchant when one is given.
LedgerTransaction charge(std::uint64_t n, LocalDate date, Cents out, std::optional<std::uint64_t> merchant = kStreaming,
                         std::uint64_t account = kChecking, std::string raw = "STREAMFLIX 866-555-0100") {
    // The sign is flipped here: 1500 out is stored as -1500, and a negative `out` gives money
    // coming in, which is how the tests make refunds.
    LedgerTransaction t = Fixtures::transaction(id(n), id(account), date, -out, std::move(raw));
    t.kind = TransactionKind::expense;
    // The id is not checked against the ledger, so a number such as 999 gives a row filed under a
    // merchant that does not exist.
    if (merchant) t.merchantID = id(*merchant);
    return t;
}

// Ownership differs by account on purpose of the people filters: the joint account has two owners,
// the card only Alex, and the euro account none.
Fixtures::LedgerBuilder household() {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAlex), "Alex"))
        .add(Fixtures::person(id(kSam), "Sam"))
        .add(Fixtures::account(id(kChecking), "Joint Checking", AccountType::checking, {id(kAlex), id(kSam)}))
        .add(Fixtures::account(id(kAlexCard), "Alex's Card", AccountType::creditCard, {id(kAlex)}))
        .add(Fixtures::account(id(kEuroAccount), "Euro Account", AccountType::checking, {}, "EUR"))
        .add(Fixtures::merchant(id(kStreaming), "Streamflix"))
        .add(Fixtures::merchant(id(kGym), "Iron Gym"))
        .add(Fixtures::merchant(id(kInsurance), "Safe Insurance"));
    return b;
}

// One merchant's charges on the given dates; `amounts` holds one amount per date, or one for all.
Ledger chargesOn(const std::vector<LocalDate>& dates, const std::vector<Cents>& amounts,
                 std::uint64_t merchant = kStreaming, std::uint64_t firstID = 100) {
    Fixtures::LedgerBuilder b = household();
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // With several amounts there must be at least one per date, since the index is unchecked;
        // an empty list would read past the end too. Row i gets id firstID + i, so the fourth date
        // is id 103 by default.
        b.add(charge(firstID + i, dates[i], amounts.size() == 1 ? amounts[0] : amounts[i], merchant));
    }
    return b.build();
}

// No person ids are given, so spending of both people and of the joint account is in scope.
// Currency still narrows it: rows on the euro account need "EUR" here.
ReportFilter wholeHousehold(DateSpan span = kAnyPeriod, std::string currency = "USD") {
    return ReportFilter(span, {}, {}, std::move(currency), std::nullopt, false, false, PeopleMode::assigned);
}

// Steps are exact days, not calendar months: three dates 30 days apart from January 1, 2025 are
// January 1, January 31 and March 2. A count of zero gives an empty list, on which callers must
// not use back().
std::vector<LocalDate> everyDays(LocalDate first, int count, int step) {
    std::vector<LocalDate> dates;
    for (int i = 0; i < count; ++i) dates.push_back(LocalDate::fromDayNumber(first.dayNumber() + i * step));
    return dates;
}

// MARK: - Cadence and median

TEST(InsightsCadence, BandsNeedTwoThirdsOfTheGapsAndAtLeastTwo) {
    // Gaps are days between neighbouring charges. A cadence needs at least two gaps in its band,
    // and those must be at least two thirds of the total, including gaps outside the band. Of {0,
    // 31, 31} two of three fit, which is just enough; of eleven gaps eight are needed, because
    // seven is only 64 percent. The bands include both ends: 6 to 8, 26 to 35 and 350 to 380 days.
    const struct {
        const char* name;
        std::vector<std::int64_t> gaps;
        std::optional<Cadence> expected;
    } kCases[] = {
        {"no gaps", {}, std::nullopt},
        {"one monthly gap is not enough", {30}, std::nullopt},
        {"two monthly gaps", {30, 30}, Cadence::monthly},
        {"weekly with one skipped week", {7, 7, 14}, Cadence::weekly},
        {"three of four monthly", {30, 30, 30, 60}, Cadence::monthly},
        {"two of four monthly", {30, 60, 60, 30}, std::nullopt},
        {"same-day double charge counts against", {0, 31, 31}, Cadence::monthly},
        {"weekly band ends", {6, 8}, Cadence::weekly},
        {"outside weekly band", {5, 9}, std::nullopt},
        {"monthly band ends", {26, 35}, Cadence::monthly},
        {"outside monthly band", {25, 36}, std::nullopt},
        {"yearly band ends", {350, 380}, Cadence::yearly},
        {"outside yearly band", {349, 381}, std::nullopt},
        {"eleven gaps need eight", {30, 30, 30, 30, 30, 30, 30, 30, 90, 90, 90}, Cadence::monthly},
        {"eleven gaps with seven in band", {30, 30, 30, 30, 30, 30, 30, 90, 90, 90, 90}, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Insights::cadenceFor(c.gaps), c.expected);
    }
}

TEST(InsightsCadence, TableValues) {
    EXPECT_EQ(label(Cadence::weekly), "Weekly");
    EXPECT_EQ(label(Cadence::yearly), "Yearly");
    // Raw values are matched exactly, case included, and differ from the capitalised labels above.
    EXPECT_EQ(fromRawValue<Cadence>("monthly"), Cadence::monthly);
    EXPECT_EQ(fromRawValue<Cadence>("Monthly"), std::nullopt);
    // Monthly moves by calendar month and falls back to the month's last day when the date does
    // not exist there, so January 31 leads to February 28 or 29.
    EXPECT_EQ(nextExpected(Cadence::monthly, day(2026, 1, 31)), day(2026, 2, 28));
    EXPECT_EQ(nextExpected(Cadence::monthly, day(2028, 1, 31)), day(2028, 2, 29));
    EXPECT_EQ(nextExpected(Cadence::weekly, day(2026, 12, 29)), day(2027, 1, 5));
    // 365 days on: a year holding 29 February lands the day before the anniversary.
    EXPECT_EQ(nextExpected(Cadence::yearly, day(2027, 3, 1)), day(2028, 2, 29));
    RecurringCharge weekly;
    weekly.cadence = Cadence::weekly;
    weekly.typicalAmount = 1000;
    // A weekly charge counts 52 times a year: 1000 * 52 = 52,000 cents.
    EXPECT_EQ(weekly.yearlyCost(), 52'000);
    // A tenth of the largest value times 52 would overflow, so the yearly cost stops at the
    // largest value instead of wrapping into a negative one, which would also upset the order by
    // cost.
    weekly.typicalAmount = std::numeric_limits<Cents>::max() / 10;
    EXPECT_EQ(weekly.yearlyCost(), std::numeric_limits<Cents>::max());
}

TEST(InsightsMedian, MiddleOrTruncatedMeanOfTheTwoMiddles) {
    constexpr Cents kMax = std::numeric_limits<Cents>::max();
    // An empty list gives 0 rather than an error. For an even count the two middle values are
    // averaged and the fraction dropped towards zero: {4, 1, 3, 2} gives 2.5 and so 2, and -3.5
    // becomes -3. Adding the two huge amounts directly would overflow, so the mean must be reached
    // without forming their plain sum in Cents.
    const struct {
        const char* name;
        std::vector<Cents> amounts;
        Cents expected;
    } kCases[] = {
        {"none", {}, 0},
        {"one", {7}, 7},
        {"odd count unsorted", {300, 100, 200}, 200},
        {"even count drops the fraction", {100, 201}, 150},
        {"even count of four", {4, 1, 3, 2}, 2},
        {"negative mean truncates towards zero", {-3, -4}, -3},
        {"two huge amounts do not overflow", {kMax, kMax - 2}, kMax - 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Insights::median(c.amounts), c.expected);
    }
}

// MARK: - Recurring charges

TEST(InsightsRecurring, CadencesAmountsAndDatesFromSmallHistories) {
    // Three charges are the minimum, as they give the two gaps a cadence needs. Amounts are held
    // against the typical one, the median of the three latest, and may differ by 300 cents or a
    // quarter, whichever is larger. Around 1000 the quarter is only 250, so 300 rules and 1301
    // fails; around 2000 the quarter is 500, so 2500 passes and 2501 fails. One charge in four
    // beyond the limit is enough to drop the entry.
    const struct {
        const char* name;
        std::vector<LocalDate> dates;
        std::vector<Cents> amounts;
        std::optional<Cadence> cadence;  // absent: no entry
        // Cases that expect no entry leave this and the next field at their defaults; the loop
        // moves on before comparing them.
        Cents typical = 0;
        LocalDate next{};
    } kCases[] = {
        {"three monthly thirty days apart", {day(2026, 1, 1), day(2026, 1, 31), day(2026, 3, 2)}, {1500},
         Cadence::monthly, 1500, day(2026, 4, 2)},
        {"weekly with one skipped week", {day(2026, 1, 1), day(2026, 1, 8), day(2026, 1, 15), day(2026, 1, 29)},
         {999}, Cadence::weekly, 999, day(2026, 2, 5)},
        {"two charges never recur", {day(2026, 1, 1), day(2026, 2, 1)}, {1500}, std::nullopt},
        {"too many irregular gaps", {day(2026, 1, 1), day(2026, 1, 31), day(2026, 4, 1), day(2026, 5, 31),
                                     day(2026, 6, 30)}, {1500}, std::nullopt},
        {"monthly last seen on the 31st", {day(2025, 11, 30), day(2025, 12, 31), day(2026, 1, 31)}, {1500},
         Cadence::monthly, 1500, day(2026, 2, 28)},
        {"yearly across a leap day", {day(2025, 3, 1), day(2026, 3, 1), day(2027, 3, 1)}, {12000},
         Cadence::yearly, 12000, day(2028, 2, 29)},
        {"three hundred cents off is steady", {day(2026, 1, 1), day(2026, 2, 1), day(2026, 3, 1), day(2026, 4, 1)},
         {1300, 1000, 1000, 1000}, Cadence::monthly, 1000, day(2026, 5, 1)},
        {"one cent more is not", {day(2026, 1, 1), day(2026, 2, 1), day(2026, 3, 1), day(2026, 4, 1)},
         {1301, 1000, 1000, 1000}, std::nullopt},
        {"a quarter off is steady", {day(2026, 1, 1), day(2026, 2, 1), day(2026, 3, 1), day(2026, 4, 1)},
         {2500, 2000, 2000, 2000}, Cadence::monthly, 2000, day(2026, 5, 1)},
        {"just over a quarter is not", {day(2026, 1, 1), day(2026, 2, 1), day(2026, 3, 1), day(2026, 4, 1)},
         {2501, 2000, 2000, 2000}, std::nullopt},
        {"typical is the median of the three latest", {day(2026, 1, 1), day(2026, 2, 1), day(2026, 3, 1)},
         {1000, 1100, 1050}, Cadence::monthly, 1050, day(2026, 4, 1)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The last charge's own date serves as asOf, so no charge lies after it and none is left
        // out.
        const std::vector<RecurringCharge> found =
            Insights::recurring(chargesOn(c.dates, c.amounts), wholeHousehold(), c.dates.back());
        if (!c.cadence) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        // Must stop the test rather than just record a failure, since the lines below read
        // found[0]. That also skips the remaining cases.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].cadence, *c.cadence);
        EXPECT_EQ(found[0].typicalAmount, c.typical);
        EXPECT_EQ(found[0].lastDate, c.dates.back());
        EXPECT_EQ(found[0].nextExpected, c.next);
        EXPECT_EQ(found[0].count, static_cast<std::int64_t>(c.dates.size()));
        // A charge filed under a known merchant takes the merchant's id as its identity; unfiled
        // ones get a "key:" identity instead.
        EXPECT_EQ(found[0].id, id(kStreaming).text());
        EXPECT_EQ(found[0].merchantName, "Streamflix");
    }
}

TEST(InsightsRecurring, ActiveWhileWithinTheCadencesWindow) {
    // Each pair sits on both sides of a cadence's limit: a charge still runs 13, 48 or 550 days
    // after its last date and has stopped one day later. A stopped charge keeps its entry, with
    // isActive false, so the list size is 1 either way.
    const struct {
        const char* name;
        int step;
        int daysSinceLast;
        bool active;
    } kCases[] = {
        {"weekly 13 days", 7, 13, true},    {"weekly 14 days", 7, 14, false},
        {"monthly 48 days", 30, 48, true},  {"monthly 49 days", 30, 49, false},
        {"yearly 550 days", 365, 550, true}, {"yearly 551 days", 365, 551, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<LocalDate> dates = everyDays(day(2020, 1, 6), 3, c.step);
        const LocalDate asOf = dates.back().addingDays(c.daysSinceLast);
        const auto found = Insights::recurring(chargesOn(dates, {1000}), wholeHousehold(), asOf);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].isActive, c.active);
    }
}

TEST(InsightsRecurring, JudgesTheLatestTwelveButReportsEveryCharge) {
    // Eight early charges a hundred days apart, then twelve monthly ones: judged on all twenty, the rhythm
    // would fail; the newest twelve carry it.
    std::vector<LocalDate> dates = everyDays(day(2022, 1, 3), 8, 100);
    // All twenty charges have nineteen gaps, seven of 100 days and twelve of 30, one short of the
    // thirteen that two thirds requires. The newest twelve have eleven gaps, each of 30 days.
    const std::vector<LocalDate> monthly = everyDays(dates.back().addingDays(30), 12, 30);
    dates.insert(dates.end(), monthly.begin(), monthly.end());
    // An old price among the twelve recent charges, but not among the six latest, still gives an entry.
    std::vector<Cents> amounts(20, 1500);
    // Positions 8 to 13 are the older half of the newest twelve. At 900 they are 600 cents below
    // the typical 1500, more than the quarter of 375 allows, so the entry survives only because
    // amounts are compared over the latest six.
    for (int i = 8; i < 14; ++i) amounts[static_cast<std::size_t>(i)] = 900;

    const auto found = Insights::recurring(chargesOn(dates, amounts), wholeHousehold(), dates.back());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].count, 20);
    EXPECT_EQ(found[0].typicalAmount, 1500);
    ASSERT_EQ(found[0].transactionIDs.size(), 20u);
    // The ids run from oldest to newest and include the early charges that the rhythm was not
    // judged on.
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(found[0].transactionIDs[i], id(100 + i)) << i;
}

TEST(InsightsRecurring, PriceChangeKeepsTheOldTypicalAmount) {
    // The three latest amounts are 1000, 1000 and 1200, so the median stays at the old price. The
    // rise of 200 is within the 300 allowed, which keeps the entry; a jump beyond the limit would
    // drop it instead of marking a price change.
    const auto found = Insights::recurring(
        chargesOn({day(2026, 1, 5), day(2026, 2, 5), day(2026, 3, 5)}, {1000, 1000, 1200}), wholeHousehold(),
        day(2026, 3, 10));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].priceChanged());
    EXPECT_EQ(found[0].typicalAmount, 1000);
    EXPECT_EQ(found[0].lastAmount, 1200);
    EXPECT_EQ(found[0].previousAmount, 1000);
}

TEST(InsightsRecurring, OnlyPostedActiveMoneyOutInScopeUpToAsOfTakesPart) {
    Fixtures::LedgerBuilder b = household();
    // The three charges up to asOf are 31 and 28 days apart, both in the monthly band.
    b.add(charge(100, day(2026, 1, 5), 1500))
        .add(charge(101, day(2026, 2, 5), 1500))
        .add(charge(102, day(2026, 3, 5), 1500))
        .add(charge(103, day(2026, 4, 5), 1500));  // after asOf
    // None of these may join the group: each would add a charge and break the monthly gaps.
    LedgerTransaction pending = charge(110, day(2026, 1, 20), 1500);
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = charge(111, day(2026, 1, 21), 1500);
    voided.voided = true;
    LedgerTransaction superseded = charge(112, day(2026, 1, 22), 1500);
    superseded.supersededBy = id(100);
    // A negative `out` is stored as a positive amount, so this row is an expense in kind but money
    // coming in.
    LedgerTransaction refund = charge(113, day(2026, 1, 23), -1500);
    LedgerTransaction transfer = charge(114, day(2026, 1, 24), 1500);
    transfer.kind = TransactionKind::transfer;
    LedgerTransaction unknown = charge(115, day(2026, 1, 25), 1500);
    unknown.kind = TransactionKind::unknown;
    // Same merchant and amount, but the account is held in EUR while the filter asks for USD.
    LedgerTransaction euro = charge(116, day(2026, 1, 26), 1500, kStreaming, kEuroAccount);
    b.add(pending).add(voided).add(superseded).add(refund).add(transfer).add(unknown).add(euro);
    const Ledger ledger = b.build();

    // The span is last month only, and plays no part.
    const auto found = Insights::recurring(ledger, wholeHousehold(DateSpan(day(2026, 3, 1), day(2026, 3, 31))),
                                           day(2026, 3, 31));
    ASSERT_EQ(found.size(), 1u);
    // Only the March charge lies in the span, yet the two before it count as well. The April 5
    // charge is left out because it comes after asOf.
    EXPECT_EQ(found[0].count, 3);
    EXPECT_EQ(found[0].lastDate, day(2026, 3, 5));
    EXPECT_EQ(found[0].transactionIDs, (std::vector<UUID>{id(100), id(101), id(102)}));
}

TEST(InsightsRecurring, GroupsByFiledMerchantElseByBankTextAndFollowsPeople) {
    Fixtures::LedgerBuilder b = household();
    // One filed merchant under three different bank texts, all on the joint account.
    b.add(charge(100, day(2026, 1, 5), 1500, kStreaming, kChecking, "STREAMFLIX A"))
        .add(charge(101, day(2026, 2, 5), 1500, kStreaming, kChecking, "STREAMFLIX B"))
        .add(charge(102, day(2026, 3, 5), 1500, kStreaming, kChecking, "SFX ONLINE"));
    // Unfiled charges on Alex's card group by their bank text; the merchant id names no merchant any more.
    b.add(charge(110, day(2026, 1, 9), 4000, 999, kAlexCard, "IRONWORKS GYM"))
        .add(charge(111, day(2026, 2, 9), 4000, std::nullopt, kAlexCard, "IRONWORKS GYM"))
        .add(charge(112, day(2026, 3, 9), 4000, std::nullopt, kAlexCard, "IRONWORKS GYM"));
    const Ledger ledger = b.build();

    const auto everyone = Insights::recurring(ledger, wholeHousehold(), day(2026, 3, 20));
    ASSERT_EQ(everyone.size(), 2u);
    // rfind from position 0 can match only at the start, so this checks the prefix. By yearly cost
    // the gym comes first: 4000 * 12 = 48,000 against 1500 * 12 = 18,000.
    EXPECT_EQ(everyone[0].id.rfind("key:", 0), 0u);  // the gym costs more a year
    EXPECT_EQ(everyone[0].count, 3);
    EXPECT_EQ(everyone[1].id, id(kStreaming).text());
    EXPECT_EQ(everyone[1].count, 3);

    // Sam's spending: the joint account is shared, Alex's card is Alex's.
    const ReportFilter sam(kAnyPeriod, {id(kSam)}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
    EXPECT_TRUE(Insights::recurring(ledger, sam, day(2026, 3, 20)).empty());
    // Alex co-owns the joint account as well, yet only the card's charges come back. With sharing
    // left out of the filter, a jointly owned account counts as neither owner's own.
    const ReportFilter alex(kAnyPeriod, {id(kAlex)}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
    const auto alexCharges = Insights::recurring(ledger, alex, day(2026, 3, 20));
    ASSERT_EQ(alexCharges.size(), 1u);
    EXPECT_EQ(alexCharges[0].transactionIDs, (std::vector<UUID>{id(110), id(111), id(112)}));
}

TEST(InsightsRecurring, RunningFirstThenYearlyCostThenName) {
    Fixtures::LedgerBuilder b = household();
    const LocalDate asOf = day(2026, 6, 30);
    std::uint64_t n = 100;
    // Captures b and n by reference: rows go into whatever builder b holds at the time of the
    // call, and n keeps counting so that ids stay unique across series.
    auto addSeries = [&](std::uint64_t merchant, const std::vector<LocalDate>& dates, Cents amount) {
        for (const LocalDate& date : dates) b.add(charge(n++, date, amount, merchant));
    };
    // Monthly 900 (10,800 a year) and yearly 12,000 (12,000 a year), both running.
    addSeries(kStreaming, everyDays(asOf.addingDays(-60), 3, 30), 900);
    addSeries(kInsurance, everyDays(asOf.addingDays(-730), 3, 365), 12000);
    // A dearer monthly charge that stopped.
    addSeries(kGym, everyDays(day(2025, 1, 1), 3, 30), 50000);
    const auto found = Insights::recurring(b.build(), wholeHousehold(), asOf);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].merchantName, "Safe Insurance");
    EXPECT_EQ(found[1].merchantName, "Streamflix");
    EXPECT_EQ(found[2].merchantName, "Iron Gym");
    EXPECT_FALSE(found[2].isActive);

    // Equal yearly cost: by name, capitals before small letters.
    Fixtures::LedgerBuilder tie = household();
    tie.add(Fixtures::merchant(id(40), "apple tv"));
    n = 200;
    // Assigned to b rather than used directly, because addSeries writes to b. This also drops the
    // rows of the first half, so ids can start afresh at 200.
    b = tie;
    addSeries(kStreaming, everyDays(asOf.addingDays(-60), 3, 30), 900);
    addSeries(40, everyDays(asOf.addingDays(-60), 3, 30), 900);
    addSeries(kGym, everyDays(asOf.addingDays(-60), 3, 30), 900);
    const auto tied = Insights::recurring(b.build(), wholeHousehold(), asOf);
    ASSERT_EQ(tied.size(), 3u);
    // Capital letters come before small ones in the text order, so the order is I, S, a and not
    // the alphabetical one that would put "apple tv" first.
    EXPECT_EQ(tied[0].merchantName, "Iron Gym");
    EXPECT_EQ(tied[1].merchantName, "Streamflix");
    EXPECT_EQ(tied[2].merchantName, "apple tv");
}

// Equal cost and status fall to the text order, which compares canonically composed forms: a name spelled with
// a combining accent sorts where its composed spelling does, not where its first byte would put it; names that
// are the same text fall to the identity.
TEST(InsightsRecurring, EqualCostsFollowTheTextOrderNotTheBytes) {
    const LocalDate asOf = day(2026, 6, 30);
    // By bytes, the decomposed name starts with a plain E and would come before Z. Composed, it
    // starts with U+00C9, which lies after Z, so Zed Gym leads in both spellings. In the last case
    // the names are equal once composed, and id 41 comes first although 42 was added before it.
    const struct {
        const char* name;
        std::vector<std::pair<std::uint64_t, std::string>> merchants;
        std::vector<std::uint64_t> expectedOrder;  // merchant ids
    } kCases[] = {
        {"decomposed accent sorts as composed", {{40, "E\u0301clair Bakery"}, {41, "Zed Gym"}}, {41, 40}},
        {"composed accent", {{40, "\u00C9clair Bakery"}, {41, "Zed Gym"}}, {41, 40}},
        {"same text in two spellings falls to the id", {{42, "Caf\u00E9"}, {41, "Cafe\u0301"}}, {41, 42}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder b = household();
        std::uint64_t n = 300;
        for (const auto& [merchant, name] : c.merchants) {
            b.add(Fixtures::merchant(id(merchant), name));
            // Each merchant gets the same dates and amount, so status and yearly cost tie and only
            // name and id can decide.
            for (const LocalDate& date : everyDays(asOf.addingDays(-60), 3, 30)) b.add(charge(n++, date, 900, merchant));
        }
        const auto found = Insights::recurring(b.build(), wholeHousehold(), asOf);
        ASSERT_EQ(found.size(), c.expectedOrder.size());
        for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].id, id(c.expectedOrder[i]).text()) << i;
    }
}

// MARK: - Unusual charges

std::vector<UnusualCharge> unusualIn(const Ledger& ledger, DateSpan span, std::string currency = "USD") {
    // Unlike recurring detection, this takes no asOf date; the filter's span decides which rows
    // may be listed.
    return Insights::unusual(ledger, wholeHousehold(span, std::move(currency)));
}

TEST(InsightsUnusual, MeasuredAgainstTheMedianOfTheLast179Days) {
    const LocalDate when = day(2026, 6, 15);
    const DateSpan june(day(2026, 6, 1), day(2026, 6, 30));
    // A flag needs three earlier charges in the window, an amount of at least three times their
    // median and at least 2500 cents above it. For 1250 both limits meet at 3750; for 1000,
    // tripling adds only 2000. The window reaches from December 18, 2025 to the day before June
    // 15. The two 50,000 cases also show that a large amount is no first charge once older charges
    // exist, even when too few lie in the window.
    const struct {
        const char* name;
        std::vector<int> daysBefore;  // earlier charges of 1250 (or `usual`)
        Cents usual;
        Cents amount;
        bool flagged;
    } kCases[] = {
        {"three times and $25 more", {100, 60, 30}, 1250, 3750, true},
        {"three times but under $25 more", {100, 60, 30}, 1000, 3000, false},
        {"just under three times", {100, 60, 30}, 10000, 29999, false},
        {"oldest charge 179 days back counts", {179, 60, 30}, 1250, 3750, true},
        {"180 days back is outside the window", {180, 60, 30}, 1250, 3750, false},
        {"two in the window is never enough", {60, 30}, 1250, 50000, false},
        {"same-day charges never count", {0, 0, 0}, 1250, 5000, false},
        {"earlier charges, none in the window", {200, 300, 400}, 1250, 50000, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<LocalDate> dates;
        std::vector<Cents> amounts;
        // In the last case the days run 200, 300, 400, so rows are added out of date order and the
        // ids do not follow the dates.
        for (int back : c.daysBefore) {
            dates.push_back(when.addingDays(-back));
            amounts.push_back(c.usual);
        }
        dates.push_back(when);
        amounts.push_back(c.amount);
        // The flagged charge gets the largest id, so same-day charges sort before it.
        const auto found = unusualIn(chargesOn(dates, amounts), june);
        // Looked up by id, so a flag on one of the other rows cannot pass for the expected one.
        // With three earlier charges the row is id 103.
        const auto hit = std::find_if(found.begin(), found.end(),
                                      [&](const UnusualCharge& u) { return u.transactionID == id(100 + c.daysBefore.size()); });
        EXPECT_EQ(hit != found.end(), c.flagged);
    }
}

TEST(InsightsUnusual, ReasonNamesRatioUsualAmountAndMerchant) {
    const auto found =
        unusualIn(chargesOn({day(2026, 5, 1), day(2026, 5, 8), day(2026, 5, 15), day(2026, 6, 1)},
                            {1250, 1200, 1300, 3750}),
                  DateSpan(day(2026, 6, 1), day(2026, 6, 30)));
    ASSERT_EQ(found.size(), 1u);
    // Comparing the whole value covers the reason text too. The median of 1250, 1200 and 1300 is
    // 1250, and 3750 / 1250 gives the 3 in it.
    const UnusualCharge expected{id(103), "Streamflix", day(2026, 6, 1), 3750, 1250,
                                 "About 3\u00D7 your usual $12.50 at Streamflix."};
    EXPECT_EQ(found[0], expected);
}

TEST(InsightsUnusual, ReasonIsWrittenInTheFiltersCurrency) {
    Fixtures::LedgerBuilder b = household();
    const std::vector<LocalDate> dates{day(2026, 5, 1), day(2026, 5, 8), day(2026, 5, 15), day(2026, 6, 1)};
    const std::vector<Cents> amounts{1250, 1250, 1250, 5000};
    // chargesOn always files rows on the joint USD account, so these are added by hand on the euro
    // one. They would be out of scope for a USD filter.
    for (std::size_t i = 0; i < dates.size(); ++i) b.add(charge(100 + i, dates[i], amounts[i], kStreaming, kEuroAccount));
    const auto found = unusualIn(b.build(), DateSpan(day(2026, 6, 1), day(2026, 6, 30)), "EUR");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].reason, "About 4\u00D7 your usual EUR 12.50 at Streamflix.");
}

TEST(InsightsUnusual, LargeFirstCharges) {
    const DateSpan june(day(2026, 6, 1), day(2026, 6, 30));
    // With no earlier charge there is no median to compare with, so a fixed limit of 20,000 cents
    // applies, and the exact amount counts. Charges on the same day do not count as earlier ones,
    // which is why both large charges on June 10 are first charges.
    const struct {
        const char* name;
        std::vector<Cents> amounts;  // all on June 10, at a merchant never charged before
        std::size_t flagged;
    } kCases[] = {
        {"exactly $200", {20000}, 1},
        {"a cent under", {19999}, 0},
        {"two large ones on the first day", {25000, 25000}, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<LocalDate> dates(c.amounts.size(), day(2026, 6, 10));
        const auto found = unusualIn(chargesOn(dates, c.amounts, kGym), june);
        ASSERT_EQ(found.size(), c.flagged);
        for (const UnusualCharge& u : found) {
            EXPECT_EQ(u.usualAmount, std::nullopt);
            EXPECT_EQ(u.reason, "First charge at Iron Gym, and a large one.");
        }
    }
    // A later large charge at the same merchant is no longer a first charge.
    const auto second = unusualIn(chargesOn({day(2026, 6, 10), day(2026, 6, 11)}, {500, 30000}, kGym), june);
    EXPECT_TRUE(second.empty());
}

TEST(InsightsUnusual, AnyOlderChargeOfTheSameIdentityEndsAFirstCharge) {
    // A large unfiled charge in June, and one charge more than a year before it.
    const DateSpan june(day(2026, 6, 1), day(2026, 6, 30));
    // The old charge is far outside the 179-day window, yet it still ends a first charge; only the
    // median is limited to the window. A merchant id that names no merchant falls back to the bank
    // text and so matches, while a row filed under a known merchant has that merchant as its
    // identity and does not match by text.
    const struct {
        const char* name;
        std::optional<std::uint64_t> oldMerchant;
        std::string oldText;
        bool first;
    } kCases[] = {
        {"same bank text", std::nullopt, "IRONWORKS GYM", false},
        {"same bank text, merchant id naming no merchant", 999, "IRONWORKS GYM", false},
        {"same text but filed under a merchant", kGym, "IRONWORKS GYM", true},
        {"another bank text", std::nullopt, "CORNER BAKERY", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder b = household();
        b.add(charge(100, day(2025, 3, 1), 4000, c.oldMerchant, kChecking, c.oldText))
            .add(charge(101, day(2026, 6, 10), 30000, std::nullopt, kChecking, "IRONWORKS GYM"));
        const auto found = unusualIn(b.build(), june);
        ASSERT_EQ(found.size(), c.first ? 1u : 0u);
        if (c.first) {
            // An unfiled charge has no merchant name to show, so the bank text "IRONWORKS GYM" is
            // used, with its capitals toned down.
            EXPECT_EQ(found[0].reason, "First charge at Ironworks Gym, and a large one.");
        }
    }
}

TEST(InsightsUnusual, OnlyThePeriodIsListedButEarlierChargesMeasure) {
    // Three May charges measure a June one; the May charges themselves lie outside the span. A large first
    // charge in April is outside it too.
    const auto found = unusualIn(
        chargesOn({day(2026, 4, 1), day(2026, 5, 1), day(2026, 5, 2), day(2026, 5, 3), day(2026, 6, 1)},
                  {90000, 1000, 1000, 1000, 90000}),
        DateSpan(day(2026, 5, 1), day(2026, 6, 30)));
    // The May charges have at most the April one and each other behind them, and are not three times their
    // median; June is 90 times it.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].transactionID, id(104));
    // The earlier charges lie 29 to 61 days back, all within the window, and the April one counts
    // although the span leaves it out. Sorted, the two middle values are both 1000, so the single
    // large amount does not move the median.
    EXPECT_EQ(found[0].usualAmount, 1000);  // median of 90000, 1000, 1000, 1000
}

TEST(InsightsUnusual, LargestFirstThenIDTextDescending) {
    // The three listed rows are large first charges at different merchants, so none serves as
    // history for another.
    Fixtures::LedgerBuilder b = household();
    b.add(charge(100, day(2026, 6, 10), 30000, kGym))
        .add(charge(101, day(2026, 6, 10), 50000, kInsurance))
        .add(charge(102, day(2026, 6, 11), 30000, kStreaming));
    // Refunds, pending and voided rows are never flagged.
    LedgerTransaction pending = charge(103, day(2026, 6, 12), 90000, 41);
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = charge(104, day(2026, 6, 12), 90000, 42);
    voided.voided = true;
    // The negative `out` makes this a refund of 90,000. Had any of these three rows been flagged,
    // its amount would have put it ahead of the 50,000 one.
    b.add(pending).add(voided).add(charge(105, day(2026, 6, 12), -90000, 43));
    const auto found = unusualIn(b.build(), DateSpan(day(2026, 6, 1), day(2026, 6, 30)));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].transactionID, id(101));
    // Both remaining rows are 30,000; the higher id text comes first, so 102 precedes 100.
    EXPECT_EQ(found[1].transactionID, id(102));
    EXPECT_EQ(found[2].transactionID, id(100));
}

}  // namespace
}  // namespace mossbridge
