/*
 * Checks OFX reading at three levels: the tag scanner against equivalent ICU regular expressions,
 * the analyzer against statements assembled in code, and the analyzer against bank files with
 * stored summaries. The builders nest: a transaction goes into a bank or card statement, and read
 * hands the result to OFXImport::analyze. Tests then look at the two places a transaction can end
 * up, rows or issues, and at the statement-wide problem and hints. For the bank files, summary
 * turns the same analysis into text that is compared as a whole.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/OFXImport.h"
#include "Import/OFXTags.h"
#include "BankFiles.h"
#include "StoreTestSupport.h"

using namespace mossbridge;

namespace {

// ---------------------------------------------------------------------------------------------------------
// The tag reader against the backtracking patterns it stands in for.

std::vector<std::string> regexGroups(const std::string& pattern, const std::string& text, bool firstOnly) {
    UErrorCode status = U_ZERO_ERROR;
    // Tag names match in any case, and DOTALL lets the lazy content group run across line breaks,
    // which element contents usually contain.
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL, status));
    EXPECT_TRUE(U_SUCCESS(status)) << pattern;
    const auto input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    std::vector<std::string> result;
    while (matcher->find(status)) {
        std::string group;
        // The block and value patterns capture the content in group 1. The counting pattern has
        // just a non-capturing group, so its whole match is taken instead.
        matcher->group(matcher->groupCount() >= 1 ? 1 : 0, status).toUTF8String(group);
        result.push_back(group);
        if (firstOnly) break;
    }
    return result;
}

// Copies the views into strings so that they have the same type as the regex results and can be
// compared in one step.
std::vector<std::string> strings(const std::vector<std::string_view>& views) { return {views.begin(), views.end()}; }

// The regular expressions define the expected result, including for broken markup. In the
// swallowed case the lazy match runs from the first opening tag to the first closing tag, giving
// the single block "<NAME>A<STMTTRN><NAME>B"; the last element has no closing tag and gives no
// block.
TEST(OFXTagsTest, AgreesWithTheBacktrackingPatterns) {
    const struct {
        const char* name;
        const char* text;
    } kCases[] = {
        {"sgml values", "<STMTTRN><NAME>A\n<MEMO>B</STMTTRN><STMTTRN><NAME>C\n</STMTTRN>"},
        {"xml with closing tags", "<stmttrn><name>A</name></stmttrn>\n<STMTTRN ><NAME>B</NAME></STMTTRN  >"},
        {"attributes and mixed case", "<StmtTrn id=\"1\"\n kind=x><NaMe a=b>Zed</name></STMTTRN\n>"},
        {"missing closing tag is swallowed", "<STMTTRN><NAME>A<STMTTRN><NAME>B</STMTTRN><STMTTRN><NAME>C"},
        {"no closing at all", "<STMTTRN><NAME>A<STMTTRN><NAME>B"},
        {"look-alike tags", "<STMTTRNRS><STMTTRNX>x</STMTTRNX><STMTTRN>y</STMTTRNRS></STMTTRN>"},
        {"unclosed attribute bracket", "<STMTTRN a <NAME>q</STMTTRN> <STMTTRN>r</STMTTRN>"},
        {"closing tag with space before name is no closing tag", "<STMTTRN>a</ STMTTRN><STMTTRN>b</STMTTRN>"},
        {"empty element", "<STMTTRN></STMTTRN><NAME></NAME><NAME>x"},
        {"carriage returns end values", "<NAME>  Coffee  \r\n<MEMO>m<NAME>later"},
        {"non-ascii content", "<STMTTRN><NAME>Caf\xC3\xA9 \xE2\x80\xA2 Z\xC3\xBCrich</STMTTRN>"},
        {"unicode space after the name", "<STMTTRN\xE2\x80\x83x=1>in</STMTTRN>"},
        {"vertical tab and form feed before a closing bracket", "<STMTTRN>a</STMTTRN\f\v><STMTTRN\v>b</STMTTRN>"},
        {"next line (U+0085) after the name", "<STMTTRN\xC2\x85x>c</STMTTRN\xC2\x85>"},
        {"nested same tag", "<STMTTRN>a<STMTTRN>b</STMTTRN>c</STMTTRN>"},
        {"value at end of text", "<NAME>tail"},
        {"tag at end of text", "x <STMTTRN"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const std::string tag : {"STMTTRN", "NAME", "MEMO"}) {
            SCOPED_TRACE(tag);
            // After the tag name the pattern accepts a closing bracket, or white space and then
            // anything up to the next bracket. STMTTRNRS therefore does not match STMTTRN, while
            // "<STMTTRN a <NAME>" is one opening tag whose content starts at "q".
            EXPECT_EQ(strings(OFXTags::blocks(tag, c.text)),
                      regexGroups("<" + tag + "(?:\\s[^>]*)?>(.*?)</" + tag + "\\s*>", c.text, false));
            // A value needs no closing tag: it ends at the next "<", carriage return or line feed.
            // Blanks around it stay, so "  Coffee  " is expected untrimmed here.
            const auto expectedValue = regexGroups("<" + tag + "(?:\\s[^>]*)?>([^<\\r\\n]*)", c.text, true);
            const auto value = OFXTags::rawValue(tag, c.text);
            if (expectedValue.empty()) {
                EXPECT_FALSE(value.has_value());
            } else {
                // An assertion that stops the test, because the next line dereferences the
                // optional.
                ASSERT_TRUE(value.has_value());
                EXPECT_EQ(std::string(*value), expectedValue.front());
            }
            // Openings are counted whether or not they are closed. The nested case has two
            // openings but one block, "a<STMTTRN>b", so comparing the two numbers reveals unclosed
            // elements.
            EXPECT_EQ(OFXTags::countOpenings(tag, c.text), regexGroups("<" + tag + "(?:\\s[^>]*)?>", c.text, false).size());
        }
    }
}

TEST(OFXTagsTest, UnclosedElementsCostLinearTime) {
    // A backtracking engine scans to the end of the text once per unclosed opening tag here: 10^5 tags over
    // a 2 MB text would be 10^11 steps. The test's time limit turns a regression into a failure.
    std::string text = "<OFX><STMTRS><CURDEF>USD";
    // The first bracket has no ">" of its own, so the opening tag extends through the second
    // "<STMTTRN" to its ">". Each repeat thus counts as one opening, not two, which gives the
    // 100'000 expected below.
    for (int i = 0; i < 100'000; ++i) text += "<STMTTRN a <STMTTRN><NAME>x ";
    EXPECT_TRUE(OFXTags::blocks("STMTTRN", text).empty());
    EXPECT_EQ(OFXTags::countOpenings("STMTTRN", text), 100'000u);
    // STMTRS is opened once and not closed, and MEMO does not occur at all, so these two calls
    // cover the remaining ways of finding nothing in a long text.
    EXPECT_TRUE(OFXTags::blocks("STMTRS", text).empty());
    EXPECT_FALSE(OFXTags::rawValue("MEMO", text).has_value());
}

// ---------------------------------------------------------------------------------------------------------
// Recognition.

TEST(OFXImportTest, RecognizesStatementsByExtensionOrTag) {
    // Either sign is enough: the extension decides even for an empty text, and the tag decides
    // whatever the extension. The tag name must be followed by ">" or white space, which rules out
    // OFXDATA, OFXHEADER and a text that ends in "<OFX". The extension must belong to the file
    // itself, not to a folder, and a file called just ".ofx" has none.
    const struct {
        const char* name;
        const char* fileName;
        const char* text;
        bool expected;
    } kCases[] = {
        {"upper-case qfx extension without any tag", "June.QFX", "Date,Amount\n", true},
        {"ofx extension", "statement.ofx", "", true},
        {"lower-case tag in a txt file", "export.txt", "header\n<ofx>\n", true},
        {"tag followed by a space", "export.csv", "x <OFX version=2>", true},
        {"tag followed by a line break", "export.csv", "<OFX\n>", true},
        {"only OFXDATA", "export.txt", "<OFXDATA>1</OFXDATA>", false},
        {"only OFXHEADER", "export.csv", "<OFXHEADER:100", false},
        {"plain CSV", "checking.csv", "Date,Description,Amount\n", false},
        {"extension in a folder name only", "ofx.d/data.csv", "", false},
        {"hidden file named .ofx", ".ofx", "", false},
        {"tag at the very end", "x.csv", "<OFX", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OFXImport::recognizes(c.fileName, c.text), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Statements built in the tests.

std::string transaction(const std::string& inner) { return "<STMTTRN>\n" + inner + "</STMTTRN>\n"; }

std::string sgmlTransaction(const char* posted, const char* amount, const char* name, const char* id = nullptr) {
    std::string inner = "<TRNTYPE>DEBIT\n<DTPOSTED>" + std::string(posted) + "\n<TRNAMT>" + amount + "\n";
    if (id) inner += "<FITID>" + std::string(id) + "\n";
    inner += "<NAME>" + std::string(name) + "\n";
    return transaction(inner);
}

// A caller that passes its own head replaces the whole default, so the account number and account
// type disappear too unless the new head repeats them. The head goes in before the transaction
// list, unchecked, which lets tests leave out or damage single values.
std::string bankStatement(const std::string& transactions, const std::string& head = "<CURDEF>USD\n"
                                                                                     "<BANKACCTFROM><ACCTID>000123456789\n"
                                                                                     "<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n") {
    return "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS>\n<STMTRS>\n" + head +
           "<BANKTRANLIST>\n" + transactions + "</BANKTRANLIST>\n</STMTRS>\n</STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
}

// Written without line breaks and with a lower-case currency, so each value ends at the next tag
// and the currency has to be put in upper case. An empty acctID leaves the ACCTID tag in place
// with no value.
std::string cardStatement(const std::string& transactions, const std::string& acctID = "4111-XXXX-XXXX-4321") {
    return "<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>usd<CCACCTFROM><ACCTID>" + acctID +
           "</CCACCTFROM><BANKTRANLIST>" + transactions + "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS>"
           "</CREDITCARDMSGSRSV1></OFX>";
}

// The text is passed twice, once as the file's bytes, which are hashed, and once as the decoded
// text, which is parsed. The test over the bank files passes two separate strings.
FileAnalysis read(const std::string& text, bool flipSigns = false, const std::string& fileName = "s.ofx") {
    return OFXImport::analyze(fileName, text, text, flipSigns);
}

TEST(OFXImportTest, ReadsABankStatement) {
    // The first transaction has a time and zone and one value per line. The second has its values
    // back to back, a grouped amount, a check number and a memo.
    const auto text = bankStatement(sgmlTransaction("20260305120000.000[-5:EST]", "-42.10", "COFFEE SHOP", "A1") +
                                    transaction("<DTPOSTED>20260306<TRNAMT>1,500.00<FITID>A2<CHECKNUM>1042"
                                                "<NAME>PAYROLL<MEMO>ACME INC\n"));
    const auto analysis = read(text);
    EXPECT_FALSE(analysis.problem.has_value());
    // The hash is taken over the bytes as given, before any parsing.
    EXPECT_EQ(analysis.fileHash, ImportAnalyzer::sha256(text));
    EXPECT_EQ(analysis.fileName, "s.ofx");
    EXPECT_EQ(analysis.currencyHint, "USD");
    EXPECT_EQ(analysis.typeHint, AccountType::checking);
    // The hint keeps the last four digits of the account number: 000123456789 gives 6789.
    EXPECT_EQ(analysis.digitHints, std::vector<std::string>{"6789"});
    EXPECT_EQ(analysis.dateLayout, DateLayout::yearMonthDay);
    // An OFX statement has no header line or columns. The profile checked below names tags where a
    // CSV layout would name columns.
    EXPECT_TRUE(analysis.headers.empty());
    EXPECT_TRUE(analysis.sampleRecords.empty());
    ASSERT_TRUE(analysis.profile.has_value());
    EXPECT_EQ(analysis.profile->id, "ofx-bank");
    EXPECT_EQ(analysis.profile->name, "OFX/QFX checking");
    EXPECT_EQ(analysis.profile->accountType, AccountType::checking);
    EXPECT_FALSE(analysis.profile->hasHeader);
    EXPECT_EQ(analysis.profile->dateColumn, "DTPOSTED");
    EXPECT_EQ(analysis.profile->descriptionColumn, "NAME");
    EXPECT_EQ(analysis.profile->amountColumn, "TRNAMT");
    EXPECT_TRUE(analysis.profile->isBuiltIn);
    // The currency found in the statement is reported as a hint on the analysis and is not written
    // into the profile.
    EXPECT_FALSE(analysis.profile->currency.has_value());
    EXPECT_FALSE(analysis.profile->fileNameHints.has_value());
    // The rows are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(analysis.rows.size(), 2u);
    EXPECT_TRUE(analysis.issues.empty());

    const ParsedRow first = analysis.rows[0].value();
    // The line is the position of the transaction in the statement, counted from 1, not a line of
    // text.
    EXPECT_EQ(first.line, 1);
    // The first eight digits give the date. The time and the zone "[-5:EST]" do not move it to
    // another day.
    EXPECT_EQ(first.date, (LocalDate{2026, 3, 5}));
    EXPECT_EQ(first.postedDate, (LocalDate{2026, 3, 5}));
    // Amounts are whole hundredths, so -42.10 becomes -4210.
    EXPECT_EQ(first.amount, -4210);
    EXPECT_EQ(first.description, "COFFEE SHOP");
    // The fingerprint joins the ISO date, the amount in hundredths and the description.
    EXPECT_EQ(first.fingerprint(), "2026-03-05|-4210|COFFEE SHOP");
    EXPECT_EQ(first.occurrence, 1);
    EXPECT_EQ(first.externalID, "A1");
    EXPECT_FALSE(first.checkNumber.has_value());
    EXPECT_EQ(first.status, TransactionStatus::posted);
    EXPECT_FALSE(first.cardIdentifier.has_value());
    EXPECT_FALSE(first.bankMerchant.has_value());
    // The raw text is everything between the opening and closing tags, unchanged, so it begins
    // with the line break that the builder adds.
    EXPECT_EQ(first.rawText, "\n<TRNTYPE>DEBIT\n<DTPOSTED>20260305120000.000[-5:EST]\n<TRNAMT>-42.10\n<FITID>A1\n"
                             "<NAME>COFFEE SHOP\n");

    const ParsedRow second = analysis.rows[1].value();
    EXPECT_EQ(second.line, 2);
    // The comma in 1,500.00 is followed by a decimal point later on, so it is read as grouping and
    // the result is 150000. A comma that stands in for the point is covered by the amount cases
    // further down.
    EXPECT_EQ(second.amount, 150000);
    // Name and memo are joined with a middle dot between spaces.
    EXPECT_EQ(second.description, "PAYROLL \u00B7 ACME INC");
    EXPECT_EQ(second.checkNumber, "1042");
}

TEST(OFXImportTest, SGMLAndXMLFormsGiveTheSameRows) {
    const std::string sgml = bankStatement(sgmlTransaction("20260105", "-12.00", "AT&amp;T", "X1") +
                                           sgmlTransaction("20260107", "3.50", "REFUND", "X2"));
    // The second XML transaction uses lower-case tags and an attribute, so the comparison also
    // covers those variations.
    const std::string xml = "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX><BANKMSGSRSV1><STMTTRNRS>"
                            "<STMTRS><CURDEF>USD</CURDEF><BANKACCTFROM><ACCTID>000123456789</ACCTID>"
                            "<ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM><BANKTRANLIST>"
                            "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20260105</DTPOSTED><TRNAMT>-12.00</TRNAMT>"
                            "<FITID>X1</FITID><NAME>AT&amp;T</NAME></STMTTRN>"
                            "<stmttrn type=\"x\"><dtposted>20260107</dtposted><trnamt>3.50</trnamt>"
                            "<fitid>X2</fitid><name>REFUND</name></stmttrn>"
                            "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
    const auto a = read(sgml);
    const auto b = read(xml);
    ASSERT_EQ(a.rows.size(), 2u);
    ASSERT_EQ(b.rows.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto left = a.rows[i].value();
        auto right = b.rows[i].value();
        // The raw text holds the markup itself and must differ between the two forms. It is
        // cleared on both sides so that the remaining fields can be compared as a whole.
        left.rawText.clear();
        right.rawText.clear();
        EXPECT_EQ(left, right);
    }
    // Comparing the two rows shows just that they agree; this pins the decoded value, so that both
    // forms leaving "&amp;" as it is would fail.
    EXPECT_EQ(a.rows[0].description(), "AT&T");
    EXPECT_EQ(a.currencyHint, b.currencyHint);
    EXPECT_EQ(a.digitHints, b.digitHints);
    EXPECT_EQ(a.profile, b.profile);
    EXPECT_FALSE(b.problem.has_value());
}

TEST(OFXImportTest, StatementProblems) {
    const std::string oneTransaction = sgmlTransaction("20260105", "-1.00", "X");
    // Each text must be refused as a whole. The document type check ignores case and covers the
    // text outside the statement, as the entity declaration after the closing tag shows. Exactly
    // one complete bank or card statement is required: two, none, an unclosed one or an investment
    // statement give the same problem. A currency that is present must be three letters, and a
    // CDATA section around it does not exempt it.
    const struct {
        const char* name;
        std::string text;
        std::string_view problem;
    } kCases[] = {
        {"doctype in any case", "<!doctype ofx>" + bankStatement(oneTransaction), OFXImport::kDocumentTypeProblem},
        {"entity declaration", bankStatement(oneTransaction) + "<!EnTiTy x \"y\">", OFXImport::kDocumentTypeProblem},
        {"no statement", "<OFX><SIGNONMSGSRSV1></SIGNONMSGSRSV1></OFX>", OFXImport::kStatementCountProblem},
        {"two bank statements", bankStatement(oneTransaction) + bankStatement(oneTransaction),
         OFXImport::kStatementCountProblem},
        {"a bank and a card statement", bankStatement(oneTransaction) + cardStatement(oneTransaction),
         OFXImport::kStatementCountProblem},
        {"investment statement only",
         "<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><CURDEF>USD</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1></OFX>",
         OFXImport::kStatementCountProblem},
        {"statement without closing tag", "<OFX><STMTRS><CURDEF>USD\n" + oneTransaction, OFXImport::kStatementCountProblem},
        {"two-letter currency", bankStatement(oneTransaction, "<CURDEF>US\n"), OFXImport::kCurrencyProblem},
        {"currency with a symbol", bankStatement(oneTransaction, "<CURDEF>US$\n"), OFXImport::kCurrencyProblem},
        {"non-letter currency", bankStatement(oneTransaction, "<CURDEF>U5D\n"), OFXImport::kCurrencyProblem},
        {"currency in a CDATA section is checked too", bankStatement(oneTransaction, "<CURDEF><![CDATA[US$]]>\n"),
         OFXImport::kCurrencyProblem},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto analysis = read(c.text);
        EXPECT_EQ(analysis.problem, std::string(c.problem));
        // None of these problems leaves partial results behind, unlike the incomplete transaction
        // problem tested later, which keeps its rows and profile.
        EXPECT_FALSE(analysis.profile.has_value());
        EXPECT_FALSE(analysis.currencyHint.has_value());
        EXPECT_FALSE(analysis.typeHint.has_value());
        EXPECT_TRUE(analysis.digitHints.empty());
        EXPECT_TRUE(analysis.rows.empty());
        EXPECT_TRUE(analysis.issues.empty());
        // A SHA-256 hash written in hexadecimal has 64 characters. It is filled in even when the
        // statement is refused.
        EXPECT_EQ(analysis.fileHash.size(), 64u);
    }
}

// A statement that leaves its currency out (or empty) is read like a CSV file: the account it goes to gives the
// currency.
TEST(OFXImportTest, StatementWithoutCurrencyIsReadWithoutAHint) {
    const std::string tx = sgmlTransaction("20260105", "-1.00", "X");
    // An empty, blank or absent CURDEF means that no currency was given, which is not an error; a
    // malformed one such as "US" is. The account number stays in each head so that the other hints
    // can still be checked.
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"empty currency", bankStatement(tx, "<CURDEF></CURDEF>\n<ACCTID>000123456789\n")},
        {"blank currency", bankStatement(tx, "<CURDEF>   \n<ACCTID>000123456789\n")},
        {"missing currency", bankStatement(tx, "<ACCTTYPE>CHECKING\n<ACCTID>000123456789\n")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto analysis = read(c.text);
        EXPECT_FALSE(analysis.problem.has_value());
        EXPECT_FALSE(analysis.currencyHint.has_value());
        ASSERT_TRUE(analysis.profile.has_value());
        EXPECT_EQ(analysis.profile->id, "ofx-bank");
        EXPECT_EQ(analysis.digitHints, std::vector<std::string>{"6789"});
        ASSERT_EQ(analysis.rows.size(), 1u);
        // The amount is scaled to hundredths even though the currency is unknown.
        EXPECT_EQ(analysis.rows[0].amount(), -100);
    }
}

TEST(OFXImportTest, KindOfAccountCurrencyAndDigits) {
    const std::string tx = sgmlTransaction("20260105", "-1.00", "X");
    // The digits are taken after dropping everything else: 12-34-56 becomes 123456 and then 3456,
    // while 123 has fewer than four digits and gives no hint. A money market account or a missing
    // account type falls back to checking. The profile id tells bank from card, and the profile
    // name carries the account type.
    const struct {
        const char* name;
        std::string text;
        AccountType type;
        const char* profileID;
        const char* profileName;
        const char* currency;
        std::vector<std::string> digits;
    } kCases[] = {
        {"savings in lower case", bankStatement(tx, "<CURDEF>eur<ACCTID>12-34-56<ACCTTYPE>savings\n"),
         AccountType::savings, "ofx-bank", "OFX/QFX savings", "EUR", {"3456"}},
        {"money market reads as checking", bankStatement(tx, "<CURDEF>USD<ACCTID>123<ACCTTYPE>MONEYMRKT\n"),
         AccountType::checking, "ofx-bank", "OFX/QFX checking", "USD", {}},
        {"no account type", bankStatement(tx, "<CURDEF>CAD\n<ACCTID>XXXX-XXXX-1234\n"), AccountType::checking,
         "ofx-bank", "OFX/QFX checking", "CAD", {"1234"}},
        {"credit card", cardStatement(tx), AccountType::creditCard, "ofx-card", "OFX/QFX credit card", "USD",
         {"4321"}},
        {"card without account number", cardStatement(tx, ""), AccountType::creditCard, "ofx-card",
         "OFX/QFX credit card", "USD", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto analysis = read(c.text);
        EXPECT_FALSE(analysis.problem.has_value());
        EXPECT_EQ(analysis.typeHint, c.type);
        ASSERT_TRUE(analysis.profile.has_value());
        EXPECT_EQ(analysis.profile->id, c.profileID);
        EXPECT_EQ(analysis.profile->name, c.profileName);
        EXPECT_EQ(analysis.profile->accountType, c.type);
        // Lower-case codes come back in upper case: "eur" as EUR and the card builder's "usd" as
        // USD.
        EXPECT_EQ(analysis.currencyHint, c.currency);
        EXPECT_EQ(analysis.digitHints, c.digits);
        EXPECT_EQ(analysis.rows.size(), 1u);
    }
}

TEST(OFXImportTest, TransactionIssuesAndDescriptions) {
    // Each case is the inside of one transaction, which must become either one row or one issue.
    // The checks run in the order date, amount, description, and the first failure is the one
    // reported: with the date missing and the amount "x", the issue is about the date.
    const struct {
        const char* name;
        // A date needs eight digits that form a real day, so 20260230 and the seven-digit 2026030
        // both fail. Whatever follows the eight digits of a valid date, such as a time and zone,
        // is ignored.
        std::string inner;
        std::string_view issue;  // empty: a row
        // Entities are decoded with "&amp;" last, so "&amp;lt;" ends as "&lt;"; decoding it first
        // would go on to produce "<". Inside a CDATA section nothing is decoded and "C&amp;D"
        // stays. A line break in such a section becomes one space, and blanks at the ends are
        // trimmed. A memo identical to the name is dropped, but one that differs in case is kept.
        const char* description;
        // Decimals past the second must be zeros: -30.000 gives -3000, while 1.005 is refused, not
        // rounded. A lone comma can be the decimal sign, so -11,76 gives -1176 and +7,5000 gives
        // 750. Mixed separators that fit no single reading are refused.
        std::int64_t amount;
    } kCases[] = {
        {"time and zone ignored", "<DTPOSTED>20260305235959.000[+12:NZST]<TRNAMT>-1<NAME>A\n", "", "A", -100},
        {"iso date is no OFX date", "<DTPOSTED>2026-03-05<TRNAMT>-1<NAME>A\n", OFXImport::kPostingDateIssue, "", 0},
        {"day that does not exist", "<DTPOSTED>20260230<TRNAMT>-1<NAME>A\n", OFXImport::kPostingDateIssue, "", 0},
        {"short date", "<DTPOSTED>2026030<TRNAMT>-1<NAME>A\n", OFXImport::kPostingDateIssue, "", 0},
        {"empty date", "<DTPOSTED></DTPOSTED><TRNAMT>-1<NAME>A\n", OFXImport::kPostingDateIssue, "", 0},
        {"missing date before bad amount", "<TRNAMT>x<NAME>A\n", OFXImport::kPostingDateIssue, "", 0},
        {"three decimals", "<DTPOSTED>20260305<TRNAMT>12.345<NAME>A\n", OFXImport::kAmountIssue, "", 0},
        {"missing amount", "<DTPOSTED>20260305<NAME>A\n", OFXImport::kAmountIssue, "", 0},
        {"no name or memo", "<DTPOSTED>20260305<TRNAMT>1<NAME>  <MEMO></MEMO>\n", OFXImport::kDescriptionIssue, "", 0},
        {"memo equal to name dropped", "<DTPOSTED>20260305<TRNAMT>1<NAME>COFFEE SHOP<MEMO>COFFEE SHOP\n", "",
         "COFFEE SHOP", 100},
        {"memo joined", "<DTPOSTED>20260305<TRNAMT>1<NAME>COFFEE SHOP<MEMO>STORE 12\n", "",
         "COFFEE SHOP \u00B7 STORE 12", 100},
        {"memo only", "<DTPOSTED>20260305<TRNAMT>1<MEMO>  CXE 26 SAQUE \n", "", "CXE 26 SAQUE", 100},
        {"memo differing only in case kept", "<DTPOSTED>20260305<TRNAMT>1<NAME>Shop<MEMO>SHOP\n", "",
         "Shop \u00B7 SHOP", 100},
        {"entities decoded once, amp last", "<DTPOSTED>20260305<TRNAMT>1<NAME>&lt;A&gt; &quot;B&quot; &apos;C&amp;lt;\n",
         "", "<A> \"B\" 'C&lt;", 100},
        {"other entities untouched", "<DTPOSTED>20260305<TRNAMT>1<NAME>&#60;x&AMP;\n", "", "&#60;x&AMP;", 100},
        {"value ends at the next tag", "<DTPOSTED>20260305<TRNAMT>-0.5<NAME>Z<EXTD>more\n", "", "Z", -50},
        {"name in a CDATA section", "<DTPOSTED>20260305<TRNAMT>-1<NAME><![CDATA[Caf\u00E9 Roma]]>\n", "",
         "Caf\u00E9 Roma", -100},
        {"xml name in a CDATA section", "<DTPOSTED>20260305</DTPOSTED><TRNAMT>-1</TRNAMT>"
                                        "<NAME> <![CDATA[ A<B & C&amp;D ]]></NAME>\n",
         "", "A<B & C&amp;D", -100},
        {"CDATA section spans lines", "<DTPOSTED>20260305<TRNAMT>-1<NAME><![CDATA[Line one\r\nline two]]>\n", "",
         "Line one line two", -100},
        {"text and CDATA sections joined", "<DTPOSTED>20260305<TRNAMT>-1<NAME>AT&amp;T <![CDATA[& Co]]>\n", "",
         "AT&T & Co", -100},
        {"unclosed CDATA section reads as nothing", "<DTPOSTED>20260305<TRNAMT>-1<NAME><![CDATA[Caf\u00E9\n",
         OFXImport::kDescriptionIssue, "", 0},
        {"trailing zero decimals", "<DTPOSTED>20260305<TRNAMT>-30.000<NAME>A\n", "", "A", -3000},
        {"four decimals, whole cents", "<DTPOSTED>20260305<TRNAMT>12.5000<NAME>A\n", "", "A", 1250},
        {"decimal comma", "<DTPOSTED>20260305<TRNAMT>-11,76<NAME>A\n", "", "A", -1176},
        {"decimal comma with zeros past the cents", "<DTPOSTED>20260305<TRNAMT>+7,5000<NAME>A\n", "", "A", 750},
        {"amount finer than cents", "<DTPOSTED>20260305<TRNAMT>1.005<NAME>A\n", OFXImport::kAmountIssue, "", 0},
        {"ambiguous separators", "<DTPOSTED>20260305<TRNAMT>1,234.5,6<NAME>A\n", OFXImport::kAmountIssue, "", 0},
        {"two decimal points", "<DTPOSTED>20260305<TRNAMT>1.2.30<NAME>A\n", OFXImport::kAmountIssue, "", 0},
        {"separator alone", "<DTPOSTED>20260305<TRNAMT>-,<NAME>A\n", OFXImport::kAmountIssue, "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto analysis = read(bankStatement(transaction(c.inner)));
        EXPECT_FALSE(analysis.problem.has_value());
        // Description and amount in the table apply to cases that give a row; for an issue they
        // are placeholders and are not compared.
        if (c.issue.empty()) {
            ASSERT_EQ(analysis.rows.size(), 1u);
            EXPECT_TRUE(analysis.issues.empty());
            EXPECT_EQ(analysis.rows[0].description(), c.description);
            EXPECT_EQ(analysis.rows[0].amount(), c.amount);
        } else {
            EXPECT_TRUE(analysis.rows.empty());
            // The issues are indexed below, so exactly one must exist before going on.
            ASSERT_EQ(analysis.issues.size(), 1u);
            EXPECT_EQ(analysis.issues[0].line, 1);
            EXPECT_EQ(analysis.issues[0].reason, c.issue);
            // The issue keeps the transaction's text as it stood, including the line break that
            // the builder puts after the opening tag.
            EXPECT_EQ(analysis.issues[0].rawText, "\n" + c.inner);
        }
    }
}

// A transaction past 1 MB is an issue; a name or memo past its bound is cut, and the statement notes it.
TEST(OFXImportTest, TransactionsAndTheirTextsAreBounded) {
    // Must be longer than RowBounds::kMaxTextCharacters, or nothing would be cut and the cut-line
    // check below would fail.
    const std::string longName(6000, 'n');
    const std::string statement =
        bankStatement(transaction("<DTPOSTED>20260305<TRNAMT>-1<NAME>" + longName + "\n") +
                      transaction("<DTPOSTED>20260306<TRNAMT>-2<NAME>A<MEMO>" + std::string(2'000'000, 'm') + "\n") +
                      transaction("<DTPOSTED>20260307<TRNAMT>-3<NAME>TEA\n"));
    const auto analysis = read(statement);
    EXPECT_FALSE(analysis.problem.has_value());
    ASSERT_EQ(analysis.rows.size(), 2u);
    EXPECT_EQ(analysis.rows[0].description(), longName.substr(0, RowBounds::kMaxTextCharacters));
    // The oversized second transaction does not stop the reading: the third one still becomes a
    // row and takes index 1.
    EXPECT_EQ(analysis.rows[1].description(), "TEA");
    ASSERT_EQ(analysis.issues.size(), 1u);
    EXPECT_EQ(analysis.issues[0].line, 2);
    EXPECT_EQ(analysis.issues[0].reason, RowBounds::kRowTooLongReason);
    // The issue does not carry the whole two million characters; its raw text is bounded
    // separately.
    EXPECT_LE(analysis.issues[0].rawText.size(), RowBounds::kMaxRawBytes);
    // Lists the transactions whose name or memo was shortened. The second one is missing here
    // because it was refused, not cut.
    EXPECT_EQ(analysis.cutTextLines, std::vector<std::int64_t>{1});
    // The limit on raw text holds for accepted rows too, apart from the limit on their
    // descriptions.
    for (const ParsedRowView row : analysis.rows) EXPECT_LE(row.rawText().bytes().size(), RowBounds::kMaxRawBytes);
}

TEST(OFXImportTest, RepeatedIDsOccurrencesAndSignFlip) {
    // Transactions 2, 4 and 5 become rows, and 1 and 3 become issues. The last two carry no id, so
    // the repeated id check does not apply to them although they look the same as the second.
    const auto text = bankStatement(sgmlTransaction("2026XX01", "-5.00", "Bad date", "ID1") +
                                    sgmlTransaction("20260302", "-5.00", "Tea", "ID1") +
                                    sgmlTransaction("20260302", "-5.00", "Tea", "ID1") +
                                    sgmlTransaction("20260302", "-5.00", "tea") + sgmlTransaction("20260302", "-5.00", "TEA"));
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped" : "as written");
        const auto analysis = read(text, flip);
        ASSERT_EQ(analysis.issues.size(), 2u);
        EXPECT_EQ(analysis.issues[0].line, 1);
        EXPECT_EQ(analysis.issues[0].reason, OFXImport::kPostingDateIssue);
        // The first ID1 was stopped by its date, so it never joined the ids seen: the second is a row.
        EXPECT_EQ(analysis.issues[1].line, 3);
        EXPECT_EQ(analysis.issues[1].reason, OFXImport::kRepeatedIDIssue);
        ASSERT_EQ(analysis.rows.size(), 3u);
        // The sign is flipped before the fingerprint is built, so the fingerprint changes with it.
        // The description is put in upper case there, which makes "Tea", "tea" and "TEA"
        // identical.
        const std::string expected = flip ? "2026-03-02|500|TEA" : "2026-03-02|-500|TEA";
        const std::int64_t lines[] = {2, 4, 5};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(analysis.rows[i].line(), lines[i]);
            EXPECT_EQ(analysis.rows[i].fingerprint(), expected);
            // Rows with the same fingerprint are numbered in order. The refused third transaction
            // is not counted, so the fourth has occurrence 2, not 3.
            EXPECT_EQ(analysis.rows[i].occurrence(), static_cast<std::int64_t>(i + 1));
            EXPECT_EQ(analysis.rows[i].amount(), flip ? 500 : -500);
        }
    }
}

TEST(OFXImportTest, IncompleteAndEmptyStatements) {
    const auto complete = sgmlTransaction("20260301", "-1.00", "A", "1") + sgmlTransaction("20260302", "-2.00", "B", "2");
    {
        SCOPED_TRACE("last transaction without closing tag");
        // Three opening tags but two closed blocks: the third transaction is lost. The problem
        // reports it, while the two complete rows, the profile and the currency remain available.
        const auto analysis = read(bankStatement(complete + "<STMTTRN><DTPOSTED>20260303<TRNAMT>-3<NAME>C\n"));
        EXPECT_EQ(analysis.problem, std::string(OFXImport::kIncompleteTransactionProblem));
        EXPECT_EQ(analysis.rows.size(), 2u);
        EXPECT_TRUE(analysis.profile.has_value());
        EXPECT_EQ(analysis.currencyHint, "USD");
    }
    {
        SCOPED_TRACE("middle transaction without closing tag is swallowed");
        // The unclosed first transaction extends to the next closing tag and takes in the one
        // after it. That again makes three openings and two blocks, so the loss is reported
        // although two rows come out.
        const auto analysis = read(bankStatement("<STMTTRN><DTPOSTED>20260301<TRNAMT>-1<NAME>A\n" + complete));
        EXPECT_EQ(analysis.problem, std::string(OFXImport::kIncompleteTransactionProblem));
        ASSERT_EQ(analysis.rows.size(), 2u);
        EXPECT_EQ(analysis.rows[0].description(), "A");  // the first value of the swallowed pair wins
    }
    {
        SCOPED_TRACE("no transactions");
        // A statement without transactions is valid: no problem, no issues, and a profile as
        // usual.
        const auto analysis = read(bankStatement(""));
        EXPECT_FALSE(analysis.problem.has_value());
        EXPECT_TRUE(analysis.rows.empty());
        EXPECT_TRUE(analysis.issues.empty());
        EXPECT_TRUE(analysis.profile.has_value());
    }
}

TEST(OFXImportTest, DamagedInputNeverStopsTheReader) {
    // Malformed UTF-8, NUL bytes, truncation at every point of a statement and a giant value all end in
    // a problem or issues.
    const std::string small = bankStatement(sgmlTransaction("20260301", "-1.00", "A\xC3", "1") +
                                            sgmlTransaction("20260302", "-2.00", "B", "2"));
    for (std::size_t cut = 0; cut < small.size(); ++cut) {
        // The length 4 is given because the literal starts with a NUL; without it the string would
        // end there and add nothing. The final "<" leaves a tag open at the very end.
        const auto analysis = read(small.substr(0, cut) + std::string("\0\xFF\xFE<", 4));
        EXPECT_LE(analysis.rows.size() + analysis.issues.size(), 2u);
        // A cut before the statement is closed must show up as a problem. A cut after that point
        // can leave the statement whole, and then both transactions must be accounted for as rows
        // or issues.
        EXPECT_TRUE(analysis.problem.has_value() || analysis.rows.size() + analysis.issues.size() == 2u);
    }
    // A giant value makes its transaction too long to read: an issue, bounded like every issue.
    const std::string giant(std::size_t{1} << 22, 'N');
    // The value is 4'194'304 bytes long, past the 1 MB allowed for a transaction.
    const auto analysis = read(bankStatement(sgmlTransaction("20260302", "-2.00", giant.c_str(), "2")));
    EXPECT_TRUE(analysis.rows.empty());
    ASSERT_EQ(analysis.issues.size(), 1u);
    EXPECT_EQ(analysis.issues[0].reason, RowBounds::kRowTooLongReason);
    EXPECT_LE(analysis.issues[0].rawText.size(), RowBounds::kMaxRawBytes);
}

// ---------------------------------------------------------------------------------------------------------
// Real exports, read against the summaries under Tests/Data/OFX.

using mossbridge::testing::readFile;

// Gives the names used in the stored summaries: "-" means no hint, and a type without a case of
// its own prints as "other".
std::string typeName(const std::optional<AccountType>& type) {
    if (!type) return "-";
    switch (*type) {
        case AccountType::checking: return "checking";
        case AccountType::savings: return "savings";
        case AccountType::creditCard: return "creditCard";
        default: return "other";
    }
}

// Writes an analysis as text with one line per fact, rows before issues, and "-" for a value that
// is not set. The result is compared character by character with stored files, so changing a
// label, the order or a separator means writing those files again. Fingerprints and raw texts are
// not included, so a change in them does not show up here.
std::string summary(const FileAnalysis& analysis) {
    std::ostringstream out;
    out << "problem: " << analysis.problem.value_or("-") << "\n";
    out << "profile: " << (analysis.profile ? analysis.profile->id + " / " + analysis.profile->name : "-") << "\n";
    out << "type: " << typeName(analysis.typeHint) << "\n";
    out << "currency: " << analysis.currencyHint.value_or("-") << "\n";
    out << "digits:";
    for (const auto& d : analysis.digitHints) out << " " << d;
    out << "\n";
    for (const ParsedRowView view : analysis.rows) {
        const ParsedRow row = view.value();
        out << "row " << row.line << " | " << row.date.iso() << " | " << row.amount << " | " << row.description
            << " | occurrence " << row.occurrence << " | id " << row.externalID.value_or("-") << " | check "
            << row.checkNumber.value_or("-") << "\n";
    }
    for (const auto& issue : analysis.issues) out << "issue " << issue.line << " | " << issue.reason << "\n";
    return out.str();
}

TEST(OFXImportTest, RealExportsMatchTheirSummaries) {
    MOSSBRIDGE_REQUIRE_BANK_FILES(fixtures);
    const std::filesystem::path expectations = MOSSBRIDGE_TEST_DATA_DIR "/OFX/";
    // Setting the variable is enough, whatever its value. The summaries are then rewritten from
    // the current results.
    const bool update = std::getenv("MOSSBRIDGE_UPDATE_GOLDEN") != nullptr;
    // Counts the files actually compared. Without the check after the loop, an empty or incomplete
    // folder would pass with nothing tested.
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        const auto name = entry.path().filename().string();
        // Selects files by the first letter of their name; the length is tested first, so indexing
        // the name is valid.
        if (name.size() < 4 || name[0] != 'o') continue;
        SCOPED_TRACE(name);
        const std::string data = readFile(entry.path());
        // The analyzer gets both forms: the original bytes for the hash and the decoded text for
        // parsing.
        const std::string text = CSVReader::decode(data);
        ASSERT_TRUE(OFXImport::recognizes(name, text));
        const auto analysis = OFXImport::analyze(name, data, text, false);
        EXPECT_EQ(analysis.fileHash, ImportAnalyzer::sha256(data));
        // The summary is found by the file name without its last extension, so two bank files must
        // not differ in their extension alone.
        const auto expectedPath = expectations / (entry.path().stem().string() + ".txt");
        if (update) {
            // The temporary stream is destroyed at the end of this statement, which closes the
            // file before it is read back below. In this mode the comparison sees what was just
            // written, so changes have to be judged from the rewritten files.
            std::ofstream(expectedPath, std::ios::binary) << summary(analysis);
        }
        EXPECT_EQ(summary(analysis), readFile(expectedPath));
        ++checked;
    }
    // Must be raised or lowered whenever a file whose name starts with "o" is added or removed.
    EXPECT_EQ(checked, 19u);
}

}  // namespace
