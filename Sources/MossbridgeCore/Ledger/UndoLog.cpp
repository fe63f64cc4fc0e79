// The undo log: the last fifty undoable steps, oldest first.
//
// Recording appends one step and drops the oldest beyond the cap; only the change record goes, the records the
// dropped step describes stay as they are. Undoing takes the newest step off and reverts it in a fixed order:
// created transactions, transactions before, merchants before, created merchants no transaction uses any more,
// created model filings, model filings before, created rules; then one transfer-pairing pass settles the pairs.
// Nothing is re-filed, so every transaction put back keeps exactly the filing it had before the step; a merchant put
// back under another name than it bears takes along the suggestions that name it, as renaming it would. Taken back from
// another ledger (UndoStep.h), a record gets back only the fields the step changed where that ledger made it.

#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Ledger/Ledger.h"
#include "Ledger/SuggestedMerchants.h"
#include "Ledger/UndoStep.h"
#include "Values/ChangeScript.h"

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

namespace {

// Puts back one field the step changed where it was first taken back (`before` there, `after`): `target` gets what
// the step found in this ledger (`here`) when it holds what the step left; it keeps what it holds when that is
// already what the step found; anything else is another change's, and the field can't be told.
// How a field of this ledger is matched against what the step left where it was first taken back: by value, but a
// row's merchant (`merchantField`, the field of the record being put back) by its name in each ledger.
struct LeftAlike {
    const Ledger& ledger;
    const StepImages& images;
    const void* merchantField = nullptr;

