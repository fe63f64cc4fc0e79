#pragma once

// One merchant holds each name merchants went by before: the one that lost it last.
//
// A name a merchant lost (renamed, tidied or merged away) finds it from outside (`Ledger::merchantKnownAs`). Two
// merchants may lose one name in turn (renamed away, then a merchant of that name made again and renamed or merged
// away too): the name then finds the one that lost it last, since that is the merchant the name stood for when it was
// last in use. So the change that has a merchant keep a name takes it from every other merchant that kept it, within
// that same change (an undo step that puts the one back puts the others back too). A data file written before may
// still hold one name on several merchants, and so may a ledger where an undo put back whole a merchant that kept
// names another merchant took since (a step that found it before it was merged away): the lookups then take the one
// whose id text sorts first, as they always did, so such a ledger resolves alike on every load.

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Ledger/Ledger.h"
#include "Values/TextUtil.h"

namespace mossbridge {

// Takes `names` (folded for case, as `Merchant::keepFormerName` compares them) from the former names of every merchant
// but `holder`, marking each merchant written in `delta`; `before` sees each such merchant as it was, first.
inline void forgetFormerNamesElsewhere(Ledger& ledger, const UUID& holder, const std::vector<std::string>& names,
                                       LedgerDelta& delta,
                                       const std::function<void(const Merchant&)>& before = nullptr) {
    if (names.empty()) return;
    std::unordered_set<std::string> keys;
    for (const std::string& name : names) keys.insert(TextUtil::caselessKey(name));
    const auto held = [&keys](const std::string& former) { return keys.contains(TextUtil::caselessKey(former)); };
    std::vector<UUID> holders;
    for (const Merchant& merchant : ledger.merchants) {
        if (merchant.id == holder) continue;
        for (const std::string& former : merchant.formerNames) {
            if (!held(former)) continue;
            holders.push_back(merchant.id);
            break;
        }
    }
    for (const UUID& id : holders) {
        if (before) before(*ledger.merchants.find(id));
        ledger.merchants.update(id, [&held](Merchant& merchant) { std::erase_if(merchant.formerNames, held); });
        delta.change(RecordKind::merchant, id);
    }
}

}  // namespace mossbridge
