/*
 * Takes the filed household and strips the filing from enough of its transactions to reach the
 * wanted backlog. Transactions already waiting count towards it. The rest are put in a fixed
 * order, picked in two alternating passes, changed as copies and put back at the end.
 */
#include "BacklogHousehold.h"

#include <algorithm>
#include <vector>

#include "FiledHousehold.h"

namespace mossbridge::bench {

Ledger backlogHousehold(const BacklogShape& shape) {
    SyntheticHouseholdShape household;
    household.transactions = shape.transactions;
    Ledger ledger = filedHousehold(household);

    std::vector<const LedgerTransaction*> order;
    std::size_t waiting = 0;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.needsReview()) {
            ++waiting;
        } else if (transaction.isActive()) {
            order.push_back(&transaction);
        }
    }
    // Ids break ties between equal dates, so the picks do not depend on the order in which the
    // ledger hands out its transactions.
    std::stable_sort(order.begin(), order.end(), [](const LedgerTransaction* a, const LedgerTransaction* b) {
        if (a->date != b->date) return a->date < b->date;
        return a->id < b->id;
    });
    // Every other filed transaction first, then the rest, until the backlog is full.
    std::vector<LedgerTransaction> unfiled;
    // With six candidates the picks go 0, 2, 4 and then 1, 3, 5. If they run out first, the
    // backlog stays smaller than asked.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = static_cast<std::size_t>(pass); i < order.size() && waiting < shape.waiting; i += 2) {
            LedgerTransaction t = *order[i];
            t.kind = TransactionKind::unknown;
            t.categoryID.reset();
            t.merchantID.reset();
            t.method = MatchMethod::none;
            t.review = ReviewState::unresolved;
            t.suggestion.reset();
            unfiled.push_back(std::move(t));
            ++waiting;
        }
    }
    // Written back after the picking, because order points into the ledger being changed.
    for (LedgerTransaction& t : unfiled) ledger.transactions.put(std::move(t));
    return ledger;
}

}  // namespace mossbridge::bench
