/*
 * Checks what the ledger does with filings made by a model: storing them and filing the open
 * transactions they cover, keeping their merchant names current, undoing a run, and confirming the
 * results. Most tests build a ledger, keep it as the original, act on a copy and compare the two.
 * A filing is stored under a key of bank text, while the transactions it files hold the resulting
 * merchant, category and evidence, so both sides are checked. The undo steps in `changes` are
 * examined as well, since they must hold all that is needed to get back to the original.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerChecks.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::expectRestored;
using Fixtures::id;

// The account and categories of `Fixtures::basicLedger()`.
const UUID kAccount = id(10);
const UUID kDining = id(20);
const UUID kGroceries = id(21);

// Leaves category, merchant and method at the fixture's values, so that the model may file it. The
// day follows from the number and stays within 1 to 28: 101 leaves 17 when divided by 28, which
// gives 18 January.
LedgerTransaction openTransaction(std::uint64_t n, std::string description, Cents amount = -1500) {
    return Fixtures::transaction(id(n), kAccount, Fixtures::day(2025, 1, static_cast<int>(n % 28) + 1), amount,
                                 std::move(description));
}

// Sets the fields a model run would leave behind without running one; no AIFiling goes with it, so
// a test that needs one has to add it.
LedgerTransaction modelFiled(std::uint64_t n, std::string description, std::optional<UUID> merchantID,
                             std::optional<UUID> categoryID, TransactionKind kind = TransactionKind::expense) {
    LedgerTransaction t = openTransaction(n, std::move(description));
    t.kind = kind;
    t.categoryID = categoryID;
    t.merchantID = merchantID;
    // These two values together mark a filing by the model that nobody has checked yet, which is
    // what confirmAIFiled looks for.
    t.method = MatchMethod::ai;
    t.review = ReviewState::automatic;
    t.evidence = "Filed by On-Device AI: looks right";
    return t;
}

// The defaults ask for a Blue Falcon expense under dining, so a test names only the key and
// whatever it varies.
Ledger::AIFilingRequest request(std::string key, std::optional<std::string> merchantName = "Blue Falcon",
                                TransactionKind kind = TransactionKind::expense,
                                std::optional<UUID> categoryID = kDining, std::string reason = "A grill") {
    return Ledger::AIFilingRequest{{}, std::move(key), std::move(merchantName), kind, categoryID, std::move(reason)};
}

// --- A model's filing follows its merchant ---

// The model filed BLUE FALCON twice, under a "Blue Falcon" its first run made (the second run's undo step keeps the
// first filing to put back); then the merchant is merged into Harbor Grill (51), renamed, renamed to Harbor Grill's
// name, given another name with its record, or tidied. The filing, and the one the undo step keeps, name the
// merchant as it is now; filing the bank text again afterwards (a rule applied to the past, an import, the second run
// undone and everything filed again) files the merchant kept and makes none of the old name.
TEST(FileByAITests, AModelFilingFollowsItsMerchantAndNoRefilingMakesTheOldNameAgain) {
    Ledger filed = Fixtures::basicLedger()
                       .add(Fixtures::merchant(id(51), "Harbor Grill"))
                       .add(openTransaction(101, "BLUE FALCON GRILL #12"))
                       .add(openTransaction(102, "BLUE FALCON GRILL #12"))
                       .build();
    // Two runs on one key: the first creates the filing, and the second replaces it and so has an
    // earlier one to keep in its undo step. The differing reasons tell the two apart.
    filed.fileByAI({request("BLUE FALCON", "Blue Falcon", TransactionKind::expense, kDining, "First")},
                   Fixtures::now(1));
    filed.fileByAI({request("BLUE FALCON", "Blue Falcon", TransactionKind::expense, kDining, "Again")},
                   Fixtures::now(2));
    const Merchant* made = filed.merchantNamed("Blue Falcon");
    ASSERT_NE(made, nullptr);
    // Copied out because the pointer belongs to `filed`, while the changes below run on copies of
    // it.
    const UUID falcon = made->id;
    const Ledger original = filed;

    // Each change is paired with the merchant that should be left and its name. Renaming to
    // "harbor GRILL" counts as a merge: the match ignores case, and the existing merchant keeps
    // its id and its own spelling.
    const struct {
        const char* name;
        std::function<LedgerDelta(Ledger&)> change;
        UUID kept;
        std::string keptName;
    } kChanges[] = {
        {"merged", [&](Ledger& l) { return l.mergeMerchants(falcon, id(51)); }, id(51), "Harbor Grill"},
        {"renamed", [&](Ledger& l) { return l.renameMerchant(falcon, "Blue Falcon Diner"); }, falcon,
         "Blue Falcon Diner"},
        {"renamed to another's name", [&](Ledger& l) { return l.renameMerchant(falcon, "harbor GRILL"); }, id(51),
         "Harbor Grill"},
        {"given another name with its record",
         [&](Ledger& l) {
             // Edited as a copy, so the ledger still holds the old name when updateMerchant
             // receives the new one.
             Merchant renamed = *l.merchant(falcon);
             renamed.name = "Blue Falcon Diner";
             return l.updateMerchant(renamed, false);
         },
         falcon, "Blue Falcon Diner"},
        {"tidied", [&](Ledger& l) { return l.tidyMerchantNames({{falcon, "Blue Falcon Diner"}}, Fixtures::now(3)); },
         falcon, "Blue Falcon Diner"},
    };
    // Commits one new row with the same bank text, put together by hand without a parser or a
    // planner.
    const auto importOne = [](Ledger& l) {
        ImportCommitItem item;
        item.analysis.fileName = "march.csv";
        item.analysis.profile = ImportProfile{};
        // The profile is optional and has to be given a value before its id can be set.
        item.analysis.profile->id = "test-bank";
        ParsedRow row;
        row.line = 2;
        row.date = Fixtures::day(2025, 1, 20);
        row.amount = -2100;
        row.description = "BLUE FALCON GRILL #12";
        item.analysis.rows = {row};
        item.plan.accountID = kAccount;
        // Takes one disposition per row and is built from the analysis rows, so those must be
        // filled in first.
        item.plan.rows = PlannedRows(item.analysis.rows, {RowDisposition::newRow()});
        l.commitImport({item}, Fixtures::now(9));
    };
    const struct {
        const char* name;
        std::function<void(Ledger&)> refile;
    } kRefilings[] = {
        {"a rule applied to the past", [](Ledger& l) { l.rematchAll(); }},
        {"an import", importOne},
        {"the second run undone, then everything filed again",
         [](Ledger& l) {
             while (l.undoLabel() && l.undoLabel()->rfind("Filed by", 0) != 0) l.undoLastChange();
             // The loop above has taken off any newer steps until one labelled "Filed by" is on
             // top, so this undoes the second run itself and brings back the filing of the first.
             // Filing everything again then works from that restored filing.
             l.undoLastChange();
             l.rematchAll();
         }},
    };
    // Every change is followed by every way of refiling, each on a fresh copy, so no combination
    // can affect another.
    for (const auto& c : kChanges) {
        SCOPED_TRACE(c.name);
        Ledger changed = original;
        const LedgerDelta delta = c.change(changed);
        EXPECT_EQ(changed.aiFilings.at("BLUE FALCON").merchantName, c.keptName);
        // The filing was changed only indirectly, through its merchant, and the delta still has to
        // name it.
        EXPECT_TRUE(delta.isChanged(RecordKind::aiFiling, "BLUE FALCON"));
        // The undo step of the second run keeps the first run's filing, naming the merchant as it is now.
        const auto step = std::find_if(changed.changes.begin(), changed.changes.end(),
                                       [](const ChangeSet& each) { return !each.aiFilingsBefore.empty(); });
        // The first run replaced nothing and has an empty list, so the step found is that of the
        // second run.
        ASSERT_NE(step, changed.changes.end());
        const ChangeSet& second = *step;
        ASSERT_EQ(second.aiFilingsBefore.size(), 1u);
        EXPECT_EQ(second.aiFilingsBefore[0].merchantName, c.keptName);
        // An undo step rewritten in place must be reported too, like the filing itself.
        EXPECT_TRUE(delta.isChanged(RecordKind::change, second.id.text()));
        // Nothing else of the filing changes.
        AIFiling expected = original.aiFilings.at("BLUE FALCON");
        expected.merchantName = c.keptName;
        EXPECT_EQ(changed.aiFilings.at("BLUE FALCON"), expected);

        for (const auto& r : kRefilings) {
            SCOPED_TRACE(r.name);
            Ledger ledger = changed;
            r.refile(ledger);
            const Merchant* old = ledger.merchantNamed("Blue Falcon");
            // The old name may be found on the merchant that was kept; on any other id it would
            // mean that the refiling had created it again.
            EXPECT_TRUE(!old || old->id == c.kept) << "a merchant of the old name is made again";
            std::size_t rows = 0;
            for (const LedgerTransaction& t : ledger.transactions) {
                if (t.rawDescription != "BLUE FALCON GRILL #12") continue;
                ++rows;
                // All rows with this bank text must agree, including the one the import adds.
                EXPECT_EQ(t.merchantID, c.kept);
                EXPECT_EQ(t.method, MatchMethod::ai);
            }
            // Guards against a loop that matched nothing and so checked nothing; the import makes
            // it three.
            EXPECT_GE(rows, 2u);
            const AIFiling* filing = ledger.aiFilings.find("BLUE FALCON");
            ASSERT_NE(filing, nullptr);
            // Compared with the name the ledger holds now rather than with keptName, as undoing
            // steps may have changed it in between.
            EXPECT_EQ(filing->merchantName, ledger.merchant(c.kept)->name);
        }
    }
}

// --- Filing by the model ---

TEST(FileByAITests, FilesOnlyTheOpenTransactionsTheKeyCoversAndUndoesCompletely) {
    // Covered by the key but already confirmed by hand, so the run has to leave it alone.
    LedgerTransaction confirmed = openTransaction(103, "BLUE FALCON GRILL #12");
    confirmed.kind = TransactionKind::expense;
    confirmed.categoryID = kGroceries;
    confirmed.method = MatchMethod::manual;
    confirmed.review = ReviewState::confirmed;
    // Voided here and superseded below: both have the text of the key and are still not open to
    // filing.
    LedgerTransaction removed = openTransaction(104, "BLUE FALCON GRILL #12");
    removed.voided = true;
    LedgerTransaction superseded = openTransaction(105, "BLUE FALCON GRILL #12");
    superseded.supersededBy = id(101);
    // "BLUE FALCONX" begins with the letters of the key but goes on within the same word, so the
    // key does not cover it.
    const Ledger original = Fixtures::basicLedger()
                                .add(openTransaction(101, "BLUE FALCON GRILL #12"))
                                .add(openTransaction(102, "BLUE FALCONX"))
                                .add(confirmed)
                                .add(removed)
                                .add(superseded)
                                .build();

    Ledger ledger = original;
    const LedgerDelta delta = ledger.fileByAI({request("BLUE FALCON")}, Fixtures::now(5));

    const AIFiling* stored = ledger.aiFilings.find("BLUE FALCON");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->merchantName, "Blue Falcon");
    EXPECT_EQ(stored->categoryID, kDining);
    EXPECT_EQ(stored->reason, "A grill");
    // The filing takes the time passed to the run, as the undo step does further down.
    EXPECT_EQ(stored->date, Fixtures::now(5));
    EXPECT_FALSE(stored->rejected);

    const LedgerTransaction& filed = ledger.transactions.at(id(101));
    EXPECT_EQ(filed.method, MatchMethod::ai);
    EXPECT_EQ(filed.review, ReviewState::automatic);
    EXPECT_EQ(filed.kind, TransactionKind::expense);
    EXPECT_EQ(filed.categoryID, kDining);
    EXPECT_TRUE(filed.evidence.starts_with("Filed by On-Device AI: A grill")) << filed.evidence;
    const Merchant* created = ledger.merchant(filed.merchantID);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name, "Blue Falcon");

    for (std::uint64_t untouched : {102, 103, 104, 105}) {
        SCOPED_TRACE(untouched);
        // Compares whole records, so even a changed evidence text would show.
        EXPECT_EQ(ledger.transactions.at(id(untouched)), original.transactions.at(id(untouched)));
    }
    EXPECT_TRUE(delta.isChanged(RecordKind::aiFiling, "BLUE FALCON"));
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(101).text()));
    EXPECT_TRUE(delta.isChanged(RecordKind::merchant, created->id.text()));
    // One of five transactions was filed, and the delta must not list the others.
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 1u);

    ASSERT_EQ(ledger.changes.size(), 1u);
    const ChangeSet& step = ledger.changes.back();
    // The number in brackets counts the transactions filed, not the requests.
    EXPECT_EQ(step.label, "Filed by On-Device AI (1)");
    EXPECT_EQ(step.date, Fixtures::now(5));
    // A key that is new to the ledger is listed as created, for undo to remove; a filing that was
    // replaced would go into aiFilingsBefore instead.
    EXPECT_EQ(step.createdAIFilingKeys, std::vector<std::string>{"BLUE FALCON"});
    EXPECT_EQ(step.createdMerchantIDs, std::vector<UUID>{created->id});
    EXPECT_TRUE(step.aiFilingsBefore.empty());
    ASSERT_EQ(step.before.size(), 1u);
    // The step keeps the transaction as it was before the run, whole and not as a list of changed
    // fields.
    EXPECT_EQ(step.before[0], original.transactions.at(id(101)));

    expectRestored(original, ledger);
}

TEST(FileByAITests, SkippedRequestsChangeNothingAndRecordNoStep) {
    LedgerTransaction filedBefore = modelFiled(101, "ZORBLAX SUPPLY", std::nullopt, kGroceries);
    // Open to filing, so it is the rejected filing on the same key that holds the request back,
    // not the state of the transaction.
    filedBefore.review = ReviewState::suggested;
    const Ledger original =
        Fixtures::basicLedger().add(filedBefore).add(Fixtures::aiFiling("ZORBLAX SUPPLY", TransactionKind::expense, kGroceries, true)).build();

    const struct {
        const char* name;
        std::vector<Ledger::AIFilingRequest> requests;
    } kCases[] = {
        {"no requests", {}},
        {"empty key", {request("")}},
        {"rejected key", {request("ZORBLAX SUPPLY")}},
        {"both", {request(""), request("ZORBLAX SUPPLY")}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = original;
        // An empty delta alone does not prove that the ledger stayed as it was; the comparison
        // below would also find a stored filing or an undo step.
        EXPECT_TRUE(ledger.fileByAI(c.requests, Fixtures::now()).isEmpty());
        EXPECT_EQ(Fixtures::differences(original, ledger),
                  "");
    }
}

TEST(FileByAITests, CountsOnlyWhatTheModelFiledAndRecordsAStepEvenForNone) {
    // Matches DOWNTOWN, a word that only transaction 103 contains. The model's key covers that
    // transaction as well, so the two compete for it.
    Rule rule = Fixtures::rule(id(60), Fixtures::now());
    rule.name = "Downtown grill";
    rule.pattern = "DOWNTOWN";
    rule.kind = TransactionKind::expense;
    rule.categoryID = kGroceries;
    const Ledger original = Fixtures::basicLedger()
                                .add(rule)
                                .add(openTransaction(101, "BLUE FALCON GRILL #12"))
                                .add(openTransaction(102, "BLUE FALCON GRILL 7788"))
                                .add(openTransaction(103, "BLUE FALCON GRILL DOWNTOWN"))
                                .build();

    Ledger ledger = original;
    ledger.fileByAI({request("BLUE FALCON GRILL")}, Fixtures::now());
    // Three transactions are covered but only two are filed by the model; the third goes to the
    // user's rule, which comes first.
    EXPECT_EQ(ledger.undoLabel(), "Filed by On-Device AI (2)");
    EXPECT_EQ(ledger.transactions.at(id(103)).method, MatchMethod::userRule);
    EXPECT_EQ(ledger.transactions.at(id(103)).categoryID, kGroceries);
    // The step still keeps all three, because the run changed the one filed by the rule as well
    // and undo has to restore it.
    EXPECT_EQ(ledger.changes.back().before.size(), 3u);

    // A key that covers nothing is stored all the same, and the step with a count of 0 is what
    // allows it to be undone.
    Ledger unused = original;
    const LedgerDelta delta = unused.fileByAI({request("NOBODY HERE")}, Fixtures::now());
    EXPECT_TRUE(unused.aiFilings.contains("NOBODY HERE"));
    EXPECT_EQ(unused.undoLabel(), "Filed by On-Device AI (0)");
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 0u);
    EXPECT_TRUE(unused.changes.back().before.empty());
}

TEST(FileByAITests, TransferFilingIsStoredWithoutCategory) {
    Ledger ledger = Fixtures::basicLedger().build();
    // Asks for a category on purpose, to show that it is dropped for a transfer.
    ledger.fileByAI({request("MOVE MONEY", std::nullopt, TransactionKind::transfer, kDining)}, Fixtures::now());
    const AIFiling* stored = ledger.aiFilings.find("MOVE MONEY");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->kind, TransactionKind::transfer);
    EXPECT_EQ(stored->categoryID, std::nullopt);
}

// A replaced filing goes into the step, and so does a key's state before the run when the run names the key
// more than once: undo must bring back exactly the filings there were.
TEST(FileByAITests, UndoBringsBackTheFilingsThatExistedBeforeTheRun) {
    // Filed under groceries where the requests ask for dining, so a wrong filing put back by undo
    // would be noticed.
    const AIFiling earlier = Fixtures::aiFiling("BLUE FALCON GRILL", TransactionKind::expense, kGroceries);
    const struct {
        const char* name;
        bool hadFiling;
        std::vector<Ledger::AIFilingRequest> requests;
    } kCases[] = {
        {"replacing a filing", true, {request("BLUE FALCON GRILL")}},
        {"new key twice", false,
         {request("BLUE FALCON GRILL", "First"), request("BLUE FALCON GRILL", "Second", TransactionKind::income)}},
        {"existing key twice", true,
         {request("BLUE FALCON GRILL", "First"), request("BLUE FALCON GRILL", "Second")}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder builder = Fixtures::basicLedger();
        builder.add(openTransaction(101, "BLUE FALCON GRILL #12"));
        if (c.hadFiling) builder.add(earlier);
        const Ledger original = builder.build();

        Ledger ledger = original;
        ledger.fileByAI(c.requests, Fixtures::now());
        EXPECT_EQ(ledger.aiFilings.at("BLUE FALCON GRILL").merchantName, c.requests.back().merchantName)
            << "the later request's filing is the one stored";
        const ChangeSet& step = ledger.changes.back();
        // A key named twice in one run is listed as created once, and one that had a filing before
        // is not listed at all.
        EXPECT_EQ(step.createdAIFilingKeys.size(), c.hadFiling ? 0u : 1u);
        // Holds the state before the run, not the filing that the first of two requests stored for
        // a moment; keeping that one would make undo stop halfway.
        EXPECT_EQ(step.aiFilingsBefore, c.hadFiling ? std::vector<AIFiling>{earlier} : std::vector<AIFiling>{});

        expectRestored(original, ledger);
    }
}

// --- Keeping the model's filings ---

TEST(ConfirmAIFiledTests, OneStepPerDistinctFilingInOrderOfTheFilingText) {
    const UUID alpha = id(50);
    const UUID beta = id(51);
    const Ledger original = Fixtures::basicLedger()
                                .add(Fixtures::merchant(alpha, "Alpha Grill"))
                                .add(Fixtures::merchant(beta, "Beta Books"))
                                .add(modelFiled(103, "BETA BOOKS #77", beta, kGroceries))
                                .add(modelFiled(101, "ALPHA GRILL #1", alpha, kDining))
                                .add(modelFiled(102, "ALPHA GRILL #2", alpha, kDining))
                                .build();

    Ledger ledger = original;
    // The ids come in neither filing nor number order, to show that the order of the steps does
    // not depend on them.
    ledger.confirmAIFiled({id(103), id(101), id(102)}, Fixtures::now());

    // Three transactions but two distinct filings: 101 and 102 share Alpha Grill and dining, and
    // 103 has Beta Books and groceries.
    ASSERT_EQ(ledger.changes.size(), 2u);
    EXPECT_EQ(ledger.changes[0].label, "Keep On-Device AI filing");
    EXPECT_EQ(ledger.changes[1].label, "Keep On-Device AI filing");
    for (std::uint64_t n : {101, 102, 103}) {
        SCOPED_TRACE(n);
        const LedgerTransaction& kept = ledger.transactions.at(id(n));
        // Confirming turns the model's filing into the user's own while leaving category and
        // merchant as they were.
        EXPECT_EQ(kept.method, MatchMethod::manual);
        EXPECT_EQ(kept.review, ReviewState::confirmed);
        EXPECT_EQ(kept.categoryID, original.transactions.at(id(n)).categoryID);
        EXPECT_EQ(kept.merchantID, original.transactions.at(id(n)).merchantID);
    }
    // Keeping a filing teaches the merchant its bank text without the store number, so "#1" and
    // "#2" give a single key.
    EXPECT_EQ(ledger.merchant(alpha)->keys, std::vector<std::string>{"ALPHA GRILL"});
    EXPECT_EQ(ledger.merchant(beta)->keys, std::vector<std::string>{"BETA BOOKS"});

    // Alpha's filing text sorts first, so Beta's step is the newest.
    ledger.undoLastChange();
    EXPECT_EQ(ledger.transactions.at(id(103)), original.transactions.at(id(103)));
    // Undoing Beta's step must not touch Alpha's, which shows that the two are independent.
    EXPECT_EQ(ledger.transactions.at(id(101)).review, ReviewState::confirmed);
    expectRestored(original, ledger);
}

TEST(ConfirmAIFiledTests, FilingWhoseMerchantIsGoneIsKeptWithoutLearning) {
    // Points to merchant 59, which is never added to the ledger.
    const Ledger original = Fixtures::basicLedger().add(modelFiled(101, "GONE PLACE 9", id(59), kDining)).build();
    Ledger ledger = original;
    ledger.confirmAIFiled({id(101)}, Fixtures::now());
    const LedgerTransaction& kept = ledger.transactions.at(id(101));
    EXPECT_EQ(kept.review, ReviewState::confirmed);
    EXPECT_EQ(kept.merchantID, id(59));
    // Confirming neither creates the absent merchant nor clears the reference to it.
    EXPECT_TRUE(ledger.merchants.empty());
}

TEST(ConfirmAIFiledTests, PassesOverEverythingThatIsNotAnUncheckedModelFiling) {
    // Each of the three differs from an unchecked model filing in its method, its review state or
    // both, so neither field alone is enough to qualify.
    LedgerTransaction manual = modelFiled(101, "ALPHA GRILL #1", std::nullopt, kDining);
    manual.method = MatchMethod::manual;
    manual.review = ReviewState::confirmed;
    LedgerTransaction suggested = modelFiled(102, "ALPHA GRILL #2", std::nullopt, kDining);
    suggested.review = ReviewState::suggested;
    LedgerTransaction byRule = modelFiled(103, "ALPHA GRILL 3", std::nullopt, kDining);
    byRule.method = MatchMethod::userRule;
    const Ledger original = Fixtures::basicLedger().add(manual).add(suggested).add(byRule).build();

    Ledger ledger = original;
    // Id 999 belongs to no transaction and is passed over like the rest.
    EXPECT_TRUE(ledger.confirmAIFiled({id(101), id(102), id(103), id(999)}, Fixtures::now()).isEmpty());
    EXPECT_EQ(Fixtures::differences(original, ledger), "");
}

}  // namespace
}  // namespace mossbridge
