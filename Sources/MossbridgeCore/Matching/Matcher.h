#pragma once

// The matcher: files one transaction at a time under a merchant, a kind and a
// category from a fixed order of sources.
//
// What it keeps true:
//  1. A matcher reflects the inputs it was prepared from and nothing else:
//     set-up fills every index once, and no index changes afterwards. A caller
//     that changes rules, merchants, people, categories, model filings or
//     settings prepares a new matcher.
//  2. Filing reads the transaction and the indexes and changes neither; the
//     only state that moves is the pass's memo, which remembers answers that
//     are pure functions of their keys (misses included), so a memo hit and a
//     fresh computation always agree.
//  3. Copies of a matcher share its indexes and its memo. Neither has a lock:
//     one matcher, with all its copies, serves one thread at a time.
//  4. A user's pattern can never hang a pass: each search runs under the
//     regular-expression engine's time and stack limits, a search that runs
//     out counts as no match, and a pattern that runs out repeatedly is given
//     up for the rest of the pass (`timedOutRuleIDs` names it).
//  5. Reading ahead changes no filing. The pure part of filing a
//     description (its reading, the directory hit of its core text, its
//     household phrase, learned merchant, model filing and built-in rule, and
//     the text tests its first transaction meets) may be worked out ahead on
//     several threads; filing then takes those answers where it would have
//     computed them, in its own order. Everything that depends on that order
//     stays sequential: a pattern given up makes no use of an answer searched
//     ahead, and a reading waiting to be asked for is not remembered, so the
//     memo remembers and forgets exactly as without reading ahead.
//
// The sources, in order, each filling only what an earlier one left open (the
// merchant and the class, that is the kind and category, are decided apart):
//  user rules (first that applies), household members' bank names, the merchant
//  learned for the bank-text key and the picked merchant's defaults, the
//  built-in rules, the built-in merchant list (core text, then the bank's
//  merchant text), an earlier model filing for the key, the bank's merchant
//  name. With no class at the end, the result stays undecided and may carry a
//  suggestion: a similar learned merchant, the closest directory entry, or the
//  bank's own category.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Matching/BuiltInKnowledge.h"
#include "Matching/MerchantText.h"
#include "Matching/ReadAheadCrew.h"
#include "Records/Models.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;

// The outcome of filing one transaction.
struct MatchResult {
    TransactionKind kind = TransactionKind::unknown;
    std::optional<UUID> categoryID;         // always absent for transfer and unknown
    std::optional<UUID> merchantID;         // an existing learned merchant
    std::optional<std::string> newMerchantName;  // only without `merchantID`: the caller creates that merchant
    MatchMethod method = MatchMethod::none;  // the source that decided the class
    std::string evidence = "No rule or known merchant matched.";
    ReviewState review = ReviewState::unresolved;
    std::optional<Suggestion> suggestion;

    // The undecided starting value.
    static const MatchResult& unresolved();

    bool operator==(const MatchResult&) const = default;
};

// One usable user rule, prepared for testing.
struct CompiledRule {
    Rule rule;
    std::string upperPattern;  // the pattern in normal form
    // Present only for a pattern rule whose pattern compiled (ICU syntax, case
    // ignored). Shared read-only; searches make their own matching state.
    std::shared_ptr<const icu::RegexPattern> regex;
    // What every match of the pattern holds, read off the pattern's start
    // (upper-case ASCII); empty when nothing is read off. A short ASCII text
    // without it is known not to match without searching.
    std::string requiredText;
};

// Whether `rule` applies to `transaction`, whose bank text in normal form is
// `normalized`: accounts, direction, amount bounds, then the text test. A
// pattern search that exceeds the engine's limits counts as no match.
bool ruleMatches(const CompiledRule& rule, const LedgerTransaction& transaction, std::string_view normalized);

// Whether a merchant or model-filing key may also stand for longer keys that
// begin with it and a space: two words or more, or six characters or more.
bool isWordPrefixKey(std::string_view key);

// A learned merchant whose key is close to a transaction's key.
struct SimilarMerchant {
    Merchant merchant;
    int score = 0;

    bool operator==(const SimilarMerchant&) const = default;
};

class Matcher {
public:
    // Maps keyed by text (byte for byte) that can be searched with a
    // string_view. Deliberately not noexcept: the standard library then keeps
    // each node's hash, so long bank texts are neither hashed again on growth
    // nor compared in full against every key of a bucket.
    struct TextHash;
    // A text with its hash worked out already (on another thread, say).
    struct HashedText {
        std::string_view text;
        std::size_t hash;
        friend bool operator==(const HashedText& a, const std::string& b) { return a.text == b; }
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
        std::size_t operator()(const HashedText& text) const { return text.hash; }
    };
    template <typename Value>
    using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

