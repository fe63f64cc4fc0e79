// The rule editor's preview: what a draft rule would do if it were saved now,
// at its place in the order of rules.
//
// Three matchers answer the three questions, each prepared once per call:
//  1. The draft alone, with the household's merchants, people and built-in
//     settings: which active transactions the draft matches at all.
//  2. The rules above the draft, in their order (no merchants, no people, no
//     model filings): which rule above, if any, catches a match first. Asking
//     one matcher for its first matching rule gives the same answer as asking
//     a matcher per rule in turn, since whether a rule is usable and whether
//     it matches never depend on the other rules; one matcher reads each text
//     once instead of once per rule.
//  3. The full matcher of the ledger as if the draft were saved (the draft in
//     place of its saved version, at its place): how a match would be filed.
//     Only matches that no rule above catches reach it, and the first
//     matching rule never depends on the rules before it that do not match,
//     so this matcher holds just the draft and the rules after it: the rules
//     above (often patterns, the dearest tests) are not searched twice.
// Only the draft's matches go on from 1, and only those the user did not
// confirm and no rule above catches reach 3, so a preview costs one draft
// test per transaction plus the filing of its own matches.

#include "Review/ReviewAndRules.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Matching/BuiltInKnowledge.h"
#include "Matching/Matcher.h"
#include "Matching/MerchantText.h"
#include "Values/TextUtil.h"

namespace mossbridge {
namespace {

// Whether filing `transaction` as `result` would change what it holds now. A
// result that names no merchant leaves the merchant as it is.
bool wouldChange(const MatchResult& result, const LedgerTransaction& transaction) {
    if (result.kind != transaction.kind) return true;
    if (result.categoryID != transaction.categoryID) return true;
    if (result.merchantID && result.merchantID != transaction.merchantID) return true;
    return result.newMerchantName.has_value();
}

}  // namespace

RulePreview RulePreview::compute(const Rule& rule, const Ledger& ledger, std::optional<std::size_t> position) {
    Rule draft = rule;
    draft.isEnabled = true;

    const MerchantDirectory& directory = MerchantDirectory::shared();
    const std::vector<Merchant> merchants = ledger.merchants.values();
    const std::vector<LedgerCategory> categories = ledger.categories.values();
    const std::vector<Account> accounts = ledger.accounts.values();
    const std::vector<Person> people = ledger.people.values();
    const std::set<std::string> disabled(ledger.settings->disabledBuiltInRules.begin(),
                                         ledger.settings->disabledBuiltInRules.end());

    const Matcher draftMatcher({draft}, merchants, categories, accounts, people, disabled, {}, directory);
    RulePreview preview;
    // A draft without a usable pattern or outcome is not compiled: it matches nothing.
    if (draftMatcher.compiledRules().empty()) return preview;

    // The saved version of the draft is never a rule above it.
    std::vector<Rule> others = ledger.orderedRules();
    std::erase_if(others, [&](const Rule& other) { return other.id == draft.id; });
    const std::size_t place = std::min(position.value_or(0), others.size());

    // A rule above that is switched off, sets nothing or has no pattern is not
    // compiled, so it catches nothing.
    const std::vector<Rule> rulesAbove(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(place));
    const Matcher above(rulesAbove, {}, categories, accounts, {}, {}, {}, directory);

    // The order of use the ledger would have once the draft is saved, from the
    // draft on: the rules above catch none of the transactions filed with it.
    std::vector<Rule> fromDraft;
    fromDraft.reserve(others.size() - place + 1);
    fromDraft.push_back(draft);
    fromDraft.insert(fromDraft.end(), others.begin() + static_cast<std::ptrdiff_t>(place), others.end());
    const Matcher full(fromDraft, merchants, categories, accounts, people, disabled, ledger.aiFilings.values(),
                       directory);

    // The draft test does not depend on the walk order, so only the matches
    // need sorting into it. The tests need only the normal form of the bank
    // text, which is cheaper to make afresh than to fetch a whole cached
    // reading. A plain text test is asked directly; a pattern test goes
    // through the matcher, whose memo keeps each text's outcome and gives up a
    // pattern that keeps running out of time.
    const CompiledRule& compiledDraft = draftMatcher.compiledRules().front();
    const bool plainDraft = compiledDraft.rule.match != TextMatch::regex;
    // The matches are sorted as small records holding their own sort key;
    // their texts stay where they were made.
    struct Match {
        LocalDate date;
        UUID id;
        const LedgerTransaction* transaction;
        std::size_t text;  // index into `texts`
    };
    std::vector<std::string> texts;
    std::vector<Match> matches;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (!transaction.isActive()) continue;
        std::string normalized = MerchantText::normalize(transaction.rawDescription);
        const bool matched = plainDraft ? ruleMatches(compiledDraft, transaction, normalized)
                                        : draftMatcher.firstMatchingRule(transaction, normalized) != nullptr;
        if (!matched) continue;
        matches.push_back(Match{transaction.date, transaction.id, &transaction, texts.size()});
        texts.push_back(std::move(normalized));
    }
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.date != b.date) return a.date < b.date;
        return a.id < b.id;
    });

    std::map<std::string, std::int64_t, TextUtil::Less> caught;
    for (const Match& match : matches) {
        const LedgerTransaction* transaction = match.transaction;
        const std::string& normalized = texts[match.text];
        preview.matchingIDs.push_back(transaction->id);
        if (transaction->review == ReviewState::confirmed) {
            preview.confirmedIDs.push_back(transaction->id);
            continue;
        }
        if (const Rule* catcher = above.firstMatchingRule(*transaction, normalized)) {
            ++caught[catcher->name];
            continue;
        }
        if (wouldChange(full.match(*transaction), *transaction)) preview.changingIDs.push_back(transaction->id);
    }

    preview.shadowedBy.reserve(caught.size());
    for (const auto& [name, count] : caught) preview.shadowedBy.push_back(RuleShadow{name, count});
    return preview;
}

}  // namespace mossbridge
