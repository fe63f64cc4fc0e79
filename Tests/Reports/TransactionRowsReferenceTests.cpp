// The table's rows checked against a slow, obvious reference: the same rules written the plain way, with the
// ledger's own lookups and the search text lower-cased whole, over a generated ledger with many merchants,
// categories and accounts whose ids run in sequence (as ids made one after another do).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "LedgerFixtures.h"
#include "Reports/HouseholdScope.h"
#include "Reports/TransactionRows.h"
#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

using namespace Fixtures;
using Case = TransactionFilter::Case;

// The id ranges do not overlap, even where the generator hands out ids past the end of one:
// category ids reach at most 121 and merchant ids 1309, short of the next range. An id without a
// record therefore stays unresolved instead of hitting a record of another type.
constexpr std::uint64_t kPersonA = 1;
constexpr std::uint64_t kPersonB = 2;
constexpr std::uint64_t kFirstAccount = 10;   // 10..13 in dollars, 14 in euros
constexpr std::uint64_t kFirstCategory = 100; // 100..119
constexpr std::uint64_t kFirstMerchant = 1000;  // 1000..1299
constexpr std::uint64_t kFirstTransaction = 10'000;
constexpr int kTransactions = 3000;

// Accented, Turkish and Greek capitals send multi-byte characters through the lower-casing, and
// texts with digits, punctuation and mixed case give the searches below something to find.
const char* const kBankTexts[] = {
    "CORNER CAFE #12 SEATTLE WA", "FRESH MARKET 0042",       "ACME CORP PAYROLL",        "ONLINE PAYMENT TO CARD",
    "Zelle payment to JORDAN LEE", "CAFÉ DE FLORE",          "STREAMFLIX.COM",           "SQ *BEAN THERE",
    "İSTANBUL GRILL",             "CAFE 12.50 BAR",          "corner cafe refund",       "AMZN MKTP US*2K4",
    "ΣΟΦΙΑ TAVERNA",              "Venmo cashout",           "CHECK 1042",               "PAYPAL *STEAMGAMES",
};
const char* const kNotes[] = {"", "", "", "coffee after the meeting", "İ", "gift for Sam", "CAFE"};

