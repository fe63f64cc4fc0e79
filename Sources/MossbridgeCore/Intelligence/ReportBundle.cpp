/*
 * Gathers the report figures for one filter into a single value, and removes repeated ids from a
 * list.
 */
#include "Intelligence/ReportBundle.h"

#include <unordered_set>

#include "Ledger/Ledger.h"

namespace mossbridge {

LocalDate ReportBundle::recurringReference(const ReportFilter& filter, LocalDate today) {
    return today < filter.span.end ? today : filter.span.end;
}

ReportBundle ReportBundle::build(const Ledger& ledger, const ReportFilter& filter, LocalDate today) {
    ReportBundle bundle;
    bundle.filter = filter;
    bundle.comparison = ReportComparison::build(ledger, filter, today);
    bundle.recurring = Insights::recurring(ledger, filter, recurringReference(filter, today));
    bundle.unusual = Insights::unusual(ledger, filter);
    // Must follow the three assignments it reads: the facts are drawn from those results, not from
    // the ledger, so an earlier call would see empty ones.
    bundle.facts = ReportFacts::build(bundle.comparison, bundle.recurring, bundle.unusual);
    bundle.zelle = ZelleActivity::build(ledger, filter);
    bundle.payments = PaymentActivity::build(ledger, filter);
    return bundle;
}

std::vector<UUID> distinctInOrder(const std::vector<UUID>& ids) {
    std::vector<UUID> result;
    std::unordered_set<UUID> seen;
    result.reserve(ids.size());
    for (const auto& id : ids) {
        // insert reports true just for a new id, so A, B, A gives A, B.
        if (seen.insert(id).second) result.push_back(id);
    }
    return result;
}

}  // namespace mossbridge
