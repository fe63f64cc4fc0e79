// The stored text of a transaction is written and read without a tree; these tests hold the fast paths to the
// tree's own writer and reader, byte for byte and failure for failure.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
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

// Turns a failed read into a value, so that two readers can be compared whether they succeed or
// fail. Only RecordReadError is caught; another exception type escapes and fails the test, which
// keeps a wrong kind of failure from passing as an expected one.
template <typename Read>
Outcome outcomeOf(Read read) {
    try {
        return read();
    } catch (const RecordReadError& error) {
        // The path is part of the text, so two readers that give the same sentence for different
        // places still count as different.
        return std::string(error.what()) + " @ " + error.path();
    }
}

Outcome fastRead(const std::string& text) {
    return outcomeOf([&] { return decodeRecord<LedgerTransaction>(text); });
}
// Serves as the reference for fastRead(): the text is first parsed into a Json value and the
// record is then built from that.
Outcome treeRead(const std::string& text) {
    return outcomeOf([&] { return fromJSON<LedgerTransaction>(parseJSON(text)); });
}

// Outcomes are compared as text, which gives readable messages and is stricter than comparing
// values where equality looks past encoding: composed and decomposed letters have different bytes.
// The prefixes keep a failure from matching a record.
std::string describe(const Outcome& outcome) {
    if (const auto* failure = std::get_if<std::string>(&outcome)) return "failure: " + *failure;
    return "record: " + dumpJSON(toJSON(std::get<LedgerTransaction>(outcome)));
}

// Texts that test the writer's escaping: quotes, back slashes, every control character, DEL, composed and
// decomposed letters, four-byte characters, and bytes that are not UTF-8 at all.
std::string awkwardText(std::mt19937_64& random) {
    // Some pieces break UTF-8 in different ways: \xC3 alone is cut short, \xED\xA0\x80 is an
    // encoded surrogate, \xC0\xAF is longer than its character needs, and \xF4\x90\x80\x80 lies
    // past the last code point.
    static const std::vector<std::string> kPieces = {
        "COFFEE", " ", "\"", "\\", "/", "\x7F", "caf\xC3\xA9", "cafe\xCC\x81", "\xF0\x9F\x98\x80", "\xE2\x82\xAC",
        "\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xE0\x80\x80", "'", "<>", "\t", "\n",
    };
    std::string text;
    const int pieces = static_cast<int>(random() % 6);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 4 == 0) {
            // Covers 0x00 to 0x1F. push_back() keeps a zero byte, which would end the text early
            // if it were appended as a C string.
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
    // Starting from the full sample means that members not drawn below, such as the kind, keep the
    // sample's values. The optional nested members are only ever taken away here;
    // randomNestedTransaction() varies their contents.
    LedgerTransaction t = fullTransaction();
    auto maybe = [&random] { return random() % 2 == 0; };
    t.id = randomID(random);
    t.accountID = randomID(random);
    t.batchID = maybe() ? std::optional<UUID>(randomID(random)) : std::nullopt;
    t.sourceLine = static_cast<std::int64_t>(random() % 100000) - 5;
    // The first form reaches the whole signed 64-bit range, both signs included; the second gives
    // everyday sizes from 0 down to -99999.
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
    // A fixed seed repeats the same records on each run, so the case number in a message is enough
    // to find the failing one again.
    std::mt19937_64 random(20260312);
    for (int i = 0; i < 3000; ++i) {
        const LedgerTransaction t = randomTransaction(random);
        const std::string text = encodeRecord(t);
        ASSERT_EQ(text, dumpJSON(toJSON(t))) << "case " << i;
        const Outcome fast = fastRead(text);
        const Outcome tree = treeRead(text);
        ASSERT_EQ(describe(fast), describe(tree)) << "case " << i;
        // Without this, two readers that fail with the same sentence would pass the comparison
        // above, although the text came from our own writer.
        ASSERT_TRUE(std::holds_alternative<LedgerTransaction>(fast));
    }
}

