#pragma once

// The entry builders and the household of the demo ledger (DemoLedger.h).
//
// What a build keeps true:
//  1. Every builder entry takes the next value of one entry counter, from 1, as its `sourceLine` and in its
//     fingerprint ("demo:<n>"), so the numbering is the order in which the build makes its entries.
//  2. Every draw takes the next value of one random sequence (a 64-bit linear congruential state that starts at
//     a fixed seed and is never reset), so a build for one today always draws the same values in the same order.
//  3. An entry carries exactly the filing its caller passes: nothing is filed by the matcher or paired afterwards.
//  4. Only identifiers are random: the counter, the draws and the calendar decide everything else.
//
// The build runs in three stretches on one ledger and one builder: the household set-up, the monthly activity,
// then the closing month's one-off events, budgets and import batches.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Ledger/Ledger.h"
#include "Records/Models.h"
#include "Values/LocalDate.h"
#include "Values/UUID.h"

namespace mossbridge::DemoLedger {

// The household's people and accounts, and the span of its history.
struct Household {
    Person alex, sam, riley;
    Account checking, everydayCard, travelCard, rileyDebit, savings, cashWallet;
    // The first day of the thirteenth month before `end`'s, and the last day of the month before today's.
    LocalDate start, end;
};

// The last day of the month before `today`'s month.
LocalDate endDate(LocalDate today);
// The first day of the end date's month, thirteen months back.
LocalDate startDate(LocalDate today);

// Sets up the household on an empty ledger: the default categories, the people, the accounts and cards, and the
// settings the demo changes.
Household setUpHousehold(Ledger& ledger, LocalDate today);

// Evidence of a demo entry the on-device model is said to have filed.
std::string aiFilingEvidence();
inline constexpr const char* kDemoEvidence = "Fictional demo transaction.";
inline constexpr std::uint64_t kRandomSeed = 194726;

// Makes the demo's entries on one ledger and holds the entry counter and the random state between them.
class Builder {
public:
    explicit Builder(Ledger& ledger) : ledger_(ledger) {}

    // One transaction with exactly the given filing. The merchant is found by name (letter case ignored) or made
    // with the category and kind given here; the category is looked up by name afresh (empty or unknown: none).
    // The amount is stored unchanged (money out negative). Returns the new transaction's id.
    UUID add(const Account& account, LocalDate date, std::string_view merchantName, Cents amount,
             std::string_view categoryName, TransactionKind kind = TransactionKind::expense,
             const std::optional<std::string>& raw = std::nullopt, MatchMethod method = MatchMethod::directory,
             ReviewState state = ReviewState::confirmed, std::string_view note = {},
             const std::optional<std::string>& card = std::nullopt);

    // A linked pair: `amount` (positive) leaves `from` on `date` and reaches `to` the next day.
    void transfer(const Account& from, const Account& to, LocalDate date, Cents amount, std::string_view text);

    // One draw below `below` (at least 1): the state steps once and its upper half, modulo `below`, is the value.
    std::uint64_t draw(std::uint64_t below);

    std::int64_t entryCount() const { return entryCount_; }
    std::uint64_t randomState() const { return randomState_; }
    std::int64_t drawCount() const { return drawCount_; }
    Ledger& ledger() { return ledger_; }

private:
    Ledger& ledger_;
    std::int64_t entryCount_ = 0;
    std::uint64_t randomState_ = kRandomSeed;
    std::int64_t drawCount_ = 0;
};

// The fourteen months of routine activity, from the start date's month through the end date's.
void addMonthlyActivity(Builder& builder, const Household& household);
// The closing month's one-off events, the cash wallet, the correction, the budgets and the import batches; ends
// by emptying the undo log.
void addClosingEvents(Builder& builder, const Household& household, LocalDate today);

}  // namespace mossbridge::DemoLedger
