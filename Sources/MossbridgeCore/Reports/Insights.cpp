#include "Reports/Insights.h"

// Both insights start from the same charge groups:
//  1. keep posted, active spending with money going out, in the filter's scope (recurring: dated up to asOf);
//  2. group by merchant identity and order each group by date, same-day charges by id text.
// Recurring then judges each group's latest twelve charges for a rhythm and its latest six for steady amounts;
// unusual measures each charge of the period against the same merchant's charges of the 179 days before it.

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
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
    const Merchant* merchant = nullptr;
    std::string key;  // the bank-text key, when no filed merchant
    std::vector<Charge> charges;

    std::string id() const { return merchant ? merchant->id.text() : "key:" + key; }
};

// Sorts charges into groups. The identity depends only on the filed merchant (while the ledger knows it), else
// on the bank-text key, so a filed charge needs one look-up of its merchant id and no text at all, and an
// unfiled one only its key; the identity's texts are built only for the few groups and charges reported.
class ChargeGrouper {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit ChargeGrouper(const Ledger& ledger) : ledger_(ledger) {}

    std::size_t groupOf(const LedgerTransaction& transaction) {
        if (transaction.merchantID) {
            auto [slot, inserted] = byMerchantID_.try_emplace(*transaction.merchantID, npos);
            if (inserted) {
                if (const Merchant* merchant = ledger_.merchant(transaction.merchantID)) {
                    slot->second = groups_.size();
                    groups_.push_back(ChargeGroup{merchant, {}, {}});
                }
            }
            if (slot->second != npos) return slot->second;
        }
        // Bank texts rarely repeat exactly (dates, references), and the reading cache already reads each
        // distinct text once, so a memo of texts here would only add a second hash of every text.
        std::string key = MerchantText::readKey(transaction.rawDescription);
        auto [slot, inserted] = byKey_.try_emplace(std::move(key), groups_.size());
        if (inserted) groups_.push_back(ChargeGroup{nullptr, slot->first, {}});
        return slot->second;
    }

    // The group a transaction falls in, without making one or reading a text that no group can hold.
    std::size_t existingGroupOf(const LedgerTransaction& transaction, bool anyTextGroup) {
        if (transaction.merchantID) {
            auto found = byMerchantID_.find(*transaction.merchantID);
            if (found == byMerchantID_.end()) {
                if (ledger_.merchant(transaction.merchantID)) return npos;  // a merchant with no group here
            } else if (found->second != npos) {
                return found->second;
            }
        }
        if (!anyTextGroup) return npos;
        auto keyFound = byKey_.find(MerchantText::readKey(transaction.rawDescription));
        return keyFound == byKey_.end() ? npos : keyFound->second;
    }

    std::vector<ChargeGroup>& groups() { return groups_; }

private:
    const Ledger& ledger_;
    std::vector<ChargeGroup> groups_;
    std::unordered_map<UUID, std::size_t> byMerchantID_;  // npos: no such merchant, so the text decides
    std::unordered_map<std::string, std::size_t> byKey_;
};

bool chargeOrder(const Charge& a, const Charge& b) {
    if (a.day != b.day) return a.day < b.day;
    return a.transaction->id < b.transaction->id;  // a UUID's byte order is the order of its upper-case text
}

bool isCharge(const LedgerTransaction& transaction) {
    return transaction.isActive() && transaction.status == TransactionStatus::posted &&
           transaction.kind == TransactionKind::expense && transaction.amount < 0;
}

