/*
 * Checks what ledger upkeep does to stored records when rules, merchants, people and accounts are
 * added, changed, merged or deleted. Tests build a ledger from fixtures, change it or a copy, then
 * compare records with the original and read the returned LedgerDelta to see which were marked as
 * changed or deleted. Rows stay exactly as the fixture made them until a call files them again,
 * which is why many tests pass applyNow as true or call rematchAll. The merchant tests share one
 * thread: a rename or merge must carry along keys, transactions, suggestions and former names.
 * Tables of cases run under SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerChecks.h"
#include "LedgerFixtures.h"
#include "Matching/MerchantText.h"

namespace mossbridge {
namespace {

using Fixtures::differences;
using Fixtures::id;

// The account and categories of `Fixtures::basicLedger()`.
const UUID kChecking = id(10);
// The card account and the three people below are not in that ledger; a test that needs them adds
// the records itself under these ids.
const UUID kCard = id(11);
const UUID kDining = id(20);
const UUID kGroceries = id(21);
const UUID kAlex = id(1);
const UUID kSam = id(2);
const UUID kRiley = id(3);

// Makes a row that nothing has filed yet: no merchant and no spending assignment. Rows share one
// date, so a test can tell them apart only by id, description, account or amount. The default
// amount is negative, money going out.
LedgerTransaction open(std::uint64_t n, std::string description, UUID account = kChecking, Cents amount = -1500) {
    return Fixtures::transaction(id(n), account, Fixtures::day(2025, 1, 10), amount, std::move(description));
}

// Builds a rule that files any row containing FALCON GRILL, such as "BLUE FALCON GRILL #1", as a
// dining expense. Rules made here differ only in id and creation time, so order tests can rely on
// nothing else separating them. `createdAt` matters only where a rule has no stored place and is
// ordered by age.
Rule grillRule(std::uint64_t n, double createdAt = 0) {
    Rule rule = Fixtures::rule(id(n), Fixtures::now(createdAt), kDining);
    rule.name = "Grill";
    rule.pattern = "FALCON GRILL";
    rule.kind = TransactionKind::expense;
    return rule;
}

// Reads the order in which rules are really tried, as opposed to `settings.ruleOrder`, which may
// hold repeated ids or ids of rules that are gone.
std::vector<UUID> orderOf(const Ledger& ledger) {
    std::vector<UUID> ids;
    for (const Rule& rule : ledger.orderedRules()) ids.push_back(rule.id);
    return ids;
}

// --- Rules ---

TEST(RuleMaintenanceTests, AddingARuleRewritesTheWholeOrder) {
    // The numbers are rule ids, and the rule being added is 60. In "deleted rule's id drops out"
    // the stored order {99, 61} names no rule 99, so adding 60 at the bottom writes {61, 60}. In
    // "unplaced rule gets its place" only 62 is stored; 61 is placed after it and 60 goes on top,
    // giving {60, 62, 61}.
    const struct {
        const char* name;
        std::vector<std::uint64_t> existing;
        std::vector<std::uint64_t> storedOrder;
        bool atTop;
        std::vector<std::uint64_t> expected;
    } kCases[] = {
        {"first rule at top", {}, {}, true, {60}},
        {"at the bottom", {61, 62}, {62, 61}, false, {62, 61, 60}},
        {"at the top", {61, 62}, {62, 61}, true, {60, 62, 61}},
        {"deleted rule's id drops out", {61}, {99, 61}, false, {61, 60}},
        {"unplaced rule gets its place", {61, 62}, {62}, true, {60, 62, 61}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder builder = Fixtures::basicLedger();
        // The id doubles as the creation time, so 61 is older than 62. The stored {62, 61}
        // therefore runs against age, and keeping it shows that the stored order wins.
        for (std::uint64_t n : c.existing) builder.add(grillRule(n, static_cast<double>(n)));
        Ledger ledger = builder.build();
        std::vector<UUID> stored;
        for (std::uint64_t n : c.storedOrder) stored.push_back(id(n));
        // Written straight into the settings so that the order can name a missing rule or leave
        // out an existing one, which is the state addRule has to put right.
        ledger.settings.update([&](LedgerSettings& s) { s.ruleOrder = stored; });

        const LedgerDelta delta = ledger.addRule(grillRule(60, 100), c.atTop, false);
        std::vector<UUID> expected;
        for (std::uint64_t n : c.expected) expected.push_back(id(n));
        EXPECT_EQ(ledger.settings->ruleOrder, expected);
        EXPECT_TRUE(delta.isChanged(RecordKind::rule, id(60).text()));
        // Adding a rule touches two records, the rule and the settings that hold the order. If the
        // settings were left out of the delta, whoever relies on it would miss the new order.
        EXPECT_TRUE(delta.isChanged(RecordKind::settings, "settings"));
    }
}

// The same rule is added to two copies of one ledger, first without and then with applyNow, so any
// difference between them comes from that flag alone.
TEST(RuleMaintenanceTests, ApplyNowDecidesWhetherTransactionsAreFiledAgain) {
    const Ledger original = Fixtures::basicLedger().add(open(101, "BLUE FALCON GRILL #1")).build();

    Ledger later = original;
    const LedgerDelta quiet = later.addRule(grillRule(60), true, false);
    // Comparing the whole row, not just its category, shows that without applyNow nothing about it
    // moves, even though the new rule matches its text.
    EXPECT_EQ(later.transactions.at(id(101)), original.transactions.at(id(101)));
    EXPECT_EQ(quiet.changedCount(RecordKind::transaction), 0u);

    Ledger now = original;
    const LedgerDelta delta = now.addRule(grillRule(60), true, true);
    EXPECT_EQ(now.transactions.at(id(101)).method, MatchMethod::userRule);
    EXPECT_EQ(now.transactions.at(id(101)).categoryID, kDining);
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(101).text()));
    EXPECT_TRUE(now.changes.empty()) << "maintenance is not an undo step";

    // Switching the rule off and saving it with applyNow sends the transaction back to Review.
    Rule off = grillRule(60);
    // Disabling is an ordinary edit saved through updateRule. With applyNow the row this rule had
    // filed is matched again, finds no enabled rule, and goes back to unresolved instead of
    // keeping the dining category.
    off.isEnabled = false;
    now.updateRule(off, true);
    EXPECT_EQ(now.transactions.at(id(101)).review, ReviewState::unresolved);
    EXPECT_EQ(now.rules[0], off);
}

// An update must not insert a rule that isn't there, and must not re-file either. Rule 61 is
// present and matches row 101 but has not been applied, so a stray re-filing would change that row
// and show up in the comparison.
TEST(RuleMaintenanceTests, UpdatingAMissingRuleDoesNothingEvenWithApplyNow) {
    const Ledger original = Fixtures::basicLedger().add(grillRule(61)).add(open(101, "BLUE FALCON GRILL #1")).build();
    Ledger ledger = original;
    EXPECT_TRUE(ledger.updateRule(grillRule(60), true).isEmpty());
    EXPECT_EQ(differences(original, ledger), "");
}

TEST(RuleMaintenanceTests, DeletingTakesTheRuleOutOfTheOrderAndMarksEvenAnUnknownOne) {
    Ledger ledger = Fixtures::basicLedger().add(grillRule(60)).add(grillRule(61)).build();
    // The order lists 61 twice on purpose. Deleting it has to remove both entries, leaving just
    // 60; removing only the first would leave an id with no rule behind it.
    ledger.settings.update([](LedgerSettings& s) { s.ruleOrder = {id(61), id(60), id(61)}; });
    ledger.deleteRule(id(61), false);
    EXPECT_EQ(ledger.rules.size(), 1u);
    EXPECT_EQ(ledger.settings->ruleOrder, std::vector<UUID>{id(60)});

    // Deleting an id the ledger doesn't hold still reports the rule as deleted and the settings as
    // changed. The delta here is not empty, unlike the one from updating a missing rule.
    const LedgerDelta unknown = ledger.deleteRule(id(99), false);
    EXPECT_TRUE(unknown.isDeleted(RecordKind::rule, id(99).text()));
    EXPECT_TRUE(unknown.isChanged(RecordKind::settings, "settings"));
}

TEST(RuleMaintenanceTests, StoredOrderIsKeptAsGivenAndUnlistedRulesFollowByAge) {
    // Creation times are 30, 10 and 20 for rules 60, 61 and 62, so by age alone the order would be
    // 61, 62, 60.
    Ledger ledger = Fixtures::basicLedger().add(grillRule(60, 30)).add(grillRule(61, 10)).add(grillRule(62, 20)).build();
    // Names a missing rule and repeats one. Settings keep the list exactly as given, while the
    // order in use takes 60 from its first entry, passes over 99 and the second 60, then adds 61
    // and 62, oldest first.
    const std::vector<UUID> given = {id(60), id(99), id(60)};
    const LedgerDelta delta = ledger.setRuleOrder(given, false);
    EXPECT_EQ(ledger.settings->ruleOrder, given);
    EXPECT_EQ(orderOf(ledger), (std::vector<UUID>{id(60), id(61), id(62)}));
    EXPECT_TRUE(delta.isChanged(RecordKind::settings, "settings"));
}

// setBuiltInRule takes no applyNow flag: each switch of the payroll rule is expected to show on
// the row at once.
TEST(RuleMaintenanceTests, BuiltInRuleSwitchKeepsOneEntryAndAlwaysRefiles) {
    const Ledger original = Fixtures::basicLedger().add(open(101, "ACME CORP PAYROLL", kChecking, 250000)).build();
    Ledger ledger = original;
    ledger.rematchAll();
    // An assertion, not an expectation, because the rest of the test says nothing unless the
    // built-in rule filed this row to begin with.
    ASSERT_EQ(ledger.transactions.at(id(101)).method, MatchMethod::builtInRule);

    ledger.setBuiltInRule("payroll", false);
    // Switched off a second time to show that the list of disabled rules holds the name once. With
    // two entries, switching the rule on again could leave one behind.
    ledger.setBuiltInRule("payroll", false);
    EXPECT_EQ(ledger.settings->disabledBuiltInRules, std::vector<std::string>{"payroll"});
    EXPECT_NE(ledger.transactions.at(id(101)).method, MatchMethod::builtInRule);

    // Switching on a rule that was never off must not add an entry; the empty list checked below
    // covers this as well as the payroll switch.
    ledger.setBuiltInRule("never-off", true);
    const LedgerDelta delta = ledger.setBuiltInRule("payroll", true);
    EXPECT_TRUE(ledger.settings->disabledBuiltInRules.empty());
    EXPECT_TRUE(delta.isChanged(RecordKind::settings, "settings"));
    EXPECT_EQ(ledger.transactions.at(id(101)).method, MatchMethod::builtInRule);
}

// --- Merchants ---

TEST(MerchantMaintenanceTests, RenamingTrimsLocksOrMergesAndRefusesBlankNames) {
    // 50 and 51 share a name; 50's id text sorts first, so the lookup by name finds 50.
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Fresh Market", {"FRESH MARKET"}))
                                .add(Fixtures::merchant(id(51), "fresh market", {"FRESH MKT"}))
                                .add(Fixtures::merchant(id(52), "BLUE FALCON"))
                                .build();
    // `changes` stands for two things at once: that the delta is not empty, and that a merchant
    // still there afterwards has a locked name. Renaming 51 to "Fresh Market" looks the name up
    // without regard to letter case and finds 50, a different merchant, so 51 is merged into 50.
    // Renaming 50 to "FRESH MARKET" finds 50 itself, so it is a plain rename.
    const struct {
        const char* name;
        std::uint64_t merchant;
        const char* newName;
        const char* expectedName;  // of the renamed merchant; nullptr when it was merged away
        bool changes;
    } kCases[] = {
        {"empty", 52, "", "BLUE FALCON", false},
        {"spaces and tabs", 52, " \t ", "BLUE FALCON", false},
        {"line break only", 52, "\n", "BLUE FALCON", false},
        {"surrounding spaces trimmed", 52, "  Blue Falcon\t", "Blue Falcon", true},
        {"exactly its own name", 52, "BLUE FALCON", "BLUE FALCON", true},
        {"first of a shared name", 50, "FRESH MARKET", "FRESH MARKET", true},
        {"later of a shared name merges", 51, "Fresh Market", nullptr, true},
        {"another's name merges", 52, "fresh MARKET", nullptr, true},
        {"unknown merchant", 99, "Anything", nullptr, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        const LedgerDelta delta = ledger.renameMerchant(id(c.merchant), c.newName);
        EXPECT_EQ(!delta.isEmpty(), c.changes);
        const Merchant* renamed = ledger.merchant(id(c.merchant));
        // Three outcomes are told apart here: the merchant is still there, it was merged away, or
        // it never existed. For the last one, an unknown id, the empty delta above is the whole
        // check.
        if (c.expectedName) {
            ASSERT_NE(renamed, nullptr);
            EXPECT_EQ(renamed->name, c.expectedName);
            // Giving a merchant exactly the name it has still locks it, so that call reports a
            // change although the text stays the same. A refused blank name leaves it unlocked.
            EXPECT_EQ(renamed->nameLocked, c.changes);
        } else if (c.changes) {
            EXPECT_EQ(renamed, nullptr);
            // In a merge the typed spelling is used only to find the merchant. "fresh MARKET"
            // neither respells the one that bears the name nor locks it.
            EXPECT_EQ(ledger.merchant(id(50))->name, "Fresh Market") << "the bearer keeps its name";
            EXPECT_FALSE(ledger.merchant(id(50))->nameLocked);
        }
    }
}

TEST(MerchantMaintenanceTests, MergingMovesKeysAndEveryTransactionWithoutRefiling) {
    // A removed row still holds a merchant id. If the merge passed over voided rows, this one
    // would go on naming a merchant that has been deleted.
    LedgerTransaction removed = open(102, "QUILL BOOKS #2");
    removed.voided = true;
    removed.merchantID = id(51);
    // Filed under dining although its merchant's default is groceries. A merge that filed rows
    // again from the merchant's defaults would change that category.
    LedgerTransaction filed = open(101, "QUILL BOOKS #1");
    filed.merchantID = id(51);
    filed.kind = TransactionKind::expense;
    filed.categoryID = kDining;
    filed.method = MatchMethod::learned;
    filed.review = ReviewState::automatic;
    // The source shares one key with the target and has both a category and a kind, while the
    // target has neither. That covers joining keys without repeats and taking over default filing
    // in one merge.
    Merchant source = Fixtures::merchant(id(51), "Quill", {"QUILL BOOKS", "SHARED KEY"}, kGroceries);
    source.kind = TransactionKind::expense;
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Quill Books", {"SHARED KEY"}))
                                .add(source)
                                .add(filed)
                                .add(removed)
                                .build();

    Ledger ledger = original;
    const LedgerDelta delta = ledger.mergeMerchants(id(51), id(50));
    const Merchant& target = *ledger.merchant(id(50));
    // The target's own keys come first, then those of the source that it lacks: {SHARED KEY}
    // joined with {QUILL BOOKS, SHARED KEY} gives SHARED KEY, QUILL BOOKS.
    EXPECT_EQ(target.keys, (std::vector<std::string>{"SHARED KEY", "QUILL BOOKS"}));
    EXPECT_EQ(target.categoryID, kGroceries) << "a target with no defaults takes the source's";
    EXPECT_EQ(target.kind, TransactionKind::expense);
    EXPECT_EQ(target.name, "Quill Books");
    EXPECT_EQ(ledger.merchant(id(51)), nullptr);
    EXPECT_TRUE(delta.isDeleted(RecordKind::merchant, id(51).text()));
    for (std::uint64_t n : {101, 102}) {
        SCOPED_TRACE(n);
        // Starts from the row before the merge and changes one field, so a difference in category,
        // method, review state or the voided flag fails the comparison too.
        LedgerTransaction expected = original.transactions.at(id(n));
        expected.merchantID = id(50);
        EXPECT_EQ(ledger.transactions.at(id(n)), expected) << "only the merchant changes";
        EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(n).text()));
    }

    // Pairs of from and into: a merchant merged into itself, into a missing one, and from a
    // missing one. Each must leave the ledger as it was; merging 50 into itself must not delete
    // it, and merging 50 into 99 must not strand its rows.
    for (const auto& pair : std::vector<std::pair<std::uint64_t, std::uint64_t>>{{50, 50}, {50, 99}, {99, 50}}) {
        Ledger same = original;
        EXPECT_TRUE(same.mergeMerchants(id(pair.first), id(pair.second)).isEmpty());
        EXPECT_EQ(differences(original, same), "");
    }
}

// Category and kind count together as one default filing. If the target has either of them, it
// takes neither from the source.
TEST(MerchantMaintenanceTests, MergingKeepsTheTargetsOwnDefaultFilingWhenItHasOne) {
    // In "target has a kind" the target is a transfer with no category and the source has
    // groceries. The category stays empty; filling in only the missing half would pair a transfer
    // with groceries.
    const struct {
        const char* name;
        std::optional<UUID> targetCategory;
        std::optional<TransactionKind> targetKind;
        std::optional<UUID> sourceCategory;
        std::optional<UUID> expectedCategory;
        std::optional<TransactionKind> expectedKind;
    } kCases[] = {
        {"target has a category", kDining, std::nullopt, kGroceries, kDining, std::nullopt},
        {"target has a kind", std::nullopt, TransactionKind::transfer, kGroceries, std::nullopt,
         TransactionKind::transfer},
        {"neither, source empty too", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Merchant target = Fixtures::merchant(id(50), "Target", {}, c.targetCategory);
        target.kind = c.targetKind;
        Ledger ledger = Fixtures::basicLedger().add(target).add(Fixtures::merchant(id(51), "Source", {}, c.sourceCategory)).build();
        ledger.mergeMerchants(id(51), id(50));
        EXPECT_EQ(ledger.merchant(id(50))->categoryID, c.expectedCategory);
        EXPECT_EQ(ledger.merchant(id(50))->kind, c.expectedKind);
    }
}

// The merges make a chain: 50 goes into 51, then 51 goes into 52. merchantNow has to follow it to
// the end, since stopping after one step from 50 would land on 51, which is gone as well.
TEST(MerchantMaintenanceTests, AMergedMerchantIsFoundInTheOneItWentIntoThroughEveryLaterMerge) {
    Ledger ledger = Fixtures::basicLedger()
                        .add(Fixtures::merchant(id(50), "Quill", {}))
                        .add(Fixtures::merchant(id(51), "Quill Books", {}))
                        .add(Fixtures::merchant(id(52), "Quill & Co", {}))
                        .build();
    // Copied before the first merge, to show later that the record of what went where belongs to
    // one ledger value and is not shared between copies.
    const Ledger before = ledger;
    ledger.mergeMerchants(id(50), id(51));
    // Renaming to a name another bears merges too.
    ledger.renameMerchant(id(51), "quill & co");
    // Both must really be gone first, otherwise finding 52 below would not show that the merges
    // were followed.
    ASSERT_EQ(ledger.merchant(id(50)), nullptr);
    ASSERT_EQ(ledger.merchant(id(51)), nullptr);
    for (std::uint64_t n : {50, 51, 52}) {
        SCOPED_TRACE(n);
        ASSERT_NE(ledger.merchantNow(id(n)), nullptr);
        EXPECT_EQ(ledger.merchantNow(id(n))->id, id(52));
    }
    EXPECT_EQ(ledger.merchantNow(id(99)), nullptr) << "a merchant never there";
    EXPECT_EQ(ledger.merchantNow(std::nullopt), nullptr);
    // The trace belongs to the copy that merged: the ledger before knows nothing of it.
    EXPECT_EQ(before.merchantNow(id(50))->id, id(50));
    // A merchant put back (an undo of a step that held it) is itself again.
    Ledger restored = ledger;
    // A record that exists comes before the trace of its merge, so 50 finds itself again although
    // the trace to 51 was never taken out.
    restored.merchants.put(Fixtures::merchant(id(50), "Quill", {}));
    EXPECT_EQ(restored.merchantNow(id(50))->id, id(50));
    // Gone otherwise, it is found nowhere.
    Ledger pruned = ledger;
    // With the end of the chain erased, the lookup gives null and not the id of a merchant that no
    // longer exists. Callers have to expect null even for an id that once led somewhere.
    pruned.merchants.erase(id(52));
    EXPECT_EQ(pruned.merchantNow(id(50)), nullptr);
}

// Merchants 50 and 51 have the same name apart from letter case, so filing by name could not tell
// them apart. classifyUnder takes an id for that reason.
TEST(MerchantMaintenanceTests, FilingUnderAMerchantRecordTakesItWhateverItsNameAndNothingWhenItIsGone) {
    LedgerTransaction row = open(101, "QUILL BOOKS #1");
    Ledger ledger = Fixtures::basicLedger()
                        .add(Fixtures::merchant(id(50), "Quill", {}))
                        .add(Fixtures::merchant(id(51), "quill", {}))
                        .add(row)
                        .build();
    Ledger under = ledger;
    under.classifyUnder({id(101)}, id(51), TransactionKind::expense, kDining, true, "Edit", Fixtures::now(0));
    const LedgerTransaction& filed = under.transactions.at(id(101));
    EXPECT_EQ(filed.merchantID, id(51)) << "the record given, not the first of its name";
    EXPECT_EQ(filed.categoryID, kDining);
    EXPECT_EQ(filed.method, MatchMethod::manual);
    // The chosen merchant learns the row's key, which is its text without the trailing number:
    // "QUILL BOOKS #1" gives QUILL BOOKS. Key and row must end up on the same merchant.
    EXPECT_EQ(under.merchant(id(51))->keys, (std::vector<std::string>{"QUILL BOOKS"}));
    EXPECT_EQ(under.merchants.size(), ledger.merchants.size()) << "no merchant made";

    // Id 99 has no record. The row must not be given an id that leads nowhere, and no merchant may
    // be created to stand behind it.
    Ledger gone = ledger;
    gone.classifyUnder({id(101)}, id(99), TransactionKind::expense, kDining, true, "Edit", Fixtures::now(0));
    EXPECT_EQ(gone.transactions.at(id(101)).merchantID, std::nullopt) << "no record, the merchant as it was";
    EXPECT_EQ(gone.merchants.size(), ledger.merchants.size());
}

TEST(MerchantMaintenanceTests, UpdatingStoresAsGivenButNeverABlankName) {
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Blue Falcon"))
                                .add(open(101, "BLUE FALCON GRILL #1"))
                                .build();
    for (const char* blank : {"", " ", "\n\t"}) {
        // Printed as an escaped string, because blanks and line breaks would be invisible in a
        // failure message.
        SCOPED_TRACE(testing::PrintToString(blank));
        Ledger ledger = original;
        // Apart from its name this record is complete: its key matches row 101 and applyNow is on.
        // If any part of it were stored before the refusal, the merchant or the row would differ
        // from the original.
        Merchant nameless = Fixtures::merchant(id(50), blank, {"BLUE FALCON GRILL"}, kDining);
        EXPECT_TRUE(ledger.updateMerchant(nameless, true).isEmpty());
        EXPECT_EQ(differences(original, ledger), "");
    }

    Ledger ledger = original;
    // The same record with a real name. Its key is what links it to "BLUE FALCON GRILL #1", so the
    // filing below depends on the key being stored before the rows are matched again.
    const Merchant taught = Fixtures::merchant(id(50), "Blue Falcon", {"BLUE FALCON GRILL"}, kDining);
    const LedgerDelta delta = ledger.updateMerchant(taught, true);
    EXPECT_EQ(*ledger.merchant(id(50)), taught);
    EXPECT_TRUE(delta.isChanged(RecordKind::merchant, id(50).text()));
    EXPECT_EQ(ledger.transactions.at(id(101)).merchantID, id(50)) << "applyNow files by the new key";
    EXPECT_EQ(ledger.transactions.at(id(101)).categoryID, kDining);
}

// A row waiting in Review with a suggestion naming `merchant`, or no merchant.
LedgerTransaction suggestedRow(std::uint64_t n, std::string description, std::optional<std::string> merchant) {
    LedgerTransaction row = open(n, std::move(description));
    row.suggestion = Suggestion{std::move(merchant), kGroceries, TransactionKind::expense, MatchMethod::similar,
                                "Looks like one you filed."};
    // The row's own method and review state agree with the suggestion it carries, so it is in the
    // waiting state that approveSuggestions acts on.
    row.method = MatchMethod::similar;
    row.review = ReviewState::suggested;
    return row;
}

TEST(MerchantMaintenanceTests, ASuggestionNamingAMerchantFollowsItsRenameOrMerge) {
    // Corner Coffee (50) is the merchant the suggestions of rows 101 to 103 find: 102 spells it in other letter case
    // with a blank after, 103 is removed. 104 names Bean Bar (51), 105 a name no merchant bears, 106 no merchant.
    // 53 bears 50's name in other letter case but sorts after it, so no suggestion finds it.
    LedgerTransaction removed = suggestedRow(103, "CORNER COFFEE 14", "Corner Coffee");
    removed.voided = true;
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Corner Coffee", {"SQ CORNER COFFEE"}))
                                .add(Fixtures::merchant(id(51), "Bean Bar"))
                                .add(Fixtures::merchant(id(52), "Quill Books"))
                                .add(Fixtures::merchant(id(53), "corner coffee"))
                                .add(suggestedRow(101, "CORNER COFFEE 12", "Corner Coffee"))
                                .add(suggestedRow(102, "CORNER COFFEE 13", "CORNER coffee "))
                                .add(removed)
                                .add(suggestedRow(104, "BEAN BAR 7", "Bean Bar"))
                                .add(suggestedRow(105, "CORNER CAFE", "Corner Cafe"))
                                .add(suggestedRow(106, "CORNER MARKET", std::nullopt))
                                .build();
    // Each helper returns a change to run later, once per case. The captures are by value because
    // the helper's parameters are gone by the time the change runs.
    const auto renaming = [](std::uint64_t merchant, std::string name) {
        return [=](Ledger& ledger) { return ledger.renameMerchant(id(merchant), name); };
    };
    const auto merging = [](std::uint64_t from, std::uint64_t into) {
        return [=](Ledger& ledger) { return ledger.mergeMerchants(id(from), id(into)); };
    };
    // The three rows whose suggestions find merchant 50, with the name they should carry
    // afterwards. Rows 104 to 106 are left out, so the loop below expects them untouched.
    const auto corner = [](const std::string& name) {
        return std::map<std::uint64_t, std::string>{{101, name}, {102, name}, {103, name}};
    };
    // Renaming to exactly the name it has changes no row, not even 102, whose suggestion spells
    // that name differently. A change in letter case alone does reach rows 101 to 103. When "bean
    // BAR" leads to a merge, suggestions take the spelling the surviving merchant bears, "Bean
    // Bar".
    const struct {
        const char* name;
        std::function<LedgerDelta(Ledger&)> change;
        std::map<std::uint64_t, std::string> follows;  // the rows whose suggestion takes another name, with it
        std::uint64_t approvedUnder;                   // the merchant rows 101 and 102 are then approved under
    } kCases[] = {
        {"renamed", renaming(50, "Corner Cafe Roasters"), corner("Corner Cafe Roasters"), 50},
        {"renamed in letter case only", renaming(50, "CORNER COFFEE"), corner("CORNER COFFEE"), 50},
        {"renamed to its own name", renaming(50, "Corner Coffee"), {}, 50},
        {"merged into another", merging(50, 51), corner("Bean Bar"), 51},
        {"renamed to another's name, so merged into it", renaming(50, "bean BAR"), corner("Bean Bar"), 51},
        {"given another name with its record",
         [](Ledger& ledger) {
             // Edits a copy of the stored record and saves it whole, the second way a name can
             // change. applyNow is off, so rows change here only because their suggestions follow
             // the name, not because they were matched again.
             Merchant renamed = *ledger.merchant(id(50));
             renamed.name = "Corner Cafe Roasters";
             return ledger.updateMerchant(renamed, false);
         },
         corner("Corner Cafe Roasters"), 50},
        {"another merged into it", merging(51, 50), {{104, "Corner Coffee"}}, 50},
        {"its namesake that no suggestion finds renamed", renaming(53, "Corner Coffee Two"), {}, 50},
        {"a merchant no suggestion names merged", merging(52, 51), {}, 50},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        const LedgerDelta delta = c.change(ledger);
        for (std::uint64_t n = 101; n <= 106; ++n) {
            SCOPED_TRACE(n);
            LedgerTransaction expected = original.transactions.at(id(n));
            const auto follows = c.follows.find(n);
            // `follows` lists only rows whose suggestion exists and names a merchant, so the
            // suggestion can be reached without a check. Row 106, which names none, never gets
            // here.
            if (follows != c.follows.end()) expected.suggestion->merchantName = follows->second;
            EXPECT_EQ(ledger.transactions.at(id(n)), expected) << "only the suggestion's merchant name changes";
            // The delta has to mark exactly the rows that changed. One too few would leave a
            // change unreported, and one too many would report a row that is the same as before.
            EXPECT_EQ(delta.isChanged(RecordKind::transaction, id(n).text()), follows != c.follows.end());
        }

        // Approving files the merchant the suggestion now names: no merchant is made, none loses its bank text.
        const std::size_t merchants = ledger.merchants.size();
        ledger.approveSuggestions({id(101), id(102)}, true, Fixtures::now());
        for (std::uint64_t n : {101, 102}) EXPECT_EQ(ledger.transactions.at(id(n)).merchantID, id(c.approvedUnder));
        EXPECT_EQ(ledger.merchants.size(), merchants);
        const Merchant& approved = *ledger.merchant(id(c.approvedUnder));
        // This key started on merchant 50. After a merge into 51 it has to be found on 51, so the
        // check covers keys that moved as well as keys that stayed.
        EXPECT_NE(std::find(approved.keys.begin(), approved.keys.end(), "SQ CORNER COFFEE"), approved.keys.end());
    }
}

TEST(MerchantMaintenanceTests, TheMatchersWordsNamingASuggestedMerchantFollowIt) {
    // The matcher's reason and evidence of a merchant the bank text looks like name it; other words keep theirs.
    LedgerTransaction like = suggestedRow(101, "CORNER COFFEE 12", "Corner Coffee");
    like.suggestion->reason = "Looks like Corner Coffee (88% similar).";
    like.evidence = "Looks like Corner Coffee; waiting for your OK.";
    // The counterexample for replacing text blindly. "Corner Coffee Two" begins with the old name
    // but is another one, and replacing inside it would give "Bean Bar Two". The evidence holds
    // the exact old name, but not in the matcher's form, so it stays too.
    LedgerTransaction other = suggestedRow(102, "CORNER COFFEE 13", "Corner Coffee");
    other.suggestion->reason = "Looks like Corner Coffee Two (70% similar).";
    other.evidence = "Seen at Corner Coffee before.";
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Corner Coffee"))
                                .add(Fixtures::merchant(id(51), "Bean Bar"))
                                .add(like)
                                .add(other)
                                .build();
    // Runs once as a rename and once as a merge, because both change which name the suggested
    // merchant goes by and must treat these sentences alike.
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "renamed");
        Ledger ledger = original;
        if (merged) {
            ledger.mergeMerchants(id(50), id(51));
        } else {
            ledger.renameMerchant(id(50), "Bean Bar Roasters");
        }
        const std::string now = merged ? "Bean Bar" : "Bean Bar Roasters";
        const LedgerTransaction& followed = ledger.transactions.at(id(101));
        EXPECT_EQ(followed.suggestion->merchantName, now);
        EXPECT_EQ(followed.suggestion->reason, "Looks like " + now + " (88% similar).");
        EXPECT_EQ(followed.evidence, "Looks like " + now + "; waiting for your OK.");
        const LedgerTransaction& kept = ledger.transactions.at(id(102));
        // The suggestion's merchant name follows even where its sentences don't: the name is what
        // approving looks up, while the words are only for reading.
        EXPECT_EQ(kept.suggestion->merchantName, now);
        EXPECT_EQ(kept.suggestion->reason, other.suggestion->reason);
        EXPECT_EQ(kept.evidence, other.evidence);
    }
}

// Each merchant that survives has just one thing keeping it: 51 a key, 52 a category, 53 a removed
// row that names it, and 54 a kind. If pruning stopped looking at any one of these, that merchant
// would be lost.
TEST(MerchantMaintenanceTests, PruningDeletesOnlyMerchantsNothingNamesOrDefines) {
    LedgerTransaction removed = open(101, "OLD PLACE");
    // A voided row still counts as use. Pruning its merchant would leave the row naming a record
    // that isn't there.
    removed.voided = true;
    removed.merchantID = id(53);
    Merchant withKind = Fixtures::merchant(id(54), "Has kind");
    withKind.kind = TransactionKind::transfer;
    Ledger ledger = Fixtures::basicLedger()
                        .add(Fixtures::merchant(id(50), "Unused"))
                        .add(Fixtures::merchant(id(51), "Has keys", {"SOME KEY"}))
                        .add(Fixtures::merchant(id(52), "Has category", {}, kDining))
                        .add(Fixtures::merchant(id(53), "Only removed use"))
                        .add(withKind)
                        .add(removed)
                        .build();
    const LedgerDelta delta = ledger.pruneUnusedMerchants();
    EXPECT_EQ(ledger.merchant(id(50)), nullptr);
    EXPECT_TRUE(delta.isDeleted(RecordKind::merchant, id(50).text()));
    // The count is checked along with the id, so a second deletion would show here even if it were
    // none of the merchants looked up.
    EXPECT_EQ(delta.deletedCount(RecordKind::merchant), 1u);
    EXPECT_EQ(ledger.merchants.size(), 4u);
}

// A merchant renamed or merged into, nothing filed under it yet, stays with the names it kept: the bank's text, a rule
// or the model's answer that says a name it went by files under it, and none makes that name again.
TEST(MerchantMaintenanceTests, PruningKeepsAMerchantThatKeepsTheNamesItWentBy) {
    // The description doesn't contain the merchant's name, so only the bank's own merchant text
    // can lead this row to the merchant that went by Quill.
    LedgerTransaction bankNamed = open(101, "POS 4411 QL");
    bankNamed.bankMerchant = std::string("QUILL");
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Quill"))
                                .add(Fixtures::merchant(id(51), "Ink"))
                                .add(Fixtures::merchant(id(52), "Unused"))
                                .build();
    const struct {
        const char* name;
        std::function<void(Ledger&)> change;
        // The merchant that holds the name Quill after the change: 50 itself when renamed, 51 when
        // 50 was merged into it.
        std::uint64_t holder;
    } kCases[] = {
        {"renamed", [](Ledger& l) { l.renameMerchant(id(50), "Pen"); }, 50},
        {"merged into another", [](Ledger& l) { l.mergeMerchants(id(50), id(51)); }, 51},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        c.change(ledger);
        // Clears the trace of merges, so the former name on the merchant is all that can save it
        // from pruning and lead the bank's text to it.
        ledger.mergedMerchants.reset();  // as read from the data file
        ledger.pruneUnusedMerchants();
        EXPECT_EQ(ledger.merchant(id(52)), nullptr);
        // Records a failure and moves on instead of asserting, so the other case still runs; the
        // steps after this make sense only while the holder exists.
        if (!ledger.merchant(id(c.holder))) {
            ADD_FAILURE() << "the merchant that keeps the name was removed";
            continue;
        }
        const std::size_t merchants = ledger.merchants.size();
        // The row is added only after pruning. Had it been there before, its use of the merchant
        // could have been what kept it, and the former name would go untested.
        ledger.transactions.put(bankNamed);
        ledger.rematchAll();
        // merchantNamed looks at names borne now, so null means matching did not bring back a
        // merchant called Quill.
        EXPECT_EQ(ledger.merchantNamed("Quill"), nullptr);
        EXPECT_EQ(ledger.transactions.at(id(101)).merchantID, id(c.holder));
        EXPECT_EQ(ledger.merchants.size(), merchants);
    }
}

// --- People ---

TEST(PeopleMaintenanceTests, SavingAPersonKeepsItsPlaceAndFilesTheirBankNameAgain) {
    // The row's text holds a name that neither person in the ledger has. It can count as a
    // transfer only after someone with that bank name is saved.
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::person(kAlex, "Alex"))
                                .add(Fixtures::person(kSam, "Sam"))
                                .add(open(101, "ZELLE TO JORDAN RIVERS"))
                                .build();
    Ledger ledger = original;
    const LedgerDelta added = ledger.upsertPerson(Fixtures::person(kRiley, "Jordan", {"JORDAN RIVERS"}));
    ASSERT_EQ(ledger.people.size(), 3u);
    // An id that isn't there yet is appended, so the new person comes third. An id already there
    // is replaced where it stands, as kAlex is below at index 0 with the count still 3.
    EXPECT_EQ(ledger.people[2].id, kRiley);
    EXPECT_TRUE(added.isChanged(RecordKind::person, kRiley.text()));
    EXPECT_EQ(ledger.transactions.at(id(101)).kind, TransactionKind::transfer) << "money within the household";
    EXPECT_TRUE(added.isChanged(RecordKind::transaction, id(101).text()));

    ledger.upsertPerson(Fixtures::person(kAlex, "Alexandra"));
    EXPECT_EQ(ledger.people[0].name, "Alexandra");
    EXPECT_EQ(ledger.people.size(), 3u);

    // Deleting has to file rows again just as saving does, or the row would stay a transfer to
    // someone no longer in the household.
    ledger.deletePerson(kRiley);
    EXPECT_EQ(ledger.people.size(), 2u);
    EXPECT_NE(ledger.transactions.at(id(101)).kind, TransactionKind::transfer) << "deleting re-files too";
}

// A reference to the deleted person can sit in an account's users, in a card's assignment, and in
// a row's own or inherited assignment. The ledger below has one of each, next to references to
// others that must survive.
TEST(PeopleMaintenanceTests, DeletingAPersonLeavesNothingAssignedToThem) {
    // Accounts with one, two and three users, because the result depends on how many are left:
    // none becomes unassigned, one becomes that person's, and two stay shared.
    Account alone = Fixtures::account(id(12), "Alex only", AccountType::checking, {kAlex});
    Account pair = Fixtures::account(id(13), "Alex and Sam", AccountType::checking, {kAlex, kSam});
    Account trio = Fixtures::account(id(14), "Everyone", AccountType::checking, {kSam, kAlex, kRiley});
    Account card = Fixtures::account(kCard, "Card", AccountType::creditCard, {kSam});
    card.cardAssignments = {{"1111", SpendingAssignment::person(kAlex)},
                            {"2222", SpendingAssignment::shared()},
                            {"3333", SpendingAssignment::person(kSam)}};
    const Account untouched = Fixtures::account(id(15), "Sam's", AccountType::savings, {kSam});

    LedgerTransaction handAssigned = open(101, "A", kCard);
    handAssigned.spendingAssignment = SpendingAssignment::person(kAlex);
    // This card is assigned as shared. If the deletion merely cleared the row's own assignment,
    // the row would fall back to the card and turn into shared spending without anyone choosing
    // that.
    handAssigned.cardIdentifier = "2222";
    LedgerTransaction inherited = open(102, "B", kCard);
    inherited.inheritedAssignment = SpendingAssignment::person(kAlex);
    // The inherited assignment names the deleted person and the row's own names another, so the
    // two have to be cleaned separately.
    inherited.spendingAssignment = SpendingAssignment::person(kSam);
    LedgerTransaction others = open(103, "C", kCard);
    others.inheritedAssignment = SpendingAssignment::shared();
    const LedgerTransaction none = open(104, "D");

    // Starts from an empty builder instead of the basic ledger, so the accounts and people are
    // just those listed, the checking account included.
    const Ledger original = Fixtures::LedgerBuilder()
                                .add(Fixtures::person(kAlex, "Alex"))
                                .add(Fixtures::person(kSam, "Sam"))
                                .add(Fixtures::person(kRiley, "Riley"))
                                .add(Fixtures::account(kChecking, "Checking"))
                                .add(alone)
                                .add(pair)
                                .add(trio)
                                .add(card)
                                .add(untouched)
                                .add(handAssigned)
                                .add(inherited)
                                .add(others)
                                .add(none)
                                .build();
    Ledger ledger = original;
    const LedgerDelta delta = ledger.deletePerson(kAlex);

    EXPECT_TRUE(delta.isDeleted(RecordKind::person, kAlex.text()));
    const Account& nowAlone = *ledger.account(id(12));
    EXPECT_TRUE(nowAlone.userIDs().empty());
    EXPECT_EQ(nowAlone.personID, std::nullopt);
    // An empty user list alone is not enough here; the account must also be flagged, so that its
    // default reads as unassigned and not as shared.
    EXPECT_TRUE(nowAlone.isUnassigned);
    EXPECT_EQ(nowAlone.defaultAssignment(), SpendingAssignment::unassigned()) << "unassigned, not shared";

    const Account& nowPair = *ledger.account(id(13));
    EXPECT_EQ(nowPair.userIDs(), std::vector<UUID>{kSam});
    // With one user left the account becomes that person's. With two left, as in the trio below,
    // personID stays empty, the default is shared, and the remaining users keep their order.
    EXPECT_EQ(nowPair.personID, kSam);
    EXPECT_EQ(nowPair.defaultAssignment(), SpendingAssignment::person(kSam));

    const Account& nowTrio = *ledger.account(id(14));
    EXPECT_EQ(nowTrio.userIDs(), (std::vector<UUID>{kSam, kRiley}));
    EXPECT_EQ(nowTrio.personID, std::nullopt);
    EXPECT_EQ(nowTrio.defaultAssignment(), SpendingAssignment::shared());

    const std::map<std::string, SpendingAssignment> cards = {{"1111", SpendingAssignment::unassigned()},
                                                             {"2222", SpendingAssignment::shared()},
                                                             {"3333", SpendingAssignment::person(kSam)}};
    // Compares the whole map, so the entry for card 1111 must still exist with an unassigned
    // value. Dropping it would let that card fall back to the account's default.
    EXPECT_EQ(ledger.account(kCard)->cardAssignments, cards);
    // Accounts that never named the deleted person must stay out of the delta, or it would report
    // records that are the same as before.
    EXPECT_FALSE(delta.isChanged(RecordKind::account, id(15).text()));
    EXPECT_FALSE(delta.isChanged(RecordKind::account, kChecking.text()));

    EXPECT_EQ(ledger.transactions.at(id(101)).spendingAssignment, SpendingAssignment::unassigned())
        << "explicitly unassigned, not back to the card's default";
    EXPECT_EQ(ledger.transactions.at(id(102)).inheritedAssignment, SpendingAssignment::unassigned());
    EXPECT_EQ(ledger.transactions.at(id(102)).spendingAssignment, SpendingAssignment::person(kSam));
    EXPECT_EQ(ledger.transactions.at(id(103)).inheritedAssignment, SpendingAssignment::shared());
    // A row without an assignment still has none. Deleting a person replaces references to them
    // and writes nothing where there was no reference.
    EXPECT_EQ(ledger.transactions.at(id(104)).spendingAssignment, std::nullopt);
    EXPECT_EQ(ledger.transactions.at(id(104)).inheritedAssignment, std::nullopt);
}

// --- Accounts ---

TEST(AccountMaintenanceTests, ChangedDefaultsFreezeWhatExistingTransactionsResolvedTo) {
    // Two users make the card's default shared. Rows 101 to 103 then resolve in three ways: 101 by
    // card 1111 to kSam, 102 by its card to kAlex, and 103, with no card, to the shared default.
    Account card = Fixtures::account(kCard, "Card", AccountType::creditCard, {kAlex, kSam});
    card.cardAssignments = {{"1111", SpendingAssignment::person(kSam)}};
    LedgerTransaction onSamsCard = open(101, "A", kCard);
    onSamsCard.cardIdentifier = "1111";
    LedgerTransaction lowerCaseCard = open(102, "B", kCard);
    lowerCaseCard.cardIdentifier = "abcd";
    LedgerTransaction plain = open(103, "C", kCard);
    LedgerTransaction alreadyInherited = open(104, "D", kCard);
    alreadyInherited.inheritedAssignment = SpendingAssignment::person(kAlex);
    const LedgerTransaction otherAccount = open(105, "E", kChecking);
    // The card is listed in capitals while row 102 says "abcd", so that row resolves to kAlex only
    // if card identifiers are matched without regard to letter case.
    card.cardAssignments.emplace("ABCD", SpendingAssignment::person(kAlex));
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::person(kAlex, "Alex"))
                                .add(Fixtures::person(kSam, "Sam"))
                                .add(card)
                                .add(onSamsCard)
                                .add(lowerCaseCard)
                                .add(plain)
                                .add(alreadyInherited)
                                .add(otherAccount)
                                .build();

    // Resolutions before any change, to compare against afterwards.
    std::map<std::uint64_t, SpendingAssignment> resolved;
    // Taken from the original ledger, because once the account is edited its old defaults are gone
    // and these results could no longer be worked out from it.
    for (std::uint64_t n : {101, 102, 103, 104, 105}) resolved.emplace(n, original.assignment(original.transactions.at(id(n))));

    // `defaultsChanged` tells whether the edit alters what the account assigns by default. Going
    // from two users to three leaves it shared, so nothing needs freezing. Adding card 7777 counts
    // as a change although no row here uses that card.
    const struct {
        const char* name;
        std::function<void(Account&)> edit;
        bool defaultsChanged;
    } kCases[] = {
        {"renamed and archived", [](Account& a) { a.name = "Old card"; a.isArchived = true; a.last4 = "9999"; }, false},
        {"third user, still shared", [](Account& a) { a.setUserIDs({kAlex, kSam, kRiley}); }, false},
        {"shared to one person", [](Account& a) { a.setDefaultAssignment(SpendingAssignment::person(kAlex)); }, true},
        {"card assignment added", [](Account& a) { a.cardAssignments.emplace("7777", SpendingAssignment::shared()); },
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        // Edits a copy, so the ledger still holds the old account when upsertAccount runs;
        // freezing depends on the old defaults, not the new ones.
        Account edited = *ledger.account(kCard);
        c.edit(edited);
        const LedgerDelta delta = ledger.upsertAccount(edited);
        EXPECT_EQ(*ledger.account(kCard), edited);
        // Index 0 is the basic ledger's own checking account. Appending the edited card would
        // leave two records with one id.
        EXPECT_EQ(ledger.accounts[1].id, kCard) << "replaced in its place";
        EXPECT_TRUE(delta.isChanged(RecordKind::account, kCard.text()));
        // The three are rows 101 to 103. Row 104 already has an inherited assignment and 105
        // belongs to another account, so neither is written.
        EXPECT_EQ(delta.changedCount(RecordKind::transaction), c.defaultsChanged ? 3u : 0u);
        for (const auto& entry : resolved) {
            SCOPED_TRACE(entry.first);
            // The rule behind the freezing: editing an account must not change who past spending
            // belongs to. When the card goes from shared to kAlex, row 103 would follow it if its
            // old shared result had not been stored as inherited.
            EXPECT_EQ(ledger.assignment(ledger.transactions.at(id(entry.first))), entry.second);
        }
        if (c.defaultsChanged) {
            EXPECT_EQ(ledger.transactions.at(id(101)).inheritedAssignment, SpendingAssignment::person(kSam));
            EXPECT_EQ(ledger.transactions.at(id(102)).inheritedAssignment, SpendingAssignment::person(kAlex));
            EXPECT_EQ(ledger.transactions.at(id(103)).inheritedAssignment, SpendingAssignment::shared());
            EXPECT_EQ(ledger.transactions.at(id(104)), original.transactions.at(id(104)));
            EXPECT_EQ(ledger.transactions.at(id(105)), original.transactions.at(id(105)));
        }
    }

    // A new account goes at the end and has no rows yet, so there is nothing to freeze and the
    // account is the only change.
    Ledger added = original;
    const Account fresh = Fixtures::account(id(16), "New wallet", AccountType::cash);
    const LedgerDelta delta = added.upsertAccount(fresh);
    EXPECT_EQ(added.accounts.back(), fresh);
    EXPECT_EQ(delta.changedCount(RecordKind::account), 1u);
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 0u);
}

// Removed and superseded rows still belong to the account, so they block its deletion just as
// ordinary rows would. The card here has only such rows.
TEST(AccountMaintenanceTests, DeletingIsRefusedWhileAnyTransactionBelongsToTheAccount) {
    LedgerTransaction removed = open(101, "A", kCard);
    removed.voided = true;
    LedgerTransaction superseded = open(102, "B", kCard);
    superseded.supersededBy = id(999);
    ImportBatch batch;
    batch.id = id(70);
    // The import batch names the account about to be deleted. Unlike a transaction, a batch does
    // not prevent that, and it is neither removed nor changed.
    batch.accountID = id(12);
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::account(kCard, "Card", AccountType::creditCard))
                                .add(Fixtures::account(id(12), "Empty"))
                                .add(removed)
                                .add(superseded)
                                .add(batch)
                                .build();

    Ledger ledger = original;
    // A refusal is an empty optional, not an empty delta, so a caller can tell "not allowed" from
    // "nothing changed".
    EXPECT_EQ(ledger.deleteAccount(kCard), std::nullopt);
    EXPECT_EQ(differences(original, ledger), "");

    const std::optional<LedgerDelta> deleted = ledger.deleteAccount(id(12));
    ASSERT_TRUE(deleted.has_value());
    EXPECT_TRUE(deleted->isDeleted(RecordKind::account, id(12).text()));
    EXPECT_EQ(deleted->deletedCount(RecordKind::account), 1u);
    EXPECT_EQ(deleted->changedCount(RecordKind::batch), 0u);
    EXPECT_EQ(ledger.account(id(12)), nullptr);
    EXPECT_EQ(ledger.batches.size(), 1u) << "the batch that names it stays";
}

// --- Former names ---

// One change to the merchants of a former-names case, made on its ledger in turn.
using Step = std::function<void(Ledger&)>;

// Keeps the pointer and not a copy of the text. That holds because callers pass string literals,
// which live as long as the program; a name built at run time would need to be copied.
Step rename(std::uint64_t n, const char* name) {
    return [=](Ledger& l) { l.renameMerchant(id(n), name); };
}

// The first id is the merchant that disappears and the second the one that remains, in the same
// order as mergeMerchants takes them.
Step merge(std::uint64_t from, std::uint64_t into) {
    return [=](Ledger& l) { l.mergeMerchants(id(from), id(into)); };
}

// Goes through the tidying call and not renameMerchant because the two differ: tidying can be
// undone as a change, and it passes over a name that another merchant went by.
Step tidy(std::uint64_t n, const char* name) {
    return [=](Ledger& l) { l.tidyMerchantNames({{id(n), name}}, Fixtures::now(10)); };
}

// Renames, merges and tidying each keep the name a merchant lost, with the merchant it went into; a name no merchant
// bears finds the one that bore it (through every later merge and rename), and only a name no merchant bears or bore
// finds nothing.
TEST(MerchantMaintenanceTests, AMerchantKeepsTheNamesItLostAndANameFromOutsideFindsIt) {
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Quill"))
                                .add(Fixtures::merchant(id(51), "Quill Books"))
                                .add(Fixtures::merchant(id(52), "Quill & Co"))
                                .add(Fixtures::merchant(id(53), "Bean Bar"))
                                .build();
    const struct {
        const char* name;
        std::vector<Step> steps;
        // In "two that bore it" merchant 51 loses "Quill Books" first, then 52 takes that name and
        // loses it in turn. The name now finds 52 and is gone from 51's list, so one name leads to
        // one merchant.
        std::map<std::string, std::uint64_t> knownAs;  // name -> merchant found (0: none)
        // The order of these lists is checked too. In "merged, renamed, merged again" 51 first
        // takes "Quill", then keeps "Quill Books" when renamed to "Quill Ltd". Merging it into 52
        // puts the name it bore last in front of those it already kept: Quill Ltd, Quill, Quill
        // Books.
        std::map<std::uint64_t, std::vector<std::string>> former;
    } kCases[] = {
        {"renamed", {rename(50, "Quill Shop")}, {{"QUILL", 50}, {"Quill Shop", 50}}, {{50, {"Quill"}}}},
        {"merged", {merge(50, 51)}, {{"quill", 51}}, {{51, {"Quill"}}}},
        {"tidied", {tidy(53, "Bean Bar Cafe")}, {{"Bean Bar", 53}}, {{53, {"Bean Bar"}}}},
        {"renamed in letter case only", {rename(53, "BEAN BAR")}, {{"bean bar", 53}}, {{53, {}}}},
        {"renamed to another's name merges", {rename(50, "bean bar")}, {{"Quill", 53}}, {{53, {"Quill"}}}},
        {"merged, renamed, merged again",
         {merge(50, 51), rename(51, "Quill Ltd"), merge(51, 52)},
         {{"Quill", 52}, {"Quill Books", 52}, {"Quill Ltd", 52}, {"Quill & Co", 52}},
         {{52, {"Quill Ltd", "Quill", "Quill Books"}}}},
        {"renamed back", {rename(50, "Quill Shop"), rename(50, "quill")}, {{"Quill Shop", 50}}, {{50, {"Quill Shop"}}}},
        {"a name borne now wins over one borne before",
         {rename(50, "Quill Shop"), rename(51, "Quill")},
         {{"Quill", 51}},
         {{50, {"Quill"}}, {51, {"Quill Books"}}}},
        {"two that bore it: the one that lost it last",
         {rename(51, "Pen"), rename(52, "Quill Books"), rename(52, "Nib")},
         {{"Quill Books", 52}, {"Quill & Co", 52}, {"Pen", 51}},
         {{51, {}}, {52, {"Quill & Co", "Quill Books"}}}},
        {"a name none bore", {rename(50, "Quill Shop")}, {{"Quill Books Ltd", 0}}, {}},
        {"tidying passes over a name another went by", {merge(50, 51), tidy(53, "quill")},
         {{"Quill", 51}, {"Bean Bar", 53}},
         {{53, {}}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        for (const Step& step : c.steps) step(ledger);
        for (const auto& [name, n] : c.knownAs) {
            SCOPED_TRACE(name);
            const Merchant* found = ledger.merchantKnownAs(name);
            if (n == 0) {
                EXPECT_EQ(found, nullptr);
            } else {
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(found->id, id(n));
            }
        }
        // Looks at the kept names directly. The lookup alone can't show a leftover, such as the
        // old name still kept by a merchant renamed back to it or renamed in letter case only.
        for (const auto& [n, names] : c.former) EXPECT_EQ(ledger.merchant(id(n))->formerNames, names) << n;
    }
}

// A name two merchants lost in turn finds the one that lost it last, whatever their ids, and only that one keeps it;
// an undo of the tidying that took it puts back the merchant that kept it before. A rule applied to the past that
// names it files under that same merchant (the matcher agrees with the ledger) and makes none of the name.
TEST(MerchantMaintenanceTests, ANameLostTwiceFindsTheMerchantThatLostItLast) {
    LedgerTransaction row = open(101, "QUILL PAPER SHOP");
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Quill"))
                                .add(Fixtures::merchant(id(51), "Quill Books"))
                                .add(Fixtures::merchant(id(53), "Bean Bar"))
                                .add(row)
                                .build();
    // Saves a merchant under an id the ledger doesn't hold, which adds it. updateRule differs
    // here, as it ignores an unknown rule.
    const auto make = [](std::uint64_t n, const char* name) -> Step {
        return [=](Ledger& l) { l.updateMerchant(Fixtures::merchant(id(n), name), false); };
    };
    // Changes the name by saving the whole record, so that this way of losing a name is held to
    // the same rule as renaming, merging and tidying.
    const auto edit = [](std::uint64_t n, const char* name) -> Step {
        return [=](Ledger& l) {
            Merchant merchant = *l.merchant(id(n));
            merchant.name = name;
            l.updateMerchant(merchant, false);
        };
    };
    // The assertion returns only from this lambda, so a failed undo is reported but the steps
    // after it still run.
    const Step undo = [](Ledger& l) { ASSERT_TRUE(l.undoLastChange()); };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::uint64_t quill;  // the merchant "Quill" finds
        // While 60 merely bears "Quill", merchant 50 goes on keeping it as a former name; the name
        // moves only when 60 loses it. That is why "made again and still bearing it" expects
        // {Quill} on 50, and renaming 60 afterwards expects 50 to have none.
        std::map<std::uint64_t, std::vector<std::string>> former;
    } kCases[] = {
        {"renamed away, made again, renamed away", {rename(50, "Pen"), make(60, "Quill"), rename(60, "Nib")}, 60,
         {{50, {}}, {60, {"Quill"}}}},
        {"renamed away, made again, merged away", {rename(50, "Pen"), make(60, "Quill"), merge(60, 53)}, 53,
         {{50, {}}, {53, {"Quill"}}}},
        {"merged away, made again, merged into another", {merge(50, 51), make(60, "Quill"), merge(60, 53)}, 53,
         {{51, {}}, {53, {"Quill"}}}},
        {"the merchant it first went into merged on after", {merge(50, 51), make(60, "Quill"), rename(60, "Nib"),
                                                              merge(51, 53)},
         60, {{53, {"Quill Books"}}, {60, {"Quill"}}}},
        {"renamed away, made again, edited", {rename(50, "Pen"), make(60, "Quill"), edit(60, "Nib")}, 60,
         {{50, {}}, {60, {"Quill"}}}},
        {"made again and still bearing it", {rename(50, "Pen"), make(60, "Quill")}, 60, {{50, {"Quill"}}}},
        {"renamed away, made again, tidied", {rename(50, "Pen"), make(60, "Quill"), tidy(60, "Quill Shop")}, 60,
         {{50, {}}, {60, {"Quill"}}}},
        {"the tidying undone", {rename(50, "Pen"), make(60, "Quill"), tidy(60, "Quill Shop"), undo}, 60,
         {{50, {"Quill"}}, {60, {}}}},
        {"the tidying undone, then renamed away", {rename(50, "Pen"), make(60, "Quill"), tidy(60, "Quill Shop"), undo,
                                                   rename(60, "Nib")},
         60, {{50, {}}, {60, {"Quill"}}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        for (const Step& step : c.steps) step(ledger);
        const Merchant* found = ledger.merchantKnownAs("quill");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, id(c.quill));
        for (const auto& [n, names] : c.former) EXPECT_EQ(ledger.merchant(id(n))->formerNames, names) << n;
        const std::size_t merchants = ledger.merchants.size();
        // The rule matches row 101 by its text and names its merchant only as "Quill". Where the
        // row lands therefore shows which merchant the matcher takes for that name, to compare
        // with the ledger's own lookup.
        Rule rule = Fixtures::rule(id(70), Fixtures::now(5), kGroceries);
        rule.name = "Paper";
        rule.pattern = "QUILL PAPER";
        rule.merchantName = "Quill";
        ledger.addRule(rule, true, true);
        EXPECT_EQ(ledger.transactions.at(id(101)).merchantID, id(c.quill));
        // If the matcher failed to find the former name, filing would have to make a new merchant
        // for it, and the count would grow.
        EXPECT_EQ(ledger.merchants.size(), merchants);
    }
}

// A data file written before may hold one former name on two merchants: it finds the same one on every load, the
// ledger's lookup and the matcher's alike.
TEST(MerchantMaintenanceTests, AFormerNameTwoMerchantsHoldInAnOlderFileFindsOneAlike) {
    // Merchant 51 is added before 50, yet 50 is expected to be found. The choice follows the ids
    // and not the order of adding, so it can't vary with how the records were read.
    Merchant first = Fixtures::merchant(id(51), "Pen");
    first.formerNames = {"Quill"};
    Merchant second = Fixtures::merchant(id(50), "Nib");
    second.formerNames = {"Quill"};
    Ledger ledger = Fixtures::basicLedger().add(first).add(second).add(open(101, "QUILL PAPER SHOP")).build();
    ASSERT_NE(ledger.merchantKnownAs("Quill"), nullptr);
    const UUID found = ledger.merchantKnownAs("Quill")->id;
    EXPECT_EQ(found, id(50));
    Rule rule = Fixtures::rule(id(70), Fixtures::now(5), kGroceries);
    rule.name = "Paper";
    rule.pattern = "QUILL PAPER";
    rule.merchantName = "Quill";
    ledger.addRule(rule, true, true);
    // Checks the matcher's choice against the lookup's. If the two settled the tie differently,
    // rows would be filed under one merchant while the same name looked up elsewhere gave the
    // other.
    EXPECT_EQ(ledger.transactions.at(id(101)).merchantID, found);
}

// Replacing a merchant keeps the names it went by, whatever the record given holds, and a new name keeps the old one.
TEST(MerchantMaintenanceTests, UpdatingAMerchantKeepsItsFormerNames) {
    Ledger ledger = Fixtures::basicLedger().add(Fixtures::merchant(id(50), "Quill")).build();
    ledger.renameMerchant(id(50), "Quill Shop");
    // The record saved here carries no former names of its own. Storing it as given would lose
    // "Quill"; instead the stored list is kept and the name being replaced is added, giving Quill,
    // Quill Shop.
    ledger.updateMerchant(Fixtures::merchant(id(50), "Quill Store", {"QUILL"}), false);
    EXPECT_EQ(ledger.merchant(id(50))->formerNames, (std::vector<std::string>{"Quill", "Quill Shop"}));
    EXPECT_EQ(ledger.merchantKnownAs("quill shop")->id, id(50));
}

// After "Quill" was merged into "Quill Books", everything that names "Quill" from outside (a rule applied to the past,
// the bank's merchant text, the model's filing, an approved suggestion) files "Quill Books" and makes no "Quill"; a
// name the user types makes what was typed.
TEST(MerchantMaintenanceTests, ANameMergedAwayFindsWhatItBecameExceptWhenTyped) {
    // The three rows keep the sources apart: 101 names Quill only through the bank's merchant
    // text, 102 through its description, and 103 nowhere, so there only the suggestion can bring
    // in the name.
    LedgerTransaction bankNamed = open(101, "POS 4411 QL");
    bankNamed.bankMerchant = std::string("QUILL");
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(id(50), "Quill"))
                                .add(Fixtures::merchant(id(51), "Quill Books"))
                                .add(bankNamed)
                                .add(open(102, "QUILL PAPER SHOP"))
                                .add(open(103, "QP 77"))
                                .build();
    // One fewer than at the start, since the merge removes a merchant in each case. A filing that
    // made Quill again would bring the count back up.
    const std::size_t merchants = original.merchants.size() - 1;
    const struct {
        const char* name;
        std::uint64_t row;
        std::function<LedgerDelta(Ledger&)> refile;
        // True only for the typed name: someone who types Quill gets a merchant with that name,
        // while the other sources are led to the one it became.
        bool makesQuill;
    } kCases[] = {
        {"a rule applied to the past", 102,
         [](Ledger& l) {
             Rule rule = Fixtures::rule(id(60), Fixtures::now(5), kGroceries);
             rule.name = "Paper";
             rule.pattern = "QUILL PAPER";
             rule.merchantName = "quill";
             return l.addRule(rule, true, true);
         },
         false},
        {"the bank's merchant text", 101, [](Ledger& l) { return l.rematchAll(); }, false},
        {"the model's filing", 102,
         [](Ledger& l) {
             // The key is read from the same text as row 102, so that the filing carries the key
             // the ledger would work out for that row itself.
             const std::string key = MerchantText::read("QUILL PAPER SHOP").key;
             return l.fileByAI({{{id(102)}, key, "Quill", TransactionKind::expense, kGroceries, "Paper"}},
                               Fixtures::now(5));
         },
         false},
        {"an approved suggestion", 103,
         [](Ledger& l) {
             l.setSuggestion(Suggestion{std::string("Quill"), kGroceries, TransactionKind::expense, MatchMethod::ai,
                                        "Looks right."},
                             "", {id(103)});
             return l.approveSuggestions({id(103)}, true, Fixtures::now(5));
         },
         false},
        {"a name typed", 102,
         [](Ledger& l) {
             return l.classify({id(102)}, std::string("Quill"), TransactionKind::expense, kGroceries, false, "Filed",
                               Fixtures::now(5));
         },
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        ledger.mergeMerchants(id(50), id(51));
        ledger.mergedMerchants.reset();  // as read from the data file: the merge is known only by the names kept
        c.refile(ledger);
        // Looks for a merchant bearing the name now. merchantKnownAs would not do, because it also
        // finds the one that merely went by it.
        const Merchant* quill = ledger.merchantNamed("Quill");
        const std::optional<UUID> filed = ledger.transactions.at(id(c.row)).merchantID;
        if (c.makesQuill) {
            ASSERT_NE(quill, nullptr);
            EXPECT_EQ(filed, quill->id);
            // Quill Books went by this name as well, so the lookup has two candidates and must
            // choose the new merchant that bears it.
            EXPECT_EQ(ledger.merchantKnownAs("Quill")->id, quill->id) << "the name borne now wins";
        } else {
            EXPECT_EQ(quill, nullptr);
            EXPECT_EQ(filed, id(51));
            EXPECT_EQ(ledger.merchants.size(), merchants);
        }
    }
}

// Undoing the model's tidying gives the merchant back its name and forgets the name it kept.
TEST(MerchantMaintenanceTests, UndoingTheTidyingForgetsTheNameItKept) {
    Ledger ledger = Fixtures::basicLedger().add(Fixtures::merchant(id(50), "QUILL BOOKS 0042")).build();
    // A copy of the full record, so the comparison after undoing covers the list of former names
    // and the lock on the name as well as the name itself.
    const Merchant before = *ledger.merchant(id(50));
    ledger.tidyMerchantNames({{id(50), "Quill Books"}}, Fixtures::now(10));
    EXPECT_EQ(ledger.merchant(id(50))->formerNames, std::vector<std::string>{"QUILL BOOKS 0042"});
    ASSERT_TRUE(ledger.undoLastChange());
    EXPECT_EQ(*ledger.merchant(id(50)), before);
    // Undoing is not a rename back: the tidied name must not be left behind as a former name, or
    // outside text saying it would go on finding this merchant.
    EXPECT_EQ(ledger.merchantKnownAs("Quill Books"), nullptr);
}

}  // namespace
}  // namespace mossbridge
