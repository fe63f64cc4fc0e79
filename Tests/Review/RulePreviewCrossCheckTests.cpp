// The rule preview and the Review groups take shortcuts (a filing matcher
// that leaves out the rules above the draft, a key-only read of the shared
// reading cache). These tests compare them with the plain computation on
// random ledgers with every kind of rule, restriction and outcome.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "LedgerFixtures.h"
#include "Matching/BuiltInKnowledge.h"
#include "Matching/Matcher.h"
#include "Matching/MerchantText.h"
#include "Review/ReviewAndRules.h"
#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

const UUID kChecking = id(10);
const UUID kCard = id(11);
const UUID kDining = id(20);
const UUID kGroceries = id(21);
const UUID kSalary = id(22);
const UUID kCafe = id(30);
const UUID kMarket = id(31);

// Several entries are parts of the names and texts randomLedger gives its merchants, person and
// model filing, such as CORNER and CAFE, ALEX or SHELL. Random descriptions therefore hit those as
// well as the rules, whose patterns are drawn from this same list.
const std::vector<std::string> kWords = {"CORNER", "CAFE", "MARKET", "FRESH", "SHELL", "ACH", "DEBIT", "POS",
                                         "SQ",     "#12",  "ROMA",   "ALEX",  "SAM",   "PAYROLL", "ID:", "TX"};

// Joins one to four words, repeats allowed, and lowercases about a third of the results so that
// matching is also tried on text in another case.
std::string randomText(std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
    std::uniform_int_distribution<int> length(1, 4);
    std::string text;
    const int words = length(random);
    for (int i = 0; i < words; ++i) {
        if (i > 0) text += ' ';
        text += kWords[word(random)];
    }
    if (random() % 3 == 0) text = TextUtil::lowercased(text);
    return text;
}

// The number n sets the id, the time and the name, so rules with different n never collide.
// Everything else is drawn from the generator, and adding or moving a draw changes all the data
// that follows for a given seed.
Rule randomRule(std::mt19937& random, std::uint64_t n) {
    Rule rule = Fixtures::rule(id(n), Fixtures::now(static_cast<double>(n)));
    rule.name = "Rule " + std::to_string(n);
    // The cast covers the values 0 to 3 only; an enumerator added after those would not be drawn
    // until the 4 is raised. The direction below has the same limit with 3.
    rule.match = static_cast<TextMatch>(random() % 4);
    rule.pattern = kWords[random() % kWords.size()];
    // Turns the word into a regular expression from its first three characters: CORNER becomes
    // \bCOR.*(E|#). A two-letter word such as SQ is used whole, because substr stops at the end of
    // the string.
    if (rule.match == TextMatch::regex) rule.pattern = "\\b" + rule.pattern.substr(0, 3) + ".*(E|#)";
    if (random() % 4 == 0) rule.accountIDs = {random() % 2 ? kChecking : kCard};
    rule.direction = static_cast<AmountDirection>(random() % 3);
    // Both limits can be set on one rule. The minimum lies below the maximum, so the range is
    // never empty.
    if (random() % 4 == 0) rule.minimumAmount = 1000;
    if (random() % 5 == 0) rule.maximumAmount = 5000;
    switch (random() % 5) {
    case 0: rule.categoryID = kDining; break;
    case 1: rule.categoryID = kGroceries; break;
    case 2: rule.kind = TransactionKind::transfer; break;
    case 3: rule.categoryID = id(99); break;  // a category the ledger does not have
    default: break;
    }
    if (random() % 3 == 0) rule.merchantName = random() % 2 ? "Corner Cafe" : "Roma";
    // A rule that drew neither a category, a kind nor a merchant name would do nothing, so it is
    // given a kind. This must come after all the outcome draws.
    if (!rule.hasOutcome()) rule.kind = TransactionKind::expense;
    rule.isEnabled = random() % 6 != 0;
    return rule;
}