void sortCharges(std::vector<ChargeGroup>& groups) {
    for (ChargeGroup& group : groups) std::sort(group.charges.begin(), group.charges.end(), chargeOrder);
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

std::optional<RecurringCharge> recurringCharge(const ChargeGroup& group, LocalDate asOf, const Ledger& ledger) {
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
    MerchantIdentity identity = ReportEngine::merchantIdentity(*latest.transaction, ledger);
    entry.id = std::move(identity.id);
    entry.merchantName = std::move(identity.name);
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
    Cents sum = 0;
    if (!__builtin_add_overflow(lower, upper, &sum)) return sum / 2;
    // Only two amounts of one sign can overflow; halving each first gives the same truncated mean.
    return lower / 2 + upper / 2 + (lower % 2 + upper % 2) / 2;
}

std::vector<RecurringCharge> Insights::recurring(const Ledger& ledger, const ReportFilter& filter, LocalDate asOf) {
    ChargeGrouper grouper(ledger);
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (!isCharge(transaction) || transaction.date > asOf || !filter.includes(transaction, ledger)) continue;
        const std::size_t group = grouper.groupOf(transaction);
        grouper.groups()[group].charges.push_back(
            Charge{&transaction, transaction.date.dayNumber(), moneyOut(transaction.amount)});
    }
    std::vector<ChargeGroup>& groups = grouper.groups();
    sortCharges(groups);
    std::vector<RecurringCharge> entries;
    for (const ChargeGroup& group : groups) {
        if (auto entry = recurringCharge(group, asOf, ledger)) entries.push_back(std::move(*entry));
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
    const std::int64_t spanEnd = filter.span.end.dayNumber();
    // A charge of the period looks back 179 days; charges after the period, or before its earliest window,
    // never count, except to tell whether a large charge is the merchant's first.
    const std::int64_t windowFloor = spanStart - kWindowDays + 1;
    ChargeGrouper grouper(ledger);
    std::vector<const LedgerTransaction*> older;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (!isCharge(transaction)) continue;
        const std::int64_t day = transaction.date.dayNumber();
        if (day > spanEnd || !filter.includes(transaction, ledger)) continue;
        if (day < windowFloor) {
            older.push_back(&transaction);
            continue;
        }
        const std::size_t group = grouper.groupOf(transaction);
        grouper.groups()[group].charges.push_back(Charge{&transaction, day, moneyOut(transaction.amount)});
    }
    std::vector<ChargeGroup>& groups = grouper.groups();
    sortCharges(groups);

    std::vector<UnusualCharge> entries;
    auto add = [&](const Charge& charge, std::optional<Cents> usual) {
        const std::string name = ReportEngine::merchantIdentity(*charge.transaction, ledger).name;
        std::string reason = usual ? "About " + std::to_string(charge.amount / *usual) + "\u00D7 your usual " +
                                         Money::format(*usual, filter.currency) + " at " + name + "."
                                   : "First charge at " + name + ", and a large one.";
        entries.push_back(UnusualCharge{charge.transaction->id, name, charge.transaction->date, charge.amount, usual,
                                        std::move(reason)});
    };
    // Large charges with no earlier charge since the window floor: first charges unless an older one exists.
    std::vector<std::pair<std::size_t, const Charge*>> maybeFirst;
    std::vector<Cents> window;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<Charge>& charges = groups[g].charges;
        auto dayBelow = [](const Charge& charge, std::int64_t day) { return charge.day < day; };
        auto first = std::lower_bound(charges.begin(), charges.end(), spanStart, dayBelow);
        for (auto charge = first; charge != charges.end(); ++charge) {
            // The window runs from 179 days before the charge to the day before it: same-day charges never
            // count, in either direction.
            const auto windowEnd = std::lower_bound(charges.begin(), charge, charge->day, dayBelow);
            const auto windowStart = std::lower_bound(charges.begin(), windowEnd, charge->day - kWindowDays + 1,
                                                      dayBelow);
            const std::size_t windowCount = static_cast<std::size_t>(windowEnd - windowStart);
            if (windowCount >= kWindowMinimum) {
                window.clear();
                for (auto in = windowStart; in != windowEnd; ++in) window.push_back(in->amount);
                const Cents middle = median(window);
                // Amounts are at least one cent, so the median is too; `amount >= 3 × usual` without the product.
                if (middle < 1 || middle > charge->amount / 3 || charge->amount - middle < kUnusualExcess) continue;
                add(*charge, middle);
            } else if (windowEnd == charges.begin() && charge->amount >= kLargeFirstCharge) {
                maybeFirst.emplace_back(g, &*charge);
            }
        }
    }
    if (!maybeFirst.empty()) {
        std::vector<bool> hasOlder(groups.size(), false);
        bool anyTextGroup = false;
        std::size_t unresolved = 0;
        std::vector<bool> wanted(groups.size(), false);
        for (const auto& candidate : maybeFirst) {
            if (wanted[candidate.first]) continue;
            wanted[candidate.first] = true;
            ++unresolved;
            if (!groups[candidate.first].merchant) anyTextGroup = true;
        }
        for (const LedgerTransaction* transaction : older) {
            if (unresolved == 0) break;
            const std::size_t group = grouper.existingGroupOf(*transaction, anyTextGroup);
            if (group == ChargeGrouper::npos || !wanted[group] || hasOlder[group]) continue;
            hasOlder[group] = true;
            --unresolved;
        }
        for (const auto& candidate : maybeFirst) {
            if (!hasOlder[candidate.first]) add(*candidate.second, std::nullopt);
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
