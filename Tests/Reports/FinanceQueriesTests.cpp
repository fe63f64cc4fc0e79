/*
 * Checks the path from loosely typed text to finished report lines. Two bounds become a DateSpan,
 * a person text becomes a set of ids or a refusal, and lookupFilter joins span, ids and the same
 * text into a ReportFilter, the type that ReportEngine::build and periodLine take. A text that
 * cannot be read comes back as nullopt, and unknownPerson words the message for a name that
 * matched nobody. The ledgers are built in memory and the current day is passed in as an argument,
 * so no result depends on the clock.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/FinanceQueries.h"
#include "Reports/ReportEngine.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

constexpr std::uint64_t kAlexRivera = 1, kAlex = 2, kSamLee = 3;
constexpr std::uint64_t kChecking = 10;

// Three people in this order: "Alex Rivera", then "Alex" alone, then "Sam Lee".
Ledger peopleLedger() {
    Fixtures::LedgerBuilder b;
    // The order of these adds matters: the first-name case for "alex" expects the earlier of two
    // matching people, and the error and context texts list people and categories in this order.
    b.add(Fixtures::person(id(kAlexRivera), "Alex Rivera"))
        .add(Fixtures::person(id(kAlex), "Alex"))
        .add(Fixtures::person(id(kSamLee), "Sam Lee"))
        .add(Fixtures::account(id(kChecking), "Joint Checking", AccountType::checking, {id(kAlexRivera), id(kSamLee)}))
        .add(Fixtures::category(id(20), "Dining"))
        .add(Fixtures::category(id(21), "Salary", CategoryGroup::income));
    return b.build();
}

// MARK: - Periods

TEST(FinanceQueriesPeriod, ReadsDaysAndMonthsAndRefusesTheRest) {
    // An expected nullopt means the pair is refused. The length limit counts both end days: 2022
    // through 2026 is 1826 days because 2024 is a leap year, and January 1 to 4, 2027 bring it to
    // 1830, the longest span accepted. One day more is refused outright, not cut down to the
    // limit.
    const struct {
        const char* name;
        const char* start;
        const char* end;
        std::optional<DateSpan> expected;
    } kCases[] = {
        {"a month as both ends", "2026-09", "2026-09", DateSpan(day(2026, 9, 1), day(2026, 9, 30))},
        {"a month end in a leap year", "2028-02-01", "2028-02", DateSpan(day(2028, 2, 1), day(2028, 2, 29))},
        {"a full date as end stays", "2026-09", "2026-09-14", DateSpan(day(2026, 9, 1), day(2026, 9, 14))},
        {"one-digit pieces", "2026-9", "2026-9-5", DateSpan(day(2026, 9, 1), day(2026, 9, 5))},
        {"empty pieces left out of a month", "2026--09", "2026--09", DateSpan(day(2026, 9, 1), day(2026, 9, 30))},
        {"blanks, tabs and other space separators trimmed", " \t2026-09\u2003", "\t2026-09 ",
         DateSpan(day(2026, 9, 1), day(2026, 9, 30))},
        {"a line break is not trimmed", "2026-09\n", "2026-09", std::nullopt},
        {"two-digit year", "26-09", "2026-09", std::nullopt},
        {"slashes", "2026/09", "2026-09", std::nullopt},
        {"month 13", "2026-13", "2026-13", std::nullopt},
        {"year before 1900", "1899-12", "1899-12", std::nullopt},
        {"a day that does not exist", "2026-02-30", "2026-03-01", std::nullopt},
        {"letters after the month", "2026-09x", "2026-09", std::nullopt},
        {"empty", "", "2026-09", std::nullopt},
        {"one day", "2026-09-14", "2026-09-14", DateSpan(day(2026, 9, 14), day(2026, 9, 14))},
        {"start one day after end", "2026-09-15", "2026-09-14", std::nullopt},
        {"five whole years of months", "2022-01", "2026-12", DateSpan(day(2022, 1, 1), day(2026, 12, 31))},
        {"exactly 1830 days", "2022-01-01", "2027-01-04", DateSpan(day(2022, 1, 1), day(2027, 1, 4))},
        {"1831 days", "2022-01-01", "2027-01-05", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FinanceQueries::period(c.start, c.end), c.expected);
    }
}

TEST(FinanceQueriesPeriod, MonthTextStandsForFirstOrLastDay) {
    // The flag matters only for text without a day: false picks the first of the month, true the
    // last. A full date comes back unchanged, as the February 10 line shows.
    EXPECT_EQ(FinanceQueries::parseDay("2026-02", false), day(2026, 2, 1));
    EXPECT_EQ(FinanceQueries::parseDay("2026-02", true), day(2026, 2, 28));
    EXPECT_EQ(FinanceQueries::parseDay("2026-02-10", true), day(2026, 2, 10));
    // One plus sign in front of a number is read as part of it, so "+2" is month 2, while a second
    // sign makes the piece unreadable.
    EXPECT_EQ(FinanceQueries::parseDay("2026-+2", false), day(2026, 2, 1));
    EXPECT_EQ(FinanceQueries::parseDay("2026-+-2", false), std::nullopt);
    EXPECT_EQ(FinanceQueries::parseDay(" 2026-02", false), std::nullopt);  // trimming is the caller's
}

// MARK: - People

TEST(FinanceQueriesPeople, NamesFirstNamesListsAndEveryoneWords) {
    const Ledger ledger = peopleLedger();
    using Ids = std::set<UUID>;
    // An empty set and nullopt are different answers: the first means no particular person was
    // asked for, the second that the text names nobody. A single name is tried person by person,
    // as a whole name or first name, so "alex" stops at Alex Rivera before reaching Alex. Pieces
    // of a list match whole names only, so the same word there finds Alex. A list needs at least
    // two pieces.
    const struct {
        const char* name;
        std::optional<std::string_view> text;
        std::optional<Ids> expected;
    } kCases[] = {
        {"absent", std::nullopt, Ids{}},
        {"empty", "", Ids{}},
        {"everyone in capitals with blanks", "  EVERYONE ", Ids{}},
        {"all", "All", Ids{}},
        {"shared household", "Shared Household", Ids{}},
        {"unassigned", "UNASSIGNED", Ids{}},
        {"whole name", "sam lee", Ids{id(kSamLee)}},
        {"first name", "SAM", Ids{id(kSamLee)}},
        {"a first name finds the earlier person before a later whole name", "alex", Ids{id(kAlexRivera)}},
        {"a part of a first name is nobody", "sa", std::nullopt},
        {"a list of whole names", "Alex Rivera,  Sam Lee", Ids{id(kAlexRivera), id(kSamLee)}},
        {"inside a list a whole name reaches the later person", "alex, sam lee", Ids{id(kAlex), id(kSamLee)}},
        {"a first name inside a list is refused", "alex rivera, sam", std::nullopt},
        {"a trailing comma leaves one piece", "sam lee,", std::nullopt},
        {"a list never takes everyone words", "sam lee, shared", std::nullopt},
        {"an unknown name", "Jordan", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FinanceQueries::peopleFilter(c.text, ledger), c.expected);
    }
}

TEST(FinanceQueriesPeople, UnknownPersonQuotesTheTextAndListsThePeople) {
    // The text is quoted untrimmed, so its own blanks leave two spaces after "named" and one
    // before the full stop.
    EXPECT_EQ(FinanceQueries::unknownPerson(" Jordan ", peopleLedger()),
              "Error: no person named  Jordan . People: Alex Rivera, Alex, Sam Lee, or everyone.");
    const Ledger empty;
    EXPECT_EQ(FinanceQueries::peopleFilter("alex", empty), std::nullopt);
    EXPECT_EQ(FinanceQueries::unknownPerson("alex", empty), "Error: no person named alex. People: none set up, or everyone.");
    // Absent text is quoted as nothing, which leaves the space before the full stop standing.
    EXPECT_EQ(FinanceQueries::unknownPerson(std::nullopt, empty), "Error: no person named . People: none set up, or everyone.");
}

TEST(FinanceQueriesPeople, LookupFilterFollowsTheWords) {
    Ledger ledger = peopleLedger();
    // lookupFilter takes no currency argument; the EUR checked below reaches the filter through
    // these settings.
    ledger.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "EUR"; });
    const DateSpan september(day(2026, 9, 1), day(2026, 9, 30));
    // The ids are handed in ready-made; the text decides only the three flags. Everyone, shared
    // and unassigned all come with an empty id set, so without the text the filter could not tell
    // them apart. At most one flag is set per case, and a named person sets none.
    const struct {
        const char* name;
        const char* text;
        std::set<UUID> ids;
        bool whole, shared, unassigned;
    } kCases[] = {
        {"empty", "", {}, true, false, false},
        {"everyone", " Everyone", {}, true, false, false},
        {"shared in mixed case", "sHaReD", {}, false, true, false},
        {"unassigned in capitals", "UNASSIGNED", {}, false, false, true},
        {"a person", "sam", {id(kSamLee)}, false, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const ReportFilter filter = FinanceQueries::lookupFilter(ledger, september, c.ids, c.text);
        EXPECT_EQ(filter.span, september);
        EXPECT_EQ(filter.personIDs, c.ids);
        EXPECT_TRUE(filter.accountIDs.empty());
        EXPECT_EQ(filter.currency, "EUR");
        EXPECT_EQ(filter.wholeHousehold, c.whole);
        EXPECT_EQ(filter.includeShared, c.shared);
        EXPECT_EQ(filter.includeUnassigned, c.unassigned);
        EXPECT_EQ(filter.peopleMode, PeopleMode::assigned);
    }
    const ReportFilter whole = FinanceQueries::lookupFilter(ledger, september, {}, "everyone");
    EXPECT_EQ(FinanceQueries::periodLine(whole, ledger), "Period: Sep 1, 2026 to Sep 30, 2026 (Whole household)");
}

// MARK: - Review line and context

TEST(FinanceQueriesReview, LineOnlyWhenSomethingNeedsReview) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(kChecking), "Checking"));
    // Amounts are signed cents, negative for money out, so -1200 shows up below as $12.00 out. No
    // kind is set on the row, and the report counts it as needing review.
    LedgerTransaction unknown = Fixtures::transaction(id(100), id(kChecking), day(2026, 9, 3), -1200, "MYSTERY");
    b.add(unknown);
    const Ledger ledger = b.build();
    // Builds the same September report each time, with only the currency changing.
    const auto report = [&](const std::string& currency) {
        const ReportFilter filter(DateSpan(day(2026, 9, 1), day(2026, 9, 30)), {}, {}, currency, std::nullopt, false,
                                  false, PeopleMode::assigned);
        return ReportEngine::build(ledger, filter, day(2026, 10, 1));
    };
    EXPECT_EQ(FinanceQueries::reviewLine(report("USD")),
              "Not included yet: 1 transactions need review ($12.00 out, $0.00 in).");
    // Other currencies' accounts are out of scope: nothing waits in a EUR report here.
    EXPECT_EQ(FinanceQueries::reviewLine(report("EUR")), std::nullopt);

    // The very same row is reused in a second ledger where its account is held in EUR. The amount
    // is then reported in EUR, so a row's currency comes from its account.
    Fixtures::LedgerBuilder euro;
    euro.add(Fixtures::account(id(kChecking), "Girokonto", AccountType::checking, {}, "EUR")).add(unknown);
    const ReportFilter filter(DateSpan(day(2026, 9, 1), day(2026, 9, 30)), {}, {}, "EUR", std::nullopt, false, false,
                              PeopleMode::assigned);
    EXPECT_EQ(FinanceQueries::reviewLine(ReportEngine::build(euro.build(), filter, day(2026, 10, 1))),
              "Not included yet: 1 transactions need review (EUR 12.00 out, EUR 0.00 in).");
}

TEST(FinanceQueriesContext, DescribesTodayDataPeopleAndCategories) {
    Ledger ledger = peopleLedger();
    Fixtures::LedgerBuilder b;
    // Starting the builder from the finished people ledger keeps its people, account and
    // categories, and the rows below are added on top.
    b.ledger = ledger;
    // A pending row still counts towards the data range, so its date is the expected start.
    LedgerTransaction pending = Fixtures::transaction(id(100), id(kChecking), day(2025, 1, 2), -500, "FIRST");
    pending.status = TransactionStatus::pending;
    // Voided and superseded rows do not count. These two lie just outside the expected range on
    // either side, so counting either one would move a bound: to 2024-12-01 at the start or
    // 2026-09-15 at the end.
    LedgerTransaction voided = Fixtures::transaction(id(101), id(kChecking), day(2024, 12, 1), -500, "OLDER");
    voided.voided = true;
    LedgerTransaction superseded = Fixtures::transaction(id(102), id(kChecking), day(2026, 9, 15), -500, "NEWER");
    superseded.supersededBy = id(103);
    b.add(pending).add(voided).add(superseded);
    b.add(Fixtures::transaction(id(103), id(kChecking), day(2026, 9, 14), -500, "LAST"));
    EXPECT_EQ(FinanceQueries::context(b.build(), day(2026, 9, 15)),
              "Today is 2026-09-15. Data runs from 2025-01-02 to 2026-09-14. People: Alex Rivera, Alex, Sam Lee. "
              "Categories: Dining, Salary.");

    // With no rows the range gives way to a sentence of its own, and with no categories the list
    // is blank but its label and full stop stay.
    EXPECT_EQ(FinanceQueries::context(Ledger(), day(2026, 9, 15)),
              "Today is 2026-09-15. There are no transactions yet. People: none set up (use everyone). Categories: .");
}

}  // namespace
}  // namespace mossbridge
