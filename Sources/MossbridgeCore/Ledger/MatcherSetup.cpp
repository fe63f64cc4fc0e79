// Matcher set-up and the user-rule test.
//
// Set-up turns the ledger's filing knowledge into read-only indexes once per
// pass, so that filing each transaction costs scans of short lists and hash
// lookups. Its steps, in order: the memo; the model filings by key (rejected
// and empty keys left out, the later of two equal keys winning) and their
// word-prefix keys; the usable user rules with their patterns prepared; the
// learned merchants in name order (the first in that order keeps a name and
// claims a key); the categories (the first in stored order keeps a name); the
// accounts; the household phrases, longest first. Every sort is stable.

#include "Matching/Matcher.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <utility>

#include <unicode/parseerr.h>
#include <unicode/utypes.h>

#include "Ledger/Ledger.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t characterCount(std::string_view text) {
    return isASCII(text) ? text.size() : TextUtil::characterCount(text);
}

std::uint64_t magnitude(Cents amount) {
    // Exact for the most negative amount too.
    return amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
}

// More characters first; equal lengths in ascending text order.
bool prefixKeyBefore(const std::string& a, const std::string& b) {
    const std::size_t la = characterCount(a);
    const std::size_t lb = characterCount(b);
    if (la != lb) return la > lb;
    return TextUtil::less(a, b);
}

// Kept beside a text, one more than its value, as `RuleTexts::searchedAhead`.
enum class SearchOutcome : std::uint8_t { found, notFound, timedOut };

// One search of a user's pattern under the engine's limits. Running out of
// time or stack is not a match.
SearchOutcome search(icu::RegexMatcher& matcher, const icu::UnicodeString& text) {
    matcher.reset(text);
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher.find(status);
    if (status == U_REGEX_TIME_OUT) return SearchOutcome::timedOut;
    if (U_FAILURE(status)) return SearchOutcome::notFound;
    return found ? SearchOutcome::found : SearchOutcome::notFound;
}

std::unique_ptr<icu::RegexMatcher> limitedMatcher(const icu::RegexPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status) || !matcher) return nullptr;
    matcher->setTimeLimit(Matcher::kPatternTimeLimit, status);
    matcher->setStackLimit(Matcher::kPatternStackLimit, status);
    if (U_FAILURE(status)) return nullptr;
    return matcher;
}

std::shared_ptr<const icu::RegexPattern> compilePattern(const std::string& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(TextUtil::toUnicode(pattern), UREGEX_CASE_INSENSITIVE, where, status));
    if (U_FAILURE(status) || !compiled) return nullptr;
    return std::shared_ptr<const icu::RegexPattern>(std::move(compiled));
}

bool isAsciiLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The literal text every match of a user's pattern holds, read off its start: after an optional "^" and "\b",
// the run of letters, digits, spaces and escaped punctuation, less a last character that a quantifier follows.
// Empty when the pattern could match without it (an alternative at its top level) and wherever the pattern uses
// syntax this reading does not follow (quoting, comments, inline flags, a set opening with "]", unbalanced
// brackets): the answer only ever spares a search, so it stays on the safe side.
std::string requiredLiteral(std::string_view p) {
    std::size_t i = 0;
    if (i < p.size() && p[i] == '^') ++i;
    if (p.substr(i, 2) == "\\b") i += 2;
    std::string literal;
    while (i < p.size()) {
        const char c = p[i];
        if (isAsciiLetterOrDigit(c) || c == ' ') {
            literal.push_back(asciiUpper(c));
            ++i;
        } else if (c == '\\' && i + 1 < p.size() && static_cast<unsigned char>(p[i + 1]) < 0x80 &&
                   std::ispunct(static_cast<unsigned char>(p[i + 1]))) {
            literal.push_back(p[i + 1]);
            i += 2;
        } else {
            break;
        }
    }
    if (i < p.size() && std::string_view("*+?{").find(p[i]) != std::string_view::npos && !literal.empty()) {
        literal.pop_back();
    }
    if (literal.empty()) return {};

    int depth = 0;
    for (std::size_t j = i; j < p.size(); ++j) {
        const char c = p[j];
        if (c == '\\') {
            if (j + 1 < p.size() && p[j + 1] == 'Q') return {};
            ++j;
        } else if (c == '[') {
            std::size_t k = j + 1;
            if (k < p.size() && p[k] == '^') ++k;
            if (k < p.size() && p[k] == ']') return {};
            int sets = 1;
            for (++j; j < p.size() && sets > 0; ++j) {
                if (p[j] == '\\') {
                    ++j;
                } else if (p[j] == '[') {
                    ++sets;
                } else if (p[j] == ']') {
                    --sets;
                }
            }
            if (sets != 0) return {};
            --j;
        } else if (c == '(') {
            if (j + 1 < p.size() && p[j + 1] == '?') {
                const char kind = j + 2 < p.size() ? p[j + 2] : '\0';
                if (std::string_view(":=!<>").find(kind) == std::string_view::npos) return {};
            }
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) return {};
        } else if (c == '|' && depth == 0) {
            return {};
        }
    }
    return depth == 0 ? literal : std::string();
}