// The stored bytes of thousands of random transactions, every optional member absent, empty or set, against the
// digest the format has always given for them: how a transaction is held in memory never shows in its file.
// Each text reads back, on both roads, as the very record that wrote it.
TEST(TransactionJSONTests, StoredTextOfRandomRecordsKeepsItsBytesAndReadsBackEqual) {
    // The digest at the end belongs to this seed, to 4000 rounds, to the draws in
    // randomStoredTransaction() and to the two records added after the loop. A change to any of
    // them alters the digest without any change in the stored format.
    std::mt19937_64 random(20261213);
    std::vector<std::string> texts;
    for (int i = 0; i < 4000; ++i) {
        const LedgerTransaction t = testing::randomStoredTransaction(random);
        texts.push_back(encodeRecord(t));
        ASSERT_EQ(decodeRecord<LedgerTransaction>(texts.back()), t) << "case " << i << ": " << texts.back();
        ASSERT_EQ(fromJSON<LedgerTransaction>(parseJSON(texts.back())), t) << "case " << i;
        // Equal records must hash alike, so a record that has been through its text must still be
        // found under the hash of the original.
        ASSERT_EQ(std::hash<LedgerTransaction>{}(decodeRecord<LedgerTransaction>(texts.back())),
                  std::hash<LedgerTransaction>{}(t))
            << "case " << i;
    }
    // Two fixed records join the random ones: the full sample and a default-built transaction,
    // which covers the values a new record starts with.
    texts.push_back(encodeRecord(fullTransaction()));
    texts.push_back(encodeRecord(LedgerTransaction{}));
    EXPECT_EQ(testing::storedTextDigest(texts), 0xc41c4f22d48f2b22ULL);
}

