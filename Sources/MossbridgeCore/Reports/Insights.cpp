#include "Reports/Insights.h"

// Both insights start from the same charge groups:
//  1. keep posted, active spending with money going out, in the filter's scope (recurring: dated up to asOf);
//  2. group by merchant identity and order each group by date, same-day charges by id text.
// Both read the ledger's transaction index, which holds them in that order already.
// Recurring then judges each group's latest twelve charges for a rhythm and its latest six for steady amounts;
// unusual measures each charge of the period against the same merchant's charges of the 179 days before it.

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "Ledger/Ledger.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Reports/TransactionIndex.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

constexpr std::size_t kRecentCharges = 12;
constexpr std::size_t kSteadyCharges = 6;
constexpr Cents kSteadyDifference = 300;
constexpr std::int64_t kWindowDays = 180;
constexpr std::size_t kWindowMinimum = 3;
constexpr Cents kUnusualExcess = 2500;
constexpr Cents kLargeFirstCharge = 20000;

Cents moneyOut(Cents amount) {
    return amount == std::numeric_limits<Cents>::min() ? std::numeric_limits<Cents>::max() : -amount;
}

struct Charge {
    const LedgerTransaction* transaction;
    std::int64_t day;  // day number of the date
    Cents amount;      // money out, positive
};

// A group is one merchant identity: the filed merchant while the ledger knows it, else the bank-text key.
struct ChargeGroup {
    std::uint32_t identity = 0;
    std::vector<Charge> charges;  // in date order, same-day charges by id text: the index's order
    bool hasOlder = false;        // an in-scope charge before the first one kept
};

// The in-scope charges of `entries` by merchant identity; charges dated before `keptFrom` only mark their group.
std::vector<ChargeGroup> chargeGroups(std::span<const TransactionIndex::Entry> entries, const IndexScope& scope,
                                      IdentityNumbers& identities, std::int64_t keptFrom) {
    std::vector<ChargeGroup> groups;
    std::vector<std::size_t> groupOf;
    constexpr std::size_t npos = static_cast<std::size_t>(-1);
    for (const TransactionIndex::Entry& entry : entries) {
        if (!entry.isCharge || !scope.includes(entry)) continue;
        const std::uint32_t identity = identities.of(entry);
        if (identity >= groupOf.size()) groupOf.resize(identity + 1, npos);
        std::size_t& group = groupOf[identity];
        if (group == npos) {
            group = groups.size();
            groups.push_back(ChargeGroup{identity, {}, false});
        }
        if (entry.day < keptFrom) {
            groups[group].hasOlder = true;
            continue;
        }
        groups[group].charges.push_back(Charge{entry.transaction, entry.day, moneyOut(entry.amount)});
    }
    return groups;
}

// The mean of two amounts, the fraction dropped, without overflowing.
Cents meanOfTwo(Cents lower, Cents upper) {
    Cents sum = 0;
    if (!__builtin_add_overflow(lower, upper, &sum)) return sum / 2;
    // Only two amounts of one sign can overflow; halving each first gives the same truncated mean.
    return lower / 2 + upper / 2 + (lower % 2 + upper % 2) / 2;
}

// `Insights::median` of amounts already in ascending order.
Cents medianOfSorted(const std::vector<Cents>& sorted) {
    if (sorted.empty()) return 0;
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1) return sorted[middle];
    return meanOfTwo(sorted[middle - 1], sorted[middle]);
}

Cents absoluteDifference(Cents a, Cents b) {
    // Both are money-out amounts (zero or more), so the difference always fits.
    return a > b ? a - b : b - a;
}

// A steady amount lies within $3.00 or a quarter of the typical amount of it.
bool isSteady(Cents amount, Cents typical) {
    const Cents difference = absoluteDifference(amount, typical);
    return difference <= kSteadyDifference || difference <= typical / 4;
}

std::optional<RecurringCharge> recurringCharge(const ChargeGroup& group, LocalDate asOf,
                                               IdentityNumbers& identities) {
    const std::vector<Charge>& charges = group.charges;
    if (charges.size() < 3) return std::nullopt;
    const std::size_t recentCount = std::min(kRecentCharges, charges.size());
    const std::span<const Charge> recent(charges.data() + (charges.size() - recentCount), recentCount);

    std::vector<std::int64_t> gaps;
    gaps.reserve(recent.size() - 1);
    for (std::size_t i = 1; i < recent.size(); ++i) gaps.push_back(recent[i].day - recent[i - 1].day);
    const std::optional<Cadence> cadence = Insights::cadenceFor(gaps);
    if (!cadence) return std::nullopt;

    const Charge& latest = recent[recent.size() - 1];
    const Charge& previous = recent[recent.size() - 2];
    const Cents typical = Insights::median({recent[recent.size() - 3].amount, previous.amount, latest.amount});
    const std::size_t steadyCount = std::min(kSteadyCharges, recent.size());
    for (std::size_t i = recent.size() - steadyCount; i < recent.size(); ++i) {
        if (!isSteady(recent[i].amount, typical)) return std::nullopt;
    }

    RecurringCharge entry;
    const MerchantIdentity& identity = identities.identity(group.identity);
    entry.id = identity.id;
    entry.merchantName = identity.name;
    entry.cadence = *cadence;
    entry.typicalAmount = typical;
    entry.lastAmount = latest.amount;
    entry.previousAmount = previous.amount;
    entry.lastDate = latest.transaction->date;
    entry.nextExpected = nextExpected(*cadence, entry.lastDate);
    entry.count = static_cast<std::int64_t>(charges.size());
    entry.isActive = asOf.dayNumber() - latest.day <= activeWindowDays(*cadence);
    entry.transactionIDs.reserve(charges.size());
    for (const Charge& charge : charges) entry.transactionIDs.push_back(charge.transaction->id);
    return entry;
}

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::string_view label(Cadence cadence) {
    switch (cadence) {
        case Cadence::weekly: return "Weekly";
        case Cadence::monthly: return "Monthly";
        case Cadence::yearly: return "Yearly";
    }
    assert(false && "unknown cadence");
    return {};
}

