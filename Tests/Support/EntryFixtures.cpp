/*
 * Builds a fixed household ledger and checks, by comparing values, that an operation which throws
 * has left it unchanged. A ledger is flattened into an image of plain vectors; `expectRefused`
 * takes one image before the operation and one after, so a partial change to an account, category,
 * merchant, transaction or undo step shows up as inequality. People are in the ledger but not in
 * the image.
 */
#include "EntryFixtures.h"

#include <algorithm>
#include <utility>

namespace mossbridge::EntryFixtures {

using Fixtures::id;

Ledger ledger() {
    using I = IDs;
    // The account factory has no archived parameter, so these two are built and marked first, then
    // moved into the builder.
    Account archivedWallet = Fixtures::account(id(I::kArchivedWallet), "Old Wallet", AccountType::cash);
    archivedWallet.isArchived = true;
    Account archivedChecking = Fixtures::account(id(I::kArchivedChecking), "Old Checking");
    archivedChecking.isArchived = true;

    Fixtures::LedgerBuilder builder;
    builder.add(Fixtures::person(id(I::kAlex), "Alex"))
        .add(Fixtures::person(id(I::kSam), "Sam"))
        .add(Fixtures::account(id(I::kChecking), "Joint Checking", AccountType::checking, {id(I::kAlex), id(I::kSam)}))
        .add(Fixtures::account(id(I::kWallet), "Wallet", AccountType::cash, {id(I::kAlex)}))
        .add(Fixtures::account(id(I::kTravelWallet), "Travel Wallet", AccountType::cash))
        .add(std::move(archivedWallet))
        .add(std::move(archivedChecking))
        .add(Fixtures::account(id(I::kEuroChecking), "Euro Checking", AccountType::checking, {}, "EUR"))
        .add(Fixtures::account(id(I::kCard), "Sam's Card", AccountType::creditCard, {id(I::kSam)}))
        .add(Fixtures::category(id(I::kGroceries), "Groceries"))
        .add(Fixtures::category(id(I::kShopping), "Shopping"))
        .add(Fixtures::category(id(I::kSalary), "Salary", CategoryGroup::income))
        .add(Fixtures::merchant(id(I::kMarket), "Fresh Market", {"FRESH MARKET"}, id(I::kGroceries)));
    return builder.build();
}

LedgerImage image(const Ledger& ledger) {
    LedgerImage result;
    // Accounts, categories and changes are not sorted, so a change in their order counts as a
    // difference too.
    result.accounts = ledger.accounts.values();
    result.categories = ledger.categories.values();
    for (const Merchant& merchant : ledger.merchants) result.merchants.push_back(merchant);
    // Sorting by id makes the comparison independent of the order in which the collection
    // iterates.
    std::sort(result.merchants.begin(), result.merchants.end(),
              [](const Merchant& a, const Merchant& b) { return a.id < b.id; });
    for (const LedgerTransaction& transaction : ledger.transactions) result.transactions.push_back(transaction);
    std::sort(result.transactions.begin(), result.transactions.end(),
              [](const LedgerTransaction& a, const LedgerTransaction& b) { return a.id < b.id; });
    result.changes = ledger.changes.values();
    return result;
}

void expectRefused(Ledger& ledger, EntryError::Case expected, Entry entry) {
    const LedgerImage before = image(ledger);
    try {
        entry(ledger);
        // A non-fatal failure, so the comparison of images below still runs after an entry was
        // wrongly accepted.
        ADD_FAILURE() << "accepted; expected \"" << EntryError::message(expected) << "\"";
    } catch (const EntryError& error) {
        EXPECT_EQ(std::string(error.what()), EntryError::message(expected));
    }
    EXPECT_TRUE(image(ledger) == before) << "a refused entry changed the ledger";
}

std::vector<UUID> createdByLastStep(const Ledger& ledger) {
    // `back()` on an empty list is undefined, so a ledger without undo steps answers with no ids.
    if (ledger.changes.empty()) return {};
    return ledger.changes.back().createdTransactionIDs;
}

}  // namespace mossbridge::EntryFixtures
