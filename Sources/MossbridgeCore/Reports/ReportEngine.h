#pragma once

// Reports: what a period's figures are, what they leave out, and how they compare.
//
// A report is a pure function of the ledger, a filter and the date given as today; it never changes the ledger
// and never fails. What the report keeps true:
//  1. Only *counted* transactions reach the figures: active (not superseded, not voided), in the filter's scope,
//     dated within the span, and posted. Pending ones are tallied apart, whatever their kind.
//  2. The tally goes by kind alone: spending and income reach the totals; transfers and transactions that need
//     review are only counted beside them. A spending row with a positive amount is a refund and nets against
//     its category, its merchant and its month.
//  3. Sums are exact 64-bit cents; no rounding happens anywhere except in the derived percentages.
//  4. Every list comes fully ordered: transactions in report order (date, then id text); lines by amount
//     descending, then name in text order (scalar values of the composed text, no locale).
//  5. Amounts written into sentences are in the report's currency.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Records/DataNote.h"
#include "Reports/ReportFilter.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
class Account;
struct LedgerTransaction;

// The id and name a transaction is grouped under in reports, insights, answers and exports: the filed
// merchant's id text and name, else "key:" and the bank-text key with the key in title case.
struct MerchantIdentity {
    std::string id;
    std::string name;
    friend bool operator==(const MerchantIdentity&, const MerchantIdentity&) = default;
};

// Spending or income grouped under one merchant identity.
struct MerchantLine {
    std::string id;
    std::string name;  // as first met in report order
    Cents amount = 0;
    std::int64_t count = 0;
    std::vector<UUID> transactionIDs;
    friend bool operator==(const MerchantLine&, const MerchantLine&) = default;
};

// Spending in one category with its merchants.
struct CategoryLine {
    static constexpr const char* kUncategorizedID = "uncategorized";

    std::string id;  // the category id's text, or "uncategorized"
    std::optional<UUID> categoryID;
    std::string name;
    std::int64_t colorIndex = -1;
    Cents amount = 0;   // spending net of refunds; may be negative
    Cents refunds = 0;  // a positive sum
    std::int64_t count = 0;
    std::vector<MerchantLine> merchants;
    std::vector<UUID> transactionIDs;
    friend bool operator==(const CategoryLine&, const CategoryLine&) = default;
};

struct MonthLine {
    std::string monthKey;  // "yyyy-MM"
    Cents income = 0;
    Cents spending = 0;  // net of refunds
    Cents net() const { return income - spending; }
    friend bool operator==(const MonthLine&, const MonthLine&) = default;
};

// The absolute value of an amount; the most negative one gives the largest rather than overflowing.
Cents magnitudeCents(Cents cents);
// Adds to a report total that clamps at the ends of the 64-bit range instead of wrapping: no household reaches
// them, and a wrapped total would be a wrong figure where a clamped one is only a saturated one.
void addClamped(Cents& total, Cents amount);

struct Report {
    ReportFilter filter;
    std::string scopeLabel;
    Cents income = 0;
    Cents spending = 0;
    Cents refunds = 0;
    std::vector<CategoryLine> categories;
    std::vector<MerchantLine> incomeSources;
    std::vector<MerchantLine> topMerchants;  // at most `kTopMerchantCount`
    std::vector<MonthLine> months;
    std::int64_t transferCount = 0;
    Cents transferVolume = 0;
    std::int64_t unknownCount = 0;
    Cents unknownIn = 0;
    Cents unknownOut = 0;  // zero or negative
    std::vector<UUID> unknownIDs;
    std::int64_t pendingCount = 0;
    Cents pendingTotal = 0;
    std::vector<UUID> includedIDs;
    std::vector<UUID> aiFiledIDs;
    std::vector<DataNote> notes;
    std::vector<std::string> accountNames;
    Cents giftsReceived = 0;

    static constexpr std::size_t kTopMerchantCount = 15;

    Cents savings() const { return income - spending; }
    // Savings in tenths of a percent of income, halves away from zero; absent for income below one cent.
    std::optional<std::int64_t> savingsRateTenths() const;
    // Nothing waits in review and nothing is pending.
    bool isComplete() const { return unknownCount == 0 && pendingCount == 0; }
};