// Draws one trait after another, independently for the most part, so that voided, superseded,
// split and pending rows also occur in combination. The seed is fixed and the expected rows are
// worked out from the same ledger, so a changed choice here shifts the rows without an expected
// list to rewrite.
Ledger generatedLedger() {
    LedgerBuilder builder;
    builder.add(person(id(kPersonA), "Alex", {"ALEX"})).add(person(id(kPersonB), "Sam", {"SAM"}));
    builder.add(account(id(kFirstAccount), "Joint Checking", AccountType::checking, {id(kPersonA), id(kPersonB)}));
    builder.add(account(id(kFirstAccount + 1), "Alex's Card", AccountType::creditCard, {id(kPersonA)}));
    builder.add(account(id(kFirstAccount + 2), "Sam's Card", AccountType::creditCard, {id(kPersonB)}));
    builder.add(account(id(kFirstAccount + 3), "Household Card", AccountType::creditCard, {}));
    builder.add(account(id(kFirstAccount + 4), "Euro Card", AccountType::creditCard, {}, "EUR"));
    for (std::uint64_t c = 0; c < 20; ++c) {
        LedgerCategory record = category(id(kFirstCategory + c), "Category " + std::to_string(c));
        // Nine colours serve twenty categories: 0, 9 and 18 share colour 0.
        record.colorIndex = static_cast<int>(c % 9);
        builder.add(std::move(record));
    }
    for (std::uint64_t m = 0; m < 300; ++m) {
        // Names repeat in pairs and differ only in case now and then, so sorting by merchant has ties.
        std::string name = (m % 7 == 0 ? "corner " : "Corner ") + std::to_string(m / 2);
        // Replaces the paired name and uses m itself as the number: m = 11 becomes "Café 11",
        // which leaves m = 10 as the sole "Corner 5". Elsewhere 14 and 15 give "corner 7" and
        // "Corner 7".
        if (m % 11 == 0) name = "Café " + std::to_string(m);
        builder.add(merchant(id(kFirstMerchant + m), name));
    }

    std::mt19937 random(20250101);
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int i = 0; i < kTransactions; ++i) {
        const UUID accountID = id(kFirstAccount + static_cast<std::uint64_t>(pick(5)));
        // The currency follows the account, so a generated transaction and its account agree on
        // it.
        const bool euro = accountID == id(kFirstAccount + 4);
        // Days stop at 28 so that the date exists in February too. Amounts run from 1 to 90000
        // cents with either sign, so zero does not occur.
        LedgerTransaction t = transaction(id(kFirstTransaction + static_cast<std::uint64_t>(i)), accountID,
                                          day(2024, 1 + pick(12), 1 + pick(28)), (pick(2) ? 1 : -1) * (1 + pick(90000)),
                                          kBankTexts[pick(std::size(kBankTexts))], euro ? "EUR" : "USD");
        t.note = kNotes[pick(std::size(kNotes))];
        // Draws 3 and 4 both fall to the default, which makes about two fifths of the rows
        // expenses and a fifth each of the other kinds.
        switch (pick(5)) {
            case 0: t.kind = TransactionKind::unknown; break;
            case 1: t.kind = TransactionKind::transfer; break;
            case 2: t.kind = TransactionKind::income; break;
            default: t.kind = TransactionKind::expense; break;
        }
        // Offers 22 numbers for 20 categories: 120 and 121 have no record, so labels and colours
        // are also checked for a category the ledger cannot find. About a quarter of the rows get
        // no category.
        if (pick(4) != 0) t.categoryID = id(kFirstCategory + static_cast<std::uint64_t>(pick(22)));  // some unknown
        // The same for merchants: 1300 to 1309 have no record, and about a fifth of the rows get
        // no merchant id.
        if (pick(5) != 0) t.merchantID = id(kFirstMerchant + static_cast<std::uint64_t>(pick(310)));  // some unknown
        if (t.kind == TransactionKind::unknown && pick(2)) {
            Suggestion suggestion;
            suggestion.source = pick(2) ? MatchMethod::ai : MatchMethod::userRule;
            t.suggestion = suggestion;
        }
        t.review = pick(3) == 0 ? ReviewState::unresolved : ReviewState::confirmed;
        // Overwrites the review state drawn just before, because a row filed by the model counts
        // as automatic, neither confirmed nor unresolved.
        if (pick(9) == 0) {
            t.method = MatchMethod::ai;
            t.review = ReviewState::automatic;
        }
        // One part falls in category 100 and the other in 101, 102 or 103, so about a third of the
        // split rows touch 101, the category the filter case asks for.
        if (pick(12) == 0) {
            t.splits = std::vector<TransactionSplit>{{id(900), id(kFirstCategory), -100, ""},
                                                     {id(901), id(kFirstCategory + 1 + static_cast<std::uint64_t>(pick(3))), -200, ""}};
        }
        if (pick(15) == 0) t.voided = true;
        // The reference tests whether this is set, not which row it names, so one target serves.
        if (pick(20) == 0) t.supersededBy = id(kFirstTransaction);
        if (pick(10) == 0) t.status = TransactionStatus::pending;
        if (pick(25) == 0) t.entrySource = TransactionEntrySource::manual;
        if (pick(3) == 0) t.spendingAssignment = pick(2) ? SpendingAssignment::person(id(kPersonA)) : SpendingAssignment::shared();
        builder.add(std::move(t));
    }
    return builder.build();
}

// Sorts its own copy, so the caller's list keeps the order under test.
std::vector<TransactionRow> byID(std::vector<TransactionRow> rows) {
    std::sort(rows.begin(), rows.end(), [](const TransactionRow& a, const TransactionRow& b) { return a.id < b.id; });
    return rows;
}

// Every field of each row, as text, in order of id: a difference reads as the row and the field.
std::string described(const TransactionRow& row) {
    // The flags print as five digits in a fixed order: "10010" is a row that is pending and
    // manual.
    return row.id.text() + " " + row.date.iso() + " " + std::string(row.merchant) + " | " +
                        std::string(row.categoryName) + " | " + std::string(row.accountName) + " | " +
                        std::to_string(row.amount) + " " + row.currency() + " colour " +
                        std::to_string(row.colorIndex) + " kind " + std::to_string(static_cast<int>(row.kind)) +
                        " flags " + std::to_string(row.isPending) + std::to_string(row.needsReview) +
                        std::to_string(row.isVoided) + std::to_string(row.isManual) + std::to_string(row.isEdited) +
                        " | " + row.detail();
}

// Sorting by id first makes two lists equal whenever they hold the same rows, whatever their
// order. Duplicates stay in, so a row listed twice shows up as a difference.
std::vector<std::string> described(const std::vector<TransactionRow>& rows) {
    std::vector<std::string> lines;
    for (const TransactionRow& row : byID(rows)) lines.push_back(described(row));
    return lines;
}