    struct KeyOwner {
        std::string key;
        UUID id;
        bool operator==(const KeyOwner&) const = default;
    };

    struct HouseholdPhrase {
        std::string phrase;  // a bank name in normal form; searched as UTF-8 bytes
        Person person;
        bool operator==(const HouseholdPhrase&) const = default;
    };

    // Text-test outcomes of the compiled rules for one normalised text
    // (0 untested, 1 passes, 2 fails), and the text in the form the pattern
    // engine searches, made on first need.
    struct RuleTexts {
        std::vector<std::uint8_t> outcomes;
        std::optional<icu::UnicodeString> searchable;
        // Pattern searches made ahead, per compiled rule (0 not searched, 1
        // found, 2 not found, 3 out of the engine's limits): a text test
        // takes one in place of the search it would make.
        std::vector<std::uint8_t> searchedAhead;
    };

    // One bank text read in this pass, with the answers derived from it that
    // later transactions with the same text reuse. Each is a pure function of
    // the text (and, for the built-in rules, of the amount's sign and the
    // account type, which index `builtIns`).
    struct MemoReading {
        MerchantText text;

        RuleTexts rules;  // outcomes sized on first use
        const std::optional<MerchantDirectory::Hit>* coreHit = nullptr;  // into the memo's directory answers
        static constexpr int kNotLooked = -2;
        int householdIndex = kNotLooked;  // -1: no phrase found
        bool learnedLooked = false;
        std::optional<UUID> learned;
        bool aiLooked = false;
        const AIFiling* ai = nullptr;
        std::uint32_t builtInsLooked = 0;
        std::array<const BuiltInRule*, 18> builtIns{};

        // Read ahead and not yet asked for: not one of the remembered texts.
        bool waiting = false;
        // The directory hit of the core text, when it was worked out while
        // reading ahead (`coreHit` then points here).
        std::optional<MerchantDirectory::Hit> coreHitAhead;
    };

    // A bank's merchant text: trimmed of spaces and tabs (absent when nothing
    // is left) and in normal form.
    struct BankName {
        std::optional<std::string> trimmed;
        std::string normalized;
        const std::optional<MerchantDirectory::Hit>* hit = nullptr;  // into the memo's directory answers
    };

    // The cache of one pass. Every map keeps misses too, so nothing is
    // searched twice; entries are never removed.
    class MatchMemo {
    public:
        // Readings by raw description, those read ahead and still waiting
        // included.
        TextMap<MemoReading> texts;
        // Directory answers by searched text (a core text, or a bank merchant
        // name in normal form).
        TextMap<std::optional<MerchantDirectory::Hit>> directoryHits;
        // Closest directory entry by merchant key.
        TextMap<std::optional<MerchantDirectory::Closest>> closest;
        // Most similar learned merchant by merchant key.
        TextMap<std::optional<SimilarMerchant>> similar;

        // Rules whose pattern was given up during this pass, in that order.
        std::vector<UUID> timedOutRuleIDs;

    private:
        friend class Matcher;
        struct RegexState {
            std::unique_ptr<icu::RegexMatcher> matcher;
            int timeOuts = 0;
            bool givenUp = false;
        };
        TextMap<RuleTexts> ruleTexts;  // by normalised text
        // The rows last read ahead, in their order, each with its entry of
        // `texts`, so that filing them in that order finds each reading
        // without a search. Emptied when the texts are forgotten.
        struct AheadRow {
            const LedgerTransaction* transaction;
            const std::string* raw;  // the entry's key
            MemoReading* reading;
        };
        std::vector<AheadRow> aheadRows;
        std::size_t nextAheadRow = 0;
        std::size_t waitingTexts = 0;               // entries of `texts` still waiting
        std::size_t rememberedTextBytes = 0;        // the lengths of the remembered entries' keys, summed
        std::vector<const std::string*> aheadKeys;  // the keys of the entries the last read-ahead made
        // The pass's reading threads, made on the first read-ahead worth them,
        // and each thread's searchers of the user's patterns, by slot.
        std::unique_ptr<ReadAheadCrew> crew;
        std::vector<std::vector<std::unique_ptr<icu::RegexMatcher>>> aheadSearchers;
        TextMap<BankName> bankNames;                // by raw bank merchant text
        // The ledger's category for a bank's category label, with the name the
        // bank-category map gives, by the label as stored.
        TextMap<std::optional<std::pair<std::string, UUID>>> bankCategories;
        std::vector<RegexState> regexStates;  // one per compiled rule, made on first use
    };

