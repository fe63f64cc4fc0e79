/*
 * Pins the stored texts, display labels and JSON forms of the records that file transactions:
 * suggestions, merchants, AI filings and rules. The JSON tests share one pattern: build a record,
 * write it, read it back, then remove or replace one field in a copy and expect either an equal
 * record or a RecordReadError. Stored raw values and labels are kept apart throughout, so a label
 * in place of a raw value must be refused. The last tests cover what a rule needs to have an
 * effect and which amounts a direction lets through.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModelSamples.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using testing::fullRule;
using testing::testUUID;
using testing::with;
using testing::without;

// The table must list the kinds in the order of allCases, because the loop compares the two by
// index.
TEST(FilingRecordsTests, KindAndMethodLabelsAreNotStoredTexts) {
    const struct {
        TransactionKind kind;
        const char* raw;
        const char* label;
    } kKinds[] = {
        {TransactionKind::expense, "expense", "Spending"},
        {TransactionKind::income, "income", "Income"},
        {TransactionKind::transfer, "transfer", "Transfer"},
        {TransactionKind::unknown, "unknown", "Needs review"},
    };
    auto all = allCases<TransactionKind>();
    // Stops the test on a size mismatch, since the loop would otherwise index past the end of the
    // table.
    ASSERT_EQ(all.size(), std::size(kKinds));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(kKinds[i].raw);
        EXPECT_EQ(all[i], kKinds[i].kind);
        EXPECT_EQ(rawValue(kKinds[i].kind), kKinds[i].raw);
        EXPECT_EQ(label(kKinds[i].kind), kKinds[i].label);
        // A label must not parse as a raw value. "Income" and "income" differ only in case, so
        // this also requires parsing to be case-sensitive.
        EXPECT_EQ(fromRawValue<TransactionKind>(kKinds[i].label), std::nullopt);
    }

    const struct {
        MatchMethod method;
        const char* raw;
        // A std::string rather than a pointer, because the label for ai is joined from kModelName
        // at run time.
        std::string label;
    } kMethods[] = {
        {MatchMethod::manual, "manual", "Set by you"},
        {MatchMethod::userRule, "userRule", "Your rule"},
        {MatchMethod::learned, "learned", "Learned from you"},
        {MatchMethod::builtInRule, "builtInRule", "Built-in rule"},
        {MatchMethod::directory, "directory", "Built-in merchant list"},
        {MatchMethod::bankMerchant, "bankMerchant", "Bank's merchant name"},
        {MatchMethod::transferPair, "transferPair", "Matching transfer"},
        {MatchMethod::similar, "similar", "Similar merchant"},
        {MatchMethod::ai, "ai", std::string("Filed by ") + kModelName},
        {MatchMethod::none, "none", "Not matched"},
    };
    // This loop walks the table and not allCases, so a new method is covered only once it has a
    // row above.
    for (const auto& c : kMethods) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(rawValue(c.method), c.raw);
        EXPECT_EQ(fromRawValue<MatchMethod>(c.raw), c.method);
        EXPECT_EQ(label(c.method), c.label);
        EXPECT_NE(label(c.method), rawValue(c.method));
    }
    // The table row follows kModelName wherever it goes; this literal pins the full text that is
    // shown.
    EXPECT_EQ(label(MatchMethod::ai), "Filed by On-Device AI");
}

// Each service has three separate texts. For cashApp they all differ: "cashApp" is stored, "Cash
// App" is shown and "cashapp" names the asset.
TEST(FilingRecordsTests, PaymentServiceTexts) {
    const struct {
        PaymentService service;
        const char* raw;
        const char* name;
        const char* asset;
    } kCases[] = {
        {PaymentService::zelle, "zelle", "Zelle", "zelle"},
        {PaymentService::venmo, "venmo", "Venmo", "venmo"},
        {PaymentService::cashApp, "cashApp", "Cash App", "cashapp"},
        {PaymentService::paypal, "paypal", "PayPal", "paypal"},
        {PaymentService::appleCash, "appleCash", "Apple Cash", "consumer-apple-cash"},
    };
    auto all = allCases<PaymentService>();
    ASSERT_EQ(all.size(), std::size(kCases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(all[i], c.service);
        EXPECT_EQ(rawValue(c.service), c.raw);
        EXPECT_EQ(name(c.service), c.name);
        EXPECT_EQ(asset(c.service), c.asset);
    }
    // Neither an asset name nor a display name may be read as a stored value, even where only the
    // case differs.
    EXPECT_EQ(fromRawValue<PaymentService>("cashapp"), std::nullopt);
    EXPECT_EQ(fromRawValue<PaymentService>("PayPal"), std::nullopt);
}

TEST(FilingRecordsTests, SuggestionJSON) {
    // The two leading optionals are empty and must be left out of the JSON altogether, not written
    // as null. The exact text also fixes the key order.
    Suggestion bare{std::nullopt, std::nullopt, TransactionKind::transfer, MatchMethod::ai, "Looks like a transfer."};
    Json json = toJSON(bare);
    EXPECT_EQ(dumpJSON(json), R"({"kind":"transfer","source":"ai","reason":"Looks like a transfer."})");
    EXPECT_EQ(fromJSON<Suggestion>(json), bare);

    Suggestion full{std::string("Blue Bottle"), testUUID(4), TransactionKind::expense, MatchMethod::similar, "r"};
    EXPECT_EQ(fromJSON<Suggestion>(toJSON(full)), full);
    // Changing the reason alone must make two suggestions unequal, which shows that equality
    // covers the free text too.
    Suggestion otherReason = full;
    otherReason.reason = "r2";
    EXPECT_NE(full, otherReason);

    // These three keys have no default, so a suggestion lacking one of them is refused.
    for (const char* key : {"kind", "source", "reason"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<Suggestion>(without(json, key)), RecordReadError);
    }
    // "Similar merchant" is the label of the method stored as "similar", so it is no valid source.
    EXPECT_THROW(fromJSON<Suggestion>(with(json, "source", "Similar merchant")), RecordReadError);
}

TEST(FilingRecordsTests, MerchantReadsTolerantlyAndWritesKeysAlways) {
    // The empty key list and the false flag are still written, while the absent category and kind
    // are not.
    Merchant merchant{testUUID(1), "Star Market", std::nullopt, std::nullopt, {}, false};
    Json json = toJSON(merchant);
    EXPECT_EQ(dumpJSON(json),
              R"({"id":"00000000-0000-4000-8000-000000000001","name":"Star Market","keys":[],"nameLocked":false})");
    // Only id and name are required. Missing keys and nameLocked read as an empty list and false,
    // which makes the result equal to the merchant above.
    Json minimal = Json::parse(R"({"id":"00000000-0000-4000-8000-000000000001","name":"Star Market"})");
    EXPECT_EQ(fromJSON<Merchant>(minimal), merchant);
    // Null counts as missing, both for a list with a default and for an optional value.
    EXPECT_EQ(fromJSON<Merchant>(with(with(minimal, "keys", nullptr), "kind", nullptr)), merchant);

    Merchant full{testUUID(1), "Star", testUUID(4), TransactionKind::expense, {"STAR", "STAR MKT"}, true};
    EXPECT_EQ(fromJSON<Merchant>(toJSON(full)), full);

    // Tolerance covers absent or null values, not wrong ones: a label as kind or the number 0 as a
    // flag still fails, and so does a missing name.
    EXPECT_THROW(fromJSON<Merchant>(without(minimal, "name")), RecordReadError);
    EXPECT_THROW(fromJSON<Merchant>(with(minimal, "kind", "Spending")), RecordReadError);
    EXPECT_THROW(fromJSON<Merchant>(with(minimal, "nameLocked", 0)), RecordReadError);
}

// Former names are written only when there are any, so a merchant that never lost a name is stored as before, and
// both text forms of the record agree.
TEST(FilingRecordsTests, MerchantFormerNamesAreStoredOnlyWhenThereAreAny) {
    Merchant merchant{testUUID(1), "Star Market", std::nullopt, std::nullopt, {}, false};
    merchant.formerNames = {"STAR MKT 0042", "Star"};
    const std::string expected = R"({"id":"00000000-0000-4000-8000-000000000001","name":"Star Market","keys":[],)"
                                 R"("nameLocked":false,"formerNames":["STAR MKT 0042","Star"]})";
    EXPECT_EQ(dumpJSON(toJSON(merchant)), expected);
    std::string text;
    // appendJSON writes straight into a string, without the Json value that toJSON builds, so both
    // paths are held to the same characters, key order included.
    appendJSON(text, merchant);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(fromJSON<Merchant>(toJSON(merchant)), merchant);
    // A single text is not taken as a list of one name.
    EXPECT_THROW(fromJSON<Merchant>(with(toJSON(merchant), "formerNames", "Star")), RecordReadError);
}

TEST(FilingRecordsTests, AIFilingReadsStrictly) {
    // The date carries half a second, which a double holds exactly, so the round trip fails if
    // fractions are dropped.
    AIFiling filing{"BLUE BOTTLE", std::nullopt, std::nullopt, TransactionKind::expense, "Coffee", Date{7.1e8 + 0.5},
                    false};
    // The key doubles as the filing's identity.
    EXPECT_EQ(filing.id(), "BLUE BOTTLE");
    Json json = toJSON(filing);
    // Strict reading still allows an absent merchant name, which is why merchantName is missing
    // from the required keys below.
    EXPECT_FALSE(json.contains("merchantName"));
    EXPECT_EQ(fromJSON<AIFiling>(json), filing);
    for (const char* key : {"key", "kind", "reason", "date", "rejected"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<AIFiling>(without(json, key)), RecordReadError);
    }
    AIFiling otherReason = filing;
    otherReason.reason = "Cafe";
    EXPECT_NE(filing, otherReason);
}

// Splits the fields of a rule in two: the first list must be present, while the five optional ones
// may be missing or null and are left out when empty.
TEST(FilingRecordsTests, RuleRoundTripAndStrictReading) {
    Rule rule = fullRule();
    Json json = toJSON(rule);
    EXPECT_EQ(fromJSON<Rule>(json), rule);
    for (const char* key :
         {"id", "name", "isEnabled", "match", "pattern", "accountIDs", "direction", "createdAt"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(fromJSON<Rule>(without(json, key)), RecordReadError);
    }
    Rule bare = rule;
    bare.minimumAmount.reset();
    bare.maximumAmount.reset();
    bare.merchantName.reset();
    bare.kind.reset();
    bare.categoryID.reset();
    Json bareJSON = toJSON(bare);
    for (const char* key : {"minimumAmount", "maximumAmount", "merchantName", "kind", "categoryID"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(bareJSON.contains(key));
        // An explicit null must read the same as the missing key, so the result equals the bare
        // rule.
        EXPECT_EQ(fromJSON<Rule>(with(bareJSON, key, nullptr)), bare);
    }
    // "starts with" is the label of startsWith, "MoneyIn" has the wrong case, and 1.5 is not a
    // whole amount; each is refused.
    EXPECT_THROW(fromJSON<Rule>(with(json, "match", "starts with")), RecordReadError);
    EXPECT_THROW(fromJSON<Rule>(with(json, "direction", "MoneyIn")), RecordReadError);
    EXPECT_THROW(fromJSON<Rule>(with(json, "minimumAmount", 1.5)), RecordReadError);
}

// A rule has an outcome when it sets a kind, a category or a name that is not blank. Blank means
// only spaces and tabs, including the no-break space (U+00A0) and the ideographic space (U+3000);
// a line break counts as content.
TEST(FilingRecordsTests, RuleOutcome) {
    const struct {
        const char* name;
        std::optional<std::string> merchantName;
        bool kind;
        bool category;
        bool expected;
    } kCases[] = {
        {"nothing", std::nullopt, false, false, false},
        {"empty name", std::string(""), false, false, false},
        {"spaces and tabs only", std::string(" \t  "), false, false, false},
        {"no-break and ideographic spaces", std::string("\xC2\xA0\xE3\x80\x80"), false, false, false},
        {"spaces with category", std::string("   "), false, true, true},
        {"line break is not trimmed", std::string("\n"), false, false, true},
        {"only a kind", std::nullopt, true, false, true},
        {"a name", std::string(" Blue Bottle "), false, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a full rule and overwrites just the three outcome fields, so
        // pattern, accounts and limits stay the same and cannot explain a difference.
        Rule rule = fullRule();
        rule.merchantName = c.merchantName;
        rule.kind = c.kind ? std::optional(TransactionKind::expense) : std::nullopt;
        rule.categoryID = c.category ? std::optional(testUUID(4)) : std::nullopt;
        EXPECT_EQ(rule.hasOutcome(), c.expected);
    }
}

// Negative amounts are money out and positive ones money in. Zero is neither, so only the
// direction any allows it; -1, 0 and 1 test both sides of that border.
TEST(FilingRecordsTests, DirectionAllows) {
    const struct {
        AmountDirection direction;
        const char* label;
        bool allowsNegative, allowsZero, allowsPositive;
    } kCases[] = {
        {AmountDirection::any, "Money in or out", true, true, true},
        {AmountDirection::moneyIn, "Money in only", false, false, true},
        {AmountDirection::moneyOut, "Money out only", true, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(label(c.direction), c.label);
        EXPECT_EQ(allows(c.direction, -1), c.allowsNegative);
        EXPECT_EQ(allows(c.direction, 0), c.allowsZero);
        EXPECT_EQ(allows(c.direction, 1), c.allowsPositive);
    }
    EXPECT_EQ(label(TextMatch::startsWith), "starts with");
    EXPECT_EQ(label(TextMatch::exact), "is exactly");
    EXPECT_EQ(label(TextMatch::regex), "matches pattern");
}

}  // namespace
}  // namespace mossbridge
