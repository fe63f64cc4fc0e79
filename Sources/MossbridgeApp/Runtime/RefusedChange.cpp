#include "Runtime/RefusedChange.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Store/LedgerStore.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// A merchant as the user sees it: everything but its id, its learned bank texts as a set (the order they were learned
// in shows nowhere).
Merchant withoutID(Merchant merchant) {
    merchant.id = UUID{};
    std::sort(merchant.keys.begin(), merchant.keys.end());
    merchant.keys.erase(std::unique(merchant.keys.begin(), merchant.keys.end()), merchant.keys.end());
    return merchant;
}

// The settings record as the user sees it: an empty savings goal has no currency (no screen shows one).
std::optional<std::string> settingsAsSeen(const Ledger& ledger, const RecordID& id) {
    if (ledger.settings->monthlySavingsGoal || !ledger.settings->monthlySavingsGoalCurrency)
        return storedRecordText(ledger, RecordKind::settings, id);
    Ledger seen = ledger;
    seen.settings.update([](LedgerSettings& settings) { settings.monthlySavingsGoalCurrency.reset(); });
    return storedRecordText(seen, RecordKind::settings, id);
}

bool merchantBefore(const Merchant& a, const Merchant& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.keys < b.keys;
}

// An import as the user sees it: one that brought no row in (every row of its file already saved) leaves nothing
// that is lost when it is not there.
std::optional<std::string> batchAsSeen(const Ledger& ledger, const RecordID& id) {
    if (!id.isUUID()) return storedRecordText(ledger, RecordKind::batch, id);
    for (const ImportBatch& batch : ledger.batches) {
        if (batch.id != id.uuid()) continue;
        const ImportCounts& counts = batch.counts;
        if (counts.imported + counts.replacedPending + counts.forcedDuplicates == 0) return std::nullopt;
        return storedRecordText(ledger, RecordKind::batch, id);
    }
    return std::nullopt;
}

// What one ledger holds under the names the user knows records by, read once a decision first asks.
class ViewIndex {
public:
    explicit ViewIndex(const Ledger& ledger) : ledger_(ledger) {}

    // The merchants whose name folds to `key`, ids left out, in a fixed order.
    std::vector<Merchant> merchantsNamed(const std::string& key) {
        if (!merchantsByName_) {
            merchantsByName_.emplace();
            for (const Merchant& merchant : ledger_.merchants)
                (*merchantsByName_)[TextUtil::caselessKey(merchant.name)].push_back(withoutID(merchant));
            for (auto& [name, merchants] : *merchantsByName_) std::sort(merchants.begin(), merchants.end(), merchantBefore);
        }
        const auto found = merchantsByName_->find(key);
        return found == merchantsByName_->end() ? std::vector<Merchant>() : found->second;
    }
    // The monthly amounts budgeted for the category, whatever the budgets' ids.
    std::vector<Cents> budgetsOf(const UUID& categoryID) const {
        std::vector<Cents> amounts;
        for (const Budget& budget : ledger_.budgets) {
            if (budget.categoryID == categoryID) amounts.push_back(budget.monthlyAmount);
        }
        std::sort(amounts.begin(), amounts.end());
        return amounts;
    }
    const Ledger& ledger() const { return ledger_; }

private:
    const Ledger& ledger_;
    std::optional<std::map<std::string, std::vector<Merchant>>> merchantsByName_;
};

// A row as the user sees it: its corrections' history without the ids no screen shows (the same correction made
// over a row corrected otherwise draws another).
LedgerTransaction withoutRevisionIDs(LedgerTransaction transaction) {
    if (transaction.revisions) {
        std::vector<TransactionRevision> revisions = *transaction.revisions;
        for (TransactionRevision& revision : revisions) revision.id = UUID{};
        transaction.revisions = std::move(revisions);
    }
    return transaction;
}

