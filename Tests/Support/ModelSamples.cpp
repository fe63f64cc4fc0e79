/*
 * Builds fixed sample records in which the fields are filled in, each call returning a fresh copy.
 * The samples refer to each other through shared test ids: the rule and the batch name the
 * account's id 20, the settings list the rule's id 30, and the change set holds the full
 * transaction itself. Changing an id or a value in one sample can therefore matter in another.
 */
#include "ModelSamples.h"

#include <cstdio>
#include <stdexcept>

namespace mossbridge::testing {

// The number is written in decimal and padded to twelve digits, so 30 ends in "000000000030";
// `Fixtures::id` writes hexadecimal, and the two agree only up to 9. Any non-negative int fits the
// twelve digits, which keeps the text at 36 characters, within the buffer.
UUID testUUID(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    auto uuid = UUID::parse(text);
    if (!uuid) {
        throw std::logic_error("bad test UUID");
    }
    return *uuid;
}

// Throws on a date that can't be made, so a mistyped sample stops the test instead of passing an
// empty value on.
LocalDate testDate(int year, int month, int day) {
    auto date = LocalDate::make(year, month, day);
    if (!date) {
        throw std::logic_error("bad test date");
    }
    return *date;
}

LedgerTransaction fullTransaction() {
    LedgerTransaction t(testUUID(1), testUUID(2), testUUID(3), 14, testDate(2024, 3, 5), testDate(2024, 3, 6),
                        -1250, "USD", "STAR MARKET #12", std::string("Star Market"), std::string("Groceries"),
                        std::string("1042"), TransactionStatus::pending, "fp-1", 2);
    t.kind = TransactionKind::expense;
    t.categoryID = testUUID(4);
    t.merchantID = testUUID(5);
    t.method = MatchMethod::learned;
    t.evidence = "Learned from your earlier filing.";
    t.review = ReviewState::suggested;
    t.suggestion = Suggestion{std::string("Star"), testUUID(6), TransactionKind::expense, MatchMethod::similar,
                              "Similar to Star Market."};
    t.transferPairID = testUUID(7);
    t.supersededBy = testUUID(8);
    t.voided = true;
    t.note = "weekly shop";
    t.spendingAssignment = SpendingAssignment::person(testUUID(9));
    t.inheritedAssignment = SpendingAssignment::shared();
    t.cardIdentifier = "1234";
    t.entrySource = TransactionEntrySource::openingBalance;
    // The original details are also the "before" side of the revision below, whose "after" side
    // repeats the record's present amount, first date and raw text: -1200 on March 4 became -1250
    // on March 5. Change them together.
    t.originalDetails = TransactionDetails{testDate(2024, 3, 4), -1200, "STAR MKT"};
    // The fraction .25, like .5 and .125 in other samples, is exact in binary, so a round trip
    // that drops fractions shows up while an exact one compares equal.
    t.revisions = std::vector<TransactionRevision>{
        {testUUID(10), Date{7.5e8 + 0.25}, TransactionDetails{testDate(2024, 3, 4), -1200, "STAR MKT"},
         TransactionDetails{testDate(2024, 3, 5), -1250, "STAR MARKET #12"}, "Receipt says 12.50"}};
    // The parts add up to the transaction's amount: -1000 and -250 make -1250.
    t.splits = std::vector<TransactionSplit>{{testUUID(11), testUUID(4), -1000, "food"},
                                             {testUUID(12), testUUID(13), -250, ""}};
    t.externalID = "FITID-77";
    return t;
}

Account fullAccount() {
    Account account(testUUID(20), "Joint Checking", std::nullopt, AccountType::creditCard, "EUR", std::string("4321"),
                    std::string("custom-1"), true, true, true, testDate(2024, 1, 31), testDate(2020, 6, 1), true,
                    {{"1234", SpendingAssignment::person(testUUID(21))}, {"9999", SpendingAssignment::unassigned()}},
                    std::vector<UUID>{testUUID(21), testUUID(22)});
    return account;
}

Rule fullRule() {
    Rule rule;
    rule.id = testUUID(30);
    rule.name = "Coffee";
    rule.isEnabled = false;
    rule.match = TextMatch::regex;
    rule.pattern = "^BLUE BOTTLE";
    rule.accountIDs = {testUUID(20), testUUID(31)};
    rule.direction = AmountDirection::moneyOut;
    rule.minimumAmount = 100;
    rule.maximumAmount = 5000;
    rule.merchantName = "Blue Bottle";
    rule.kind = TransactionKind::expense;
    rule.categoryID = testUUID(4);
    rule.createdAt = Date{7.0e8 + 0.5};
    return rule;
}

ImportBatch fullBatch() {
    ImportBatch batch;
    batch.id = testUUID(40);
    batch.fileName = "march.csv";
    batch.fileHash = std::string(64, 'a');
    batch.accountID = testUUID(20);
    batch.profileID = "chase-credit";
    batch.importedAt = Date{7.2e8 + 0.125};
    batch.counts = ImportCounts{10, 7, 1, 1, 1, 0, 0, 2};
    batch.firstDate = testDate(2024, 3, 1);
    batch.lastDate = testDate(2024, 3, 31);
    return batch;
}

ChangeSet fullChangeSet() {
    ChangeSet change;
    change.id = testUUID(50);
    change.date = Date{7.3e8};
    change.label = "File 3 transactions";
    // Any change to the full transaction changes this sample too. The merchant below has id 5, the
    // one that transaction is filed under.
    change.before = {fullTransaction()};
    change.merchantsBefore = {Merchant{testUUID(5), "Star Market", testUUID(4), TransactionKind::expense,
                                       {"STAR MARKET"}, true}};
    change.createdMerchantIDs = {testUUID(51)};
    change.createdRuleIDs = {testUUID(52)};
    change.createdAIFilingKeys = {"BLUE BOTTLE"};
    // The key differs from the created "BLUE BOTTLE", so the filing held before and the one
    // created stay two separate entries.
    change.aiFilingsBefore = {AIFiling{"BLUE", std::string("Blue Bottle"), testUUID(4), TransactionKind::expense,
                                       "Coffee shop", Date{7.1e8}, true}};
    change.createdTransactionIDs = {testUUID(53), testUUID(54)};
    return change;
}

LedgerSettings fullSettings() {
    LedgerSettings settings;
    settings.timeZoneID = "Europe/Berlin";
    settings.keepSourceText = false;
    settings.disabledBuiltInRules = {"payroll", "atm"};
    settings.reportCurrency = "EUR";
    settings.ruleOrder = {testUUID(30), testUUID(31)};
    settings.dismissedNotes = {"note-1"};
    settings.paymentServices = {PaymentService::venmo, PaymentService::appleCash};
    settings.monthlySavingsGoal = 50000;
    settings.monthlySavingsGoalCurrency = "EUR";
    return settings;
}

// Works on its own copy, so a test can derive several variants from one encoded record.
Json without(Json json, const std::string& key) {
    json.erase(key);
    return json;
}

Json with(Json json, const std::string& key, Json value) {
    json[key] = std::move(value);
    return json;
}

}  // namespace mossbridge::testing
