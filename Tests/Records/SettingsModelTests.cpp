/*
 * Checks the ledger settings record: its defaults, its stored text, which values it refuses, and
 * two answers worked out from its fields. Missing and null keys fall back to defaults, whereas a
 * present value of the wrong kind makes the whole record unreadable. The tests build their own
 * settings and share nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModelSamples.h"
#include "Records/Models.h"

namespace mossbridge {
namespace {

using testing::fullSettings;
using testing::with;

TEST(SettingsModelTests, DefaultsAndTheirJSON) {
    LedgerSettings settings;
    EXPECT_EQ(settings.timeZoneID, "America/Los_Angeles");
    EXPECT_TRUE(settings.keepSourceText);
    EXPECT_EQ(settings.reportCurrency, "USD");
    EXPECT_EQ(settings.paymentServices, std::vector<PaymentService>{PaymentService::zelle});
    // The savings goal and its currency have no value by default, so their keys are left out. The
    // text also pins the order of the keys.
    EXPECT_EQ(dumpJSON(toJSON(settings)),
              R"({"timeZoneID":"America/Los_Angeles","keepSourceText":true,"disabledBuiltInRules":[],)"
              R"("reportCurrency":"USD","ruleOrder":[],"dismissedNotes":[],"paymentServices":["zelle"]})");
    EXPECT_EQ(decodeRecord<LedgerSettings>("{}"), settings);
}

TEST(SettingsModelTests, FullRoundTrip) {
    LedgerSettings settings = fullSettings();
    Json json = toJSON(settings);
    EXPECT_EQ(json["paymentServices"], Json::array({"venmo", "appleCash"}));
    EXPECT_EQ(fromJSON<LedgerSettings>(json), settings);
}

TEST(SettingsModelTests, MissingOrNullKeysTakeDefaultsButEmptyListsStayEmpty) {
    EXPECT_TRUE(fromJSON<LedgerSettings>(Json::parse(R"({"keepSourceText":null})")).keepSourceText);
    EXPECT_FALSE(fromJSON<LedgerSettings>(Json::parse(R"({"keepSourceText":false})")).keepSourceText);
    // An empty list is a stored choice and must not be swapped for the default list, which holds
    // zelle; null, by contrast, brings that default back.
    EXPECT_TRUE(fromJSON<LedgerSettings>(Json::parse(R"({"paymentServices":[]})")).paymentServices.empty());
    EXPECT_EQ(fromJSON<LedgerSettings>(Json::parse(R"({"paymentServices":null})")).paymentServices,
              std::vector<PaymentService>{PaymentService::zelle});
}

TEST(SettingsModelTests, MalformedPresentValuesMakeTheRecordUnreadable) {
    // The base record is valid and each case replaces one key, so a failure can be traced to that
    // key alone.
    const Json full = toJSON(fullSettings());
    const struct {
        const char* name;
        const char* key;
        Json value;
    } kCases[] = {
        {"unknown service", "paymentServices", Json::array({"zelle", "googlePay"})},
        {"service display name", "paymentServices", Json::array({"Cash App"})},
        {"currency number", "reportCurrency", 840},
        {"goal fraction", "monthlySavingsGoal", 500.5},
        {"flag text", "keepSourceText", "yes"},
        {"rule order bad uuid", "ruleOrder", Json::array({"rule-1"})},
        {"zone number", "timeZoneID", 1},
        {"notes not a list", "dismissedNotes", "note-1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(fromJSON<LedgerSettings>(with(full, c.key, c.value)), RecordReadError);
    }
}

TEST(SettingsModelTests, UnknownZoneIsKeptButResolvesToTheDefault) {
    LedgerSettings settings = decodeRecord<LedgerSettings>(R"({"timeZoneID":"Mars/Olympus_Mons"})");
    EXPECT_EQ(settings.timeZoneID, "Mars/Olympus_Mons");
    EXPECT_EQ(toJSON(settings)["timeZoneID"], "Mars/Olympus_Mons");
    // The zone passed in is the answer in neither check: an unknown zone resolves to the built-in
    // default, and a known one to itself. The unknown name stays in the field and is written back
    // unchanged.
    EXPECT_EQ(settings.timeZone("Europe/Berlin"), "America/Los_Angeles");
    settings.timeZoneID = "Asia/Tokyo";
    EXPECT_EQ(settings.timeZone("Europe/Berlin"), "Asia/Tokyo");
}

TEST(SettingsModelTests, SavingsGoalShowsOnlyInItsOwnCurrency) {
    LedgerSettings settings;
    settings.monthlySavingsGoal = 50000;
    settings.monthlySavingsGoalCurrency = "EUR";
    // The goal is not converted between currencies: 50000 in EUR gives nothing while reports are
    // in USD, and 50000 once both are EUR. A goal without a currency gives nothing either.
    EXPECT_EQ(settings.savingsGoalInReportCurrency(), std::nullopt);
    settings.reportCurrency = "EUR";
    EXPECT_EQ(settings.savingsGoalInReportCurrency(), 50000);
    settings.monthlySavingsGoalCurrency.reset();
    EXPECT_EQ(settings.savingsGoalInReportCurrency(), std::nullopt);
}

}  // namespace
}  // namespace mossbridge