// Returns the ledger and appends six drafts to the vector passed in, which the caller supplies
// empty. The same seed gives the same data within one build, though the standard distributions may
// produce other values with another library.
Ledger randomLedger(std::uint32_t seed, std::vector<Rule>& drafts) {
    std::mt19937 random(seed);
    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::account(kChecking, "Checking"))
        .add(Fixtures::account(kCard, "Card", AccountType::creditCard))
        .add(Fixtures::category(kDining, "Dining"))
        .add(Fixtures::category(kGroceries, "Groceries"))
        .add(Fixtures::category(kSalary, "Salary", CategoryGroup::income))
        .add(Fixtures::merchant(kCafe, "Corner Cafe", {"CORNER CAFE"}, kDining))
        .add(Fixtures::merchant(kMarket, "Fresh Market", {"FRESH MARKET"}))
        .add(Fixtures::person(id(1), "Alex", {"ALEX"}))
        .add(Fixtures::aiFiling("SHELL", TransactionKind::expense, kGroceries));
    // Saved rules take ids 40 to 51 and drafts start at 60, so the two ranges stay apart. The id
    // 45 assigned to the last draft falls inside the saved range.
    for (std::uint64_t n = 0; n < 12; ++n) builder.add(randomRule(random, 40 + n));
    for (std::uint64_t n = 0; n < 6; ++n) drafts.push_back(randomRule(random, 60 + n));
    // A draft standing in for a saved rule keeps that rule's id.
    drafts.back().id = id(45);

    std::uniform_int_distribution<int> dayOfMonth(1, 28);
    // The range reaches past the rule limits of 1000 and 5000 in both directions, so amounts fall
    // below, between and above them.
    std::uniform_int_distribution<Cents> amount(-8000, 8000);
    for (std::uint64_t n = 0; n < 300; ++n) {
        LedgerTransaction t = Fixtures::transaction(id(1000 + n), random() % 2 ? kChecking : kCard,
                                                    day(2025, 1 + static_cast<int>(random() % 3), dayOfMonth(random)),
                                                    amount(random), randomText(random));
        // Three of the five outcomes file the transaction in advance, so a rule's result can agree
        // with what is already there. The rest keep what the fixture set.
        switch (random() % 5) {
        case 0: t.kind = TransactionKind::expense; t.categoryID = kDining; t.merchantID = kCafe; break;
        case 1: t.kind = TransactionKind::expense; t.categoryID = kGroceries; break;
        case 2: t.kind = TransactionKind::transfer; break;
        default: break;
        }
        if (random() % 4 == 0) {
            t.review = ReviewState::confirmed;
            t.method = MatchMethod::manual;
        }
        if (random() % 5 == 0) t.bankMerchant = randomText(random);
        builder.add(t);
    }
    return builder.build();
}

// Kind and category count as changed on any difference, including a category being cleared. A
// merchant counts only when the result names one, so a result without a merchant is no change,
// while a proposed new merchant always is.
bool changes(const MatchResult& result, const LedgerTransaction& t) {
    if (result.kind != t.kind || result.categoryID != t.categoryID) return true;
    if (result.merchantID && result.merchantID != t.merchantID) return true;
    return result.newMerchantName.has_value();
}