    // Everything set-up prepares, in the order set-up fills it.
    struct Prepared {
        std::vector<CompiledRule> compiledRules;
        std::unordered_map<UUID, Merchant> merchantsByID;
        TextMap<UUID> merchantIDByKey;
        TextMap<UUID> merchantIDByName;
        // Each name a merchant went by before (`Merchant::formerNames`), to the merchant that holds it, as
        // `Ledger::merchantFormerlyNamed` finds it; asked only when no merchant bears the name now
        // (`Ledger::merchantKnownAs`).
        TextMap<UUID> merchantIDByFormerName;
        std::vector<KeyOwner> prefixKeys;
        TextMap<std::size_t> prefixKeyRanks;  // each key of `prefixKeys` to its first place there
        std::unordered_map<UUID, LedgerCategory> categoriesByID;
        TextMap<UUID> categoryIDByName;
        std::unordered_map<UUID, Account> accountsByID;
        std::vector<HouseholdPhrase> household;
        std::set<std::string> disabledBuiltIns;
        std::shared_ptr<const MerchantDirectory> ownDirectory;  // empty when the shared directory is used
        const MerchantDirectory* directory = nullptr;
        TextMap<AIFiling> aiFilingsByKey;
        std::vector<std::string> aiPrefixKeys;
        TextMap<std::size_t> aiPrefixKeyRanks;  // each of `aiPrefixKeys` to its place there

        // Per compiled rule: the merchant it names (trimmed; absent when blank)
        // and that merchant's id when one is learned under that name.
        std::vector<std::optional<std::pair<std::string, std::optional<UUID>>>> ruleMerchants;
        // Per household phrase: the id of the learned merchant named like the person.
        std::vector<std::optional<UUID>> householdMerchantIDs;

        // The learned keys grouped by the merchant that claims them, merchants in
        // ascending id order: the walk of the similar-merchant search.
        std::vector<std::pair<UUID, std::vector<std::string>>> learnedKeysByMerchant;
    };

    // The general set-up. `rules` in their order of use; `categories` and
    // `people` in stored order (it decides ties); the rest in any order.
    Matcher(const std::vector<Rule>& rules, const std::vector<Merchant>& merchants,
            const std::vector<LedgerCategory>& categories, const std::vector<Account>& accounts,
            const std::vector<Person>& people, const std::set<std::string>& disabledBuiltIns,
            const std::vector<AIFiling>& aiFilings, const MerchantDirectory& directory);

    // The whole-ledger set-up: its rules in their order of use, all its learned
    // merchants, categories, accounts, people, switched-off built-in rules and
    // model filings.
    Matcher(const Ledger& ledger, const MerchantDirectory& directory);

    // --- Filing ---

    MatchResult match(const LedgerTransaction& transaction) const;

    // Works out ahead, on up to `kReadAheadThreads` threads, what filing
    // `transactions` in this order will ask of their descriptions, so that
    // matching them afterwards spends its time on what must stay in order.
    // The results of `match` are the same with or without it. Replaces what
    // an earlier call read ahead and filing has not used yet; only between two
    // matches. The transactions need only live for the call.
    void readAhead(const std::vector<const LedgerTransaction*>& transactions) const;
    static constexpr unsigned kReadAheadThreads = 8;

    // The reading of a raw bank description, read once per pass. The reference
    // stays valid as long as a copy of this matcher lives.
    const MerchantText& text(std::string_view rawDescription) const;

    // The directory's hit in a normalised text, searched once per pass.
    const std::optional<MerchantDirectory::Hit>& directoryMatch(std::string_view normalizedText) const;

    // The first compiled user rule, in order of use, that applies; null when
    // none. The rule lives as long as a copy of this matcher.
    const Rule* firstMatchingRule(const LedgerTransaction& transaction, std::string_view normalized) const;

    // The learned merchant for a key: the one that claims it, else the one whose
    // word-prefix key (most specific first) begins it.
    std::optional<UUID> learnedMerchant(std::string_view key) const;

    // The model filing for a key, found the same way; rejected filings are
    // never found. The filing lives as long as a copy of this matcher.
    const AIFiling* aiFiling(std::string_view key) const;

    // Income for a category of the income group, expense for any other known
    // category, absent for an absent or unknown one.
    std::optional<TransactionKind> kindFor(const std::optional<UUID>& categoryID) const;

    // --- Similar-merchant suggestions ---

    // The cached forms answer from the memo (references valid while a copy
    // of this matcher lives); `similarLearned` always computes.
    const std::optional<SimilarMerchant>& cachedSimilarLearned(std::string_view key) const;
    std::optional<SimilarMerchant> similarLearned(std::string_view key) const;
    const std::optional<MerchantDirectory::Closest>& cachedClosest(std::string_view key) const;

    // --- What set-up prepared ---