// Points in time as the tree writes them: whole, fractional, tiny, huge, negative, not finite.
Date randomMoment(std::mt19937_64& random) {
    // Infinity and NaN have no number form in JSON, so records drawn from this list are only
    // compared as written text and are not read back. The zeros differ in sign alone, and 5e-324
    // is the smallest positive double.
    static const std::vector<double> kSeconds = {
        0.0, -0.0, 7.5e8, 7.5e8 + 0.25, 1.0 / 3.0, -86400.5, 1e21, 1e-7, 123456789.123456789, 5e-324,
        1.7976931348623157e308, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    // One draw in three gives thousandths of a second, from 0 to 1999999.999, most of which have
    // no exact double and so test how digits are chosen.
    if (random() % 3 == 0) return Date{static_cast<double>(random() % 2000000000) / 1000.0};
    return Date{kSeconds[random() % kSeconds.size()]};
}

// Dates within and beyond what a stored date normally holds (years the fast form does not write itself).
LocalDate randomDay(std::mt19937_64& random) {
    static const std::vector<LocalDate> kOdd = {{1900, 1, 1}, {2200, 12, 31}, {999, 1, 2}, {12345, 6, 7}, {-44, 3, 15}};
    if (random() % 5 == 0) return kOdd[random() % kOdd.size()];
    // The cast comes before the subtraction so that the day number can be negative: it runs from
    // -20000 to 59999.
    return LocalDate::fromDayNumber(static_cast<std::int64_t>(random() % 80000) - 20000);
}

TransactionDetails randomDetails(std::mt19937_64& random) {
    // The members of a braced list are evaluated from left to right, so the day, the amount and
    // the text are drawn in that order under each compiler.
    return {randomDay(random), static_cast<Cents>(random()), awkwardText(random)};
}

// A transaction whose nested values (suggestion, assignments, details, revisions, splits) are random as well.
LedgerTransaction randomNestedTransaction(std::mt19937_64& random) {
    LedgerTransaction t = randomTransaction(random);
    auto maybe = [&random] { return random() % 2 == 0; };
    t.date = randomDay(random);
    // Both branches set the member, so the posted date carried over from the sample does not
    // survive.
    if (maybe()) t.postedDate = randomDay(random); else t.postedDate.reset();
    // Only members that randomTransaction() left present are filled again; the absent ones stay
    // absent, which keeps both states in the mix.
    if (t.suggestion) {
        t.suggestion->merchantName = maybe() ? std::optional<std::string>(awkwardText(random)) : std::nullopt;
        t.suggestion->categoryID = maybe() ? std::optional<UUID>(randomID(random)) : std::nullopt;
        // Picking from allCases() takes in each listed case and follows the list if it grows,
        // without a bound to keep in step.
        t.suggestion->kind = allCases<TransactionKind>()[random() % allCases<TransactionKind>().size()];
        t.suggestion->source = allCases<MatchMethod>()[random() % allCases<MatchMethod>().size()];
        t.suggestion->reason = awkwardText(random);
    }
    const auto assignment = [&]() {
        switch (random() % 3) {
            case 0: return SpendingAssignment::person(randomID(random));
            case 1: return SpendingAssignment::shared();
            default: return SpendingAssignment::unassigned();
        }
    };
    if (t.spendingAssignment) t.spendingAssignment = assignment();
    if (t.inheritedAssignment) t.inheritedAssignment = assignment();
    if (t.originalDetails) t.originalDetails = randomDetails(random);
    if (t.revisions) {
        // clear() empties the list but leaves the optional set. With zero to two entries added
        // after it, an empty list and an absent one are both written.
        t.revisions->clear();
        for (std::uint64_t n = random() % 3; n > 0; --n) {
            t.revisions->push_back({randomID(random), randomMoment(random), randomDetails(random),
                                    randomDetails(random), awkwardText(random)});
        }
    }
    if (t.splits) {
        t.splits->clear();
        for (std::uint64_t n = random() % 4; n > 0; --n) {
            t.splits->push_back({randomID(random), randomID(random), static_cast<Cents>(random()), awkwardText(random)});
        }
    }
    return t;
}

ChangeSet randomChangeSet(std::mt19937_64& random) {
    ChangeSet change;
    change.id = randomID(random);
    change.date = randomMoment(random);
    change.label = awkwardText(random);
    // The loop reads its bound once and counts down, so the draws made inside the body do not
    // affect the number of rounds. Here that gives zero to three transactions.
    for (std::uint64_t n = random() % 4; n > 0; --n) change.before.push_back(randomNestedTransaction(random));
    for (std::uint64_t n = random() % 3; n > 0; --n) {
        // The optional category and kind start absent and are set afterwards in about half of the
        // merchants; the order of these draws is fixed because they stand in separate statements.
        Merchant merchant{randomID(random), awkwardText(random), std::nullopt, std::nullopt, {}, random() % 2 == 0};
        if (random() % 2 == 0) merchant.categoryID = randomID(random);
        if (random() % 2 == 0) merchant.kind = TransactionKind::income;
        for (std::uint64_t k = random() % 3; k > 0; --k) merchant.keys.push_back(awkwardText(random));
        change.merchantsBefore.push_back(std::move(merchant));
    }
    for (std::uint64_t n = random() % 3; n > 0; --n) change.createdMerchantIDs.push_back(randomID(random));
    for (std::uint64_t n = random() % 2; n > 0; --n) change.createdRuleIDs.push_back(randomID(random));
    for (std::uint64_t n = random() % 3; n > 0; --n) change.createdAIFilingKeys.push_back(awkwardText(random));
    for (std::uint64_t n = random() % 3; n > 0; --n) {
        // The kind is the same for each filing; the texts, the time, the flag and the two optional
        // members are what vary.
        AIFiling filing{awkwardText(random), std::nullopt, std::nullopt, TransactionKind::transfer,
                        awkwardText(random), randomMoment(random), random() % 2 == 0};
        if (random() % 2 == 0) filing.merchantName = awkwardText(random);
        if (random() % 2 == 0) filing.categoryID = randomID(random);
        change.aiFilingsBefore.push_back(std::move(filing));
    }
    for (std::uint64_t n = random() % 3; n > 0; --n) change.createdTransactionIDs.push_back(randomID(random));
    return change;
}

// Every value a transaction or an undo step nests is written as text too; each must give the tree's bytes.
static_assert(WritesJSONText<ChangeSet> && WritesJSONText<LedgerTransaction> && WritesJSONText<Suggestion> &&
              WritesJSONText<SpendingAssignment> && WritesJSONText<TransactionRevision> && WritesJSONText<Merchant> &&
              WritesJSONText<AIFiling>);
TEST(TransactionJSONTests, NestedValuesAndUndoStepsWriteTheTreesBytes) {
    std::mt19937_64 random(20261213);
    // The bracket exposes a writer that replaces the text. For a shared assignment, appending
    // gives [{"shared":{}} and substr(1) returns the value whole; replacing would give
    // {"shared":{}}, and substr(1) would cut off its first brace.
    const auto textOf = [](const auto& value) {
        std::string text = "[";  // appending, not overwriting
        appendJSON(text, value);
        return text.substr(1);
    };
    for (int i = 0; i < 2000; ++i) {
        const LedgerTransaction t = randomNestedTransaction(random);
        ASSERT_EQ(encodeRecord(t), dumpJSON(toJSON(t))) << "case " << i;
        // The nested value is also written on its own, so a mismatch points to the writer of that
        // value and not just to the whole record.
        if (t.suggestion) {
            ASSERT_EQ(textOf(*t.suggestion), dumpJSON(toJSON(*t.suggestion))) << "case " << i;
        }
        if (t.spendingAssignment) {
            ASSERT_EQ(textOf(*t.spendingAssignment), dumpJSON(toJSON(*t.spendingAssignment))) << "case " << i;
        }
        if (t.originalDetails) {
            ASSERT_EQ(textOf(*t.originalDetails), dumpJSON(toJSON(*t.originalDetails)));
        }
    }
    for (int i = 0; i < 500; ++i) {
        const ChangeSet change = randomChangeSet(random);
        const std::string text = encodeRecord(change);
        ASSERT_EQ(text, dumpJSON(toJSON(change))) << "case " << i;
        // These lists are checked element by element for the same reason: the full text was
        // compared first, and this shows that each element's own writer gives the same bytes
        // outside the change set.
        for (const Merchant& merchant : change.merchantsBefore) ASSERT_EQ(textOf(merchant), dumpJSON(toJSON(merchant)));
        for (const AIFiling& filing : change.aiFilingsBefore) ASSERT_EQ(textOf(filing), dumpJSON(toJSON(filing)));
    }
    // The samples with every member present, and an empty step.
    EXPECT_EQ(encodeRecord(testing::fullChangeSet()), dumpJSON(toJSON(testing::fullChangeSet())));
    // A default-built step has empty lists throughout, which tests the writer's brackets and
    // commas where there are no elements to separate.
    EXPECT_EQ(encodeRecord(ChangeSet{}), dumpJSON(toJSON(ChangeSet{})));
}

TEST(TransactionJSONTests, FullRecordRoundTripsExactly) {
    const LedgerTransaction t = fullTransaction();
    EXPECT_EQ(decodeRecord<LedgerTransaction>(encodeRecord(t)), t);
}

// Texts no writer of ours produces: the fast reader must read each exactly as the tree reader does, or fail
// with the same sentence at the same place.
TEST(TransactionJSONTests, IrregularTextsReadAsTheTreeReadsThem) {
    const std::string base = encodeRecord(fullTransaction());
    // Edits the first match only, in a fresh copy of the base text, so the cases do not affect
    // each other. If the wanted piece is not found, the check reports it and the text comes back
    // unedited, since a silent miss would leave the case testing nothing.
    auto replaced = [&base](const std::string& from, const std::string& to) {
        std::string text = base;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // The pieces to search for are built from the sample itself, so they follow it when its values
    // change. The note goes through dumpJSON() to get the same quotes and escapes as in the stored
    // text.
    const std::string amount = "\"amount\":" + std::to_string(fullTransaction().amount);
    const std::string note = "\"note\":" + dumpJSON(Json(fullTransaction().note));
    const std::string voided = std::string("\"voided\":") + (fullTransaction().voided ? "true" : "false");
    const std::string id = "\"id\":\"" + fullTransaction().id.text() + "\"";
    const std::string lowerID = [&] {
        std::string text = id;
        // The key is in lower case already, so only the letters of the id change. std::tolower()
        // is undefined for negative values, hence the cast to unsigned char.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }();
    // The table holds no expected results; the names are labels and treeRead() supplies the
    // answer. The edits mostly keep the JSON valid, so that the record rules are what is tested:
    // the impossible date, for instance, moves the original value to an unknown member "x". The
    // two large numbers are 2^64 and 2^63, just past the unsigned and the signed range.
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
             // The id and its comma are cut from their place and put back before the closing
             // brace, which is the last character of the text. The reader must not depend on the
             // order in which the writer puts the members.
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
        // Both sides are reduced to text by describe(), so one comparison covers three outcomes:
        // equal records, equal failures, and a mismatch where one reader accepts what the other
        // refuses.
        EXPECT_EQ(describe(fastRead(c.text)), describe(treeRead(c.text)));
    }
}

}  // namespace
}  // namespace mossbridge