std::int64_t yearlyMultiplier(Cadence cadence) {
    switch (cadence) {
        case Cadence::weekly: return 52;
        case Cadence::monthly: return 12;
        case Cadence::yearly: return 1;
    }
    assert(false && "unknown cadence");
    return 1;
}

std::int64_t activeWindowDays(Cadence cadence) {
    static constexpr std::array<std::int64_t, 3> kWindows{13, 48, 550};
    return kWindows[static_cast<std::size_t>(cadence)];
}

LocalDate nextExpected(Cadence cadence, LocalDate lastDate) {
    switch (cadence) {
        case Cadence::weekly: return LocalDate::fromDayNumber(lastDate.dayNumber() + 7);
        case Cadence::monthly: return lastDate.addingMonths(1);
        case Cadence::yearly: return LocalDate::fromDayNumber(lastDate.dayNumber() + 365);
    }
    assert(false && "unknown cadence");
    return lastDate;
}

Cents RecurringCharge::yearlyCost() const {
    return Money::checkedMultiply(typicalAmount, yearlyMultiplier(cadence))
        .value_or(typicalAmount < 0 ? std::numeric_limits<Cents>::min() : std::numeric_limits<Cents>::max());
}

std::optional<Cadence> Insights::cadenceFor(std::span<const std::int64_t> gaps) {
    if (gaps.empty()) return std::nullopt;
    const std::size_t n = gaps.size();
    const std::size_t enough = std::max<std::size_t>(2, (2 * n + 2) / 3);
    std::size_t weekly = 0;
    std::size_t monthly = 0;
    std::size_t yearly = 0;
    for (std::int64_t gap : gaps) {
        if (gap >= 6 && gap <= 8) ++weekly;
        if (gap >= 26 && gap <= 35) ++monthly;
        if (gap >= 350 && gap <= 380) ++yearly;
    }
    if (monthly >= enough) return Cadence::monthly;
    if (weekly >= enough) return Cadence::weekly;
    if (yearly >= enough) return Cadence::yearly;
    return std::nullopt;
}

Cents Insights::median(std::vector<Cents> amounts) {
    if (amounts.empty()) return 0;
    const std::size_t middle = amounts.size() / 2;
    std::nth_element(amounts.begin(), amounts.begin() + static_cast<std::ptrdiff_t>(middle), amounts.end());
    const Cents upper = amounts[middle];
    if (amounts.size() % 2 == 1) return upper;
    const Cents lower = *std::max_element(amounts.begin(), amounts.begin() + static_cast<std::ptrdiff_t>(middle));
    return meanOfTwo(lower, upper);
}

std::vector<RecurringCharge> Insights::recurring(const Ledger& ledger, const ReportFilter& filter, LocalDate asOf) {
    const std::shared_ptr<const TransactionIndex> index = TransactionIndex::of(ledger);
    const IndexScope scope(*index, ledger, filter);
    IdentityNumbers identities(*index, ledger);
    const std::vector<ChargeGroup> groups =
        chargeGroups(index->through(asOf), scope, identities, std::numeric_limits<std::int64_t>::min());
    std::vector<RecurringCharge> entries;
    for (const ChargeGroup& group : groups) {
        if (auto entry = recurringCharge(group, asOf, identities)) entries.push_back(std::move(*entry));
    }
    std::sort(entries.begin(), entries.end(), [](const RecurringCharge& a, const RecurringCharge& b) {
        if (a.isActive != b.isActive) return a.isActive;
        const Cents costA = a.yearlyCost();
        const Cents costB = b.yearlyCost();
        if (costA != costB) return costA > costB;
        // The project's text order (canonically equivalent names are the same name), then the identity, so that
        // the order never rests on how a name happens to be spelled in bytes or on the sort's whims.
        const int byName = TextUtil::compare(a.merchantName, b.merchantName);
        if (byName != 0) return byName < 0;
        return a.id < b.id;
    });
    return entries;
}

