/*
 * Runs each synthetic transaction through the matcher and writes kind, category, merchant, method
 * and review state back to the ledger. A merchant name the matcher proposes becomes a merchant on
 * first sight and is reused after that.
 */
#include "FiledHousehold.h"

#include <cstdint>
#include <map>
#include <string>

#include "Matching/Matcher.h"

namespace mossbridge::bench {

Ledger filedHousehold(const SyntheticHouseholdShape& shape) {
    const SyntheticHousehold household = makeSyntheticHousehold(shape);
    Ledger value = household.ledger();
    const Matcher matcher(value, MerchantDirectory::shared());
    std::map<std::string, UUID> created;
    std::uint64_t nextMerchant = 1;
    std::size_t n = 0;
    for (const LedgerTransaction& raw : household.transactions) {
        LedgerTransaction t = raw;
        const MatchResult result = matcher.match(t);
        t.kind = result.kind;
        t.categoryID = result.categoryID;
        t.merchantID = result.merchantID;
        if (!t.merchantID && result.newMerchantName) {
            // One lookup both finds and reserves the slot; a second transaction with the same new
            // name gets the id stored by the first.
            auto [slot, isNew] = created.try_emplace(*result.newMerchantName);
            if (isNew) {
                Merchant merchant;
                merchant.id.bytes[0] = 0xBE;
                for (int i = 0; i < 8; ++i) {
                    // The counter fills bytes 8 to 15, lowest byte last, so the ids are the same
                    // in every run.
                    merchant.id.bytes[15 - i] = static_cast<std::uint8_t>(nextMerchant >> (8 * i));
                }
                ++nextMerchant;
                merchant.name = *result.newMerchantName;
                merchant.categoryID = result.categoryID;
                slot->second = merchant.id;
                value.merchants.put(std::move(merchant));
            }
            t.merchantID = slot->second;
        }
        t.method = result.method;
        t.review = result.review;
        // The count advances just for dates that pass the first test, so of the transactions from
        // 28 December on, the third, sixth and so on are pending.
        if (t.date >= LocalDate{2025, 12, 28} && ++n % 3 == 0) t.status = TransactionStatus::pending;
        value.transactions.put(std::move(t));
    }
    for (std::size_t i = 0; i < value.categories.size(); i += 3) {
        // Category 0 gets 25,000 cents, category 3 gets 28,000, and so on.
        value.setBudget(value.categories[i].id, 25'000 + static_cast<Cents>(i) * 1'000);
    }
    return value;
}

}  // namespace mossbridge::bench
