/*
 * Exercises filing by hand through Ledger::classify: what it writes on the listed transactions,
 * which other records it reaches, and what it saves so the filing can be undone. Most tests start
 * from a household ledger whose transfers are already paired, make one filing, then compare three
 * results: the ledger's records, the returned delta and the last ChangeSet. Filings that are
 * remembered move merchant keys and file open rows again, while filings that contradict the model
 * reject its AIFiling. The last two tests compare whole-ledger snapshots, one across an undo and
 * one between a ledger and a copy made before an operation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "Values/ChangeScript.h"
#include "LedgerFixtures.h"
#include "LedgerSnapshot.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using H = Fixtures::HouseholdIDs;

// Offsets from kFirstTransaction pick rows by their number in the household fixture, so
// renumbering the rows there changes which transactions these tests file.
const UUID kChecking = id(H::kChecking);
const UUID kCard = id(H::kCard);
const UUID kCoffee = id(H::kFirstTransaction);
const UUID kGroceries = id(H::kFirstTransaction + 1);
const UUID kPaymentOut = id(H::kFirstTransaction + 3);
const UUID kPaymentIn = id(H::kFirstTransaction + 4);
const UUID kCafe = id(H::kCafe);
const UUID kDining = id(H::kDining);
const UUID kGroceriesCategory = id(H::kGroceries);

// The household with its card payment paired by the pairing run, so that nothing is left to pair.
Ledger settledLedger() {
    Ledger ledger = Fixtures::householdLedger();
    // A filing ends with a pairing run of its own. A pair still open here would be made during the
    // filing under test and show up among its effects.
    ledger.pairTransfers();
    return ledger;
}

// Rows made here share account and date and, by default, an amount of -2500 cents, so several of
// them in one test differ in id and text alone.
LedgerTransaction cardRow(std::uint64_t n, std::string text, Cents amount = -2500) {
    return Fixtures::transaction(id(n), kCard, day(2025, 1, 20), amount, std::move(text));
}

// Gives a row the state of a model filing nobody has looked at: method ai together with review
// automatic. Tests that need a row the user has since confirmed or refiled change those two fields
// afterwards.
LedgerTransaction modelFiled(LedgerTransaction t, const UUID& categoryID) {
    t.kind = TransactionKind::expense;
    t.categoryID = categoryID;
    t.method = MatchMethod::ai;
    t.review = ReviewState::automatic;
    t.evidence = "Filed by On-Device AI: a shop.";
    return t;
}

// Looks up the saved state of one transaction in a step, or nullptr when the step did not save it.
// The pointer leads into step.before, so it must not outlive the step, and callers that
// dereference it at once rely on the row having been saved.
const LedgerTransaction* findBefore(const ChangeSet& step, const UUID& transactionID) {
    auto hit = std::find_if(step.before.begin(), step.before.end(),
                            [&](const LedgerTransaction& t) { return t.id == transactionID; });
    return hit == step.before.end() ? nullptr : &*hit;
}

TEST(ClassifyTests, FilesTheListedTransactionsAsOneUndoStep) {
    Ledger ledger = settledLedger();
    // Copied by value before the filing, because classify changes the stored rows and a reference
    // would end up comparing the new state with itself.
    const LedgerTransaction coffeeBefore = ledger.transactions.at(kCoffee);
    const LedgerTransaction groceriesBefore = ledger.transactions.at(kGroceries);

    // Three ids go in, but id(999) belongs to no transaction. The step below holds two saved rows,
    // which shows that an unknown id is passed over and does not stop the others from being filed.
    const LedgerDelta delta = ledger.classify({kCoffee, id(999), kGroceries}, "Corner Cafe", TransactionKind::expense,
                                              kDining, false, "File as Dining", Fixtures::now(5));

    for (const UUID& filedID : {kCoffee, kGroceries}) {
        const LedgerTransaction& t = ledger.transactions.at(filedID);
        EXPECT_EQ(t.kind, TransactionKind::expense);
        EXPECT_EQ(t.categoryID, kDining);
        EXPECT_EQ(t.merchantID, kCafe);
        EXPECT_EQ(t.method, MatchMethod::manual);
        EXPECT_EQ(t.review, ReviewState::confirmed);
        EXPECT_EQ(t.evidence, "Set by you.");
        EXPECT_EQ(t.suggestion, std::nullopt);
        EXPECT_TRUE(delta.isChanged(RecordKind::transaction, filedID));
    }
    // One step covers both rows. The count of one also shows that the pairing run in settledLedger
    // records no change; if it did, the counts here and further down would shift.
    ASSERT_EQ(ledger.changes.size(), 1u);
    const ChangeSet& step = ledger.changes.back();
    EXPECT_EQ(step.label, "File as Dining");
    EXPECT_EQ(step.date, Fixtures::now(5));
    ASSERT_EQ(step.before.size(), 2u);
    EXPECT_EQ(*findBefore(step, kCoffee), coffeeBefore);
    EXPECT_EQ(*findBefore(step, kGroceries), groceriesBefore);
    EXPECT_EQ(step.merchantsBefore, std::vector<Merchant>{*ledger.merchant(kCafe)}) << "chosen, unchanged";
    EXPECT_TRUE(step.createdMerchantIDs.empty());
    EXPECT_TRUE(step.aiFilingsBefore.empty());
    EXPECT_TRUE(delta.isChanged(RecordKind::change, step.id));
    EXPECT_FALSE(delta.isChanged(RecordKind::merchant, kCafe)) << "not remembering: the merchant is not written";

    // Nothing to file still makes a step.
    ledger.classify({id(998)}, std::nullopt, TransactionKind::expense, kDining, false, "Nothing", Fixtures::now(6));
    ASSERT_EQ(ledger.changes.size(), 2u);
    EXPECT_TRUE(ledger.changes.back().before.empty());
}

// A typed name is trimmed, then matched against existing merchants ignoring case, and creates a
// merchant when none matches. For "  Fresh Market\t" the trimmed name equals the display form of
// the bank text, so the new merchant's name stays unlocked; "fresh market" differs in case alone
// and is already locked as the user's own spelling.
TEST(ClassifyTests, TheNamedMerchantIsFoundWithoutRegardToCaseOrCreatedAsTyped) {
    const struct {
        const char* name;
        std::optional<std::string> typed;
        std::optional<std::string> merchantName;  // of the groceries row after filing; absent: unchanged
        bool created;
        // Read only for cases that create a merchant; elsewhere the value has no effect.
        bool nameLocked;
    } kCases[] = {
        {"no name", std::nullopt, std::nullopt, false, false},
        {"spaces, tabs and no-break spaces only", std::string(" \t\u00A0 "), std::nullopt, false, false},
        {"existing name in other letter case", std::string("corner CAFE"), std::string("Corner Cafe"), false, false},
        {"the bank text in display case", std::string("  Fresh Market\t"), std::string("Fresh Market"), true, false},
        {"the bank text in another case", std::string("fresh market"), std::string("fresh market"), true, true},
        {"a name of the user's own", std::string("Fresh Mart"), std::string("Fresh Mart"), true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = settledLedger();
        // No merchant has id(77). Marking the row with it lets a merchant left alone be told apart
        // from one that was cleared or looked up again.
        ledger.transactions.update(kGroceries, [](LedgerTransaction& t) { t.merchantID = id(77); });

        const LedgerDelta delta = ledger.classify({kGroceries}, c.typed, TransactionKind::expense, kGroceriesCategory,
                                                  true, "File", Fixtures::now());

        const LedgerTransaction& filed = ledger.transactions.at(kGroceries);
        const ChangeSet& step = ledger.changes.back();
        if (!c.merchantName) {
            EXPECT_EQ(filed.merchantID, id(77)) << "merchant left as it was";
            // The one merchant is the household's own cafe, so a blank name has created nothing,
            // although remembering is switched on in this call.
            EXPECT_EQ(ledger.merchants.size(), 1u);
            EXPECT_TRUE(step.merchantsBefore.empty());
            EXPECT_EQ(delta.changedCount(RecordKind::merchant), 0u) << "remembering needs a merchant";
            continue;
        }
        const Merchant* merchant = ledger.merchant(filed.merchantID);
        // A failed ASSERT leaves the whole test, so the cases after this one would not run; going
        // on would dereference a null merchant.
        ASSERT_NE(merchant, nullptr);
        EXPECT_EQ(merchant->name, *c.merchantName);
        EXPECT_EQ(step.createdMerchantIDs.size(), c.created ? 1u : 0u);
        if (c.created) {
            EXPECT_EQ(step.createdMerchantIDs[0], merchant->id);
            EXPECT_EQ(merchant->nameLocked, c.nameLocked);
            EXPECT_TRUE(step.merchantsBefore.empty()) << "a created merchant has no before";
        }
    }
}

// A change made again over another ledger gives each merchant it makes by name the id it had the first time, even
// where a merchant it made before that one is there already and is made no more: a later change that names the
// merchant by its id then finds the same merchant in both ledgers, never another one under that id.
TEST(ClassifyTests, MadeAgainElsewhereAMerchantMadeByNameKeepsItsId) {
    // The order matters. Elm Tavern comes first and is the one the other ledger will already have,
    // so the second run makes one merchant where the first made two. If ids were handed out simply
    // by counting creations, Grove Market would receive the id recorded for Elm Tavern.
    const auto fileBoth = [](Ledger& ledger) {
        ledger.classify({kCoffee}, "Elm Tavern", TransactionKind::expense, kDining, false, "File", Fixtures::now());
        ledger.classify({kGroceries}, "Grove Market", TransactionKind::expense, kGroceriesCategory, false, "File",
                        Fixtures::now());
    };
    ChangeScript script;
    Ledger first = settledLedger();
    {
        // The script applies while this object lives, so the block must close before the other
        // ledger is prepared.
        const ChangeScript::Use use(script);
        fileBoth(first);
    }
    Ledger other = settledLedger();
    // Filed with no script in use, so this Elm Tavern gets an id unrelated to the one in the first
    // ledger.
    other.classify({kCoffee}, "Elm Tavern", TransactionKind::expense, kDining, false, "File", Fixtures::now());
    {
        // Replay is switched on in a copy, which leaves the script recorded by the first run as it
        // was.
        ChangeScript again = script;
        again.replay = true;
        const ChangeScript::Use use(again);
        fileBoth(other);
    }
    const Merchant* grove = first.merchantNamed("Grove Market");
    ASSERT_NE(grove, nullptr);
    // Looked up by the id from the first ledger and not by name, since a lookup by name would
    // succeed even if the replay had given the merchant a fresh id.
    const Merchant* groveThere = other.merchant(grove->id);
    ASSERT_NE(groveThere, nullptr);
    EXPECT_EQ(groveThere->name, "Grove Market");
    const Merchant* elm = first.merchantNamed("Elm Tavern");
    ASSERT_NE(elm, nullptr);
    // The first ledger's Elm Tavern id must stay vacant here: the replay found an existing
    // merchant by name, and no other merchant may slip in under the unused id.
    EXPECT_EQ(other.merchant(elm->id), nullptr) << "the Elm Tavern made there first is another record";
}

// Files one side of a paired card payment under different kinds. Filing it as a transfer agrees
// with the pair and leaves it standing; filing it as expense or income contradicts the pair and
// breaks it on both sides.
TEST(ClassifyTests, KindDecidesCategoryReviewAndWhatHappensToATransferPair) {
    const struct {
        const char* name;
        TransactionKind kind;
        std::optional<UUID> category;
        // What the row ends up with, as opposed to the category passed in: for a transfer kDining
        // goes in and nothing is stored.
        std::optional<UUID> storedCategory;
        ReviewState review;
        bool keepsPair;
    } kCases[] = {
        {"transfer stores no category and keeps the pair", TransactionKind::transfer, kDining, std::nullopt,
         ReviewState::confirmed, true},
        {"expense without a category", TransactionKind::expense, std::nullopt, std::nullopt, ReviewState::confirmed,
         false},
        {"income with a category", TransactionKind::income, id(H::kSalary), id(H::kSalary), ReviewState::confirmed,
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = settledLedger();
        // Without a pair in place at the start, the cases that expect it to be broken would pass
        // without testing anything.
        ASSERT_EQ(ledger.transactions.at(kPaymentOut).transferPairID, kPaymentIn);
        const LedgerTransaction partnerBefore = ledger.transactions.at(kPaymentIn);

        const LedgerDelta delta =
            ledger.classify({kPaymentOut}, std::nullopt, c.kind, c.category, false, "File", Fixtures::now());

        const LedgerTransaction& filed = ledger.transactions.at(kPaymentOut);
        EXPECT_EQ(filed.kind, c.kind);
        EXPECT_EQ(filed.categoryID, c.storedCategory);
        EXPECT_EQ(filed.review, c.review);
        EXPECT_EQ(filed.method, MatchMethod::manual);
        EXPECT_EQ(filed.evidence, "Set by you.");
        const LedgerTransaction& partner = ledger.transactions.at(kPaymentIn);
        if (c.keepsPair) {
            EXPECT_EQ(filed.transferPairID, kPaymentIn);
            // Comparing the whole record shows that nothing on the partner was touched, not just
            // that its pair id survived.
            EXPECT_EQ(partner, partnerBefore);
        } else {
            EXPECT_EQ(filed.transferPairID, std::nullopt);
            // The partner was filed by the pairing alone, so it goes back to Review.
            EXPECT_EQ(partner.transferPairID, std::nullopt);
            EXPECT_EQ(partner.kind, TransactionKind::unknown);
            EXPECT_EQ(partner.review, ReviewState::unresolved);
            EXPECT_EQ(partner.evidence, "Its matching transfer was removed.");
            EXPECT_TRUE(delta.isChanged(RecordKind::transaction, kPaymentIn));
            // The partner was not in the list of ids, yet the filing changed it, so its former
            // state has to be in the step for undo to restore the pair on both sides.
            EXPECT_EQ(*findBefore(ledger.changes.back(), kPaymentIn), partnerBefore);
        }
    }
}

TEST(ClassifyTests, FilingAsUnknownKeepsTheTransactionInReview) {
    Ledger ledger = settledLedger();
    // A category is passed along on purpose: unknown drops it, as a transfer does. The method
    // still becomes manual, so here it is the review state that keeps the row in Review and not
    // who filed it.
    ledger.classify({kGroceries}, "Fresh Market", TransactionKind::unknown, kDining, false, "File", Fixtures::now());
    const LedgerTransaction& filed = ledger.transactions.at(kGroceries);
    EXPECT_EQ(filed.kind, TransactionKind::unknown);
    EXPECT_EQ(filed.categoryID, std::nullopt);
    EXPECT_EQ(filed.review, ReviewState::unresolved);
    EXPECT_EQ(filed.method, MatchMethod::manual);
    EXPECT_EQ(filed.evidence, "Set by you.");
    EXPECT_TRUE(filed.needsReview());

    // One side of a pair filed as unknown is undecided again, so the pairing run that ends the filing pairs it
    // anew with its partner, which the broken pair had sent back to Review.
    ledger.classify({kPaymentOut}, std::nullopt, TransactionKind::unknown, std::nullopt, false, "File",
                    Fixtures::now(1));
    EXPECT_EQ(ledger.transactions.at(kPaymentOut).transferPairID, kPaymentIn);
    EXPECT_EQ(ledger.transactions.at(kPaymentOut).method, MatchMethod::transferPair);
    EXPECT_EQ(ledger.transactions.at(kPaymentIn).transferPairID, kPaymentOut);
}

TEST(ClassifyTests, PairBreaking_AConfirmedPartnerKeepsItsFilingAndBothSidesInOneCallAreSavedAsTheyWere) {
    Ledger ledger = settledLedger();
    // Turns the partner from a row filed by the pairing into one the user filed. That difference
    // decides whether breaking the pair sends it back to Review.
    ledger.transactions.update(kPaymentIn, [](LedgerTransaction& t) {
        t.method = MatchMethod::manual;
        t.review = ReviewState::confirmed;
        t.evidence = "Set by you.";
    });
    const LedgerTransaction partnerBefore = ledger.transactions.at(kPaymentIn);
    ledger.classify({kPaymentOut}, std::nullopt, TransactionKind::expense, kDining, false, "File", Fixtures::now());
    // Starts from the full earlier record and clears the pair id alone, so the comparison fails if
    // breaking the pair alters any other compared field.
    LedgerTransaction expected = partnerBefore;
    expected.transferPairID.reset();
    EXPECT_EQ(ledger.transactions.at(kPaymentIn), expected);

    Ledger both = settledLedger();
    const LedgerTransaction outBefore = both.transactions.at(kPaymentOut);
    const LedgerTransaction inBefore = both.transactions.at(kPaymentIn);
    // Filing the first id breaks the pair and so changes the second row before its own turn comes.
    // The step must hold the state from before the call for both, not that halfway state, and the
    // repeated first id must not save the already filed row again.
    both.classify({kPaymentOut, kPaymentIn, kPaymentOut}, std::nullopt, TransactionKind::expense, kDining, false,
                  "File", Fixtures::now());
    const ChangeSet& step = both.changes.back();
    EXPECT_EQ(step.before.size(), 2u) << "an id listed twice is saved once";
    EXPECT_EQ(*findBefore(step, kPaymentOut), outBefore);
    EXPECT_EQ(*findBefore(step, kPaymentIn), inBefore);
    EXPECT_EQ(both.transactions.at(kPaymentIn).kind, TransactionKind::expense);
    // Being listed outweighs being a partner: the row ends as the user's expense and is not left
    // unknown by the broken pair.
    EXPECT_EQ(both.transactions.at(kPaymentIn).method, MatchMethod::manual);
}

// Splits divide an amount over categories, so they survive a change of merchant but not a new kind
// or category for the whole row.
TEST(ClassifyTests, SplitsGoOnlyWhenKindOrCategoryChanges) {
    const struct {
        const char* name;
        std::optional<std::string> merchant;
        TransactionKind kind;
        std::optional<UUID> category;
        bool keepsSplits;
    } kCases[] = {
        {"merchant only", std::string("Fresh Mart"), TransactionKind::expense, kGroceriesCategory, true},
        {"category", std::nullopt, TransactionKind::expense, kDining, false},
        {"kind", std::nullopt, TransactionKind::income, kGroceriesCategory, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = settledLedger();
        // The row is first set to the kind and category that the merchant-only case files again,
        // so that case changes neither. The two splits add up to -8000 - 210 = -8210 cents.
        ledger.transactions.update(kGroceries, [](LedgerTransaction& t) {
            t.kind = TransactionKind::expense;
            t.categoryID = kGroceriesCategory;
            t.splits = std::vector<TransactionSplit>{{id(60), kGroceriesCategory, -8000, ""},
                                                     {id(61), kDining, -210, "snack"}};
        });
        ledger.classify({kGroceries}, c.merchant, c.kind, c.category, false, "File", Fixtures::now());
        EXPECT_EQ(ledger.transactions.at(kGroceries).splits.has_value(), c.keepsSplits);
    }
}

// --- Remembering ---

TEST(ClassifyRememberTests, KeysMoveToTheChosenMerchantAndTheOpenTransactionsTheyCoverAreFiledAgain) {
    Ledger ledger = settledLedger();
    // The key stands twice in this merchant's list, so taking out just the first occurrence would
    // leave it behind. OTHER KEY is there to show that unrelated keys stay.
    Merchant holder = Fixtures::merchant(id(31), "Fresh Mkt", {"OTHER KEY", "FRESH MARKET", "FRESH MARKET"});
    ledger.merchants.put(holder);
    const LedgerTransaction similar = cardRow(200, "FRESH MARKET STORE 12");
    const LedgerTransaction sameKey = cardRow(201, "FRESH MARKET 0099");
    // Begins with the same letters as the key FRESH MARKET, but the second word runs on. A key
    // must end at a word boundary, as it does in "FRESH MARKET STORE 12", to cover a row.
    const LedgerTransaction notCovered = cardRow(202, "FRESH MARKETPLACE 7");
    LedgerTransaction confirmed = cardRow(203, "FRESH MARKET 0099");
    confirmed.kind = TransactionKind::expense;
    confirmed.categoryID = kDining;
    confirmed.method = MatchMethod::manual;
    confirmed.review = ReviewState::confirmed;
    // This row and the superseded one below carry the same text as sameKey, so what keeps them
    // from being filed again is their voided or supersededBy field and not their text.
    LedgerTransaction removed = cardRow(204, "FRESH MARKET 0099");
    removed.voided = true;
    LedgerTransaction superseded = cardRow(205, "FRESH MARKET 0099");
    superseded.supersededBy = id(201);
    // Rows are put straight into the ledger, which files nothing, so they are still open when the
    // filing below learns the key.
    for (const auto& t : {similar, sameKey, notCovered, confirmed, removed, superseded}) ledger.transactions.put(t);

    const LedgerDelta delta = ledger.classify({kGroceries}, "Fresh Market", TransactionKind::expense,
                                              kGroceriesCategory, true, "File", Fixtures::now());

    const UUID chosen = *ledger.transactions.at(kGroceries).merchantID;
    const Merchant& merchant = *ledger.merchant(chosen);
    EXPECT_EQ(merchant.keys, std::vector<std::string>{"FRESH MARKET"});
    EXPECT_EQ(merchant.categoryID, kGroceriesCategory);
    // Expense is not stored as a merchant's default kind; the filing teaches the category alone.
    EXPECT_EQ(merchant.kind, std::nullopt);
    EXPECT_EQ(ledger.merchant(id(31))->keys, std::vector<std::string>{"OTHER KEY"}) << "every occurrence goes";
    EXPECT_TRUE(delta.isChanged(RecordKind::merchant, id(31)));
    EXPECT_TRUE(delta.isChanged(RecordKind::merchant, chosen));

    for (const UUID& refiled : {id(200), id(201)}) {
        const LedgerTransaction& t = ledger.transactions.at(refiled);
        EXPECT_EQ(t.merchantID, chosen);
        EXPECT_EQ(t.categoryID, kGroceriesCategory);
        EXPECT_EQ(t.method, MatchMethod::learned);
        EXPECT_EQ(t.review, ReviewState::automatic);
    }
    for (const auto& untouched : {notCovered, confirmed, removed, superseded}) {
        EXPECT_EQ(ledger.transactions.at(untouched.id), untouched) << untouched.id;
    }

    const ChangeSet& step = ledger.changes.back();
    // Only the former key holder has an earlier state to save. The chosen merchant is new, so it
    // is listed by id as created, and undo can remove it.
    EXPECT_EQ(step.merchantsBefore, std::vector<Merchant>{holder});
    EXPECT_EQ(step.createdMerchantIDs, std::vector<UUID>{chosen});
    EXPECT_EQ(*findBefore(step, id(200)), similar) << "handed to re-filing, so saved";
    EXPECT_EQ(findBefore(step, id(202)), nullptr);
}

// A remembered filing overwrites the merchant's defaults, even with nothing: an expense without a
// category clears a category learned earlier. Unknown decides nothing and so leaves the defaults
// standing.
TEST(ClassifyRememberTests, TheFilingSetsTheMerchantsDefaults) {
    const struct {
        const char* name;
        TransactionKind kind;
        std::optional<UUID> category;
        std::optional<TransactionKind> expectedKind;
        std::optional<UUID> expectedCategory;
    } kCases[] = {
        {"expense with a category", TransactionKind::expense, kGroceriesCategory, std::nullopt, kGroceriesCategory},
        {"expense without a category clears both", TransactionKind::expense, std::nullopt, std::nullopt,
         std::nullopt},
        {"transfer", TransactionKind::transfer, kGroceriesCategory, TransactionKind::transfer, std::nullopt},
        {"unknown leaves both", TransactionKind::unknown, kGroceriesCategory, TransactionKind::income, kDining},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Ledger ledger = settledLedger();
        // Gives the cafe a kind that none of the cases files, so that clearing, replacing and
        // keeping it can be told apart.
        ledger.merchants.update(kCafe, [](Merchant& m) { m.kind = TransactionKind::income; });
        ledger.classify({kGroceries}, "Corner Cafe", c.kind, c.category, true, "File", Fixtures::now());
        const Merchant& cafe = *ledger.merchant(kCafe);
        EXPECT_EQ(cafe.kind, c.expectedKind);
        EXPECT_EQ(cafe.categoryID, c.expectedCategory);
        EXPECT_EQ(cafe.keys, (std::vector<std::string>{"CORNER CAFE", "FRESH MARKET"})) << "keys move in any case";
    }
}

// --- Model filings the user overrides ---

struct ModelFiledHousehold {
    Ledger ledger = settledLedger();
    // One model filing, keyed by QX MART, stands behind the rows below, whose texts differ just in
    // the trailing number.
    AIFiling filing = Fixtures::aiFiling("QX MART", TransactionKind::expense, kGroceriesCategory);
    // The row the tests file by hand. Whether that filing agrees with the model's decides what
    // happens to the other rows.
    LedgerTransaction listed = withBank(modelFiled(cardRow(300, "QX MART 0042"), kGroceriesCategory));
    LedgerTransaction other = withBank(modelFiled(cardRow(301, "QX MART 0099"), kGroceriesCategory));
    // Still marked as the model's work, but accepted by the user, so rejecting the filing must not
    // take it back.
    LedgerTransaction confirmedOther = [] {
        LedgerTransaction t = modelFiled(cardRow(302, "QX MART 0099"), kGroceriesCategory);
        t.review = ReviewState::confirmed;
        return t;
    }();
    // Shares the key but was filed by the user, so the model's filing has no say over it.
    LedgerTransaction byHand = [] {
        LedgerTransaction t = modelFiled(cardRow(303, "QX MART 0099"), kDining);
        t.method = MatchMethod::manual;
        t.review = ReviewState::confirmed;
        return t;
    }();

    ModelFiledHousehold() {
        ledger.aiFilings.put(filing);
        // The ledger receives copies, and the members keep the original state, which lets tests
        // compare a stored row with the member it came from.
        for (const auto& t : {listed, other, confirmedOther, byHand}) ledger.transactions.put(t);
    }

    // The bank names the shop, so filing afresh without the model makes a merchant of that name.
    static LedgerTransaction withBank(LedgerTransaction t) {
        t.bankMerchant = "Qx Mart";
        return t;
    }
};

// Filing the row with the kind and category the model chose counts as agreement: the row moves
// from ai and automatic to manual and confirmed, while the AIFiling and the other row it filed
// stay as they are.
TEST(ClassifyModelFilingTests, ConfirmingAModelFilingUnchangedRejectsNothing) {
    ModelFiledHousehold h;
    const LedgerDelta delta = h.ledger.classify({h.listed.id}, std::nullopt, TransactionKind::expense,
                                                kGroceriesCategory, false, "Keep", Fixtures::now());
    EXPECT_FALSE(h.ledger.aiFilings.at("QX MART").rejected);
    EXPECT_EQ(delta.changedCount(RecordKind::aiFiling), 0u);
    EXPECT_EQ(h.ledger.transactions.at(h.listed.id).method, MatchMethod::manual);
    EXPECT_EQ(h.ledger.transactions.at(h.listed.id).review, ReviewState::confirmed);
    EXPECT_EQ(h.ledger.transactions.at(h.other.id), h.other);
}

// Choosing Dining where the model chose Groceries rejects the filing for its key. Of the rows it
// filed, the one still automatic is filed afresh without the model, while the confirmed one and
// the one filed by hand stay.
TEST(ClassifyModelFilingTests, FilingDifferentlyRejectsTheFilingAndRefilesWhatItFiledAlone) {
    ModelFiledHousehold h;
    const LedgerDelta delta = h.ledger.classify({h.listed.id}, std::nullopt, TransactionKind::expense, kDining, false,
                                                "File", Fixtures::now());

    EXPECT_TRUE(h.ledger.aiFilings.at("QX MART").rejected);
    EXPECT_TRUE(delta.isChanged(RecordKind::aiFiling, "QX MART"));
    const LedgerTransaction& refiled = h.ledger.transactions.at(h.other.id);
    EXPECT_NE(refiled.method, MatchMethod::ai) << "a rejected filing files nothing";
    EXPECT_EQ(refiled.review, ReviewState::unresolved);
    EXPECT_EQ(h.ledger.transactions.at(h.confirmedOther.id), h.confirmedOther);
    EXPECT_EQ(h.ledger.transactions.at(h.byHand.id), h.byHand);

    const ChangeSet& step = h.ledger.changes.back();
    // Saved as it was before the rejection, so that undo can bring the filing back into force.
    EXPECT_EQ(step.aiFilingsBefore, std::vector<AIFiling>{h.filing});
    EXPECT_EQ(*findBefore(step, h.other.id), h.other);
    // Filing afresh made the bank's merchant; the step owns it, so undo can take it back.
    const Merchant* made = h.ledger.merchant(refiled.merchantID);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "Qx Mart");
    EXPECT_EQ(step.createdMerchantIDs, std::vector<UUID>{made->id});
}

// --- Undo and copies ---

TEST(ClassifyUndoTests, UndoingAFilingPutsTheLedgerBackAsItWas) {
    using Filing = std::function<void(Ledger&)>;
    // Each case reaches further than the row it names: several rows, a merchant's keys, a transfer
    // partner, a row paired as a consequence, or a model filing. Undo has to restore all of it
    // from the one step.
    const struct {
        const char* name;
        Filing file;
    } kCases[] = {
        {"a plain filing",
         [](Ledger& l) {
             l.classify({kCoffee, kGroceries}, "Corner Cafe", TransactionKind::expense, kDining, false, "File",
                        Fixtures::now(1));
         }},
        {"remembering a new merchant",
         [](Ledger& l) {
             l.classify({kGroceries}, "Fresh Market", TransactionKind::expense, kGroceriesCategory, true, "File",
                        Fixtures::now(1));
         }},
        {"breaking a transfer pair",
         [](Ledger& l) {
             l.classify({kPaymentIn}, "Refunds", TransactionKind::income, id(H::kSalary), true, "File",
                        Fixtures::now(1));
         }},
        {"a transfer the pairing run then answers with a row nobody listed",
         [](Ledger& l) {
             l.classify({kGroceries}, std::nullopt, TransactionKind::transfer, std::nullopt, false, "File",
                        Fixtures::now(1));
             // Confirms that the pairing run really reached a row outside the list; otherwise this
             // case would add nothing to the plain filing. A failed ASSERT here leaves the lambda
             // alone, so the checks after it still run.
             ASSERT_EQ(l.transactions.at(id(210)).transferPairID, kGroceries);
         }},
        {"rejecting a model filing whose re-filing creates a merchant",
         [](Ledger& l) {
             l.classify({id(300)}, "Qx Groceries", TransactionKind::expense, kDining, false, "File", Fixtures::now(1));
             // The typed name is Qx Groceries, so a merchant called Qx Mart can only come from
             // filing the other model row afresh by its bank name.
             ASSERT_NE(l.merchantNamed("Qx Mart"), nullptr);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ModelFiledHousehold h;
        // Holds the key of the groceries row, so the case that remembers Fresh Market takes a key
        // from an existing merchant, and undo must give it back.
        h.ledger.merchants.put(Fixtures::merchant(id(31), "Fresh Mkt", {"FRESH MARKET"}));
        h.ledger.transactions.put(cardRow(200, "FRESH MARKET STORE 12"));
        // The row that answers the groceries once they are filed as a transfer; until then it
        // stays unpaired.
        h.ledger.transactions.put(Fixtures::transaction(id(210), kChecking, day(2025, 1, 5), 8210, "REFUND 0042"));
        const Fixtures::LedgerSnapshot before = Fixtures::LedgerSnapshot::of(h.ledger);

        c.file(h.ledger);
        // The filing must first show up as a difference, or the comparison after undo would also
        // pass for a filing that did nothing.
        ASSERT_NE(Fixtures::differences(before, Fixtures::LedgerSnapshot::of(h.ledger)), "");
        const auto undone = h.ledger.undoLastChange();

        ASSERT_TRUE(undone.has_value());
        EXPECT_EQ(Fixtures::differences(before, Fixtures::LedgerSnapshot::of(h.ledger)), "");
    }
}

// Copies a ledger, runs an operation on the original and checks that the copy has not moved.
// Should the two share storage that is written in place, the change would show through in the
// copy.
TEST(LedgerCopyTests, EveryOperationLeavesACopyOfTheLedgerAsItWas) {
    using Operation = std::function<void(Ledger&)>;
    // Builds a one-row import without parsing a file and returns the batch id, which the undo case
    // needs.
    const auto importOne = [](Ledger& l) {
        ImportCommitItem item;
        item.analysis.fileName = "march.csv";
        item.analysis.profile = ImportProfile{};
        item.analysis.profile->id = "test-bank";
        ParsedRow row;
        row.line = 2;
        row.date = day(2025, 1, 9);
        row.amount = -1200;
        row.description = "CORNER CAFE #12";
        item.analysis.rows = {row};
        item.plan.accountID = kCard;
        // Built from analysis.rows, so the row must be in place first. It carries one disposition
        // for the one row, which makes the import replace a pending household transaction and so
        // alter an existing record as well as add one.
        item.plan.rows = PlannedRows(item.analysis.rows, {RowDisposition::replacesPending(id(H::kFirstTransaction + 5))});
        return l.commitImport({item}, Fixtures::now(9)).batches.at(0).id;
    };
    const struct {
        const char* name;
        Operation operation;
    } kCases[] = {
        {"commit an import", [&](Ledger& l) { importOne(l); }},
        {"undo an import", [&](Ledger& l) { l.undoImport(importOne(l)); }},
        {"re-file everything", [](Ledger& l) { l.rematchAll(); }},
        {"pair transfers", [](Ledger& l) { l.pairTransfers(); }},
        {"unpair", [](Ledger& l) {
             // Unpair reports its changes into a delta supplied by the caller; it is dropped here
             // because only the ledgers are compared.
             LedgerDelta delta;
             l.unpair(kPaymentIn, delta);
         }},
        {"file, remember and reject",
         [](Ledger& l) {
             // One call touches many kinds of record: id(300) was filed by the model under another
             // category, kPaymentIn is half of a pair, and the new name is remembered as a
             // merchant.
             l.classify({id(300), kPaymentIn}, "Qx", TransactionKind::expense, kDining, true, "File", Fixtures::now(1));
         }},
        {"undo the last step", [](Ledger& l) { l.undoLastChange(); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ModelFiledHousehold h;
        // Gives the undo case a step to take back, so it has to come before the copy is made.
        h.ledger.classify({kGroceries}, "Fresh Market", TransactionKind::expense, kGroceriesCategory, true, "File",
                          Fixtures::now());
        // A transfer no pairing run has seen yet.
        h.ledger.transactions.put(Fixtures::transaction(id(600), kChecking, day(2025, 2, 1), -7000, "ONLINE XFER"));
        // Opposite amounts of 7000 cents one day apart give the pairing case something to pair.
        // Both rows go in after the filing above, whose closing pairing run would otherwise have
        // paired them already.
        h.ledger.transactions.put(Fixtures::transaction(id(601), kCard, day(2025, 2, 2), 7000, "THANK YOU"));
        const Ledger copy = h.ledger;
        // Taken from the copy and not the original, so the last check compares the copy with its
        // own earlier state.
        const Fixtures::LedgerSnapshot before = Fixtures::LedgerSnapshot::of(copy);

        c.operation(h.ledger);

        EXPECT_NE(Fixtures::differences(before, Fixtures::LedgerSnapshot::of(h.ledger)), "") << "it did something";
        EXPECT_EQ(Fixtures::differences(before, Fixtures::LedgerSnapshot::of(copy)), "");
    }
}

}  // namespace
}  // namespace mossbridge