std::vector<UnusualCharge> Insights::unusual(const Ledger& ledger, const ReportFilter& filter) {
    const std::int64_t spanStart = filter.span.start.dayNumber();
    // A charge of the period looks back 179 days; charges after the period, or before its earliest window,
    // never count, except to tell whether a large charge is the merchant's first.
    const std::int64_t windowFloor = spanStart - kWindowDays + 1;
    const std::shared_ptr<const TransactionIndex> index = TransactionIndex::of(ledger);
    const IndexScope scope(*index, ledger, filter);
    IdentityNumbers identities(*index, ledger);
    const std::vector<ChargeGroup> groups =
        chargeGroups(index->through(filter.span.end), scope, identities, windowFloor);

    std::vector<UnusualCharge> entries;
    auto add = [&](const ChargeGroup& group, const Charge& charge, std::optional<Cents> usual) {
        const std::string& name = identities.identity(group.identity).name;
        std::string reason = usual ? "About " + std::to_string(charge.amount / *usual) + "\u00D7 your usual " +
                                         Money::format(*usual, filter.currency) + " at " + name + "."
                                   : "First charge at " + name + ", and a large one.";
        entries.push_back(UnusualCharge{charge.transaction->id, name, charge.transaction->date, charge.amount, usual,
                                        std::move(reason)});
    };
    // The window of a charge runs from 179 days before it to the day before it: same-day charges never count, in
    // either direction. Charges come in date order, so both ends of the window only move forward; the window's
    // amounts are kept sorted, so its median is read off the middle.
    std::vector<Cents> window;
    for (const ChargeGroup& group : groups) {
        const std::vector<Charge>& charges = group.charges;
        auto first = std::partition_point(charges.begin(), charges.end(),
                                          [&](const Charge& charge) { return charge.day < spanStart; });
        window.clear();
        std::size_t windowStart = 0;
        std::size_t windowEnd = 0;
        for (auto charge = first; charge != charges.end(); ++charge) {
            for (; windowEnd < charges.size() && charges[windowEnd].day < charge->day; ++windowEnd) {
                const Cents amount = charges[windowEnd].amount;
                window.insert(std::upper_bound(window.begin(), window.end(), amount), amount);
            }
            for (; windowStart < windowEnd && charges[windowStart].day < charge->day - kWindowDays + 1; ++windowStart) {
                window.erase(std::lower_bound(window.begin(), window.end(), charges[windowStart].amount));
            }
            if (window.size() >= kWindowMinimum) {
                const Cents middle = medianOfSorted(window);
                // Amounts are at least one cent, so the median is too; `amount >= 3 × usual` without the product.
                if (middle < 1 || middle > charge->amount / 3 || charge->amount - middle < kUnusualExcess) continue;
                add(group, *charge, middle);
            } else if (windowEnd == 0 && charge->amount >= kLargeFirstCharge && !group.hasOlder) {
                // No earlier charge of the merchant at all, in the window or before it.
                add(group, *charge, std::nullopt);
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [](const UnusualCharge& a, const UnusualCharge& b) {
        if (a.amount != b.amount) return a.amount > b.amount;
        return b.transactionID < a.transactionID;
    });
    return entries;
}

}  // namespace mossbridge

std::size_t std::hash<mossbridge::RecurringCharge>::operator()(const mossbridge::RecurringCharge& charge) const noexcept {
    using mossbridge::combine;
    std::size_t seed = std::hash<std::string>{}(charge.id);
    combine(seed, std::hash<std::string>{}(charge.merchantName));
    combine(seed, std::hash<std::string_view>{}(mossbridge::rawValue(charge.cadence)));
    combine(seed, std::hash<std::int64_t>{}(charge.typicalAmount));
    combine(seed, std::hash<std::int64_t>{}(charge.lastAmount));
    combine(seed, std::hash<std::int64_t>{}(charge.previousAmount));
    combine(seed, std::hash<mossbridge::LocalDate>{}(charge.lastDate));
    combine(seed, std::hash<mossbridge::LocalDate>{}(charge.nextExpected));
    combine(seed, std::hash<std::int64_t>{}(charge.count));
    combine(seed, std::hash<bool>{}(charge.isActive));
    for (const mossbridge::UUID& id : charge.transactionIDs) combine(seed, std::hash<mossbridge::UUID>{}(id));
    return seed;
}

std::size_t std::hash<mossbridge::UnusualCharge>::operator()(const mossbridge::UnusualCharge& charge) const noexcept {
    using mossbridge::combine;
    std::size_t seed = std::hash<mossbridge::UUID>{}(charge.transactionID);
    combine(seed, std::hash<std::string>{}(charge.merchantName));
    combine(seed, std::hash<mossbridge::LocalDate>{}(charge.date));
    combine(seed, std::hash<std::int64_t>{}(charge.amount));
    combine(seed, charge.usualAmount ? std::hash<std::int64_t>{}(*charge.usualAmount) : 0x5bd1e995u);
    combine(seed, std::hash<std::string>{}(charge.reason));
    return seed;
}