// Whether `normalized` is known not to hold a match of the rule's pattern without searching: an ASCII text
// without the literal every match holds. Only for texts short enough that a search failing at every position
// ends far within the engine's time limit, so that sparing it never turns a time-out into "no match".
// Whether the literal check may answer for `normalized` at all. Normal form is upper case; a text with anything
// else is searched, so that a byte search finds what a search ignoring case would.
bool mayBeSpared(std::string_view normalized) {
    constexpr std::size_t kLongestSpared = 1024;
    if (normalized.size() > kLongestSpared) return false;
    return std::none_of(normalized.begin(), normalized.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z');
    });
}

bool lacksRequiredText(const CompiledRule& rule, std::string_view normalized, bool spareable) {
    return spareable && !rule.requiredText.empty() && normalized.find(rule.requiredText) == std::string_view::npos;
}

bool lacksRequiredText(const CompiledRule& rule, std::string_view normalized) {
    return !rule.requiredText.empty() && lacksRequiredText(rule, normalized, mayBeSpared(normalized));
}

// The rule's accounts, direction and amount bounds: everything but the text.
bool ruleAdmits(const Rule& rule, const LedgerTransaction& transaction) {
    if (!rule.accountIDs.empty() &&
        std::find(rule.accountIDs.begin(), rule.accountIDs.end(), transaction.accountID) == rule.accountIDs.end()) {
        return false;
    }
    if (!allows(rule.direction, transaction.amount)) return false;
    const std::uint64_t size = magnitude(transaction.amount);
    if (rule.minimumAmount && size < magnitude(*rule.minimumAmount)) return false;
    if (rule.maximumAmount && size > magnitude(*rule.maximumAmount)) return false;
    return true;
}

// The plain text tests; pattern rules are searched by the caller.
bool plainTextPasses(const CompiledRule& compiled, std::string_view normalized) {
    const std::string& pattern = compiled.upperPattern;
    switch (compiled.rule.match) {
    case TextMatch::contains:
        return !pattern.empty() && normalized.find(pattern) != std::string_view::npos;
    case TextMatch::startsWith:
        return !pattern.empty() && normalized.starts_with(pattern);
    case TextMatch::exact:
        return normalized == pattern;
    case TextMatch::regex:
        break;
    }
    assert(false && "pattern rules are searched by the caller");
    return false;
}

}  // namespace

