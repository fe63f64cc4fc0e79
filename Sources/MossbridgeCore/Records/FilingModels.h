/*
 * Defines the vocabularies used to describe a filing, and the record of a filing that is proposed
 * but not yet accepted. Each enum has an EnumTraits specialisation that pairs its enumerators with
 * text, while the label functions give separate wording for display. Suggestion joins a kind and a
 * match method with an optional merchant name and category, and can become a JSON tree, be
 * appended as JSON text, or be read back from a tree.
 */
#pragma once

// How a transaction is filed: its kind, status, the source of the filing, the
// review state, and a proposed filing that waits for the user.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Records/ModelsJSON.h"
#include "Values/UUID.h"

namespace mossbridge {

enum class TransactionKind { expense, income, transfer, unknown };

template <>
struct EnumTraits<TransactionKind> {
    static constexpr std::string_view kTypeName = "transaction kind";
    // The array size is written out, so a new kind needs both a new pair and a larger count.
    // Raising only the count still compiles and leaves a last entry of `expense` with empty text.
    static constexpr std::array<std::pair<TransactionKind, std::string_view>, 4> kCases{{
        {TransactionKind::expense, "expense"},
        {TransactionKind::income, "income"},
        {TransactionKind::transfer, "transfer"},
        {TransactionKind::unknown, "unknown"},
    }};
};

// "Spending", "Income", "Transfer", "Needs review".
std::string_view label(TransactionKind kind);

enum class TransactionStatus { posted, pending };

template <>
struct EnumTraits<TransactionStatus> {
    static constexpr std::string_view kTypeName = "transaction status";
    static constexpr std::array<std::pair<TransactionStatus, std::string_view>, 2> kCases{{
        {TransactionStatus::posted, "posted"},
        {TransactionStatus::pending, "pending"},
    }};
};

enum class MatchMethod {
    manual,
    userRule,
    learned,
    builtInRule,
    directory,
    bankMerchant,
    transferPair,
    similar,
    ai,
    none,
};

template <>
struct EnumTraits<MatchMethod> {
    static constexpr std::string_view kTypeName = "match method";
    static constexpr std::array<std::pair<MatchMethod, std::string_view>, 10> kCases{{
        {MatchMethod::manual, "manual"},
        {MatchMethod::userRule, "userRule"},
        {MatchMethod::learned, "learned"},
        {MatchMethod::builtInRule, "builtInRule"},
        {MatchMethod::directory, "directory"},
        {MatchMethod::bankMerchant, "bankMerchant"},
        {MatchMethod::transferPair, "transferPair"},
        {MatchMethod::similar, "similar"},
        {MatchMethod::ai, "ai"},
        {MatchMethod::none, "none"},
    }};
};

// "Set by you", "Your rule", ..., "Filed by On-Device AI", "Not matched".
std::string_view label(MatchMethod method);

enum class ReviewState { confirmed, automatic, suggested, unresolved };

template <>
struct EnumTraits<ReviewState> {
    static constexpr std::string_view kTypeName = "review state";
    static constexpr std::array<std::pair<ReviewState, std::string_view>, 4> kCases{{
        {ReviewState::confirmed, "confirmed"},
        {ReviewState::automatic, "automatic"},
        {ReviewState::suggested, "suggested"},
        {ReviewState::unresolved, "unresolved"},
    }};
};

// `suggested` and `unresolved` wait for the user.
constexpr bool waitsForUser(ReviewState state) {
    // These are plain comparisons, so a state added to the enum counts as not waiting until it is
    // named here.
    return state == ReviewState::suggested || state == ReviewState::unresolved;
}

// A proposed filing waiting for approval.
struct Suggestion {
    std::optional<std::string> merchantName;
    std::optional<UUID> categoryID;
    // With `unknown`, `none` and both optionals empty, a default-constructed suggestion proposes
    // nothing.
    TransactionKind kind = TransactionKind::unknown;
    MatchMethod source = MatchMethod::none;
    std::string reason;

    // The tuple holds references into this object, so it must not outlive it. A new member has to
    // be listed here to take part in whatever is built on the tuple.
    auto fields() const { return std::tie(merchantName, categoryID, kind, source, reason); }
    MOSSBRIDGE_RECORD_VALUE(Suggestion)
};

Json toJSON(const Suggestion& suggestion);
// Exactly `dumpJSON(toJSON(suggestion))`, appended to `out`.
void appendJSON(std::string& out, const Suggestion& suggestion);
template <>
Suggestion fromJSON<Suggestion>(const Json& json);

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::Suggestion)
