#include "Ledger/Ledger.h"

// Filing Zelle payments by the treatment the user chose.
//
// The treatments with a fixed category look it up by name within the treatment's own group, so an income
// category that happens to be called "Paying each other" never receives spending. A missing one is created
// first, as ordinary category maintenance: undoing the filing takes back the filing only and leaves the
// category, which other payments may already use by then.

#include <algorithm>
#include <utility>

#include "Records/ZelleChoice.h"
#include "Values/TextUtil.h"

namespace mossbridge {

LedgerDelta Ledger::classifyZelle(const std::vector<UUID>& ids, const std::optional<std::string>& merchantName,
                                  ZelleChoice choice, const std::optional<UUID>& categoryID, bool remember,
                                  std::string label, Date now) {
    LedgerDelta delta;
    std::optional<UUID> filedCategory = categoryID;
    if (const std::optional<std::string_view> fixedName = fixedCategoryName(choice)) {
        const CategoryGroup group = categoryGroup(choice);
        const std::string wanted = TextUtil::caselessKey(*fixedName);
        if (const LedgerCategory* found = categories.findFirst([&](const LedgerCategory& category) {
                return category.group == group && TextUtil::caselessKey(category.name) == wanted;
            })) {
            filedCategory = found->id;
        } else {
            const auto inGroup = std::count_if(categories.begin(), categories.end(),
                                               [&](const LedgerCategory& category) { return category.group == group; });
            LedgerCategory created{UUID::random(), std::string(*fixedName), group, static_cast<std::int64_t>(inGroup)};
            filedCategory = created.id;
            delta.merge(upsertCategory(std::move(created)));
        }
    }
    delta.merge(classify(ids, merchantName, kind(choice), filedCategory, remember, std::move(label), now));
    return delta;
}

}  // namespace mossbridge
