#include "Reports/PaymentActivity.h"

// The summary is built in this order:
//  1. the services shown and the household phrases, once;
//  2. the counted transactions (active, posted, in the span, in the filter's currency and scope, recognised
//     as a payment through a shown service), visited in ascending order of their id text;
//  3. one line per service and counterparty, filled in that order;
//  4. the lines sorted, then the totals and the joined ids.

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "Ledger/Ledger.h"
#include "Matching/PaymentServices.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Reports/TransactionIndex.h"
#include "Reports/ZelleActivity.h"
#include "Values/HashCombine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

Cents total(const PaymentActivityLine& line) {
    Cents sum = line.sent;
    addClamped(sum, line.received);
    return sum;
}

struct Counted {
    const LedgerTransaction* transaction;
    PaymentService service;
};

}  // namespace

PaymentActivity PaymentActivity::build(const Ledger& ledger, const ReportFilter& filter) {
    PaymentActivity activity;
    const std::vector<PaymentService>& shown = ledger.settings->paymentServices;
    if (shown.empty()) return activity;
    const std::vector<std::string> phrases = ZelleActivity::householdPhrases(ledger);

    const std::shared_ptr<const TransactionIndex> index = TransactionIndex::of(ledger);
    const IndexScope scope(*index, ledger, filter);
    // Amounts are added without conversion, so a transaction held in another currency than the report's (one
    // left over from an account whose currency was changed) stays out rather than being mixed in.
    const std::uint32_t currency = index->currencySlot(filter.currency);
    std::vector<Counted> counted;
    for (const TransactionIndex::Entry& entry : index->within(filter.span.start, filter.span.end)) {
        if (!entry.isPosted || entry.currency != currency || !scope.includes(entry)) continue;
        const std::optional<PaymentService> service = index->paymentService(entry);
        if (!service || std::find(shown.begin(), shown.end(), *service) == shown.end()) continue;
        counted.push_back(Counted{entry.transaction, *service});
    }
    std::sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) {
        return a.transaction->id < b.transaction->id;  // byte order of a UUID is the order of its upper-case text
    });

    std::unordered_map<std::string, std::size_t> lineIndex;
    for (const Counted& entry : counted) {
        const LedgerTransaction& transaction = *entry.transaction;
        MerchantIdentity identity = ReportEngine::merchantIdentity(transaction, ledger);
        std::string id = std::string(rawValue(entry.service)) + ":" + identity.id;
        auto [slot, inserted] = lineIndex.try_emplace(id, activity.lines.size());
        if (inserted) {
            PaymentActivityLine line;
            line.id = std::move(id);
            line.name = std::move(identity.name);
            line.service = entry.service;
            activity.lines.push_back(std::move(line));
        }
        PaymentActivityLine& line = activity.lines[slot->second];
        if (transaction.amount < 0) {
            addClamped(line.sent, magnitudeCents(transaction.amount));
        } else {
            addClamped(line.received, transaction.amount);
        }
        line.transactionIDs.push_back(transaction.id);

        const bool householdMoney =
            transaction.kind == TransactionKind::transfer && ZelleActivity::matchesHousehold(transaction, phrases);
        std::string text = ZelleActivity::treatment(transaction, ledger, householdMoney);
        const auto at = std::lower_bound(line.howCounted.begin(), line.howCounted.end(), text, TextUtil::Less{});
        if (at == line.howCounted.end() || !TextUtil::equal(*at, text)) line.howCounted.insert(at, std::move(text));
    }

    std::sort(activity.lines.begin(), activity.lines.end(),
              [](const PaymentActivityLine& a, const PaymentActivityLine& b) {
                  const Cents totalA = total(a);
                  const Cents totalB = total(b);
                  if (totalA != totalB) return totalA > totalB;
                  return TextUtil::compare(a.id, b.id) < 0;
              });
    for (const PaymentActivityLine& line : activity.lines) {
        addClamped(activity.sent, line.sent);
        addClamped(activity.received, line.received);
        activity.transactionIDs.insert(activity.transactionIDs.end(), line.transactionIDs.begin(),
                                       line.transactionIDs.end());
    }
    return activity;
}

}  // namespace mossbridge

std::size_t std::hash<mossbridge::PaymentActivityLine>::operator()(
    const mossbridge::PaymentActivityLine& line) const noexcept {
    std::size_t seed = std::hash<std::string>{}(line.id);
    mossbridge::hashCombine(seed, std::hash<std::string>{}(line.name));
    mossbridge::hashCombine(seed, static_cast<std::size_t>(line.service));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(line.sent));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(line.received));
    for (const mossbridge::UUID& id : line.transactionIDs) mossbridge::hashCombine(seed, std::hash<mossbridge::UUID>{}(id));
    for (const std::string& text : line.howCounted) mossbridge::hashCombine(seed, std::hash<std::string>{}(text));
    return seed;
}
