#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "Ledger/UndoStep.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::id;
using H = Fixtures::HouseholdIDs;

const UUID kCoffee = id(H::kFirstTransaction);
const UUID kGroceries = id(H::kFirstTransaction + 1);

LedgerTransaction filed(LedgerTransaction t, const UUID& merchantID, const UUID& categoryID) {
    t.kind = TransactionKind::expense;
    t.merchantID = merchantID;
    t.categoryID = categoryID;
    t.method = MatchMethod::manual;
    t.review = ReviewState::confirmed;
    t.evidence = "Set by you.";
    return t;
}

TEST(UndoLogRecordTests, KeepsFiftyStepsAndDeletesTheOldest) {
    Ledger ledger;
    for (std::uint64_t n = 1; n <= 50; ++n) {
        LedgerDelta delta = ledger.record(Fixtures::changeSet(id(n), "Step " + std::to_string(n), Fixtures::now(n)));
        EXPECT_TRUE(delta.isChanged(RecordKind::change, id(n)));
        EXPECT_EQ(delta.deletedCount(RecordKind::change), 0u);
    }
    LedgerDelta delta = ledger.record(Fixtures::changeSet(id(51), "Step 51", Fixtures::now(51)));
    EXPECT_TRUE(delta.isChanged(RecordKind::change, id(51)));
    EXPECT_TRUE(delta.isDeleted(RecordKind::change, id(1)));
    ASSERT_EQ(ledger.changes.size(), 50u);
    EXPECT_EQ(ledger.changes.front().id, id(2));
    EXPECT_EQ(ledger.undoLabel(), "Step 51");
}

// The store gives the log back sorted by date. A step dated at or before the newest one (the clock went back, or
// two steps in one instant) would reload out of order, and undo would then revert the wrong step first.
TEST(UndoLogRecordTests, DatesEveryStepAfterTheNewestSoTheOrderSurvivesAReload) {
    const struct {
        const char* name;
        double secondDate;
    } kCases[] = {
        {"same instant", 100},
        {"clock went back", 40},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger;
        ledger.record(Fixtures::changeSet(id(1), "first", Fixtures::now(100)));
        ledger.record(Fixtures::changeSet(id(2), "second", Fixtures::now(c.secondDate)));
        ledger.record(Fixtures::changeSet(id(3), "third", Fixtures::now(c.secondDate)));
        ASSERT_EQ(ledger.changes.size(), 3u);
        EXPECT_LT(ledger.changes[0].date, ledger.changes[1].date);
        EXPECT_LT(ledger.changes[1].date, ledger.changes[2].date);
        EXPECT_EQ(ledger.changes[0].date, Fixtures::now(100)) << "the first step keeps its own date";
    }
    Ledger ledger;
    ledger.record(Fixtures::changeSet(id(1), "first", Fixtures::now(100)));
    ledger.record(Fixtures::changeSet(id(2), "later", Fixtures::now(200)));
    EXPECT_EQ(ledger.changes[1].date, Fixtures::now(200)) << "a later date is kept as given";
}

TEST(UndoLogTests, EmptyLogHasNothingToUndo) {
    Ledger ledger = Fixtures::householdLedger();
    EXPECT_EQ(ledger.undoLabel(), std::nullopt);
    EXPECT_EQ(ledger.undoLastChange(), std::nullopt);
    EXPECT_EQ(ledger.transactions.size(), 6u);
}

