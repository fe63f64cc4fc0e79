#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerChecks.h"
#include "LedgerFixtures.h"

namespace mossbridge {
namespace {

using Fixtures::differences;
using Fixtures::expectRestored;
using Fixtures::id;

// The account and categories of `Fixtures::basicLedger()`, and a card `baseLedger` adds.
const UUID kChecking = id(10);
const UUID kCard = id(11);
const UUID kDining = id(20);
const UUID kGroceries = id(21);

Fixtures::LedgerBuilder baseLedger() {
    Fixtures::LedgerBuilder builder = Fixtures::basicLedger();
    builder.add(Fixtures::account(kCard, "Card", AccountType::creditCard));
    return builder;
}

LedgerTransaction open(std::uint64_t n, std::string description, Cents amount = -1500, UUID account = kChecking) {
    return Fixtures::transaction(id(n), account, Fixtures::day(2025, 1, 10), amount, std::move(description));
}

Suggestion suggestion(std::optional<std::string> merchantName, std::optional<UUID> categoryID,
                      MatchMethod source = MatchMethod::similar, std::string reason = "Looks alike") {
    return Suggestion{std::move(merchantName), categoryID, TransactionKind::expense, source, std::move(reason)};
}

LedgerTransaction suggested(std::uint64_t n, std::string description, Suggestion s) {
    LedgerTransaction t = open(n, std::move(description));
    t.method = s.source;
    t.review = ReviewState::suggested;
    t.evidence = s.reason;
    t.suggestion = std::move(s);
    return t;
}

Merchant unlocked(std::uint64_t n, std::string name) { return Fixtures::merchant(id(n), std::move(name)); }

// --- Tidying merchant names ---

TEST(TidyMerchantNamesTests, RenamesOneAfterAnotherAndPassesOverWhatItMustNotRename) {
    Merchant locked = unlocked(51, "QUILL BOOKS");
    locked.nameLocked = true;
    const Ledger original = baseLedger()
                                .add(unlocked(50, "BLUE FALCON"))
                                .add(locked)
                                .add(unlocked(52, "Fresh Market"))
                                .add(unlocked(53, "FRESH MKT"))
                                .add(unlocked(54, "ZORBLAX"))
                                .add(unlocked(55, "ZORBLAX SUP"))
                                .build();
    Ledger ledger = original;
    const LedgerDelta delta = ledger.tidyMerchantNames(
        {
            {id(50), "Blue Falcon"},     // letter case only: the lookup finds the merchant itself
            {id(51), "Quill Books"},     // the user named it
            {id(53), "fresh market"},    // another merchant bears the name
            {id(52), "Fresh Market"},    // already so named
            {id(99), "Nobody"},          // no such merchant
            {id(54), "Zorblax Supply"},  // renamed first ...
            {id(55), "Zorblax Supply"},  // ... so this one now finds it by name
        },
        Fixtures::now());

    EXPECT_EQ(ledger.merchant(id(50))->name, "Blue Falcon");
    EXPECT_FALSE(ledger.merchant(id(50))->nameLocked);
    EXPECT_EQ(ledger.merchant(id(54))->name, "Zorblax Supply");
    for (std::uint64_t same : {51, 52, 53, 55}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(*ledger.merchant(id(same)), *original.merchant(id(same)));
    }
    EXPECT_EQ(delta.changedCount(RecordKind::merchant), 2u);
    EXPECT_EQ(ledger.undoLabel(), "Tidy merchant names (2)");
    EXPECT_EQ(ledger.changes.back().merchantsBefore,
              (std::vector<Merchant>{*original.merchant(id(50)), *original.merchant(id(54))}));
    expectRestored(original, ledger);
}

TEST(TidyMerchantNamesTests, NeverGivesAMerchantABlankName) {
    const Ledger original = baseLedger().add(unlocked(50, "BLUE FALCON")).build();
    for (const char* blank : {"", "   ", "\n", "\t\r\n \u3000"}) {
        SCOPED_TRACE(testing::PrintToString(blank));
        Ledger ledger = original;
        EXPECT_TRUE(ledger.tidyMerchantNames({{id(50), blank}}, Fixtures::now()).isEmpty());
        EXPECT_EQ(ledger.merchant(id(50))->name, "BLUE FALCON");
        EXPECT_TRUE(ledger.changes.empty());
    }
}

TEST(TidyMerchantNamesTests, RenamingOneMerchantTwiceUndoesToItsFirstName) {
    const Ledger original = baseLedger().add(unlocked(50, "BLUE FALCON")).build();
    Ledger ledger = original;
    ledger.tidyMerchantNames({{id(50), "Blue Falcon"}, {id(50), "Blue Falcon Grill"}}, Fixtures::now());
    EXPECT_EQ(ledger.merchant(id(50))->name, "Blue Falcon Grill");
    EXPECT_EQ(ledger.undoLabel(), "Tidy merchant names (2)");
    expectRestored(original, ledger);
}

TEST(TidyMerchantNamesTests, SuggestionsFollowATidiedMerchantAndUndoTakesThemBackWithIt) {
    // 101 and 102 name the merchant tidied (102 in other letter case), 103 another one.
    const Ledger original = baseLedger()
                                .add(unlocked(50, "CORNER COFFEE"))
                                .add(unlocked(51, "BEAN BAR"))
                                .add(suggested(101, "CORNER COFFEE 12", suggestion("CORNER COFFEE", kGroceries)))
                                .add(suggested(102, "CORNER COFFEE 13", suggestion("Corner coffee", kGroceries)))
                                .add(suggested(103, "BEAN BAR 7", suggestion("BEAN BAR", kGroceries)))
                                .build();
    Ledger ledger = original;
    const LedgerDelta delta = ledger.tidyMerchantNames({{id(50), "Corner Coffee Co"}}, Fixtures::now());
    for (std::uint64_t n : {101, 102, 103}) {
        SCOPED_TRACE(n);
        LedgerTransaction expected = original.transactions.at(id(n));
        if (n != 103) expected.suggestion->merchantName = "Corner Coffee Co";
        EXPECT_EQ(ledger.transactions.at(id(n)), expected);
        EXPECT_EQ(delta.isChanged(RecordKind::transaction, id(n).text()), n != 103);
    }

    // Undone, the merchant has its name back and the suggestions that name it follow it back, spelled as it is (a
    // spelling of their own in other letter case is not kept); so does one stored after the tidying, which named
    // the merchant by its tidy name.
    ledger.setSuggestion(suggestion("corner coffee co", kDining), "Looks alike", {id(103)});
    const LedgerDelta undone = *ledger.undoLastChange();
    EXPECT_EQ(*ledger.merchant(id(50)), *original.merchant(id(50)));
    for (std::uint64_t n : {101, 102, 103}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ledger.transactions.at(id(n)).suggestion->merchantName, "CORNER COFFEE");
        EXPECT_TRUE(undone.isChanged(RecordKind::transaction, id(n).text()));
    }
    EXPECT_EQ(ledger.transactions.at(id(101)), original.transactions.at(id(101)));
    // Approving then files the merchant, not a new one of the tidy name.
    ledger.approveSuggestions({id(103)}, false, Fixtures::now());
    EXPECT_EQ(ledger.transactions.at(id(103)).merchantID, id(50));
    EXPECT_EQ(ledger.merchantNamed("Corner Coffee Co"), nullptr);
}

// --- Approving and setting suggestions ---

TEST(ApproveSuggestionsTests, OneFilingStepPerDistinctSuggestionInKeyOrder) {
    const Ledger original =
        baseLedger()
            .add(suggested(101, "BLUE FALCON GRILL #1", suggestion("Blue Falcon", kDining, MatchMethod::similar)))
            .add(suggested(102, "BLUE FALCON GRILL #2", suggestion("Blue Falcon", kDining, MatchMethod::ai, "Other")))
            .add(suggested(103, "BLUE FALCON MARKET", suggestion("Blue Falcon", kGroceries)))
            .add(open(104, "NO SUGGESTION HERE"))
            .build();

    Ledger ledger = original;
    ledger.approveSuggestions({id(103), id(101), id(102), id(104), id(999)}, true, Fixtures::now());

    ASSERT_EQ(ledger.changes.size(), 2u) << "source and reason do not split a group";
    EXPECT_EQ(ledger.changes[0].label, "Approve suggestion");
    EXPECT_EQ(ledger.changes[1].label, "Approve suggestion");
    const Merchant* falcon = ledger.merchantNamed("Blue Falcon");
    ASSERT_NE(falcon, nullptr);
    const struct {
        const char* name;
        std::uint64_t n;
        UUID category;
    } kFiled[] = {{"first of group", 101, kDining}, {"second of group", 102, kDining}, {"own group", 103, kGroceries}};
    for (const auto& c : kFiled) {
        SCOPED_TRACE(c.name);
        const LedgerTransaction& t = ledger.transactions.at(id(c.n));
        EXPECT_EQ(t.review, ReviewState::confirmed);
        EXPECT_EQ(t.categoryID, c.category);
        EXPECT_EQ(t.merchantID, falcon->id) << "the second group finds the merchant the first created";
        EXPECT_EQ(t.suggestion, std::nullopt);
    }
    EXPECT_EQ(ledger.transactions.at(id(104)), original.transactions.at(id(104)));

    // "…|<Dining id>" sorts before "…|<Groceries id>": the Groceries filing is the newest step.
    ledger.undoLastChange();
    EXPECT_EQ(ledger.transactions.at(id(103)), original.transactions.at(id(103)));
    EXPECT_EQ(ledger.transactions.at(id(101)).review, ReviewState::confirmed);
}

TEST(ApproveSuggestionsTests, NothingToApproveRecordsNothing) {
    const Ledger original = baseLedger().add(open(104, "NO SUGGESTION HERE")).build();
    Ledger ledger = original;
    EXPECT_TRUE(ledger.approveSuggestions({id(104), id(999)}, true, Fixtures::now()).isEmpty());
    EXPECT_EQ(differences(original, ledger), "");
}

TEST(SetSuggestionTests, ProposesOnlyOnTransactionsThatWaitInReview) {
    LedgerTransaction confirmed = open(103, "C");
    confirmed.review = ReviewState::confirmed;
    LedgerTransaction automatic = open(104, "D");
    automatic.review = ReviewState::automatic;
    LedgerTransaction removed = open(105, "E");
    removed.voided = true;
    LedgerTransaction superseded = open(106, "F");
    superseded.supersededBy = id(101);
    const Ledger original = baseLedger()
                                .add(open(101, "A"))
                                .add(suggested(102, "B", suggestion("Earlier", kDining)))
                                .add(confirmed)
                                .add(automatic)
                                .add(removed)
                                .add(superseded)
                                .build();

    Ledger ledger = original;
    const Suggestion proposal = suggestion("Blue Falcon", kGroceries, MatchMethod::ai, "A grill");
    const LedgerDelta delta = ledger.setSuggestion(
        proposal, "Suggested by On-Device AI", {id(101), id(102), id(103), id(104), id(105), id(106), id(999)});

    for (std::uint64_t n : {101, 102}) {
        SCOPED_TRACE(n);
        const LedgerTransaction& t = ledger.transactions.at(id(n));
        EXPECT_EQ(t.suggestion, proposal);
        EXPECT_EQ(t.method, MatchMethod::ai);
        EXPECT_EQ(t.review, ReviewState::suggested);
        EXPECT_EQ(t.evidence, "Suggested by On-Device AI");
        EXPECT_EQ(t.categoryID, original.transactions.at(id(n)).categoryID) << "the filing itself stays";
    }
    for (std::uint64_t n : {103, 104, 105, 106}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ledger.transactions.at(id(n)), original.transactions.at(id(n)));
    }
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 2u);
    EXPECT_TRUE(ledger.changes.empty()) << "not an undo step";
}

