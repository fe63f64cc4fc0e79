/*
 * Checks how a LedgerTransaction and its nested entries are written to JSON, read back, compared
 * and hashed, and how long fingerprint keys are shortened. The transaction tests start from
 * newTransaction(), whose optional fields are empty, or from the sample fullTransaction(), which
 * fills every key. The reading tests turn the full record into Json, replace or drop one key, and
 * expect either RecordReadError or a record that can be compared with the sample. Two key tables
 * drive those loops and also fix the written order, so a field added to the record has to be
 * entered there too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "ModelSamples.h"
#include "Records/Models.h"
#include "Values/Digest.h"

namespace mossbridge {
namespace {

using testing::fullTransaction;
using testing::testDate;
using testing::testUUID;
using testing::with;
using testing::without;

// The five nullopt arguments are batchID, postedDate, bankMerchant, bankCategory and checkNumber.
// Fields the constructor does not take keep their defaults, and the minimal JSON form relies on
// that.
LedgerTransaction newTransaction() {
    return LedgerTransaction(testUUID(1), testUUID(2), std::nullopt, 3, testDate(2024, 1, 2), std::nullopt, -500,
                             "USD", "COFFEE", std::nullopt, std::nullopt, std::nullopt, TransactionStatus::posted,
                             "fp", 1);
}

// The keys a reader insists on, 16 of the 34. Their order matters as well: it is the order of
// kAllKeysInOrder with the optional keys left out, and the minimal record is compared with it as a
// sequence.
const char* const kRequiredKeys[] = {"id",          "accountID", "sourceLine", "date",   "amount", "currency",
                                     "rawDescription", "status", "fingerprint", "occurrence", "kind", "method",
                                     "evidence",    "review",    "voided",     "note"};

// The exact order in which a full record is written. A key that is here but not in kRequiredKeys
// is treated as optional by the tests below.
const char* const kAllKeysInOrder[] = {
    "id",           "accountID",      "batchID",          "sourceLine",   "date",           "postedDate",
    "amount",       "currency",       "rawDescription",   "bankMerchant", "bankCategory",   "checkNumber",
    "status",       "fingerprint",    "occurrence",       "kind",         "categoryID",     "merchantID",
    "method",       "evidence",       "review",           "suggestion",   "transferPairID", "supersededBy",
    "voided",       "note",           "spendingAssignment", "inheritedAssignment", "cardIdentifier", "entrySource",
    "originalDetails", "revisions",   "splits",           "externalID"};

// Returns the keys in the order the object iterates them. The order tests therefore need a Json
// type that keeps insertion order; one that sorted its keys would put accountID before id.
std::vector<std::string> keysOf(const Json& json) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(TransactionModelTests, NewTransactionStartsUnfiledAndNeedsReview) {
    LedgerTransaction t = newTransaction();
    EXPECT_EQ(t.kind, TransactionKind::unknown);
    EXPECT_EQ(t.method, MatchMethod::none);
    EXPECT_EQ(t.review, ReviewState::unresolved);
    EXPECT_EQ(t.evidence, "");
    EXPECT_EQ(t.note, "");
    EXPECT_FALSE(t.voided);
    // These 13 optionals are the ones the constructor does not take; together with its five
    // nullopt arguments they make up the 18 optional keys.
    EXPECT_FALSE(t.categoryID || t.merchantID || t.suggestion || t.transferPairID || t.supersededBy ||
                 t.spendingAssignment || t.inheritedAssignment || t.cardIdentifier || t.entrySource ||
                 t.originalDetails || t.revisions || t.splits || t.externalID);
    EXPECT_TRUE(t.isActive());
    EXPECT_TRUE(t.needsReview());
    EXPECT_FALSE(t.isManualEntry());
}

TEST(TransactionModelTests, DerivedProperties) {
    // A record is active when it is neither superseded nor voided. It needs review only when it is
    // active and its state is unresolved or suggested, so voiding a suggested record takes it out
    // of review without changing its review state.
    const struct {
        const char* name;
        ReviewState review;
        bool superseded;
        bool voided;
        bool active;
        bool needsReview;
    } kCases[] = {
        {"unresolved active", ReviewState::unresolved, false, false, true, true},
        {"suggested active", ReviewState::suggested, false, false, true, true},
        {"automatic", ReviewState::automatic, false, false, true, false},
        {"confirmed", ReviewState::confirmed, false, false, true, false},
        {"superseded unresolved", ReviewState::unresolved, true, false, false, false},
        {"voided suggested", ReviewState::suggested, false, true, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LedgerTransaction t = newTransaction();
        t.review = c.review;
        t.voided = c.voided;
        if (c.superseded) {
            t.supersededBy = testUUID(99);
        }
        EXPECT_EQ(t.isActive(), c.active);
        EXPECT_EQ(t.needsReview(), c.needsReview);
    }

    LedgerTransaction t = newTransaction();
    // Inflow means strictly above zero, so a zero amount is not one. INT64_MIN has no positive
    // counterpart, so a check that worked by negating the amount would overflow on it.
    for (Cents amount : {Cents(0), Cents(-1), Cents(INT64_MIN)}) {
        t.amount = amount;
        EXPECT_FALSE(t.isInflow()) << amount;
    }
    t.amount = 1;
    EXPECT_TRUE(t.isInflow());
    t.entrySource = TransactionEntrySource::manual;
    EXPECT_TRUE(t.isManualEntry());
}

TEST(TransactionModelTests, FullRecordRoundTripsWithKeysInDeclarationOrder) {
    LedgerTransaction t = fullTransaction();
    Json json = toJSON(t);
    // Compares whole sequences, so a missing, extra or moved key fails alike.
    EXPECT_EQ(keysOf(json), std::vector<std::string>(std::begin(kAllKeysInOrder), std::end(kAllKeysInOrder)));
    EXPECT_EQ(decodeRecord<LedgerTransaction>(encodeRecord(t)), t);
    // The time is written as a plain number with its fraction kept. A quarter is a power of two,
    // so 750000000.25 is held exactly by a double and can be compared with ==.
    EXPECT_EQ(json["revisions"][0]["changedAt"].get<double>(), 7.5e8 + 0.25);
    EXPECT_EQ(json["entrySource"], "openingBalance");
}

TEST(TransactionModelTests, MinimalRecordWritesOnlyTheRequiredKeys) {
    LedgerTransaction t = newTransaction();
    Json json = toJSON(t);
    EXPECT_EQ(keysOf(json), std::vector<std::string>(std::begin(kRequiredKeys), std::end(kRequiredKeys)));
    // Empty text is still written for these two, because a reader rejects a record in which they
    // are missing.
    EXPECT_EQ(json["note"], "");
    EXPECT_EQ(json["evidence"], "");
    // An absent optional has to be left out, not written as null. The search covers the whole
    // text, so it also relies on no value in this record containing that word.
    EXPECT_EQ(encodeRecord(t).find("null"), std::string::npos);
    EXPECT_EQ(fromJSON<LedgerTransaction>(json), t);
}

TEST(TransactionModelTests, EveryRequiredKeyMustBePresentAndNotNull) {
    Json json = toJSON(fullTransaction());
    // Each pass starts again from the full record, so the one key that was dropped or set to null
    // is the only possible cause of the error.
    for (const char* key : kRequiredKeys) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<LedgerTransaction>(without(json, key)), RecordReadError);
        EXPECT_THROW(fromJSON<LedgerTransaction>(with(json, key, nullptr)), RecordReadError);
    }
}

TEST(TransactionModelTests, OptionalKeysReadAbsentWhenMissingOrNull) {
    Json json = toJSON(fullTransaction());
    for (const char* key : kAllKeysInOrder) {
        // The std::string is needed: it makes the comparison go by content, where two char
        // pointers would be compared by address.
        if (std::find(std::begin(kRequiredKeys), std::end(kRequiredKeys), std::string(key)) != std::end(kRequiredKeys)) {
            continue;
        }
        SCOPED_TRACE(key);
        LedgerTransaction missing = fromJSON<LedgerTransaction>(without(json, key));
        LedgerTransaction null = fromJSON<LedgerTransaction>(with(json, key, nullptr));
        EXPECT_EQ(missing, null);
        // This also proves that the sample fills the key. If it held no value there, dropping the
        // key would change nothing and the pass would test nothing.
        EXPECT_NE(missing, fullTransaction());
        EXPECT_FALSE(toJSON(missing).contains(key));
    }
}

TEST(TransactionModelTests, MalformedValuesMakeTheRecordUnreadable) {
    const Json full = toJSON(fullTransaction());
    // Each row puts one bad value into a record that otherwise reads. Values are not converted
    // between types: 1 is no status, "-1250" no amount and true no line number. Enum text must
    // match exactly, so "expense" reads but "Expense" does not. Text of the right shape can still
    // fail, as month 13 does, and so does an id of the right length that ends in Z.
    const struct {
        const char* name;
        const char* key;
        Json value;
    } kCases[] = {
        {"kind label", "kind", "Spending"},
        {"kind capitalised", "kind", "Expense"},
        {"method label", "method", "Your rule"},
        {"review unknown", "review", "pending"},
        {"status number", "status", 1},
        {"amount fraction", "amount", 12.5},
        {"amount text", "amount", "-1250"},
        {"sourceLine flag", "sourceLine", true},
        {"voided text", "voided", "false"},
        {"date impossible", "date", "2024-13-01"},
        {"postedDate number", "postedDate", 20240306},
        {"id malformed", "id", "00000000-0000-4000-8000-00000000000Z"},
        {"categoryID number", "categoryID", 4},
        {"entrySource capitalised", "entrySource", "OpeningBalance"},
        {"entrySource shortened", "entrySource", "opening"},
        {"suggestion source label", "suggestion",
         Json::parse(R"({"kind":"expense","source":"Similar merchant","reason":"r"})")},
        {"assignment two cases", "spendingAssignment", Json::parse(R"({"shared":{},"unassigned":{}})")},
        {"splits not a list", "splits", Json::object()},
        {"split without note", "splits",
         Json::parse(R"([{"id":"00000000-0000-4000-8000-000000000011",)"
                     R"("categoryID":"00000000-0000-4000-8000-000000000004","amount":-1}])")},
        {"revision without reason", "revisions",
         Json::parse(R"([{"id":"00000000-0000-4000-8000-000000000010","changedAt":1,)"
                     R"("before":{"date":"2024-01-01","amount":1,"description":"a"},)"
                     R"("after":{"date":"2024-01-01","amount":2,"description":"a"}}])")},
        {"details amount text", "originalDetails",
         Json::parse(R"({"date":"2024-01-01","amount":"1","description":"a"})")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Faults inside nested entries surface as the same exception and reject the whole
        // transaction; a bad split or revision is not skipped.
        EXPECT_THROW(fromJSON<LedgerTransaction>(with(full, c.key, c.value)), RecordReadError);
    }
}

TEST(TransactionModelTests, UnknownKeysAreIgnored) {
    Json json = toJSON(fullTransaction());
    // Unknown keys are accepted both at the top level and inside a nested revision. They are
    // dropped on reading, since the result equals the sample that never had them.
    json["futureField"] = Json::array({1, 2});
    json["revisions"][0]["editor"] = "someone";
    EXPECT_EQ(fromJSON<LedgerTransaction>(json), fullTransaction());
}

TEST(TransactionModelTests, EmptySplitsAreNotTheSameAsNoSplits) {
    LedgerTransaction split = newTransaction();
    // An optional holding an empty list differs from an empty optional, so it has to be written as
    // an empty array. Leaving the key out would read back as no splits at all.
    split.splits = std::vector<TransactionSplit>{};
    LedgerTransaction back = decodeRecord<LedgerTransaction>(encodeRecord(split));
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(back.splits.has_value());
    EXPECT_TRUE(back.splits->empty());
    EXPECT_NE(back, newTransaction());
}

TEST(TransactionModelTests, EveryFieldTakesPartInEquality) {
    // A different valid value for each key; reading it must give a record
    // that is not equal to the original, and (almost surely) hashes apart.
    const Json full = toJSON(fullTransaction());
    const struct {
        const char* key;
        Json value;
    } kChanges[] = {
        {"id", testUUID(90).text()},
        {"accountID", testUUID(90).text()},
        {"batchID", testUUID(90).text()},
        {"sourceLine", 15},
        {"date", "2024-03-07"},
        {"postedDate", "2024-03-07"},
        {"amount", -1251},
        {"currency", "usd"},
        {"rawDescription", "STAR MARKET #13"},
        {"bankMerchant", "Star"},
        {"bankCategory", "Food"},
        {"checkNumber", "1043"},
        {"status", "posted"},
        {"fingerprint", "fp-2"},
        {"occurrence", 3},
        {"kind", "income"},
        {"categoryID", testUUID(90).text()},
        {"merchantID", testUUID(90).text()},
        {"method", "manual"},
        {"evidence", "Other."},
        {"review", "confirmed"},
        {"suggestion", Json::parse(R"({"merchantName":"Star","categoryID":"00000000-0000-4000-8000-000000000006",)"
                                   R"("kind":"expense","source":"similar","reason":"Different reason."})")},
        {"transferPairID", testUUID(90).text()},
        {"supersededBy", testUUID(90).text()},
        {"voided", false},
        {"note", "weekly shop "},
        {"spendingAssignment", Json::parse(R"({"person":{"_0":"00000000-0000-4000-8000-000000000090"}})")},
        {"inheritedAssignment", Json::parse(R"({"unassigned":{}})")},
        {"cardIdentifier", "1235"},
        {"entrySource", "manual"},
        {"originalDetails", Json::parse(R"({"date":"2024-03-04","amount":-1200,"description":"star mkt"})")},
        {"revisions", Json::array()},
        {"splits", Json::array()},
        {"externalID", "FITID-78"},
    };
    // Makes a key added to kAllKeysInOrder fail to compile until a row is added here. It compares
    // the two counts, not the names.
    static_assert(std::size(kChanges) == std::size(kAllKeysInOrder));
    const LedgerTransaction original = fullTransaction();
    for (const auto& c : kChanges) {
        SCOPED_TRACE(c.key);
        LedgerTransaction changed = fromJSON<LedgerTransaction>(with(full, c.key, c.value));
        EXPECT_NE(changed, original);
        EXPECT_NE(std::hash<LedgerTransaction>{}(changed), std::hash<LedgerTransaction>{}(original));
    }
}

TEST(TransactionModelTests, EqualTransactionsCollapseInAHashSet) {
    // The two full records are built separately, so they collapse only if equal records also hash
    // alike. Three go in and two remain.
    std::unordered_set<LedgerTransaction> set{fullTransaction(), fullTransaction(), newTransaction()};
    EXPECT_EQ(set.size(), 2u);
}

TEST(TransactionModelTests, EntryValuesRoundTripAndReadStrictly) {
    // Copies the revision out of a temporary transaction. Binding a reference instead would leave
    // it dangling once this statement ends.
    TransactionRevision revision = *fullTransaction().revisions->begin();
    EXPECT_EQ(fromJSON<TransactionRevision>(toJSON(revision)), revision);
    TransactionRevision later = revision;
    // A millisecond must count. Doubles near 750000000 lie about a ten-millionth of a second
    // apart, so the sum really is a different value.
    later.changedAt = Date{revision.changedAt.secondsSinceReferenceDate + 0.001};
    EXPECT_NE(later, revision);

    TransactionDetails upper{testDate(2024, 1, 1), 5, "Coffee"};
    TransactionDetails lower{testDate(2024, 1, 1), 5, "coffee"};
    EXPECT_NE(upper, lower);

    Json split = toJSON(TransactionSplit{testUUID(1), testUUID(2), -300, ""});
    // Fixes the exact text of a split: key order, no spaces, a signed integer amount, and the note
    // written even though it is empty.
    EXPECT_EQ(dumpJSON(split), R"({"id":"00000000-0000-4000-8000-000000000001",)"
                               R"("categoryID":"00000000-0000-4000-8000-000000000002","amount":-300,"note":""})");
    for (const char* key : {"id", "categoryID", "amount", "note"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<TransactionSplit>(without(split, key)), RecordReadError);
    }
}

}  // namespace
}  // namespace mossbridge

namespace mossbridge {
namespace {

// A key at the bound is kept whole; one byte more is cut after at most 240 bytes, on a character boundary, and
// ends in "#" and the SHA-256 of the whole key; bounding a bounded key changes nothing.
TEST(BoundedFingerprintTests, LongKeysAreCutOnACharacterAndCarryTheDigestOfTheWhole) {
    const std::string euro = "\xE2\x82\xAC";
    // Grows in steps of three bytes and stops at the first size not below 400, which is 402 bytes
    // or 134 characters.
    std::string euros;
    while (euros.size() < 400) euros += euro;
    struct Case {
        const char* name;
        std::string key;
        std::size_t keptBytes;  // of the key's start; the whole key when it is not cut
    };
    // In the last row the characters end at byte 1 + 3k. With k = 79 that is 238, and the next
    // would end at 241, past the 240 allowed, so 238 bytes are kept.
    const std::vector<Case> cases = {
        {"short", "2025-02-03|-1999|HARDWARE BARN 0042", 36},
        {"at the bound", std::string(kMaxFingerprintBytes, 'A'), kMaxFingerprintBytes},
        {"one byte over", std::string(kMaxFingerprintBytes + 1, 'A'), kFingerprintPrefixBytes},
        // After one ASCII letter, byte 240 falls inside a three-byte character: it is left out whole.
        {"three-byte characters", "x" + euros, 238},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bounded = boundedFingerprint(c.key);
        EXPECT_LE(bounded.size(), kMaxFingerprintBytes);
        // Holds because a shortened key fits within the bound itself. If it did not, each further
        // pass would cut and hash it again and the key would keep changing.
        EXPECT_EQ(boundedFingerprint(bounded), bounded);
        if (c.key.size() <= kMaxFingerprintBytes) {
            EXPECT_EQ(bounded, c.key);
            continue;
        }
        // The digest is taken over the whole key, not over the part that is kept.
        EXPECT_EQ(bounded, c.key.substr(0, c.keptBytes) + "#" + sha256(c.key));
    }
    // Keys that differ only past the cut stay apart.
    std::string other = euros;
    // Replaces only the last byte, so the length and the kept start are the same for both keys and
    // the digest alone tells them apart.
    other.back() = 'x';
    EXPECT_NE(boundedFingerprint(other), boundedFingerprint(euros));
}

}  // namespace
}  // namespace mossbridge
