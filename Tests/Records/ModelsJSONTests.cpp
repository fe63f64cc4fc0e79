/*
 * Pins the rules by which single JSON values become fields and fields become JSON: number ranges,
 * types, dates, ids, optionals, case names and text that is not valid UTF-8. Most value checks go
 * through readField(), which runs the same object reader that records use; the others encode or
 * decode whole records. Refusal means RecordReadError, and some tests catch it to check its
 * sentence and its path as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ModelSamples.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using testing::testUUID;

// Reads one field through a minimal record so the value rules are tested
// exactly as records use them.
template <typename T>
T readField(const char* jsonText) {
    // The text is pasted in as it stands, so a text value must bring its own quotes: "\"12\""
    // gives {"v":"12"}, while "12" gives {"v":12}.
    Json json = Json::parse(std::string("{\"v\":") + jsonText + "}");
    return JSONObjectReader(json).required<T>("v");
}

// The limits are exact: 9223372036854775808 is one more than INT64_MAX, and 18446744073709551615
// is the largest unsigned 64-bit value. Both must be refused, since a plain conversion to a signed
// number would turn them negative.
TEST(ModelsJSONTests, WholeNumbersRefuseFractionsFlagsTextAndOutOfRange) {
    const struct {
        const char* name;
        const char* json;
    } kBad[] = {
        {"fraction", "12.5"},
        {"flag", "true"},
        {"text", "\"12\""},
        {"above int64", "9223372036854775808"},
        {"far above int64", "18446744073709551615"},
        {"float beyond int64", "1e19"},
        {"float below int64", "-1e19"},
        {"tiny fraction", "0.000001"},
        {"array", "[1]"},
        {"object", "{}"},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(readField<std::int64_t>(c.json), RecordReadError);
    }

    // What counts is the value and not its spelling: 12.0 and 1e3 are written as floats but are
    // whole, so they read as 12 and 1000.
    const struct {
        const char* name;
        const char* json;
        std::int64_t expected;
    } kGood[] = {
        {"zero", "0", 0},
        {"negative", "-1250", -1250},
        {"int64 max", "9223372036854775807", INT64_MAX},
        {"int64 min", "-9223372036854775808", INT64_MIN},
        {"whole float", "12.0", 12},
        {"exponent", "1e3", 1000},
    };
    for (const auto& c : kGood) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readField<std::int64_t>(c.json), c.expected);
    }
}

TEST(ModelsJSONTests, NarrowerWholeNumbersCheckTheirOwnRange) {
    EXPECT_EQ(readField<int>("2147483647"), 2147483647);
    // One past the largest 32-bit int must fail instead of wrapping to a negative number; likewise
    // -1 must not become 4294967295 in the unsigned case below.
    EXPECT_THROW(readField<int>("2147483648"), RecordReadError);
    EXPECT_THROW(readField<std::uint32_t>("-1"), RecordReadError);
}

// The reader does not convert between JSON types: 1 is not true, and 5 is not "5". A list with one
// bad element fails as a whole, as ["a", 1] shows.
TEST(ModelsJSONTests, ValuesOfTheWrongTypeFail) {
    EXPECT_THROW(readField<bool>("1"), RecordReadError);
    EXPECT_THROW(readField<bool>("\"true\""), RecordReadError);
    EXPECT_THROW(readField<std::string>("5"), RecordReadError);
    EXPECT_THROW(readField<UUID>("5"), RecordReadError);
    EXPECT_THROW(readField<UUID>("\"not-a-uuid\""), RecordReadError);
    EXPECT_THROW(readField<Date>("\"2024-01-01\""), RecordReadError);
    EXPECT_THROW(readField<std::vector<std::string>>("\"a\""), RecordReadError);
    EXPECT_THROW(readField<std::vector<std::string>>("[\"a\", 1]"), RecordReadError);
}

TEST(ModelsJSONTests, DatesReadOnlyValidTextAndSayWhy) {
    EXPECT_EQ(readField<LocalDate>("\"2024-02-29\""), testing::testDate(2024, 2, 29));
    // EXPECT_THROW would discard the exception, so it is caught by hand to check the sentence and
    // the path. 2024 is a leap year and 2023 is not, which makes February 29 valid only in the
    // first.
    try {
        readField<LocalDate>("\"2023-02-29\"");
        FAIL() << "an impossible date was read";
    } catch (const RecordReadError& error) {
        EXPECT_STREQ(error.what(), "Invalid date 2023-02-29");
        EXPECT_EQ(error.path(), "v");
    }
}

TEST(ModelsJSONTests, UUIDsReadInEitherCaseAndWriteUpperCase) {
    const std::string lower = "5f0c6b1e-9a3d-4c2e-8b7a-0d1e2f3a4b5c";
    // The joined string is a temporary that lives until the end of this statement, long enough
    // because readField() copies the text into its own string.
    UUID id = readField<UUID>(("\"" + lower + "\"").c_str());
    EXPECT_EQ(id, *UUID::parse("5F0C6B1E-9A3D-4C2E-8B7A-0D1E2F3A4B5C"));
    EXPECT_EQ(json_coding::encode(id), Json("5F0C6B1E-9A3D-4C2E-8B7A-0D1E2F3A4B5C"));
}

TEST(ModelsJSONTests, PointsInTimeKeepTheirFractionThroughText) {
    // The comparison after reading is exact, so the writer must print enough digits to restore the
    // same double; rounding to whole seconds would fail here.
    const Date when{7.5e8 + 0.123456};
    std::string text = dumpJSON(JSONObjectWriter().put("v", when).take());
    EXPECT_NE(text.find('.'), std::string::npos) << text;
    EXPECT_EQ(JSONObjectReader(parseJSON(text)).required<Date>("v"), when);
    // A whole number of seconds reads too.
    EXPECT_EQ(readField<Date>("700000000"), Date{7e8});
}

TEST(ModelsJSONTests, OptionalsAreLeftOutWhenAbsentAndNullReadsAsAbsent) {
    std::optional<std::string> none;
    Json json = JSONObjectWriter().put("a", none).put("b", std::optional<std::string>("x")).take();
    EXPECT_EQ(dumpJSON(json), R"({"b":"x"})");

    Json withNull = Json::parse(R"({"a":null})");
    JSONObjectReader reader(withNull);
    // For a key holding null, optional() gives nothing, orDefault() gives the fallback, and
    // required() throws just as for a missing key.
    EXPECT_EQ(reader.optional<std::string>("a"), std::nullopt);
    EXPECT_EQ(reader.orDefault<std::string>("a", "fallback"), "fallback");
    EXPECT_THROW(reader.required<std::string>("a"), RecordReadError);
}

TEST(ModelsJSONTests, WritingNeverFailsOnInvalidUTF8) {
    // The pieces are joined with + because a hex escape takes in as many hex digits as follow:
    // "\xFFe" would be read as one oversized escape. The alias is a three-byte character cut off
    // after two bytes.
    Person person{testUUID(1), std::string("Caf\xC3") + "\xFF" + "e", {"\xE2\x82"}, std::nullopt};
    std::string text;
    ASSERT_NO_THROW(text = encodeRecord(person));
    Person back = decodeRecord<Person>(text);
    // Only the intact start, one replacement character and the last letter are checked, so the
    // number of replacement characters is left open.
    EXPECT_EQ(back.name.rfind("Caf", 0), 0u);
    EXPECT_NE(back.name.find("\xEF\xBF\xBD"), std::string::npos);  // U+FFFD
    EXPECT_EQ(back.name.back(), 'e');
}

TEST(ModelsJSONTests, UnreadableTextAndNonObjectsFail) {
    // Cut-off text, empty text, and valid JSON that is not an object all end in the same exception
    // type, so callers need to catch only one. The settings also refuse null, although {} reads as
    // their defaults.
    EXPECT_THROW(decodeRecord<Person>("{\"id\":"), RecordReadError);
    EXPECT_THROW(decodeRecord<Person>("[]"), RecordReadError);
    EXPECT_THROW(decodeRecord<Person>(""), RecordReadError);
    EXPECT_THROW(decodeRecord<LedgerSettings>("null"), RecordReadError);
}

TEST(ModelsJSONTests, FailuresNameWhereInsideTheRecordTheyHappened) {
    Json json = toJSON(testing::fullChangeSet());
    // The note is taken from the second split of the first transaction. The path therefore stops
    // at the object that lacks the key, before[0].splits[1], and the key itself is named in the
    // sentence.
    json["before"][0]["splits"][1].erase("note");
    try {
        fromJSON<ChangeSet>(json);
        FAIL() << "a split without a note was read";
    } catch (const RecordReadError& error) {
        EXPECT_EQ(error.path(), "before[0].splits[1]");
        EXPECT_NE(std::string(error.what()).find("note"), std::string::npos);
    }
}

TEST(ModelsJSONTests, EnumerationsMatchCaseNamesExactly) {
    EXPECT_EQ(fromRawValue<MatchMethod>("userRule"), MatchMethod::userRule);
    EXPECT_EQ(fromRawValue<AccountType>("creditCard"), AccountType::creditCard);
    // Matching does no trimming and no case folding. fromRawValue() reports a mismatch as an empty
    // optional, while the field reader turns it into an exception.
    const char* kRefused[] = {"UserRule", "userrule", "user_rule", "userRule ", "Your rule", ""};
    for (const char* text : kRefused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRawValue<MatchMethod>(text), std::nullopt);
        EXPECT_THROW(readField<MatchMethod>(("\"" + std::string(text) + "\"").c_str()), RecordReadError);
    }
}

TEST(ModelsJSONTests, SpendingAssignmentForms) {
    // The form is the single key of the object. A person's id sits under "_0" inside it, while the
    // other two forms carry an empty object.
    const UUID person = testUUID(9);
    EXPECT_EQ(dumpJSON(toJSON(SpendingAssignment::person(person))),
              R"({"person":{"_0":"00000000-0000-4000-8000-000000000009"}})");
    EXPECT_EQ(dumpJSON(toJSON(SpendingAssignment::shared())), R"({"shared":{}})");
    EXPECT_EQ(dumpJSON(toJSON(SpendingAssignment::unassigned())), R"({"unassigned":{}})");

    // Reading is looser than writing: unknown keys beside the form, and extra keys inside its
    // payload, are ignored. {"shared":{},"other":5} still counts as one form, because only known
    // names are counted.
    const struct {
        const char* name;
        const char* json;
        SpendingAssignment expected;
    } kGood[] = {
        {"shared", R"({"shared":{}})", SpendingAssignment::shared()},
        {"unassigned", R"({"unassigned":{}})", SpendingAssignment::unassigned()},
        {"person lower case", R"({"person":{"_0":"00000000-0000-4000-8000-000000000009"}})",
         SpendingAssignment::person(person)},
        {"shared with a stranger", R"({"shared":{},"other":5})", SpendingAssignment::shared()},
        {"payload contents ignored", R"({"unassigned":{"x":1}})", SpendingAssignment::unassigned()},
        {"person extra inner key", R"({"person":{"_0":"00000000-0000-4000-8000-000000000009","_1":2}})",
         SpendingAssignment::person(person)},
    };
    for (const auto& c : kGood) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromJSON<SpendingAssignment>(Json::parse(c.json)), c.expected);
    }

    const struct {
        const char* name;
        const char* json;
        // Marks the cases that must fail with the key-count sentence. {"Shared":{}} belongs here
        // since it holds no known name, so the count is zero; for the other cases any
        // RecordReadError will do.
        bool keyCount;
    } kBad[] = {
        {"empty", "{}", true},
        {"two cases", R"({"shared":{},"unassigned":{}})", true},
        {"case differs", R"({"Shared":{}})", true},
        {"payload not an object", R"({"shared":true})", false},
        {"person without _0", R"({"person":{}})", false},
        {"person bad uuid", R"({"person":{"_0":"nope"}})", false},
        {"not an object", R"("shared")", false},
    };
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.name);
        try {
            fromJSON<SpendingAssignment>(Json::parse(c.json));
            ADD_FAILURE() << "read";
        } catch (const RecordReadError& error) {
            if (c.keyCount) {
                EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
            }
        }
    }
}

TEST(ModelsJSONTests, SpendingAssignmentEqualityAndHash) {
    std::hash<SpendingAssignment> hash;
    EXPECT_EQ(SpendingAssignment::person(testUUID(1)), SpendingAssignment::person(testUUID(1)));
    EXPECT_NE(SpendingAssignment::person(testUUID(1)), SpendingAssignment::person(testUUID(2)));
    EXPECT_NE(SpendingAssignment::shared(), SpendingAssignment::unassigned());
    EXPECT_EQ(SpendingAssignment(), SpendingAssignment::unassigned());
    EXPECT_EQ(hash(SpendingAssignment::person(testUUID(1))), hash(SpendingAssignment::person(testUUID(1))));
    // Unequal values are allowed to share a hash in general, so this asks for more than a hash
    // table needs: it shows that the form itself takes part in the hash.
    EXPECT_NE(hash(SpendingAssignment::shared()), hash(SpendingAssignment::unassigned()));
}

TEST(ModelsJSONTests, CanonicallyEquivalentTextsMakeEqualRecords) {
    Person composed{testUUID(1), "Jos\xC3\xA9", {}, std::nullopt};     // é precomposed
    Person decomposed{testUUID(1), "Jose\xCC\x81", {}, std::nullopt};  // e + combining acute
    // The bytes differ but the letter is the same, so equality must look past the encoding. The
    // hash has to follow, or equal records could land in different buckets of a hash table. Letter
    // case still counts, as the last check shows.
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<Person>{}(composed), std::hash<Person>{}(decomposed));
    Person other = composed;
    other.name = "jos\xC3\xA9";
    EXPECT_NE(composed, other);
}

}  // namespace
}  // namespace mossbridge
