/*
 * Checks what a ReportFilter lets into a report and how it names its scope. A row's account must
 * exist, hold the report's currency and be among the chosen accounts, if there are any; a
 * whole-household filter then takes the row, and otherwise the people, the two switches and the
 * mode decide. Small helpers build the filters and rows, which are judged against one fixed
 * ledger, so a table case shows just the values that matter to it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/ReportFilter.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

// People 1 (Alex) and 2 (Sam); person 3 was removed from the household.
// Accounts: 10 joint checking (Alex, Sam), 11 Alex's card, 12 a household card nobody in particular uses,
// 13 a card nobody has been given yet, 14 a euro account of Alex's.
Ledger scopeLedger() {
    // Cards 12 and 13 both have no users and differ in isUnassigned: false means it was decided
    // that nobody in particular uses the card, true that this is still open. The cards mode treats
    // the first as shared and the second as unassigned.
    Account householdCard = Fixtures::account(id(12), "Household Card", AccountType::creditCard);
    householdCard.isUnassigned = false;
    Account undecidedCard = Fixtures::account(id(13), "New Card", AccountType::creditCard);
    undecidedCard.isUnassigned = true;
    return Fixtures::LedgerBuilder()
        .add(Fixtures::person(id(1), "Alex"))
        .add(Fixtures::person(id(2), "Sam"))
        .add(Fixtures::account(id(10), "Joint Checking", AccountType::checking, {id(1), id(2)}))
        .add(Fixtures::account(id(11), "Alex's Card", AccountType::creditCard, {id(1)}))
        .add(householdCard)
        .add(undecidedCard)
        .add(Fixtures::account(id(14), "Euro Account", AccountType::checking, {id(1)}, "EUR"))
        .build();
}

// Makes a row for includes to judge without adding it to the ledger. A missing assignment leaves
// the decision to the account, and an account id the ledger lacks, such as 99, makes a row whose
// account is gone.
LedgerTransaction on(std::uint64_t account, std::optional<SpendingAssignment> assignment = std::nullopt,
                     std::string currency = "USD") {
    LedgerTransaction t = Fixtures::transaction(id(900), id(account), day(2026, 3, 5), -1000, "SHOP", currency);
    t.spendingAssignment = assignment;
    return t;
}

// As long as somebody is chosen, the filter is not for the whole household, and so the switches
// and the mode take effect.
ReportFilter people(std::set<UUID> chosen, bool shared, bool unassigned, PeopleMode mode) {
    return ReportFilter(DateSpan(day(2026, 3, 1), day(2026, 3, 31)), std::move(chosen), {}, "USD", std::nullopt,
                        shared, unassigned, mode);
}

ReportFilter household(std::string currency = "USD", std::set<UUID> accounts = {}) {
    return ReportFilter(DateSpan(day(2026, 3, 1), day(2026, 3, 31)), {}, std::move(accounts), std::move(currency),
                        std::nullopt, false, false, PeopleMode::assigned);
}

TEST(ReportFilterTest, TransactionScope) {
    const Ledger ledger = scopeLedger();
    const auto alex = SpendingAssignment::person(id(1));
    // Person 3 is not in the ledger, so a row assigned to them counts as unassigned. Even choosing
    // person 3 doesn't bring it in unless the unassigned switch is on.
    const auto removed = SpendingAssignment::person(id(3));
    const auto shared = SpendingAssignment::shared();
    const auto nobody = SpendingAssignment::unassigned();
    const PeopleMode assigned = PeopleMode::assigned;
    const PeopleMode cards = PeopleMode::cards;

    // The first group covers the account, currency and whole-household rules. In the second, the
    // assigned mode, the row's assignment decides; in the third, the cards mode, the account's
    // users decide and the assignment is ignored, so a row on Alex's card that is assigned to Sam
    // still counts for Alex.
    const struct {
        const char* name;
        ReportFilter filter;
        LedgerTransaction transaction;
        bool expected;
    } kCases[] = {
        {"account gone, whole household", household(), on(99), false},
        {"judged by the account's currency, not the row's", household(), on(10, std::nullopt, "EUR"), true},
        {"euro account out of a dollar report", household(), on(14), false},
        {"euro account in a euro report", household("EUR"), on(14), true},
        {"currency codes compare as exact text", household("usd"), on(10), false},
        {"account outside the chosen accounts", household("USD", {id(11)}), on(10), false},
        {"account among the chosen accounts", household("USD", {id(11)}), on(11), true},
        {"whole household ignores people and flags",
         ReportFilter(DateSpan(day(2026, 3, 1), day(2026, 3, 31)), {id(2)}, {}, "USD", true, false, false, cards),
         on(11, nobody), true},

        {"assigned: chosen person", people({id(1)}, false, false, assigned), on(10, alex), true},
        {"assigned: other person", people({id(2)}, true, true, assigned), on(10, alex), false},
        {"assigned: shared follows its switch (on)", people({id(2)}, true, false, assigned), on(10, shared), true},
        {"assigned: shared follows its switch (off)", people({id(2)}, false, true, assigned), on(10, shared), false},
        {"assigned: unassigned follows its switch (on)", people({id(2)}, false, true, assigned), on(10, nobody),
         true},
        {"assigned: unassigned follows its switch (off)", people({id(2)}, true, false, assigned), on(10, nobody),
         false},
        {"assigned: removed person counts as unassigned", people({id(3)}, false, true, assigned), on(10, removed),
         true},
        {"assigned: removed person, unassigned off", people({id(3)}, true, false, assigned), on(10, removed), false},
        {"assigned: account default decides when nothing is set", people({id(1)}, false, false, assigned), on(11),
         true},

        {"cards: card of an unchosen person, both switches on", people({id(2)}, true, true, cards), on(11, shared),
         false},
        {"cards: card of a chosen person, whatever the assignment", people({id(1)}, false, false, cards),
         on(11, SpendingAssignment::person(id(2))), true},
        {"cards: shared account, one user chosen", people({id(2)}, false, false, cards), on(10, alex), true},
        {"cards: undecided card follows unassigned (on)", people({id(1)}, false, true, cards), on(13), true},
        {"cards: undecided card follows unassigned (off)", people({id(1)}, true, false, cards), on(13), false},
        {"cards: decided household card follows shared (on)", people({id(1)}, true, false, cards), on(12), true},
        {"cards: decided household card follows shared (off)", people({id(1)}, false, true, cards), on(12), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.filter.includes(c.transaction, ledger), c.expected);
    }
}

TEST(ReportFilterTest, TheDateIsLeftToTheCaller) {
    const Ledger ledger = scopeLedger();
    // The row is moved to 2019 while the span is March 2026, and includes still says yes, so a
    // caller has to compare the date with the span itself.
    LedgerTransaction outside = on(10);
    outside.date = day(2019, 1, 1);
    EXPECT_TRUE(household().includes(outside, ledger));
}

TEST(ReportFilterTest, AccountScopeIgnoresPeople) {
    const Ledger ledger = scopeLedger();
    // The positions follow the order in which scopeLedger adds its accounts: index 1 is account 11
    // and index 4 is account 14. An account inserted before them would shift both.
    const Account& alexCard = ledger.accounts[1];
    const Account& euro = ledger.accounts[4];
    // Sam is chosen and the card is Alex's, yet it is in scope: for an account only the currency
    // and the chosen accounts matter.
    EXPECT_TRUE(people({id(2)}, false, false, PeopleMode::cards).includes(alexCard));
    EXPECT_FALSE(household().includes(euro));
    EXPECT_TRUE(household("EUR").includes(euro));
    EXPECT_FALSE(household("USD", {id(10)}).includes(alexCard));
    EXPECT_TRUE(household("USD", {id(11)}).includes(alexCard));
}

TEST(ReportFilterTest, WholeHouseholdDefaultsFromThePeopleChosen) {
    const DateSpan span(day(2026, 3, 1), day(2026, 3, 31));
    // Without an explicit value the filter covers the whole household when nobody is chosen; an
    // explicit true or false wins over that, in both directions.
    EXPECT_TRUE(ReportFilter(span, {}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned).wholeHousehold);
    EXPECT_FALSE(
        ReportFilter(span, {id(1)}, {}, "USD", std::nullopt, true, false, PeopleMode::assigned).wholeHousehold);
    EXPECT_TRUE(ReportFilter(span, {id(1)}, {}, "USD", true, false, false, PeopleMode::assigned).wholeHousehold);
    EXPECT_FALSE(ReportFilter(span, {}, {}, "USD", false, false, false, PeopleMode::assigned).wholeHousehold);
}

TEST(ReportFilterTest, ScopeLabel) {
    const Ledger ledger = scopeLedger();
    const DateSpan span(day(2026, 3, 1), day(2026, 3, 31));
    // The chosen ids sit in a set, so the order they are written in is lost and the label follows
    // the ledger. A removed person has no name there and is left out, so choosing only such a
    // person, with both switches off, reads as nobody selected.
    const struct {
        const char* name;
        ReportFilter filter;
        const char* expected;
    } kCases[] = {
        {"whole household", household(), "Whole household"},
        {"whole household ignores everything else",
         ReportFilter(span, {id(1)}, {}, "USD", true, true, true, PeopleMode::cards), "Whole household"},
        {"people in the ledger's order, then the switches, cards mode",
         people({id(2), id(1)}, true, false, PeopleMode::cards), "Alex + Sam + Shared household (their cards)"},
        {"unassigned only", ReportFilter(span, {}, {}, "USD", false, false, true, PeopleMode::assigned), "Unassigned"},
        {"both switches", people({id(2)}, true, true, PeopleMode::assigned), "Sam + Shared household + Unassigned"},
        {"only removed people, no switches", people({id(3)}, false, false, PeopleMode::assigned),
         "No people selected"},
        {"nothing selected in cards mode has no suffix", people({id(3)}, false, false, PeopleMode::cards),
         "No people selected"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.filter.scopeLabel(ledger), c.expected);
    }
}

TEST(ReportFilterTest, WithSpanChangesOnlyTheSpan) {
    const ReportFilter filter = people({id(1)}, true, false, PeopleMode::cards);
    const DateSpan other(day(2026, 2, 1), day(2026, 2, 28));
    // Copying the filter and changing the span alone makes any other field that withSpan might
    // lose or alter show up as a difference.
    ReportFilter expected = filter;
    expected.span = other;
    EXPECT_EQ(filter.withSpan(other), expected);
    EXPECT_NE(filter.withSpan(other), filter);
    // Equal filters must have equal hashes, or a hashed container could miss an entry when asked
    // with an equal copy.
    EXPECT_EQ(std::hash<ReportFilter>{}(filter.withSpan(filter.span)), std::hash<ReportFilter>{}(filter));
}

TEST(ReportFilterTest, PeopleModeReadsOnlyItsCaseNames) {
    // Names are matched with their exact case, and other text gives no value instead of a default
    // mode.
    EXPECT_EQ(fromRawValue<PeopleMode>("assigned"), PeopleMode::assigned);
    EXPECT_EQ(fromRawValue<PeopleMode>("cards"), PeopleMode::cards);
    EXPECT_EQ(fromRawValue<PeopleMode>("Cards"), std::nullopt);
    EXPECT_EQ(rawValue(PeopleMode::cards), "cards");
}

}  // namespace
}  // namespace mossbridge
