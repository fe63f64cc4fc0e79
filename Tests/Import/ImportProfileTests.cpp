/*
 * Checks the bank layouts an import can use: their JSON form, their equality and hashing, the
 * built-in list, and the guess of an account type from descriptions. Two sample profiles carry the
 * JSON tests, one with every optional set and one with none, so that between them each key is seen
 * both present and absent. The built-in tests pin the list's order and contents, so adding or
 * changing a layout means changing the expectations here too.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Import/ImportProfile.h"

namespace mossbridge {
namespace {

// Sets every optional field, which the key count in AbsentOptionalsHaveNoKeyAndListsAlwaysDo
// relies on. A new optional field has to be set here as well, or its round trip goes untested.
ImportProfile fullProfile() {
    ImportProfile p;
    p.id = "custom-1a2b3c4d";
    p.name = "Credit union";
    p.accountType = AccountType::savings;
    p.hasHeader = true;
    p.requiredHeaders = {"When", "What", "Out", "In"};
    p.forbiddenHeaders = {"Balance"};
    p.dateColumn = "When";
    p.postedDateColumn = "Posted";
    p.descriptionColumn = "What";
    p.merchantColumn = "Shop";
    p.categoryColumn = "Kind";
    p.amountColumn = "Sum";
    p.debitColumn = "Out";
    p.creditColumn = "In";
    p.signConvention = SignConvention::positiveIsMoneyOut;
    p.statusColumn = "State";
    p.pendingValues = {"Held"};
    p.checkNumberColumn = "Cheque";
    p.cardNumberColumn = "Card";
    p.cardholderColumn = "Holder";
    p.dateLayout = DateLayout::dayMonthYear;
    p.isBuiltIn = false;
    p.currencyColumn = "Cur";
    p.currency = "CAD";
    p.externalIDColumn = "Ref";
    p.fileNameHints = std::vector<std::string>{"union"};
    return p;
}

// Leaves every optional unset, and the sign convention, headerless shape and remaining lists at
// their defaults, so the JSON tests can see how defaults are written.
ImportProfile minimalProfile() {
    ImportProfile p;
    p.id = "custom-min";
    p.name = "Minimal";
    p.hasHeader = false;
    p.headerlessColumns = {"D", "A", "T"};
    p.dateColumn = "D";
    p.descriptionColumn = "T";
    return p;
}

// Only RecordReadError counts as a refusal. Any other exception escapes and fails the calling
// test, so the decoder must report every kind of bad input with that one type.
bool decodes(const Json& json) {
    try {
        (void)fromJSON<ImportProfile>(json);
        return true;
    } catch (const RecordReadError&) {
        return false;
    }
}

TEST(ImportProfileJSON, RoundTripsWithAndWithoutOptionals) {
    for (const ImportProfile& profile : {fullProfile(), minimalProfile()}) {
        SCOPED_TRACE(profile.id);
        const Json json = toJSON(profile);
        EXPECT_EQ(fromJSON<ImportProfile>(json), profile);
        // Through text as well, the way records and layout files travel.
        EXPECT_EQ(fromJSON<ImportProfile>(Json::parse(json.dump(2))), profile);
    }
    // The built-ins mix layouts with and without a header row and with different optionals,
    // combinations the two samples don't cover.
    for (const ImportProfile& profile : ImportProfile::builtIns()) {
        EXPECT_EQ(fromJSON<ImportProfile>(toJSON(profile)), profile) << profile.id;
    }
}

TEST(ImportProfileJSON, AbsentOptionalsHaveNoKeyAndListsAlwaysDo) {
    const Json json = toJSON(minimalProfile());
    for (const char* key : {"accountType", "postedDateColumn", "merchantColumn", "categoryColumn", "amountColumn",
                            "debitColumn", "creditColumn", "statusColumn", "checkNumberColumn", "cardNumberColumn",
                            "cardholderColumn", "dateLayout", "currencyColumn", "currency", "externalIDColumn",
                            "fileNameHints"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    // An empty list is written as [] and an enumeration at its default by its name.
    // DecodingIsStrict shows why: a missing key for either is refused.
    EXPECT_EQ(json.at("requiredHeaders"), Json::array());
    EXPECT_EQ(json.at("pendingValues"), Json::array());
    EXPECT_EQ(json.at("headerlessShape"), "none");
    EXPECT_EQ(json.at("signConvention"), "positiveIsMoneyIn");
    const Json full = toJSON(fullProfile());
    EXPECT_EQ(full.at("accountType"), "savings");
    EXPECT_EQ(full.at("dateLayout"), "dayMonthYear");
    EXPECT_EQ(full.at("signConvention"), "positiveIsMoneyOut");
    // 12 keys that are always written plus the 16 optional ones, all set in this profile.
    EXPECT_EQ(full.size(), 28u);
}

TEST(ImportProfileJSON, DecodingIsStrict) {
    const Json good = toJSON(fullProfile());
    for (const char* key : {"id", "name", "hasHeader", "requiredHeaders", "forbiddenHeaders", "headerlessColumns",
                            "headerlessShape", "dateColumn", "descriptionColumn", "signConvention", "pendingValues",
                            "isBuiltIn"}) {
        // Each case starts from a fresh copy of the good record, so a refusal can only come from
        // the one key that was changed.
        Json missing = good;
        missing.erase(key);
        EXPECT_FALSE(decodes(missing)) << "without " << key;
        Json null = good;
        null[key] = nullptr;
        EXPECT_FALSE(decodes(null)) << key << " null";
    }
    // Enumeration names must match exactly, including case, and an optional key holding the wrong
    // kind of value is refused rather than read as absent.
    const struct {
        const char* name;
        const char* key;
        Json value;
    } kBadValues[] = {
        {"capitalised sign convention", "signConvention", "PositiveIsMoneyIn"},
        {"unknown shape", "headerlessShape", "wellsfargoclassic"},
        {"unknown account type", "accountType", "brokerage"},
        {"unknown date layout", "dateLayout", "dmy"},
        {"flag as text", "hasHeader", "true"},
        {"number as name", "name", 7},
        {"list of numbers", "requiredHeaders", Json::array({1, 2})},
        {"optional of the wrong kind", "debitColumn", 12},
        {"hints as text", "fileNameHints", "boi"},
    };
    for (const auto& c : kBadValues) {
        SCOPED_TRACE(c.name);
        Json bad = good;
        bad[c.key] = c.value;
        EXPECT_FALSE(decodes(bad));
    }
    EXPECT_FALSE(decodes(Json::array()));

    // The tolerated differences: an optional may be missing or null, both reading as no value, and
    // an unknown key is ignored. Decoding is called directly here, so a refusal would fail the
    // test with its own exception.
    Json lenient = good;
    lenient.erase("fileNameHints");
    lenient["debitColumn"] = nullptr;
    lenient["somethingElse"] = 42;
    const ImportProfile decoded = fromJSON<ImportProfile>(lenient);
    EXPECT_FALSE(decoded.fileNameHints.has_value());
    EXPECT_FALSE(decoded.debitColumn.has_value());
}

TEST(ImportProfile, EqualityHashingAndDebitCredit) {
    ImportProfile a = fullProfile();
    ImportProfile b = a;
    EXPECT_EQ(a, b);
    // Equal profiles must hash alike, or the unordered set below could keep the same profile
    // twice.
    EXPECT_EQ(std::hash<ImportProfile>{}(a), std::hash<ImportProfile>{}(b));
    b.id = "custom-other";
    EXPECT_NE(a, b);
    // Starting again from a leaves the hints as the only difference, which shows that they take
    // part in equality.
    b = a;
    b.fileNameHints = std::vector<std::string>{};
    EXPECT_NE(a, b);
    std::unordered_set<ImportProfile> set(ImportProfile::builtIns().begin(), ImportProfile::builtIns().end());
    // No two built-ins are equal, so none is dropped from the set.
    EXPECT_EQ(set.size(), 16u);

    EXPECT_TRUE(a.usesDebitCredit());
    // The debit column is still set, so this shows that one of the pair isn't enough. The check
    // above it shows that a pair counts even when an amount column is set too.
    a.creditColumn.reset();
    EXPECT_FALSE(a.usesDebitCredit());
}

TEST(ImportProfile, EnumerationNames) {
    EXPECT_EQ(label(SignConvention::positiveIsMoneyIn), "Purchases are negative");
    EXPECT_EQ(label(SignConvention::positiveIsMoneyOut), "Purchases are positive");
    EXPECT_EQ(allCases<SignConvention>()[1], SignConvention::positiveIsMoneyOut);
    EXPECT_EQ(fromRawValue<HeaderlessShape>("comenity"), HeaderlessShape::comenity);
    EXPECT_EQ(fromRawValue<HeaderlessShape>("Comenity"), std::nullopt);
    EXPECT_EQ(fromRawValue<SignConvention>("positiveIsMoneyout"), std::nullopt);
}

TEST(ImportProfileBuiltIns, SixteenInOrder) {
    const auto& list = ImportProfile::builtIns();
    const std::vector<std::string> ids = {"chase-checking",   "chase-card",    "apple-card",      "citi-card",
                                          "capital-one-card", "wells-fargo",   "wells-fargo-classic",
                                          "comenity-card",    "discover-card", "amex-card",       "bank-of-america",
                                          "dcu-checking",     "schwab-checking", "bank-of-ireland", "monzo",
                                          "n26-de"};
    // Stops the test on a mismatch, because the loop indexes ids by position in the list.
    ASSERT_EQ(list.size(), ids.size());
    std::set<std::string> headerless;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ImportProfile& p = list[i];
        SCOPED_TRACE(p.id);
        EXPECT_EQ(p.id, ids[i]);
        EXPECT_TRUE(p.isBuiltIn);
        // A layout with a header row must name headers to be recognized by; one without must name
        // none.
        EXPECT_TRUE(p.hasHeader ? !p.requiredHeaders.empty() : p.requiredHeaders.empty());
        if (!p.hasHeader) {
            headerless.insert(p.id);
            // Without a header row, columns can only be found through headerlessColumns, so each
            // name used must be in it. A headerless layout must also set amountColumn, which is
            // dereferenced here.
            for (const std::string* column : {&p.dateColumn, &p.descriptionColumn, &*p.amountColumn}) {
                EXPECT_NE(std::find(p.headerlessColumns.begin(), p.headerlessColumns.end(), *column),
                          p.headerlessColumns.end());
            }
        } else {
            EXPECT_EQ(p.headerlessShape, HeaderlessShape::none);
        }
        // Every layout can read a file: a date, a description and an amount.
        EXPECT_TRUE(p.amountColumn || p.usesDebitCredit());
    }
    EXPECT_EQ(headerless, (std::set<std::string>{"wells-fargo-classic", "comenity-card"}));
    // Same list object for every reader.
    EXPECT_EQ(&ImportProfile::builtIns(), &list);
}

TEST(ImportProfileBuiltIns, CurrenciesSignsAndHints) {
    std::map<std::string, std::string> currencies;
    std::set<std::string> moneyOut;
    for (const ImportProfile& p : ImportProfile::builtIns()) {
        // Only layouts with a fixed currency are collected, and the whole map is compared below,
        // so a layout that gains or loses one fails the test. Monzo isn't in the map: it names a
        // currency column instead.
        if (p.currency) currencies[p.id] = *p.currency;
        if (p.signConvention == SignConvention::positiveIsMoneyOut) moneyOut.insert(p.id);
        if (p.id == "monzo") {
            EXPECT_EQ(p.currencyColumn, "Currency");
        }
        if (p.id == "bank-of-ireland") {
            EXPECT_EQ(p.fileNameHints,
                      (std::vector<std::string>{"bankofireland", "bank-of-ireland", "bank_of_ireland", "boi"}));
        } else {
            EXPECT_FALSE(p.fileNameHints) << p.id;
        }
    }
    EXPECT_EQ(currencies, (std::map<std::string, std::string>{{"dcu-checking", "USD"},
                                                              {"schwab-checking", "USD"},
                                                              {"bank-of-ireland", "EUR"},
                                                              {"n26-de", "EUR"}}));
    EXPECT_EQ(moneyOut, (std::set<std::string>{"apple-card", "comenity-card", "discover-card", "amex-card"}));
}

TEST(AccountTypeMarkers, Guess) {
    using Texts = std::vector<std::string>;
    // Markers match whatever their case, and markers for both account types cancel out to no
    // guess. ATM counts only with text after it, so "WITHDRAWAL ATM" gives nothing while "ATM
    // WITHDRAWAL" gives checking. Runs of spaces and line breaks count as one space, so
    // "online\npayment   thank you" is matched as "online payment thank you".
    const struct {
        const char* name;
        Texts descriptions;
        std::optional<AccountType> expected;
    } kCases[] = {
        {"none", {}, std::nullopt},
        {"no marker", {"COFFEE BAR", "GROCER"}, std::nullopt},
        {"card marker", {"COFFEE", "AUTOPAY PAYMENT"}, AccountType::creditCard},
        {"lower-case payroll", {"acme payroll"}, AccountType::checking},
        {"both kinds", {"PAYROLL", "PAYMENT THANK YOU"}, std::nullopt},
        {"ATM at the very end", {"WITHDRAWAL ATM"}, std::nullopt},
        {"ATM followed by text", {"ATM  WITHDRAWAL"}, AccountType::checking},
        {"spaces and line breaks collapse", {"online\npayment   thank you"}, AccountType::creditCard},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccountTypeMarkers::guess(c.descriptions), c.expected);
    }
}

}  // namespace
}  // namespace mossbridge