std::string Matcher::lowerCasedName(std::string_view name) {
    if (!isASCII(name)) return TextUtil::caselessKey(name);
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

const MatchResult& MatchResult::unresolved() {
    static const MatchResult value{};
    return value;
}

bool isWordPrefixKey(std::string_view key) {
    std::size_t words = 0;
    std::size_t i = 0;
    while (i < key.size()) {
        while (i < key.size() && key[i] == ' ') ++i;
        if (i == key.size()) break;
        ++words;
        while (i < key.size() && key[i] != ' ') ++i;
    }
    return words >= 2 || characterCount(key) >= 6;
}

bool ruleMatches(const CompiledRule& rule, const LedgerTransaction& transaction, std::string_view normalized) {
    if (!ruleAdmits(rule.rule, transaction)) return false;
    if (rule.rule.match != TextMatch::regex) return plainTextPasses(rule, normalized);
    if (!rule.regex) return false;
    const icu::UnicodeString text = TextUtil::toUnicode(normalized);  // outlives the matcher that reads it
    const auto matcher = limitedMatcher(*rule.regex);
    if (!matcher) return false;
    return search(*matcher, text) == SearchOutcome::found;
}

Matcher::Matcher(const std::vector<Rule>& rules, const std::vector<Merchant>& merchants,
                 const std::vector<LedgerCategory>& categories, const std::vector<Account>& accounts,
                 const std::vector<Person>& people, const std::set<std::string>& disabledBuiltIns,
                 const std::vector<AIFiling>& aiFilings, const MerchantDirectory& directory) {
    auto prepared = std::make_shared<Prepared>();

    // Model filings, and those of their keys that may stand for longer keys.
    for (const AIFiling& filing : aiFilings) {
        if (filing.rejected || filing.key.empty()) continue;
        prepared->aiFilingsByKey.insert_or_assign(filing.key, filing);
    }
    for (const auto& [key, filing] : prepared->aiFilingsByKey) {
        if (isWordPrefixKey(key)) prepared->aiPrefixKeys.push_back(key);
    }
    // The map's visiting order is arbitrary; sort on the full text order so
    // that the result does not depend on it.
    std::sort(prepared->aiPrefixKeys.begin(), prepared->aiPrefixKeys.end(),
              [](const std::string& a, const std::string& b) {
                  if (prefixKeyBefore(a, b)) return true;
                  if (prefixKeyBefore(b, a)) return false;
                  return a < b;
              });
    for (std::size_t i = 0; i < prepared->aiPrefixKeys.size(); ++i) {
        prepared->aiPrefixKeyRanks.try_emplace(prepared->aiPrefixKeys[i], i);
    }

    // User rules. The emptiness test looks at the pattern as stored, so a
    // pattern of blanks is kept (and then matches only an empty text exactly).
    for (const Rule& rule : rules) {
        if (!rule.isEnabled || !rule.hasOutcome() || rule.pattern.empty()) continue;
        CompiledRule compiled{rule, MerchantText::normalize(rule.pattern), nullptr, {}};
        if (rule.match == TextMatch::regex) {
            compiled.regex = compilePattern(rule.pattern);
            if (compiled.regex) compiled.requiredText = requiredLiteral(rule.pattern);
        }
        prepared->compiledRules.push_back(std::move(compiled));
    }

    // Learned merchants, in name order and then id order.
    std::vector<const Merchant*> sorted;
    sorted.reserve(merchants.size());
    for (const Merchant& merchant : merchants) sorted.push_back(&merchant);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Merchant* a, const Merchant* b) {
        const int order = TextUtil::compare(a->name, b->name);
        if (order != 0) return order < 0;
        return a->id < b->id;  // byte order is the order of the upper-case id texts
    });
    for (const Merchant* merchant : sorted) {
        prepared->merchantsByID.insert_or_assign(merchant->id, *merchant);
        prepared->merchantIDByName.try_emplace(lowerCasedName(merchant->name), merchant->id);
        for (const std::string& key : merchant->keys) {
            if (key.empty()) continue;
            prepared->merchantIDByKey.try_emplace(key, merchant->id);
            if (isWordPrefixKey(key)) prepared->prefixKeys.push_back(KeyOwner{key, merchant->id});
        }
    }
    // The names merchants went by, each to the one merchant that lost it last (Ledger/FormerNames.h); where a file
    // written before holds one on several, to the one whose id text sorts first, as `Ledger::merchantFormerlyNamed`.
    for (const Merchant& merchant : merchants) {
        for (const std::string& former : merchant.formerNames) {
            auto [slot, inserted] = prepared->merchantIDByFormerName.try_emplace(lowerCasedName(former), merchant.id);
            if (!inserted && merchant.id < slot->second) slot->second = merchant.id;
        }
    }
    std::stable_sort(prepared->prefixKeys.begin(), prepared->prefixKeys.end(),
                     [](const KeyOwner& a, const KeyOwner& b) { return prefixKeyBefore(a.key, b.key); });
    for (std::size_t i = 0; i < prepared->prefixKeys.size(); ++i) {
        prepared->prefixKeyRanks.try_emplace(prepared->prefixKeys[i].key, i);
    }

    // The similar-merchant search walks the claimed keys merchant by merchant,
    // in ascending id order; group them once here.
    {
        std::unordered_map<UUID, std::vector<std::string>> keysByMerchant;
        for (const auto& [key, id] : prepared->merchantIDByKey) keysByMerchant[id].push_back(key);
        prepared->learnedKeysByMerchant.assign(keysByMerchant.begin(), keysByMerchant.end());
        std::sort(prepared->learnedKeysByMerchant.begin(), prepared->learnedKeysByMerchant.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Categories: the first in stored order keeps a name.
    for (const LedgerCategory& category : categories) {
        prepared->categoriesByID.insert_or_assign(category.id, category);
        prepared->categoryIDByName.try_emplace(lowerCasedName(category.name), category.id);
    }

    for (const Account& account : accounts) prepared->accountsByID.insert_or_assign(account.id, account);

    // Household phrases: bank names only (a person's display name is never
    // searched), at least four characters, longest first.
    for (const Person& person : people) {
        for (const std::string& bankName : person.bankNames) {
            std::string phrase = MerchantText::normalize(bankName);
            if (characterCount(phrase) < 4) continue;
            prepared->household.push_back(HouseholdPhrase{std::move(phrase), person});
        }
    }
    std::stable_sort(prepared->household.begin(), prepared->household.end(),
                     [](const HouseholdPhrase& a, const HouseholdPhrase& b) {
                         return a.phrase.size() > b.phrase.size();
                     });

    // Names that filing looks up for every transaction a rule or a household
    // phrase catches, resolved once.
    // A name no merchant bears now finds the one that bore it before, under the name it bears now.
    const auto idNamed = [&](std::string& name) -> std::optional<UUID> {
        const std::string key = lowerCasedName(name);
        if (const auto found = prepared->merchantIDByName.find(key); found != prepared->merchantIDByName.end())
            return found->second;
        const auto former = prepared->merchantIDByFormerName.find(key);
        if (former == prepared->merchantIDByFormerName.end()) return std::nullopt;
        if (const auto merchant = prepared->merchantsByID.find(former->second);
            merchant != prepared->merchantsByID.end())
            name = merchant->second.name;
        return former->second;
    };
    for (const CompiledRule& compiled : prepared->compiledRules) {
        std::optional<std::pair<std::string, std::optional<UUID>>> named;
        if (compiled.rule.merchantName) {
            std::string trimmed = TextUtil::trimSpaces(*compiled.rule.merchantName);
            if (!trimmed.empty()) {
                std::optional<UUID> id = idNamed(trimmed);
                named.emplace(std::move(trimmed), id);
            }
        }
        prepared->ruleMerchants.push_back(std::move(named));
    }
    for (const HouseholdPhrase& phrase : prepared->household) {
        std::string name = phrase.person.name;
        prepared->householdMerchantIDs.push_back(idNamed(name));
    }

    prepared->disabledBuiltIns = disabledBuiltIns;
    if (&directory == &MerchantDirectory::shared()) {
        prepared->directory = &directory;  // lives for the whole process
    } else {
        prepared->ownDirectory = std::make_shared<const MerchantDirectory>(directory);
        prepared->directory = prepared->ownDirectory.get();
    }

    memo_ = std::make_shared<MatchMemo>();
    memo_->regexStates.resize(prepared->compiledRules.size());
    prepared_ = std::move(prepared);
}

namespace {

std::set<std::string> disabledSet(const LedgerSettings& settings) {
    return std::set<std::string>(settings.disabledBuiltInRules.begin(), settings.disabledBuiltInRules.end());
}

}  // namespace

Matcher::Matcher(const Ledger& ledger, const MerchantDirectory& directory)
    : Matcher(ledger.orderedRules(), ledger.merchants.values(), ledger.categories.values(),
              ledger.accounts.values(), ledger.people.values(), disabledSet(*ledger.settings),
              ledger.aiFilings.values(), directory) {}

Matcher::MemoReading& Matcher::reading(std::string_view rawDescription) const {
    auto found = memo_->texts.find(rawDescription);
    if (found != memo_->texts.end()) {
        MemoReading& read = found->second;
        if (read.waiting) {
            read.waiting = false;
            --memo_->waitingTexts;
            memo_->rememberedTextBytes += found->first.size();
        }
        return read;
    }
    MemoReading fresh;
    fresh.text = MerchantText::read(rawDescription);
    memo_->rememberedTextBytes += rawDescription.size();
    return memo_->texts.emplace(std::string(rawDescription), std::move(fresh)).first->second;
}

void Matcher::forgetTexts() const {
    MatchMemo& memo = *memo_;
    // What was read ahead and still waits stays, less its way into the directory answers forgotten below.
    memo.aheadKeys.clear();
    memo.rememberedTextBytes = 0;
    if (memo.waitingTexts == 0) {
        memo.texts.clear();
    } else {
        std::erase_if(memo.texts, [](const auto& entry) { return !entry.second.waiting; });
        for (auto& [raw, read] : memo.texts) {
            if (read.coreHit != &read.coreHitAhead) read.coreHit = nullptr;
            memo.aheadKeys.push_back(&raw);
        }
    }
    memo.aheadRows.clear();
    memo.nextAheadRow = 0;
    memo_->ruleTexts.clear();
    memo_->bankNames.clear();
    memo_->directoryHits.clear();
    memo_->closest.clear();
    memo_->similar.clear();
}

Matcher::MemoReading& Matcher::reading(const LedgerTransaction& transaction) const {
    MatchMemo& memo = *memo_;
    if (memo.nextAheadRow < memo.aheadRows.size()) {
        const MatchMemo::AheadRow& row = memo.aheadRows[memo.nextAheadRow];
        if (row.transaction == &transaction && *row.raw == transaction.rawDescription) {
            ++memo.nextAheadRow;
            if (row.reading->waiting) {
                row.reading->waiting = false;
                --memo.waitingTexts;
                memo.rememberedTextBytes += row.raw->size();
            }
            return *row.reading;
        }
    }
    return reading(transaction.rawDescription);
}

const MerchantText& Matcher::text(std::string_view rawDescription) const {
    return reading(rawDescription).text;
}

Matcher::RuleTexts& Matcher::ruleTexts(std::string_view normalized) const {
    auto found = memo_->ruleTexts.find(normalized);
    if (found != memo_->ruleTexts.end()) return found->second;
    return memo_->ruleTexts.emplace(std::string(normalized), RuleTexts{}).first->second;
}

bool Matcher::textTestPasses(std::size_t ruleIndex, RuleTexts& texts, std::string_view normalized) const {
    if (texts.outcomes.empty()) texts.outcomes.assign(prepared_->compiledRules.size(), 0);
    std::uint8_t& outcome = texts.outcomes[ruleIndex];
    if (outcome != 0) return outcome == 1;

    const CompiledRule& compiled = prepared_->compiledRules[ruleIndex];
    bool passes = false;
    if (compiled.rule.match != TextMatch::regex) {
        passes = plainTextPasses(compiled, normalized);
    } else if (compiled.regex) {
        MatchMemo::RegexState& state = memo_->regexStates[ruleIndex];
        if (state.givenUp) return false;  // not remembered: another pass may try again
        SearchOutcome searched{};
        if (ruleIndex < texts.searchedAhead.size() && texts.searchedAhead[ruleIndex] != 0) {
            searched = static_cast<SearchOutcome>(texts.searchedAhead[ruleIndex] - 1);
        } else if (lacksRequiredText(compiled, normalized)) {
            searched = SearchOutcome::notFound;
        } else {
            if (!state.matcher) state.matcher = limitedMatcher(*compiled.regex);
            if (!state.matcher) return false;
            if (!texts.searchable) texts.searchable = TextUtil::toUnicode(normalized);
            searched = search(*state.matcher, *texts.searchable);
        }
        switch (searched) {
        case SearchOutcome::found:
            passes = true;
            break;
        case SearchOutcome::notFound:
            break;
        case SearchOutcome::timedOut:
            if (++state.timeOuts >= kPatternTimeOutsToGiveUp) {
                state.givenUp = true;
                memo_->timedOutRuleIDs.push_back(compiled.rule.id);
            }
            return false;
        }
    }
    outcome = passes ? 1 : 2;
    return passes;
}

const CompiledRule* Matcher::firstMatching(const LedgerTransaction& transaction, RuleTexts& texts,
                                           std::string_view normalized) const {
    const auto& rules = prepared_->compiledRules;
    // A text test remembered as failing fails whatever the rule's other tests say, so the rule is passed over
    // without reading them.
    const std::uint8_t* known = texts.outcomes.empty() ? nullptr : texts.outcomes.data();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (known && known[i] == 2) continue;
        if (!ruleAdmits(rules[i].rule, transaction)) continue;
        if (textTestPasses(i, texts, normalized)) return &rules[i];
    }
    return nullptr;
}