TEST(UndoLogTests, PutsTransactionsBackExactlyAndSkipsOnesRemovedSince) {
    Ledger ledger = Fixtures::householdLedger();
    const LedgerTransaction coffeeBefore = ledger.transactions.at(kCoffee);
    LedgerTransaction groceriesBefore = ledger.transactions.at(kGroceries);
    groceriesBefore.note = "Weekly shop";  // every field of the before-image comes back, the note too
    groceriesBefore.review = ReviewState::suggested;

    ledger.transactions.put(filed(coffeeBefore, id(H::kCafe), id(H::kDining)));
    ledger.transactions.put(filed(ledger.transactions.at(kGroceries), id(H::kCafe), id(H::kDining)));
    ledger.record(Fixtures::changeSet(id(500), "File", Fixtures::now(), {coffeeBefore, groceriesBefore}));
    ledger.transactions.erase(kCoffee);  // gone since (e.g. its import was undone)

    auto delta = ledger.undoLastChange();
    ASSERT_TRUE(delta.has_value());
    EXPECT_FALSE(ledger.transactions.contains(kCoffee)) << "not brought back";
    EXPECT_FALSE(delta->isChanged(RecordKind::transaction, kCoffee));
    EXPECT_EQ(ledger.transactions.at(kGroceries), groceriesBefore);
    EXPECT_TRUE(delta->isChanged(RecordKind::transaction, kGroceries));
    EXPECT_TRUE(delta->isDeleted(RecordKind::change, id(500)));
    EXPECT_TRUE(ledger.changes.empty());
}

