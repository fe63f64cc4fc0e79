/*
 * Checks that import batches, budgets and change sets survive the trip to JSON and back, and that
 * damaged input is refused. A test takes a full sample or a small literal, drops or replaces a
 * key, and expects RecordReadError or a defined default. The tests share no state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModelSamples.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using testing::fullBatch;
using testing::fullChangeSet;
using testing::testUUID;
using testing::with;
using testing::without;

TEST(ImportRecordsTests, BatchRoundTripAndStrictReading) {
    ImportBatch batch = fullBatch();
    Json json = toJSON(batch);
    EXPECT_EQ(fromJSON<ImportBatch>(json), batch);
    for (const char* key : {"id", "fileName", "fileHash", "accountID", "profileID", "importedAt", "counts"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<ImportBatch>(without(json, key)), RecordReadError);
    }

    // Each call to without() drops one key, hence the nesting. Both dates may be absent, and
    // writing the batch again must leave the keys out instead of storing null.
    Json noDates = without(without(json, "firstDate"), "lastDate");
    ImportBatch undated = fromJSON<ImportBatch>(noDates);
    EXPECT_FALSE(undated.firstDate || undated.lastDate);
    Json written = toJSON(undated);
    EXPECT_FALSE(written.contains("firstDate") || written.contains("lastDate"));

    // One counter missing from the nested object refuses the whole batch, so a lost count is not
    // mistaken for zero.
    Json countsWithoutBlank = json;
    countsWithoutBlank["counts"].erase("blank");
    EXPECT_THROW(fromJSON<ImportBatch>(countsWithoutBlank), RecordReadError);
}

TEST(ImportRecordsTests, CountsTakePartInEquality) {
    EXPECT_EQ(ImportCounts{}, (ImportCounts{0, 0, 0, 0, 0, 0, 0, 0}));
    ImportBatch a = fullBatch();
    ImportBatch b = fullBatch();
    b.counts.errors += 1;
    EXPECT_NE(a, b);
    // Comparing whole text also pins the order of the keys, which a comparison of values might
    // miss.
    EXPECT_EQ(dumpJSON(toJSON(ImportCounts{})),
              R"({"totalRows":0,"imported":0,"duplicates":0,"replacedPending":0,"heldDuplicates":0,)"
              R"("forcedDuplicates":0,"errors":0,"blank":0})");
}

TEST(ImportRecordsTests, BudgetReadsStrictly) {
    Budget budget{testUUID(1), testUUID(2), 125000};
    Json json = toJSON(budget);
    EXPECT_EQ(fromJSON<Budget>(json), budget);
    // 1250.5 has a fraction, so it must be refused and not rounded to 1250 or 1251.
    EXPECT_THROW(fromJSON<Budget>(with(json, "monthlyAmount", 1250.5)), RecordReadError);
    EXPECT_THROW(fromJSON<Budget>(without(json, "categoryID")), RecordReadError);
}

TEST(ImportRecordsTests, ChangeSetRoundTrip) {
    ChangeSet change = fullChangeSet();
    EXPECT_EQ(decodeRecord<ChangeSet>(encodeRecord(change)), change);
}

TEST(ImportRecordsTests, ChangeSetWithOnlyItsRequiredKeysReadsEmptyListsAndWritesAllTen) {
    Json minimal = Json::parse(R"({"id":"00000000-0000-4000-8000-000000000050","date":730000000.5,"label":"Undo me"})");
    ChangeSet change = fromJSON<ChangeSet>(minimal);
    EXPECT_EQ(change.label, "Undo me");
    EXPECT_TRUE(change.before.empty() && change.merchantsBefore.empty() && change.createdMerchantIDs.empty() &&
                change.createdRuleIDs.empty() && change.createdAIFilingKeys.empty() &&
                change.aiFilingsBefore.empty() && change.createdTransactionIDs.empty());
    Json written = toJSON(change);
    // Ten keys are id, date and label plus the seven lists checked above: empty lists are written
    // as [] and not left out.
    EXPECT_EQ(written.size(), 10u);
    EXPECT_EQ(written["before"], Json::array());

    // A list given as null must read the same as a missing one.
    Json nullLists = minimal;
    nullLists["before"] = nullptr;
    nullLists["createdAIFilingKeys"] = nullptr;
    EXPECT_EQ(fromJSON<ChangeSet>(nullLists), change);
}

TEST(ImportRecordsTests, ChangeSetFailsWhenRequiredKeysOrNestedRecordsDoNotRead) {
    Json json = toJSON(fullChangeSet());
    for (const char* key : {"id", "date", "label"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<ChangeSet>(without(json, key)), RecordReadError);
    }
    // The damage sits inside a list element, so this shows that a nested failure reaches the outer
    // record and the element is not skipped.
    Json badTransaction = json;
    badTransaction["before"][0].erase("voided");
    EXPECT_THROW(fromJSON<ChangeSet>(badTransaction), RecordReadError);
    Json badFiling = json;
    badFiling["aiFilingsBefore"][0].erase("rejected");
    EXPECT_THROW(fromJSON<ChangeSet>(badFiling), RecordReadError);
    EXPECT_THROW(fromJSON<ChangeSet>(with(json, "createdRuleIDs", Json::array({"nope"}))), RecordReadError);
}

}  // namespace
}  // namespace mossbridge
