#include "Ledger/Ledger.h"
#include "Ledger/ZelleFiling.h"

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

namespace {

// The category a treatment files: the chosen one, or the treatment's fixed one, found by name within its group or
// created there (into `delta`).
std::optional<UUID> treatmentCategory(Ledger& ledger, ZelleChoice choice, const std::optional<UUID>& categoryID,
                                      LedgerDelta& delta) {
    const std::optional<std::string_view> fixedName = fixedCategoryName(choice);
    if (!fixedName) return categoryID;
    const CategoryGroup group = categoryGroup(choice);
    const std::string wanted = TextUtil::caselessKey(*fixedName);
    if (const LedgerCategory* found = ledger.categories.findFirst([&](const LedgerCategory& category) {
            return category.group == group && TextUtil::caselessKey(category.name) == wanted;
        })) {
        return found->id;
    }
    const auto inGroup = std::count_if(ledger.categories.begin(), ledger.categories.end(),
                                       [&](const LedgerCategory& category) { return category.group == group; });
    LedgerCategory created{UUID::random(), std::string(*fixedName), group, static_cast<std::int64_t>(inGroup)};
    const UUID id = created.id;
    delta.merge(ledger.upsertCategory(std::move(created)));
    return id;
}

}  // namespace

LedgerDelta Ledger::classifyZelle(const std::vector<UUID>& ids, const std::optional<std::string>& merchantName,
                                  ZelleChoice choice, const std::optional<UUID>& categoryID, bool remember,
                                  std::string label, Date now) {
    LedgerDelta delta;
    const std::optional<UUID> filedCategory = treatmentCategory(*this, choice, categoryID, delta);
    delta.merge(classify(ids, merchantName, kind(choice), filedCategory, remember, std::move(label), now));
    return delta;
}

LedgerDelta classifyZelleUnder(Ledger& ledger, const std::vector<UUID>& ids, const UUID& merchantID, ZelleChoice choice,
                               const std::optional<UUID>& categoryID, bool remember, std::string label, Date now) {
    LedgerDelta delta;
    const std::optional<UUID> filedCategory = treatmentCategory(ledger, choice, categoryID, delta);
    delta.merge(ledger.classifyUnder(ids, merchantID, kind(choice), filedCategory, remember, std::move(label), now));
    return delta;
}

}  // namespace mossbridge
