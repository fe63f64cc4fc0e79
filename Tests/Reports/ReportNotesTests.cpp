/*
 * Checks the notes that ReportEngine::dataNotes writes beside a report: rows to review, pending
 * charges, accounts with late, early or no data, other currencies, the people chosen and a period
 * still running. The notes come in a fixed order, and some carry an acknowledgement that keeps
 * them away once it is applied to the ledger. Many tests go through notesOf, which hands over all
 * of the ledger's accounts, and take their ledger from checkingWith, which puts one account's rows
 * on chosen dates so that the date rules can be tested to the day.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/ReportEngine.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using Ack = DataNote::Acknowledgement;
using Severity = DataNote::Severity;

const DateSpan kMarch(day(2026, 3, 1), day(2026, 3, 31));
// As today's date it lies after March, so gaps are measured up to March 31 and no note says that
// the period is still running.
const LocalDate kAfterMarch = day(2026, 4, 15);

// Chooses nobody and so covers the whole household, which keeps the note about shared spending out
// of tests that aren't about it.
ReportFilter filterFor(DateSpan span = kMarch, std::string currency = "USD") {
    return ReportFilter(span, {}, {}, std::move(currency), std::nullopt, false, false, PeopleMode::assigned);
}

// The counts and sums come from the caller and not from the ledger's rows, so a test can ask for
// review and pending notes over an empty ledger. The zero defaults leave both notes out.
std::vector<DataNote> notesOf(const Ledger& ledger, const ReportFilter& filter, LocalDate today,
                              std::int64_t unknownCount = 0, Cents unknownIn = 0, Cents unknownOut = 0,
                              std::int64_t pendingCount = 0, Cents pendingTotal = 0) {
    return ReportEngine::dataNotes(ledger, filter, ledger.accounts.values(), today, unknownCount, unknownIn,
                                   unknownOut, pendingCount, pendingTotal);
}

TEST(ReportNotesTest, ReviewAndPendingNotes) {
    const Ledger ledger;
    // The count alone decides whether a note is written, as the first case shows with amounts but
    // no rows. The outgoing amount loses its sign in the text, so -1200 reads $12.00 out, while a
    // negative pending total keeps it, as the minus sign U+2212 in front of the currency.
    const struct {
        const char* name;
        std::string currency;
        std::int64_t unknownCount;
        Cents unknownIn, unknownOut;
        std::int64_t pendingCount;
        Cents pendingTotal;
        std::vector<std::string> texts;
    } kCases[] = {
        {"nothing to say, whatever the amounts", "USD", 0, 500, -700, 0, -100, {}},
        {"one row to review", "USD", 1, 0, -1200, 0, 0,
         {"1 transaction still needs review ($12.00 out, $0.00 in). They aren't in the income or spending totals "
          "yet."}},
        {"several rows and pending charges", "USD", 3, 4500, -12000, 2, -4500,
         {"3 transactions still need review ($120.00 out, $45.00 in). They aren't in the income or spending totals "
          "yet.",
          "2 pending charges (\u2212$45.00) will count once they post."}},
        {"one pending refund", "USD", 0, 0, 0, 1, 1999, {"1 pending charge ($19.99) will count once they post."}},
        // Amounts follow the report's currency: a euro household is not shown dollars.
        {"a euro report", "EUR", 1, 0, -1200, 1, -4500,
         {"1 transaction still needs review (EUR 12.00 out, EUR 0.00 in). They aren't in the income or spending "
          "totals yet.",
          "1 pending charge (\u2212EUR 45.00) will count once they post."}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto notes = notesOf(ledger, filterFor(kMarch, c.currency), kAfterMarch, c.unknownCount, c.unknownIn,
                                   c.unknownOut, c.pendingCount, c.pendingTotal);
        std::vector<std::string> texts;
        for (const auto& note : notes) {
            texts.push_back(note.text);
            EXPECT_EQ(note.acknowledgement, std::nullopt);
            EXPECT_EQ(note.severity, note.id == "unknown" ? Severity::warning : Severity::info);
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// Every day from `first` through `last`: an account used daily, never "usually quiet".
std::vector<LocalDate> daily(LocalDate first, LocalDate last) {
    // With one day between dates, usuallyQuiet allows for two missing days, fewer than the seven
    // that bring a late note, so a late note on such an account is a warning.
    std::vector<LocalDate> dates;
    for (LocalDate d = first; d <= last; d = d.addingDays(1)) dates.push_back(d);
    return dates;
}

// One account "Checking" (id 1) whose transactions fall on `dates`; `mark` sets its acknowledgement marks.
struct AccountCase {
    const char* name;
    std::vector<LocalDate> dates;
    // May be null, which leaves the account without marks.
    std::function<void(Account&)> mark;
    std::vector<DataNote> expected;
};

Ledger checkingWith(const std::vector<LocalDate>& dates, const std::function<void(Account&)>& mark) {
    Account account = Fixtures::account(id(1), "Checking");
    // The mark is set before the account goes to the builder, so the ledger is built with it.
    if (mark) mark(account);
    Fixtures::LedgerBuilder b;
    b.add(account);
    // Row ids count up from 100, and the tests that add rows of their own take 200 and above to
    // avoid a clash.
    std::uint64_t n = 100;
    for (LocalDate date : dates) b.add(Fixtures::transaction(id(n++), id(1), date, -100, "SHOP"));
    return b.build();
}

TEST(ReportNotesTest, AccountNotes) {
    const std::string late = "late-" + id(1).text();
    const std::string early = "early-" + id(1).text();
    const std::string nodata = "nodata-" + id(1).text();
    // March is over by the day used as today, so data is expected up to its last day, and a late
    // note offers to mark the account as up to date through that day.
    const LocalDate effectiveEnd = day(2026, 3, 31);
    auto lateNote = [&](const char* lastText) {
        return DataNote(late, Severity::warning,
                        std::string("Checking has nothing after ") + lastText +
                            ". Import a newer file if this report should run to Mar 31, 2026.",
                        Ack::upToDate(id(1), effectiveEnd));
    };
    // The acknowledgement carries the first date with data, to be confirmed as the start of the
    // account's history.
    auto earlyNote = [&](LocalDate first, const char* firstText) {
        return DataNote(early, Severity::info,
                        std::string("Checking starts on ") + firstText + ", after this period begins.",
                        Ack::historyStart(id(1), first));
    };
    const DataNote noData(nodata, Severity::warning,
                          "Checking has no transactions in this period. Import its file if it should be included.",
                          Ack::rarelyUsed(id(1)));

    // Seven days missing at either end bring a note and six don't. At the end, March 25 is six
    // days short of March 31 and March 24 is seven; at the start, March 7 is six days in and March
    // 8 is seven. An upToDateThrough mark counts like data here, so March 25 covers the gap and
    // March 20 doesn't, but the text still names the last transaction.
    const AccountCase kCases[] = {
        {"data through six days before the end", daily(day(2026, 3, 1), day(2026, 3, 25)), nullptr, {}},
        {"data through seven days before the end", daily(day(2026, 3, 1), day(2026, 3, 24)), nullptr,
         {lateNote("Mar 24, 2026")}},
        {"an up-to-date mark covers the gap", daily(day(2026, 3, 1), day(2026, 3, 24)),
         [](Account& a) { a.upToDateThrough = day(2026, 3, 25); }, {}},
        {"a mark too early names the latest date", daily(day(2026, 3, 1), day(2026, 3, 10)),
         [](Account& a) { a.upToDateThrough = day(2026, 3, 20); }, {lateNote("Mar 10, 2026")}},
        {"a usually quiet account", {day(2026, 1, 1), day(2026, 2, 1), day(2026, 3, 1)}, nullptr,
         {DataNote(late, Severity::info,
                   "Checking has nothing after Mar 1, 2026. It's only used now and then, so that's probably right.",
                   Ack::upToDate(id(1), effectiveEnd))}},
        {"data from the seventh day on", {day(2026, 3, 7), day(2026, 3, 30)}, nullptr, {}},
        {"data from the eighth day on", {day(2026, 3, 8), day(2026, 3, 30)}, nullptr,
         {earlyNote(day(2026, 3, 8), "Mar 8, 2026")}},
        {"history confirmed to start then", {day(2026, 3, 8), day(2026, 3, 30)},
         [](Account& a) { a.historyStartsOn = day(2026, 3, 8); }, {}},
        {"history start later than the data", {day(2026, 3, 8), day(2026, 3, 30)},
         [](Account& a) { a.historyStartsOn = day(2026, 3, 9); }, {earlyNote(day(2026, 3, 8), "Mar 8, 2026")}},
        {"late and early, late first", {day(2026, 3, 10), day(2026, 3, 12)}, nullptr,
         {lateNote("Mar 12, 2026"), earlyNote(day(2026, 3, 10), "Mar 10, 2026")}},
        {"all data long before", {day(2024, 1, 5)}, nullptr, {noData}},
        {"all data after the period", {day(2026, 4, 2)}, nullptr, {noData}},
        {"data on both sides spans the period", {day(2026, 1, 5), day(2026, 5, 5)}, nullptr, {}},
        {"rarely used", {day(2024, 1, 5)}, [](Account& a) { a.rarelyUsed = true; }, {}},
        {"a cash wallet", {day(2024, 1, 5)}, [](Account& a) { a.type = AccountType::cash; }, {}},
        {"no transactions at all", {}, nullptr, {}},
    };
    // The quiet account has gaps of 31 and 28 days, a mean of 29.5, so the 30 days missing up to
    // March 31 are within twice the mean and the note is only info. Rows in January and May are
    // taken to span March although none falls in it, while rows on one side alone give the no-data
    // note, without a late or early note beside it.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notesOf(checkingWith(c.dates, c.mark), filterFor(), kAfterMarch), c.expected);
    }
}

TEST(ReportNotesTest, AccountDatesCountPendingButNotVoidedOrSuperseded) {
    // With these dates alone the data would end 21 days before the end of March and bring a late
    // note; the pending row moves the last date to March 30.
    Ledger ledger = checkingWith({day(2026, 3, 1), day(2026, 3, 10)}, nullptr);
    LedgerTransaction pending = Fixtures::transaction(id(200), id(1), day(2026, 3, 30), -100, "SHOP");
    pending.status = TransactionStatus::pending;
    ledger.transactions.put(pending);
    EXPECT_TRUE(notesOf(ledger, filterFor(), kAfterMarch).empty());

    // The added rows are as late as the pending one above but don't count, so the last date stays
    // March 10.
    Ledger gone = checkingWith({day(2026, 3, 1), day(2026, 3, 10)}, nullptr);
    LedgerTransaction voided = Fixtures::transaction(id(201), id(1), day(2026, 3, 30), -100, "SHOP");
    voided.voided = true;
    LedgerTransaction superseded = Fixtures::transaction(id(202), id(1), day(2026, 3, 29), -100, "SHOP");
    superseded.supersededBy = id(100);
    gone.transactions.put(voided);
    gone.transactions.put(superseded);
    const auto notes = notesOf(gone, filterFor(), kAfterMarch);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].id, "late-" + id(1).text());
}

TEST(ReportNotesTest, AccountNotesComeByAccountName) {
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::account(id(1), "visa")).add(Fixtures::account(id(2), "Visa")).add(Fixtures::account(id(3), "Amex"));
    // One row each in January 2025 gives all three accounts a no-data note. By id the order would
    // be 1, 2, 3; by name it is Amex, Visa, visa, with the capital first where names differ in
    // case alone.
    for (std::uint64_t n : {1, 2, 3}) b.add(Fixtures::transaction(id(100 + n), id(n), day(2025, 1, 1), -1, "X"));
    std::vector<std::string> order;
    for (const auto& note : notesOf(b.build(), filterFor(), kAfterMarch)) order.push_back(note.id);
    EXPECT_EQ(order, (std::vector<std::string>{"nodata-" + id(3).text(), "nodata-" + id(2).text(),
                                               "nodata-" + id(1).text()}));
}

TEST(ReportNotesTest, OnlyTheGivenAccountsGetAccountNotes) {
    const Ledger ledger = checkingWith({day(2024, 1, 5)}, nullptr);
    // This account would get a no-data note, but the accounts passed in decide, and that list is
    // empty.
    EXPECT_TRUE(ReportEngine::dataNotes(ledger, filterFor(), {}, kAfterMarch, 0, 0, 0, 0, 0).empty());
}

TEST(ReportNotesTest, PeriodNotOver) {
    const DateSpan endsTomorrow(day(2026, 3, 1), day(2026, 4, 1));
    // The key to dismiss it holds the end date, so a dismissal is good for that end date alone and
    // a period with another end gets its note again.
    const DataNote partial("partial", Severity::info, "This period isn't over yet (it runs to Apr 1, 2026).",
                           Ack::dismiss("partial|2026-04-01"));
    // Today is March 31 in these cases: a period that ends on that day counts as over, one that
    // ends a day later doesn't.
    const struct {
        const char* name;
        DateSpan span;
        std::vector<std::string> dismissed;
        std::vector<DataNote> expected;
    } kCases[] = {
        {"ends today", DateSpan(day(2026, 3, 1), day(2026, 3, 31)), {}, {}},
        {"ends tomorrow", endsTomorrow, {}, {partial}},
        {"dismissed for that end date", endsTomorrow, {"partial|2026-04-01"}, {}},
        {"dismissed for another end date", endsTomorrow, {"partial|2026-03-31"}, {partial}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger;
        ledger.updateSettings([&](LedgerSettings& s) { s.dismissedNotes = c.dismissed; });
        EXPECT_EQ(notesOf(ledger, filterFor(c.span), day(2026, 3, 31)), c.expected);
    }
}

TEST(ReportNotesTest, APeriodAfterToday) {
    // The whole period lies ahead of April 15, so no data can be late yet; the account gets the
    // no-data note instead of a late one.
    const Ledger ledger = checkingWith({day(2026, 3, 20)}, nullptr);
    std::vector<std::string> ids;
    for (const auto& note : notesOf(ledger, filterFor(DateSpan(day(2026, 5, 1), day(2026, 5, 31))), kAfterMarch)) {
        ids.push_back(note.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"nodata-" + id(1).text(), "partial"}));
}

TEST(ReportNotesTest, ChosenPeople) {
    const Ledger ledger;
    // Choosing people brings this note in both modes under the same id, with a text that follows
    // the mode and the shared switch. It carries no acknowledgement. A whole household filter,
    // tried last, doesn't get it.
    const struct {
        const char* name;
        PeopleMode mode;
        bool shared;
        const char* text;
    } kCases[] = {
        {"cards with shared", PeopleMode::cards, true,
         "Everything on the cards these people use is included, plus household cards nobody in particular uses. A "
         "card used by several of them is counted once."},
        {"cards without shared", PeopleMode::cards, false,
         "Everything on the cards these people use is included. A card used by several of them is counted once. "
         "Household cards nobody in particular uses are left out."},
        {"assigned with shared", PeopleMode::assigned, true, "Shared household spending is included in this selection."},
        {"assigned without shared", PeopleMode::assigned, false,
         "Shared household spending is excluded from this selection."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const ReportFilter filter(kMarch, {id(1)}, {}, "USD", std::nullopt, c.shared, false, c.mode);
        EXPECT_EQ(notesOf(ledger, filter, kAfterMarch),
                  (std::vector<DataNote>{DataNote("shared", Severity::info, c.text)}));
    }
    EXPECT_TRUE(notesOf(ledger, filterFor(), kAfterMarch).empty());
}

TEST(ReportNotesTest, OtherCurrencies) {
    Account archived = Fixtures::account(id(3), "Old Pounds", AccountType::savings, {}, "GBP");
    // An archived account must not be named, so pounds are missing from the expected text.
    archived.isArchived = true;
    const Ledger ledger = Fixtures::LedgerBuilder()
                              .add(Fixtures::account(id(1), "Checking"))
                              .add(Fixtures::account(id(2), "euro Savings", AccountType::savings, {}, "EUR"))
                              .add(archived)
                              .add(Fixtures::account(id(4), "Euro Card", AccountType::creditCard, {}, "EUR"))
                              .build();
    // Listed although outside the accounts the report covers.
    const auto notes = ReportEngine::dataNotes(ledger, filterFor(), {}, kAfterMarch, 0, 0, 0, 0, 0);
    // The names are in order although the accounts were added the other way round: Euro Card has
    // id 4 and euro Savings id 2.
    EXPECT_EQ(notes, (std::vector<DataNote>{DataNote(
                         "currency", Severity::info, "Accounts in other currencies aren't added in: Euro Card, euro Savings.")}));
}

TEST(ReportNotesTest, NotesComeInTheirFixedOrder) {
    // Each part of the setup raises one note: the row from 2024 the no-data note, the euro account
    // the currency note, the chosen person the shared note, and a span that runs past April 15 the
    // partial note. The two counts of 1 bring the review and pending notes. The euro account has
    // no rows and so gets no account note.
    Ledger ledger = checkingWith({day(2024, 1, 5)}, nullptr);
    ledger.accounts.push_back(Fixtures::account(id(2), "Euro", AccountType::checking, {}, "EUR"));
    const ReportFilter filter(DateSpan(day(2026, 3, 1), day(2026, 4, 30)), {id(9)}, {}, "USD", std::nullopt, false,
                              true, PeopleMode::assigned);
    std::vector<std::string> order;
    for (const auto& note : notesOf(ledger, filter, kAfterMarch, 1, 0, -1, 1, -1)) order.push_back(note.id);
    EXPECT_EQ(order, (std::vector<std::string>{"unknown", "pending", "nodata-" + id(1).text(), "currency", "shared",
                                               "partial"}));
}

TEST(ReportNotesTest, UsuallyQuiet) {
    // The mean gap is 10 days, so 20 missing days still count as usual and 21 don't. In the case
    // with a repeated date the mean must come from the distinct dates, 20 days over 2 gaps; a
    // third gap of zero would lower it to 20 / 3 and turn the answer to false. That list is also
    // out of order, so the input needs no sorting. A single distinct date has no gap to go by, so
    // the answer is false even with nothing missing.
    const std::vector<LocalDate> everyTenDays{day(2026, 1, 1), day(2026, 1, 11), day(2026, 1, 21)};
    const struct {
        const char* name;
        std::vector<LocalDate> dates;
        std::int64_t missingDays;
        bool expected;
    } kCases[] = {
        {"twice the mean gap", everyTenDays, 20, true},
        {"just past twice the mean gap", everyTenDays, 21, false},
        {"repeated dates count once", {day(2026, 1, 21), day(2026, 1, 1), day(2026, 1, 1), day(2026, 1, 11)}, 20,
         true},
        {"one distinct date", {day(2026, 1, 1), day(2026, 1, 1)}, 0, false},
        {"no dates", {}, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportEngine::usuallyQuiet(c.dates, c.missingDays), c.expected);
    }
}

TEST(ReportNotesTest, NoteAccountID) {
    // The account comes from the acknowledgement and not from the note's id, which names no
    // account here. A dismissal, or a note without acknowledgement, has none to give.
    EXPECT_EQ(DataNote("late-x", Severity::warning, "t", Ack::upToDate(id(5), day(2026, 3, 1))).accountID(), id(5));
    EXPECT_EQ(DataNote("early-x", Severity::info, "t", Ack::historyStart(id(6), day(2026, 3, 1))).accountID(), id(6));
    EXPECT_EQ(DataNote("nodata-x", Severity::warning, "t", Ack::rarelyUsed(id(7))).accountID(), id(7));
    EXPECT_EQ(DataNote("partial", Severity::info, "t", Ack::dismiss("partial|2026-03-31")).accountID(), std::nullopt);
    EXPECT_EQ(DataNote("shared", Severity::info, "t").accountID(), std::nullopt);
}

// Applying a note's acknowledgement through the ledger keeps that note away; showing all notes brings it back.
TEST(ReportNotesTest, AnAcknowledgedNoteIsNotWrittenAgain) {
    // Each case raises the note it names: data that stops 11 days before the end, data that starts
    // nine days into March, a lone row from 2024, and a span that runs past April 15.
    const struct {
        const char* name;
        std::vector<LocalDate> dates;
        DateSpan span;
        std::string noteID;
    } kCases[] = {
        {"late", daily(day(2026, 3, 1), day(2026, 3, 20)), kMarch, "late-" + id(1).text()},
        {"early", daily(day(2026, 3, 10), day(2026, 3, 31)), kMarch, "early-" + id(1).text()},
        {"no data", {day(2024, 1, 5)}, kMarch, "nodata-" + id(1).text()},
        {"period not over", daily(day(2026, 3, 1), day(2026, 4, 14)), DateSpan(day(2026, 3, 1), day(2026, 4, 30)),
         "partial"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = checkingWith(c.dates, nullptr);
        // Writes the notes afresh from the ledger's present state at each call and returns a copy,
        // since the list itself is gone once the loop ends.
        auto find = [&](const Ledger& l) -> std::optional<DataNote> {
            for (const auto& note : notesOf(l, filterFor(c.span), kAfterMarch)) {
                if (note.id == c.noteID) return note;
            }
            return std::nullopt;
        };
        const auto note = find(ledger);
        // Stops the test before an empty optional is read; the cases after it are then not run
        // either.
        ASSERT_TRUE(note);
        ASSERT_TRUE(note->acknowledgement);
        EXPECT_FALSE(ledger.acknowledge({*note->acknowledgement}).isEmpty());
        EXPECT_EQ(find(ledger), std::nullopt);
        // Must undo the acknowledgement whichever of the four kinds it was, so that the first note
        // comes back unchanged.
        ledger.showAllReportNotes();
        EXPECT_EQ(find(ledger), note);
    }
}

TEST(ReportNotesTest, AnUpToDateMarkLastsSixDaysPastItsDate) {
    Ledger ledger = checkingWith(daily(day(2026, 3, 1), day(2026, 3, 20)), nullptr);
    // The data ends on March 20, so without this mark a late note would come on both days tried
    // below.
    ledger.acknowledge({Ack::upToDate(id(1), day(2026, 3, 31))});
    const std::string late = "late-" + id(1).text();
    auto hasLate = [&](LocalDate today) {
        // The span runs past both days, so the gap is measured up to today and not to April 30:
        // April 6 is six days after the mark and April 7 is seven, when the note returns.
        for (const auto& note : notesOf(ledger, filterFor(DateSpan(day(2026, 3, 1), day(2026, 4, 30))), today)) {
            if (note.id == late) return true;
        }
        return false;
    };
    EXPECT_FALSE(hasLate(day(2026, 4, 6)));
    EXPECT_TRUE(hasLate(day(2026, 4, 7)));
}

}  // namespace
}  // namespace mossbridge
