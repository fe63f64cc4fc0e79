/*
 * Builds random transactions from one generator and reduces a list of texts to a single 64-bit
 * number. The small helpers for text, ids and details all advance the same generator, so a seed
 * gives the same records only while the number, order and bounds of the draws stay as they are.
 * Changing one draw shifts those after it and with them any digest pinned in a test. Plain
 * remainders are used because the output of std::mt19937_64 is fixed by the standard, while that
 * of the library's distributions is not.
 */
#pragma once

// Transactions drawn at random over every member the stored record holds, each optional member absent, empty or
// set, with nested values of every size; and a digest of their stored texts. A digest taken from this program's
// writer pins the stored bytes: a change to how a transaction is held in memory must leave it as it was.

#include <cstdint>
#include <random>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Records/Models.h"

namespace mossbridge::testing {

inline std::string randomStoredText(std::mt19937_64& random) {
    // Quotes, back slashes and the newline need escaping in JSON, and \xFF is not valid UTF-8.
    // Zero to six pieces are joined, so the text can also be empty.
    static const char* const kPieces[] = {"STAR", " ", "\"", "\\", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\n",
                                          "12", "Market", "#", "-"};
    std::string text;
    const int pieces = static_cast<int>(random() % 7);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    return text;
}

inline UUID randomStoredID(std::mt19937_64& random) {
    UUID id;
    // Each byte takes its own draw and keeps the low eight bits; no version or variant bits are
    // set.
    for (auto& byte : id.bytes) byte = static_cast<std::uint8_t>(random());
    return id;
}

inline TransactionDetails randomStoredDetails(std::mt19937_64& random) {
    // Braces evaluate their members from left to right, so several draws in one list keep a fixed
    // order. Days stop at 28 so that each month accepts them, and the amount runs from -100000 to
    // 99999.
    return TransactionDetails{LocalDate{2000 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 12),
                                        1 + static_cast<int>(random() % 28)},
                              static_cast<Cents>(random() % 200000) - 100000, randomStoredText(random)};
}

// Each optional member: absent, or (now and then) holding an empty value, or holding a drawn one.
inline LedgerTransaction randomStoredTransaction(std::mt19937_64& random) {
    // Gives 0 to outOf - 1. outOf must be above zero, since the remainder by zero is undefined.
    const auto draw = [&random](int outOf) { return static_cast<int>(random() % static_cast<std::uint64_t>(outOf)); };
    // A quarter of the draws give no value, a quarter an empty one, and half a drawn text. Absent
    // and empty must stay apart in the stored form.
    const auto maybeText = [&]() -> std::optional<std::string> {
        switch (draw(4)) {
            case 0: return std::nullopt;
            case 1: return std::string();
            default: return randomStoredText(random);
        }
    };
    const auto maybeID = [&]() -> std::optional<UUID> {
        if (draw(2) == 0) return std::nullopt;
        return randomStoredID(random);
    };
    // One draw per statement: the order of a call's arguments is the compiler's choice.
    const UUID id = randomStoredID(random);
    const UUID accountID = randomStoredID(random);
    const std::optional<UUID> batchID = maybeID();
    const int sourceLine = draw(100000);
    const LocalDate date{2020, 1 + draw(12), 1 + draw(28)};
    std::optional<LocalDate> postedDate;
    if (draw(2) == 0) postedDate = LocalDate{2021, 1 + draw(12), 1};
    const Cents amount = static_cast<Cents>(random() % 2000000) - 1000000;
    const std::string currency = draw(3) == 0 ? "EUR" : "USD";
    std::string description = randomStoredText(random);
    std::optional<std::string> bankMerchant = maybeText();
    std::optional<std::string> bankCategory = maybeText();
    std::optional<std::string> checkNumber = maybeText();
    const TransactionStatus status = draw(2) == 0 ? TransactionStatus::posted : TransactionStatus::pending;
    std::string fingerprint = randomStoredText(random);
    const int occurrence = draw(4);
    // Everything was drawn beforehand, so the unspecified order of these arguments cannot change
    // the record. The moved strings are not used again.
    LedgerTransaction t(id, accountID, batchID, sourceLine, date, postedDate, amount, currency,
                        std::move(description), std::move(bankMerchant), std::move(bankCategory),
                        std::move(checkNumber), status, std::move(fingerprint), occurrence);
    // The cast relies on cases numbered from 0 without gaps: draw(4) gives 0 to 3 and draw(10)
    // gives 0 to 9. A case numbered beyond the bound is not drawn.
    t.kind = static_cast<TransactionKind>(draw(4));
    t.categoryID = maybeID();
    t.merchantID = maybeID();
    t.method = static_cast<MatchMethod>(draw(10));
    t.evidence = randomStoredText(random);
    t.review = static_cast<ReviewState>(draw(4));
    if (draw(3) == 0) {
        t.suggestion = Suggestion{maybeText(), maybeID(), static_cast<TransactionKind>(draw(4)),
                                  static_cast<MatchMethod>(draw(10)), randomStoredText(random)};
    }
    t.transferPairID = maybeID();
    t.supersededBy = maybeID();
    t.voided = draw(2) == 0;
    t.note = randomStoredText(random);
    const auto maybeAssignment = [&]() -> std::optional<SpendingAssignment> {
        switch (draw(4)) {
            case 0: return std::nullopt;
            case 1: return SpendingAssignment::shared();
            case 2: return SpendingAssignment::unassigned();
            default: return SpendingAssignment::person(randomStoredID(random));
        }
    };
    t.spendingAssignment = maybeAssignment();
    t.inheritedAssignment = maybeAssignment();
    t.cardIdentifier = maybeText();
    if (draw(4) == 0) t.entrySource = draw(2) == 0 ? TransactionEntrySource::manual : TransactionEntrySource::openingBalance;
    if (draw(3) == 0) t.originalDetails = randomStoredDetails(random);
    if (draw(3) == 0) {
        // emplace() makes a present but empty list, and the loop then adds zero to two entries, so
        // absent, empty and filled lists all occur.
        t.revisions.emplace();
        for (int i = draw(3); i > 0; --i) {
            // Quarters of a second are exact in a double at this size, so the drawn time itself
            // carries no rounding.
            t.revisions->push_back(TransactionRevision{randomStoredID(random), Date{1.7e9 + draw(1000000) / 4.0},
                                                       randomStoredDetails(random), randomStoredDetails(random),
                                                       randomStoredText(random)});
        }
    }
    if (draw(3) == 0) {
        t.splits.emplace();
        for (int i = draw(4); i > 0; --i) {
            t.splits->push_back(TransactionSplit{randomStoredID(random), randomStoredID(random),
                                                 static_cast<Cents>(draw(100000)), randomStoredText(random)});
        }
    }
    t.externalID = maybeText();
    return t;
}

// FNV-1a over the texts, each closed by a newline.
inline std::uint64_t storedTextDigest(const std::vector<std::string>& texts) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::string& text : texts) {
        // The newline marks where a text ends: without it, "ab" and "c" would give the same digest
        // as "a" and "bc".
        for (const char c : text + '\n') {
            // char may be signed, and a byte such as \xC3 would then spread ones over the upper
            // bits of the hash. The cast keeps the digest the same on each platform; the
            // multiplication wraps modulo 2^64 by design.
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

}  // namespace mossbridge::testing
