#pragma once

// Recurring and unusual charges: what the household pays on a steady rhythm, and which single charges of a
// period stand far above what the same merchant usually takes.
//
// Both are pure functions of the ledger and a filter. What they keep true:
//  1. Only posted, active spending with money going out takes part (a refund, pending charge, transfer or
//     income never does), and only within the filter's account, currency and people scope.
//  2. Charges are grouped by merchant identity (the filed merchant, else the bank-text key), each group in
//     date order with same-day charges in id-text order, so every figure is the same however the ledger's
//     maps happen to iterate.
//  3. Amounts are positive cents of money out; nothing here wraps: products and differences saturate at the
//     ends of the 64-bit range rather than turning into wrong figures.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Records/ModelsJSON.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
struct ReportFilter;

// The rhythm of a recurring charge.
enum class Cadence { weekly, monthly, yearly };

template <>
struct EnumTraits<Cadence> {
    static constexpr std::string_view kTypeName = "cadence";
    static constexpr std::array<std::pair<Cadence, std::string_view>, 3> kCases{{
        {Cadence::weekly, "weekly"},
        {Cadence::monthly, "monthly"},
        {Cadence::yearly, "yearly"},
    }};
};

// "Weekly", "Monthly", "Yearly".
std::string_view label(Cadence cadence);
// How many charges make a year: 52, 12 or 1 (a weekly charge is not scaled by 365/7).
std::int64_t yearlyMultiplier(Cadence cadence);
// How many days after its latest charge a charge still counts as running: 13, 48 or 550.
std::int64_t activeWindowDays(Cadence cadence);
// The latest charge's date moved on by one period: 7 days, one calendar month (day clamped to the month's
// length) or 365 days.
LocalDate nextExpected(Cadence cadence, LocalDate lastDate);

// One merchant's recurring charge.
struct RecurringCharge {
    std::string id;  // the merchant identity's id
    std::string merchantName;
    Cadence cadence = Cadence::monthly;
    Cents typicalAmount = 0;  // median of the three latest charges
    Cents lastAmount = 0;
    Cents previousAmount = 0;
    LocalDate lastDate;
    LocalDate nextExpected;
    std::int64_t count = 0;  // every charge of the merchant, not only the twelve judged
    bool isActive = false;
    std::vector<UUID> transactionIDs;  // every charge, oldest first

    // The typical amount times the charges of a year; saturates rather than overflowing.
    Cents yearlyCost() const;
    bool priceChanged() const { return lastAmount != previousAmount; }

    friend bool operator==(const RecurringCharge&, const RecurringCharge&) = default;
};

// One charge far above the merchant's usual, or a large first charge.
struct UnusualCharge {
    UUID transactionID;
    std::string merchantName;
    LocalDate date;
    Cents amount = 0;                  // money out, positive
    std::optional<Cents> usualAmount;  // absent for a large first charge
    std::string reason;

    const UUID& id() const { return transactionID; }

    friend bool operator==(const UnusualCharge&, const UnusualCharge&) = default;
};

namespace Insights {

// The recurring charges of the whole history up to `asOf` (the filter's span plays no part) within the
// filter's scope: running ones first, then by yearly cost (largest first), then by merchant name.
std::vector<RecurringCharge> recurring(const Ledger& ledger, const ReportFilter& filter, LocalDate asOf);

// The unusual charges dated within the filter's span, each measured against the merchant's in-scope history
// of any date; largest first, equal amounts by transaction id text descending.
std::vector<UnusualCharge> unusual(const Ledger& ledger, const ReportFilter& filter);

// Building blocks of the two above.

// The band (weekly 6-8 days, monthly 26-35, yearly 350-380) that holds at least two thirds of the gaps
// (rounded up, and at least two); absent when none does or there are no gaps.
std::optional<Cadence> cadenceFor(std::span<const std::int64_t> gaps);
// The middle amount; for an even count the mean of the two middle ones, the fraction dropped; 0 for none.
Cents median(std::vector<Cents> amounts);

}  // namespace Insights

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::RecurringCharge> {
    std::size_t operator()(const mossbridge::RecurringCharge& charge) const noexcept;
};
template <>
struct std::hash<mossbridge::UnusualCharge> {
    std::size_t operator()(const mossbridge::UnusualCharge& charge) const noexcept;
};
