// A bank file with one enormous field goes the whole way into the ledger bounded: the record too long to be a
// bank row is an issue with its sentence, a text too long for the screens is cut with the file's note, and
// nothing the ledger keeps grows with the field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Import/FileAnalysis.h"
#include "Ledger/ImportPlanner.h"
#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "StoreTestSupport.h"
#include "Store/LedgerStore.h"

namespace mossbridge {
namespace {

using Fixtures::id;
using H = Fixtures::HouseholdIDs;

constexpr const char* kChaseHeader = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";
constexpr std::size_t kTwentyMB = 20u * 1024 * 1024;

// Commits `item` (its plan made) with its analysis into `next`, at a fixed moment.
ImportCommitResult commitOne(Ledger& next, ImportCommitItem item, FileAnalysis analysis) {
    item.analysis = std::move(analysis);
    std::vector<ImportCommitItem> items;
    items.push_back(std::move(item));
    return next.commitImport(std::move(items), Date::fromUnixSeconds(1'767'225'600));
}

// A Chase checking export: ordinary rows around a quoted description of 20 MB (line 3) and an unquoted one of
// 10,000 characters (line 4).
std::shared_ptr<const std::string> exportWithGiantDescription() {
    auto bytes = std::make_shared<std::string>(kChaseHeader);
    bytes->reserve(kTwentyMB + 16'000);
    *bytes += "DEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n";
    *bytes += "DEBIT,01/06/2025,\"";
    bytes->append(kTwentyMB, 'x');
    *bytes += "\",-1.00,DEBIT_CARD,99.00,,\n";
    *bytes += "DEBIT,01/07/2025," + std::string(10'000, 'w') + ",-2.00,DEBIT_CARD,97.00,,\n";
    *bytes += "DEBIT,01/08/2025,BOOK NOOK,-12.00,DEBIT_CARD,85.00,,\n";
    return bytes;
}

TEST(ImportBounds, TwentyMegabyteDescriptionThroughAnalysisAndCommit) {
    const Ledger start = Fixtures::householdLedger();
    FileAnalysis analysis =
        ImportAnalyzer::analyze("Chase1234_Activity.CSV", exportWithGiantDescription(), start.allProfiles(), false);

    // Analysis: the 20 MB record is one issue with its sentence, its raw text cut; the long description is cut.
    ASSERT_FALSE(analysis.problem.has_value()) << *analysis.problem;
    ASSERT_EQ(analysis.rows.size(), 3u);
    ASSERT_EQ(analysis.issues.size(), 1u);
    EXPECT_EQ(analysis.issues[0].line, 3);
    EXPECT_EQ(analysis.issues[0].reason,
              "This row is longer than 1 MB, which no bank row is, so it couldn't be read.");
    EXPECT_LE(analysis.issues[0].rawText.size(), RowBounds::kMaxRawBytes);
    EXPECT_EQ(analysis.cutTextLines, (std::vector<std::int64_t>{4}));
    EXPECT_EQ(analysis.cutTextNote(),
              "A text on line 4 is longer than 4,000 characters, so only its first 4,000 are kept.");
    EXPECT_EQ(analysis.rows[1].description(), std::string(4000, 'w'));
    EXPECT_LT(analysis.rows.heldBytes(), 64u * 1024);

    // Plan and commit: the three rows are imported, the issue counted, and no stored text is longer than the
    // bound.
    ImportCommitItem item;
    item.plan = ImportPlanner::plan(analysis, id(H::kChecking), start);
    EXPECT_EQ(item.plan.newCount(), 3u);
    ASSERT_EQ(item.plan.issues.size(), 1u);
    Ledger next = start;
    const ImportCommitResult result = commitOne(next, std::move(item), std::move(analysis));
    ASSERT_EQ(result.batches.size(), 1u);
    EXPECT_EQ(result.batches[0].counts.imported, 3);
    EXPECT_EQ(result.batches[0].counts.errors, 1);

    std::vector<std::string> imported;
    for (const LedgerTransaction& t : next.transactions) {
        if (t.batchID != result.batches[0].id) continue;
        EXPECT_LE(t.rawDescription.size(), RowBounds::kMaxTextCharacters);
        EXPECT_LE(t.fingerprint.size(), RowBounds::kMaxTextCharacters + 32);
        imported.push_back(t.rawDescription.substr(0, 12));
    }
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, (std::vector<std::string>{"BOOK NOOK", "CORNER CAFE", "wwwwwwwwwwww"}));
}

// A file whose every description runs past its bound: each row is cut with the file's note and imported, and
// filing them all at once (their descriptions read ahead and remembered by their bytes, many stretches of them)
// files each row exactly as filing it again right afterwards does.
TEST(ImportBounds, EveryRowAtTheBoundImportsWithItsNote) {
    constexpr int kRows = 2'500;  // some 10 MB of descriptions
    std::string file = kChaseHeader;
    for (int i = 0; i < kRows; ++i) {
        char head[48];
        std::snprintf(head, sizeof head, "DEBIT,01/%02d/2025,SHOP %d ", 1 + i % 28, i % 2'000);
        file += head;
        file.append(4'100, i % 3 == 0 ? 'q' : 'r');
        file += ",-" + std::to_string(1 + i) + ".00,DEBIT_CARD,100.00,,\n";
    }
    const Ledger start = Fixtures::householdLedger();
    FileAnalysis analysis = ImportAnalyzer::analyze("Chase1234_Activity.CSV", std::make_shared<const std::string>(file),
                                                    start.allProfiles(), false);
    ASSERT_FALSE(analysis.problem.has_value()) << *analysis.problem;
    ASSERT_EQ(analysis.rows.size(), static_cast<std::size_t>(kRows));
    EXPECT_TRUE(analysis.issues.empty());
    EXPECT_EQ(analysis.cutTextLines.size(), static_cast<std::size_t>(kRows));
    EXPECT_EQ(analysis.cutTextNote(), "Texts on 2500 rows are longer than 4,000 characters, so only their first "
                                      "4,000 are kept (lines 2, 3, 4, 5, 6 and 2495 more).");

    ImportCommitItem item;
    item.plan = ImportPlanner::plan(analysis, id(H::kChecking), start);
    ASSERT_EQ(item.plan.newCount(), static_cast<std::size_t>(kRows));
    Ledger next = start;
    const ImportCommitResult result = commitOne(next, std::move(item), std::move(analysis));
    ASSERT_EQ(result.batches.size(), 1u);
    EXPECT_EQ(result.batches[0].counts.imported, kRows);

    std::set<UUID> imported;
    for (const LedgerTransaction& t : next.transactions) {
        if (t.batchID != result.batches[0].id) continue;
        EXPECT_EQ(t.rawDescription.size(), RowBounds::kMaxTextCharacters);
        imported.insert(t.id);
    }
    EXPECT_EQ(imported.size(), static_cast<std::size_t>(kRows));
    const LedgerDelta again = next.rematch(imported);
    const auto refiled = again.changed.find(RecordKind::transaction);
    EXPECT_TRUE(refiled == again.changed.end() || refiled->second.empty())
        << refiled->second.size() << " rows filed otherwise a second time";
}

// A description with a line break inside its quotes reads with a space there; where the row's raw text holds
// those same bytes the row points into it rather than keeping a second copy, and where it doesn't (a doubled
// quote, a carriage return and line feed) the description is still exactly right.
TEST(ImportBounds, LongDescriptionsAreKeptOnce) {
    const std::string half(1500, 'd');
    const struct {
        const char* name;
        std::string field;       // as written in the file, quotes included
        std::string description;  // as read
    } kCases[] = {
        {"line feed", "\"" + half + "\n" + half + "\"", half + " " + half},
        {"carriage return and line feed", "\"" + half + "\r\n" + half + "\"", half + " " + half},
        {"spaces around", "\"  " + half + "\n" + half + "  \"", half + " " + half},
        {"doubled quote", "\"" + half + "\"\"\n" + half + "\"", half + "\" " + half},
        {"text after the closing quote", "\"" + half + "\n\"x" + half, half + " x" + half},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string file = kChaseHeader;
        for (int i = 0; i < 200; ++i) file += "DEBIT,01/05/2025," + c.field + ",-4.50,DEBIT_CARD,100.00,,\n";
        const FileAnalysis a = ImportAnalyzer::analyze("Chase1234_Activity.CSV", file, ImportProfile::builtIns(), false);
        ASSERT_EQ(a.rows.size(), 200u);
        EXPECT_TRUE(a.issues.empty());
        for (const ParsedRowView row : a.rows) ASSERT_EQ(row.description(), c.description);
    }
    // Kept once: the raw texts, not the descriptions beside them as where the raw text differs.
    auto heldFor = [](const std::string& field) {
        std::string file = kChaseHeader;
        for (int i = 0; i < 200; ++i) file += "DEBIT,01/05/2025," + field + ",-4.50,DEBIT_CARD,100.00,,\n";
        return ImportAnalyzer::analyze("Chase1234_Activity.CSV", file, ImportProfile::builtIns(), false)
            .rows.heldBytes();
    };
    const std::size_t once = heldFor(kCases[0].field);
    const std::size_t twice = heldFor(kCases[3].field);
    EXPECT_LT(once, twice * 3 / 4) << once << " bytes against " << twice;
    // A long description on one line, cut to its bound, is a part of the file's own bytes: nothing is copied.
    EXPECT_LT(heldFor("\"" + std::string(8000, 'e') + "\""), 200u * 200);
    EXPECT_LT(heldFor(std::string(8000, 'e')), 200u * 200);
}

// A record whose quoted description runs over two lines reads with a space for the line break, whichever line
// break the file uses, yet the rows keep no text of their own for it: the raw text and the description are the
// file's own bytes, spaced as they are read. Its kept line reaches the data file as it reads.
TEST(ImportBounds, RecordsOverTwoLinesPointIntoTheFile) {
    const std::string half(1500, 'd');
    const std::string spaced = half + " " + half;
    const struct {
        const char* name;
        std::string lineBreak;
    } kCases[] = {{"line feed", "\n"}, {"carriage return and line feed", "\r\n"}, {"carriage return", "\r"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto bytes = std::make_shared<std::string>(kChaseHeader);
        for (int i = 0; i < 200; ++i) {
            *bytes += "DEBIT,01/05/2025,\"" + half + c.lineBreak + half + "\",-4." + std::to_string(10 + i % 90) +
                      ",DEBIT_CARD,100.00,,\n";
        }
        const std::shared_ptr<const std::string> file = bytes;
        const Ledger start = Fixtures::householdLedger();
        FileAnalysis analysis = ImportAnalyzer::analyze("Chase1234_Activity.CSV", file, start.allProfiles(), false);
        ASSERT_EQ(analysis.rows.size(), 200u);
        EXPECT_TRUE(analysis.issues.empty());
        const std::string firstRaw = "DEBIT,01/05/2025,\"" + spaced + "\",-4.10,DEBIT_CARD,100.00,,";
        EXPECT_EQ(analysis.rows[0].rawText(), firstRaw);
        for (const ParsedRowView row : analysis.rows) {
            ASSERT_EQ(row.description(), spaced);
            EXPECT_EQ(row.fingerprint(), rowFingerprint(row.date(), row.amount(), spaced));
            const std::string_view raw = row.rawText().bytes();
            ASSERT_TRUE(raw.data() >= file->data() && raw.data() + raw.size() <= file->data() + file->size());
        }
        EXPECT_LT(analysis.rows.heldBytes(), 200u * 500) << "the rows copied their texts (3,000 bytes a row)";

        ImportCommitItem item;
        item.plan = ImportPlanner::plan(analysis, id(H::kChecking), start);
        Ledger next = start;
        const ImportCommitResult result = commitOne(next, std::move(item), std::move(analysis));
        ASSERT_EQ(result.batches.size(), 1u);
        EXPECT_EQ(result.batches[0].counts.imported, 200);
        for (const LedgerTransaction& t : next.transactions) {
            if (t.batchID == result.batches[0].id) {
                ASSERT_EQ(t.rawDescription, spaced);
            }
        }
        ASSERT_EQ(result.delta.sourceLines.size(), 200u);
        const SourceLine& kept = result.delta.sourceLines.front();
        EXPECT_TRUE(kept.spacesLineBreaks);
        EXPECT_EQ(kept.keptText(), firstRaw);

        testing::TempFolder temp;
        LedgerStore store(temp / "Mossbridge.sqlite", Date::fromUnixSeconds(1'767'225'600));
        store.save(result.delta, next);
        EXPECT_EQ(store.sourceLine(kept.batchID, kept.line), firstRaw);
    }
}

// Every text of a record may run over lines: the description reads with a space for the line break, the other
// fields with a line feed (as the reader keeps a field), and none of them is copied out of the file.
TEST(ImportBounds, FieldsOverTwoLinesPointIntoTheFile) {
    const std::string half(600, 'f');
    const struct {
        const char* name;
        std::string lineBreak;
        bool descriptionOnOneLine;
    } kCases[] = {{"line feed", "\n", false},
                  {"carriage return and line feed", "\r\n", false},
                  {"description on one line, the other fields over two", "\r\n", true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string field = "\"" + half + c.lineBreak + half + "\"";
        const std::string description = c.descriptionOnOneLine ? "\"" + half + " " + half + "\"" : field;
        auto bytes = std::make_shared<std::string>(
            "Transaction Date,Clearing Date,Description,Merchant,Category,Type,Amount (USD)\n");
        for (int i = 0; i < 200; ++i) {
            *bytes += "01/05/2025,01/06/2025," + description + "," + field + "," + field + ",Purchase,4." +
                      std::to_string(10 + i % 90) + "\n";
        }
        const std::shared_ptr<const std::string> file = bytes;
        const FileAnalysis analysis =
            ImportAnalyzer::analyze("Apple Card Transactions.csv", file, ImportProfile::builtIns(), false);
        ASSERT_EQ(analysis.rows.size(), 200u);
        ASSERT_TRUE(analysis.profile.has_value());
        EXPECT_EQ(analysis.profile->id, "apple-card");
        for (const ParsedRowView row : analysis.rows) {
            ASSERT_EQ(row.description(), half + " " + half);
            ASSERT_EQ(row.bankMerchant(), half + "\n" + half);
            ASSERT_EQ(row.bankCategory(), half + "\n" + half);
            ASSERT_EQ(row.value().bankMerchant, half + "\n" + half);
        }
        EXPECT_LT(analysis.rows.heldBytes(), 200u * 500) << "the rows copied their texts (3,600 bytes a row)";
    }
}

// The texts of a row as kept: bytes whose line breaks may read as spaces or line feeds, compared and copied as
// they read.
TEST(ImportBounds, RowTextsReadTheirLineBreaks) {
    const struct {
        const char* bytes;
        const char* reads;
    } kCases[] = {
        {"A\nB", "A B"}, {"A\r\nB", "A B"}, {"A\rB", "A B"}, {"A\n\nB", "A  B"}, {"A\r\n\r\nB", "A  B"},
        {"A\n\rB", "A  B"}, {"\r\n", " "}, {"AB", "AB"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes);
        const RowText text = RowText::spacingLineBreaks(c.bytes);
        EXPECT_EQ(text.str(), c.reads);
        EXPECT_EQ(text, c.reads);
        EXPECT_EQ(text, RowText(std::string_view(c.reads)));
        std::string scratch;
        EXPECT_EQ(text.read(scratch), c.reads);
        const std::string longer = std::string(c.reads) + "x";
        EXPECT_FALSE(text == std::string_view(longer));
        EXPECT_FALSE(text == std::string_view(c.reads).substr(1));
    }
    // Read with line feeds instead, as a field that runs over lines is.
    const RowText feeds = RowText::reading("A\r\nB\rC\nD", RowText::LineBreaks::asLineFeeds);
    EXPECT_EQ(feeds, "A\nB\nC\nD");
    EXPECT_EQ(feeds.str(), "A\nB\nC\nD");
    EXPECT_EQ(RowText::reading("A\nB", RowText::LineBreaks::asLineFeeds).lineBreaks(), RowText::LineBreaks::asWritten)
        << "line feeds already read as themselves";
    EXPECT_FALSE(RowText::spacingLineBreaks("AB").spacesLineBreaks()) << "nothing to space";
    EXPECT_FALSE(RowText("A\nB") == "A B") << "a text that keeps its line break reads with it";
}

// The column names and sample records a file shows before its layout is settled are cut like row texts: a
// field of 100,000 characters shows its first 4,000, whether the layout is found or left to the user.
TEST(ImportBounds, HeadersAndSamplesAreCut) {
    const std::string longName(100'000, 'n');
    const struct {
        const char* name;
        std::string data;
        bool recognized;
    } kCases[] = {
        {"recognized layout with a long extra column",
         "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #," + longName +
             "\nDEBIT,01/05/2025,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,x\n",
         true},
        {"unknown layout", "foo;" + longName + "\n1;" + longName + "\n", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const FileAnalysis a = ImportAnalyzer::analyze("export.csv", c.data, ImportProfile::builtIns(), false);
        EXPECT_EQ(a.profile.has_value(), c.recognized);
        ASSERT_FALSE(a.headers.empty());
        ASSERT_FALSE(a.sampleRecords.empty());
        EXPECT_EQ(a.headers.back(), std::string(4000, 'n'));
        for (const auto& sample : a.sampleRecords) {
            for (const std::string& field : sample) EXPECT_LE(field.size(), RowBounds::kMaxTextCharacters);
        }
    }
}

}  // namespace
}  // namespace mossbridge
