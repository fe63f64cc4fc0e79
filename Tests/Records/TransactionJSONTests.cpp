// The stored text of a transaction is written and read without a tree; these tests hold the fast paths to the
// tree's own writer and reader, byte for byte and failure for failure.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "ModelSamples.h"
#include "RandomStoredTransactions.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using testing::fullTransaction;

// What reading gave: the record, or the failure's sentence and where it happened.
using Outcome = std::variant<LedgerTransaction, std::string>;

template <typename Read>
Outcome outcomeOf(Read read) {
    try {
        return read();
    } catch (const RecordReadError& error) {
        return std::string(error.what()) + " @ " + error.path();
    }
}

Outcome fastRead(const std::string& text) {
    return outcomeOf([&] { return decodeRecord<LedgerTransaction>(text); });
}
Outcome treeRead(const std::string& text) {
    return outcomeOf([&] { return fromJSON<LedgerTransaction>(parseJSON(text)); });
}

std::string describe(const Outcome& outcome) {
    if (const auto* failure = std::get_if<std::string>(&outcome)) return "failure: " + *failure;
    return "record: " + dumpJSON(toJSON(std::get<LedgerTransaction>(outcome)));
}

// Texts that test the writer's escaping: quotes, back slashes, every control character, DEL, composed and
// decomposed letters, four-byte characters, and bytes that are not UTF-8 at all.
std::string awkwardText(std::mt19937_64& random) {
    static const std::vector<std::string> kPieces = {
        "COFFEE", " ", "\"", "\\", "/", "\x7F", "caf\xC3\xA9", "cafe\xCC\x81", "\xF0\x9F\x98\x80", "\xE2\x82\xAC",
        "\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xE0\x80\x80", "'", "<>", "\t", "\n",
    };
    std::string text;
    const int pieces = static_cast<int>(random() % 6);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 4 == 0) {
            text.push_back(static_cast<char>(random() % 0x20));  // a control character
        } else {
            text += kPieces[random() % kPieces.size()];
        }
    }
    return text;
}

UUID randomID(std::mt19937_64& random) {
    UUID id;
    for (auto& byte : id.bytes) byte = static_cast<std::uint8_t>(random());
    return id;
}

LedgerTransaction randomTransaction(std::mt19937_64& random) {
    LedgerTransaction t = fullTransaction();
    auto maybe = [&random] { return random() % 2 == 0; };
    t.id = randomID(random);
    t.accountID = randomID(random);
    t.batchID = maybe() ? std::optional<UUID>(randomID(random)) : std::nullopt;
    t.sourceLine = static_cast<std::int64_t>(random() % 100000) - 5;
    t.amount = maybe() ? static_cast<std::int64_t>(random()) : -static_cast<std::int64_t>(random() % 100000);
    t.currency = maybe() ? "USD" : awkwardText(random);
    t.rawDescription = awkwardText(random);
    t.bankMerchant = maybe() ? std::optional<std::string>(awkwardText(random)) : std::nullopt;
    t.bankCategory = maybe() ? std::optional<std::string>(awkwardText(random)) : std::nullopt;
    t.checkNumber = maybe() ? std::optional<std::string>("1042") : std::nullopt;
    t.fingerprint = awkwardText(random);
    t.occurrence = static_cast<std::int64_t>(random() % 4);
    t.evidence = awkwardText(random);
    t.note = awkwardText(random);
    t.voided = maybe();
    if (maybe()) t.suggestion.reset();
    if (maybe()) t.spendingAssignment.reset();
    if (maybe()) t.inheritedAssignment.reset();
    if (maybe()) t.originalDetails.reset();
    if (maybe()) t.revisions.reset();
    if (maybe()) t.splits.reset();
    if (maybe()) t.entrySource.reset();
    if (maybe()) t.transferPairID.reset();
    if (maybe()) t.supersededBy.reset();
    t.cardIdentifier = maybe() ? std::optional<std::string>(awkwardText(random)) : std::nullopt;
    t.externalID = maybe() ? std::optional<std::string>(awkwardText(random)) : std::nullopt;
    return t;
}

TEST(TransactionJSONTests, TextWriterGivesTheTreeWritersBytesAndReadsBackAsTheTreeReads) {
    std::mt19937_64 random(20260312);
    for (int i = 0; i < 3000; ++i) {
        const LedgerTransaction t = randomTransaction(random);
        const std::string text = encodeRecord(t);
        ASSERT_EQ(text, dumpJSON(toJSON(t))) << "case " << i;
        const Outcome fast = fastRead(text);
        const Outcome tree = treeRead(text);
        ASSERT_EQ(describe(fast), describe(tree)) << "case " << i;
        ASSERT_TRUE(std::holds_alternative<LedgerTransaction>(fast));
    }
}