    bool sameMerchant(const std::optional<UUID>& here, const std::optional<UUID>& there) const {
        if (!here || !there) return here == there;
        if (*here == *there) return true;
        const Merchant* merchant = ledger.merchants.find(*here);
        const auto name = images.merchantNames.find(*there);
        return merchant && name != images.merchantNames.end() && merchant->name == name->second;
    }
};

template <class T>
void revertField(const T& here, const T& before, const T& after, T& target, bool& sure, const LeftAlike& alike) {
    using Field = record_value::Field<T>;
    if (Field::equal(before, after)) return;
    bool left = false;
    if constexpr (std::is_same_v<T, std::optional<UUID>>) {
        left = static_cast<const void*>(&target) == alike.merchantField ? alike.sameMerchant(target, after)
                                                                          : Field::equal(target, after);
    } else {
        left = Field::equal(target, after);
    }
    if (left) {
        target = here;
    } else if (!Field::equal(target, here)) {
        sure = false;
    }
}

// Puts back in `target` each field that differs between `before` and `after`, as `here` has it; false when one can't
// be told.
template <class Record>
bool revertFields(const Record& here, const Record& before, const Record& after, Record& target,
                  const LeftAlike& alike) {
    bool sure = true;
    const auto found = here.fields();
    const auto from = before.fields();
    const auto to = after.fields();
    const auto into = std::as_const(target).fields();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        // `fields()` ties the members of a record this function holds by reference: `target` is no const object.
        (revertField(std::get<I>(found), std::get<I>(from), std::get<I>(to),
                     const_cast<std::remove_cvref_t<decltype(std::get<I>(into))>&>(std::get<I>(into)), sure, alike),
         ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(from)>>{});
    return sure;
}

template <class Key, class Record, class KeyOf>
std::unordered_map<Key, const StepImages::Images<Record>*> byKey(const std::vector<StepImages::Images<Record>>& all,
                                                                  KeyOf keyOf) {
    std::unordered_map<Key, const StepImages::Images<Record>*> found;
    found.reserve(all.size());
    for (const auto& images : all) found.emplace(keyOf(images.before), &images);
    return found;
}

// What `current` gets back, field by field, from the images of `key` and `saved` (the step's image in this ledger,
// which a change refused before the step was recorded here may have set): absent `current` stays absent unless the
// step removed it (it comes back as `saved`); a record the images do not name comes back whole. Throws when that
// can't be told.
template <class Record, class Found, class Key>
std::optional<Record> putBack(const Found& found, const Key& key, const Record* current, const Record& saved,
                              LeftAlike alike) {
    const auto images = found.find(key);
    // Where the step was first taken back it did not change this record: only this ledger's own making of the step
    // did (made over a refused change), so it comes back whole, as that step found it.
    if (images == found.end()) return saved;
    const auto& [before, after] = *images->second;
    if (!current) {
        if (after) throw UndoOverlap();
        return saved;
    }
    if (!after) throw UndoOverlap();
    Record record = *current;
    if constexpr (std::is_same_v<Record, LedgerTransaction>) alike.merchantField = &record.merchantID;
    if (!revertFields(saved, before, *after, record, alike)) throw UndoOverlap();
    return record;
}

// Takes the step back: each record it put back whole, or (with `images`) field by field.
std::optional<LedgerDelta> takeBack(Ledger& ledger, const UUID& stepID, const StepImages* images) {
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

    // What each record gets back, worked out before anything is written, so that a step that can't be taken back
    // field by field leaves the ledger as it was.
    std::vector<LedgerTransaction> transactionsBack;
    std::vector<Merchant> merchantsBack;
    std::vector<AIFiling> filingsBack;
    if (images) {
        const LeftAlike alike{ledger, *images};
        const auto rows = byKey<UUID>(images->transactions, [](const LedgerTransaction& t) { return t.id; });
        for (const LedgerTransaction& saved : step->before) {
            const LedgerTransaction* current = transactions.find(saved.id);
            if (!current) continue;  // removed since; not brought back
            transactionsBack.push_back(*putBack(rows, saved.id, current, saved, alike));
        }
        const auto kept = byKey<UUID>(images->merchants, [](const Merchant& m) { return m.id; });
        for (const Merchant& saved : step->merchantsBefore)
            merchantsBack.push_back(*putBack(kept, saved.id, merchants.find(saved.id), saved, alike));
        const auto filed = byKey<std::string>(images->aiFilings, [](const AIFiling& f) { return f.key; });
        for (const AIFiling& saved : step->aiFilingsBefore)
            filingsBack.push_back(*putBack(filed, saved.key, aiFilings.find(saved.key), saved, alike));
    } else {
        for (const LedgerTransaction& saved : step->before) {
            if (transactions.contains(saved.id)) transactionsBack.push_back(saved);  // removed since; not brought back
        }
        merchantsBack.assign(step->merchantsBefore.begin(), step->merchantsBefore.end());
        filingsBack.assign(step->aiFilingsBefore.begin(), step->aiFilingsBefore.end());
    }
    changes.erase(at);

    LedgerDelta delta;
    delta.remove(RecordKind::change, step->id);

    for (const UUID& id : step->createdTransactionIDs) {
        transactions.erase(id);
        delta.remove(RecordKind::transaction, id);
    }

    for (LedgerTransaction& saved : transactionsBack) {
        const UUID id = saved.id;
        if (!transactions.contains(id)) continue;
        transactions.put(std::move(saved));
        delta.change(RecordKind::transaction, id);
    }

    // A merchant that gets another name back takes along the suggestions that name it (SuggestedMerchants.h).
    SuggestedMerchants suggested;
    for (const Merchant& saved : merchantsBack) {
        if (const Merchant* current = merchants.find(saved.id); current && current->name != saved.name)
            suggested.note(ledger, saved.id);
    }
    for (Merchant& saved : merchantsBack) {
        const UUID id = saved.id;
        merchants.put(std::move(saved));
        delta.change(RecordKind::merchant, id);
    }
    suggested.follow(ledger, delta);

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

    for (AIFiling& saved : filingsBack) {
        const std::string key = saved.key;
        aiFilings.put(std::move(saved));
        delta.change(RecordKind::aiFiling, key);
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

// Whether two ledgers hold one step alike: it found the same records there and made the same ones (its id and its
// date aside: a step made again may be dated otherwise where a newer one lies below it).
bool madeAlike(const ChangeSet& here, const ChangeSet& there) {
    if (&here == &there) return true;
    return here.label == there.label && here.before == there.before && here.merchantsBefore == there.merchantsBefore &&
           here.createdMerchantIDs == there.createdMerchantIDs && here.createdRuleIDs == there.createdRuleIDs &&
           here.createdAIFilingKeys == there.createdAIFilingKeys && here.aiFilingsBefore == there.aiFilingsBefore &&
           here.createdTransactionIDs == there.createdTransactionIDs;
}

template <class Record, class Map, class Key>
StepImages::Images<Record> imagesOf(const Record& before, const Map& map, const Key& key) {
    const Record* current = map.find(key);
    return StepImages::Images<Record>{before, current ? std::optional<Record>(*current) : std::nullopt};
}

}  // namespace

std::optional<LedgerDelta> undoChange(Ledger& ledger, const UUID& stepID) { return takeBack(ledger, stepID, nullptr); }

std::optional<LedgerDelta> undoChangeElsewhere(Ledger& ledger, const UUID& stepID, const StepImages& images) {
    // Recorded here by this ledger's own change: what it changed is what it changed here, whatever the first ledger's
    // step wrote (a row filed under a merchant of another name there).
    if (scriptedStepMadeHere(stepID)) return undoChange(ledger, stepID);
    if (images.step) {
        // The step this ledger would take back: the newest under that id, as `takeBack` finds it.
        std::shared_ptr<const ChangeSet> here;
        for (std::size_t i = ledger.changes.size(); i-- > 0 && !here;) {
            if (ledger.changes[i].id == stepID) here = ledger.changes.shared(i);
        }
        if (!here) return std::nullopt;
        if (!madeAlike(*here, *images.step)) {
            // Made otherwise here: what it changed is read here, from its own images.
            const std::optional<StepImages> own = stepImages(ledger, stepID);
            return takeBack(ledger, stepID, &*own);
        }
    }
    return takeBack(ledger, stepID, &images);
}

std::optional<StepImages> stepImages(const Ledger& ledger, const UUID& stepID) {
    for (std::size_t i = ledger.changes.size(); i-- > 0;) {
        const ChangeSet& step = ledger.changes[i];
        if (step.id != stepID) continue;
        StepImages images;
        images.step = ledger.changes.shared(i);
        images.transactions.reserve(step.before.size());
        for (const LedgerTransaction& saved : step.before)
            images.transactions.push_back(imagesOf(saved, ledger.transactions, saved.id));
        const auto name = [&](const std::optional<UUID>& id) {
            if (!id) return;
            if (const Merchant* merchant = ledger.merchants.find(*id)) images.merchantNames.emplace(*id, merchant->name);
        };
        for (const auto& image : images.transactions) {
            name(image.before.merchantID);
            if (image.after) name(image.after->merchantID);
        }
        for (const Merchant& saved : step.merchantsBefore)
            images.merchants.push_back(imagesOf(saved, ledger.merchants, saved.id));
        for (const AIFiling& saved : step.aiFilingsBefore)
            images.aiFilings.push_back(imagesOf(saved, ledger.aiFilings, saved.key));
        return images;
    }
    return std::nullopt;
}

}  // namespace mossbridge