// One category's amount in a period and in the period before.
struct CategoryChange {
    std::string id;
    std::string name;
    Cents current = 0;
    Cents previous = 0;
    Cents change() const { return current - previous; }
    // Absent when `previous` is 0.
    std::optional<std::int64_t> changeTenths() const;
    friend bool operator==(const CategoryChange&, const CategoryChange&) = default;
};

struct ReportComparison {
    Report current;
    Report previous;
    // By size of change, largest first, then by name.
    std::vector<CategoryChange> categoryChanges;

    Cents spendingChange() const { return current.spending - previous.spending; }
    Cents incomeChange() const { return current.income - previous.income; }

    // Two report builds: the filter's span and the span just before it (`DateSpan::previous`).
    static ReportComparison build(const Ledger& ledger, const ReportFilter& filter, LocalDate today);
};

// One monthly budget measured against a report.
struct BudgetLine {
    UUID categoryID;
    std::string name;
    std::int64_t colorIndex = 0;
    Cents budgeted = 0;  // monthly amount times the months the period touches
    Cents spent = 0;

    const UUID& id() const { return categoryID; }
    Cents remaining() const { return budgeted - spent; }
    // Absent when `budgeted` is below one cent.
    std::optional<std::int64_t> usedTenths() const;
    bool isOver() const { return spent > budgeted; }
    friend bool operator==(const BudgetLine&, const BudgetLine&) = default;
};

namespace BudgetReport {
// One line per budget whose category still exists, sorted by name (stable).
std::vector<BudgetLine> lines(const Ledger& ledger, const Report& report);
// From the first day of a month to the last day of a month.
bool coversWholeMonths(const DateSpan& span);
}  // namespace BudgetReport

namespace ReportEngine {

Report build(const Ledger& ledger, const ReportFilter& filter, LocalDate today);

MerchantIdentity merchantIdentity(const LedgerTransaction& transaction, const Ledger& ledger);

// The notes of one report, in the order needs review, pending, account notes by account name, other
// currencies, chosen people, period not over. `accounts` are the accounts the report covers.
std::vector<DataNote> dataNotes(const Ledger& ledger, const ReportFilter& filter, const std::vector<Account>& accounts,
                                LocalDate today, std::int64_t unknownCount, Cents unknownIn, Cents unknownOut,
                                std::int64_t pendingCount, Cents pendingTotal);

// The first and last date of each account's live transactions (pending ones included), by account id.
using AccountDateRanges = std::unordered_map<UUID, std::pair<LocalDate, LocalDate>>;
// The same notes from date ranges the caller already gathered (report building does so in its own pass over
// the ledger); `dateRanges` must cover every account of `accounts` that has live transactions.
std::vector<DataNote> dataNotes(const Ledger& ledger, const ReportFilter& filter, const std::vector<Account>& accounts,
                                const AccountDateRanges& dateRanges, LocalDate today, std::int64_t unknownCount,
                                Cents unknownIn, Cents unknownOut, std::int64_t pendingCount, Cents pendingTotal);

// Whether a gap of `missingDays` is normal for an account whose transactions fall on `dates`.
bool usuallyQuiet(const std::vector<LocalDate>& dates, std::int64_t missingDays);

}  // namespace ReportEngine

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::MerchantLine> {
    std::size_t operator()(const mossbridge::MerchantLine& line) const noexcept;
};
template <>
struct std::hash<mossbridge::CategoryLine> {
    std::size_t operator()(const mossbridge::CategoryLine& line) const noexcept;
};
template <>
struct std::hash<mossbridge::MonthLine> {
    std::size_t operator()(const mossbridge::MonthLine& line) const noexcept;
};
template <>
struct std::hash<mossbridge::CategoryChange> {
    std::size_t operator()(const mossbridge::CategoryChange& change) const noexcept;
};
template <>
struct std::hash<mossbridge::BudgetLine> {
    std::size_t operator()(const mossbridge::BudgetLine& line) const noexcept;
};
