/*
 * Gathers from the ledger what the icon catalog chooses by, then lets the catalog pick the
 * descriptor. The calls build on one another: a report line looks for a transaction, a transaction
 * is turned into facts, and the facts go to the catalog. Nothing is kept between calls, so the
 * same transaction can get another icon once the ledger has changed.
 */
#include "Appearance/MerchantIconChoice.h"

#include "Reports/ReportEngine.h"

namespace mossbridge {

TransactionIconFacts MerchantIconChoice::facts(const LedgerTransaction& transaction, const Ledger& ledger) {
    TransactionIconFacts facts;
    facts.name = ReportEngine::merchantIdentity(transaction, ledger).name;
    facts.rawDescription = transaction.rawDescription;
    // A merchant or category the ledger does not find leaves its fact at its default, and the
    // catalog is asked with the rest.
    if (const Merchant* merchant = ledger.merchant(transaction.merchantID)) facts.merchantRecordName = merchant->name;
    facts.bankMerchant = transaction.bankMerchant.value_or("");
    if (const LedgerCategory* category = ledger.category(transaction.categoryID)) facts.categoryName = category->name;
    facts.kind = transaction.kind;
    return facts;
}

MerchantIconDescriptor MerchantIconChoice::descriptor(const LedgerTransaction& transaction, const Ledger& ledger) {
    return MerchantIconCatalog::descriptor(facts(transaction, ledger));
}

MerchantIconDescriptor MerchantIconChoice::reportLine(const std::string& name, const std::vector<UUID>& transactionIDs,
                                                      const Ledger& ledger) {
    // Ids the ledger does not hold are passed over: with ids A and B and only B still there, B
    // decides. An empty list, or one without a match, leaves the name alone to decide.
    for (const UUID& id : transactionIDs) {
        if (const LedgerTransaction* transaction = ledger.transaction(id)) return descriptor(*transaction, ledger);
    }
    return MerchantIconCatalog::descriptor(name, std::nullopt, TransactionKind::expense);
}

}  // namespace mossbridge