// The rules of the table, one transaction at a time, through the ledger's own lookups.
// Each listed row described while the table of that row alone still keeps its texts, in order of id.
std::vector<std::string> referenceRows(const Ledger& ledger, const TransactionQuery& query) {
    const std::string& currency = ledger.settings->reportCurrency;
    // The search text goes through the table's own normalizing; an empty result means no search at
    // all.
    const std::string needle = TransactionRows::normalizedQuery(query.search);
    const ReportFilter people = query.people.filter(query.span, {}, currency);
    // The id travels beside the line because the rows themselves do not outlive their loop pass,
    // and the sort below needs it.
    std::vector<std::pair<UUID, std::string>> rows;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.supersededBy || t.currency != currency) continue;
        // A focus replaces the period instead of narrowing it. An empty focus still counts as one
        // and lets nothing through.
        if (query.focus ? !query.focus->contains(t.id) : !query.span.contains(t.date)) continue;
        if (query.accountID && t.accountID != *query.accountID) continue;
        const Account* account = ledger.account(t.accountID);
        // A transaction whose account is unknown, or kept in another currency, gets no row.
        if (!account || account->currency != t.currency) continue;
        if (!query.people.wholeHousehold && !people.includes(t, ledger)) continue;
        if (!query.filter.admits(t)) continue;
        const std::string merchant = TransactionRows::merchantName(t, ledger);
        if (!needle.empty()) {
            // The three texts are joined with spaces before the search, so a phrase may run across
            // a seam: "Corner 5" followed by "CHECK 1042" contains "5 check".
            const std::string text = TextUtil::lowercased(merchant + " " + t.rawDescription + " " + t.note);
            if (text.find(needle) == std::string::npos) continue;
        }
        // The table must live until the row has been described, since the row's texts belong to
        // it.
        const TransactionTable one = TransactionRows::single(ledger, t.id);
        EXPECT_EQ(one.rows.size(), 1u);
        // With no rows, at() throws and the test fails there, where an index would read past the
        // end.
        const TransactionRow& row = one.rows.at(0);
        // The reference's own reading of the texts and the colour.
        EXPECT_EQ(row.merchant, merchant);
        EXPECT_EQ(row.categoryName, TransactionRows::categoryLabel(t, ledger));
        EXPECT_EQ(row.accountName, account->name);
        const LedgerCategory* category = ledger.category(t.categoryID);
        // Without a category, or with one the ledger does not know, the colour must be -1.
        EXPECT_EQ(row.colorIndex, category ? category->colorIndex : -1);
        rows.emplace_back(row.id, described(row));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> lines;
    for (auto& [rowID, line] : rows) lines.push_back(std::move(line));
    return lines;
}

TEST(TransactionRowsReferenceTest, BuildListsWhatThePlainRulesListWithTheSameFields) {
    const Ledger ledger = generatedLedger();
    const DateSpan year(day(2024, 1, 1), day(2024, 12, 31));
    const DateSpan march(day(2024, 3, 1), day(2024, 3, 31));
    PeopleSelection alex;
    alex.setMember(id(kPersonA), true);
    PeopleSelection sharedOnly;
    sharedOnly.setShared(true);
    std::set<UUID> focus;
    // Every seventh id, 429 in all. Voided, superseded and euro rows among them must still be
    // dropped, because a focus lifts the period and no other rule.
    for (std::uint64_t n = 0; n < kTransactions; n += 7) focus.insert(id(kFirstTransaction + n));

    struct QueryCase {
        const char* name;
        TransactionQuery query;
    };
    std::vector<QueryCase> cases;
    // Each case starts from a fresh query over the whole year and changes just what its name says.
    // The name is kept as a pointer, which works because the names are string literals.
    auto add = [&](const char* name, auto edit) {
        TransactionQuery query;
        query.span = year;
        edit(query);
        cases.push_back({name, query});
    };
    add("all of the year", [](TransactionQuery&) {});
    add("one month", [&](TransactionQuery& q) { q.span = march; });
    add("focus", [&](TransactionQuery& q) { q.focus = focus; });
    add("one account", [](TransactionQuery& q) { q.accountID = id(kFirstAccount + 1); });
    add("one person", [&](TransactionQuery& q) { q.people = alex; });
    add("shared only", [&](TransactionQuery& q) { q.people = sharedOnly; });
    add("removed", [](TransactionQuery& q) { q.filter = TransactionFilter::plain(Case::removed); });
    add("needs review", [](TransactionQuery& q) { q.filter = TransactionFilter::plain(Case::needsReview); });
    add("a category", [](TransactionQuery& q) { q.filter = TransactionFilter::category(id(kFirstCategory + 1)); });
    // Covers padding and case ("  CAFE\t"), accents, "İ" both composed and spelled out, a single
    // letter, no match ("zz") and a phrase that begins and ends inside words: "e payment t" is
    // found in "ONLINE PAYMENT TO CARD".
    const char* const kSearches[] = {"cafe",   "  CAFE\t", "café",  "corner 1", "corner cafe", "i̇", "İ",
                                     "σοφια", "#12",      "12.50", "zz",       "c",           "meeting", "e payment t"};
    for (const char* search : kSearches) {
        add(search, [&](TransactionQuery& q) { q.search = search; });
    }
    add("search in one month of one account", [&](TransactionQuery& q) {
        q.span = march;
        q.accountID = id(kFirstAccount);
        q.search = "corner";
    });

    for (const QueryCase& c : cases) {
        const std::vector<std::string> expected = referenceRows(ledger, c.query);
        // The temporary table lives to the end of the statement, long enough for its rows to be
        // described.
        EXPECT_EQ(described(TransactionRows::build(ledger, c.query).rows), expected) << c.name;
        // Twice with one kept index: once making the texts, once reading them.
        TransactionSearchIndex index;
        // The index is new for each case and first goes through a build without a search, so the
        // searches must also work on an index that earlier calls have already used.
        TransactionQuery unsearched = c.query;
        unsearched.search.clear();
        (void)TransactionRows::build(ledger, unsearched, &index);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(described(TransactionRows::build(ledger, c.query, &index).rows), expected)
                << c.name << " with kept texts, round " << round;
        }
    }
    // The generated ledger reaches what the cases mean to cover.
    TransactionQuery all;
    // About 3000 × 4/5 in dollars × 19/20 not superseded × 14/15 not voided leaves some 2128 rows,
    // so 2000 is a floor with room for chance.
    all.span = year;
    EXPECT_GT(TransactionRows::build(ledger, all).rows.size(), 2000u);
}