bool sameTransaction(const Ledger& a, const Ledger& b, const UUID& id) {
    const LedgerTransaction* one = a.transaction(id);
    const LedgerTransaction* other = b.transaction(id);
    if (!one || !other) return !one && !other;
    if (*one == *other) return true;
    LedgerTransaction seen = withoutRevisionIDs(*one);
    LedgerTransaction otherSeen = withoutRevisionIDs(*other);
    if (seen.merchantID != otherSeen.merchantID) {
        // Filed under merchants of different ids: the same row when the merchants bear the same name.
        const Merchant* merchant = a.merchant(one->merchantID);
        const Merchant* otherMerchant = b.merchant(other->merchantID);
        if (!merchant || !otherMerchant || merchant->name != otherMerchant->name) return false;
        otherSeen.merchantID = seen.merchantID;
    }
    return seen == otherSeen;
}

bool sameView(ViewIndex& a, ViewIndex& b, const RecordView& view) {
    switch (view.kind) {
        case RecordKind::change:
            return true;
        case RecordKind::transaction:
            return sameTransaction(a.ledger(), b.ledger(), view.key.uuid());
        case RecordKind::merchant:
            return a.merchantsNamed(view.key.plainText()) == b.merchantsNamed(view.key.plainText());
        case RecordKind::budget:
            return a.budgetsOf(view.key.uuid()) == b.budgetsOf(view.key.uuid());
        case RecordKind::batch:
            return batchAsSeen(a.ledger(), view.key) == batchAsSeen(b.ledger(), view.key);
        case RecordKind::settings:
            return settingsAsSeen(a.ledger(), view.key) == settingsAsSeen(b.ledger(), view.key);
        default:
            return storedRecordText(a.ledger(), view.kind, view.key) ==
                   storedRecordText(b.ledger(), view.kind, view.key);
    }
}

const Budget* budgetWithID(const Ledger& ledger, const UUID& id) {
    for (const Budget& budget : ledger.budgets) {
        if (budget.id == id) return &budget;
    }
    return nullptr;
}

void addTouched(RecordViews& views, const Ledger& ledger, RecordKind kind, const RecordID& id) {
    switch (kind) {
        case RecordKind::change:
            return;
        case RecordKind::merchant:
            if (!id.isUUID()) return;
            if (const Merchant* merchant = ledger.merchant(id.uuid()))
                views.insert(RecordView{kind, RecordID(std::string_view(TextUtil::caselessKey(merchant->name)))});
            return;
        case RecordKind::budget:
            if (!id.isUUID()) return;
            if (const Budget* budget = budgetWithID(ledger, id.uuid())) views.insert(RecordView{kind, budget->categoryID});
            return;
        default:
            views.insert(RecordView{kind, id});
    }
}

// The merchants, by id, that `delta` wrote or removed.
std::set<UUID> touchedMerchantIDs(const LedgerDelta& delta) {
    std::set<UUID> ids;
    for (const auto* marks : {&delta.changed, &delta.deleted}) {
        const auto found = marks->find(RecordKind::merchant);
        if (found == marks->end()) continue;
        for (const RecordID& id : found->second) {
            if (id.isUUID()) ids.insert(id.uuid());
        }
    }
    return ids;
}

// The undo steps a change recorded.
std::vector<UUID> recordedSteps(const LedgerDelta& delta) {
    std::vector<UUID> steps;
    const auto found = delta.changed.find(RecordKind::change);
    if (found == delta.changed.end()) return steps;
    for (const RecordID& id : found->second) {
        if (id.isUUID()) steps.push_back(id.uuid());
    }
    return steps;
}

}  // namespace

RecordViews touchedViews(const Ledger& before, const Ledger& after, const LedgerDelta& delta) {
    RecordViews views;
    for (const auto* marks : {&delta.changed, &delta.deleted}) {
        for (const auto& [kind, ids] : *marks) {
            for (const RecordID& id : ids) {
                addTouched(views, before, kind, id);
                addTouched(views, after, kind, id);
            }
        }
    }
    return views;
}

bool sameView(const Ledger& a, const Ledger& b, const RecordView& view) {
    ViewIndex one(a);
    ViewIndex other(b);
    return sameView(one, other, view);
}

LedgerDelta ReplayableChange::makeOn(Ledger& ledger, const std::map<UUID, UUID>& steps) const {
    ChangeScript drawn = ids;
    drawn.replay = true;
    drawn.steps = steps;
    const ChangeScript::Use use(drawn);
    return body(ledger);
}

