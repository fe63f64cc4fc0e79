/*
 * Checks Zelle handling from the stored treatment to the report. The first tests pin down tables
 * of plain function results: how each treatment files, which household phrases come out of bank
 * names, and which text describes a payment. The next group runs classifyZelle on copies of a
 * starter ledger and compares the ledger, the returned delta and the undo step with the state
 * before. The last group builds a ledger from fixtures, hands it with a ReportFilter to
 * ZelleActivity::build and checks lines, totals, order and household money. Records are addressed
 * by small numbers that id() turns into UUIDs, so the same number names the same record throughout
 * a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "LedgerFixtures.h"
#include "Reports/ReportFilter.h"
#include "Reports/ZelleActivity.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

// The tests use 98 and 99 as ids of a merchant and a category that the ledger does not hold.
// Giving either number to a fixture here would turn those missing-record cases into ordinary ones.
constexpr std::uint64_t kAnna = 1, kBen = 2;
constexpr std::uint64_t kChecking = 10, kSavings = 11, kEuroAccount = 12;
constexpr std::uint64_t kDining = 20, kFreelance = 21, kGifts = 22, kCafe = 30, kCafeTwin = 31;

// Both ends belong to the span: payments dated March 1 and March 31 are counted, while February 28
// and April 1 are not.
const DateSpan kMarch(day(2026, 3, 1), day(2026, 3, 31));

// Makes a payment that has already been filed by hand, in contrast to a bare
// Fixtures::transaction, whose kind is still unknown. A negative amount is money sent, a positive
// one money received.
LedgerTransaction filed(std::uint64_t n, LocalDate date, Cents amount, std::string raw, TransactionKind kind,
                        std::optional<std::uint64_t> category = std::nullopt, std::uint64_t account = kChecking) {
    LedgerTransaction t = Fixtures::transaction(id(n), id(account), date, amount, std::move(raw));
    t.kind = kind;
    // The id is not looked up anywhere, so a caller can pass a category that the ledger lacks, as
    // the treatment table does with 99.
    if (category) t.categoryID = id(*category);
    t.review = ReviewState::confirmed;
    t.method = MatchMethod::manual;
    return t;
}

// The empty people and account sets put no limit on the report, but the currency still does: with
// no accounts named, dollar payments in savings are counted and the euro account stays out.
ReportFilter wholeHousehold(DateSpan span = kMarch, std::set<UUID> accounts = {}) {
    return ReportFilter(span, {}, std::move(accounts), "USD", std::nullopt, false, false, PeopleMode::assigned);
}

// Two people (Anna known to the bank as "Anna Lee", Ben with a name too short to be a phrase), two dollar
// accounts and a euro one, and a few categories and merchants; no transactions.
Fixtures::LedgerBuilder household() {
    // Two entries are deliberately awkward. The gift category is spelled "GIFTS received", so
    // recognising it must ignore letter case, and two merchants share one name, so summary lines
    // must be told apart by merchant id. The builder is returned unbuilt so that each test can add
    // its own payments before calling build().
    Fixtures::LedgerBuilder b;
    b.add(Fixtures::person(id(kAnna), "Anna", {"Anna Lee"}))
        .add(Fixtures::person(id(kBen), "Ben", {"Ben"}))
        .add(Fixtures::account(id(kChecking), "Joint Checking", AccountType::checking, {id(kAnna), id(kBen)}))
        .add(Fixtures::account(id(kSavings), "Savings", AccountType::savings, {id(kAnna), id(kBen)}))
        .add(Fixtures::account(id(kEuroAccount), "Euro Account", AccountType::checking, {id(kAnna)}, "EUR"))
        .add(Fixtures::category(id(kDining), "Dining"))
        .add(Fixtures::category(id(kFreelance), "Freelance", CategoryGroup::income))
        .add(Fixtures::category(id(kGifts), "GIFTS received", CategoryGroup::income))
        .add(Fixtures::merchant(id(kCafe), "Corner Cafe"))
        .add(Fixtures::merchant(id(kCafeTwin), "Corner Cafe"));
    return b;
}

// ---------------------------------------------------------------------------------------------------------------
// Treatments

TEST(ZelleChoiceTest, EveryTreatmentSaysHowItFiles) {
    // No row has both a fixed category and needsCategory, and dontCount has neither, since a
    // transfer carries no category. payingMeBack is money in but files as an expense in the
    // expense group, so it lands beside the spending it repays instead of counting as income.
    const struct {
        const char* name;
        ZelleChoice choice;
        const char* label;
        TransactionKind kind;
        std::optional<std::string_view> fixedCategory;
        bool needsCategory;
        CategoryGroup group;
    } kCases[] = {
        {"spending", ZelleChoice::spending, "Bought something or paid someone back", TransactionKind::expense,
         std::nullopt, true, CategoryGroup::expense},
        {"giftSent", ZelleChoice::giftSent, "A gift I sent", TransactionKind::expense, "Gifts & Donations", false,
         CategoryGroup::expense},
        {"payingEachOther", ZelleChoice::payingEachOther, "Paying each other back and forth",
         TransactionKind::expense, "Paying each other", false, CategoryGroup::expense},
        {"income", ZelleChoice::income, "Income (paid for work)", TransactionKind::income, std::nullopt, true,
         CategoryGroup::income},
        {"sold", ZelleChoice::sold, "I sold something", TransactionKind::income, "Other Income", false,
         CategoryGroup::income},
        {"giftReceived", ZelleChoice::giftReceived, "A gift I received", TransactionKind::income, "Gifts received",
         false, CategoryGroup::income},
        {"payingMeBack", ZelleChoice::payingMeBack, "Paying me back", TransactionKind::expense, std::nullopt, true,
         CategoryGroup::expense},
        {"dontCount", ZelleChoice::dontCount, "Don't count it", TransactionKind::transfer, std::nullopt, false,
         CategoryGroup::expense},
    };
    // Fails as soon as a treatment is added to the enum without a row here, so a new one cannot go
    // untested.
    ASSERT_EQ(std::size(kCases), allCases<ZelleChoice>().size());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // These two lines hold the stored text and the enum value to be exact inverses. Changing a
        // raw value would leave text that was stored earlier without a match.
        EXPECT_EQ(rawValue(c.choice), c.name);
        EXPECT_EQ(fromRawValue<ZelleChoice>(c.name), c.choice);
        EXPECT_EQ(label(c.choice), c.label);
        EXPECT_EQ(kind(c.choice), c.kind);
        EXPECT_EQ(fixedCategoryName(c.choice), c.fixedCategory);
        EXPECT_EQ(needsCategory(c.choice), c.needsCategory);
        EXPECT_EQ(categoryGroup(c.choice), c.group);
    }
    // The same two names are reachable through ZelleActivity and through fixedCategoryName. If one
    // spelling drifted from the other, code comparing by name would no longer recognise the
    // category that the filing uses.
    EXPECT_EQ(ZelleActivity::kGiftsReceivedCategory, fixedCategoryName(ZelleChoice::giftReceived));
    EXPECT_EQ(ZelleActivity::kPayingEachOtherCategory, fixedCategoryName(ZelleChoice::payingEachOther));
}

// Reading stored text neither folds case nor trims: a capital first letter or one trailing space
// gives no choice, and so does empty text.
TEST(ZelleChoiceTest, StoredTextIsExact) {
    EXPECT_EQ(fromRawValue<ZelleChoice>("GiftReceived"), std::nullopt);
    EXPECT_EQ(fromRawValue<ZelleChoice>(""), std::nullopt);
    EXPECT_EQ(fromRawValue<ZelleChoice>("giftReceived "), std::nullopt);
}

// The flag is false for money sent and true for money received. Vectors compare position by
// position, so the order offered is fixed here as well. payingEachOther and dontCount appear in
// both directions.
TEST(ZelleChoiceTest, ChoicesFollowTheDirection) {
    using Z = ZelleChoice;
    EXPECT_EQ(zelleChoices(false), (std::vector<Z>{Z::spending, Z::giftSent, Z::payingEachOther, Z::dontCount}));
    EXPECT_EQ(zelleChoices(true), (std::vector<Z>{Z::income, Z::sold, Z::giftReceived, Z::payingMeBack,
                                                  Z::payingEachOther, Z::dontCount}));
}

// ---------------------------------------------------------------------------------------------------------------
// Household phrases and treatment texts

TEST(ZelleHouseholdTest, PhrasesComeFromBankNamesOfFourCharactersOrMore) {
    // Each name is folded before it is measured: outer white space goes, inner runs become one
    // space, and letters turn to upper case, accented ones included. Three spaces therefore fold
    // to nothing and yield no phrase, while "zoë b" has five characters and passes the minimum of
    // four.
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> bankNames;  // one list per person
        std::vector<std::string> expected;
    } kCases[] = {
        {"no people", {}, {}},
        {"two letters", {{"Al"}}, {}},
        {"four letters", {{"Anna"}}, {"ANNA"}},
        {"spaces only", {{"   "}}, {}},
        {"person without bank names", {{}}, {}},
        {"white space folded", {{"  anna \t  lee "}}, {"ANNA LEE"}},
        // Three characters but four bytes: the length is counted in characters.
        {"accented short name", {{"Zoë"}}, {}},
        {"accented long name", {{"zoë b"}}, {"ZOË B"}},
        {"stored order and duplicates kept", {{"Anna", "Al", "Ben Cole"}, {"anna"}}, {"ANNA", "BEN COLE", "ANNA"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixtures::LedgerBuilder b;
        std::uint64_t n = 1;
        // Every person gets a display name long enough to be a phrase. As it appears in no
        // expected list, the rows also prove that phrases are taken from the bank names alone.
        for (const auto& names : c.bankNames) b.add(Fixtures::person(id(n++), "Someone Long Enough", names));
        EXPECT_EQ(ZelleActivity::householdPhrases(b.build()), c.expected);
    }
}

// A letter or digit touching either end of the phrase prevents a match, while a space, punctuation
// or the end of the text does not: "ANNA2" fails and "ANNA*LEE" matches. The bank text is folded
// like the phrases, so lower case and repeated spaces do not matter.
TEST(ZelleHouseholdTest, MatchesWholeWordsOnly) {
    const std::vector<std::string> phrases{"ANNA", "BEN COLE"};
    const struct {
        const char* name;
        const char* text;
        bool expected;
    } kCases[] = {
        {"phrase at a word", "Zelle to Anna Smith", true},
        {"second phrase", "ZELLE FROM  ben   cole 1234", true},
        {"longer word", "ZELLE TO ANNABEL", false},
        {"inside a word", "ZELLE TO JOANNA", false},
        {"followed by a digit", "ZELLE TO ANNA2", false},
        {"followed by punctuation", "ZELLE TO ANNA*LEE", true},
        {"no phrase", "ZELLE TO CARL", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const LedgerTransaction t = filed(1, day(2026, 3, 1), -100, c.text, TransactionKind::transfer);
        EXPECT_EQ(ZelleActivity::matchesHousehold(t, phrases), c.expected);
    }
    // An empty phrase list matches nothing. A household whose bank names are all too short must
    // not have every transfer taken for its own.
    EXPECT_FALSE(ZelleActivity::matchesHousehold(filed(1, day(2026, 3, 1), -100, "ZELLE TO ANNA",
                                                        TransactionKind::transfer),
                                                  {}));
}

// The kind is decisive, then the sign or the category refines it. An expense above zero reads as
// paying back, while zero stays spending. A category id that finds no category is treated like no
// category, so the text falls back to "Spending" or "Income". The household flag changes the text
// for transfers alone.
TEST(ZelleHouseholdTest, TreatmentTextsTellHowAPaymentCounts) {
    const Ledger ledger = household().build();
    using K = TransactionKind;
    const struct {
        const char* name;
        K kind;
        Cents amount;
        std::optional<std::uint64_t> category;
        bool household;
        const char* expected;
    } kCases[] = {
        {"spending with category", K::expense, -1500, kDining, false, "Spending: Dining"},
        {"spending without category", K::expense, -1500, std::nullopt, false, "Spending"},
        {"spending under a category the ledger lost", K::expense, -1500, 99, false, "Spending"},
        {"zero is spending, not paying back", K::expense, 0, kDining, false, "Spending: Dining"},
        {"money in filed as spending", K::expense, 1500, kDining, false, "Paying back: Dining"},
        {"money in without category", K::expense, 1500, std::nullopt, false, "Paying back"},
        {"income", K::income, 5000, kFreelance, false, "Income"},
        {"income without category", K::income, 5000, std::nullopt, false, "Income"},
        {"gift in other letter case", K::income, 5000, kGifts, false, "Gift received"},
        {"gift category missing", K::income, 5000, 99, false, "Income"},
        {"transfer", K::transfer, -5000, std::nullopt, false, "Not counted"},
        {"household transfer", K::transfer, -5000, std::nullopt, true, "Household, not counted"},
        {"needs review, flag ignored", K::unknown, -5000, std::nullopt, true, "Needs review"},
        {"household flag ignored for spending", K::expense, -5000, kDining, true, "Spending: Dining"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The text names a household member in every row, yet the plain transfer row expects "Not
        // counted". The function relies on the flag it is given and does not match phrases itself,
        // so the caller has to work that out first.
        const LedgerTransaction t = filed(1, day(2026, 3, 1), c.amount, "ZELLE TO ANNA LEE", c.kind, c.category);
        EXPECT_EQ(ZelleActivity::treatment(t, ledger, c.household), c.expected);
    }
}

// The same reading decides which payments get a line in the summary, where a Venmo payment to a
// known counterparty is left out of the lines and the totals.
TEST(ZelleHouseholdTest, IsZelleOnlyForTheUnwrappedReading) {
    const struct {
        const char* name;
        const char* text;
        bool expected;
    } kCases[] = {
        {"payment to", "ZELLE PAYMENT TO JOHN SMITH 12345678", true},
        {"lower case from", "Zelle from Ana Ruiz", true},
        {"venmo", "VENMO *JOHN SMITH", false},
        {"card purchase", "CORNER CAFE #12 SEATTLE WA", false},
        // Service detection would name these Zelle by their wording; the bank-text reading does not unwrap them.
        {"zelle wording without to or from", "ZELLE PAYMENT JOHN SMITH", false},
        {"zelle in the middle", "ONLINE ZELLE TRANSFER ANA", false},
        {"empty", "", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZelleActivity::isZelle(c.text), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Filing by treatment

// A starter ledger (default categories) with one account and two open Zelle payments, 100 out and 101 in.
Ledger starterWithPayments() {
    Fixtures::LedgerBuilder b;
    // This replaces the builder's whole ledger, so it has to come before the add() calls; placed
    // after them, it would discard the account and the payments.
    b.ledger = Ledger::starter();
    b.add(Fixtures::account(id(kChecking), "Checking"))
        .add(Fixtures::transaction(id(100), id(kChecking), day(2026, 3, 2), -2500, "ZELLE TO ANA RUIZ"))
        .add(Fixtures::transaction(id(101), id(kChecking), day(2026, 3, 3), 4000, "ZELLE FROM ANA RUIZ"));
    return b.build();
}

// The pointers refer to elements of the ledger passed in, so that ledger must outlive them, and a
// caller should copy what it needs before changing the categories again. The comparison is exact,
// letter case included.
std::vector<const LedgerCategory*> categoriesNamed(const Ledger& ledger, std::string_view name) {
    std::vector<const LedgerCategory*> found;
    for (const LedgerCategory& category : ledger.categories)
        if (category.name == name) found.push_back(&category);
    return found;
}

TEST(ClassifyZelleTest, FilesEachTreatmentWithItsKindAndCategory) {
    const Ledger start = starterWithPayments();
    // Copying a ledger keeps its ids, so ids taken from the starting ledger remain valid in the
    // copy that each row works on.
    const UUID given = start.categoryNamed("Dining")->id;
    const UUID givenIncome = start.categoryNamed("Salary")->id;
    const struct {
        const char* name;
        ZelleChoice choice;
        std::optional<UUID> given;
        TransactionKind kind;
        // The category the payments end up under, by name; empty for none.
        std::string category;
        // True where the starter ledger has no category of the fixed name. "Gifts & Donations" and
        // "Other Income" are among the defaults, while "Gifts received" and "Paying each other"
        // have to be made on first use.
        bool creates;
    } kCases[] = {
        {"spending keeps the given category", ZelleChoice::spending, given, TransactionKind::expense, "Dining",
         false},
        {"spending without a category", ZelleChoice::spending, std::nullopt, TransactionKind::expense, "", false},
        {"income keeps the given category", ZelleChoice::income, givenIncome, TransactionKind::income, "Salary",
         false},
        {"paying me back keeps the given category", ZelleChoice::payingMeBack, given, TransactionKind::expense,
         "Dining", false},
        {"gift sent finds the default, ignores the given", ZelleChoice::giftSent, given, TransactionKind::expense,
         "Gifts & Donations", false},
        {"sold finds the default, ignores the given", ZelleChoice::sold, givenIncome, TransactionKind::income,
         "Other Income", false},
        {"gift received is created", ZelleChoice::giftReceived, givenIncome, TransactionKind::income,
         "Gifts received", true},
        {"paying each other is created", ZelleChoice::payingEachOther, given, TransactionKind::expense,
         "Paying each other", true},
        // A transfer carries no category: the given one is passed on, and the filing drops it.
        {"don't count", ZelleChoice::dontCount, given, TransactionKind::transfer, "", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh copy. A category created by the gift row would otherwise remain
        // for the next one and spoil the size comparison with the starting ledger.
        Ledger ledger = start;
        // After the ids come an optional merchant name, the treatment, the category picked by the
        // user, whether to remember the merchant, and the undo label.
        const LedgerDelta delta =
            ledger.classifyZelle({id(100), id(101)}, std::nullopt, c.choice, c.given, false, "Zelle", Fixtures::now());
        EXPECT_EQ(ledger.categories.size(), start.categories.size() + (c.creates ? 1 : 0));
        // Both payments are filed in every row although one is money out and the other money in,
        // so classifyZelle does not refuse a treatment that goes against the sign. Offering the
        // fitting ones is the job of zelleChoices.
        for (const std::uint64_t n : {100, 101}) {
            const LedgerTransaction* t = ledger.transaction(id(n));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->kind, c.kind);
            EXPECT_EQ(t->review, ReviewState::confirmed);
            // A payment without a category gives a null pointer here, which the next line turns
            // into the empty name used in the table.
            const LedgerCategory* category = ledger.category(t->categoryID);
            EXPECT_EQ(category ? category->name : std::string(), c.category);
            if (category) {
                EXPECT_EQ(category->group, categoryGroup(c.choice));
            }
            EXPECT_TRUE(delta.isChanged(RecordKind::transaction, id(n).text()));
        }
        if (c.creates) {
            // A new category is appended, so the last entry must be the one just made, and the
            // delta has to report it for the change to be complete.
            const LedgerCategory& created = ledger.categories[ledger.categories.size() - 1];
            EXPECT_EQ(created.name, c.category);
            EXPECT_TRUE(delta.isChanged(RecordKind::category, created.id.text()));
        } else {
            // When an existing category is used, the delta must not list any category as changed.
            EXPECT_EQ(delta.changedCount(RecordKind::category), 0u);
        }
        EXPECT_EQ(ledger.undoLabel(), "Zelle");
    }
}

// The slot equals the number of categories already in the same group, counted from zero: with four
// income categories in slots 0 to 3, the new one gets 4.
TEST(ClassifyZelleTest, CreatesAFixedCategoryOnceInTheNextColourSlotOfItsGroup) {
    Ledger ledger = starterWithPayments();
    ledger.classifyZelle({id(101)}, std::nullopt, ZelleChoice::giftReceived, std::nullopt, false, "Gift",
                         Fixtures::now());
    const auto gifts = categoriesNamed(ledger, "Gifts received");
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_EQ(gifts[0]->group, CategoryGroup::income);
    EXPECT_EQ(gifts[0]->colorIndex, 4);  // four income categories came first
    const UUID giftsID = gifts[0]->id;

    // The second filing must find the category made by the first. It reuses the same id, adds no
    // entry and reports no category change.
    const LedgerDelta again = ledger.classifyZelle({id(100)}, std::nullopt, ZelleChoice::giftReceived,
                                                   std::nullopt, false, "Gift", Fixtures::now(1));
    EXPECT_EQ(categoriesNamed(ledger, "Gifts received").size(), 1u);
    EXPECT_EQ(again.changedCount(RecordKind::category), 0u);
    EXPECT_EQ(ledger.transaction(id(100))->categoryID, giftsID);
    EXPECT_EQ(ledger.transaction(id(101))->categoryID, giftsID);

    // The spending side counts only spending categories: 19 defaults, then the new one.
    ledger.classifyZelle({}, std::nullopt, ZelleChoice::payingEachOther, std::nullopt, false, "Each other",
                         Fixtures::now(2));
    const auto eachOther = categoriesNamed(ledger, "Paying each other");
    ASSERT_EQ(eachOther.size(), 1u);
    EXPECT_EQ(eachOther[0]->colorIndex, 19);
}

// The two added categories are traps: each carries the name of a fixed category in other letter
// case, but sits in the opposite group. A lookup by name alone could file income under spending or
// the reverse.
TEST(ClassifyZelleTest, FixedCategoryIsLookedUpByNameWithinItsGroup) {
    Fixtures::LedgerBuilder b;
    b.ledger = starterWithPayments();
    b.add(Fixtures::category(id(50), "paying EACH other", CategoryGroup::income))
        .add(Fixtures::category(id(51), "OTHER INCOME", CategoryGroup::expense));
    const Ledger start = b.build();

    {
        SCOPED_TRACE("a same-named category of the other group is passed over");
        Ledger ledger = start;
        ledger.classifyZelle({id(100)}, std::nullopt, ZelleChoice::payingEachOther, std::nullopt, false, "x",
                             Fixtures::now());
        const LedgerCategory* used = ledger.category(ledger.transaction(id(100))->categoryID);
        ASSERT_NE(used, nullptr);
        // The income category of that name must not be taken, so a new one is made in the expense
        // group.
        EXPECT_NE(used->id, id(50));
        EXPECT_EQ(used->name, "Paying each other");
        EXPECT_EQ(used->group, CategoryGroup::expense);
    }
    {
        SCOPED_TRACE("found without regard to case, first in stored order");
        Ledger ledger = start;
        // The trap is even passed as the given category, and it still loses to the default income
        // category; the unchanged count shows that nothing was created.
        ledger.classifyZelle({id(101)}, std::nullopt, ZelleChoice::sold, id(51), false, "x", Fixtures::now());
        EXPECT_EQ(ledger.transaction(id(101))->categoryID, start.categoryNamed("Other Income")->id);
        EXPECT_EQ(ledger.categories.size(), start.categories.size());
    }
}

// The category is settled before and apart from the payments, so an empty selection is not a
// no-op: the delta holds one category and no transaction, and the open payments stay unknown.
TEST(ClassifyZelleTest, EmptySelectionStillCreatesTheCategory) {
    Ledger ledger = starterWithPayments();
    const LedgerDelta delta =
        ledger.classifyZelle({}, std::nullopt, ZelleChoice::giftReceived, std::nullopt, false, "x", Fixtures::now());
    ASSERT_EQ(categoriesNamed(ledger, "Gifts received").size(), 1u);
    EXPECT_EQ(delta.changedCount(RecordKind::category), 1u);
    EXPECT_EQ(delta.changedCount(RecordKind::transaction), 0u);
    EXPECT_EQ(ledger.transaction(id(101))->kind, TransactionKind::unknown);
}

// Covers the two arguments that the other filings leave unset: the merchant name, which must lead
// to a merchant linked to the payment, and the remember flag, which must leave that merchant with
// at least one key.
TEST(ClassifyZelleTest, MerchantNameAndRememberGoThroughToTheFiling) {
    Ledger ledger = starterWithPayments();
    ledger.classifyZelle({id(100)}, std::string("Ana Ruiz"), ZelleChoice::giftSent, std::nullopt, true, "x",
                         Fixtures::now());
    const Merchant* ana = ledger.merchantNamed("Ana Ruiz");
    ASSERT_NE(ana, nullptr);
    EXPECT_EQ(ledger.transaction(id(100))->merchantID, ana->id);
    EXPECT_FALSE(ana->keys.empty());  // remembered
}

// Undo restores transactions but leaves the category in place. Filing the same way afterwards
// would find it by name instead of making a second one.
TEST(ClassifyZelleTest, UndoTakesBackTheFilingAndKeepsTheCreatedCategory) {
    const Ledger start = starterWithPayments();
    Ledger ledger = start;
    ledger.classifyZelle({id(100), id(101)}, std::nullopt, ZelleChoice::payingEachOther, std::nullopt, false,
                         "Paying each other", Fixtures::now());
    ASSERT_EQ(ledger.changes.size(), 1u);  // one step for the whole call
    EXPECT_EQ(ledger.undoLabel(), "Paying each other");

    const std::optional<LedgerDelta> undone = ledger.undoLastChange();
    ASSERT_TRUE(undone.has_value());
    EXPECT_EQ(ledger.changes.size(), 0u);
    for (const std::uint64_t n : {100, 101}) {
        SCOPED_TRACE(n);
        // Compares whole records, so every field that the filing touched must return to its old
        // value, not just kind and category.
        EXPECT_EQ(*ledger.transaction(id(n)), *start.transaction(id(n)));
        EXPECT_TRUE(undone->isChanged(RecordKind::transaction, id(n).text()));
    }
    EXPECT_EQ(categoriesNamed(ledger, "Paying each other").size(), 1u);
    // The undo delta must not announce a deletion for a category that the ledger still holds, or
    // anyone applying the delta would drift from the ledger.
    EXPECT_FALSE(undone->isDeleted(RecordKind::category, categoriesNamed(ledger, "Paying each other")[0]->id.text()));
}

// ---------------------------------------------------------------------------------------------------------------
// Activity summary

ZelleLine lineNamed(const ZelleSummary& summary, std::string_view name) {
    for (const ZelleLine& line : summary.lines)
        if (line.name == name) return line;
    ADD_FAILURE() << "no line named " << name;
    return {};
}

TEST(ZelleSummaryTest, CountsOnlyPostedActivePaymentsInTheSpanAndScope) {
    using K = TransactionKind;
    // Each amount is double the one before, so a wrong total tells which payments slipped in. The
    // right sum is 1000 + 2000 = 3000; a result of 7000 would mean that the 4000 payment from
    // February 28 was counted too.
    Fixtures::LedgerBuilder b = household();
    b.add(filed(200, day(2026, 3, 1), -1000, "ZELLE TO CARL DIAZ", K::expense))      // first day: counted
        .add(filed(201, day(2026, 3, 31), -2000, "ZELLE TO CARL DIAZ", K::expense))  // last day: counted
        .add(filed(202, day(2026, 2, 28), -4000, "ZELLE TO CARL DIAZ", K::expense))  // a day early
        .add(filed(203, day(2026, 4, 1), -8000, "ZELLE TO CARL DIAZ", K::expense));  // a day late
    // This payment and the next two are inside the span, account and currency, and each breaks a
    // single condition: not posted yet, voided, or replaced by another transaction.
    LedgerTransaction pending = filed(204, day(2026, 3, 10), -16000, "ZELLE TO CARL DIAZ", K::expense);
    pending.status = TransactionStatus::pending;
    LedgerTransaction voided = filed(205, day(2026, 3, 10), -32000, "ZELLE TO CARL DIAZ", K::expense);
    voided.voided = true;
    LedgerTransaction superseded = filed(206, day(2026, 3, 10), -64000, "ZELLE TO CARL DIAZ", K::expense);
    superseded.supersededBy = id(200);
    b.add(pending).add(voided).add(superseded);
    LedgerTransaction euro = filed(207, day(2026, 3, 10), -128000, "ZELLE TO CARL DIAZ", K::expense, std::nullopt,
                                   kEuroAccount);
    euro.currency = "EUR";
    b.add(euro);
    b.add(filed(208, day(2026, 3, 10), -256000, "ZELLE TO CARL DIAZ", K::expense, std::nullopt, kSavings));
    // Held in euros on a dollar account: never added to dollars.
    b.add(Fixtures::transaction(id(209), id(kChecking), day(2026, 3, 10), -512000, "ZELLE TO CARL DIAZ", "EUR"));
    const Ledger ledger = b.build();

    const ZelleSummary summary = ZelleActivity::build(ledger, wholeHousehold(kMarch, {id(kChecking)}));
    ASSERT_EQ(summary.lines.size(), 1u);
    EXPECT_EQ(summary.lines[0].transactionIDs, (std::vector<UUID>{id(200), id(201)}));
    // Amounts sent are negative in the ledger but are summed as positive figures, with the
    // direction told by the field.
    EXPECT_EQ(summary.lines[0].sent, 3000);
    EXPECT_EQ(summary.lines[0].count, 2);
    EXPECT_EQ(summary.sent, 3000);
    EXPECT_EQ(summary.received, 0);
    EXPECT_EQ(summary.transactionIDs, (std::vector<UUID>{id(200), id(201)}));

    // The other accounts once the account scope is lifted: savings joins, the euro account never does.
    const ZelleSummary all = ZelleActivity::build(ledger, wholeHousehold());
    EXPECT_EQ(all.sent, 3000 + 256000);

    const ZelleSummary empty = ZelleActivity::build(ledger, wholeHousehold(DateSpan(day(2027, 1, 1), day(2027, 1, 31))));
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_EQ(empty.net(), 0);
    EXPECT_TRUE(empty.transactionIDs.empty());
    EXPECT_TRUE(empty.household.isEmpty());
}

TEST(ZelleSummaryTest, TotalsPerCounterparty) {
    using K = TransactionKind;
    // The first counterparty's figures are sent 4000 + 1000 = 5000, received 2500 + 0 = 2500, and
    // a count of 4, because a zero payment still counts. The payment with a trailing number joins
    // the same line, so that number is not part of the key.
    Fixtures::LedgerBuilder b = household();
    // Dana: money both ways, two treatments, one of them twice, and a zero.
    b.add(filed(300, day(2026, 3, 5), -4000, "ZELLE TO DANA PARK", K::expense, kDining))
        .add(filed(301, day(2026, 3, 6), 2500, "ZELLE FROM DANA PARK", K::income, kFreelance))
        .add(filed(302, day(2026, 3, 7), -1000, "ZELLE PAYMENT TO DANA PARK 998877", K::expense, kDining))
        .add(filed(303, day(2026, 3, 8), 0, "ZELLE FROM DANA PARK", K::income, kFreelance));
    // Eli: received only, a gift.
    b.add(filed(304, day(2026, 3, 5), 5000, "ZELLE FROM ELI STONE", K::income, kGifts));
    // Two payments filed under one merchant, one under another merchant of the same name.
    LedgerTransaction cafeA = filed(305, day(2026, 3, 9), -300, "ZELLE TO CORNER CAFE LLC", K::expense, kDining);
    cafeA.merchantID = id(kCafe);
    LedgerTransaction cafeB = filed(306, day(2026, 3, 10), -300, "ZELLE TO CAFE OWNER", K::expense, kDining);
    cafeB.merchantID = id(kCafe);
    LedgerTransaction twin = filed(307, day(2026, 3, 11), -200, "ZELLE TO CORNER CAFE", K::expense, kDining);
    twin.merchantID = id(kCafeTwin);
    // A merchant the ledger no longer holds: keyed by the bank text.
    LedgerTransaction lost = filed(308, day(2026, 3, 12), -700, "ZELLE TO FRANK OWENS", K::unknown);
    lost.merchantID = id(98);
    b.add(cafeA).add(cafeB).add(twin).add(lost);
    // Not Zelle at all.
    b.add(filed(309, day(2026, 3, 12), -999, "VENMO *DANA PARK", K::expense, kDining));
    const ZelleSummary summary = ZelleActivity::build(b.build(), wholeHousehold());

    ASSERT_EQ(summary.lines.size(), 5u);
    const ZelleLine dana = lineNamed(summary, "Dana Park");
    // Without a merchant in the ledger, the line id is "key:" followed by the upper-case
    // counterparty read from the bank text. With one, it is the merchant's own id, which keeps
    // merchants of the same name apart.
    EXPECT_EQ(dana.id, "key:DANA PARK");
    EXPECT_EQ(dana.sent, 5000);
    EXPECT_EQ(dana.received, 2500);
    EXPECT_EQ(dana.count, 4);
    // Each treatment text appears once, in text order and not in payment order: the earliest
    // payment, 300, is spending, yet "Income" comes first.
    EXPECT_EQ(dana.howCounted, (std::vector<std::string>{"Income", "Spending: Dining"}));
    EXPECT_EQ(dana.transactionIDs, (std::vector<UUID>{id(300), id(301), id(302), id(303)}));

    EXPECT_EQ(lineNamed(summary, "Eli Stone").howCounted, std::vector<std::string>{"Gift received"});

    const ZelleLine frank = lineNamed(summary, "Frank Owens");
    EXPECT_EQ(frank.id, "key:FRANK OWENS");
    EXPECT_EQ(frank.howCounted, std::vector<std::string>{"Needs review"});

    // Searched by hand because lineNamed would return just the first of the two lines.
    std::vector<const ZelleLine*> cafes;
    for (const ZelleLine& line : summary.lines)
        if (line.name == "Corner Cafe") cafes.push_back(&line);
    ASSERT_EQ(cafes.size(), 2u);
    EXPECT_EQ(cafes[0]->id, id(kCafe).text());  // 600 before 200
    EXPECT_EQ(cafes[0]->count, 2);
    EXPECT_EQ(cafes[1]->id, id(kCafeTwin).text());

    // The unreviewed 700 is part of the total, as the sums follow the money and not the treatment.
    // Sent is 6500 and received 7500, so the net, received minus sent, is 1000.
    EXPECT_EQ(summary.sent, 5000 + 600 + 200 + 700);
    EXPECT_EQ(summary.received, 2500 + 5000);
    EXPECT_EQ(summary.net(), 7500 - 6500);
    EXPECT_EQ(summary.transactionIDs.size(), 9u);
    EXPECT_EQ(std::find(summary.transactionIDs.begin(), summary.transactionIDs.end(), id(309)),
              summary.transactionIDs.end());
}

// Lines are ranked by sent plus received, largest first. The counterparty with 2000 in and 4000
// out ranks at 6000, above the 5000 one, though the net is just -2000. The two lines at 1000 are
// added in reverse name order, so the expected order cannot come from insertion.
TEST(ZelleSummaryTest, LinesByTotalThenName) {
    using K = TransactionKind;
    Fixtures::LedgerBuilder b = household();
    b.add(filed(400, day(2026, 3, 2), 5000, "ZELLE FROM AARON A", K::income))       // 5000
        .add(filed(401, day(2026, 3, 2), 2000, "ZELLE FROM BELLA B", K::income))     // 2000 + 4000
        .add(filed(402, day(2026, 3, 3), -4000, "ZELLE TO BELLA B", K::expense))
        .add(filed(403, day(2026, 3, 4), -1000, "ZELLE TO ZOE Z", K::expense))       // ties at 1000, by name
        .add(filed(404, day(2026, 3, 4), 1000, "ZELLE FROM CARA C", K::income));
    const ZelleSummary summary = ZelleActivity::build(b.build(), wholeHousehold());
    std::vector<std::string> names;
    for (const ZelleLine& line : summary.lines) names.push_back(line.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bella B", "Aaron A", "Cara C", "Zoe Z"}));
    EXPECT_EQ(summary.net(), (5000 + 2000 + 1000) - (4000 + 1000));
}

TEST(ZelleSummaryTest, OrdersIdsByDateThenIdText) {
    using K = TransactionKind;
    Fixtures::LedgerBuilder b = household();
    // Added out of order on purpose. The date goes first, so 0x500 comes last despite the lowest
    // id; on the shared date 0x501 comes before 0x502 although it was added later.
    b.add(filed(0x502, day(2026, 3, 9), -100, "ZELLE TO GIL H", K::expense))
        .add(filed(0x501, day(2026, 3, 9), -100, "ZELLE TO GIL H", K::expense))
        .add(filed(0x503, day(2026, 3, 1), -100, "ZELLE TO GIL H", K::expense))
        .add(filed(0x500, day(2026, 3, 20), -100, "ZELLE TO GIL H", K::expense));
    const ZelleSummary summary = ZelleActivity::build(b.build(), wholeHousehold());
    const std::vector<UUID> expected{id(0x503), id(0x501), id(0x502), id(0x500)};
    EXPECT_EQ(summary.transactionIDs, expected);
    ASSERT_EQ(summary.lines.size(), 1u);
    EXPECT_EQ(summary.lines[0].transactionIDs, expected);
}

// Household money is gathered separately from the lines: a transfer needs to name a member but
// need not be Zelle, whereas a line needs Zelle but takes any kind. A payment can therefore be in
// both, as 600 is, or in one of them, as 601 and 603 are.
TEST(ZelleSummaryTest, HouseholdMoneyIsTransfersNamingAMember) {
    using K = TransactionKind;
    Fixtures::LedgerBuilder b = household();
    // A Zelle transfer to Anna: household money, in her line as such, and in the totals.
    b.add(filed(600, day(2026, 3, 2), -3000, "ZELLE TO ANNA LEE", K::transfer))
        // A Venmo transfer from Anna: household money, no line.
        .add(filed(601, day(2026, 3, 3), 1200, "VENMO CASHOUT ANNA LEE", K::transfer))
        // A plain bank transfer naming her: household money, no line.
        .add(filed(602, day(2026, 3, 4), 0, "ONLINE TRANSFER FROM ANNA LEE", K::transfer))
        // A Zelle payment to Anna filed as spending: not household money.
        .add(filed(603, day(2026, 3, 5), -800, "ZELLE TO ANNA LEE", K::expense, kDining))
        // A transfer to someone else, and one naming Ben, whose bank name is too short to be a phrase.
        .add(filed(604, day(2026, 3, 6), -500, "ZELLE TO CARL DIAZ", K::transfer))
        .add(filed(605, day(2026, 3, 7), -500, "ZELLE TO BEN", K::transfer));
    const ZelleSummary summary = ZelleActivity::build(b.build(), wholeHousehold());

    EXPECT_EQ(summary.household.sent, 3000);
    EXPECT_EQ(summary.household.received, 1200);
    EXPECT_EQ(summary.household.sentIDs, std::vector<UUID>{id(600)});
    // The zero transfer 602 is listed on the received side; zero never counts as sent.
    EXPECT_EQ(summary.household.receivedIDs, (std::vector<UUID>{id(601), id(602)}));
    EXPECT_FALSE(summary.household.isEmpty());

    const ZelleLine anna = lineNamed(summary, "Anna Lee");
    EXPECT_EQ(anna.howCounted, (std::vector<std::string>{"Household, not counted", "Spending: Dining"}));
    EXPECT_EQ(anna.sent, 3800);
    EXPECT_EQ(lineNamed(summary, "Carl Diaz").howCounted, std::vector<std::string>{"Not counted"});
    EXPECT_EQ(lineNamed(summary, "Ben").howCounted, std::vector<std::string>{"Not counted"});
    // The Zelle transfer to a member stays in these totals, 3000 + 800 + 500 + 500 = 4800. The
    // 1200 received through Venmo does not enter them, which is why the net is -4800 and not
    // -3600.
    EXPECT_EQ(summary.sent, 3800 + 500 + 500);
    EXPECT_EQ(summary.net(), -4800);
    EXPECT_EQ(summary.lines.size(), 3u);
}

// isEmpty() has to go by the payments recorded and not by the sums, or a household transfer of
// zero would vanish from the report.
TEST(ZelleSummaryTest, AZeroHouseholdTransferMakesItNonEmpty) {
    Fixtures::LedgerBuilder b = household();
    b.add(filed(700, day(2026, 3, 2), 0, "ZELLE FROM ANNA LEE", TransactionKind::transfer));
    const ZelleSummary summary = ZelleActivity::build(b.build(), wholeHousehold());
    EXPECT_FALSE(summary.household.isEmpty());
    EXPECT_EQ(summary.household.received, 0);
    ASSERT_EQ(summary.lines.size(), 1u);
    EXPECT_EQ(summary.lines[0].count, 1);
    EXPECT_EQ(summary.lines[0].received, 0);
}

// Both payments sit in the joint account, so ownership cannot tell them apart; under
// PeopleMode::assigned the person set on the payment decides.
TEST(ZelleSummaryTest, FollowsThePeopleScope) {
    Fixtures::LedgerBuilder b = household();
    LedgerTransaction annas = filed(800, day(2026, 3, 2), -1000, "ZELLE TO CARL DIAZ", TransactionKind::expense);
    annas.spendingAssignment = SpendingAssignment::person(id(kAnna));
    LedgerTransaction bens = filed(801, day(2026, 3, 2), -2000, "ZELLE TO CARL DIAZ", TransactionKind::expense);
    bens.spendingAssignment = SpendingAssignment::person(id(kBen));
    b.add(annas).add(bens);
    const ReportFilter annaOnly(kMarch, {id(kAnna)}, {}, "USD", std::nullopt, false, false, PeopleMode::assigned);
    const ZelleSummary summary = ZelleActivity::build(b.build(), annaOnly);
    EXPECT_EQ(summary.transactionIDs, std::vector<UUID>{id(800)});
    EXPECT_EQ(summary.sent, 1000);
}

TEST(ZelleSummaryTest, SumsClampInsteadOfWrapping) {
    Fixtures::LedgerBuilder b = household();
    // Ten below the limit, so one payment fits but the sum of two does not. Unchecked signed
    // addition would overflow, which is undefined behaviour in C++.
    const Cents huge = std::numeric_limits<Cents>::max() - 10;
    b.add(filed(900, day(2026, 3, 2), huge, "ZELLE FROM HUGO I", TransactionKind::income))
        .add(filed(901, day(2026, 3, 3), huge, "ZELLE FROM HUGO I", TransactionKind::income))
        .add(filed(902, day(2026, 3, 4), std::numeric_limits<Cents>::min(), "ZELLE TO HUGO I",
                   TransactionKind::expense));
    const ZelleSummary summary = ZelleActivity::build(b.build(), wholeHousehold());
    ASSERT_EQ(summary.lines.size(), 1u);
    EXPECT_EQ(summary.lines[0].received, std::numeric_limits<Cents>::max());
    // The smallest Cents value has no positive counterpart, since its magnitude is one more than
    // the maximum. Turning it into an amount sent must clamp to the maximum, and the net of two
    // clamped sides is then zero.
    EXPECT_EQ(summary.lines[0].sent, std::numeric_limits<Cents>::max());
    EXPECT_EQ(summary.net(), 0);
}

}  // namespace
}  // namespace mossbridge