// Case-blind for ASCII letters, then by bytes: the order the table promises for its text columns.
bool namesInOrder(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        // Compared as unsigned bytes, so the first byte of "é" (0xC3) sorts after "z" rather than
        // as a negative number.
        if (lower(a[i]) != lower(b[i])) return static_cast<unsigned char>(lower(a[i])) < static_cast<unsigned char>(lower(b[i]));
    }
    // One name is the start of the other, and the shorter goes first: "Corner 1" before "Corner
    // 10".
    if (a.size() != b.size()) return a.size() < b.size();
    // Equal but for case: "Corner 7" goes before "corner 7". Identical names count as in order,
    // which the neighbour check needs for ties.
    return a <= b;
}

TEST(TransactionRowsReferenceTest, SortOrdersEveryColumnBothWaysAndKeepsEveryRow) {
    const Ledger ledger = generatedLedger();
    TransactionQuery query;
    query.span = DateSpan(day(2024, 1, 1), day(2024, 12, 31));
    const TransactionTable table = TransactionRows::build(ledger, query);
    TransactionQuery few = query;
    few.search = "bean";  // a few rows spread over the year: dates far apart for their number
    const TransactionTable fewTable = TransactionRows::build(ledger, few);
    // Too few rows would leave the sparse case without a real sort to check.
    ASSERT_GT(fewTable.rows.size(), 10u);

    const TransactionColumn kColumns[] = {TransactionColumn::date, TransactionColumn::merchant,
                                          TransactionColumn::category, TransactionColumn::account,
                                          TransactionColumn::amount};
    for (const std::vector<TransactionRow>* source : {&table.rows, &fewTable.rows}) {
        for (TransactionColumn column : kColumns) {
            for (bool ascending : {true, false}) {
                // Sorts a copy, so each column and direction starts from the same list; the texts
                // stay with the tables, which outlive it.
                std::vector<TransactionRow> rows = *source;
                TransactionRows::sort(rows, {column, ascending});
                // Both sides are put in order of id, so this checks that sorting neither lost,
                // doubled nor altered a row.
                EXPECT_EQ(described(rows), described(*source)) << static_cast<int>(column);
                auto inOrder = [&](const TransactionRow& a, const TransactionRow& b) {
                    switch (column) {
                        case TransactionColumn::date: return a.date <= b.date;
                        case TransactionColumn::amount: return a.amount <= b.amount;
                        case TransactionColumn::merchant: return namesInOrder(a.merchant, b.merchant);
                        case TransactionColumn::category: return namesInOrder(a.categoryName, b.categoryName);
                        case TransactionColumn::account: return namesInOrder(a.accountName, b.accountName);
                    }
                    // Reached for a column the switch does not name, which then fails the check.
                    return false;
                };
                for (std::size_t i = 1; i < rows.size(); ++i) {
                    // Descending swaps the two arguments instead of negating the answer; negating
                    // would reject neighbours that are equal.
                    const bool ordered = ascending ? inOrder(rows[i - 1], rows[i]) : inOrder(rows[i], rows[i - 1]);
                    ASSERT_TRUE(ordered) << "column " << static_cast<int>(column) << (ascending ? " up" : " down")
                                         << ", rows " << i - 1 << " and " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace mossbridge
