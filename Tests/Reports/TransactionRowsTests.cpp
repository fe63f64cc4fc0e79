/*
 * Checks the transaction table and its companions against small ledgers whose results can be
 * written out by hand. Most table tests start from tableLedger, which adds awkward rows to the
 * shared household fixture, take a query from january, and let listed turn the built rows into
 * sorted small numbers to compare. Because those lists are exact, a row added to tableLedger may
 * change the expectations of several tests at once. The footer and amount tests need no ledger and
 * use hand-made rows from footerRow. The later tests cover column widths, the choice of people,
 * card users and cash wallets, each with its own data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <set>

#include "LedgerFixtures.h"
#include "Reports/CashWallets.h"
#include "Reports/HouseholdScope.h"
#include "Reports/TransactionRows.h"

namespace mossbridge {
namespace {

using namespace Fixtures;
using H = HouseholdIDs;
using Case = TransactionFilter::Case;

const DateSpan kJanuary(day(2025, 1, 1), day(2025, 1, 31));

// The household fixture plus what the table must tell apart: a removed row, a superseded one, a row in another
// currency, a split expense, a Zelle payment, a manual entry, a model filing, and a noted coffee.
Ledger tableLedger() {
    // The added transactions are numbered from 200, clear of the fixture's 100 to 105, and the
    // split parts from 300. Tests that add more rows of their own go on from 210 and 220.
    Ledger ledger = householdLedger();
    LedgerBuilder builder{ledger};
    const UUID checking = id(H::kChecking);
    const UUID card = id(H::kCard);
    LedgerTransaction removed = transaction(id(200), card, day(2025, 1, 10), -10000, "OLD CHARGE");
    // Voided yet still an expense, so the spending filter has to leave it out because it was
    // removed, not because of its kind.
    removed.voided = true;
    removed.kind = TransactionKind::expense;
    LedgerTransaction superseded = transaction(id(201), card, day(2025, 1, 11), -500, "SUPERSEDED CHARGE");
    superseded.supersededBy = id(100);
    builder.add(account(id(12), "Euro Card", AccountType::creditCard, {}, "EUR"));
    // Account and transaction agree on euros, so it is the report currency that keeps this row
    // out.
    LedgerTransaction euro = transaction(id(202), id(12), day(2025, 1, 12), -700, "CAFE DE PARIS", "EUR");
    LedgerTransaction split = transaction(id(203), card, day(2025, 1, 13), -5000, "BIG BOX STORE");
    split.kind = TransactionKind::expense;
    // The split row's own category is Dining, while its parts, -3000 and -2000 of the -5000, are
    // filed elsewhere. This tells a filter that reads the parts from one that reads the row.
    split.categoryID = id(H::kDining);
    split.review = ReviewState::confirmed;
    split.splits = std::vector<TransactionSplit>{{id(300), id(H::kGroceries), -3000, ""}, {id(301), id(40), -2000, ""}};
    // Nothing but the bank text marks this as a Zelle payment; kind and review stay at their
    // defaults, so it also needs review.
    LedgerTransaction zelle = transaction(id(204), checking, day(2025, 1, 14), -2500, "Zelle payment to JORDAN LEE");
    LedgerTransaction manual = transaction(id(205), checking, day(2025, 1, 15), -1800, "Farmers market");
    manual.entrySource = TransactionEntrySource::manual;
    manual.kind = TransactionKind::expense;
    manual.categoryID = id(H::kGroceries);
    manual.review = ReviewState::confirmed;
    LedgerTransaction model = transaction(id(206), card, day(2025, 1, 16), -999, "STREAMFLIX");
    // This pair of method and review state makes the row one filed by the model: the matching
    // filter lists it, and "needs review" does not.
    model.method = MatchMethod::ai;
    model.review = ReviewState::automatic;
    model.kind = TransactionKind::expense;
    LedgerTransaction noted = transaction(id(207), card, day(2025, 1, 17), -375, "SQ *BEAN THERE");
    noted.note = "coffee after the meeting";
    // Has the bank text of row 100, so the date alone keeps it out of the January searches.
    LedgerTransaction february = transaction(id(208), card, day(2025, 2, 2), -4500, "CORNER CAFE #12 SEATTLE WA");
    builder.add(std::move(removed)).add(std::move(superseded)).add(std::move(euro)).add(std::move(split));
    builder.add(std::move(zelle)).add(std::move(manual)).add(std::move(model)).add(std::move(noted));
    builder.add(std::move(february));
    return builder.build();
}

// Builds the table and translates its row ids back into the small numbers the fixtures were made
// from, so that a failure prints readable lists.
std::vector<std::uint64_t> listed(const Ledger& ledger, TransactionQuery query) {
    const TransactionTable table = TransactionRows::build(ledger, query);
    std::vector<std::uint64_t> numbers;
    for (const TransactionRow& row : table.rows) {
        // Tries the numbers 1 to 399 for each row. A row with a higher number would drop out of
        // the result unnoticed, so transactions used with this helper must stay below 400.
        for (std::uint64_t n = 1; n < 400; ++n) {
            if (id(n) == row.id) numbers.push_back(n);
        }
    }
    // Sorted, so these tests say nothing about the table's order; a row listed twice would still
    // show as a repeated number.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// With the default filter the query leaves out removed rows, as "all" does.
TransactionQuery january(TransactionFilter filter = {}) {
    TransactionQuery query;
    query.span = kJanuary;
    query.filter = filter;
    return query;
}

TEST(TransactionFilterTest, EachFilterAdmitsItsRowsAndNeverSupersededOrForeignCurrency) {
    const Ledger ledger = tableLedger();
    // "All" leaves out 200 (voided), 201 (superseded), 202 (euros) and 208 (February). Groceries
    // finds 203 through one of its parts and 205 through its own category, while Dining finds
    // nothing although 203 carries it.
    const struct {
        const char* name;
        TransactionFilter filter;
        std::vector<std::uint64_t> expected;
    } kCases[] = {
        {"all", TransactionFilter::plain(Case::all), {100, 101, 102, 103, 104, 105, 203, 204, 205, 206, 207}},
        {"needs review", TransactionFilter::plain(Case::needsReview), {100, 101, 102, 103, 104, 105, 204, 207}},
        {"model filed", TransactionFilter::plain(Case::aiFiled), {206}},
        {"spending", TransactionFilter::plain(Case::spending), {203, 205, 206}},
        {"income", TransactionFilter::plain(Case::income), {}},
        {"pending", TransactionFilter::plain(Case::pending), {105}},
        {"removed only", TransactionFilter::plain(Case::removed), {200}},
        {"manual", TransactionFilter::plain(Case::manual), {205}},
        {"split part category", TransactionFilter::category(id(H::kGroceries)), {203, 205}},
        {"split's own category is not listed", TransactionFilter::category(id(H::kDining)), {}},
        {"zelle", TransactionFilter::ofService(PaymentService::zelle), {204}},
        {"venmo", TransactionFilter::ofService(PaymentService::venmo), {}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(listed(ledger, january(c.filter)), c.expected) << c.name;
    }
}

TEST(TransactionFilterTest, MenuItemsAndLabels) {
    const Ledger ledger = tableLedger();
    std::vector<std::string> labels;
    for (const TransactionFilter& item : TransactionFilter::fixedItems()) labels.push_back(item.label(ledger));
    // Compared as an ordered list, so moving a menu item fails the test just as renaming one does.
    const std::vector<std::string> expected{"All transactions", "Needs review", "Filed by On-Device AI", "Spending",
                                            "Income", "Transfers", "Zelle", "Venmo", "Cash App", "PayPal",
                                            "Apple Cash", "Manual entries", "Pending", "Removed"};
    EXPECT_EQ(labels, expected);
    // Categories are not among the fixed items; their label is the name looked up in the ledger.
    EXPECT_EQ(TransactionFilter::category(id(H::kDining)).label(ledger), "Dining");
}

TEST(TransactionRowsTest, SearchMatchesMerchantBankTextAndNoteOnly) {
    Ledger ledger = tableLedger();
    LedgerBuilder builder{ledger};
    LedgerTransaction cafe = transaction(id(210), id(H::kCard), day(2025, 1, 20), -1250, "CAFE 12.50 BAR");
    builder.add(std::move(cafe));
    ledger = builder.build();
    // "CAFE" also stands in 202 and 208, which stay out as a euro row and a February row. The
    // padded and mixed-case searches show that the query is normalized before matching.
    const struct {
        const char* search;
        std::vector<std::uint64_t> expected;
    } kCases[] = {
        {"  Coffee", {207}},           // the note only
        {"corner\t", {100, 105}},      // bank text, trimmed
        {"CAFE", {100, 105, 210}},     // case folded
        {"café", {}},                  // accents are not folded
        {"12.50", {210}},              // text, never an amount (the 12.50 coffee is −4.50 and −12.00)
        {"42.10", {}},
        {"Corner Cafe", {100, 105}},   // the merchant's display name of the bank text
    };
    for (const auto& c : kCases) {
        TransactionQuery query = january();
        query.search = c.search;
        EXPECT_EQ(listed(ledger, query), c.expected) << c.search;
    }
}

// The kept search texts give exactly what searching the transactions afresh gives, also after a transaction
// and a merchant changed.
TEST(TransactionRowsTest, SearchIndexMatchesAFreshSearch) {
    Ledger ledger = tableLedger();
    // One index serves both rounds, so in the second it meets texts made before the ledger
    // changed.
    TransactionSearchIndex index;
    const char* const kQueries[] = {"coffee", "CAFE", "corner cafe", "café", "#12", "zelle payment", "meeting", "x"};
    // Round 0 searches the original ledger, the edits at the end of the loop body follow, and
    // round 1 searches the changed one with the same index.
    for (int round = 0; round < 2; ++round) {
        for (const char* search : kQueries) {
            TransactionQuery query = january();
            query.search = search;
            const TransactionTable fresh = TransactionRows::build(ledger, query);
            const TransactionTable indexed = TransactionRows::build(ledger, query, &index);
            // Compared as sets of ids: which rows are found matters here, not their order.
            std::set<UUID> a, b;
            for (const TransactionRow& row : fresh.rows) a.insert(row.id);
            for (const TransactionRow& row : indexed.rows) b.insert(row.id);
            EXPECT_EQ(a, b) << search << " round " << round;
        }
        // Change a note and rename the merchant; the index must follow.
        LedgerTransaction noted = *ledger.transaction(id(207));
        // Moves row 207 from one set of answers to another: it no longer matches "coffee" or
        // "meeting" and now matches "zelle payment". Texts kept from before would get all three
        // wrong.
        noted.note = "zelle payment later";
        ledger.transactions.put(noted);
        ledger.renameMerchant(id(H::kCafe), "Bean Counter");
    }
    TransactionQuery query = january();
    query.search = "bean counter";
    EXPECT_EQ(listed(ledger, query), (std::vector<std::uint64_t>{}));  // the cafe's rows are not filed under it
    query.search = "later";
    // Uses the index once more; "later" occurs just in the new note, so a hit proves that the
    // index took up the edit.
    const TransactionTable table = TransactionRows::build(ledger, query, &index);
    // Stops the test here if the row is not found, before rows[0] is read.
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].id, id(207));
}

TEST(TransactionRowsTest, FocusIgnoresThePeriodButKeepsTheOtherControls) {
    const Ledger ledger = tableLedger();
    TransactionQuery query = january();
    // 208 is a February row and must be listed although the query says January. 200 is voided and
    // must stay out, since the filter still applies.
    query.focus = std::set<UUID>{id(100), id(208), id(200)};
    EXPECT_EQ(listed(ledger, query), (std::vector<std::uint64_t>{100, 208}));
    query.search = "zzz";
    EXPECT_TRUE(listed(ledger, query).empty());
    query.search.clear();
    // An empty set is a focus on nothing and lists nothing; it does not fall back to the period as
    // an unset focus does.
    query.focus = std::set<UUID>{};
    EXPECT_TRUE(listed(ledger, query).empty());
}

TEST(TransactionRowsTest, AccountAndPeopleControls) {
    Ledger ledger = tableLedger();
    TransactionQuery query = january();
    query.accountID = id(H::kChecking);
    EXPECT_EQ(listed(ledger, query), (std::vector<std::uint64_t>{102, 103, 204, 205}));

    // Starting over also clears the account, so from here on the choice of people alone decides
    // which rows are listed.
    query = january();
    query.people.setMember(id(H::kSam), true);  // Sam alone: the joint account is shared, the card is Alex's
    EXPECT_TRUE(listed(ledger, query).empty());
    // The joint account's rows count as shared spending, so they appear now, while the rows on
    // Alex's card stay out.
    query.people.setShared(true);
    EXPECT_EQ(listed(ledger, query), (std::vector<std::uint64_t>{102, 103, 204, 205}));
    // In this mode use of the card decides, not whose spending it is. Sam uses the joint account,
    // so its rows stay listed even after shared is switched off.
    query.people.mode = PeopleMode::cards;  // everything on the cards Sam uses
    query.people.setShared(false);
    EXPECT_EQ(listed(ledger, query), (std::vector<std::uint64_t>{102, 103, 204, 205}));
}

TEST(TransactionRowsTest, RowFieldsAndCategoryLabels) {
    Ledger ledger = tableLedger();
    LedgerBuilder builder{ledger};
    LedgerTransaction transfer = transaction(id(220), id(H::kChecking), day(2025, 1, 21), -100, "XFER");
    transfer.kind = TransactionKind::transfer;
    // A transfer with a category shows "Transfer" as its label but keeps the category's colour.
    transfer.categoryID = id(H::kDining);
    LedgerTransaction suggested = transaction(id(221), id(H::kChecking), day(2025, 1, 21), -100, "X");
    suggested.suggestion = Suggestion{};
    suggested.suggestion->source = MatchMethod::similar;
    // Differs from the first in id and source alone, so the two labels checked below can differ
    // only through the source of the suggestion.
    LedgerTransaction modelSuggested = suggested;
    modelSuggested.id = id(222);
    modelSuggested.suggestion->source = MatchMethod::ai;
    LedgerTransaction refund = transaction(id(223), id(H::kCard), day(2025, 1, 21), 2000, "REFUND");
    refund.kind = TransactionKind::expense;
    // No category has this id; the row must read "Uncategorized" with colour -1, not fail.
    refund.categoryID = id(999);
    // One revision, even an empty one, is enough to mark the row as edited.
    refund.revisions = std::vector<TransactionRevision>{TransactionRevision{}};
    builder.add(transfer).add(suggested).add(modelSuggested).add(refund);
    ledger = builder.build();

    std::vector<TransactionTable> tables;  // keeps the rows' texts alive
    // Looks the transaction up by id with no query in between, so the voided row 200 gets a row
    // here too.
    const auto row = [&](std::uint64_t n) {
        tables.push_back(TransactionRows::single(ledger, id(n)));
        return tables.back().rows.at(0);
    };
    EXPECT_EQ(row(220).categoryName, "Transfer");
    EXPECT_EQ(row(220).colorIndex, ledger.category(id(H::kDining))->colorIndex);
    EXPECT_EQ(row(100).categoryName, "Needs review");
    EXPECT_EQ(row(221).categoryName, "Suggested");
    EXPECT_EQ(row(222).categoryName, "On-Device AI suggests");
    EXPECT_EQ(row(203).categoryName, "Split (2 categories)");
    EXPECT_EQ(row(223).categoryName, "Uncategorized");
    EXPECT_EQ(row(223).colorIndex, -1);
    EXPECT_TRUE(row(223).isEdited);
    EXPECT_TRUE(row(205).isManual);
    EXPECT_TRUE(row(105).isPending);
    EXPECT_TRUE(row(200).isVoided);
    // The merchant is a display name drawn from the bank text, while detail() gives that text as
    // it came.
    EXPECT_EQ(row(100).merchant, "Corner Cafe");
    EXPECT_EQ(row(100).accountName, "Alex's Card");
    EXPECT_EQ(row(100).detail(), "CORNER CAFE #12 SEATTLE WA");
}

TEST(TransactionRowsTest, SortsByEachColumnBothWays) {
    const Ledger ledger = tableLedger();
    TransactionTable table = TransactionRows::build(ledger, january());
    // A reference into the table, so the rows are sorted in place and their texts stay alive with
    // it.
    std::vector<TransactionRow>& rows = table.rows;
    TransactionRows::sort(rows, {TransactionColumn::date, false});
    // The comparison is strict, as is_sorted requires, so rows of the same day pass in either
    // order.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return b.date < a.date; }));
    TransactionRows::sort(rows, {TransactionColumn::amount, true});
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.amount < b.amount; }));
    EXPECT_EQ(rows.front().amount, -30000);
    TransactionRows::sort(rows, {TransactionColumn::account, true});
    EXPECT_EQ(rows.front().accountName, "Alex's Card");
    EXPECT_EQ(rows.back().accountName, "Joint Checking");
    TransactionRows::sort(rows, {TransactionColumn::merchant, false});
    // Compares just the two ends of the list, which is enough to show the direction.
    EXPECT_GE(rows.front().merchant, rows.back().merchant);
}

// Makes a row without a ledger, filling in what the footer and amount tests need. The default text
// "SHOP" names no payment service.
TransactionRow footerRow(Cents amount, bool pending = false, bool voided = false, std::string detail = "SHOP") {
    TransactionRow row;
    row.amount = amount;
    row.isPending = pending;
    row.isVoided = voided;
    // A deque keeps its elements in place when more are appended at the end, so pointers held by
    // earlier rows stay valid; a vector could move them. Being static, it keeps them until the
    // program ends.
    static std::deque<LedgerTransaction> sources;  // outlive the rows
    sources.emplace_back();
    sources.back().rawDescription = std::move(detail);
    row.source = &sources.back();
    return row;
}

TEST(TransactionRowsTest, FooterSummary) {
    using TransactionRows::footerSummary;
    EXPECT_EQ(footerSummary({}, "USD"), "0 transactions · money in $0.00 · money out $0.00");
    // The footer counts four rows but sums two: 150.00 in and 45.20 out. The pending 12.00 and the
    // voided 100.00 are left out of the money.
    const std::vector<TransactionRow> mixed{footerRow(15000), footerRow(-4520), footerRow(-1200, true),
                                            footerRow(-10000, false, true)};
    EXPECT_EQ(footerSummary(mixed, "USD"), "4 transactions · money in $150.00 · money out −$45.20");
    EXPECT_EQ(footerSummary(mixed, "EUR"), "4 transactions · money in EUR 150.00 · money out −EUR 45.20");
    // When the counted rows are all Zelle payments the wording changes to sent and received: 30.00
    // + 20.00 = 50.00 sent, 200.00 received, 150.00 net.
    std::vector<TransactionRow> zelle{footerRow(20000, false, false, "Zelle payment from JORDAN LEE"),
                                      footerRow(-3000, false, false, "Zelle payment to SAM"),
                                      footerRow(-2000, false, false, "Zelle payment to ALEX")};
    EXPECT_EQ(footerSummary(zelle, "USD"), "3 transactions · sent $50.00 · received $200.00 · net $150.00");
    zelle.push_back(footerRow(-100, true));  // pending: not counted, the wording stays
    EXPECT_EQ(footerSummary(zelle, "USD"), "4 transactions · sent $50.00 · received $200.00 · net $150.00");
    // A settled row that is not a Zelle payment brings the plain wording back and adds its 1.00 to
    // the 50.00 going out.
    zelle.push_back(footerRow(-100));
    EXPECT_EQ(footerSummary(zelle, "USD"), "5 transactions · money in $200.00 · money out −$51.00");
    EXPECT_EQ(footerSummary({footerRow(100)}, "USD"), "1 transactions · money in $1.00 · money out $0.00");
}

// The amount the amount column must fit: the most digits, sign aside, with its row's currency; the later of a tie.
TEST(TransactionRowsTest, WidestAmount) {
    using TransactionRows::WidestAmount;
    const auto row = [](Cents amount, const char* currency) {
        TransactionRow made = footerRow(amount);
        // The row sees its source as const, but footerRow made the object itself non-const, so
        // writing through the cast is well defined.
        const_cast<LedgerTransaction*>(made.source)->currency = currency;
        return made;
    };
    // The result holds the size without the sign: -120000 gives 120000. The least Cents value has
    // no positive counterpart, its size being one above the maximum, so the maximum stands in for
    // it instead of an overflow.
    const struct {
        const char* name;
        std::vector<TransactionRow> rows;
        WidestAmount widest;
    } kCases[] = {
        {"no rows", {}, {0, ""}},
        {"a refund larger than any charge", {row(-4520, "USD"), row(15000, "EUR"), row(-1200, "USD")}, {15000, "EUR"}},
        {"a charge larger than any refund", {row(900, "USD"), row(-120000, "GBP")}, {120000, "GBP"}},
        {"a tie: the later row's currency", {row(-5000, "USD"), row(5000, "EUR")}, {5000, "EUR"}},
        {"only zeros", {row(0, "USD"), row(0, "CHF")}, {0, "CHF"}},
        {"the least amount there is", {row(std::numeric_limits<Cents>::min(), "USD"), row(5, "EUR")},
         {std::numeric_limits<Cents>::max(), "USD"}},
    };
    for (const auto& c : kCases) EXPECT_EQ(TransactionRows::widestAmount(c.rows), c.widest) << c.name;
}

// The selection's total: one per currency, never a sum across currencies.
TEST(TransactionRowsTest, SelectionTotalsPerCurrency) {
    const Ledger ledger = tableLedger();
    // 100 is given twice and counts once, and 999 matches nothing and is passed over. The voided
    // 200 and the superseded 201 do count, as this total covers what was selected rather than what
    // the table lists.
    const std::vector<CurrencyTotal> totals = totalsByCurrency(ledger, {id(100), id(202), id(200), id(201), id(100),
                                                                        id(999)});
    ASSERT_EQ(totals.size(), 2u);
    // EUR comes first although the first id given is a dollar row.
    EXPECT_EQ(totals[0], (CurrencyTotal{"EUR", -700, 1}));
    EXPECT_EQ(totals[1], (CurrencyTotal{"USD", -450 - 10000 - 500, 3}));
    EXPECT_TRUE(totalsByCurrency(ledger, {id(999)}).empty());
}

TEST(TransactionTableColumnsTest, WidthsFollowTheListWidth) {
    // The minimums add up to 498, which with the 96 kept back makes 594; narrower lists keep the
    // same widths. At 1000 there are 904 to share: date takes 116.48 and amount 140, and the
    // 317.52 left above the other three minimums goes 55, 25 and 20 percent to merchant, category
    // and account.
    const struct {
        double width;
        double date, merchant, category, account, amount;
    } kCases[] = {
        {0, 84, 150, 100, 80, 84},
        {500, 84, 150, 100, 80, 84},
        {594, 84, 150, 100, 80, 84},
        {1000, 116.48, 324.636, 179.38, 143.504, 140},
    };
    for (const auto& c : kCases) {
        const TransactionTableColumns columns(c.width);
        EXPECT_DOUBLE_EQ(columns.date, c.date) << c.width;
        EXPECT_NEAR(columns.merchant, c.merchant, 1e-9) << c.width;
        EXPECT_NEAR(columns.category, c.category, 1e-9) << c.width;
        EXPECT_NEAR(columns.account, c.account, 1e-9) << c.width;
        EXPECT_DOUBLE_EQ(columns.amount, c.amount) << c.width;
    }
    // Above the minimum the five widths must use up what the list offers, with nothing lost or
    // overrun.
    const TransactionTableColumns wide(1400);
    EXPECT_NEAR(wide.date + wide.merchant + wide.category + wide.account + wide.amount, 1400 - 96, 1e-9);
}

TEST(PeopleSelectionTest, LabelsAndApplying) {
    Ledger ledger = householdLedger();  // Alex then Sam
    PeopleSelection selection;
    EXPECT_EQ(selection.scopeLabel(ledger), "Whole household");
    // A fresh selection means the whole household: it can be applied although no member is ticked.
    EXPECT_TRUE(selection.canApply());
    EXPECT_FALSE(selection.memberChecked(id(H::kAlex)));

    // Ticked in reverse on purpose: the label follows the order of people in the ledger, not the
    // order of the clicks.
    selection.setMember(id(H::kSam), true);
    selection.setMember(id(H::kAlex), true);
    EXPECT_EQ(selection.scopeLabel(ledger), "Alex + Sam");
    selection.setMember(id(H::kSam), false);
    selection.setShared(true);
    selection.setUnassigned(true);
    selection.mode = PeopleMode::cards;
    EXPECT_EQ(selection.scopeLabel(ledger), "Alex + Shared household + Unassigned (their cards)");

    PeopleSelection alone;
    alone.setMember(id(H::kAlex), true);
    // Ticking and unticking leaves a selection of nobody, which is not the whole household again,
    // so it cannot be applied.
    alone.setMember(id(H::kAlex), false);
    EXPECT_FALSE(alone.canApply());
    alone.setShared(true);
    alone.mode = PeopleMode::cards;
    EXPECT_EQ(alone.scopeLabel(ledger), "Shared household (their cards)");

    PeopleSelection deleted;
    // No person has this id, so there is no name to show, and the label also drops the "(their
    // cards)" ending.
    deleted.setMember(id(77), true);
    deleted.mode = PeopleMode::cards;
    EXPECT_EQ(deleted.scopeLabel(ledger), "No people selected");
}

TEST(CardUsersTest, EditsKeepPersonAndDefaultAssignmentInStep) {
    Account account = Fixtures::account(id(50), "Card", AccountType::creditCard);
    // Starts as undecided to show that adding a user clears that mark.
    account.isUnassigned = true;
    Account ana = CardUsers::withUser(account, id(H::kAlex), true);
    EXPECT_EQ(ana.userIDs(), std::vector<UUID>{id(H::kAlex)});
    EXPECT_EQ(ana.personID, id(H::kAlex));
    EXPECT_FALSE(ana.isUnassigned);
    EXPECT_EQ(ana.defaultAssignment(), SpendingAssignment::person(id(H::kAlex)));
    Account both = CardUsers::withUser(ana, id(H::kSam), true);
    EXPECT_EQ(both.userIDs(), (std::vector<UUID>{id(H::kAlex), id(H::kSam)}));
    // The single person is set just while there is exactly one user; with two, spending on the
    // card is shared by default.
    EXPECT_FALSE(both.personID);
    EXPECT_EQ(both.defaultAssignment(), SpendingAssignment::shared());
    // Starts from ana again, not from both, so this removes the last user. The card then counts as
    // shared, not as undecided.
    Account none = CardUsers::withUser(ana, id(H::kAlex), false);
    EXPECT_TRUE(none.userIDs().empty());
    EXPECT_EQ(none.defaultAssignment(), SpendingAssignment::shared());
    // Removes both users and sets the mark; asHouseholdCard then clears the mark.
    Account undecided = CardUsers::asUndecided(both);
    EXPECT_TRUE(undecided.userIDs().empty());
    EXPECT_TRUE(undecided.isUnassigned);
    EXPECT_FALSE(CardUsers::asHouseholdCard(undecided).isUnassigned);
}

TEST(CashWalletsTest, EntriesNewestFirstAndMoveCandidates) {
    LedgerBuilder builder = basicLedger();
    Account wallet = account(id(60), "Wallet", AccountType::cash);
    Account archived = account(id(61), "Old wallet", AccountType::cash);
    // An archived wallet must not be offered, so one wallet is expected below.
    archived.isArchived = true;
    builder.add(wallet).add(archived);
    builder.add(transaction(id(0x402), id(60), day(2025, 3, 1), -500, "A"));
    builder.add(transaction(id(0x401), id(60), day(2025, 3, 1), -600, "B"));
    builder.add(transaction(id(0x403), id(60), day(2025, 2, 1), 900, "C"));
    LedgerTransaction gone = transaction(id(0x404), id(60), day(2025, 4, 1), 900, "D");
    // Would be the newest entry if voided rows were listed.
    gone.voided = true;
    builder.add(gone);
    // Bank side candidates for a withdrawal of 40.00 into the wallet.
    builder.add(transaction(id(0x500), id(10), day(2025, 3, 4), -4000, "ATM"));
    builder.add(transaction(id(0x501), id(10), day(2025, 3, 9), -4000, "ATM 2"));
    // This row and the next two each break one condition: pending, already paired, and 41.00
    // instead of 40.00. None may be offered.
    LedgerTransaction pending = transaction(id(0x502), id(10), day(2025, 3, 9), -4000, "ATM P");
    pending.status = TransactionStatus::pending;
    LedgerTransaction paired = transaction(id(0x503), id(10), day(2025, 3, 9), -4000, "ATM T");
    paired.transferPairID = id(1);
    builder.add(pending).add(paired).add(transaction(id(0x504), id(10), day(2025, 3, 9), -4100, "ATM X"));
    const Ledger ledger = builder.build();

    const std::vector<Account> wallets = CashWallets::wallets(ledger);
    ASSERT_EQ(wallets.size(), 1u);
    std::vector<UUID> order;
    for (const auto& t : CashWallets::entries(ledger, id(60))) order.push_back(t->id);
    // The two entries of 1 March come before the February one, with 0x402 ahead of 0x401.
    EXPECT_EQ(order, (std::vector<UUID>{id(0x402), id(0x401), id(0x403)}));
    std::vector<UUID> candidates;
    // The amount is passed as a positive 4000 and matches rows of -4000 on the bank account. The
    // newer one, of 9 March, comes first.
    for (const auto& t : CashWallets::moveCandidates(ledger, id(10), 4000)) candidates.push_back(t->id);
    EXPECT_EQ(candidates, (std::vector<UUID>{id(0x501), id(0x500)}));
    // Without a bank account, or with a negative amount, there is nothing to match and the list is
    // empty.
    EXPECT_TRUE(CashWallets::moveCandidates(ledger, std::nullopt, 4000).empty());
    EXPECT_TRUE(CashWallets::moveCandidates(ledger, id(10), -4000).empty());
}

}  // namespace
}  // namespace mossbridge