    const std::vector<CompiledRule>& compiledRules() const { return prepared_->compiledRules; }
    const std::unordered_map<UUID, Merchant>& merchantsByID() const { return prepared_->merchantsByID; }
    const TextMap<UUID>& merchantIDByKey() const { return prepared_->merchantIDByKey; }
    const TextMap<UUID>& merchantIDByName() const { return prepared_->merchantIDByName; }
    const std::vector<KeyOwner>& prefixKeys() const { return prepared_->prefixKeys; }
    const std::unordered_map<UUID, LedgerCategory>& categoriesByID() const { return prepared_->categoriesByID; }
    const TextMap<UUID>& categoryIDByName() const { return prepared_->categoryIDByName; }
    const std::unordered_map<UUID, Account>& accountsByID() const { return prepared_->accountsByID; }
    const std::vector<HouseholdPhrase>& household() const { return prepared_->household; }
    const std::set<std::string>& disabledBuiltIns() const { return prepared_->disabledBuiltIns; }
    const MerchantDirectory& directory() const { return *prepared_->directory; }
    const TextMap<AIFiling>& aiFilingsByKey() const { return prepared_->aiFilingsByKey; }
    const std::vector<std::string>& aiPrefixKeys() const { return prepared_->aiPrefixKeys; }
    MatchMemo& memo() const { return *memo_; }
    // The descriptions this pass has remembered, and forgetting them with every answer kept beside them (rule
    // outcomes, directory and bank-name answers, suggestions), so that a very long pass keeps its memory
    // bounded. What is forgotten is worked out again, with the same answers, when it is next needed; patterns
    // given up stay given up. Only between two matches: nothing may hold a reference into the memo.
    std::size_t rememberedTexts() const { return memo_->texts.size() - memo_->waitingTexts; }
    void forgetTexts() const;
    // About what the remembered readings and the answers beside them hold, in bytes: a fixed cost per reading
    // and each description in its several forms (as read, in normal form, its core, the forms the rules and the
    // directory are searched with). A long description costs by its length, not as one more text.
    std::size_t rememberedBytes() const {
        return rememberedTexts() * kRememberedReadingBytes + memo_->rememberedTextBytes * kRememberedCopies;
    }
    static constexpr std::size_t kRememberedReadingBytes = 768;
    static constexpr std::size_t kRememberedCopies = 8;

    // Pattern rules given up in this pass because their searches ran out of
    // time (shared by every copy).
    const std::vector<UUID>& timedOutRuleIDs() const { return memo_->timedOutRuleIDs; }

    // The engine's limits for one search of a user's pattern: the time limit
    // in the engine's own steps (roughly a millisecond each), the backtracking
    // stack in bytes, and how many time-outs give a pattern up for the pass.
    static constexpr std::int32_t kPatternTimeLimit = 10;
    static constexpr std::int32_t kPatternStackLimit = 1 << 20;
    static constexpr int kPatternTimeOutsToGiveUp = 3;

private:
    MemoReading& reading(std::string_view rawDescription) const;
    MemoReading& reading(const LedgerTransaction& transaction) const;
    void readOneAhead(const LedgerTransaction& first, MemoReading& read,
                      std::vector<std::unique_ptr<icu::RegexMatcher>>& searchers) const;
    static std::size_t builtInSlot(Cents amount, std::optional<AccountType> accountType);
    // Calls `each(slot, i)` for every i below `count`, spread over the pass's reading threads.
    template <typename Each>
    void forEachAhead(std::size_t count, const Each& each) const;
    // Below this many rows, and this many bytes of descriptions, reading ahead starts no threads: they would
    // cost more than they spare. Fewer rows of long descriptions are worth them too.
    static constexpr std::size_t kRowsWorthThreads = 1024;
    static constexpr std::size_t kTextBytesWorthThreads = std::size_t{1} << 20;
    RuleTexts& ruleTexts(std::string_view normalized) const;
    BankName& bankName(const std::string& rawBankMerchant) const;
    bool textTestPasses(std::size_t ruleIndex, RuleTexts& texts, std::string_view normalized) const;
    const CompiledRule* firstMatching(const LedgerTransaction& transaction, RuleTexts& texts,
                                      std::string_view normalized) const;
    // Names are looked up whole, composed (NFC) and lower-cased (full Unicode
    // mapping, no trimming or other folding): `TextUtil::caselessKey`.
    static std::string lowerCasedName(std::string_view name);
    // The merchant that bears the name, else the one that bore it before (`Ledger::merchantKnownAs`), with the name
    // filing shows for it: the name as given, but a former name gives the name the merchant bears now.
    struct KnownMerchant {
        std::optional<UUID> id;
        std::string name;
    };
    KnownMerchant merchantKnownAs(const std::string& name) const;
    std::optional<UUID> categoryNamed(std::string_view name) const;
    void suggest(const LedgerTransaction& transaction, const MerchantText& text,
                 const std::optional<std::string>& pickedMerchantName, bool merchantPicked,
                 MatchResult& result) const;

    std::shared_ptr<const Prepared> prepared_;
    std::shared_ptr<MatchMemo> memo_;
};

}  // namespace mossbridge