// The stored bytes of thousands of random transactions, every optional member absent, empty or set, against the
// digest the format has always given for them: how a transaction is held in memory never shows in its file.
// Each text reads back, on both roads, as the very record that wrote it.
TEST(TransactionJSONTests, StoredTextOfRandomRecordsKeepsItsBytesAndReadsBackEqual) {
    std::mt19937_64 random(20261213);
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i) {
        const LedgerTransaction t = testing::randomStoredTransaction(random);
        texts.push_back(encodeRecord(t));
        ASSERT_EQ(decodeRecord<LedgerTransaction>(texts.back()), t) << "case " << i << ": " << texts.back();
        ASSERT_EQ(fromJSON<LedgerTransaction>(parseJSON(texts.back())), t) << "case " << i;
        ASSERT_EQ(std::hash<LedgerTransaction>{}(decodeRecord<LedgerTransaction>(texts.back())),
                  std::hash<LedgerTransaction>{}(t))
            << "case " << i;
    }
    texts.push_back(encodeRecord(fullTransaction()));
    texts.push_back(encodeRecord(LedgerTransaction{}));
    EXPECT_EQ(testing::storedTextDigest(texts), 0xc41c4f22d48f2b22ULL);
}

TEST(TransactionJSONTests, FullRecordRoundTripsExactly) {
    const LedgerTransaction t = fullTransaction();
    EXPECT_EQ(decodeRecord<LedgerTransaction>(encodeRecord(t)), t);
}

// Texts no writer of ours produces: the fast reader must read each exactly as the tree reader does, or fail
// with the same sentence at the same place.
TEST(TransactionJSONTests, IrregularTextsReadAsTheTreeReadsThem) {
    const std::string base = encodeRecord(fullTransaction());
    auto replaced = [&base](const std::string& from, const std::string& to) {
        std::string text = base;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    const std::string amount = "\"amount\":" + std::to_string(fullTransaction().amount);
    const std::string note = "\"note\":" + dumpJSON(Json(fullTransaction().note));
    const std::string voided = std::string("\"voided\":") + (fullTransaction().voided ? "true" : "false");
    const std::string id = "\"id\":\"" + fullTransaction().id.text() + "\"";
    const std::string lowerID = [&] {
        std::string text = id;
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }();
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"required member null", replaced(note, "\"note\":null")},
        {"required member missing", replaced(note + ",", "")},
        {"required member null, then given again", replaced(note, "\"note\":null," + note)},
        {"required member given, then null", replaced(note, note + ",\"note\":null")},
        {"optional member null", replaced("{", "{\"batchID\":null,")},
        {"a member given twice, the later wins", replaced(amount, amount + ",\"amount\":12")},
        {"whole number written as a float", replaced(amount, "\"amount\":12.0")},
        {"whole number with a fraction", replaced(amount, "\"amount\":12.5")},
        {"whole number in exponent form", replaced(amount, "\"amount\":1e3")},
        {"whole number past 64 bits", replaced(amount, "\"amount\":18446744073709551616")},
        {"whole number past the signed range", replaced(amount, "\"amount\":9223372036854775808")},
        {"whole number as text", replaced(amount, "\"amount\":\"12\"")},
        {"flag as a number", replaced(voided, "\"voided\":1")},
        {"id in lower case", replaced(id, lowerID)},
        {"id that is no UUID", replaced(id, "\"id\":\"nope\"")},
        {"case name in the wrong letter case", replaced("\"status\":\"", "\"status\":\"X")},
        {"date that does not exist", replaced("\"date\":\"", "\"date\":\"2023-02-30\",\"x\":\"")},
        {"unknown members of every shape", replaced("{", "{\"extra\":{\"a\":[1,2,{\"b\":null}]},\"more\":[],\"n\":1.5,")},
        {"members in another order", [&] {
             std::string text = replaced(id + ",", "");
             return text.insert(text.size() - 1, "," + id);
         }()},
        {"nested value that does not read", replaced("\"splits\":[", "\"splits\":[{\"categoryID\":5},")},
        {"nested value of the wrong type", replaced("\"revisions\":[", "\"revisions\":{\"a\":[")},
        {"assignment with two forms", replaced("\"spendingAssignment\":{", "\"spendingAssignment\":{\"shared\":{},")},
        {"text member holding an object", replaced(note, "\"note\":{\"a\":1}")},
        {"record is a list", "[" + base + "]"},
        {"record is text", "\"record\""},
        {"record is null", "null"},
        {"trailing text", base + " x"},
        {"two records", base + base},
        {"not JSON", "{\"id\":"},
        {"lone surrogate escape", replaced(note, "\"note\":\"\\ud800\"")},
        {"escaped text", replaced(note, "\"note\":\"a\\u00e9\\n\\\"\"")},
        {"bytes that are not UTF-8", replaced(note, "\"note\":\"\xFF\"")},
        {"empty object", "{}"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(fastRead(c.text)), describe(treeRead(c.text)));
    }
}

}  // namespace
}  // namespace mossbridge
