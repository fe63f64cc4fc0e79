/*
 * Holds the ledger to its behaviour as a plain value: copies that share storage until one is
 * written, lookups by id and by name, views worked out from the stored records, and the small
 * edits to budgets, import layouts and settings. Tests build their own ledger, from the household
 * fixture, a LedgerBuilder or an empty Ledger, so none relies on what another left behind. Edits
 * return a LedgerDelta, and the maintenance tests check that delta against what the collections
 * hold afterwards. Where sharing matters, two ledgers are kept side by side and the one not
 * written to is read again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Matching/Matcher.h"
#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

using Fixtures::id;
using H = Fixtures::HouseholdIDs;

// Keeps the order of its input, because the rule tests compare whole sequences. Sorting here would
// hide a wrong order.
std::vector<UUID> idsOf(const std::vector<Rule>& rules) {
    std::vector<UUID> ids;
    for (const Rule& rule : rules) ids.push_back(rule.id);
    return ids;
}

TEST(LedgerValueTests, NewLedgerIsEmptyWithDefaultSettings) {
    const Ledger ledger;
    EXPECT_TRUE(ledger.people.empty());
    EXPECT_TRUE(ledger.categories.empty());
    EXPECT_TRUE(ledger.transactions.empty());
    EXPECT_TRUE(ledger.changes.empty());
    EXPECT_EQ(*ledger.settings, LedgerSettings{});
    EXPECT_EQ(ledger.settings->timeZoneID, "America/Los_Angeles");
    EXPECT_TRUE(ledger.settings->keepSourceText);
    EXPECT_EQ(ledger.settings->paymentServices, std::vector<PaymentService>{PaymentService::zelle});
    // MoneyEntriesTests.cpp fills the undo log with 50 entries and expects the 51st to push out
    // the oldest, so a new limit has to be changed there as well.
    EXPECT_EQ(Ledger::maximumUndoSteps, 50u);

    // A starter ledger brings categories but no transactions. The count is pinned, so adding or
    // dropping a starter category means changing it here.
    const Ledger starter = Ledger::starter();
    EXPECT_EQ(starter.categories.size(), 23u);
    EXPECT_TRUE(starter.transactions.empty());
}

// Every screen edits a copy of the runtime's ledger and may drop it unsaved: nothing done to one copy may show in
// the other, in either direction, for every kind of collection.
TEST(LedgerValueTests, CopiesAreIndependentInBothDirections) {
    Ledger original = Fixtures::householdLedger();
    const Ledger copy = original;
    const UUID coffee = id(H::kFirstTransaction);

    // Has to be asked before the first write, since a write to either side ends the sharing.
    EXPECT_TRUE(copy.transactions.sharesStorageWith(original.transactions)) << "copying must not clone";

    // The writes go in by different ways: by id on the keyed collections, by position on people
    // and accounts, by push_back, and through the ledger's own methods. A way in that failed to
    // separate the storage first would leak into the copy through that collection alone, so each
    // needs its own check below.
    original.transactions.update(coffee, [](LedgerTransaction& t) { t.note = "edited"; });
    original.transactions.erase(id(H::kFirstTransaction + 1));
    original.transactions.put(Fixtures::transaction(id(999), id(H::kCard), Fixtures::day(2025, 2, 1), -1, "NEW"));
    original.merchants.update(id(H::kCafe), [](Merchant& m) { m.name = "Renamed"; });
    original.aiFilings.put(Fixtures::aiFiling("NEW KEY"));
    original.people.update(0, [](Person& p) { p.name = "Changed"; });
    original.accounts.erase(1);
    original.categories.push_back(Fixtures::category(id(998), "Extra"));
    original.setBudget(id(H::kDining), 10000);
    original.updateSettings([](LedgerSettings& s) { s.keepSourceText = false; });
    original.record(Fixtures::changeSet(id(997), "Step", Fixtures::now()));

    EXPECT_EQ(copy.transactions.at(coffee).note, "");
    EXPECT_TRUE(copy.transactions.contains(id(H::kFirstTransaction + 1)));
    EXPECT_FALSE(copy.transactions.contains(id(999)));
    // The original holds six as well by now, one erased and one put, so this count cannot tell the
    // two apart. The two contains checks above do that.
    EXPECT_EQ(copy.transactions.size(), 6u);
    EXPECT_EQ(copy.merchant(id(H::kCafe))->name, "Corner Cafe");
    EXPECT_TRUE(copy.aiFilings.empty());
    EXPECT_EQ(copy.people[0].name, "Alex");
    EXPECT_EQ(copy.accounts.size(), 2u);
    EXPECT_EQ(copy.categories.size(), 3u);
    EXPECT_TRUE(copy.budgets.empty());
    EXPECT_TRUE(copy.settings->keepSourceText);
    EXPECT_TRUE(copy.changes.empty());

    // And the other way: a copy's edits never reach the ledger it came from.
    Ledger edited = copy;
    // The copy is the source this time and still shares its storage with the new ledger, so this
    // write has to separate them before it changes the record.
    edited.transactions.update(coffee, [](LedgerTransaction& t) { t.voided = true; });
    EXPECT_FALSE(copy.transactions.at(coffee).voided);
    EXPECT_EQ(original.transactions.at(coffee).note, "edited");
}

// Sharing works on two levels. Writing one transaction gives the copy a transaction map of its
// own, but the records in that map that were not changed stay the same shared ones, and
// collections other than the transactions are not separated at all.
TEST(LedgerValueTests, ACopyThatNeverWritesKeepsSharingAndRecordsAreNotCopiedOnClone) {
    Ledger original = Fixtures::householdLedger();
    Ledger copy = original;
    const UUID untouched = id(H::kFirstTransaction + 2);
    // Taken before the write, so that the last comparison of records also shows that cloning the
    // map did not swap the untouched record inside the copy itself.
    const auto before = copy.transactions.shared(untouched);

    copy.transactions.update(id(H::kFirstTransaction), [](LedgerTransaction& t) { t.note = "x"; });

    EXPECT_FALSE(copy.transactions.sharesStorageWith(original.transactions));
    EXPECT_EQ(copy.transactions.shared(untouched), original.transactions.shared(untouched))
        << "a clone shares the records it did not change";
    EXPECT_EQ(before, copy.transactions.shared(untouched));
    EXPECT_TRUE(copy.people.sharesStorageWith(original.people)) << "collections nobody wrote stay shared";
}

// Removal moves the last record of a shard into the gap; every record left must still be found under its own
// id, in the copy that removed and in the one it came from.
TEST(LedgerValueTests, TransactionMapFindsEveryRecordAfterRemovals) {
    Ledger original;
    constexpr std::uint64_t kCount = 2000;
    for (std::uint64_t n = 1; n <= kCount; ++n) {
        original.transactions.put(Fixtures::transaction(id(n), id(H::kChecking), Fixtures::day(2025, 1, 1), -1, "X"));
    }
    // Copied before the removals, so the original must go on finding all 2000 records while this
    // ledger loses a third of them.
    Ledger ledger = original;
    // Takes out 3, 6, 9 and so on up to 1998, which is 2000 / 3 = 666 records, and leaves 1334.
    for (std::uint64_t n = 3; n <= kCount; n += 3) EXPECT_TRUE(ledger.transactions.erase(id(n)));
    // A failed erase must not lower the size either, which is why the size is checked only after
    // it.
    EXPECT_FALSE(ledger.transactions.erase(id(3))) << "already gone";
    EXPECT_EQ(ledger.transactions.size(), kCount - kCount / 3);

    // Walking the map and looking up each visited record compares its contents with its index. A
    // record moved into a gap without its index entry being corrected would still be visited here,
    // but its lookup would give nothing or another record. The count catches records skipped or
    // visited twice.
    std::size_t visited = 0;
    for (const LedgerTransaction& t : ledger.transactions) {
        ++visited;
        ASSERT_NE(ledger.transaction(t.id), nullptr);
        EXPECT_EQ(ledger.transaction(t.id)->id, t.id);
    }
    EXPECT_EQ(visited, ledger.transactions.size());
    // The walk above cannot notice a record that is gone from contents and index alike, so
    // membership is also checked for each id ever put in.
    for (std::uint64_t n = 1; n <= kCount; ++n) {
        EXPECT_EQ(ledger.transactions.contains(id(n)), n % 3 != 0) << n;
        EXPECT_TRUE(original.transactions.contains(id(n))) << n;
    }
    EXPECT_EQ(original.transactions.size(), kCount);

    // Id 4 is not a multiple of 3, so it is still present and the put replaces it: the size stays
    // at 1334. The original must keep "X", so the replacement may not overwrite a record that both
    // ledgers share.
    ledger.transactions.put(Fixtures::transaction(id(4), id(H::kCard), Fixtures::day(2025, 1, 1), -1, "Y"));
    EXPECT_EQ(ledger.transactions.size(), kCount - kCount / 3) << "putting an existing id replaces it";
    EXPECT_EQ(ledger.transaction(id(4))->rawDescription, "Y");
    EXPECT_EQ(original.transaction(id(4))->rawDescription, "X");
}

TEST(LedgerLookupTests, LookupsByID) {
    // Lookups take an optional id, so a field such as a transaction's categoryID can be passed
    // straight in. No id and an id without a record both give null, and callers have to check for
    // it.
    const Ledger ledger = Fixtures::householdLedger();
    EXPECT_EQ(ledger.category(std::nullopt), nullptr);
    EXPECT_EQ(ledger.account(std::nullopt), nullptr);
    EXPECT_EQ(ledger.person(std::nullopt), nullptr);
    EXPECT_EQ(ledger.merchant(std::nullopt), nullptr);
    EXPECT_EQ(ledger.transaction(std::nullopt), nullptr);
    EXPECT_EQ(ledger.category(id(12345)), nullptr);
    EXPECT_EQ(ledger.merchant(id(12345)), nullptr);

    ASSERT_NE(ledger.category(id(H::kDining)), nullptr);
    EXPECT_EQ(ledger.category(id(H::kDining))->name, "Dining");
    EXPECT_EQ(ledger.account(id(H::kCard))->name, "Alex's Card");
    EXPECT_EQ(ledger.person(id(H::kSam))->name, "Sam");
    EXPECT_EQ(ledger.merchant(id(H::kCafe))->name, "Corner Cafe");
    // Amounts are whole cents and money out is negative, so this is 4.50 spent.
    EXPECT_EQ(ledger.transaction(id(H::kFirstTransaction))->amount, -450);
}

TEST(LedgerLookupTests, FirstRecordWithAnIDWins) {
    Fixtures::LedgerBuilder builder;
    // The builder keeps both records although they share an id, so it is the lookup that decides,
    // and it takes the one stored first.
    builder.add(Fixtures::category(id(1), "First")).add(Fixtures::category(id(1), "Second"));
    EXPECT_EQ(builder.ledger.category(id(1))->name, "First");
}

TEST(LedgerLookupTests, CategoryByNameIgnoresCaseOnlyAndTakesTheFirst) {
    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::category(id(1), "Dining"))
        .add(Fixtures::category(id(2), "DINING"))
        .add(Fixtures::category(id(3), "Café"));
    const Ledger& ledger = builder.ledger;
    // The expected value is the number the category's id was made from, or none when nothing may
    // match. Case and the way an accent is encoded are ignored, while blanks and the accent itself
    // count: "CAFE" with a combining accent finds category 3, but plain "Cafe" finds nothing.
    const struct {
        const char* name;
        const char* query;
        std::optional<std::uint64_t> expected;
    } kCases[] = {
        {"upper-case query finds the first of two", "DINING", 1},
        {"lower-case query", "dining", 1},
        {"non-ASCII letters lower-case too", "CAFÉ", 3},
        {"no trimming", " Dining", std::nullopt},
        {"no accent folding", "Cafe", std::nullopt},
        {"decomposed accent finds the composed name", "Cafe\u0301", 3},
        {"decomposed accent in upper case", "CAFE\u0301", 3},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LedgerCategory* found = ledger.categoryNamed(c.query);
        if (c.expected) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->id, id(*c.expected));
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
}

// Names typed or read in decomposed form ("e" + U+0301) are the same names as their composed form: the lookups,
// the re-filing's name map and the matcher's name maps all find the one merchant, and no duplicate is made.
TEST(LedgerLookupTests, CanonicallyEquivalentNamesAreOneName) {
    Fixtures::LedgerBuilder builder = Fixtures::basicLedger();
    // Both directions are covered: this merchant is stored composed and looked up decomposed,
    // while the category below is stored decomposed and looked up composed. Normalising only the
    // query or only the stored name would fail one of them.
    builder.add(Fixtures::merchant(id(0x30), "Caf\u00E9 Roma"));
    builder.add(Fixtures::transaction(id(0x100), id(10), Fixtures::day(2025, 1, 3), -450, "CAFE ROMA 123"));
    builder.add(Fixtures::category(id(0x40), "Entre\u0301es"));
    Ledger ledger = builder.build();

    const Merchant* found = ledger.merchantNamed("cafe\u0301 roma");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, id(0x30));
    const LedgerCategory* category = ledger.categoryNamed("ENTR\u00C9ES");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->id, id(0x40));

    const Matcher matcher(ledger, MerchantDirectory::shared());
    // The merchant map is asked with a key made by caselessKey, the category map with a literal
    // lower-case, composed string, which pins the form its keys take. A missing key makes at()
    // throw and fails the test.
    EXPECT_EQ(matcher.merchantIDByName().at(TextUtil::caselessKey("CAFE\u0301 ROMA")), id(0x30));
    EXPECT_EQ(matcher.categoryIDByName().at("entr\u00E9es"), id(0x40));

    // Counted before the filing, because classify receives a merchant name and not an id. An
    // unchanged count together with id 0x30 shows that it found the stored merchant and did not
    // add a second one under the decomposed spelling.
    const std::size_t merchantsBefore = ledger.merchants.size();
    ledger.classify({id(0x100)}, std::string("Cafe\u0301 Roma"), TransactionKind::expense, id(20), false, "File",
                    Fixtures::now());
    EXPECT_EQ(ledger.merchants.size(), merchantsBefore);
    EXPECT_EQ(ledger.transaction(id(0x100))->merchantID, id(0x30));
}

TEST(LedgerLookupTests, MerchantByNameTakesTheSmallestIDWhateverTheInsertionOrder) {
    for (bool smallFirst : {true, false}) {
        SCOPED_TRACE(smallFirst ? "smaller id inserted first" : "smaller id inserted last");
        Fixtures::LedgerBuilder builder;
        // Both names equal "costco" once case is ignored, so only the ids can decide. That differs
        // from categories, where the first one stored wins.
        const Merchant small = Fixtures::merchant(id(0xA), "COSTCO");
        const Merchant large = Fixtures::merchant(id(0xB), "Costco");
        if (smallFirst) {
            builder.add(small).add(large);
        } else {
            builder.add(large).add(small);
        }
        // Has the smallest id of the three but a longer name. A search by prefix, or one that
        // picked the smallest id before comparing the whole name, would return this merchant.
        builder.add(Fixtures::merchant(id(0x1), "Costco Gas"));
        const Merchant* found = builder.ledger.merchantNamed("costco");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->id, id(0xA));
    }
    EXPECT_EQ(Ledger().merchantNamed("Costco"), nullptr);
}

TEST(LedgerViewTests, RuleOrderFollowsTheUserOrderThenCreationTime) {
    const UUID a = id(1), b = id(2), c = id(3), d = id(4);
    Fixtures::LedgerBuilder builder;
    // Stored order C, D, A, B; C and D unlisted; D older than C.
    builder.add(Fixtures::rule(c, Fixtures::now(30)))
        .add(Fixtures::rule(d, Fixtures::now(10)))
        .add(Fixtures::rule(a, Fixtures::now(20)))
        .add(Fixtures::rule(b, Fixtures::now(40)));
    Ledger ledger = builder.build();

    // The creation times are D 10, A 20, C 30 and B 40, which gives D, A, C, B. The stored order
    // C, D, A, B differs from it, so returning the rules as stored would fail.
    EXPECT_EQ(idsOf(ledger.orderedRules()), (std::vector<UUID>{d, a, c, b})) << "empty order: oldest first";

    // B is listed twice and counts at its first place, and 77 belongs to no rule. C and D are not
    // listed, so they follow by age, D at 10 before C at 30.
    ledger.updateSettings([&](LedgerSettings& s) { s.ruleOrder = {b, a, b, id(77)}; });
    EXPECT_EQ(idsOf(ledger.orderedRules()), (std::vector<UUID>{b, a, d, c}))
        << "listed first by first position, unknown ids ignored, unlisted by creation time";

    // Both rules have the same time and neither is listed. C has the larger id but was stored
    // first, so the expected C, A rules out the id as a tie-break and requires the sort to keep
    // stored order.
    Fixtures::LedgerBuilder ties;
    ties.add(Fixtures::rule(c, Fixtures::now(5))).add(Fixtures::rule(a, Fixtures::now(5)));
    EXPECT_EQ(idsOf(ties.ledger.orderedRules()), (std::vector<UUID>{c, a})) << "equal on both keys: stored order";
}

TEST(LedgerViewTests, AllProfilesListsBuiltInsThenSavedOnes) {
    Ledger ledger;
    const auto& builtIns = ImportProfile::builtIns();
    EXPECT_EQ(ledger.allProfiles(), builtIns);

    ImportProfile saved = builtIns.front();
    saved.id = "custom-1";
    saved.name = "My bank";
    ledger.upsertProfile(saved);
    // Saved layouts come after the built-in ones here, so the new one is at the back, even though
    // a new layout goes to the front of ledger.profiles.
    const auto all = ledger.allProfiles();
    ASSERT_EQ(all.size(), builtIns.size() + 1);
    EXPECT_EQ(all.back().id, "custom-1");
    EXPECT_FALSE(all.back().isBuiltIn);
}

TEST(LedgerViewTests, ActiveReviewAndModelFilingViewsSkipSupersededAndVoided) {
    Fixtures::LedgerBuilder builder;
    const UUID account = id(H::kChecking);
    auto make = [&](std::uint64_t n, ReviewState review, MatchMethod method) {
        LedgerTransaction t = Fixtures::transaction(id(n), account, Fixtures::day(2025, 1, 1), -100, "X");
        t.review = review;
        t.method = method;
        return t;
    };
    // Records 1 to 5 are active. Of these, 1 and 2 await review, and 4 is the one model filing
    // nobody has checked, since 5 was filed by the model too but is confirmed.
    builder.add(make(1, ReviewState::unresolved, MatchMethod::none))
        .add(make(2, ReviewState::suggested, MatchMethod::similar))
        .add(make(3, ReviewState::confirmed, MatchMethod::manual))
        .add(make(4, ReviewState::automatic, MatchMethod::ai))
        .add(make(5, ReviewState::confirmed, MatchMethod::ai));
    // The next two records would be counted if their state were overlooked: 6 would raise the
    // review count to 3, and 7 would appear among the unchecked model filings.
    LedgerTransaction superseded = make(6, ReviewState::unresolved, MatchMethod::none);
    superseded.supersededBy = id(1);
    LedgerTransaction voided = make(7, ReviewState::automatic, MatchMethod::ai);
    voided.voided = true;
    builder.add(superseded).add(voided);
    const Ledger& ledger = builder.ledger;

    // Sorted, so that the comparison does not depend on the order in which a view lists its
    // transactions.
    auto ids = [](const std::vector<SharedTransaction>& list) {
        std::vector<UUID> out;
        for (const auto& t : list) out.push_back(t->id);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(ids(ledger.activeTransactions()), (std::vector<UUID>{id(1), id(2), id(3), id(4), id(5)}));
    EXPECT_EQ(ledger.reviewCount(), 2u);
    EXPECT_EQ(ids(ledger.aiFiledUnchecked()), std::vector<UUID>{id(4)});
}

TEST(LedgerViewTests, RejectedAIKeys) {
    Fixtures::LedgerBuilder builder;
    // The last argument marks a filing as rejected. B leaves it out and so must be missing from
    // the result.
    builder.add(Fixtures::aiFiling("A", TransactionKind::expense, std::nullopt, true))
        .add(Fixtures::aiFiling("B"))
        .add(Fixtures::aiFiling("C", TransactionKind::expense, std::nullopt, true));
    EXPECT_EQ(builder.ledger.rejectedAIKeys(), (std::set<std::string>{"A", "C"}));
}

TEST(LedgerViewTests, ModelFilingKeyCoveringABankTextKey) {
    // A stored key covers a longer query when a blank follows it there and, if it is a single
    // word, when it has at least six characters: AMAZON covers "AMAZON MKTP US", TESCO with five
    // does not cover "TESCO STORES". The answer is the stored key and not the query, and the
    // longest one that fits wins.
    const struct {
        const char* name;
        std::vector<std::string> stored;
        const char* query;
        std::optional<std::string> expected;
    } kCases[] = {
        {"exact key", {"UBER"}, "UBER", "UBER"},
        {"one short word does not cover", {"UBER"}, "UBER EATS", std::nullopt},
        {"two words cover", {"UBER EATS"}, "UBER EATS PENDING", "UBER EATS"},
        {"six characters cover", {"AMAZON"}, "AMAZON MKTP US", "AMAZON"},
        {"longest candidate wins", {"AMAZON", "AMAZON MKTP"}, "AMAZON MKTP US", "AMAZON MKTP"},
        {"no blank after the stored key", {"AMAZON"}, "AMAZONIA SHOP", std::nullopt},
        {"stored key longer than the query", {"AMAZON MKTP US"}, "AMAZON MKTP", std::nullopt},
        {"five characters of one word", {"TESCO"}, "TESCO STORES", std::nullopt},
        {"six characters counted as characters, not bytes", {"CAFÉ"}, "CAFÉ NOIR", std::nullopt},
        {"nothing stored", {}, "ANY THING", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder builder;
        for (const auto& key : c.stored) builder.add(Fixtures::aiFiling(key));
        EXPECT_EQ(builder.ledger.aiFilingKey(c.query), c.expected);
    }
}

TEST(LedgerMaintenanceTests, SetBudgetCreatesChangesAndRemovesOnePerCategory) {
    Ledger ledger;
    const UUID dining = id(H::kDining);

    // No amount, zero and a negative amount all mean "no budget". With nothing stored there is
    // nothing to remove, so the delta has to stay empty.
    for (std::optional<Cents> nothing : {std::optional<Cents>{}, std::optional<Cents>{0}, std::optional<Cents>{-5}}) {
        EXPECT_TRUE(ledger.setBudget(dining, nothing).isEmpty());
        EXPECT_TRUE(ledger.budgets.empty());
    }

    LedgerDelta created = ledger.setBudget(dining, 40000);
    ASSERT_EQ(ledger.budgets.size(), 1u);
    const UUID first = ledger.budgets[0].id;
    EXPECT_EQ(first, dining) << "a new budget takes its category's id";
    EXPECT_TRUE(created.isChanged(RecordKind::budget, first));

    LedgerDelta changed = ledger.setBudget(dining, 45000);
    ASSERT_EQ(ledger.budgets.size(), 1u);
    EXPECT_EQ(ledger.budgets[0].id, first) << "changed in place";
    EXPECT_EQ(ledger.budgets[0].monthlyAmount, 45000);
    EXPECT_TRUE(changed.isChanged(RecordKind::budget, first));

    // A second budget is needed so that the removal below can be seen to take out the dining one
    // and leave the other.
    ledger.setBudget(id(H::kGroceries), 1000);
    LedgerDelta removed = ledger.setBudget(dining, std::nullopt);
    EXPECT_TRUE(removed.isDeleted(RecordKind::budget, first));
    ASSERT_EQ(ledger.budgets.size(), 1u);
    EXPECT_EQ(ledger.budgets[0].categoryID, id(H::kGroceries));

    ledger.setBudget(dining, 100);
    // Looked up by category because the place of a budget that was set again is not part of what
    // is tested. Its id is: it equals the category's id, so the new record carries the identity of
    // the removed one.
    const Budget* again =
        ledger.budgets.findFirst([&](const Budget& b) { return b.categoryID == dining; });
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->id, first) << "a budget emptied and set again is the same record";
    EXPECT_TRUE(ledger.changes.empty()) << "budgets are not undoable";
}

TEST(LedgerMaintenanceTests, UpsertProfilePutsNewLayoutsFirstAndReplacesInPlace) {
    Ledger ledger;
    ImportProfile layout = ImportProfile::builtIns().front();
    auto saved = [&](std::string profileID, std::string name) {
        ImportProfile p = layout;
        p.id = std::move(profileID);
        p.name = std::move(name);
        p.isBuiltIn = true;  // a copy of a built-in must still be stored as a saved layout
        return p;
    };
    ledger.upsertProfile(saved("custom-a", "A"));
    // B is new and goes to the front, leaving A at position 1, which is where its replacement is
    // expected further down.
    LedgerDelta delta = ledger.upsertProfile(saved("custom-b", "B"));
    EXPECT_TRUE(delta.isChanged(RecordKind::profile, "custom-b"));
    ASSERT_EQ(ledger.profiles.size(), 2u);
    EXPECT_EQ(ledger.profiles[0].id, "custom-b");
    EXPECT_FALSE(ledger.profiles[0].isBuiltIn);

    LedgerDelta replaced = ledger.upsertProfile(saved("custom-a", "A2"));
    ASSERT_EQ(ledger.profiles.size(), 2u);
    EXPECT_EQ(ledger.profiles[1].name, "A2") << "replaced where it stands";
    EXPECT_EQ(replaced.changedCount(RecordKind::profile), 1u);

    // Layout ids are compared exactly, unlike category and merchant names, so this adds a third
    // layout and does not replace "custom-a".
    ledger.upsertProfile(saved("CUSTOM-A", "other case"));
    EXPECT_EQ(ledger.profiles.size(), 3u) << "ids differing in case are different layouts";
}

TEST(LedgerMaintenanceTests, UpdateSettingsAlwaysMarksTheSettings) {
    Ledger ledger;
    // An edit that changes nothing is marked as well: callers cannot take a marked settings record
    // as proof that a value differs.
    LedgerDelta unchanged = ledger.updateSettings([](LedgerSettings&) {});
    EXPECT_TRUE(unchanged.isChanged(RecordKind::settings, "settings"));

    // The edit has to run exactly once. One that appends, like this one, would leave two notes if
    // it were run a second time on the same settings.
    int runs = 0;
    ledger.updateSettings([&](LedgerSettings& s) {
        ++runs;
        s.dismissedNotes.push_back("partial|2025-01-31");
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ledger.settings->dismissedNotes, std::vector<std::string>{"partial|2025-01-31"});
}

}  // namespace
}  // namespace mossbridge