// --- Notes ---

TEST(SetNoteTests, ChangedNoteIsOneStepAndAnUnchangedOneNone) {
    LedgerTransaction noted = open(101, "A");
    noted.note = "Birthday";
    const Ledger original = baseLedger().add(noted).build();

    Ledger ledger = original;
    EXPECT_TRUE(ledger.setNote("Birthday", id(101), Fixtures::now()).isEmpty());
    EXPECT_TRUE(ledger.setNote("x", id(999), Fixtures::now()).isEmpty());
    EXPECT_TRUE(ledger.changes.empty());

    const LedgerDelta delta = ledger.setNote("", id(101), Fixtures::now());
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(101).text()));
    EXPECT_EQ(ledger.transactions.at(id(101)).note, "");
    EXPECT_EQ(ledger.undoLabel(), "Edit transaction note");
    expectRestored(original, ledger);
}

// --- Removing and restoring ---

// Money out of checking and into the card, linked as a transfer the pairing made and the user never confirmed.
Ledger pairedLedger() {
    LedgerTransaction out = open(101, "ONLINE PAYMENT TO CARD", -30000, kChecking);
    LedgerTransaction in = open(102, "PAYMENT THANK YOU", 30000, kCard);
    for (LedgerTransaction* side : {&out, &in}) {
        side->kind = TransactionKind::transfer;
        side->method = MatchMethod::transferPair;
        side->review = ReviewState::automatic;
        side->evidence = "Matches a transfer";
    }
    out.transferPairID = in.id;
    in.transferPairID = out.id;
    return baseLedger().add(out).add(in).add(open(103, "BLUE FALCON GRILL #1")).build();
}