// The preview asked the long way: one matcher per rule above, and the whole
// ledger's order of rules with the draft at its place for the filing.
RulePreview plainPreview(const Rule& rule, const Ledger& ledger, std::size_t position) {
    Rule draft = rule;
    // A draft that is switched off is previewed as if it were on.
    draft.isEnabled = true;
    const MerchantDirectory& directory = MerchantDirectory::shared();
    const std::vector<Merchant> merchants = ledger.merchants.values();
    const std::vector<LedgerCategory> categories = ledger.categories.values();
    const std::vector<Account> accounts = ledger.accounts.values();
    const std::vector<Person> people = ledger.people.values();
    const std::set<std::string> disabled(ledger.settings->disabledBuiltInRules.begin(),
                                         ledger.settings->disabledBuiltInRules.end());

    std::vector<Rule> others = ledger.orderedRules();
    // Removing the saved rule with the draft's id keeps the old version from shadowing its own
    // replacement. It also shortens the list, so the place is limited afterwards: position 12
    // among 11 remaining rules becomes 11.
    std::erase_if(others, [&](const Rule& other) { return other.id == draft.id; });
    const std::size_t place = std::min(position, others.size());
    std::vector<Rule> saved = others;
    saved.insert(saved.begin() + static_cast<std::ptrdiff_t>(place), draft);

    // This matcher answers only whether the draft itself matches, while the full one below decides
    // the filing. Only the full one is given the model's filings.
    const Matcher alone({draft}, merchants, categories, accounts, people, disabled, {}, directory);
    const Matcher full(saved, merchants, categories, accounts, people, disabled, ledger.aiFilings.values(),
                       directory);

    std::vector<const LedgerTransaction*> sorted;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.isActive()) sorted.push_back(&t);
    }
    // The id breaks ties on a date, giving one fixed order. The id lists in the preview are
    // compared in order, so this sort is part of the expected result.
    std::sort(sorted.begin(), sorted.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        return a->date != b->date ? a->date < b->date : a->id < b->id;
    });

    RulePreview preview;
    std::map<std::string, std::int64_t, TextUtil::Less> caught;
    for (const LedgerTransaction* t : sorted) {
        const std::string normalized = MerchantText::normalize(t->rawDescription);
        if (!alone.firstMatchingRule(*t, normalized)) continue;
        preview.matchingIDs.push_back(t->id);
        // A confirmed transaction is listed as matching and confirmed, then skipped. It never adds
        // to a shadow count or to the changing ids, even if a rule above would catch it.
        if (t->review == ReviewState::confirmed) {
            preview.confirmedIDs.push_back(t->id);
            continue;
        }
        const Rule* catcher = nullptr;
        // Stops at the first rule above the draft that matches, so each transaction is counted
        // against one rule at most. The name is read from the list rather than through catcher,
        // which serves only as a yes or no because its matcher lives for a single pass.
        for (std::size_t i = 0; i < place && !catcher; ++i) {
            const Matcher one({others[i]}, {}, categories, accounts, {}, {}, {}, directory);
            catcher = one.firstMatchingRule(*t, normalized);
            if (catcher) ++caught[others[i].name];
        }
        if (catcher) continue;
        // Reached only when no rule above caught the transaction. The draft matching is not
        // enough: a filing equal to the current one leaves the id out of the list.
        if (changes(full.match(*t), *t)) preview.changingIDs.push_back(t->id);
    }
    for (const auto& entry : caught) preview.shadowedBy.push_back(RuleShadow{entry.first, entry.second});
    return preview;
}

TEST(RulePreviewCrossCheck, MatchesThePlainComputationAtEveryPlace) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::vector<Rule> drafts;
        const Ledger ledger = randomLedger(seed, drafts);
        const std::size_t ruleCount = ledger.rules.size();
        for (const Rule& draft : drafts) {
            // With twelve saved rules the places tried are 0, 3, 6, 9 and 12, from the top to the
            // very end. For the draft that replaces a saved rule, 12 is one past the end and tests
            // the limit on the place.
            for (std::size_t position = 0; position <= ruleCount + 1; position += 3) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", draft " + draft.name + " \"" + draft.pattern +
                             "\", place " + std::to_string(position));
                EXPECT_EQ(RulePreview::compute(draft, ledger, position), plainPreview(draft, ledger, position));
            }
        }
    }
}

TEST(ReviewGroupsCrossCheck, KeyOnlyReadAgreesWithTheFullReading) {
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        // The trailing number runs from 0 to 16 and repeats, so keys are read from texts with
        // changing digits at the end.
        const std::string text = randomText(random) + " " + std::to_string(i % 17);
        SCOPED_TRACE(text);
        EXPECT_EQ(MerchantText::readKey(text), MerchantText(text).key);
        // Cached now: a second read takes the other path.
        EXPECT_EQ(MerchantText::readKey(text), MerchantText(text).key);
    }
    // Longer than the cache keeps.
    const std::string outsized = "CORNER CAFE " + std::string(2000, 'X');
    // The text is 2012 characters long, so the key has to agree even when no stored reading can
    // supply it.
    EXPECT_EQ(MerchantText::readKey(outsized), MerchantText(outsized).key);
}

}  // namespace
}  // namespace mossbridge