// Taken back from another ledger, where a change the first ledger never saw set the same row, the step puts back
// only the fields it changed: each case sets the row there after the step, then takes the step back with the
// images read where it was first taken back.
TEST(UndoLogTests, ElsewhereTakesBackOnlyTheFieldsTheStepChanged) {
    struct Case {
        const char* name;
        std::function<void(LedgerTransaction&)> other;  // what another change set on the row there
        bool overlaps;                                  // it set a field the step set, to a third value
    };
    const Case kCases[] = {
        {"nothing else", [](LedgerTransaction&) {}, false},
        {"the amount and the note", [](LedgerTransaction& t) { t.amount = -2750; t.note = "Corrected"; }, false},
        {"the category the step set, to another", [](LedgerTransaction& t) { t.categoryID = id(H::kGroceries); },
         true},
        {"the category back to what the step found", [](LedgerTransaction& t) { t.categoryID = std::nullopt; }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger first = Fixtures::householdLedger();
        LedgerTransaction before = first.transactions.at(kCoffee);
        before.categoryID = std::nullopt;
        first.transactions.put(before);
        first.transactions.put(filed(before, id(H::kCafe), id(H::kDining)));
        first.record(Fixtures::changeSet(id(500), "File", Fixtures::now(), {before}));

        Ledger other = first;
        LedgerTransaction changed = other.transactions.at(kCoffee);
        c.other(changed);
        other.transactions.put(changed);
        const std::optional<StepImages> images = stepImages(first, id(500));
        ASSERT_TRUE(images.has_value());
        ASSERT_TRUE(first.undoLastChange().has_value());
        const Ledger untouched = other;
        if (c.overlaps) {
            EXPECT_THROW(undoChangeElsewhere(other, id(500), *images), UndoOverlap);
            EXPECT_EQ(other.transactions.at(kCoffee), untouched.transactions.at(kCoffee)) << "nothing written";
            EXPECT_EQ(other.changes.size(), untouched.changes.size());
            continue;
        }
        ASSERT_TRUE(undoChangeElsewhere(other, id(500), *images).has_value());
        LedgerTransaction expected = first.transactions.at(kCoffee);
        c.other(expected);
        EXPECT_EQ(other.transactions.at(kCoffee), expected);
        EXPECT_TRUE(other.changes.empty());
    }
}

// A row the images do not name (only this ledger's making of the step reached it) comes back whole, as the step
// found it here.
TEST(UndoLogTests, ElsewherePutsBackWholeARowOnlyThisLedgersStepChanged) {
    Ledger ledger = Fixtures::householdLedger();
    const LedgerTransaction before = ledger.transactions.at(kCoffee);
    ledger.transactions.put(filed(before, id(H::kCafe), id(H::kDining)));
    ledger.record(Fixtures::changeSet(id(500), "File", Fixtures::now(), {before}));
    EXPECT_EQ(undoChangeElsewhere(ledger, id(501), StepImages{}), std::nullopt);
    ASSERT_TRUE(undoChangeElsewhere(ledger, id(500), StepImages{}).has_value());
    EXPECT_EQ(ledger.transactions.at(kCoffee), before);
    EXPECT_TRUE(ledger.changes.empty());
}

// The same step made again over other records may hand its new merchants their ids in another order: taken back
// there, a row is matched by its merchant's name, not the id it bears in the ledger the images were read from.
TEST(UndoLogTests, ElsewhereTellsARowsNewMerchantByItsName) {
    const struct {
        const char* name;
        bool sameNames;  // the row there bears the merchant the step filed it under, by name
    } kCases[] = {
        {"the same merchants under each other's ids", true},
        {"the row there under the other new merchant", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const UUID one = id(601);
        const UUID two = id(602);
        const auto make = [&](const UUID& grove, const UUID& holly, const UUID& coffeeUnder) {
            Ledger ledger = Fixtures::householdLedger();
            const LedgerTransaction coffee = ledger.transactions.at(kCoffee);
            const LedgerTransaction groceries = ledger.transactions.at(kGroceries);
            ledger.merchants.put(Fixtures::merchant(grove, "Grove Market", {"GROVE MARKET"}));
            ledger.merchants.put(Fixtures::merchant(holly, "Holly Deli", {"HOLLY DELI"}));
            ledger.transactions.put(filed(coffee, coffeeUnder, id(H::kDining)));
            ledger.transactions.put(filed(groceries, coffeeUnder == grove ? holly : grove, id(H::kGroceries)));
            ChangeSet step = Fixtures::changeSet(id(500), "Filed by the model", Fixtures::now(), {coffee, groceries});
            // The step made alike in both ledgers (the same rows found, the same ids made), each id handed to
            // another of the new merchants.
            step.createdMerchantIDs = {one, two};
            ledger.record(step);
            return ledger;
        };
        Ledger first = make(one, two, one);
        Ledger other = c.sameNames ? make(two, one, two) : make(one, two, two);
        const std::optional<StepImages> images = stepImages(first, id(500));
        ASSERT_TRUE(images.has_value());
        if (!c.sameNames) {
            EXPECT_THROW(undoChangeElsewhere(other, id(500), *images), UndoOverlap);
            continue;
        }
        ASSERT_TRUE(undoChangeElsewhere(other, id(500), *images).has_value());
        ASSERT_TRUE(first.undoLastChange().has_value());
        for (const UUID& row : {kCoffee, kGroceries}) EXPECT_EQ(other.transactions.at(row), first.transactions.at(row));
        EXPECT_FALSE(other.merchants.contains(one));
        EXPECT_FALSE(other.merchants.contains(two));
    }
}

// A step another ledger made otherwise (a refused undo left the row there unfiled, so filing it again made its
// merchant too) takes back there what it changed there: the row comes back as that ledger's step found it, its new
// merchant goes, though where the images were read the same step changed only the row's kind and category.
TEST(UndoLogTests, ElsewhereTakesBackWhatTheStepChangedWhereThatLedgerMadeIt) {
    const UUID bakery = id(601);
    const UUID bakeryThere = id(602);
    const auto asTransfer = [](LedgerTransaction t) {
        t.kind = TransactionKind::transfer;
        t.categoryID = std::nullopt;
        return t;
    };
    Ledger first = Fixtures::householdLedger();
    const LedgerTransaction waiting = first.transactions.at(kCoffee);
    Ledger other = first;

    // Here the row is filed under the merchant already; the step changes its kind and category.
    first.merchants.put(Fixtures::merchant(bakery, "Corner Bakery"));
    const LedgerTransaction filedHere = filed(waiting, bakery, id(H::kDining));
    first.transactions.put(asTransfer(filedHere));
    first.record(Fixtures::changeSet(id(500), "File", Fixtures::now(), {filedHere}));
    // There the row still waits; the same step files it under a merchant it makes.
    other.merchants.put(Fixtures::merchant(bakeryThere, "Corner Bakery"));
    other.transactions.put(asTransfer(filed(waiting, bakeryThere, id(H::kDining))));
    ChangeSet there = Fixtures::changeSet(id(500), "File", Fixtures::now(), {waiting});
    there.createdMerchantIDs = {bakeryThere};
    other.record(there);

    const std::optional<StepImages> images = stepImages(first, id(500));
    ASSERT_TRUE(images.has_value());
    ASSERT_TRUE(undoChangeElsewhere(other, id(500), *images).has_value());
    EXPECT_EQ(other.transactions.at(kCoffee), waiting);
    EXPECT_FALSE(other.merchants.contains(bakeryThere));
    EXPECT_TRUE(other.changes.empty());
    // Where the images were read, the same undo leaves the row under its merchant.
    ASSERT_TRUE(first.undoLastChange().has_value());
    EXPECT_EQ(first.transactions.at(kCoffee), filedHere);
}

TEST(UndoLogTests, RemovesCreatedTransactions) {
    Ledger ledger = Fixtures::householdLedger();
    const UUID cash = id(700);
    ledger.transactions.put(Fixtures::transaction(cash, id(H::kChecking), Fixtures::day(2025, 1, 9), -2000, "Cash"));
    ChangeSet step = Fixtures::changeSet(id(500), "Add manual transaction", Fixtures::now());
    step.createdTransactionIDs = {cash, id(701)};  // 701 never existed
    ledger.record(step);

    auto delta = ledger.undoLastChange();
    ASSERT_TRUE(delta);
    EXPECT_FALSE(ledger.transactions.contains(cash));
    EXPECT_TRUE(delta->isDeleted(RecordKind::transaction, cash));
    EXPECT_EQ(ledger.transactions.size(), 6u);
}

TEST(UndoLogTests, CreatedMerchantGoesOnlyWhenNoTransactionUsesIt) {
    const struct {
        const char* name;
        bool anotherFiledUnderItSince;
        bool voidedUserCounts;
    } kCases[] = {
        {"unused after undo: removed", false, false},
        {"filed under it since: kept", true, false},
        {"a voided transaction still uses it: kept", true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = Fixtures::householdLedger();
        const UUID market = id(600);
        const LedgerTransaction before = ledger.transactions.at(kGroceries);
        ledger.merchants.put(Fixtures::merchant(market, "Fresh Market", {"FRESH MARKET"}));
        ledger.transactions.put(filed(before, market, id(H::kGroceries)));
        ChangeSet step = Fixtures::changeSet(id(500), "File", Fixtures::now(), {before});
        step.createdMerchantIDs = {market};
        ledger.record(step);
        if (c.anotherFiledUnderItSince) {
            ledger.transactions.update(kCoffee, [&](LedgerTransaction& t) {
                t.merchantID = market;
                t.voided = c.voidedUserCounts;
            });
        }

        auto delta = ledger.undoLastChange();
        ASSERT_TRUE(delta);
        EXPECT_EQ(ledger.transactions.at(kGroceries).merchantID, std::nullopt);
        EXPECT_EQ(ledger.merchants.contains(market), c.anotherFiledUnderItSince);
        EXPECT_EQ(delta->isDeleted(RecordKind::merchant, market), !c.anotherFiledUnderItSince);
        EXPECT_FALSE(delta->isChanged(RecordKind::merchant, market));
    }
}

TEST(UndoLogTests, PutsMerchantsBackEvenWhenPrunedSince) {
    Ledger ledger = Fixtures::householdLedger();
    const Merchant cafe = ledger.merchants.at(id(H::kCafe));
    ledger.merchants.update(id(H::kCafe), [](Merchant& m) { m.keys.push_back("CORNER CAFE #12"); });
    ChangeSet step = Fixtures::changeSet(id(500), "File", Fixtures::now());
    step.merchantsBefore = {cafe};
    ledger.record(step);
    ledger.merchants.erase(id(H::kCafe));

    auto delta = ledger.undoLastChange();
    ASSERT_TRUE(delta);
    ASSERT_TRUE(ledger.merchants.contains(id(H::kCafe)));
    EXPECT_EQ(ledger.merchants.at(id(H::kCafe)), cafe);
    EXPECT_TRUE(delta->isChanged(RecordKind::merchant, id(H::kCafe)));
}

TEST(UndoLogTests, RemovesCreatedModelFilingsAndRestoresChangedOnes) {
    Ledger ledger;
    const AIFiling changedBefore = Fixtures::aiFiling("FRESH MARKET");
    AIFiling rejected = changedBefore;
    rejected.rejected = true;
    ledger.aiFilings.put(rejected);
    ledger.aiFilings.put(Fixtures::aiFiling("NEW ONE"));
    ledger.aiFilings.put(Fixtures::aiFiling("BOTH"));
    ChangeSet step = Fixtures::changeSet(id(500), "Filed by On-Device AI (2)", Fixtures::now());
    step.createdAIFilingKeys = {"NEW ONE", "BOTH"};
    step.aiFilingsBefore = {changedBefore, Fixtures::aiFiling("BOTH", TransactionKind::income)};
    ledger.record(step);

    auto delta = ledger.undoLastChange();
    ASSERT_TRUE(delta);
    EXPECT_FALSE(ledger.aiFilings.contains("NEW ONE"));
    EXPECT_TRUE(delta->isDeleted(RecordKind::aiFiling, "NEW ONE"));
    EXPECT_EQ(ledger.aiFilings.at("FRESH MARKET"), changedBefore);
    EXPECT_TRUE(delta->isChanged(RecordKind::aiFiling, "FRESH MARKET"));
    ASSERT_TRUE(ledger.aiFilings.contains("BOTH")) << "created and saved before: ends restored";
    EXPECT_EQ(ledger.aiFilings.at("BOTH").kind, TransactionKind::income);
    EXPECT_TRUE(delta->isChanged(RecordKind::aiFiling, "BOTH"));
}

TEST(UndoLogTests, RemovesCreatedRulesAndTheirPlacesInTheRuleOrder) {
    Fixtures::LedgerBuilder builder;
    const UUID created = id(1), kept = id(2);
    builder.add(Fixtures::rule(created, Fixtures::now())).add(Fixtures::rule(kept, Fixtures::now()));
    Ledger ledger = builder.build();
    ledger.updateSettings([&](LedgerSettings& s) { s.ruleOrder = {created, kept, created}; });
    ChangeSet step = Fixtures::changeSet(id(500), "Rule", Fixtures::now());
    step.createdRuleIDs = {created};
    ledger.record(step);

    auto delta = ledger.undoLastChange();
    ASSERT_TRUE(delta);
    ASSERT_EQ(ledger.rules.size(), 1u);
    EXPECT_EQ(ledger.rules[0].id, kept);
    EXPECT_EQ(ledger.settings->ruleOrder, std::vector<UUID>{kept});
    EXPECT_TRUE(delta->isDeleted(RecordKind::rule, created));
    EXPECT_TRUE(delta->isChanged(RecordKind::settings, "settings"));
}

TEST(UndoLogTests, TwoUndosRevertTheTwoNewestStepsNewestFirst) {
    Ledger ledger = Fixtures::householdLedger();
    for (int step = 1; step <= 3; ++step) {
        const LedgerTransaction before = ledger.transactions.at(kCoffee);
        ledger.transactions.update(kCoffee, [&](LedgerTransaction& t) { t.note = "note " + std::to_string(step); });
        ledger.record(Fixtures::changeSet(id(500 + step), "Edit " + std::to_string(step), Fixtures::now(step), {before}));
    }
    const Ledger beforeUndo = ledger;
    EXPECT_EQ(ledger.undoLabel(), "Edit 3");
    ASSERT_TRUE(ledger.undoLastChange());
    EXPECT_EQ(ledger.transactions.at(kCoffee).note, "note 2");
    EXPECT_EQ(ledger.undoLabel(), "Edit 2");
    ASSERT_TRUE(ledger.undoLastChange());
    EXPECT_EQ(ledger.transactions.at(kCoffee).note, "note 1");
    EXPECT_EQ(ledger.undoLabel(), "Edit 1");

    EXPECT_EQ(beforeUndo.transactions.at(kCoffee).note, "note 3") << "undo on a copy leaves the original alone";
    EXPECT_EQ(beforeUndo.changes.size(), 3u);
}

}  // namespace
}  // namespace mossbridge