TEST(SetVoidedTests, RemovingOneSideOfAPairSendsTheOtherBackToReviewAndUndoRepairs) {
    const Ledger original = pairedLedger();
    Ledger ledger = original;
    const LedgerDelta delta = ledger.setVoided(true, {id(101)}, "Remove", Fixtures::now());

    const LedgerTransaction& removed = ledger.transactions.at(id(101));
    EXPECT_TRUE(removed.voided);
    EXPECT_EQ(removed.transferPairID, std::nullopt) << "the pairing run drops the removed side's link";
    const LedgerTransaction& partner = ledger.transactions.at(id(102));
    EXPECT_EQ(partner.transferPairID, std::nullopt);
    EXPECT_EQ(partner.kind, TransactionKind::unknown);
    EXPECT_EQ(partner.review, ReviewState::unresolved);
    EXPECT_EQ(partner.evidence, "Its matching transfer was removed.");
    EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(102).text()));

    EXPECT_EQ(ledger.undoLabel(), "Remove");
    EXPECT_EQ(ledger.changes.back().before,
              (std::vector<LedgerTransaction>{original.transactions.at(id(101)), original.transactions.at(id(102))}));
    expectRestored(original, ledger);
}

TEST(SetVoidedTests, RemovingBothSidesOfAPairUndoesToTheIntactPair) {
    const Ledger original = pairedLedger();
    Ledger ledger = original;
    ledger.setVoided(true, {id(101), id(102)}, "Remove", Fixtures::now());
    EXPECT_TRUE(ledger.transactions.at(id(101)).voided);
    EXPECT_TRUE(ledger.transactions.at(id(102)).voided);
    EXPECT_EQ(ledger.changes.back().before.size(), 2u) << "each side once, as it was before the call";
    expectRestored(original, ledger);
    EXPECT_EQ(ledger.transactions.at(id(101)).transferPairID, id(102));
    EXPECT_EQ(ledger.transactions.at(id(102)).transferPairID, id(101));
}

