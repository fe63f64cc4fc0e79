#pragma once

#include "Records/FilingModels.h"
#include "Records/FilingRecords.h"
#include "Records/HouseholdModels.h"
#include "Values/CompiledPattern.h"
#include "Values/Money.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the system knows about bank text before the household teaches it
// anything: twelve rules for generic bank wording, the bank-category map and
// the directory of well-known merchants. All of it is tables in code, built
// once per process on first use (safely from any thread) and only read after.

namespace mossbridge {

struct BuiltInRule {
    std::string id;       // the value stored in the settings' switched-off rules
    std::string name;     // as the rules screen shows it
    std::string pattern;  // ICU pattern, searched anywhere in the normalised text, case ignored
    AmountDirection direction = AmountDirection::any;
    std::vector<AccountType> accountTypes;  // empty: every account type
    TransactionKind kind = TransactionKind::unknown;
    std::optional<std::string> categoryName;  // absent for the transfer rules

    bool operator==(const BuiltInRule&) const = default;
};

struct DirectoryEntry {
    std::string name;
    std::string category;  // a default category's name
    // Bank wordings, upper case. A phrase ending in "~" may run on into more
    // letters or digits; the "~" is not part of the phrase.
    std::vector<std::string> phrases;

    bool operator==(const DirectoryEntry&) const = default;
};

namespace BuiltInKnowledge {

// The twelve built-in rules, in the order they are tried and listed.
const std::vector<BuiltInRule>& rules();

// The built-in merchant directory's table: 275 entries in table order.
const std::vector<DirectoryEntry>& merchants();

}  // namespace BuiltInKnowledge

namespace BuiltInRuleSet {

struct Compiled {
    BuiltInRule rule;
    std::unique_ptr<CompiledPattern> regex;  // case-insensitive
};

// The twelve rules with their patterns, in table order.
const std::vector<Compiled>& compiled();

// The first rule, in table order, that is not switched off, allows the
// amount's direction (money in is positive) and the account type, and whose
// pattern occurs in `normalized`; nullptr when none does. The rule lives for
// the whole process.
const BuiltInRule* match(std::string_view normalized, Cents amount, std::optional<AccountType> accountType,
                         const std::set<std::string>& disabled);

}  // namespace BuiltInRuleSet

namespace BankCategoryMap {

// The bank's category labels (in normal form) and the category names they
// map to, in table order.
const std::vector<std::pair<std::string, std::string>>& table();

// The category name for a bank's category label, compared in normal form;
// absent for an absent, blank or unknown label.
std::optional<std::string> categoryName(const std::optional<std::string>& label);

}  // namespace BankCategoryMap

// A directory of merchants compiled for searching bank text. A value: it
// never changes after it is built.
class MerchantDirectory {
public:
    struct CompiledPhrase {
        std::string text;  // the phrase without its "~"; its UTF-8 bytes are what is searched
        bool allowSuffix = false;
        std::size_t entryIndex = 0;

        bool operator==(const CompiledPhrase&) const = default;
    };

    struct PhraseKey {
        std::string key;
        std::size_t entryIndex = 0;

        bool operator==(const PhraseKey&) const = default;
    };

    struct Hit {
        DirectoryEntry entry;
        std::string phrase;  // the phrase that matched, without its "~"

        bool operator==(const Hit&) const = default;
    };

    struct Closest {
        DirectoryEntry entry;
        int score = 0;

        bool operator==(const Closest&) const = default;
    };

    explicit MerchantDirectory(std::vector<DirectoryEntry> entries);

    // The built-in table, compiled once per process.
    static const MerchantDirectory& shared();

    const std::vector<DirectoryEntry>& entries() const { return entries_; }
    // Every phrase in search order: longest first, equal lengths in table order.
    const std::vector<CompiledPhrase>& phrases() const { return phrases_; }
    // Merchant keys of the phrases and names (of 3 characters or more).
    const std::vector<PhraseKey>& phraseKeys() const { return phraseKeys_; }

    // The first phrase, in search order, that occurs as a whole word in
    // `text` (upper case, single spaces: a reading's core text or a bank
    // merchant name in normal form).
    std::optional<Hit> match(std::string_view text) const;

    // The entry whose keys are closest to `key`, when its score reaches
    // `minimumScore` and leads every other entry by 5 points or more.
    std::optional<Closest> closest(std::string_view key, int minimumScore) const;

private:
    // For each phrase in search order, its first and last pair of bytes (a
    // phrase can only occur in a text holding both), or absent for a phrase
    // shorter than two bytes.
    struct PhraseBigrams {
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        bool present = false;
    };

    std::vector<DirectoryEntry> entries_;
    std::vector<CompiledPhrase> phrases_;
    std::vector<PhraseBigrams> bigrams_;
    std::vector<PhraseKey> phraseKeys_;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::DirectoryEntry> {
    std::size_t operator()(const mossbridge::DirectoryEntry& entry) const noexcept;
};

template <>
struct std::hash<mossbridge::MerchantDirectory::Hit> {
    std::size_t operator()(const mossbridge::MerchantDirectory::Hit& hit) const noexcept;
};
