/*
 * Checks what RulePreview::compute says a draft rule would do to a ledger: which transactions it
 * matches, which of those are confirmed, which would change, and which rules above it take matches
 * first. household() builds a small ledger whose rows differ in text, filing and state, and takes
 * the other rules in matching order. The tests vary either those rules and the draft's position,
 * or the draft itself. The expected ids rest on the rows set in household(), so a row changed
 * there shifts results in several tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LedgerFixtures.h"
#include "Review/ReviewAndRules.h"

namespace mossbridge {
namespace {

using Fixtures::day;
using Fixtures::id;

const UUID kChecking = id(10);
const UUID kDining = id(20);
const UUID kGroceries = id(21);
const UUID kCornerCafe = id(30);

std::vector<UUID> ids(std::initializer_list<std::uint64_t> numbers) {
    std::vector<UUID> out;
    for (std::uint64_t n : numbers) out.push_back(id(n));
    return out;
}

Rule userRule(std::uint64_t n, std::string name, std::string pattern, std::optional<UUID> categoryID,
              std::optional<TransactionKind> kind = std::nullopt) {
    // One number gives both the id and the time passed to the fixture. The edited-rule test reuses
    // 40 to make a saved copy of the draft.
    Rule rule = Fixtures::rule(id(n), Fixtures::now(static_cast<double>(n)), categoryID);
    rule.name = std::move(name);
    rule.pattern = std::move(pattern);
    rule.kind = kind;
    return rule;
}

Rule draft() { return userRule(40, "Cafes", "CAFE", kDining); }

LedgerTransaction filed(std::uint64_t n, int dayOfMonth, std::string text, TransactionKind kind,
                        std::optional<UUID> categoryID, std::optional<UUID> merchantID,
                        ReviewState review = ReviewState::automatic) {
    LedgerTransaction t = Fixtures::transaction(id(n), kChecking, day(2025, 1, dayOfMonth), -450, std::move(text));
    t.kind = kind;
    t.categoryID = categoryID;
    t.merchantID = merchantID;
    t.review = review;
    // Unresolved rows get MatchMethod::userRule too; only a confirmed row is marked as filed by
    // hand.
    t.method = review == ReviewState::confirmed ? MatchMethod::manual : MatchMethod::userRule;
    return t;
}

// Five active transactions hold "CAFE": 101 filed as the draft would file it; 102 unfiled; 103 confirmed by
// hand under Groceries; 106 under Dining but without its learned merchant; 107 under Dining with no merchant
// to learn. 104 never matches; 105 is removed and 108 superseded.
Ledger household(const std::vector<Rule>& otherRules) {
    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::account(kChecking, "Checking"))
        .add(Fixtures::category(kDining, "Dining"))
        .add(Fixtures::category(kGroceries, "Groceries"))
        .add(Fixtures::merchant(kCornerCafe, "Corner Cafe", {"CORNER CAFE"}, kDining))
        .add(filed(101, 1, "CORNER CAFE #12", TransactionKind::expense, kDining, kCornerCafe))
        .add(filed(102, 2, "BLUE CAFE 22", TransactionKind::unknown, std::nullopt, std::nullopt,
                   ReviewState::unresolved))
        .add(filed(103, 3, "CORNER CAFE #15", TransactionKind::expense, kGroceries, kCornerCafe,
                   ReviewState::confirmed))
        .add(filed(104, 4, "FRESH MARKET 0042", TransactionKind::unknown, std::nullopt, std::nullopt,
                   ReviewState::unresolved))
        .add(filed(106, 6, "CORNER CAFE #9", TransactionKind::expense, kDining, std::nullopt))
        .add(filed(107, 7, "BLUE CAFE 22", TransactionKind::expense, kDining, std::nullopt));
    LedgerTransaction removed = filed(105, 5, "CAFE LUNA", TransactionKind::unknown, std::nullopt, std::nullopt,
                                      ReviewState::unresolved);
    removed.voided = true;
    LedgerTransaction superseded = filed(108, 8, "CAFE LUNA", TransactionKind::unknown, std::nullopt, std::nullopt,
                                         ReviewState::unresolved);
    superseded.supersededBy = id(109);
    builder.add(removed).add(superseded);

    std::vector<UUID> order;
    for (const Rule& rule : otherRules) {
        builder.add(rule);
        order.push_back(rule.id);
    }
    // Writes the order down explicitly, so a position in a test counts into otherRules: position 1
    // puts the draft just below otherRules[0], as long as the draft's own id is not among them.
    builder.ledger.settings.update([&](LedgerSettings& settings) { settings.ruleOrder = order; });
    return builder.build();
}

// --- The four lists, with rules above the draft ---

TEST(RulePreviewCounts, MatchesChangesConfirmationsAndRulesAbove) {
    const Rule blue = userRule(41, "Blue", "BLUE CAFE", kGroceries);
    // Hits 101, 103 and 106 yet counts 2, because confirmed 103 is left out.
    const Rule corner = userRule(42, "Corner", "CORNER", kGroceries);
    // Shares Blue's name under its own id, and hits only 106. Its outcome is a kind alone, which
    // is enough to catch a match.
    const Rule alsoBlue = userRule(43, "Blue", "CORNER CAFE #9", std::nullopt, TransactionKind::transfer);
    Rule off = userRule(44, "Off", "CAFE", kGroceries);
    off.isEnabled = false;
    const Rule setsNothing = userRule(45, "Sets nothing", "CAFE", std::nullopt);

    // The same in each case below: rules above decide who files a match, not whether the draft's
    // text test hits it.
    const std::vector<UUID> allMatches = ids({101, 102, 103, 106, 107});
    const struct {
        const char* name;
        std::vector<Rule> others;
        std::optional<std::size_t> position;
        // With nothing above, 102 goes from unfiled to Dining and 106 gains Corner Cafe, while 101
        // and 107 already stand as the draft would leave them. Blue above takes 102 and 107, which
        // leaves 106; Corner above takes 101 and 106, which leaves 102.
        std::vector<UUID> changing;
        // Equal counts do not follow rule order: {corner, blue} still lists Blue before Corner.
        // Blue and alsoBlue merge to 3, from 102 and 107 plus 106.
        std::vector<RuleShadow> shadowedBy;
    } kCases[] = {
        {"no position: no rules above", {blue, corner}, std::nullopt, ids({102, 106}), {}},
        {"position 0: no rules above", {blue, corner}, 0, ids({102, 106}), {}},
        {"one rule above catches its matches first", {blue, corner}, 1, ids({106}), {{"Blue", 2}}},
        {"a confirmed match is never counted as caught", {corner, blue}, 2, {}, {{"Blue", 2}, {"Corner", 2}}},
        {"a position past the end places the draft last", {corner, blue}, 9, {}, {{"Blue", 2}, {"Corner", 2}}},
        {"rules above with one name share one count", {blue, alsoBlue}, 2, {}, {{"Blue", 3}}},
        {"a match caught by two rules above counts under the first", {corner, alsoBlue}, 2, ids({102}),
         {{"Corner", 2}}},
        {"switched-off and outcome-less rules above catch nothing", {off, setsNothing}, 2, ids({102, 106}), {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const RulePreview preview = RulePreview::compute(draft(), household(c.others), c.position);
        EXPECT_EQ(preview.matchingIDs, allMatches);
        EXPECT_EQ(preview.confirmedIDs, ids({103}));
        EXPECT_EQ(preview.changingIDs, c.changing);
        EXPECT_EQ(preview.shadowedBy, c.shadowedBy);
    }
}

// Runs without other rules, so differences in changingIDs come from the draft's outcome alone.
// Confirmed 103 stays out even though it sits under Groceries.
TEST(RulePreviewCounts, WhatCountsAsAChange) {
    const struct {
        const char* name;
        std::optional<std::string> merchantName;
        std::optional<TransactionKind> kind;
        // A kind without a category leaves the result uncategorised, so even 101, filed under
        // Dining with the right merchant, changes. A merchant name alone brings in Corner Cafe's
        // defaults: 101 stays as it is, while 106 and 107 gain the merchant. A name the ledger
        // lacks gives the four unconfirmed matches a new merchant.
        std::optional<UUID> categoryID;
        std::vector<UUID> changing;
    } kCases[] = {
        // 107 gets no merchant from anywhere: a result without one changes nothing of the merchant.
        {"category as filed; a merchant only where one was missing", std::nullopt, std::nullopt, kDining,
         ids({102, 106})},
        {"same kind and merchant but no category is a change", std::nullopt, TransactionKind::expense, std::nullopt,
         ids({101, 102, 106, 107})},
        {"an existing merchant whose defaults match", "Corner Cafe", std::nullopt, std::nullopt, ids({102, 106, 107})},
        {"a merchant the draft would create", "Cafe Nouveau", std::nullopt, kDining, ids({101, 102, 106, 107})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Rule rule = draft();
        rule.merchantName = c.merchantName;
        rule.kind = c.kind;
        rule.categoryID = c.categoryID;
        const RulePreview preview = RulePreview::compute(rule, household({}), std::nullopt);
        EXPECT_EQ(preview.matchingIDs, ids({101, 102, 103, 106, 107}));
        EXPECT_EQ(preview.confirmedIDs, ids({103}));
        EXPECT_EQ(preview.changingIDs, c.changing);
    }
}

// --- The draft ---

TEST(RulePreviewDraft, ADraftThatCannotFileMatchesNothing) {
    const struct {
        const char* name;
        const char* pattern;
        TextMatch match;
        std::optional<std::string> merchantName;
        std::optional<UUID> categoryID;
    } kCases[] = {
        {"empty pattern", "", TextMatch::contains, std::nullopt, kDining},
        {"no outcome", "CAFE", TextMatch::contains, std::nullopt, std::nullopt},
        {"only a blank merchant name", "CAFE", TextMatch::contains, " \t ", std::nullopt},
        {"a pattern that does not compile", "CAFE(", TextMatch::regex, std::nullopt, kDining},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Rule rule = draft();
        rule.pattern = c.pattern;
        rule.match = c.match;
        rule.merchantName = c.merchantName;
        rule.categoryID = c.categoryID;
        // Compared with an empty preview as a whole, so matchingIDs and confirmedIDs must be empty
        // too, although CAFE would hit five texts.
        EXPECT_EQ(RulePreview::compute(rule, household({}), 0), RulePreview{});
    }
}

TEST(RulePreviewDraft, APatternDraftPreviewsLikeTheTextTestItEquals) {
    const Ledger ledger = household({userRule(41, "Blue", "BLUE CAFE", kGroceries)});
    Rule pattern = draft();
    pattern.match = TextMatch::regex;
    pattern.pattern = "c[a]fe";  // case is ignored
    const RulePreview preview = RulePreview::compute(pattern, ledger, 1);
    EXPECT_EQ(preview, RulePreview::compute(draft(), ledger, 1));
    // Rules out two equally empty previews: Blue above takes 102 and 107, and 106 still gains its
    // merchant.
    EXPECT_EQ(preview.changingIDs, ids({106}));
}

TEST(RulePreviewDraft, ASwitchedOffDraftIsPreviewedAsIfOn) {
    const Ledger ledger = household({userRule(41, "Blue", "BLUE CAFE", kGroceries)});
    Rule off = draft();
    off.isEnabled = false;
    const RulePreview preview = RulePreview::compute(off, ledger, 1);
    EXPECT_EQ(preview, RulePreview::compute(draft(), ledger, 1));
    EXPECT_EQ(preview.matchingIDs.size(), 5u);
}

TEST(RulePreviewDraft, TheSavedVersionOfAnEditedRuleNeverCountsAndIsReplacedByTheDraft) {
    // Saved first, filing under Groceries: had it stayed in the order, it would be the rule above, and the full
    // matcher would move 101 and 107 away from Dining.
    const Rule saved = userRule(40, "Cafes", "CAFE", kGroceries);
    const Rule blue = userRule(41, "Blue", "BLUE CAFE", kGroceries);
    // The position counts the rules left once the saved one, which shares id 40, is set aside.
    // Only Blue remains, so position 1 places the draft below it; Blue takes 102 and 107, and 106
    // is left to change.
    const RulePreview preview = RulePreview::compute(draft(), household({saved, blue}), 1);
    EXPECT_EQ(preview.shadowedBy, (std::vector<RuleShadow>{{"Blue", 2}}));
    EXPECT_EQ(preview.changingIDs, ids({106}));
}

}  // namespace
}  // namespace mossbridge