TEST(SetVoidedTests, RestoringBringsATransactionBackAndNoChangeRecordsNothing) {
    LedgerTransaction removed = open(104, "BLUE FALCON GRILL #4");
    removed.voided = true;
    const Ledger original = baseLedger().add(open(103, "BLUE FALCON GRILL #1")).add(removed).build();

    Ledger unchanged = original;
    EXPECT_TRUE(unchanged.setVoided(false, {id(103), id(999)}, "Restore", Fixtures::now()).isEmpty());
    EXPECT_TRUE(unchanged.setVoided(true, {id(104)}, "Remove", Fixtures::now()).isEmpty());
    EXPECT_EQ(differences(original, unchanged), "");

    Ledger ledger = original;
    ledger.setVoided(false, {id(104)}, "Restore", Fixtures::now());
    EXPECT_FALSE(ledger.transactions.at(id(104)).voided);
    EXPECT_EQ(ledger.undoLabel(), "Restore");
    expectRestored(original, ledger);
}

// --- Resetting to automatic ---

TEST(ResetToAutomaticTests, LetsTheMatcherFileAgainAndUndoTakesBackWhatItCreated) {
    // The user filed it by hand; a model filing now exists for its key, naming a merchant the ledger lacks.
    LedgerTransaction byHand = open(101, "ZORBLAX SUPPLY");
    byHand.kind = TransactionKind::expense;
    byHand.categoryID = kDining;
    byHand.method = MatchMethod::manual;
    byHand.review = ReviewState::confirmed;
    byHand.evidence = "Set by you.";
    AIFiling filing = Fixtures::aiFiling("ZORBLAX SUPPLY", TransactionKind::expense, kGroceries);
    filing.merchantName = "Zorblax";
    const Ledger original = baseLedger().add(byHand).add(filing).build();

    Ledger ledger = original;
    ledger.resetToAutomatic({id(101), id(101), id(999)}, Fixtures::now());
    const LedgerTransaction& refiled = ledger.transactions.at(id(101));
    EXPECT_EQ(refiled.method, MatchMethod::ai);
    EXPECT_EQ(refiled.categoryID, kGroceries);
    const Merchant* created = ledger.merchant(refiled.merchantID);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name, "Zorblax");

    const ChangeSet& step = ledger.changes.back();
    EXPECT_EQ(step.label, "Reset to automatic");
    EXPECT_EQ(step.before, std::vector<LedgerTransaction>{byHand}) << "a repeated id is saved once";
    EXPECT_EQ(step.createdMerchantIDs, std::vector<UUID>{created->id});
    expectRestored(original, ledger);
}

