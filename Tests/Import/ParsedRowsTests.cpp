#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Import/ImportAnalyzer.h"
#include "Import/ParsedRows.h"
#include "Ledger/ImportPlanner.h"

namespace mossbridge {
namespace {

ParsedRow row(std::int64_t line, std::string description, std::string rawText) {
    ParsedRow r;
    r.line = line;
    r.date = *LocalDate::make(2026, 2, 28);
    r.amount = -1234;
    r.description = std::move(description);
    r.rawText = std::move(rawText);
    return r;
}

// Every row must read back exactly as it was added, wherever the store chose to keep each text: in the source
// text, inside the row's raw text, or in its own buffer.
TEST(ParsedRowsTests, EveryRowReadsBackAsItWasAdded) {
    const auto source = std::make_shared<const std::string>(
        "02/28/2026,\"SAY \"\"HI\"\"\",-12.34,Food\n02/28/2026,PLAIN SHOP,-1.00,\n" + std::string(70'000, 'x'));
    const std::string_view text = *source;
    const std::string_view firstRaw = text.substr(0, text.find('\n'));

    ParsedRow full = row(2, "SAY \"HI\"", std::string(firstRaw));
    full.postedDate = *LocalDate::make(2026, 3, 1);
    full.bankMerchant = "SAY";
    full.bankCategory = "Food";
    full.status = TransactionStatus::pending;
    full.checkNumber = "";  // present but empty is not absent
    full.occurrence = 3;
    full.cardIdentifier = "Card ending 1234";
    full.externalID = std::string(300, 'i');  // longer than one byte of length
    ParsedRow unicode = row(3, "CAF\u00C9 \u00B7 \u65E5\u672C", "no source here");
    ParsedRow longRaw = row(4, "xxxx", std::string(text.substr(text.size() - 70'000)));
    longRaw.bankCategory = "x";
    ParsedRow emptyRaw = row(5, "", "");
    const std::vector<ParsedRow> values = {full, unicode, longRaw, emptyRaw};

    ParsedRows fromValues;
    ParsedRows fromSource(source, text, 2);
    for (const ParsedRow& value : values) {
        fromValues.push_back(value);
        ParsedRowParts parts;
        parts.line = value.line;
        parts.date = value.date;
        parts.postedDate = value.postedDate;
        parts.amount = value.amount;
        parts.description = value.description;
        parts.bankMerchant = value.bankMerchant;
        parts.bankCategory = value.bankCategory;
        parts.status = value.status;
        parts.checkNumber = value.checkNumber;
        parts.occurrence = value.occurrence;
        parts.cardIdentifier = value.cardIdentifier;
        parts.externalID = value.externalID;
        // The raw text as the file's own bytes where it is there, as the analysis hands it over.
        const auto at = text.find(value.rawText);
        parts.rawText = value.rawText.empty() || at == std::string_view::npos ? std::string_view(value.rawText)
                                                                               : text.substr(at, value.rawText.size());
        fromSource.add(parts);
    }
    ASSERT_EQ(fromValues.size(), values.size());
    ASSERT_EQ(fromSource.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fromValues[i].value(), values[i]);
        EXPECT_EQ(fromSource[i].value(), values[i]);
        EXPECT_EQ(fromSource[i], fromValues[i]);
        EXPECT_EQ(fromSource[i].fingerprint(), ImportAnalyzer::fingerprint(values[i].date, values[i].amount,
                                                                           values[i].description));
    }
    EXPECT_EQ(fromSource, fromValues);
    EXPECT_EQ(fromSource[0].rawText().bytes().data(), text.data()) << "a raw text found in the source is not copied";
    EXPECT_THROW(fromSource.at(values.size()), std::out_of_range);
}

TEST(ParsedRowsTests, CopiesShareRowsUntilOneAddsARow) {
    ParsedRows first{row(2, "ONE", "a,ONE"), row(3, "TWO", "b,TWO")};
    const ParsedRows second = first;
    const ParsedRowView kept = second[1];
    first.push_back(row(4, "THREE", "c,THREE"));
    first.push_back(row(5, "FOUR", "d,FOUR"));
    EXPECT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(kept.description(), "TWO");
    EXPECT_EQ(second[0].rawText(), "a,ONE");
    EXPECT_EQ(first[3].description(), "FOUR");
    EXPECT_NE(first, second);
}

// The store keeps copied texts in blocks that fill up and are never moved: rows spread over many blocks, a row
// larger than any block, and a copy taken part way that then grows on its own all read back as added.
TEST(ParsedRowsTests, RowsOverManyBlocksReadBack) {
    std::vector<ParsedRow> added;
    for (int i = 0; i < 3000; ++i) {
        // The description is not in the raw text, so both are copied: about 1.5 MB in all.
        ParsedRow r = row(i + 2, "SHOP " + std::to_string(i) + std::string(250, 'd'),
                          "raw " + std::to_string(i) + std::string(250, 'r'));
        if (i == 1500) r.description = std::string(3'000'000, 'w');  // larger than a block
        if (i % 7 == 0) r.bankMerchant = "MERCHANT " + std::to_string(i);
        added.push_back(std::move(r));
    }
    ParsedRows rows;
    ParsedRows partWay;
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (i == 2000) partWay = rows;
        rows.push_back(added[i]);
    }
    ASSERT_EQ(rows.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) EXPECT_EQ(rows[i].value(), added[i]) << "row " << i;
    partWay.push_back(added[0]);
    ASSERT_EQ(partWay.size(), 2001u);
    for (std::size_t i = 0; i < 2000; ++i) EXPECT_EQ(partWay[i].value(), added[i]) << "row " << i;
    EXPECT_EQ(partWay[2000].value(), added[0]);
    // The blocks hold what was copied, not twice it.
    EXPECT_LT(rows.heldBytes(), 2 * (3'000'000 + 3000 * 600));
}

// The analysis keeps the file's bytes rather than a copy of every row, and a plan keeps the analysis' rows
// rather than a copy: the bytes live exactly as long as something that reads them.
TEST(ParsedRowsTests, AnalysisAndPlanShareTheFilesBytesAndLetThemGo) {
    auto bytes = std::make_shared<const std::string>(
        "Transaction Date,Post Date,Description,Category,Type,Amount,Memo\n"
        "01/05/2026,01/06/2026,CORNER CAFE,Food & Drink,Sale,-4.50,\n"
        "01/04/2026,01/05/2026,HARDWARE BARN,Home,Sale,-19.99,\n");
    const std::weak_ptr<const std::string> watch = bytes;
    const char* start = bytes->data();
    const std::size_t size = bytes->size();
    auto analysis = std::make_unique<FileAnalysis>(
        ImportAnalyzer::analyze("Chase1234_Activity.CSV", std::move(bytes), ImportProfile::builtIns(), false));
    ASSERT_EQ(analysis->rows.size(), 2u);
    for (const ParsedRowView r : analysis->rows) {
        EXPECT_GE(r.rawText().bytes().data(), start);
        EXPECT_LE(r.rawText().bytes().data() + r.rawText().bytes().size(), start + size);
    }

    const UUID account = UUID::random();
    auto plan = std::make_unique<ImportPlan>(ImportPlanner::plan(*analysis, account, Ledger{}));
    EXPECT_EQ(plan->rows[1].row.rawText().bytes().data(), analysis->rows[1].rawText().bytes().data());
    analysis.reset();
    EXPECT_FALSE(watch.expired()) << "the plan still reads the rows";
    EXPECT_EQ(plan->rows[0].row.description(), "CORNER CAFE");
    plan.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace mossbridge
