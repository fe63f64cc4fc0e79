#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mossbridge {

// The one reading of a bank's description of a transaction.
//
// The merchant key is a stored format: learned merchants, model filings and
// Review groups are keyed by it, so every step of the reading is exact and
// its order is part of that format. Every function here is pure and may run
// on any thread; the pattern tables behind them are compiled once per
// process, on first use.
struct MerchantText {
    std::string normalized;                  // the whole description in normal form
    std::string core;                        // `normalized` less card, ACH and point-of-sale wrappers
    std::optional<std::string> via;          // "PayPal", "Venmo", "Cash App", "Zelle", "Google", "Apple Cash"
    std::optional<std::string> counterpart;  // what the service's wording names
    std::string key;                         // the merchant key; may be empty

    MerchantText() = default;

    // Reads `raw` afresh. Prefer `read`, which gives the same reading from
    // a process-wide cache.
    explicit MerchantText(std::string_view raw);

    // The reading of `raw`, from a bounded, thread-safe, process-wide cache
    // keyed by the raw text. Always equal to `MerchantText(raw)`.
    static MerchantText read(std::string_view raw);
    // `read(raw).key`, copying only the key out of the cache.
    static std::string readKey(std::string_view raw);

    // Reads `raw` afresh running every pattern on every text, where the
    // reading above first checks that a text holds the literal wording a
    // pattern needs. Always equal to `MerchantText(raw)`: it is kept as the
    // reference the checks are held to.
    static MerchantText readWithEveryPattern(std::string_view raw);

    // titleCase(key)
    std::string displayName() const;

    bool operator==(const MerchantText&) const = default;

    // Upper case (full Unicode mapping), every run of white space (no-break
    // space and line breaks included) one space, no space at either end.
    static std::string normalize(std::string_view text);

    // The normal form of a bank's optional merchant name, or absent when
    // there is none or it holds nothing but white space: an empty name is
    // never a merchant name.
    static std::optional<std::string> normalizeName(const std::optional<std::string>& text);

    // Takes card, ACH and point-of-sale wording off a normalised text.
    static std::string stripWrappers(std::string_view normalizedText);

    // Takes a payment-processor ("SQ *", "TST*", …) or shop prefix ("SP ")
    // off; gives the input back when nothing would remain.
    static std::string stripFacilitator(std::string_view text);

    // The merchant key of an upper-case text.
    static std::string makeKey(std::string_view upperText);

    // Whether a word (after the first) ends the merchant's name in a key:
    // store numbers, phone numbers, order codes, web addresses.
    static bool isReferenceToken(std::string_view word);

    // The runs of letters A-Z of a text, joined by single spaces.
    static std::string lettersOnly(std::string_view text);

    // Display casing of bank text: short all-consonant words ("BP", "CVS")
    // stay in capitals, every other word is capitalised.
    static std::string titleCase(std::string_view text);

    // Number of readings the process-wide cache holds at most.
    static constexpr std::size_t readCacheCapacity = 131072;
};

// Grades how alike two merchant keys are, 0 to 100.
namespace KeySimilarity {

// `floor` is the caller's least interesting score: when it is positive, a
// pair whose lengths alone keep it below the floor scores 0 at once. Pass 0
// for an exact score of every pair.
int score(std::string_view a, std::string_view b, int floor);

}  // namespace KeySimilarity

// Whole-word search of a phrase in bank text, over UTF-8 bytes. Letters and
// digits of ASCII are word bytes; every other byte is a boundary.
namespace PhraseSearch {

// With `allowSuffix` the phrase may run on into further letters or digits
// (it marks a word start). Allocates nothing and folds no case.
bool contains(std::string_view text, std::string_view phrase, bool allowSuffix);

}  // namespace PhraseSearch

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::MerchantText> {
    std::size_t operator()(const mossbridge::MerchantText& reading) const noexcept;
};
