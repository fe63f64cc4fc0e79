/*
 * Exercises re-filing of transactions that are already in a ledger, through rematchAll over
 * everything and rematch over chosen ids. Each test builds its own household ledger from the
 * fixtures, puts in transactions with known ids, runs a rematch, then checks both the stored
 * records and the returned LedgerDelta. The two are checked together because the delta has to name
 * what changed as well as the ledger holding it. A run covers filing by rule, merchant or
 * suggestion as well as the pairing of transfers, so several tests settle or set up pairs first to
 * keep the two effects apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "LedgerSnapshot.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;
using H = Fixtures::HouseholdIDs;

const UUID kChecking = id(H::kChecking);
const UUID kCard = id(H::kCard);

// Defaults to a card charge of 19.99, held as -1999 cents. All transactions built here share one
// date, so tests tell them apart by id, text, amount and account.
LedgerTransaction unfiled(std::uint64_t n, std::string text, Cents amount = -1999, const UUID& account = kCard) {
    return Fixtures::transaction(id(n), account, day(2025, 2, 1), amount, std::move(text));
}

// Takes the transaction by value and returns the altered copy, so it can wrap unfiled() inside a
// put() call.
LedgerTransaction withBankMerchant(LedgerTransaction t, std::string name) {
    t.bankMerchant = std::move(name);
    return t;
}

Rule ruleFiling(std::uint64_t n, std::string pattern, TransactionKind kind, std::optional<UUID> categoryID) {
    Rule rule = Fixtures::rule(id(n), Fixtures::now(), categoryID);
    // The name is copied from the pattern before the pattern is moved away; in the other order the
    // name would come from a moved-from string.
    rule.name = pattern;
    rule.pattern = std::move(pattern);
    rule.kind = kind;
    return rule;
}

TEST(RematchTests, HandFilingsAndInactiveTransactionsAreLeftAloneAndOnlyChangesAreMarked) {
    Ledger ledger = Fixtures::householdLedger();
    // Pairs are settled before the snapshot, so the comparison below is not dominated by
    // first-time pairing.
    ledger.pairTransfers();
    // Filed by hand under Groceries although the learned merchant says Dining.
    LedgerTransaction byHand = unfiled(200, "CORNER CAFE #12 SEATTLE WA");
    byHand.kind = TransactionKind::expense;
    byHand.categoryID = id(H::kGroceries);
    byHand.method = MatchMethod::manual;
    byHand.review = ReviewState::confirmed;
    // Has the same text as the hand-filed one, so only supersededBy can account for it being
    // skipped; the next transaction does the same for voided.
    LedgerTransaction superseded = unfiled(201, "CORNER CAFE #12 SEATTLE WA");
    superseded.supersededBy = id(H::kFirstTransaction);
    LedgerTransaction removed = unfiled(202, "CORNER CAFE #12 SEATTLE WA");
    removed.voided = true;
    // The ledger gets these records while the locals keep their values, which serve as the
    // expected state after the run.
    for (const auto& t : {byHand, superseded, removed}) ledger.transactions.put(t);
    const Fixtures::LedgerSnapshot before = Fixtures::LedgerSnapshot::of(ledger);

    const LedgerDelta first = ledger.rematchAll();

    for (const auto& t : {byHand, superseded, removed}) {
        // Compares the whole record, so a change to any field that equality covers fails here, not
        // just a new category.
        EXPECT_EQ(ledger.transactions.at(t.id), t);
        EXPECT_FALSE(first.isChanged(RecordKind::transaction, t.id));
    }
    const LedgerTransaction& coffee = ledger.transactions.at(id(H::kFirstTransaction));
    EXPECT_EQ(coffee.merchantID, id(H::kCafe));
    EXPECT_EQ(coffee.categoryID, id(H::kDining));
    EXPECT_EQ(coffee.review, ReviewState::automatic);
    // Every marked transaction really changed, and every changed one is marked.
    const Fixtures::LedgerSnapshot after = Fixtures::LedgerSnapshot::of(ledger);
    std::size_t changed = 0;
    // Records are matched by position, which relies on the run neither adding, removing nor
    // reordering transactions between the two snapshots.
    for (std::size_t i = 0; i < before.transactions.size(); ++i) {
        const bool differs = !(before.transactions[i] == after.transactions[i]);
        changed += differs ? 1 : 0;
        // Checks both directions at once: a marked but identical record fails, and so does a
        // changed but unmarked one.
        EXPECT_EQ(first.isChanged(RecordKind::transaction, before.transactions[i].id), differs)
            << before.transactions[i].rawDescription;
    }
    // Without this the loop would also pass for a run that did nothing and marked nothing.
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(first.deletedCount(RecordKind::transaction), 0u);

    const LedgerDelta second = ledger.rematchAll();
    EXPECT_TRUE(second.isEmpty()) << "filed exactly as before: nothing to save";

    // Ids that name nothing are passed over.
    EXPECT_TRUE(ledger.rematch({id(999)}).isEmpty());
}

TEST(RematchTests, ANewMerchantNameIsCreatedOnceAndSpelledAsTheFirstIDSpellsIt) {
    Ledger ledger = Fixtures::householdLedger();
    ledger.pairTransfers();
    // Id 301 is stored before 300, so the expected upper-case spelling cannot come from the order
    // of the put() calls. Id 300 is both the lower id and the first one passed to rematch.
    ledger.transactions.put(withBankMerchant(unfiled(301, "POS 4411 HB STORE"), "Hardware Barn"));
    ledger.transactions.put(withBankMerchant(unfiled(300, "POS 7781 HB OUTLET"), "HARDWARE BARN"));
    std::vector<UUID> created;

    const LedgerDelta delta = ledger.rematch({id(300), id(301)}, created);

    // An assertion that stops the test, since created[0] is read from here on. One entry for two
    // transactions shows that names differing only in case share a merchant.
    ASSERT_EQ(created.size(), 1u);
    const Merchant* merchant = ledger.merchant(created[0]);
    ASSERT_NE(merchant, nullptr);
    EXPECT_EQ(merchant->name, "HARDWARE BARN");
    EXPECT_TRUE(merchant->keys.empty()) << "a run never teaches keys";
    EXPECT_FALSE(merchant->nameLocked);
    EXPECT_EQ(merchant->categoryID, std::nullopt);
    EXPECT_EQ(ledger.transactions.at(id(300)).merchantID, created[0]);
    EXPECT_EQ(ledger.transactions.at(id(301)).merchantID, created[0]);
    EXPECT_EQ(delta.changedCount(RecordKind::merchant), 1u);
    EXPECT_TRUE(delta.isChanged(RecordKind::merchant, created[0]));

    // A later run finds it like any other merchant.
    ledger.transactions.put(withBankMerchant(unfiled(302, "POS 9 HB"), "hardware barn"));
    // Starts empty, so anything in it afterwards was created by this run alone.
    std::vector<UUID> none;
    ledger.rematch({id(302)}, none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(ledger.transactions.at(id(302)).merchantID, created[0]);
    // The merchant created above plus the one that was there before; a third would mean the
    // lower-case spelling made a duplicate.
    EXPECT_EQ(ledger.merchants.size(), 2u);
}

TEST(RematchTests, AMerchantIsNotCreatedForATransactionThatKeepsItsPair) {
    Ledger ledger = Fixtures::householdLedger();
    // The bank's merchant name is the bait: it could give rise to a new merchant if this
    // transaction were filed. The two sides carry -5000 and 5000 on different accounts and name
    // each other as partner, so the pair is whole when the run starts.
    LedgerTransaction out = withBankMerchant(unfiled(400, "WEB XFER 99812", -5000, kChecking), "Web Banking");
    out.kind = TransactionKind::transfer;
    out.method = MatchMethod::transferPair;
    out.review = ReviewState::automatic;
    out.transferPairID = id(401);
    LedgerTransaction in = unfiled(401, "WEB XFER 99812", 5000, kCard);
    in.kind = TransactionKind::transfer;
    in.method = MatchMethod::transferPair;
    in.review = ReviewState::automatic;
    in.transferPairID = id(400);
    ledger.transactions.put(out);
    ledger.transactions.put(in);
    std::vector<UUID> created;

    const LedgerDelta delta = ledger.rematch({id(400), id(401)}, created);

    EXPECT_EQ(ledger.transactions.at(id(400)), out) << "nothing filed it: the pair and its filing stay";
    EXPECT_EQ(ledger.transactions.at(id(401)), in);
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(delta.changedCount(RecordKind::merchant), 0u);
}

TEST(RematchTests, ARuleThatNowFilesOneSideOfAPairTakesOverAndThePairGoes) {
    Ledger ledger = Fixtures::householdLedger();
    // The pattern occurs in the text of 400 but not in that of 401, so the rule can claim only one
    // side of the pair.
    ledger.rules.push_back(ruleFiling(50, "WEB XFER", TransactionKind::expense, id(H::kGroceries)));
    LedgerTransaction out = unfiled(400, "WEB XFER 99812", -5000, kChecking);
    out.kind = TransactionKind::transfer;
    out.method = MatchMethod::transferPair;
    out.review = ReviewState::automatic;
    out.transferPairID = id(401);
    LedgerTransaction in = unfiled(401, "FROM CHECKING", 5000, kCard);
    in.kind = TransactionKind::transfer;
    in.method = MatchMethod::transferPair;
    in.review = ReviewState::automatic;
    in.transferPairID = id(400);
    ledger.transactions.put(out);
    ledger.transactions.put(in);

    // Only 400 is passed in. Whatever happens to 401 therefore comes from the pairing step and not
    // from filing it.
    const LedgerDelta delta = ledger.rematch({id(400)});

    const LedgerTransaction& ruled = ledger.transactions.at(id(400));
    EXPECT_EQ(ruled.kind, TransactionKind::expense);
    EXPECT_EQ(ruled.method, MatchMethod::userRule);
    EXPECT_EQ(ruled.categoryID, id(H::kGroceries));
    EXPECT_EQ(ruled.transferPairID, std::nullopt) << "the pairing run that follows drops the broken pair";
    const LedgerTransaction& partner = ledger.transactions.at(id(401));
    EXPECT_EQ(partner.transferPairID, std::nullopt);
    EXPECT_EQ(partner.review, ReviewState::unresolved);
    EXPECT_EQ(partner.evidence, "Its matching transfer was removed.");
    // The delta reaches beyond the ids asked for; a caller that saved only the ids it passed would
    // leave the partner's stored pair out of date.
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(401)));
}

TEST(RematchTests, AModelSuggestionSurvivesAMatcherThatFindsNothing) {
    Ledger ledger = Fixtures::householdLedger();
    LedgerTransaction t = unfiled(500, "QX 88120 ZZT");
    t.suggestion = Suggestion{"Quixotic", id(H::kGroceries), TransactionKind::expense, MatchMethod::ai, "A shop"};
    t.evidence = "Suggested by On-Device AI.";
    ledger.transactions.put(t);
    // Same text and same suggested values as 500 apart from the suggestion's method and its last
    // text, so the differing outcomes turn on ai against similar.
    LedgerTransaction other = unfiled(501, "QX 88120 ZZT");
    other.suggestion = Suggestion{"Quixotic", id(H::kGroceries), TransactionKind::expense, MatchMethod::similar, "?"};
    ledger.transactions.put(other);

    ledger.rematch({id(500), id(501)});

    const LedgerTransaction& kept = ledger.transactions.at(id(500));
    EXPECT_EQ(kept.method, MatchMethod::ai);
    EXPECT_EQ(kept.review, ReviewState::suggested);
    EXPECT_EQ(kept.suggestion, t.suggestion);
    EXPECT_EQ(kept.evidence, "Suggested by On-Device AI.");
    EXPECT_EQ(kept.kind, TransactionKind::unknown);
    const LedgerTransaction& replaced = ledger.transactions.at(id(501));
    EXPECT_EQ(replaced.method, MatchMethod::none);
    EXPECT_EQ(replaced.review, ReviewState::unresolved);
    // Compared with the old suggestion rather than with an empty one, so the test does not fix
    // what takes its place.
    EXPECT_NE(replaced.suggestion, other.suggestion) << "only the model's suggestion is kept";
}

TEST(RematchTests, AnEmptySetFilesNothingButStillPairs) {
    Ledger ledger = Fixtures::householdLedger();
    // pairTransfers is deliberately not called beforehand here, so the household's transfer is
    // still unpaired when the run starts.
    const LedgerDelta delta = ledger.rematch({});
    // Pairing writes the partner's id into both sides, so one new pair counts as two changed
    // transactions.
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
    EXPECT_EQ(ledger.transactions.at(id(H::kFirstTransaction + 3)).transferPairID, id(H::kFirstTransaction + 4));
    EXPECT_EQ(ledger.transactions.at(id(H::kFirstTransaction)).review, ReviewState::unresolved) << "not filed";
}

}  // namespace
}  // namespace mossbridge
