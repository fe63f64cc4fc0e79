/*
 * Feeds whole files, as raw bytes with a file name, to ImportAnalyzer::analyze and checks the
 * FileAnalysis that comes back. An input is refused with one file-level problem, handed to the
 * statement reader, or read as CSV with a detected layout, and the tests cover these outcomes
 * separately. Two constant texts, a statement and a checking export, are shared between tests, so
 * changing either one shifts the counts, amounts and line numbers expected further down. No test
 * leaves state behind for another. The one over real exports reads its input from a folder of bank
 * files instead of from strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/OFXImport.h"
#include "BankFiles.h"
#include "StoreTestSupport.h"

using namespace mossbridge;

namespace {

const std::vector<ImportProfile>& builtIns() { return ImportProfile::builtIns(); }

// One transaction of -12.50 on account 99887766. The values inside STMTTRN have no closing tags,
// so 20260301 ends where the next tag begins. StatementTest depends on the last four account
// digits, 7766, and on the amount in cents.
const std::string kStatement =
    "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>99887766</BANKACCTFROM>"
    "<BANKTRANLIST><STMTTRN><DTPOSTED>20260301<TRNAMT>-12.50<FITID>1<NAME>COFFEE</STMTTRN></BANKTRANLIST>"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";

const std::string kChaseChecking =
    "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
    "DEBIT,09/13/2021,COFFEE BAR,-4.50,DEBIT_CARD,100.00,\n"
    "\n"
    "CREDIT,09/14/2021,PAYROLL,1000.00,ACH_CREDIT,1100.00,\n";

TEST(BankFileAnalysisTest, FileLevelOutcomes) {
    {
        SCOPED_TRACE("no bytes");
        const auto analysis = ImportAnalyzer::analyze("empty.csv", "", builtIns(), false);
        EXPECT_EQ(analysis.problem, std::string(ImportAnalyzer::kEmptyFileProblem));
        // This is the SHA-256 digest of zero bytes, so an empty file is still hashed although it
        // is refused.
        EXPECT_EQ(analysis.fileHash, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        EXPECT_EQ(analysis.fileName, "empty.csv");
        EXPECT_TRUE(analysis.rows.empty());
        EXPECT_FALSE(analysis.profile.has_value());
    }

    {
        SCOPED_TRACE("bytes the decoder refuses");
        // Which bytes no decoding accepts is the decoder's choice; whatever it refuses reads as this problem.
        for (const std::string& bytes : {std::string("\x81\x8D\x8F\x90\x9D"), std::string("\xFF\xFE\x00\xD8", 4)}) {
            bool refused = false;
            try {
                CSVReader::decode(bytes);
            } catch (const CSVReaderError& error) {
                refused = error.kind() == CSVReaderError::Kind::unreadableEncoding;
            }
            if (!refused) continue;
            const auto analysis = ImportAnalyzer::analyze("x.csv", bytes, builtIns(), false);
            EXPECT_EQ(analysis.problem, std::string(ImportAnalyzer::kUnreadableTextProblem));
            EXPECT_EQ(analysis.fileHash, ImportAnalyzer::sha256(bytes));
        }
    }
    {
        SCOPED_TRACE("no layout recognised");
        // The sample has to start at the real header, so an empty line and a line of bare commas
        // come before it. Both are passed over, and the third line becomes the first sample
        // record.
        std::string text = "\n,,\nWhen,What,How much\n";
        // The remainder keeps the day to one digit behind the fixed 0: i = 8 gives 09 and i = 9
        // starts again at 01.
        for (int i = 0; i < 10; ++i) text += "2026-01-0" + std::to_string(i % 9 + 1) + ",Thing,1.00\n";
        const auto analysis = ImportAnalyzer::analyze("Checking1234_2026-03.csv", text, builtIns(), false);
        EXPECT_EQ(analysis.problem, std::string(ImportAnalyzer::kUnrecognizedLayoutProblem));
        EXPECT_EQ(analysis.headers, (std::vector<std::string>{"When", "What", "How much"}));
        // Eleven lines hold text, the header and ten rows, but the sample stops at eight records:
        // the header and the first seven rows. The assertion also guards the index used next.
        ASSERT_EQ(analysis.sampleRecords.size(), 8u);
        EXPECT_EQ(analysis.sampleRecords[0], analysis.headers);
        // The hints come from the file name even when no layout is found. 1234 and 2026 are runs
        // of four digits, while the 03 is too short to count.
        EXPECT_EQ(analysis.digitHints, (std::vector<std::string>{"1234", "2026"}));
        EXPECT_TRUE(analysis.rows.empty());
        EXPECT_TRUE(analysis.issues.empty());
    }
}

// A file with nothing to read, or with no text at all, is refused with its sentence and offers no column
// mapping; only a file of text whose layout is unknown does.
TEST(BankFileAnalysisTest, EmptyAndNonTextFilesOfferNothingToMap) {
    // The length is given because the bytes hold NULs, and a string built from a bare character
    // pointer would end at the first one. The literal is split after 9C and AE because a hex
    // escape takes in all hex digits that follow it, and the next characters, c and B, are hex
    // digits too.
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1F\x15\xC4\x89"
                          "\0\0\0\rIDATx\x9C" "c\xF8\x0F\0\0\x01\x01\x01\0\x18\xDD\x8D\xB0\0\0\0\0IEND\xAE" "B`\x82",
                          68);
    // Bytes without a NUL whose every line holds control characters.
    const std::string controls = "\x01\x02\x7F\x1B[2J\n\x05\x06\x07\r\n\x10\x11";
    const struct {
        const char* name;
        // A std::string keeps the embedded NULs of the picture and of the last bank-row case. A
        // plain character pointer would lose what follows them.
        std::string data;
        std::string_view problem;
    } kCases[] = {
        {"no bytes", "", ImportAnalyzer::kEmptyFileProblem},
        {"only a byte-order mark", "\xEF\xBB\xBF", ImportAnalyzer::kEmptyFileProblem},
        {"only blank lines", "\r\n  \n\t\n\n", ImportAnalyzer::kEmptyFileProblem},
        {"a picture renamed .csv", png, ImportAnalyzer::kNotTextProblem},
        {"a picture renamed .ofx", png, ImportAnalyzer::kNotTextProblem},
        {"control characters on every line", controls, ImportAnalyzer::kNotTextProblem},
        {"a NUL inside bank rows", kChaseChecking + std::string("\0", 1), ImportAnalyzer::kNotTextProblem},
        {"unknown columns of text", "When,What,How much\n2026-01-02,Thing,1.00\n",
         ImportAnalyzer::kUnrecognizedLayoutProblem},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The case name also picks the file name, so a name ending in .ofx sends the same picture
        // in under a statement extension. Both extensions must lead to the same refusal.
        const char* fileName = std::string_view(c.name).ends_with(".ofx") ? "picture.ofx" : "picture.csv";
        const auto analysis = ImportAnalyzer::analyze(fileName, c.data, builtIns(), false);
        EXPECT_EQ(analysis.problem, std::string(c.problem));
        // The hash covers the bytes as given, including a byte-order mark or line breaks that
        // leave no text behind.
        EXPECT_EQ(analysis.fileHash, ImportAnalyzer::sha256(c.data));
        EXPECT_TRUE(analysis.rows.empty());
        // Offering a mapping and having sample records go together: a user can choose columns only
        // when there are records to show. Of the problems in this table, the unrecognised layout
        // alone allows it.
        const bool mappable = c.problem == ImportAnalyzer::kUnrecognizedLayoutProblem;
        EXPECT_EQ(ImportAnalyzer::offersColumnMapping(analysis), mappable);
        EXPECT_EQ(analysis.sampleRecords.empty(), !mappable);
    }

    // One line of control characters among bank rows is the row's trouble, not the file's.
    const auto mixed = ImportAnalyzer::analyze("Chase1234.csv", kChaseChecking + "\x01\x02\n", builtIns(), false);
    EXPECT_FALSE(mixed.problem.has_value());
    // The two bank rows survive, and the line of control characters adds no third one.
    EXPECT_EQ(mixed.rows.size(), 2u);
    EXPECT_FALSE(ImportAnalyzer::offersColumnMapping(mixed));
}

// Checks which of the two readers takes a file. A statement extension decides by itself; under a
// .csv name the text decides, by holding an OFX tag in either case. The tag name must end there,
// so OFXHEADER doesn't count, while a line break before the closing bracket does no harm.
TEST(BankFileAnalysisTest, StatementTest) {
    const struct {
        const char* name;
        const char* fileName;
        std::string data;
        bool statement;
    } kCases[] = {
        {"QFX extension whatever the text", "statement.QFX", kChaseChecking, true},
        {"OFX tag in a CSV file name", "export.csv", kStatement, true},
        {"lower-case tag", "export.csv", "junk\n<ofx>\n", true},
        {"tag followed by a line break", "export.csv", "junk\n<OFX\n>", true},
        {"OFXHEADER is no tag", "export.csv", "<OFXHEADER>\n" + kChaseChecking, false},
        {"plain CSV", "export.csv", kChaseChecking, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto analysis = ImportAnalyzer::analyze(c.fileName, c.data, builtIns(), false);
        // Some of these inputs, such as a bare tag after junk, hold no statement to read, so a
        // profile can't be the sole sign. A problem that belongs to the statement reader counts as
        // well as a profile id starting with ofx-.
        const bool readAsStatement =
            (analysis.profile && analysis.profile->id.starts_with("ofx-")) ||
            (analysis.problem && (*analysis.problem == OFXImport::kStatementCountProblem ||
                                  *analysis.problem == OFXImport::kCurrencyProblem));
        EXPECT_EQ(readAsStatement, c.statement);
    }

    // The statement reader's analysis replaces the CSV one entirely: no file-name digits, its own hints.
    const auto flipped = ImportAnalyzer::analyze("Card5555.ofx", kStatement, builtIns(), true);
    EXPECT_FALSE(flipped.problem.has_value());
    // These are the last four digits of account 99887766. The 5555 in the file name would show up
    // here if the CSV road had added its own hints.
    EXPECT_EQ(flipped.digitHints, std::vector<std::string>{"7766"});
    ASSERT_EQ(flipped.rows.size(), 1u);
    // The statement's -12.50 is -1250 in cents, and the flip asked for in the call turns it into
    // 1250.
    EXPECT_EQ(flipped.rows[0].amount(), 1250);
    EXPECT_EQ(flipped.fileHash, ImportAnalyzer::sha256(kStatement));
}

TEST(BankFileAnalysisTest, ReadsCSVWithTheDetectedLayout) {
    const auto analysis = ImportAnalyzer::analyze("Chase1234_Activity.csv", kChaseChecking, builtIns(), true);
    EXPECT_FALSE(analysis.problem.has_value());
    ASSERT_TRUE(analysis.profile.has_value());
    EXPECT_EQ(analysis.profile->id, "chase-checking");
    EXPECT_EQ(analysis.delimiter, U',');
    EXPECT_EQ(analysis.blankLines, 1);
    // The header and the two rows; the blank line between them is counted in blankLines but isn't
    // sampled.
    EXPECT_EQ(analysis.sampleRecords.size(), 3u);
    EXPECT_EQ(analysis.digitHints, std::vector<std::string>{"1234"});
    ASSERT_EQ(analysis.rows.size(), 2u);
    EXPECT_EQ(analysis.rows[0].amount(), 450);  // flipped
    EXPECT_EQ(analysis.rows[1].line(), 4);
    // The sum must cover the whole file: one header, two rows and one blank line make four.
    EXPECT_EQ(analysis.accountedLines(), 4);

    // Every analysis is new, even of the same bytes.
    EXPECT_NE(ImportAnalyzer::analyze("a.csv", kChaseChecking, builtIns(), false).id,
              ImportAnalyzer::analyze("a.csv", kChaseChecking, builtIns(), false).id);
}

TEST(BankFileAnalysisTest, OneLayoutFormClearsFileNameHints) {
    ImportProfile hinted = builtIns().front();  // the Chase checking layout
    hinted.id = "custom-hinted";
    // A list that is present but empty fits no file name, whereas an absent list sets no condition
    // on the name. The next two calls depend on this difference.
    hinted.fileNameHints = std::vector<std::string>{};
    const auto many = ImportAnalyzer::analyze("export.csv", kChaseChecking, std::vector<ImportProfile>{hinted}, false);
    EXPECT_EQ(many.problem, std::string(ImportAnalyzer::kUnrecognizedLayoutProblem));
    // Passing one profile instead of a vector picks another overload, for a layout that has
    // already been chosen. It drops the file-name condition, so the same bytes and the same layout
    // that failed above are now read.
    const auto one = ImportAnalyzer::analyze("export.csv", kChaseChecking, hinted, false);
    EXPECT_FALSE(one.problem.has_value());
    ASSERT_TRUE(one.profile.has_value());
    EXPECT_EQ(one.profile->id, "custom-hinted");
    // The profile in the result has lost its list too, not just the copy used for matching.
    EXPECT_FALSE(one.profile->fileNameHints.has_value());
    EXPECT_EQ(one.rows.size(), 2u);
}

// A line of more fields than any bank export holds refuses the file with one sentence, wherever the line is,
// instead of offering a column mapping over thousands of headers.
TEST(BankFileAnalysisTest, LinesOfTooManyFieldsRefuseTheFile) {
    std::string shortFields;
    // 200,000 repeats of two characters make one line of 400,000 bytes with 200,001 fields, the
    // last of them empty.
    for (int i = 0; i < 200'000; ++i) shortFields += "1,";
    std::string json = "[";
    // An object adds four commas, one of them inside its [1,2], so 3,000 objects put about 12,000
    // commas on a single line, far beyond 1,000 fields.
    for (int i = 0; i < 3000; ++i) json += "{\"id\":" + std::to_string(i) + ",\"name\":\"x\",\"v\":[1,2]},";
    json += "{}]";
    std::string thousand = "Date";
    // Starts at 1 because Date is already the first field: c1 to c999 add 999 more and make
    // exactly 1,000.
    for (int i = 1; i < 1000; ++i) thousand += ",c" + std::to_string(i);
    // The wide line is the fifth, after a header and rows that fit a known layout, and a good row
    // follows it. The limit therefore has to hold while rows are read, not just while the layout
    // is being detected.
    const std::string wideInTheMiddle = kChaseChecking + "DEBIT,09/15/2021," + shortFields + "\n" +
                                        "DEBIT,09/16/2021,TEA,-2.00,DEBIT_CARD,98.00,\n";
    const struct {
        const char* name;
        std::string data;
        std::string_view problem;
    } kCases[] = {
        {"one line of short fields", shortFields, ImportAnalyzer::kTooManyFieldsProblem},
        {"minified JSON", json, ImportAnalyzer::kTooManyFieldsProblem},
        {"a wide line among bank rows", wideInTheMiddle, ImportAnalyzer::kTooManyFieldsProblem},
        {"exactly 1,000 fields is a layout to map", thousand + "\n" + thousand + "\n",
         ImportAnalyzer::kUnrecognizedLayoutProblem},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto analysis = ImportAnalyzer::analyze("export-1234.csv", c.data, builtIns(), false);
        EXPECT_EQ(analysis.problem, std::string(c.problem));
        EXPECT_EQ(analysis.fileHash, ImportAnalyzer::sha256(c.data));
        // The file-name digits are kept on a refusal, because they don't depend on what the text
        // holds.
        EXPECT_EQ(analysis.digitHints, std::vector<std::string>{"1234"});
        EXPECT_TRUE(analysis.rows.empty());
        EXPECT_TRUE(analysis.issues.empty());
        if (c.problem == ImportAnalyzer::kTooManyFieldsProblem) {
            // A refusal leaves no partial result: even the case whose opening lines match a known
            // layout ends with no profile, headers or samples.
            EXPECT_FALSE(analysis.profile.has_value());
            EXPECT_TRUE(analysis.headers.empty());
            EXPECT_TRUE(analysis.sampleRecords.empty());
        } else {
            // The limit is inclusive. A line of 1,000 fields is still a header that can be mapped.
            EXPECT_EQ(analysis.headers.size(), 1000u);
        }
    }
}

// Unreadable lines are listed one by one, until there are so many more of them than rows that listing them
// would cost far more than the file: then the file is refused with one sentence.
TEST(BankFileAnalysisTest, AFileOfMostlyUnreadableLinesIsRefused) {
    const std::string header = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
    const std::string good = "DEBIT,09/13/2021,COFFEE BAR,-4.50,DEBIT_CARD,100.00,\n";
    // Repeats one line count times. The line must bring its own line break, or the copies would
    // run together into one record.
    auto lines = [](const std::string& line, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += line;
        return text;
    };
    const struct {
        const char* name;
        std::string data;
        // Without a value the file must be read and its unreadable lines listed. 9,000 issues
        // beside 20 rows still pass, so being outnumbered isn't enough for a refusal, and 11,000
        // beside 12,000 rows pass too.
        std::optional<std::string_view> problem;
        std::size_t rows;
        std::size_t issues;
    } kCases[] = {
        {"some unreadable lines are listed", header + lines(good, 20) + lines("x\n", 9'000), std::nullopt, 20,
         9'000},
        {"a flood of short unreadable lines", header + lines(good, 20) + lines("x\n", 200'000),
         ImportAnalyzer::kMostlyUnreadableProblem, 0, 0},
        {"many issues among more rows are listed", header + lines(good, 12'000) + lines("x\n", 11'000),
         std::nullopt, 12'000, 11'000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto analysis = ImportAnalyzer::analyze("Chase1234_Activity.CSV", c.data, builtIns(), false);
        if (c.problem) {
            EXPECT_EQ(analysis.problem, std::string(*c.problem));
        } else {
            EXPECT_FALSE(analysis.problem.has_value());
        }
        // A refused file gives up the rows it did read: the flood case has 20 good lines and still
        // expects 0 rows and 0 issues.
        EXPECT_EQ(analysis.rows.size(), c.rows);
        EXPECT_EQ(analysis.issues.size(), c.issues);
    }
}

using mossbridge::testing::readFile;

TEST(BankFileAnalysisTest, RealExports) {
    const struct {
        const char* file;
        const char* layout;  // empty: none recognised
        std::size_t rows;
        std::size_t issues;
    } kCases[] = {
        {"c01-Chase1234_Activity_20211019.CSV", "chase-checking", 16, 0},
        {"c02-Chase1234_Activity20210103_20210202_20210214.CSV", "chase-card", 4, 0},
        {"c03-capitalone.csv", "capital-one-card", 2, 0},
        {"c04-CsvTest-discover.csv", "discover-card", 2, 0},
        {"c05-schwab-checking.csv", "schwab-checking", 4, 0},
        {"c07-test_BOI_TransactionExport.csv", "bank-of-ireland", 27, 0},
        // Its one row has a column too few, so the amount cell is empty.
        {"c09-n26-test_identify_german.csv", "n26-de", 0, 1},
        {"c20-20180226_12345678.csv", "", 0, 0},
        {"o01-bank_medium.ofx", "ofx-bank", 3, 0},
        {"o06-chase_cc.qfx", "ofx-card", 1, 0},
    };
    // The macro supplies fixtures, the folder that the paths below are built from.
    MOSSBRIDGE_REQUIRE_BANK_FILES(fixtures);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string data = readFile(fixtures / c.file);
        // Stops the test at a missing or empty file, which would otherwise show up as a confusing
        // layout mismatch.
        ASSERT_FALSE(data.empty());
        const auto analysis = ImportAnalyzer::analyze(c.file, data, builtIns(), false);
        EXPECT_EQ(analysis.fileHash, ImportAnalyzer::sha256(data));
        // A missing profile compares as an empty id, which is how the table marks a file with no
        // recognised layout.
        EXPECT_EQ(analysis.profile ? analysis.profile->id : "", c.layout);
        if (std::string_view(c.layout).empty()) {
            EXPECT_EQ(analysis.problem, std::string(ImportAnalyzer::kUnrecognizedLayoutProblem));
        } else {
            EXPECT_FALSE(analysis.problem.has_value());
            // Row and issue counts are compared for recognised layouts alone, so the zeros in the
            // entry without a layout aren't checked.
            EXPECT_EQ(analysis.rows.size(), c.rows);
            EXPECT_EQ(analysis.issues.size(), c.issues);
        }
    }
}

}  // namespace
