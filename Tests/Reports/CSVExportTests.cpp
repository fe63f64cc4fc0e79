/*
 * Checks the exact text that CSVExport writes, from one quoted field up to whole files. The
 * quoting table comes first because rows and both kinds of file follow the same rules; then a
 * fixed ledger of six transactions goes through the transaction export, and a hand-filled Report
 * goes through the summary export. Money goes in as signed integer cents and comes out as a plain
 * decimal, so -1250 must read -12.50. The main file tests compare the whole text, so a change to a
 * label, column or blank line has to be made in the constants here as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/CSVExport.h"
#include "Reports/ReportEngine.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

// Two separate decisions are tested: whether a field is wrapped in quotes, and whether an
// apostrophe goes in front of a line that starts with =, +, -, @, a tab or a carriage return. A
// guarded field is wrapped as well, even with no comma in it. The exception is a minus followed by
// digits with either no decimals or exactly two: -5 and -12.50 stay bare, but -12.5 is guarded.
TEST(CSVExportTest, Quote) {
    const struct {
        const char* name;
        std::string field;
        // Holds the field as it stands in the file, outer quotes included. Quotes inside the field
        // are doubled; the guard apostrophe is not. CR LF counts as one break, so no apostrophe is
        // put between the two characters, while a bare CR starts a new line that is guarded in its
        // own right.
        std::string expected;
    } kCases[] = {
        {"empty", "", ""},
        {"plain", "Corner Cafe", "Corner Cafe"},
        {"comma", "a,b", "\"a,b\""},
        {"double quote doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line feed kept inside", "one\ntwo", "\"one\ntwo\""},
        {"leading space", " lead", "\" lead\""},
        {"trailing space", "trail ", "\"trail \""},
        {"bare carriage return is quoted", "a\rb", "\"a\rb\""},
        {"carriage return and line feed quoted", "a\r\nb", "\"a\r\nb\""},
        {"tab inside needs no quotes", "a\tb", "a\tb"},
        {"negative amount stays bare", "-12.50", "-12.50"},
        {"written amount stays bare", "-1234.05", "-1234.05"},
        {"whole negative amount stays bare", "-5", "-5"},
        // Only the shape the export writes is an amount; looser amounts a spreadsheet reads as references or
        // formulas are guarded.
        {"plus sign before an amount", "+5", "\"'+5\""},
        {"currency code glued to the digits", "-USD5", "\"'-USD5\""},
        {"currency signs around a code", "-$USD$5", "\"'-$USD$5\""},
        {"currency code and a space", "-USD 5", "\"'-USD 5\""},
        {"space and dollar sign", "- $2", "\"'- $2\""},
        {"plus and a bare fraction", "+.6", "\"'+.6\""},
        {"sum of numbers", "=1+1", "\"'=1+1\""},
        {"one cent digit", "-12.5", "\"'-12.5\""},
        {"grouped thousands", "-1,234.05", "\"'-1,234.05\""},
        {"minus alone", "-", "\"'-\""},
        {"minus and letters", "-DEBIT FEE", "\"'-DEBIT FEE\""},
        {"formula", "=1+2", "\"'=1+2\""},
        {"at sign", "@SUM(A1)", "\"'@SUM(A1)\""},
        {"plus and letters", "+cmd", "\"'+cmd\""},
        {"equals alone", "=", "\"'=\""},
        // A formula that also needs quotes keeps its guard.
        {"formula with a comma", "=A1,B1", "\"'=A1,B1\""},
        {"formula with quotes", "=HYPERLINK(\"http://x.example\",\"x\")",
         "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"x\"\")\""},
        {"formula with a trailing space", "-x ", "\"'-x \""},
        {"leading tab", "\t=cmd", "\"'\t=cmd\""},
        {"leading carriage return", "\r=cmd", "\"'\r'=cmd\""},
        // Every line of a field is guarded, not only the first.
        {"formula after a line feed", "Lunch\n=HYPERLINK(1)", "\"Lunch\n'=HYPERLINK(1)\""},
        {"formula after a bare carriage return", "Lunch\r@SUM(A1)", "\"Lunch\r'@SUM(A1)\""},
        {"formula after CR LF", "a\r\n+cmd\n-x", "\"a\r\n'+cmd\n'-x\""},
        {"amount after a line break stays bare", "Refund\n-12.50", "\"Refund\n-12.50\""},
        {"tab after a line break", "a\n\tb", "\"a\n'\tb\""},
        {"formula on both lines", "=1\n=2", "\"'=1\n'=2\""},
        {"leading tab before an amount", "\t-5.00", "\"'\t-5.00\""},
    };
    for (const auto& c : kCases) {
        // Names the case in a failure, since several fields hold control characters that are hard
        // to read in a log.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSVExport::quote(c.field), c.expected);
    }
}

TEST(CSVExportTest, Row) {
    // An empty field leaves nothing between its commas, and the row carries no line feed of its
    // own.
    EXPECT_EQ(CSVExport::row({"a", "", "b,c", "-1.00"}), "a,,\"b,c\",-1.00");
    // One empty field and no fields at all give the same empty text, so the number of fields can't
    // be told from the result.
    EXPECT_EQ(CSVExport::row({""}), "");
    EXPECT_EQ(CSVExport::row({}), "");
}

// Nineteen columns, so a row has eighteen separators even when its tail is empty. A plain bank row
// therefore ends in five commas after its Source.
constexpr const char* kHeader =
    "Date,Posted,Account,Owner,Description,Merchant,Kind,Category,Amount,Currency,Status,Matched by,Note,Source,"
    "Original date,Original amount,Original description,Split allocations,Corrections\n";

TEST(CSVExportTest, EmptyTransactionList) {
    // The header is written even with nothing to export, and an id the ledger doesn't hold is
    // skipped without leaving a blank row.
    EXPECT_EQ(CSVExport::transactions({}, Ledger()), kHeader);
    EXPECT_EQ(CSVExport::transactions({id(5)}, Ledger()), kHeader);
}

LedgerTransaction row(std::uint64_t n, std::uint64_t account, LocalDate date, Cents amount, std::string raw,
                      TransactionKind kind, MatchMethod method) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(account), date, amount, std::move(raw));
    t.kind = kind;
    t.method = method;
    return t;
}

// Each transaction exercises a different part of the row: an owner override, guards, original
// values with corrections, a split, and a voided entry. The expected text in TransactionsFile
// follows these values one for one.
Ledger exportLedger() {
    Account checking = Fixtures::account(id(10), "Checking");
    checking.isUnassigned = false;  // no users: shared household
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(1), "Alex"))
        .add(checking)
        .add(Fixtures::category(id(20), "Dining"))
        .add(Fixtures::category(id(21), "Groceries"))
        .add(Fixtures::merchant(id(30), "Corner Cafe"));

    LedgerTransaction cafe = row(1, 10, day(2026, 3, 5), -1250, "CORNER CAFE, SEATTLE", TransactionKind::expense,
                                 MatchMethod::manual);
    cafe.postedDate = day(2026, 3, 6);
    cafe.merchantID = id(30);
    cafe.categoryID = id(20);
    cafe.note = "Lunch\nwith Sam";
    // The assignment outranks the account: Checking gives Shared household as the owner in the
    // other rows on it, but this row must say Alex.
    cafe.spendingAssignment = SpendingAssignment::person(id(1));

    // No merchant is set, so the Merchant column is derived from the bank text: -DEBIT FEE shows
    // as Debit Fee. The Description column keeps the raw text and needs the guard.
    LedgerTransaction fee = row(2, 10, day(2026, 3, 5), -500, "-DEBIT FEE", TransactionKind::unknown, MatchMethod::none);

    LedgerTransaction formula = row(3, 10, day(2026, 3, 7), -2000, "=HYPERLINK(\"http://x.example\",\"x\")",
                                    TransactionKind::expense, MatchMethod::ai);
    formula.categoryID = id(21);
    formula.review = ReviewState::automatic;

    LedgerTransaction corrected =
        row(4, 10, day(2026, 3, 8), 1500, "MOBILE DEPOSIT", TransactionKind::income, MatchMethod::learned);
    corrected.entrySource = TransactionEntrySource::manual;
    // Differs from the current values in date, sign and text, so the three Original columns can't
    // pass by copying the current ones: -1000 must come out as -10.00 beside an amount of 15.00.
    corrected.originalDetails = TransactionDetails{day(2026, 3, 1), -1000, "ORIGINAL TEXT"};
    // The corrections share one field, joined by a semicolon and a space. The second time has a
    // fraction, 1741251907.9, and must be written as 09:05:07Z, cut off and not rounded up to 08.
    // The comma in its reason puts the whole field in quotes.
    corrected.revisions = std::vector<TransactionRevision>{
        {id(401), Date::fromUnixSeconds(1741185000), {}, {}, "Wrong date"},
        {id(402), Date::fromUnixSeconds(1741251907.9), {}, {}, "Amount, too"},
    };

    // On an account since deleted, split with a part in a deleted category.
    LedgerTransaction split = row(5, 77, day(2026, 3, 8), -500, "ATM CASH", TransactionKind::expense, MatchMethod::none);
    // The parts add up to the whole, -300 and -200 for -500. A split leaves the Category column
    // empty and lists its parts under Split allocations, where the part whose category is gone
    // reads Uncategorized.
    split.splits = std::vector<TransactionSplit>{{id(501), id(20), -300, "coffee"}, {id(502), id(99), -200, ""}};

    // Voiding doesn't keep a requested transaction out of the file, and the Status column shows
    // pending, not the voiding. The currency is the transaction's own, EUR, and the trailing blank
    // in the note survives inside quotes.
    LedgerTransaction voided =
        row(6, 10, day(2026, 3, 9), 0, "@SUM(A1)", TransactionKind::transfer, MatchMethod::transferPair);
    voided.voided = true;
    voided.status = TransactionStatus::pending;
    voided.currency = "EUR";
    voided.note = "see below ";

    b.add(cafe).add(fee).add(formula).add(corrected).add(split).add(voided);
    return b.build();
}

TEST(CSVExportTest, TransactionsFile) {
    // Eight ids are asked for in descending order, with 99 unknown and 1 given twice. Seven rows
    // are expected, oldest first: the repeat is kept as a second row, and on equal dates 1 comes
    // before 2 and 4 before 5, against the order of the request.
    const std::string text = CSVExport::transactions({id(6), id(5), id(99), id(4), id(3), id(2), id(1), id(1)},
                                                     exportLedger());
    // Transaction 5 names account 77, which isn't in the ledger: its Account column is empty and
    // its Owner is Unassigned.
    const std::string expected =
        std::string(kHeader) +
        "2026-03-05,2026-03-06,Checking,Alex,\"CORNER CAFE, SEATTLE\",Corner Cafe,Spending,Dining,-12.50,USD,posted,"
        "Set by you,\"Lunch\nwith Sam\",Bank import,,,,,\n"
        "2026-03-05,2026-03-06,Checking,Alex,\"CORNER CAFE, SEATTLE\",Corner Cafe,Spending,Dining,-12.50,USD,posted,"
        "Set by you,\"Lunch\nwith Sam\",Bank import,,,,,\n"
        "2026-03-05,,Checking,Shared household,\"'-DEBIT FEE\",Debit Fee,Needs review,,-5.00,USD,posted,Not matched,,"
        "Bank import,,,,,\n"
        "2026-03-07,,Checking,Shared household,\"'=HYPERLINK(\"\"http://x.example\"\",\"\"x\"\")\","
        "Hyperlink Http X Example X,Spending,Groceries,-20.00,USD,posted,Filed by On-Device AI,,Bank import,,,,,\n"
        "2026-03-08,,Checking,Shared household,MOBILE DEPOSIT,Mobile Deposit,Income,,15.00,USD,posted,"
        "Learned from you,,Manual,2026-03-01,-10.00,ORIGINAL TEXT,,"
        "\"2025-03-05T14:30:00Z: Wrong date; 2025-03-06T09:05:07Z: Amount, too\"\n"
        "2026-03-08,,,Unassigned,ATM CASH,Atm Cash,Spending,,-5.00,USD,posted,Not matched,,Bank import,,,,"
        "Dining: -3.00; Uncategorized: -2.00,\n"
        "2026-03-09,,Checking,Shared household,\"'@SUM(A1)\",Sum A1,Transfer,,0.00,EUR,pending,Matching transfer,"
        "\"see below \",Bank import,,,,,\n";
    EXPECT_EQ(text, expected);
}

// Filled by hand instead of through ReportEngine, so the totals needn't agree with the lines and
// the test depends on the writer alone. Savings isn't set here; the file's -50.00 follows from
// 255000 less 260000.
Report summaryReport() {
    Report report;
    report.filter = ReportFilter(DateSpan(day(2026, 3, 5), day(2026, 4, 4)), {id(1)}, {}, "USD", std::nullopt, true,
                                 false, PeopleMode::assigned);
    report.scopeLabel = "Alex + Shared household";
    report.accountNames = {"Alex's Card", "Joint Checking"};
    report.income = 255000;
    report.spending = 260000;
    report.refunds = 3000;
    report.transferVolume = 50000;
    report.unknownIn = 500;
    report.unknownOut = -2000;
    report.pendingTotal = -1200;

    CategoryLine groceries;
    groceries.id = id(21).text();
    groceries.name = "Groceries";
    groceries.amount = 11000;
    groceries.count = 3;
    // A category gets one row with its own amount and count and an empty Merchant, then one row
    // per merchant. Here 7000 + 4000 makes 11000 and 2 + 1 makes 3. The key text isn't written.
    groceries.merchants = {{"key:FRESH MARKET", "Fresh Market", 7000, 2, {}}, {"key:COSTCO", "Costco Whse", 4000, 1, {}}};
    CategoryLine school;
    school.id = id(22).text();
    // The comma forces quotes on the category row and again on its merchant row.
    school.name = "Kids, School";
    school.amount = 2000;
    school.count = 1;
    school.merchants = {{"key:BOOKS", "Books & More", 2000, 1, {}}};
    report.categories = {groceries, school};
    report.topMerchants = {{"key:FRESH MARKET", "Fresh Market", 7000, 2, {}}};  // not exported
    report.months = {{"2026-03", 1, 2}};                                        // not exported
    report.incomeSources = {{"key:ACME", "Acme Corp Payroll", 250000, 1, {}}, {"key:GRANDMA", "Grandma Gift", 5000, 1, {}}};
    // Only the text of a note reaches the file, not its key or severity.
    report.notes = {
        DataNote("unknown", DataNote::Severity::warning,
                 "1 transaction still needs review ($20.00 out, $5.00 in). They aren't in the income or spending "
                 "totals yet."),
        DataNote("shared", DataNote::Severity::info, "Shared household spending is included in this selection."),
    };
    return report;
}

// Covers everything up to the income sources. A period that isn't a whole calendar month is titled
// by its two dates, whose commas put the title in quotes.
constexpr const char* kSummaryHead =
    "Mossbridge report,\"Mar 5, 2026 \u2013 Apr 4, 2026\"\n"
    "From,2026-03-05,To,2026-04-04\n"
    "Accounts,Alex's Card; Joint Checking\n"
    "Currency,USD\n"
    "People,Alex + Shared household\n"
    "\n"
    "Summary,Amount\n"
    "Income,2550.00\n"
    "Spending (after refunds),2600.00\n"
    "Refunds,30.00\n"
    "Savings,-50.00\n"
    "Transfers between accounts (not counted),500.00\n"
    "Needs review: money in (not counted),5.00\n"
    "Needs review: money out (not counted),-20.00\n"
    "Pending (not counted),-12.00\n"
    "\n"
    "Category,Merchant,Spent,Transactions\n"
    "Groceries,,110.00,3\n"
    "Groceries,Fresh Market,70.00,2\n"
    "Groceries,Costco Whse,40.00,1\n"
    "\"Kids, School\",,20.00,1\n"
    "\"Kids, School\",Books & More,20.00,1\n"
    "\n"
    "Income source,Received,Transactions\n"
    "Acme Corp Payroll,2500.00,1\n"
    "Grandma Gift,50.00,1\n";

// Begins with the blank line that separates it from the section before, so leaving out a section
// removes its separator too.
constexpr const char* kSummaryNotes =
    "\n"
    "Notes\n"
    "\"1 transaction still needs review ($20.00 out, $5.00 in). They aren't in the income or spending totals yet.\"\n"
    "Shared household spending is included in this selection.\n";

// Payments stand between the income sources and the notes. Net is received less sent, 2500 - 5000
// for Zelle giving -25.00, and a person's name gets the same guard as bank text.
TEST(CSVExportTest, SummaryFileWithPaymentsAndNotes) {
    PaymentActivity payments;
    PaymentActivityLine zelle;
    zelle.name = "Sam Lee";
    zelle.service = PaymentService::zelle;
    zelle.sent = 5000;
    zelle.received = 2500;
    PaymentActivityLine venmo;
    venmo.name = "=cmd";
    venmo.service = PaymentService::venmo;
    // A zero side is still written, as 0.00, and not left empty.
    venmo.sent = 0;
    venmo.received = 1000;
    payments.lines = {zelle, venmo};

    const std::string expected = std::string(kSummaryHead) +
                                 "\n"
                                 "\"Payment services (account flows, not additional income or spending)\"\n"
                                 "Service,Person or business,Sent,Received,Net\n"
                                 "Zelle,Sam Lee,50.00,25.00,-25.00\n"
                                 "Venmo,\"'=cmd\",0.00,10.00,10.00\n" +
                                 kSummaryNotes;
    EXPECT_EQ(CSVExport::reportSummary(summaryReport(), payments), expected);
}

TEST(CSVExportTest, SummaryFileLeavesOutEmptySections) {
    Report report = summaryReport();
    EXPECT_EQ(CSVExport::reportSummary(report, std::nullopt), std::string(kSummaryHead) + kSummaryNotes);
    // A PaymentActivity with no lines must read the same as none at all: no heading over an empty
    // table.
    EXPECT_EQ(CSVExport::reportSummary(report, PaymentActivity{}), std::string(kSummaryHead) + kSummaryNotes);
    // Without notes the text ends right after the last income source, with no trailing blank line.
    report.notes.clear();
    EXPECT_EQ(CSVExport::reportSummary(report, std::nullopt), kSummaryHead);
}

TEST(CSVExportTest, SummaryOfABuiltReport) {
    Ledger ledger = Fixtures::householdLedger();
    const ReportFilter filter(DateSpan(day(2025, 1, 1), day(2025, 1, 31)), {}, {}, "USD", std::nullopt, false, false,
                              PeopleMode::assigned);
    // Runs the real path from ledger through ReportEngine to text, which the hand-filled report
    // bypasses.
    const std::string text = CSVExport::reportSummary(ReportEngine::build(ledger, filter, day(2025, 2, 10)), std::nullopt);
    // Takes the first line with its line feed. Were there none, npos + 1 would wrap to 0 and the
    // empty result would fail the check. A whole calendar month is titled by its name.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Mossbridge report,January 2025\n");
    // Every row of the fixture is unfiled: all of it waits in review, and the pending charge is apart.
    EXPECT_NE(text.find("\nNeeds review: money in (not counted),2800.00\n"), std::string::npos);
    // The line feeds on both sides make the whole row match, not just part of one.
    EXPECT_NE(text.find("\nPending (not counted),-12.00\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

}  // namespace
}  // namespace mossbridge
