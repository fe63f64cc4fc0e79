/*
 * Checks the steps that turn the text of a bank's CSV file into a FileAnalysis: hashing, file-name
 * hints, layout detection and row parsing, then whole files and stored cases. Most tests build a
 * small ImportProfile, change a field or two and send a short text through analyzeCSV, which
 * decodes, finds the delimiter, detects the layout and parses, in that order. Detection and
 * parsing run there both on text and on records held whole, and the results must agree, so these
 * tests also guard the match between the two. Tests of size bounds and summary lines call
 * ImportAnalyzer::analyze directly. Amounts are in cents throughout.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/ImportProfile.h"
#include "BankFiles.h"
#include "StoreTestSupport.h"

namespace mossbridge {
namespace {

using Texts = std::vector<std::string>;

// A layout with a header: Date, Description, Amount and whatever the test adds.
ImportProfile headerLayout() {
    ImportProfile p;
    p.id = "custom-test";
    p.name = "Test bank";
    // Amount is left out on purpose: a header without it still matches, so tests can reach the
    // parser with debit and credit columns or with an amount column that doesn't exist.
    p.requiredHeaders = {"Date", "Description"};
    p.dateColumn = "Date";
    p.descriptionColumn = "Description";
    p.amountColumn = "Amount";
    return p;
}

ImportProfile debitCreditLayout() {
    ImportProfile p = headerLayout();
    // The amount column has to go, because a layout that has one reads it and ignores debit and
    // credit.
    p.amountColumn.reset();
    p.debitColumn = "Debit";
    p.creditColumn = "Credit";
    return p;
}

// Returns a reference into the list of built-in layouts, so a test that wants to change the layout
// must copy it first. An unknown id throws, since there is no layout to refer to.
const ImportProfile& builtIn(std::string_view id) {
    for (const ImportProfile& p : ImportProfile::builtIns()) {
        if (p.id == id) return p;
    }
    throw std::logic_error("no such built-in layout");
}

// Fills in what is known before the text is decoded: the name, the hash of the raw bytes and the
// digits in the name. A file that fails to decode still carries these three.
FileAnalysis startedAnalysis(std::string_view fileName, std::string_view bytes) {
    FileAnalysis analysis;
    analysis.fileName = std::string(fileName);
    analysis.fileHash = ImportAnalyzer::sha256(bytes);
    analysis.digitHints = ImportAnalyzer::digitHints(fileName);
    return analysis;
}

// The CSV road of a bank file from its bytes to its analysis. Every step runs
// both ways (records held whole, and text read record by record), and the two
// must agree.
FileAnalysis analyzeCSV(std::string_view fileName, std::string_view bytes, const std::vector<ImportProfile>& profiles,
                        bool flipSigns = false) {
    FileAnalysis analysis = startedAnalysis(fileName, bytes);
    std::string text;
    try {
        text = CSVReader::decode(bytes);
    } catch (const CSVReaderError& error) {
        // Decoding fails in two ways that a user must be able to tell apart: there were no bytes
        // at all, or there were bytes that don't read as text.
        analysis.problem = error.kind() == CSVReaderError::Kind::empty
                               ? "This file is empty."
                               : "This file isn't readable text. Export it from your bank as CSV.";
        return analysis;
    }
    // The delimiter must be known first, since sampling, parsing and detection all split the text
    // by it.
    analysis.delimiter = CSVReader::detectDelimiter(text);
    analysis.sampleRecords = ImportAnalyzer::sampleRecords(text, analysis.delimiter);
    const std::vector<CSVRecord> records = CSVReader::parse(text, analysis.delimiter);
    const auto layout = ImportAnalyzer::detect(text, analysis.delimiter, profiles, fileName);
    // Compares the layout found from the text with the one found from whole records, header
    // position and column map included if the comparison covers them. As this sits in the helper,
    // a difference fails whichever test made the call.
    EXPECT_EQ(layout, ImportAnalyzer::detect(records, profiles, fileName));
    if (!layout) {
        analysis.problem =
            "Mossbridge doesn't recognize this layout yet. Choose which columns hold the date, description and amount.";
        // With no layout there is no known header row, so the first sampled record stands in for
        // it and gives the user names to choose from. The check matters because a text of blank
        // lines has no samples.
        if (!analysis.sampleRecords.empty()) analysis.headers = analysis.sampleRecords.front();
        return analysis;
    }
    // The started analysis goes in so that its name, hash, hints, delimiter and samples carry over
    // to the result. Both parse calls receive the same one, so a difference between their results
    // comes from parsing.
    FileAnalysis streamed = ImportAnalyzer::parse(text, analysis.delimiter, *layout, analysis, flipSigns);
    EXPECT_EQ(streamed, ImportAnalyzer::parse(records, *layout, analysis, flipSigns));
    return streamed;
}

// The profile is the sole candidate, and the file name has no digits, so hints in the result can't
// come from the name.
FileAnalysis analyzeText(const std::string& text, const ImportProfile& profile, bool flipSigns = false) {
    return analyzeCSV("export.csv", text, {profile}, flipSigns);
}

// --- Hash, digit hints, column map ------------------------------------------

TEST(ImportAnalyzerBasics, Sha256) {
    // Two well-known digests, for no input and for abc. They fix the output as 64 lower-case hex
    // digits.
    EXPECT_EQ(ImportAnalyzer::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ImportAnalyzer::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A hint is a run of exactly four digits in the name before its extension. A longer run isn't cut
// down: 12345 gives neither 1234 nor 2345.
TEST(ImportAnalyzerBasics, DigitHints) {
    const struct {
        const char* name;
        const char* fileName;
        Texts expected;
    } kCases[] = {
        {"order of appearance", "Checking1234_2026-03.csv", {"1234", "2026"}},
        {"five digits give nothing", "card 12345.csv", {}},
        {"repeats once", "4321-acct-4321.csv", {"4321"}},
        {"final run closes", "acct9876", {"9876"}},
        {"extension digits do not count", "statement.1234", {}},
        {"three digits", "x123.csv", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportAnalyzer::digitHints(c.fileName), c.expected);
    }
}

TEST(ImportAnalyzerBasics, ColumnMap) {
    // Keys are trimmed and lower-cased, also outside ASCII, and the first of two equal names keeps
    // its place: the second date, at 1, doesn't replace the one at 0. A column with an empty name
    // still gets an entry.
    const auto map = ImportAnalyzer::columnMap({" Date ", "date", "\tAmount", "", "Empf\xC3\x84nger"});
    EXPECT_EQ(map, (std::map<std::string, std::int64_t>{{"date", 0}, {"amount", 2}, {"", 3}, {"empf\xC3\xA4nger", 4}}));
}

// --- Detection ---------------------------------------------------------------

TEST(ImportAnalyzerDetect, HeaderScoresTiesAndWindow) {
    ImportProfile two = headerLayout();
    two.id = "two";
    ImportProfile three = headerLayout();
    three.id = "three";
    three.requiredHeaders = {"Date", "Description", "Amount"};
    ImportProfile otherTwo = headerLayout();
    otherTwo.id = "other-two";
    otherTwo.requiredHeaders = {"Amount", "Date"};

    const auto records = CSVReader::parse("Date,Description,Amount\n01/02/2026,X,1.00\n", U',');
    // Both layouts match this header. The one with three required headers beats the one with two,
    // although it comes later in the list.
    EXPECT_EQ(ImportAnalyzer::detect(records, {two, three}, "a.csv")->profile.id, "three");
    // Two required headers each is a tie, and the earlier layout in the list wins. Swapping the
    // list, as the next line does, swaps the result.
    EXPECT_EQ(ImportAnalyzer::detect(records, {two, otherTwo}, "a.csv")->profile.id, "two");
    EXPECT_EQ(ImportAnalyzer::detect(records, {otherTwo, two}, "a.csv")->profile.id, "other-two");

    // Eleven title lines put the header in the twelfth record, the last place where it is looked
    // for. The second text has one title line more, which moves the header to the thirteenth and
    // out of reach.
    std::string twelfth;
    for (int i = 0; i < 11; ++i) twelfth += "title\n";
    std::string thirteenth = "title\n" + twelfth;
    const auto found = ImportAnalyzer::detect(CSVReader::parse(twelfth + "Date,Description\n", U','), {two}, "a.csv");
    ASSERT_TRUE(found);
    // The index counts from 0, so the twelfth record is 11.
    EXPECT_EQ(found->headerIndex, 11);
    EXPECT_FALSE(ImportAnalyzer::detect(CSVReader::parse(thirteenth + "Date,Description\n", U','), {two}, "a.csv"));
}

TEST(ImportAnalyzerDetect, ForbiddenHeadersAndFileNameHints) {
    const auto chase = CSVReader::parse("Details,Posting Date,Description,Amount,Type\n", U',');
    EXPECT_EQ(ImportAnalyzer::detect(chase, ImportProfile::builtIns(), "x.csv")->profile.id, "chase-checking");
    // The same kind of header as above with a Transaction Date added. That column rules the
    // checking layout out even though the headers it was recognised by are still there.
    const auto chaseWithTransactionDate =
        CSVReader::parse("Details,Posting Date,Transaction Date,Description,Amount\n", U',');
    const auto notChecking = ImportAnalyzer::detect(chaseWithTransactionDate, ImportProfile::builtIns(), "x.csv");
    // Allows both outcomes, no layout at all or a different one, because the rule under test is
    // just that this one is excluded.
    EXPECT_TRUE(!notChecking || notChecking->profile.id != "chase-checking");
    const auto cardNo = CSVReader::parse("Transaction Date,Post Date,Description,Amount,Card No.\n", U',');
    EXPECT_FALSE(ImportAnalyzer::detect(cardNo, ImportProfile::builtIns(), "x.csv"));

    // These column names are too general to identify a bank, so the layout also asks for a
    // matching file name. The header stays the same below while the name alone changes the answer.
    const auto ireland = CSVReader::parse("Date,Details,Debit,Credit,Balance\n", U',');
    const struct {
        const char* fileName;
        bool recognised;
    } kNames[] = {{"export.csv", false}, {"BOI_2026.csv", true}, {"my-Bank-Of-Ireland.csv", true}};
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(ImportAnalyzer::detect(ireland, ImportProfile::builtIns(), c.fileName).has_value(), c.recognised);
    }
    ImportProfile noHints = headerLayout();
    // An empty list, unlike an absent one, fits no file name, so the layout fails although its
    // headers match.
    noHints.fileNameHints = Texts{};
    EXPECT_FALSE(ImportAnalyzer::detect(CSVReader::parse("Date,Description\n", U','), {noHints}, "a.csv"));
}

TEST(ImportAnalyzerDetect, HeaderlessShapes) {
    // Without a header the layout is judged by the shape of a row: five fields, a month-first
    // date, an amount and a star in the third field. The star may have spaces around it. In the
    // day-first case 31 can't be a month.
    const ImportProfile& classic = builtIn("wells-fargo-classic");
    const struct {
        const char* name;
        Texts fields;
        bool matches;
    } kCases[] = {
        {"classic row", {"01/02/2026", "-12.50", " * ", "", "COFFEE"}, true},
        {"other marker", {"01/02/2026", "-12.50", "x", "", "COFFEE"}, false},
        {"four fields", {"01/02/2026", "-12.50", "*", "COFFEE"}, false},
        {"day first", {"31/01/2026", "-12.50", "*", "", "COFFEE"}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportAnalyzer::headerlessShapeMatches(classic, CSVRecord(1, c.fields, "")), c.matches);
    }
    const ImportProfile& comenity = builtIn("comenity-card");
    // This layout wants a dollar sign on the amount, with spaces around it allowed, and a third
    // field that isn't blank. The two rows after this one break one condition each.
    EXPECT_TRUE(ImportAnalyzer::headerlessShapeMatches(comenity, CSVRecord(1, {"01/02/2026", " $5.00 ", "X", "S"}, "")));
    EXPECT_FALSE(ImportAnalyzer::headerlessShapeMatches(comenity, CSVRecord(1, {"01/02/2026", "5.00", "X", "S"}, "")));
    EXPECT_FALSE(ImportAnalyzer::headerlessShapeMatches(comenity, CSVRecord(1, {"01/02/2026", "$5.00", " ", "S"}, "")));

    // A headerless layout that isn't built in, so no bank-specific shape applies: the field under
    // its date column must read as a date and the one under its amount column as an amount.
    ImportProfile plain;
    plain.hasHeader = false;
    plain.headerlessColumns = {"When", "Sum", "Text"};
    plain.dateColumn = "When";
    plain.descriptionColumn = "Text";
    plain.amountColumn = "Sum";
    EXPECT_TRUE(ImportAnalyzer::headerlessShapeMatches(plain, CSVRecord(1, {"2/3/2026", "4", "x"}, "")));
    EXPECT_FALSE(ImportAnalyzer::headerlessShapeMatches(plain, CSVRecord(1, {"2/3/2026", "four", "x"}, "")));
    // Names a column that isn't among the headerless ones, so there is no amount field to test and
    // the row that failed before now matches.
    plain.amountColumn = "Elsewhere";
    EXPECT_TRUE(ImportAnalyzer::headerlessShapeMatches(plain, CSVRecord(1, {"2/3/2026", "four", "x"}, "")));
}

TEST(ImportAnalyzerDetect, HeaderlessSearch) {
    const ImportProfile& classic = builtIn("wells-fargo-classic");
    // A copy that differs from the built-in layout by its id and its built-in mark, so both fit
    // the same rows and only precedence can separate them.
    ImportProfile saved = classic;
    saved.id = "custom-classic";
    saved.isBuiltIn = false;
    const std::string good = "\"01/02/2026\",\"-1.00\",\"*\",\"\",\"A\"\n";
    // Differs from the good row in the third field alone, where a question mark replaces the star.
    const std::string bad = "\"01/02/2026\",\"-1.00\",\"?\",\"\",\"A\"\n";

    // Saved first in the list, built-in still chosen.
    EXPECT_EQ(ImportAnalyzer::detect(CSVReader::parse(good + good, U','), {saved, classic}, "a.csv")->profile.id,
              "wells-fargo-classic");
    // A saved layout is chosen when no built-in one competes, and a single record is enough: five
    // is the most that is looked at, not a minimum.
    EXPECT_EQ(ImportAnalyzer::detect(CSVReader::parse(good, U','), {saved}, "a.csv")->profile.id, "custom-classic");
    // Every one of the first five non-blank records must match; blanks are passed over.
    EXPECT_FALSE(ImportAnalyzer::detect(CSVReader::parse(good + good + bad, U','), {classic}, "a.csv"));
    // Opens with a blank line and puts another after each of the five good rows. The bad row is
    // then the sixth that isn't blank, just past the last one examined, so the layout is still
    // found.
    std::string sixthBad = "\n";
    for (int i = 0; i < 5; ++i) sixthBad += good + "\n";
    sixthBad += bad;
    const auto found = ImportAnalyzer::detect(CSVReader::parse(sixthBad, U','), {classic}, "a.csv");
    ASSERT_TRUE(found);
    // No index, since no record is a header. A caller must not skip the first record in this case,
    // as it is already data.
    EXPECT_FALSE(found->headerIndex);
    // The column positions come from the layout's own list of names, again lower-cased: the check
    // number is the fourth field, which is empty in these rows.
    EXPECT_EQ(found->columns.at("check #"), 3);
    // With nothing but blank records there is nothing to compare, and that must count as no match
    // rather than as five records passed.
    EXPECT_FALSE(ImportAnalyzer::detect(CSVReader::parse("\n,,\n", U','), {classic}, "a.csv"));
}

// --- Row parsing ----------------------------------------------------------------

TEST(ImportAnalyzerParse, DebitAndCredit) {
    // The column decides the direction, whatever sign is written: a debit of 12.34 or -12.34
    // becomes -1234, a credit of -3.00 becomes 300. A zero on one side doesn't compete with the
    // other. Two non-zero values do, and the row turns into an issue. When both are unreadable,
    // the debit is the one reported.
    const struct {
        const char* name;
        const char* debit;
        const char* credit;
        // Empty when the row must be refused. In that case the issue text is compared, and
        // otherwise the amount is.
        std::optional<std::int64_t> amount;
        const char* issue;
    } kCases[] = {
        {"debit only", "12.34", "", -1234, nullptr},
        {"negative debit", "-12.34", "", -1234, nullptr},
        {"negative credit", "", "-3.00", 300, nullptr},
        {"credit with zero debit", "0.00", "5.00", 500, nullptr},
        {"debit with zero credit", "7", "0", -700, nullptr},
        {"both zero", "0.00", "0.00", 0, nullptr},
        {"both filled", "1.00", "2.00", std::nullopt, "Both Debit and Credit are filled in, so the direction is unclear."},
        {"neither", "", " ", std::nullopt, "No amount in this row."},
        {"bad debit first", "x", "y", std::nullopt, "The debit \u201Cx\u201D isn't an exact dollar amount."},
        {"bad credit", "", "1.234", std::nullopt, "The credit \u201C1.234\u201D isn't an exact dollar amount."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto a = analyzeText(std::string("Date,Description,Debit,Credit\n01/02/2026,SHOP,") + c.debit + "," +
                                       c.credit + "\n",
                                   debitCreditLayout());
        if (c.amount) {
            ASSERT_EQ(a.rows.size(), 1u);
            EXPECT_EQ(a.rows[0].amount(), *c.amount);
            EXPECT_TRUE(a.issues.empty());
        } else {
            ASSERT_EQ(a.issues.size(), 1u);
            EXPECT_EQ(a.issues[0].reason, c.issue);
            EXPECT_EQ(a.issues[0].line, 2);
            EXPECT_TRUE(a.rows.empty());
        }
    }
    // An amount column wins over debit and credit columns.
    ImportProfile both = debitCreditLayout();
    both.amountColumn = "Amount";
    // The debit and credit here would clash if they were looked at. The result of -400 shows that
    // the amount column alone was used.
    const auto a = analyzeText("Date,Description,Amount,Debit,Credit\n01/02/2026,SHOP,-4.00,1.00,2.00\n", both);
    ASSERT_EQ(a.rows.size(), 1u);
    EXPECT_EQ(a.rows[0].amount(), -400);
}

TEST(ImportAnalyzerParse, SignConventionAndFlip) {
    ImportProfile out = headerLayout();
    // The bank writes spending as a positive number, so 25.00 must become -2500.
    out.signConvention = SignConvention::positiveIsMoneyOut;
    const std::string text = "Date,Description,Amount\n01/02/2026,SHOP,25.00\n";
    EXPECT_EQ(analyzeText(text, out).rows.at(0).amount(), -2500);
    // The flip is applied on top of the sign convention and doesn't replace it: 25.00 becomes
    // -2500 and then 2500.
    EXPECT_EQ(analyzeText(text, out, true).rows.at(0).amount(), 2500);
    EXPECT_EQ(analyzeText(text, headerLayout(), true).rows.at(0).amount(), -2500);
    ImportProfile dc = debitCreditLayout();
    // The flip reaches debit and credit layouts as well: a debit of 3.00 is -300, then 300.
    EXPECT_EQ(analyzeText("Date,Description,Debit,Credit\n01/02/2026,SHOP,3.00,\n", dc, true).rows.at(0).amount(), 300);
}

TEST(ImportAnalyzerParse, RowIssues) {
    const struct {
        const char* name;
        const char* row;
        // No reason means the row must not become an issue. That case is an empty line, which is
        // counted as blank instead.
        const char* reason;
    } kCases[] = {
        {"summary line", ",Total,", "No date in this row (it may be a summary line)."},
        {"short record", "", nullptr},
        {"day first in a month-first file", "31/12/2026,SHOP,1.00",
         "The date \u201C31/12/2026\u201D isn't a date Mossbridge can read."},
        {"no amount", "01/02/2026,SHOP,", "No amount in this row."},
        {"bad amount", "01/02/2026,SHOP,1.234", "The amount \u201C1.234\u201D isn't an exact dollar amount."},
        {"no description", "01/02/2026, ,1.00", "No description in this row."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Two good rows settle the order as month first.
        const auto a = analyzeText(std::string("Date,Description,Amount\n12/30/2026,A,1\n01/31/2026,B,1\n") + c.row +
                                       "\n",
                                   headerLayout());
        if (c.reason) {
            ASSERT_EQ(a.issues.size(), 1u);
            // The issue quotes the row as it stood in the file. Its line is 4, after the header
            // and the two good rows.
            EXPECT_EQ(a.issues[0], (RowIssue{4, c.reason, c.row}));
        } else {
            EXPECT_TRUE(a.issues.empty());
        }
        EXPECT_EQ(a.rows.size(), 2u);
        // The header, the two good rows and the row under test, which counts either as an issue or
        // as a blank line.
        EXPECT_EQ(a.accountedLines(), 4);
    }
    // Only commas: a blank line, not an issue.
    const auto blank = analyzeText("Date,Description,Amount\n,,\n", headerLayout());
    EXPECT_EQ(blank.blankLines, 1);
    EXPECT_TRUE(blank.issues.empty());
}

TEST(ImportAnalyzerParse, UnreadableDatesAndMissingColumns) {
    const auto a = analyzeText("Date,Description,Amount\nsoon,A,1\nlater,B,2\n\n", headerLayout());
    // The file gets one overall problem when none of its dates can be read, and its rows are still
    // listed as issues, so the user sees which texts failed.
    EXPECT_EQ(a.problem, "The dates in this file aren't in a format Mossbridge can read.");
    EXPECT_FALSE(a.dateLayout);
    ASSERT_EQ(a.issues.size(), 2u);
    EXPECT_EQ(a.issues[1].reason, "The date \u201Clater\u201D isn't a date Mossbridge can read.");
    EXPECT_TRUE(a.rows.empty());
    // The text ends in two line breaks. The first closes the last row and the second makes one
    // blank line.
    EXPECT_EQ(a.blankLines, 1);

    const auto headerOnly = analyzeText("Date,Description,Amount\n", headerLayout());
    // No rows means no dates to judge, so a file with nothing but a header isn't reported as
    // having unreadable dates.
    EXPECT_FALSE(headerOnly.problem);
    EXPECT_EQ(headerOnly.accountedLines(), 1);

    ImportProfile noAmount = headerLayout();
    // Sum isn't a required header, so the layout is still detected. The parser then finds no such
    // column and stops before it reads a row, which is why both lists stay empty while the headers
    // are kept.
    noAmount.amountColumn = "Sum";
    const auto missing = analyzeText("Date,Description,Amount\n01/02/2026,A,1\n", noAmount);
    EXPECT_EQ(missing.problem, "The layout \u201CTest bank\u201D is missing a date, description or amount column.");
    EXPECT_TRUE(missing.rows.empty() && missing.issues.empty());
    EXPECT_EQ(missing.headers, (Texts{"Date", "Description", "Amount"}));
    EXPECT_FALSE(missing.typeHint);
}

TEST(ImportAnalyzerParse, Currencies) {
    ImportProfile p = headerLayout();
    p.currencyColumn = "Cur";
    const auto a = analyzeText(
        "Date,Description,Amount,Cur\n01/02/2026,A,1,usd\n01/03/2026,B,1,USD\n01/04/2026,C,1,US\n"
        "01/05/2026,D,1,EUR\n01/06/2026,E,1,USD\n01/07/2026,F,1,US1\n",
        p);
    EXPECT_EQ(a.currencyHint, "USD");
    EXPECT_EQ(a.rows.size(), 3u);
    ASSERT_EQ(a.issues.size(), 3u);
    EXPECT_EQ(a.issues[0].reason, "No valid currency for this row.");
    EXPECT_EQ(a.issues[1], (RowIssue{5, "Currency differs from earlier rows.", "01/05/2026,D,1,EUR"}));
    EXPECT_EQ(a.issues[2].reason, "No valid currency for this row.");
    // One differing row is enough to flag the whole file, yet the three rows that agree are kept
    // beside the problem.
    EXPECT_EQ(a.problem, "This file contains multiple account currencies. Export one currency at a time.");

    // With a currency set by the layout, the first row is already measured against it. EUR is
    // refused here although no row came before it, and the hint is the layout's own.
    p.currency = "USD";
    const auto fixed = analyzeText("Date,Description,Amount,Cur\n01/02/2026,A,1,EUR\n", p);
    EXPECT_EQ(fixed.issues.at(0).reason, "Currency differs from earlier rows.");
    EXPECT_EQ(fixed.currencyHint, "USD");
}

TEST(ImportAnalyzerParse, TextsStatusAndPostedDate) {
    ImportProfile p = headerLayout();
    p.merchantColumn = "Merchant";
    p.statusColumn = "Status";
    p.pendingValues = {"pending"};
    p.postedDateColumn = "Posted";
    p.checkNumberColumn = "Check";
    p.externalIDColumn = "Id";
    const auto a = analyzeText(
        "Date,Description,Amount,Merchant,Status,Posted,Check,Id\n"
        "01/02/2026,\"TWO\nLINES  here\",-1,,Pending,01/03/2026,,\n"
        "01/02/2026,,-2,COFFEE BAR,,soon,101,T-9\n",
        p);
    ASSERT_EQ(a.rows.size(), 2u);
    const ParsedRow first = a.rows[0].value();
    // The line break inside the quotes becomes a space, while the double space stays as the bank
    // wrote it.
    EXPECT_EQ(first.description, "TWO LINES  here");
    // The fingerprint goes further than the description: it also collapses runs of spaces and uses
    // capitals, so small differences in spelling don't make a different transaction.
    EXPECT_EQ(first.fingerprint(), "2026-01-02|-100|TWO LINES HERE");
    // The file says Pending and the layout says pending, so the values are compared without regard
    // to case.
    EXPECT_EQ(first.status, TransactionStatus::pending);
    EXPECT_EQ(first.postedDate, LocalDate::make(2026, 1, 3));
    EXPECT_EQ(first.rawText, "01/02/2026,\"TWO LINES  here\",-1,,Pending,01/03/2026,,");
    // Empty cells leave these fields absent, not set to an empty string, so a test for presence is
    // enough.
    EXPECT_FALSE(first.bankMerchant || first.checkNumber || first.externalID);
    const ParsedRow second = a.rows[1].value();
    EXPECT_EQ(second.line, 4);
    // The description cell is empty, so the merchant text takes its place. With neither of them
    // the row would be an issue.
    EXPECT_EQ(second.description, "COFFEE BAR");
    EXPECT_EQ(second.bankMerchant, "COFFEE BAR");
    EXPECT_EQ(second.status, TransactionStatus::posted);
    // A posted date that can't be read is dropped and the row is kept. The transaction date gets
    // no such leniency: there, an unreadable text costs the row.
    EXPECT_FALSE(second.postedDate);
    EXPECT_EQ(second.checkNumber, "101");
    EXPECT_EQ(second.externalID, "T-9");
    EXPECT_TRUE(a.issues.empty());
    EXPECT_EQ(a.firstDate(), LocalDate::make(2026, 1, 2));
}

TEST(ImportAnalyzerParse, OccurrencesCardsAndHints) {
    ImportProfile p = headerLayout();
    p.cardNumberColumn = "Card";
    p.cardholderColumn = "Holder";
    // Eight rows with the same date, amount and text apart from case, so the card columns alone
    // tell them apart. The file name adds a hint of its own.
    const auto a = analyzeCSV("Card 1111.csv",
                              "Date,Description,Amount,Card,Holder\n"
                              "01/02/2026,Coffee,-3,,\n"
                              "01/02/2026,COFFEE,-3,,\n"
                              "01/02/2026,Coffee,-3,XXXX-XXXX-XXXX-9876,\n"
                              "01/02/2026,Coffee,-3,9876,\n"
                              "01/02/2026,Coffee,-3,4321,ANN\n"
                              "01/02/2026,Coffee,-3,,ann\n"
                              "01/02/2026,Coffee,-3,,BOB\n"
                              "01/02/2026,Coffee,-3,123,\n",
                              {p});
    ASSERT_EQ(a.rows.size(), 8u);
    // Occurrences are counted separately for each card identifier. The masked number and the bare
    // 9876 share one, so they count 1 and 2. ANN and ann count together, though each row keeps its
    // own spelling. A holder takes precedence over a number, as the row with 4321 and ANN shows.
    // 123 has too few digits to name a card, so that row is the third without one.
    const struct {
        std::optional<std::string> card;
        std::int64_t occurrence;
    } kExpected[] = {{std::nullopt, 1},           {std::nullopt, 2},          {"Card ending 9876", 1},
                     {"Card ending 9876", 2},     {"Cardholder: ANN", 1},     {"Cardholder: ann", 2},
                     {"Cardholder: BOB", 1},      {std::nullopt, 3}};
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.rows[i].cardIdentifier(), kExpected[i].card);
        EXPECT_EQ(a.rows[i].occurrence(), kExpected[i].occurrence);
        // The fingerprint leaves the card out, so all eight are equal; identifier and occurrence
        // are needed to keep them apart.
        EXPECT_EQ(a.rows[i].fingerprint(), "2026-01-02|-300|COFFEE");
    }
    // The file name comes first, then the card column in order of appearance, without repeats.
    // 4321 is included even though its row is labelled by the cardholder.
    EXPECT_EQ(a.digitHints, (Texts{"1111", "9876", "4321"}));
}

TEST(ImportAnalyzerParse, TypeHint) {
    ImportProfile p = headerLayout();
    // PAYROLL in a description points to a checking account. This guess from the rows is made when
    // the layout doesn't name a type.
    EXPECT_EQ(analyzeText("Date,Description,Amount\n01/02/2026,ACME PAYROLL,1\n", p).typeHint, AccountType::checking);
    EXPECT_EQ(analyzeText("Date,Description,Amount\n01/02/2026,AUTOPAY PAYMENT,1\n01/03/2026,ATM CASH,1\n", p).typeHint,
              std::nullopt);
    // A type set by the layout beats the guess: the payroll row that gave checking above now gives
    // savings, and a file with no rows gives it too.
    p.accountType = AccountType::savings;
    EXPECT_EQ(analyzeText("Date,Description,Amount\n01/02/2026,ACME PAYROLL,1\n", p).typeHint, AccountType::savings);
    EXPECT_EQ(analyzeText("Date,Description,Amount\n", p).typeHint, AccountType::savings);
}

TEST(ImportAnalyzerParse, SkippedTitleLinesAreAccounted) {
    const auto a = analyzeText("Bank export\nAccount 1\nPeriod\n\nDate,Description,Amount\n01/02/2026,A,1\n\n,Total,1\n",
                               headerLayout());
    // The blank line above the header belongs to the skipped lines, together with the three title
    // lines. Only the blank line after the header is counted in blankLines, so no line is counted
    // twice.
    EXPECT_EQ(a.skippedLines, 4);
    EXPECT_EQ(a.headers, (Texts{"Date", "Description", "Amount"}));
    EXPECT_EQ(a.rows.size(), 1u);
    EXPECT_EQ(a.issues.size(), 1u);
    EXPECT_EQ(a.blankLines, 1);
    // Four skipped lines, the header, one row, one blank line and one issue add up to the eight
    // lines of the file.
    EXPECT_EQ(a.accountedLines(), 8);
}

TEST(ImportAnalyzerParse, UnclosedQuoteIsReportedNotLost) {
    const std::string kUnclosed = "A quote on this line is never closed, so the lines after it couldn't be read.";
    // The quote on line 3 is never closed: lines 4 to 6 vanish into its field.
    const std::string text =
        "Date,Description,Amount\n"
        "01/02/2026,A,1\n"
        "01/03/2026,\"B,2\n"
        "01/04/2026,C,3\n"
        "01/05/2026,D,4\n"
        "01/06/2026,E,5\n";
    const auto a = analyzeText(text, headerLayout());
    ASSERT_EQ(a.rows.size(), 1u);
    ASSERT_EQ(a.issues.size(), 1u);
    EXPECT_EQ(a.issues[0].line, 3);
    EXPECT_EQ(a.issues[0].reason, kUnclosed);
    // Counts the lines after the one with the quote. That line itself is already covered by its
    // issue.
    EXPECT_EQ(a.swallowedLines, 3);
    // Header, one row, the issue and the three swallowed lines: all six lines.
    EXPECT_EQ(a.accountedLines(), 6);

    // Open in the header row itself: the header is still found, and the loss shows.
    const auto header = analyzeText("Date,Description,Amount,\"Memo\n01/02/2026,A,1\n01/03/2026,B,2\n", headerLayout());
    EXPECT_TRUE(header.rows.empty());
    ASSERT_EQ(header.issues.size(), 1u);
    EXPECT_EQ(header.issues[0].line, 1);
    EXPECT_EQ(header.issues[0].reason, kUnclosed);
    // The header line carries the issue and must count once. With the two lines its open quote
    // took in, that makes three.
    EXPECT_EQ(header.accountedLines(), 3);

    // A quote left open on the last line swallows nothing and reads as usual.
    const auto last = analyzeText("Date,Description,Amount\n01/02/2026,A,1\n01/03/2026,\"B,2\n", headerLayout());
    // The open quote takes in the comma too, so the text is B,2 and no field is left for the
    // amount. With no further line lost, the missing amount is the more useful thing to report.
    EXPECT_EQ(last.issues.at(0).reason, "No amount in this row.");
    EXPECT_EQ(last.swallowedLines, 0);
}

// --- Whole files ----------------------------------------------------------------

TEST(ImportAnalyzerFiles, FileLevelProblems) {
    const auto empty = analyzeCSV("a.csv", "", ImportProfile::builtIns());
    EXPECT_EQ(empty.problem, "This file is empty.");
    EXPECT_EQ(empty.fileHash.size(), 64u);

    const auto unknown = analyzeCSV("a.csv", "\n\nfoo;bar\n1;2\n", ImportProfile::builtIns());
    EXPECT_EQ(unknown.problem,
              "Mossbridge doesn't recognize this layout yet. Choose which columns hold the date, description and amount.");
    EXPECT_EQ(unknown.headers, (Texts{"foo", "bar"}));
    // The unknown file still gets its delimiter detected, since the column names offered for
    // mapping can't be split without it. The two blank lines at the top don't reach the samples.
    EXPECT_EQ(unknown.delimiter, U';');
    EXPECT_EQ(unknown.sampleRecords.size(), 2u);
}

TEST(ImportAnalyzerFiles, BrokenInputNeverStops) {
    // Garbage of every kind ends in issues or a problem, never a crash.
    const std::string cases[] = {
        std::string("\xFF\xFE\x00\xD8\x00\xDC", 6),
        std::string("Date,Description,Amount\n\x00\x01\x02,\xC3,\n", 30),
        "Date;Description;Amount\n01/02/2026;A;1\n",
        "Date,Description,Amount\n01/02/2026,A,1\n01/02/2026,\"",
        "\"",
    };
    for (const std::string& bytes : cases) {
        // Goes through the helper, so on input that decodes, detection from text and from records
        // must agree on broken input as well.
        const auto a = analyzeCSV("a.csv", bytes, {headerLayout()});
        // Asks just that the analysis says something: a problem, a row, an issue or at least one
        // line accounted for.
        EXPECT_TRUE(a.problem || !a.rows.empty() || !a.issues.empty() || a.accountedLines() > 0);
    }
}

// Reading a whole file bounds every record as it goes: a line past 1 MB is an issue without being taken apart,
// a text past its bound is cut with a note, and the raw texts kept are cut too. The records of a file held whole
// are not bounded, so these go through the file entry.
TEST(ImportAnalyzerFiles, RowsAndTextsAreBoundedWhileReading) {
    const std::string header = "Date,Description,Amount\n";
    // Twice the size at which a row is given up, so the row is refused whatever its other fields
    // hold.
    const std::string giant(2'000'000, 'x');
    std::string accented;
    for (int i = 0; i < 5000; ++i) accented += "\xC3\xA9";  // 5,000 characters of two bytes each
    // Over the size limit and unclosed at once. The unclosed quote has to be the reason given,
    // because it also explains why the lines after it are gone.
    const std::string unclosed = "01/04/2026,\"" + std::string(3'000'000, 'q') + "\n";
    const struct {
        const char* name;
        std::string data;
        std::size_t rows;
        std::vector<std::string> issueReasons;
        // Lines of rows that were kept with a shortened text. A row given up for its size is an
        // issue and doesn't appear here.
        std::vector<std::int64_t> cutLines;
    } kCases[] = {
        {"a 2 MB description is an issue", header + "01/02/2026,\"" + giant + "\",1\n01/03/2026,TEA,-2\n", 1,
         {std::string(RowBounds::kRowTooLongReason)}, {}},
        {"a 2 MB unquoted line is an issue", header + "01/02/2026," + giant + ",1\n01/03/2026,TEA,-2\n", 1,
         {std::string(RowBounds::kRowTooLongReason)}, {}},
        {"a long description is cut", header + "01/02/2026," + std::string(10'000, 'd') + ",1\n", 1, {}, {2}},
        {"cut at a character, not a byte", header + "01/02/2026," + accented + ",1\n", 1, {}, {2}},
        {"a long date is quoted short", header + "01/03/2026,TEA,-2\n" + std::string(300'000, '1') + ",A,1\n", 1,
         {"The date \u201C" + std::string(80, '1') + "\u201D isn't a date Mossbridge can read."}, {}},
        {"an unclosed quote over 1 MB keeps its sentence", header + "01/03/2026,TEA,-2\n" + unclosed + "more\n", 1,
         {std::string(ImportAnalyzer::kUnclosedQuoteReason)}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const FileAnalysis a = ImportAnalyzer::analyze("export.csv", c.data, headerLayout(), false);
        EXPECT_FALSE(a.problem.has_value());
        EXPECT_EQ(a.rows.size(), c.rows);
        std::vector<std::string> reasons;
        for (const RowIssue& issue : a.issues) {
            reasons.push_back(issue.reason);
            // An issue quotes its row, so without this bound a refused 2 MB line would be held in
            // memory after all.
            EXPECT_LE(issue.rawText.size(), RowBounds::kMaxRawBytes);
        }
        EXPECT_EQ(reasons, c.issueReasons);
        EXPECT_EQ(a.cutTextLines, c.cutLines);
        for (const ParsedRowView row : a.rows) {
            // The limit is in characters but size counts bytes. The accented text needs two bytes
            // for each character, which is the widest in these cases, hence the factor of two.
            EXPECT_LE(row.description().str().size(), 2 * RowBounds::kMaxTextCharacters);
            EXPECT_LE(row.rawText().bytes().size(), RowBounds::kMaxRawBytes);
        }
        // What the rows hold never grows with the line that was too long.
        EXPECT_LT(a.rows.heldBytes(), 64u * 1024);
    }

    const FileAnalysis cut =
        ImportAnalyzer::analyze("export.csv", header + "01/02/2026," + accented + ",1\n", headerLayout(), false);
    ASSERT_EQ(cut.rows.size(), 1u);
    // 4,000 characters of two bytes are 8,000 bytes. Cutting at 4,000 bytes would have kept half
    // the permitted text.
    EXPECT_EQ(cut.rows[0].description(), accented.substr(0, 8000));
    EXPECT_EQ(cut.cutTextNote(),
              "A text on line 2 is longer than 4,000 characters, so only its first 4,000 are kept.");
}

TEST(ImportAnalyzerFiles, CutTextNoteNamesTheLines) {
    FileAnalysis a;
    EXPECT_EQ(a.cutTextNote(), std::nullopt);
    // The note depends on this list alone, so it can be tested without reading a file. Two lines
    // are joined by and.
    a.cutTextLines = {4, 9};
    EXPECT_EQ(a.cutTextNote(), "Texts on 2 rows are longer than 4,000 characters, so only their first 4,000 are kept "
                               "(lines 4 and 9).");
    // Seven lines are too many to name: the first five are listed and the other two are given as a
    // number.
    a.cutTextLines = {2, 3, 5, 7, 11, 13, 17};
    EXPECT_EQ(a.cutTextNote(), "Texts on 7 rows are longer than 4,000 characters, so only their first 4,000 are kept "
                               "(lines 2, 3, 5, 7, 11 and 2 more).");
}

// A Bank of America checking export opens its rows with the bank's own "Beginning balance as of" row: dated,
// no amount, a running balance. In that layout it is a summary line; elsewhere, or with an amount, it is not.
TEST(ImportAnalyzerParse, BankOfAmericaBeginningBalanceIsASummaryLine) {
    // Six records stand above the real header, counting the block's own header and the blank line
    // at its end. They are all skipped.
    const std::string summary = "Description,,Summary Amt.\n"
                                "Beginning balance as of 01/01/2026,,\"1,000.00\"\n"
                                "Total credits,,\"500.00\"\n"
                                "Total debits,,\"-200.00\"\n"
                                "Ending balance as of 01/31/2026,,\"1,300.00\"\n"
                                "\n";
    const std::string rows = "Date,Description,Amount,Running Bal.\n"
                             "01/01/2026,Beginning balance as of 01/01/2026,,\"1,000.00\"\n"
                             "01/02/2026,\"ACME PAYROLL DES:PAYROLL ID:XXXXX\",\"500.00\",\"1,500.00\"\n"
                             "01/03/2026,\"SAFEWAY #1234 SAN JOSE CA\",\"-200.00\",\"1,300.00\"\n";
    const struct {
        const char* name;
        std::string data;
        std::vector<ImportProfile> layouts;
        std::size_t rows;
        std::size_t issues;
        // The whole export expects 7: the six records above the header and the dated opening
        // balance below it. The rows alone expect 1, that same opening balance.
        std::int64_t summaryLines;
    } kCases[] = {
        {"the bank's export", summary + rows, ImportProfile::builtIns(), 2, 0, 7},
        {"the rows alone", rows, ImportProfile::builtIns(), 2, 0, 1},
        {"with an amount it is a row", "Date,Description,Amount,Running Bal.\n"
                                       "01/01/2026,Beginning balance as of 01/01/2026,5.00,\"1,000.00\"\n",
         ImportProfile::builtIns(), 1, 0, 0},
        {"another layout keeps its issue", "Date,Description,Amount\n"
                                           "01/01/2026,Beginning balance as of 01/01/2026,\n"
                                           "01/02/2026,TEA,-2.00\n",
         {headerLayout()}, 1, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const FileAnalysis a = ImportAnalyzer::analyze("stmt.csv", c.data, c.layouts, false);
        EXPECT_FALSE(a.problem.has_value()) << a.problem.value_or("");
        EXPECT_EQ(a.rows.size(), c.rows);
        EXPECT_EQ(a.issues.size(), c.issues);
        EXPECT_EQ(a.skippedLines, c.summaryLines);
        // None of these texts has a line break inside quotes, so a record is a line and the number
        // of records is the number of lines to account for. A summary row dropped without being
        // counted would fail here.
        EXPECT_EQ(a.accountedLines(), static_cast<std::int64_t>(CSVReader::parse(c.data, U',').size()));
    }
}

// --- Golden files ---------------------------------------------------------------
//
// Each folder under Data/Import holds case.json: the input (a file of the
// folder, or one of the shared real bank exports), the layouts to try (the
// built-in ones unless told), and the expected analysis. Rows list every
// field but the raw text; absent optional fields must be absent.

nlohmann::ordered_json describe(const FileAnalysis& a) {
    // An ordered object keeps the keys as they are inserted, so a dump reads in the order used
    // below. Top-level values that are missing are written as null, so a case can state that there
    // is none.
    nlohmann::ordered_json j;
    j["layout"] = a.profile ? nlohmann::ordered_json(a.profile->id) : nullptr;
    std::string delimiter;
    // The cast to one byte suits delimiters in ASCII, such as a comma, semicolon or tab.
    delimiter.push_back(static_cast<char>(a.delimiter));
    j["delimiter"] = delimiter;
    j["problem"] = a.problem ? nlohmann::ordered_json(*a.problem) : nullptr;
    j["headers"] = a.headers;
    j["skippedLines"] = a.skippedLines;
    j["blankLines"] = a.blankLines;
    j["swallowedLines"] = a.swallowedLines;
    j["accountedLines"] = a.accountedLines();
    j["dateLayout"] = a.dateLayout ? nlohmann::ordered_json(std::string(rawValue(*a.dateLayout))) : nullptr;
    j["typeHint"] = a.typeHint ? nlohmann::ordered_json(std::string(rawValue(*a.typeHint))) : nullptr;
    j["currencyHint"] = a.currencyHint ? nlohmann::ordered_json(*a.currencyHint) : nullptr;
    j["digitHints"] = a.digitHints;
    // Set to an array at once, so that a file without rows gives an empty list and not null.
    j["rows"] = nlohmann::ordered_json::array();
    for (const ParsedRowView view : a.rows) {
        const ParsedRow r = view.value();
        nlohmann::ordered_json row;
        row["line"] = r.line;
        row["date"] = r.date.iso();
        // Inside a row an absent value leaves its key out altogether. An expected row that lists
        // the key, or lacks one that was written, therefore differs.
        if (r.postedDate) row["postedDate"] = r.postedDate->iso();
        row["amount"] = r.amount;
        row["description"] = r.description;
        if (r.bankMerchant) row["bankMerchant"] = *r.bankMerchant;
        if (r.bankCategory) row["bankCategory"] = *r.bankCategory;
        row["status"] = std::string(rawValue(r.status));
        if (r.checkNumber) row["checkNumber"] = *r.checkNumber;
        row["fingerprint"] = r.fingerprint();
        row["occurrence"] = r.occurrence;
        if (r.cardIdentifier) row["cardIdentifier"] = *r.cardIdentifier;
        if (r.externalID) row["externalID"] = *r.externalID;
        j["rows"].push_back(row);
    }
    j["issues"] = nlohmann::ordered_json::array();
    // The raw text of an issue is left out here as well, so line and reason are what a case
    // compares.
    for (const RowIssue& i : a.issues) j["issues"].push_back({{"line", i.line}, {"reason", i.reason}});
    return j;
}

using mossbridge::testing::readFile;

TEST(ImportAnalyzerGolden, Cases) {
    const std::filesystem::path root = std::filesystem::path(MOSSBRIDGE_TEST_DATA_DIR) / "Import";
    const std::optional<std::filesystem::path> shared = testing::bankFilesFolder();
    // Counts cases that need the shared bank files when that folder isn't there. They are reported
    // at the end, so the skip is visible.
    std::size_t skipped = 0;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory()) folders.push_back(entry.path());
    }
    // A directory is listed in no particular order. Sorting makes the cases run, and fail, in the
    // same order on every machine.
    std::sort(folders.begin(), folders.end());
    // With no folders the loop would have nothing to check and the test would pass, for instance
    // when the data path is wrong.
    ASSERT_FALSE(folders.empty());
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        const auto caseFile = nlohmann::ordered_json::parse(readFile(folder / "case.json"));
        std::filesystem::path input;
        if (caseFile.contains("fixture")) {
            if (!shared) {
                ++skipped;
                continue;
            }
            input = *shared / caseFile["fixture"].get<std::string>();
        } else {
            input = folder / caseFile["input"].get<std::string>();
        }
        ASSERT_TRUE(std::filesystem::exists(input)) << input;
        // A case can set a file name other than that of its input, which matters because the name
        // feeds both the digit hints and the layouts that ask for a certain name.
        const std::string fileName = caseFile.value("fileName", input.filename().string());
        // A copy, because the case's own layouts are added to it. They come after the built-in
        // ones and don't replace them, so on a tie a built-in layout is chosen first.
        std::vector<ImportProfile> profiles = ImportProfile::builtIns();
        if (caseFile.contains("layouts")) {
            for (const auto& layout : caseFile["layouts"]) profiles.push_back(fromJSON<ImportProfile>(layout));
        }
        const FileAnalysis analysis = analyzeCSV(fileName, readFile(input), profiles, caseFile.value("flipSigns", false));
        const auto actual = describe(analysis);
        // To review a new case, run with MOSSBRIDGE_GOLDEN_OUT set to a folder:
        // the analysis of each case is written there as <case>.json.
        if (const char* out = std::getenv("MOSSBRIDGE_GOLDEN_OUT")) {
            // Written before the expectation is looked at, so a new case without one still
            // produces its file. The folder must exist, since opening a stream doesn't create it.
            std::ofstream(std::filesystem::path(out) / (folder.filename().string() + ".json")) << actual.dump(2);
        }
        if (!caseFile.contains("expected")) {
            // A case with nothing to compare fails instead of passing unnoticed, and the message
            // holds the analysis that can be used as its expectation.
            ADD_FAILURE() << "no expectation yet; the analysis reads:\n" << actual.dump(2);
            continue;
        }
        const auto& expected = caseFile["expected"];
        // Goes through the expected keys, so a key that the case leaves out isn't checked. A key
        // must be one that describe writes, because reading a constant JSON object by key requires
        // the key to exist.
        for (const auto& [key, value] : expected.items()) {
            // Rows are compared as one list. Ordered objects are equal only if their keys also
            // come in the same order, so an expected row must follow the order used in describe.
            EXPECT_EQ(actual[key], value) << key << " differs; actual:\n" << actual[key].dump(2);
        }
    }
    // Comes after the loop, so the cases with their own input have been checked before the test is
    // marked as skipped.
    if (skipped > 0) GTEST_SKIP() << skipped << " cases skipped: " << testing::kNoBankFiles;
}

}  // namespace
}  // namespace mossbridge
