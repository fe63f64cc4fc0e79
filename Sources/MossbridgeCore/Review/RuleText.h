#pragma once

// The one-line texts of the rules screen and the reading of what the rule editor's fields hold.
//
// What these functions keep true:
//  1. Each text is a pure function of its arguments and the ledger it reads names from; nothing is cached, so a
//     renamed or deleted account or category shows at the next draw.
//  2. Money is shown in the currency of what it concerns: a rule's bounds in the one currency its accounts share,
//     else in the ledger's report currency. No literal currency code is assumed.
//  3. Reading a bound never drops what the user typed: a text that is not an amount, or a lower bound above the
//     upper one, comes back as the sentence to show beside the field, and the rule is not built from it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Ledger/Ledger.h"
#include "Matching/BuiltInKnowledge.h"
#include "Records/Models.h"
#include "Values/Money.h"

namespace mossbridge {

namespace RuleText {

// "Text contains “AUTOLOAN” in Checking, money out only, at least $5.00 → Car loan · Transfer".
std::string summary(const Rule& rule, const Ledger& ledger);
// The currency a rule's amounts are read and shown in.
std::string currency(const Rule& rule, const Ledger& ledger);
// "Income: Salary · money in only · checking, savings accounts".
std::string builtInSummary(const BuiltInRule& rule);
// "3 transactions · always Groceries · recognizes 2 bank texts".
std::string merchantDetail(const Merchant& merchant, std::size_t count, const Ledger& ledger);
// "1 transaction", "3 transactions": a plain count and the noun, "s" unless the count is exactly 1.
std::string counted(std::size_t count, std::string_view noun);

}  // namespace RuleText

// The amount bounds of the rule editor, read from what was typed.
struct RuleBounds {
    std::optional<Cents> minimum;
    std::optional<Cents> maximum;
    // The sentences shown beside each field; absent when the field is fine.
    std::optional<std::string> minimumError;
    std::optional<std::string> maximumError;

    bool isValid() const { return !minimumError && !maximumError; }

    // An empty (or blank) field is no bound; any other text must read as money, and its absolute value is the
    // bound (a typed "-12.50" is 1250 cents). A lower bound above the upper one is refused on the upper field.
    static RuleBounds read(std::string_view minimumText, std::string_view maximumText);

    static constexpr const char* kUnreadable = "That isn't an amount. Type it like 12.50, or leave it empty.";
    static constexpr const char* kOutOfOrder = "This is less than “At least”.";
};

}  // namespace mossbridge
