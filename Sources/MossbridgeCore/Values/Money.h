#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mossbridge {

// Amounts are exact signed counts of cents everywhere; a double never holds money.
using Cents = std::int64_t;

// Turns cents into text and text into cents, and computes shares and changes in
// tenths of a percent. Text produced here is for people: it never feeds back
// into arithmetic (parse what the user typed, never what was formatted for show).
namespace Money {

// The minus sign shown on screen (U+2212); plain text uses "-".
inline constexpr std::string_view kMinusSign = "\u2212";

// The largest whole-unit part the parser accepts, and so the largest magnitude
// any parsed amount can have (plus 99 cents).
inline constexpr std::int64_t kMaxParsedWholeUnits = 900'000'000'000;

// "−$1,234.56", "EUR 1,234.56"; `plain` uses "-", `showPlus` adds "+" to positives.
std::string format(Cents cents, std::string_view currency, bool plain = false, bool showPlus = false);
// Rounded to whole units, halves up: "−$3" for −250 cents.
std::string formatWhole(Cents cents, std::string_view currency);
// "-1234.05": the form of edit fields and files, which parseCents reads back unchanged.
std::string decimalString(Cents cents);
// 1234567 -> "1,234,567".
std::string grouped(std::uint64_t number);
// 125 -> "12.5%", −3 -> "−0.3%".
std::string percentText(std::int64_t tenths, bool showPlus = false);

// A part's share of a total in tenths of a percent, halves away from zero;
// absent for a total below one cent (or a product outside 64 bits).
std::optional<std::int64_t> shareTenths(Cents part, Cents total);
// The change from one amount to another in tenths of a percent of |from|;
// absent when from is zero (or a product outside 64 bits).
std::optional<std::int64_t> changeTenthsOfPercent(Cents from, Cents to);

// Reads what people type and what bank files hold: "$1,234.56", "(12.34)",
// "12.34-", "USD 5". Absent for anything that is not an amount; never throws.
std::optional<Cents> parseCents(std::string_view text);

// Checked arithmetic for sums that could leave the 64-bit range: absent on overflow.
std::optional<Cents> checkedAdd(Cents a, Cents b);
std::optional<Cents> checkedSubtract(Cents a, Cents b);
std::optional<Cents> checkedMultiply(Cents a, std::int64_t factor);
std::optional<Cents> checkedSum(std::span<const Cents> amounts);

}  // namespace Money

}  // namespace mossbridge