const Rule* Matcher::firstMatchingRule(const LedgerTransaction& transaction, std::string_view normalized) const {
    if (prepared_->compiledRules.empty()) return nullptr;
    const CompiledRule* found = firstMatching(transaction, ruleTexts(normalized), normalized);
    return found ? &found->rule : nullptr;
}

// ---- reading ahead ----

void Matcher::readOneAhead(const LedgerTransaction& first, MemoReading& read,
                           std::vector<std::unique_ptr<icu::RegexMatcher>>& searchers) const {
    // The answers `match` would compute for `first`, each as it computes it (the built-in rules only when no
    // earlier source seems to decide); only the pattern searches depend on more than the text, so they are
    // merely offered to the text tests (which skip a pattern given up by then).
    const Prepared& p = *prepared_;
    read.text = MerchantText(first.rawDescription);  // the memo keeps it: the process-wide cache need not
    const std::string& normalized = read.text.normalized;

    const auto& rules = p.compiledRules;
    if (searchers.size() < rules.size()) searchers.resize(rules.size());
    if (!rules.empty()) read.rules.outcomes.assign(rules.size(), 0);
    const bool spareable = mayBeSpared(normalized);
    // Whether a source before the built-in rules most likely decides the class, so that they need not be asked.
    // A wrong guess costs only time: filing asks what was not worked out here.
    bool classed = false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const CompiledRule& rule = rules[i];
        if (!ruleAdmits(rule.rule, first)) continue;
        if (rule.rule.match != TextMatch::regex) {
            const bool passes = plainTextPasses(rule, normalized);
            read.rules.outcomes[i] = passes ? 1 : 2;
            if (passes) {
                classed = rule.rule.kind || rule.rule.categoryID;
                break;
            }
            continue;
        }
        if (!rule.regex) continue;
        if (lacksRequiredText(rule, normalized, spareable)) {
            // The text test would answer the same without searching, and a given-up pattern answers no as well.
            read.rules.outcomes[i] = 2;
            continue;
        }
        if (!searchers[i]) searchers[i] = limitedMatcher(*rule.regex);
        if (!searchers[i]) continue;
        if (!read.rules.searchable) read.rules.searchable = TextUtil::toUnicode(normalized);
        if (read.rules.searchedAhead.empty()) read.rules.searchedAhead.assign(rules.size(), 0);
        const SearchOutcome outcome = search(*searchers[i], *read.rules.searchable);
        read.rules.searchedAhead[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(outcome) + 1);
        if (outcome == SearchOutcome::found) {
            classed = rule.rule.kind || rule.rule.categoryID;
            break;
        }
    }

    read.householdIndex = -1;
    for (std::size_t i = 0; i < p.household.size(); ++i) {
        if (PhraseSearch::contains(normalized, p.household[i].phrase, false)) {
            read.householdIndex = static_cast<int>(i);
            break;
        }
    }
    read.learned = learnedMerchant(read.text.key);
    read.learnedLooked = true;
    classed = classed || read.householdIndex >= 0;
    if (!classed && read.learned) {
        if (const auto m = p.merchantsByID.find(*read.learned); m != p.merchantsByID.end()) {
            classed = m->second.kind || m->second.categoryID;
        }
    }

    if (!classed) {
        std::optional<AccountType> accountType;
        if (const auto account = p.accountsByID.find(first.accountID); account != p.accountsByID.end()) {
            accountType = account->second.type;
        }
        const std::size_t slot = builtInSlot(first.amount, accountType);
        read.builtIns[slot] = BuiltInRuleSet::match(normalized, first.amount, accountType, p.disabledBuiltIns);
        read.builtInsLooked |= std::uint32_t{1} << slot;
    }

    // Kept with the reading rather than among the directory answers, which only this thread's caller may change.
    read.coreHitAhead = p.directory->match(read.text.core);
    read.coreHit = &read.coreHitAhead;
    read.ai = aiFiling(read.text.key);
    read.aiLooked = true;
}

