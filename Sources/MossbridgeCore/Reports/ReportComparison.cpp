// A period beside the one before it, and monthly budgets against a period.
//
// Budgets are never prorated by days: each month a period touches counts in full, so a budget of 400.00 over
// 20 March to 5 April is 800.00. Screens say so when `coversWholeMonths` is false.

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Ledger/Ledger.h"
#include "Reports/ReportEngine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Size of the change in either direction, used as a sort key. A difference too large for 64 bits
// counts as the largest amount instead of wrapping to a wrong sign.
Cents magnitudeOfChange(const CategoryChange& change) {
    Cents difference = 0;
    if (__builtin_sub_overflow(change.current, change.previous, &difference)) {
        return std::numeric_limits<Cents>::max();
    }
    return magnitudeCents(difference);
}

}  // namespace

std::optional<std::int64_t> CategoryChange::changeTenths() const {
    return Money::changeTenthsOfPercent(previous, current);
}

// Builds the report twice, for the filter's span and for the one before it, then merges the
// category lines by id: the current lines lay down the entries, the previous ones fill in their
// other side.
ReportComparison ReportComparison::build(const Ledger& ledger, const ReportFilter& filter, LocalDate today) {
    ReportComparison comparison;
    comparison.current = ReportEngine::build(ledger, filter, today);
    comparison.previous = ReportEngine::build(ledger, filter.withSpan(filter.span.previous()), today);

    std::vector<CategoryChange> changes;
    std::unordered_map<std::string, std::size_t> byID;
    for (const CategoryLine& line : comparison.current.categories) {
        CategoryChange change{line.id, line.name, line.amount, 0};
        if (auto [slot, inserted] = byID.try_emplace(line.id, changes.size()); inserted) {
            changes.push_back(std::move(change));
        } else {
            // A repeated id replaces its entry in place, so the positions held in byID stay right.
            changes[slot->second] = std::move(change);
        }
    }
    for (const CategoryLine& line : comparison.previous.categories) {
        if (auto hit = byID.find(line.id); hit != byID.end()) {
            changes[hit->second].previous = line.amount;
        } else {
            // The position must be recorded before the push, while the size still equals the index
            // the new entry will get.
            byID.emplace(line.id, changes.size());
            changes.push_back(CategoryChange{line.id, line.name, 0, line.amount});
        }
    }
    // A rise from 100.00 to 150.00 sorts ahead of a fall from 80.00 to 40.00, as 5000 cents beats
    // 4000. On equal size and name the stable sort keeps merge order, with current categories
    // ahead of those found only in the previous period.
    std::stable_sort(changes.begin(), changes.end(), [](const CategoryChange& a, const CategoryChange& b) {
        const Cents sizeA = magnitudeOfChange(a);
        const Cents sizeB = magnitudeOfChange(b);
        if (sizeA != sizeB) return sizeA > sizeB;
        return TextUtil::less(a.name, b.name);
    });
    comparison.categoryChanges = std::move(changes);
    return comparison;
}

std::optional<std::int64_t> BudgetLine::usedTenths() const {
    // With no positive budget there is nothing to take a share of, so the result is absent, not
    // zero.
    if (budgeted < 1) return std::nullopt;
    return Money::shareTenths(spent, budgeted);
}

std::vector<BudgetLine> BudgetReport::lines(const Ledger& ledger, const Report& report) {
    // At least one month, so an empty key list cannot turn every budget into zero.
    const auto months = static_cast<std::int64_t>(std::max<std::size_t>(report.filter.span.monthKeys().size(), 1));
    std::vector<BudgetLine> lines;
    for (const Budget& budget : ledger.budgets) {
        const LedgerCategory* category = ledger.category(budget.categoryID);
        // A budget whose category the ledger no longer finds gets no line.
        if (!category) continue;
        // Stays zero when the report has no line for the category, so an untouched budget is still
        // listed. It can be negative when refunds exceed spending.
        Cents spent = 0;
        for (const CategoryLine& line : report.categories) {
            if (line.categoryID == budget.categoryID) {
                spent = line.amount;
                break;
            }
        }
        Cents budgeted = 0;
        if (__builtin_mul_overflow(budget.monthlyAmount, months, &budgeted)) {
            // Months is at least 1, so the sign of the monthly amount tells which end of the range
            // the product ran past.
            budgeted = budget.monthlyAmount > 0 ? std::numeric_limits<Cents>::max() : std::numeric_limits<Cents>::min();
        }
        lines.push_back(BudgetLine{category->id, category->name, category->colorIndex, budgeted, spent});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const BudgetLine& a, const BudgetLine& b) { return TextUtil::less(a.name, b.name); });
    return lines;
}

// Looks only at the two ends, so 1 March to 30 April passes and 1 March to 29 April does not. The
// year is needed for the length of February.
bool BudgetReport::coversWholeMonths(const DateSpan& span) {
    return span.start.day == 1 && span.end.day == LocalDate::daysInMonth(span.end.year, span.end.month);
}

}  // namespace mossbridge

namespace {
using mossbridge::record_value::combine;
}  // namespace

std::size_t std::hash<mossbridge::CategoryChange>::operator()(const mossbridge::CategoryChange& change) const noexcept {
    std::size_t seed = std::hash<std::string>{}(change.id);
    combine(seed, std::hash<std::string>{}(change.name));
    combine(seed, std::hash<std::int64_t>{}(change.current));
    combine(seed, std::hash<std::int64_t>{}(change.previous));
    return seed;
}

// Name and colour are mixed in with the figures, so renaming a category normally changes the hash
// even when no amount moves.
std::size_t std::hash<mossbridge::BudgetLine>::operator()(const mossbridge::BudgetLine& line) const noexcept {
    std::size_t seed = std::hash<mossbridge::UUID>{}(line.categoryID);
    combine(seed, std::hash<std::string>{}(line.name));
    combine(seed, std::hash<std::int64_t>{}(line.colorIndex));
    combine(seed, std::hash<std::int64_t>{}(line.budgeted));
    combine(seed, std::hash<std::int64_t>{}(line.spent));
    return seed;
}