TEST(ResetToAutomaticTests, AlwaysRecordsAStepAndLeavesInactiveFilingsToThemselves) {
    Ledger empty = baseLedger().build();
    empty.resetToAutomatic({}, Fixtures::now());
    ASSERT_EQ(empty.changes.size(), 1u);
    EXPECT_EQ(empty.changes.back().label, "Reset to automatic");
    EXPECT_TRUE(empty.changes.back().before.empty());

    LedgerTransaction removed = open(101, "ZORBLAX SUPPLY");
    removed.voided = true;
    removed.kind = TransactionKind::expense;
    removed.categoryID = kDining;
    removed.merchantID = id(50);
    removed.method = MatchMethod::manual;
    removed.review = ReviewState::confirmed;
    removed.suggestion = suggestion("Other", kGroceries);
    Ledger ledger = baseLedger().add(removed).build();
    ledger.resetToAutomatic({id(101)}, Fixtures::now());
    const LedgerTransaction& reset = ledger.transactions.at(id(101));
    EXPECT_EQ(reset.review, ReviewState::unresolved);
    EXPECT_EQ(reset.method, MatchMethod::none);
    EXPECT_EQ(reset.suggestion, std::nullopt);
    EXPECT_EQ(reset.kind, TransactionKind::expense);
    EXPECT_EQ(reset.categoryID, kDining);
    EXPECT_EQ(reset.merchantID, id(50));
}

}  // namespace
}  // namespace mossbridge