std::shared_ptr<const OtherLedger> otherLedgerOf(const Ledger& before, const Ledger& after, const LedgerDelta& delta) {
    auto other = std::make_shared<OtherLedger>();
    other->ledger = after;
    ViewIndex saved(before);
    ViewIndex refused(after);
    for (const RecordView& view : touchedViews(before, after, delta)) {
        if (!sameView(saved, refused, view)) other->differing.insert(view);
    }
    return other;
}

std::shared_ptr<const OtherLedger> afterSave(const std::shared_ptr<const OtherLedger>& other, const Ledger& before,
                                             const Ledger& after, const LedgerDelta& delta,
                                             const ReplayableChange* saved) {
    if (!other || other->stuck) return other;
    const auto stuck = [&other] {
        auto next = std::make_shared<OtherLedger>();
        next->ledger = other->ledger;
        next->stuck = true;
        return next;
    };
    if (!saved) return stuck();
    auto next = std::make_shared<OtherLedger>();
    next->ledger = other->ledger;
    next->steps = other->steps;
    LedgerDelta otherDelta;
    try {
        otherDelta = saved->makeOn(next->ledger, other->steps);
    } catch (...) {
        // The save can't follow the refused change: what the ledger would hold now is unknown.
        return stuck();
    }
    // The step the save recorded, and the one it recorded here (an undo takes back the one that stands for it).
    const std::vector<UUID> recorded = recordedSteps(delta);
    const std::vector<UUID> recordedHere = recordedSteps(otherDelta);
    if (recorded.size() == 1 && recordedHere.size() == 1 && recorded[0] != recordedHere[0])
        next->steps[recorded[0]] = recordedHere[0];
    if (const auto gone = delta.deleted.find(RecordKind::change); gone != delta.deleted.end()) {
        for (const RecordID& id : gone->second) {
            if (id.isUUID()) next->steps.erase(id.uuid());
        }
    }
    RecordViews checked = touchedViews(before, after, delta);
    checked.merge(touchedViews(other->ledger, next->ledger, otherDelta));
    next->differing = other->differing;
    ViewIndex savedView(after);
    ViewIndex otherView(next->ledger);
    for (const RecordView& view : checked) {
        if (sameView(savedView, otherView, view)) {
            next->differing.erase(view);
        } else {
            next->differing.insert(view);
        }
    }
    // A row is told by its merchant's name: where a merchant was renamed or removed, the rows that still differ under
    // it are read again.
    std::set<UUID> merchants = touchedMerchantIDs(delta);
    merchants.merge(touchedMerchantIDs(otherDelta));
    if (!merchants.empty()) {
        const auto first = next->differing.lower_bound(RecordView{RecordKind::transaction, RecordID(UUID{})});
        for (auto it = first; it != next->differing.end() && it->kind == RecordKind::transaction;) {
            const LedgerTransaction* row = after.transaction(it->key.uuid());
            const LedgerTransaction* otherRow = next->ledger.transaction(it->key.uuid());
            const bool underTouched = (row && row->merchantID && merchants.contains(*row->merchantID)) ||
                                      (otherRow && otherRow->merchantID && merchants.contains(*otherRow->merchantID));
            if (underTouched && !checked.contains(*it) && sameView(savedView, otherView, *it)) {
                it = next->differing.erase(it);
            } else {
                ++it;
            }
        }
    }
    return next;
}

bool setsAlike(const ReplayableChange& tried, const Ledger& before, const Ledger& made, const LedgerDelta& delta) {
    Ledger other = before;
    LedgerDelta otherDelta;
    try {
        otherDelta = tried.makeOn(other);
    } catch (...) {
        return false;
    }
    if (otherDelta.changed != delta.changed || otherDelta.deleted != delta.deleted ||
        otherDelta.sourceLines != delta.sourceLines || otherDelta.deletedSourceBatches != delta.deletedSourceBatches)
        return false;
    for (const auto& [kind, ids] : delta.changed) {
        // The undo log is not what the user sees: a retry pressed later dates its step later.
        if (kind == RecordKind::change) continue;
        for (const RecordID& id : ids) {
            if (storedRecordText(made, kind, id) != storedRecordText(other, kind, id)) return false;
        }
    }
    return true;
}

}  // namespace mossbridge