template <typename Each>
void Matcher::forEachAhead(std::size_t count, const Each& each) const {
    // Threads take blocks of items in turn; the first failure stops them all and is rethrown here. Blocks are of
    // 64 items, smaller where there are few (a stretch of long descriptions), so that every thread has some.
    MatchMemo& memo = *memo_;
    const std::size_t slots = memo.crew ? memo.crew->size() : 1;
    const std::size_t block = std::clamp<std::size_t>(count / (4 * slots), 1, 64);
    std::atomic<std::size_t> next{0};
    const std::function<void(std::size_t)> work = [&](std::size_t slot) {
        try {
            for (;;) {
                const std::size_t begin = next.fetch_add(block, std::memory_order_relaxed);
                if (begin >= count) return;
                const std::size_t end = std::min(count, begin + block);
                for (std::size_t i = begin; i < end; ++i) each(slot, i);
            }
        } catch (...) {
            next.store(count, std::memory_order_relaxed);
            throw;
        }
    };
    if (memo.crew && count >= 2 * slots) {
        memo.crew->run(work);
    } else if (count > 0) {
        work(0);
    }
}

void Matcher::readAhead(const std::vector<const LedgerTransaction*>& transactions) const {
    MatchMemo& memo = *memo_;
    // What the last read-ahead made and filing never asked for goes.
    if (memo.waitingTexts > 0) {
        for (const std::string* raw : memo.aheadKeys) {
            const auto found = memo.texts.find(*raw);
            if (found != memo.texts.end() && found->second.waiting) {
                memo.texts.erase(found);
                --memo.waitingTexts;
            }
        }
    }
    assert(memo.waitingTexts == 0);
    memo.aheadKeys.clear();
    memo.aheadRows.clear();
    memo.nextAheadRow = 0;

    const std::size_t rows = transactions.size();
    if (rows == 0) return;
    std::size_t textBytes = 0;
    for (const LedgerTransaction* t : transactions) textBytes += t->rawDescription.size();
    if ((rows >= kRowsWorthThreads || textBytes >= kTextBytesWorthThreads) && !memo.crew) {
        const std::size_t threads =
            std::min<std::size_t>(kReadAheadThreads, std::max(1u, std::thread::hardware_concurrency()));
        if (threads > 1) memo.crew = std::make_unique<ReadAheadCrew>(threads - 1);
    }
    const std::size_t slotCount = memo.crew ? memo.crew->size() : 1;
    if (memo.aheadSearchers.size() < slotCount) memo.aheadSearchers.resize(slotCount);

    // 1. On every thread: each row's hash, and its remembered reading if there is one.
    struct Row {
        std::size_t hash = 0;
        const std::string* raw = nullptr;  // the key of the row's entry of `texts`
        MemoReading* reading = nullptr;
    };
    std::vector<Row> found(rows);
    forEachAhead(rows, [&](std::size_t, std::size_t i) {
        const std::string& raw = transactions[i]->rawDescription;
        found[i].hash = TextHash{}(raw);
        const auto entry = memo.texts.find(HashedText{raw, found[i].hash});
        if (entry != memo.texts.end()) found[i] = {found[i].hash, &entry->first, &entry->second};
    });

    // 2. Here: an entry for each description not remembered, made for the first row that has it. Rows of one
    //    description meet in a small table of row numbers by hash.
    std::vector<const LedgerTransaction*> firsts;
    std::vector<MemoReading*> slots;
    {
        std::size_t size = 16;
        while (size < 2 * rows) size *= 2;
        constexpr std::uint32_t kEmpty = UINT32_MAX;
        std::vector<std::uint32_t> table(size, kEmpty);
        for (std::size_t i = 0; i < rows; ++i) {
            Row& row = found[i];
            if (row.reading) continue;
            const std::string& raw = transactions[i]->rawDescription;
            std::size_t at = row.hash & (size - 1);
            while (table[at] != kEmpty) {
                const Row& other = found[table[at]];
                if (other.hash == row.hash && *other.raw == raw) break;
                at = (at + 1) & (size - 1);
            }
            if (table[at] != kEmpty) {
                row.raw = found[table[at]].raw;
                row.reading = found[table[at]].reading;
                continue;
            }
            table[at] = static_cast<std::uint32_t>(i);
            const auto entry = memo.texts.emplace(raw, MemoReading{}).first;
            entry->second.waiting = true;
            ++memo.waitingTexts;
            memo.aheadKeys.push_back(&entry->first);
            row.raw = &entry->first;
            row.reading = &entry->second;
            firsts.push_back(transactions[i]);
            slots.push_back(&entry->second);
        }
    }
    memo.aheadRows.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) memo.aheadRows.push_back({transactions[i], found[i].raw, found[i].reading});

    // 3. On every thread: the readings.
    try {
        forEachAhead(firsts.size(),
                     [&](std::size_t slot, std::size_t i) { readOneAhead(*firsts[i], *slots[i], memo.aheadSearchers[slot]); });
    } catch (...) {
        // Nothing half read stays behind.
        for (const std::string* raw : memo.aheadKeys) memo.texts.erase(std::string(*raw));
        memo.waitingTexts = 0;
        memo.aheadKeys.clear();
        memo.aheadRows.clear();
        throw;
    }
}


}  // namespace mossbridge
