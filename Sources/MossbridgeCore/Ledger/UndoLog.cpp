// The undo log: the last fifty undoable steps, oldest first.
//
// Recording appends one step and drops the oldest beyond the cap; only the change record goes, the records the
// dropped step describes stay as they are. Undoing takes the newest step off and reverts it in a fixed order:
// created transactions, transactions before, merchants before, created merchants no transaction uses any more,
// created model filings, model filings before, created rules; then one transfer-pairing pass settles the pairs.
// Nothing is re-filed, so every transaction put back keeps exactly the filing it had before the step.

#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Ledger/UndoStep.h"

namespace mossbridge {

namespace {

// The smallest step that survives the store's JSON form of a date unchanged and still sorts after the newest
// step. A step dated at or before the newest one would come back out of order after a restart, and undo would
// then revert the wrong step first.
constexpr double kMinimumStepSpacing = 0.001;

}  // namespace

LedgerDelta Ledger::record(ChangeSet changeSet) {
    LedgerDelta delta;
    if (!changes.empty()) {
        const Date newest = changes.back().date;
        if (!(changeSet.date > newest)) changeSet.date = newest.addingSeconds(kMinimumStepSpacing);
    }
    delta.change(RecordKind::change, changeSet.id);
    changes.push_back(std::move(changeSet));
    while (changes.size() > maximumUndoSteps) {
        delta.remove(RecordKind::change, changes.front().id);
        changes.erase(0);
    }
    return delta;
}

std::optional<std::string> Ledger::undoLabel() const {
    if (changes.empty()) return std::nullopt;
    return changes.back().label;
}

std::optional<LedgerDelta> Ledger::undoLastChange() {
    if (changes.empty()) return std::nullopt;
    return mossbridge::undoChange(*this, changes.back().id);
}

std::optional<LedgerDelta> undoChange(Ledger& ledger, const UUID& stepID) {
    auto& changes = ledger.changes;
    auto& transactions = ledger.transactions;
    auto& merchants = ledger.merchants;
    auto& aiFilings = ledger.aiFilings;
    auto& rules = ledger.rules;
    auto& settings = ledger.settings;
    std::size_t at = changes.size();
    for (std::size_t i = changes.size(); i-- > 0;) {
        if (changes[i].id == stepID) {
            at = i;
            break;
        }
    }
    if (at == changes.size()) return std::nullopt;
    // Keep the step by reference: taking it from the log must not free what is being put back.
    const std::shared_ptr<const ChangeSet> step = changes.shared(at);
    changes.erase(at);

    LedgerDelta delta;
    delta.remove(RecordKind::change, step->id);

    for (const UUID& id : step->createdTransactionIDs) {
        transactions.erase(id);
        delta.remove(RecordKind::transaction, id);
    }

    for (const LedgerTransaction& saved : step->before) {
        if (!transactions.contains(saved.id)) continue;  // removed since; not brought back
        transactions.put(saved);
        delta.change(RecordKind::transaction, saved.id);
    }

    for (const Merchant& saved : step->merchantsBefore) {
        merchants.put(saved);
        delta.change(RecordKind::merchant, saved.id);
    }

    if (!step->createdMerchantIDs.empty()) {
        std::unordered_set<UUID> inUse;
        for (const LedgerTransaction& transaction : transactions) {
            if (transaction.merchantID) inUse.insert(*transaction.merchantID);
        }
        for (const UUID& id : step->createdMerchantIDs) {
            if (inUse.count(id) > 0) continue;
            merchants.erase(id);
            delta.remove(RecordKind::merchant, id);
        }
    }

    for (const std::string& key : step->createdAIFilingKeys) {
        aiFilings.erase(key);
        delta.remove(RecordKind::aiFiling, key);
    }

    for (const AIFiling& saved : step->aiFilingsBefore) {
        aiFilings.put(saved);
        delta.change(RecordKind::aiFiling, saved.key);
    }

    for (const UUID& id : step->createdRuleIDs) {
        rules.eraseIf([&](const Rule& rule) { return rule.id == id; });
        settings.update([&](LedgerSettings& s) { std::erase(s.ruleOrder, id); });
        delta.remove(RecordKind::rule, id);
        delta.change(RecordKind::settings, kSettingsRecordID);
    }

    delta.merge(ledger.pairTransfers());
    return delta;
}

}  // namespace mossbridge
