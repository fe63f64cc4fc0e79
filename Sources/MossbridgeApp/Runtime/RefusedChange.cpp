#include "Runtime/RefusedChange.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Records/ModelsJSON.h"
#include "Store/LedgerStore.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// --- The ledger as the user sees it ---------------------------------------------------------------------------------
//
// What a decision compares is what the screens show of each record, never an id the user can't see, the moment a
// button was pressed, or the order of what a screen shows as a set:
//  - a row (Transactions screen, detail pane): everything but its id, its import's batch and line, the
//    fingerprint and count that match its bank line on a later import, and the bank's id of the line; whether it is
//    paired or replaced, not by which row; its merchant by name; its corrections without their ids and moments, as a
//    set; its split's parts without their ids. Rows are told apart by nothing else: the same bank line brought in by
//    another file or batch is the same row, and the rows of two ledgers are alike when they are alike as a multiset;
//  - an import (import history) by the rows it brought in: its file's name, its moment and its counts are the log of
//    how they came, as the undo log is;
//  - a merchant by its name (folded for case), its learned bank texts a set;
//  - a category's budget by its category, whatever the budget's id;
//  - the settings with the hidden notes, the built-in rules turned off and the payment services as sets, and an
//    empty savings goal without a currency;
//  - a rule without the moment it was made, a model's filing without the moment of its run;
//  - every other record as it is stored; the undo log not at all.

std::string textOf(const Json& json) { return dumpJSON(json); }

// Sorted, each once.
template <typename T>
void asSet(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

std::string merchantAsSeen(Merchant merchant) {
    merchant.id = UUID{};
    asSet(merchant.keys);
    return textOf(toJSON(merchant));
}

std::string settingsAsSeen(LedgerSettings settings) {
    asSet(settings.dismissedNotes);
    asSet(settings.disabledBuiltInRules);
    asSet(settings.paymentServices);
    if (!settings.monthlySavingsGoal) settings.monthlySavingsGoalCurrency.reset();
    return textOf(toJSON(settings));
}

// A stored record without the field that holds a moment.
std::optional<std::string> withoutMoment(const Ledger& ledger, RecordKind kind, const RecordID& id, const char* field) {
    std::optional<std::string> stored = storedRecordText(ledger, kind, id);
    if (!stored) return stored;
    Json json = parseJSON(*stored);
    if (json.is_object()) json.erase(field);
    return textOf(json);
}

// What one ledger shows of its records, read as a decision asks.
class LedgerAsSeen {
public:
    explicit LedgerAsSeen(const Ledger& ledger) : ledger_(ledger) {}

    // The record, or the records the user knows by one name, as the user sees them: equal texts in two ledgers
    // exactly where the user sees the same; none where there is nothing to see.
    std::optional<std::string> text(const RecordView& view) {
        switch (view.kind) {
            case RecordKind::change:
            case RecordKind::batch:
                return std::nullopt;
            case RecordKind::transaction: {
                const LedgerTransaction* row = ledger_.transaction(view.key.uuid());
                if (!row) return std::nullopt;
                return rowText(*row);
            }
            case RecordKind::merchant:
                return merchantsNamed(view.key.plainText());
            case RecordKind::budget:
                return budgetsOf(view.key.uuid());
            case RecordKind::settings:
                return settingsAsSeen(*ledger_.settings);
            case RecordKind::rule:
                return withoutMoment(ledger_, view.kind, view.key, "createdAt");
            case RecordKind::aiFiling:
                return withoutMoment(ledger_, view.kind, view.key, "date");
            default:
                return storedRecordText(ledger_, view.kind, view.key);
        }
    }

    // A row as the user sees it.
    std::string rowText(const LedgerTransaction& row) const {
        LedgerTransaction seen = row;
        seen.id = UUID{};
        seen.batchID.reset();
        seen.sourceLine = 0;
        seen.fingerprint.clear();
        seen.occurrence = 0;
        seen.externalID = std::nullopt;
        if (seen.transferPairID) seen.transferPairID = UUID{};
        if (seen.supersededBy) seen.supersededBy = UUID{};
        std::string revisions;
        if (seen.revisions) {
            std::vector<std::string> each;
            for (TransactionRevision revision : *seen.revisions) {
                revision.id = UUID{};
                revision.changedAt = Date{};
                each.push_back(textOf(toJSON(revision)));
            }
            std::sort(each.begin(), each.end());
            for (const std::string& text : each) revisions += text + '\x1f';
            seen.revisions = std::nullopt;
        }
        if (seen.splits) {
            std::vector<TransactionSplit> parts = *seen.splits;
            for (TransactionSplit& part : parts) part.id = UUID{};
            seen.splits = std::move(parts);
        }
        std::string merchant;
        if (seen.merchantID) {
            const Merchant* filed = ledger_.merchant(*seen.merchantID);
            merchant = filed ? "\x1e" + filed->name : "\x1d";
            seen.merchantID.reset();
        }
        return textOf(toJSON(seen)) + '\x1e' + merchant + '\x1e' + revisions;
    }

    const Ledger& ledger() const { return ledger_; }

private:
    // The merchants whose name folds to `key`, in a fixed order.
    std::string merchantsNamed(const std::string& key) {
        if (!merchantsByName_) {
            merchantsByName_.emplace();
            std::map<std::string, std::vector<std::string>> named;
            for (const Merchant& merchant : ledger_.merchants)
                named[TextUtil::caselessKey(merchant.name)].push_back(merchantAsSeen(merchant));
            for (auto& [name, merchants] : named) {
                std::sort(merchants.begin(), merchants.end());
                std::string text;
                for (const std::string& merchant : merchants) text += merchant + '\x1f';
                (*merchantsByName_)[name] = std::move(text);
            }
        }
        const auto found = merchantsByName_->find(key);
        return found == merchantsByName_->end() ? std::string() : found->second;
    }
    // The monthly amounts budgeted for the category, whatever the budgets' ids.
    std::string budgetsOf(const UUID& categoryID) const {
        std::vector<Cents> amounts;
        for (const Budget& budget : ledger_.budgets) {
            if (budget.categoryID == categoryID) amounts.push_back(budget.monthlyAmount);
        }
        std::sort(amounts.begin(), amounts.end());
        std::string text;
        for (Cents amount : amounts) text += std::to_string(amount) + ',';
        return text;
    }

    const Ledger& ledger_;
    std::optional<std::map<std::string, std::string>> merchantsByName_;
};

bool sameView(LedgerAsSeen& a, LedgerAsSeen& b, const RecordView& view) {
    if (view.kind == RecordKind::transaction) {
        // Most rows a decision reads are the same record in both ledgers, filed under the same merchant.
        const LedgerTransaction* one = a.ledger().transaction(view.key.uuid());
        const LedgerTransaction* other = b.ledger().transaction(view.key.uuid());
        if (!one || !other) return !one && !other;
        if (*one == *other) {
            if (!one->merchantID) return true;
            const Merchant* merchant = a.ledger().merchant(*one->merchantID);
            const Merchant* otherMerchant = b.ledger().merchant(*one->merchantID);
            if (merchant && otherMerchant && merchant->name == otherMerchant->name) return true;
        }
        return a.rowText(*one) == b.rowText(*other);
    }
    return a.text(view) == b.text(view);
}

// Whether the rows that differ by id are alike as a multiset: the rows of two ledgers are then alike as the user sees
// them, whichever ids they bear (the rows of the same ids elsewhere being alike). False where anything else differs.
bool rowsAlike(LedgerAsSeen& a, LedgerAsSeen& b, const RecordViews& differing) {
    if (differing.empty()) return true;
    if (differing.begin()->kind != RecordKind::transaction || differing.rbegin()->kind != RecordKind::transaction)
        return false;
    // Counted first: a refused import of thousands of rows is told by their number alone.
    std::size_t inA = 0;
    std::size_t inB = 0;
    for (const RecordView& view : differing) {
        inA += a.ledger().transaction(view.key.uuid()) != nullptr;
        inB += b.ledger().transaction(view.key.uuid()) != nullptr;
    }
    if (inA != inB) return false;
    std::vector<std::string> rowsA;
    std::vector<std::string> rowsB;
    rowsA.reserve(inA);
    rowsB.reserve(inB);
    for (const RecordView& view : differing) {
        if (const LedgerTransaction* row = a.ledger().transaction(view.key.uuid())) rowsA.push_back(a.rowText(*row));
        if (const LedgerTransaction* row = b.ledger().transaction(view.key.uuid())) rowsB.push_back(b.rowText(*row));
    }
    std::sort(rowsA.begin(), rowsA.end());
    std::sort(rowsB.begin(), rowsB.end());
    return rowsA == rowsB;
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
    LedgerAsSeen one(a);
    LedgerAsSeen other(b);
    return sameView(one, other, view);
}

std::optional<std::string> asSeen(const Ledger& ledger, const RecordView& view) {
    return LedgerAsSeen(ledger).text(view);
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
    LedgerAsSeen saved(before);
    LedgerAsSeen refused(after);
    for (const RecordView& view : touchedViews(before, after, delta)) {
        if (!sameView(saved, refused, view)) other->differing.insert(view);
    }
    other->rowsAlike = rowsAlike(saved, refused, other->differing);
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
    LedgerAsSeen savedView(after);
    LedgerAsSeen otherView(next->ledger);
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
    next->rowsAlike = rowsAlike(savedView, otherView, next->differing);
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

LedgerDelta approveAsShown(Ledger& ledger, const std::vector<UUID>& ids, const std::map<UUID, Suggestion>& shown,
                           bool remember, Date now) {
    if (replayingChange()) {
        for (const UUID& id : ids) {
            const auto suggestion = shown.find(id);
            const LedgerTransaction* row = ledger.transaction(id);
            if (suggestion == shown.end() || !row || row->suggestion) continue;
            const Suggestion& was = suggestion->second;
            const Merchant* merchant = row->merchantID ? ledger.merchant(*row->merchantID) : nullptr;
            const bool filedAsShown =
                row->kind == was.kind && row->categoryID == was.categoryID &&
                (was.merchantName ? merchant && TextUtil::caselessKey(merchant->name) ==
                                                    TextUtil::caselessKey(TextUtil::trimSpaces(*was.merchantName))
                                  : !merchant);
            if (!filedAsShown) continue;
            ledger.transactions.update(id, [&was](LedgerTransaction& approved) { approved.suggestion = was; });
        }
    }
    return ledger.approveSuggestions(ids, remember, now);
}

}  // namespace mossbridge
