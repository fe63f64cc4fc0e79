// Saving a ledger's record changes: each record the delta names is written as
// the given ledger holds it at the moment of the save, in one transaction (see
// LedgerStore.cpp for the transaction and its guarantees).

#include <cassert>
#include <optional>
#include <string>
#include <vector>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Records/Models.h"
#include "Store/LedgerStore.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

template <typename List>
std::optional<std::string> encodeFirstWithID(const List& list, const std::optional<UUID>& id) {
    if (!id) return std::nullopt;
    const auto* record = list.findFirst([&id](const auto& candidate) { return candidate.id == *id; });
    if (record == nullptr) return std::nullopt;
    return encodeRecord(*record);
}

template <typename Map>
std::optional<std::string> encodeMapped(const Map& map, const std::optional<UUID>& id) {
    if (!id) return std::nullopt;
    const auto* record = map.find(*id);
    if (record == nullptr) return std::nullopt;
    return encodeRecord(*record);
}

// The stored bytes of the record under (kind, id), or nothing when the ledger holds none.
std::optional<std::string> encodedValue(RecordKind kind, const std::string& id, const Ledger& ledger) {
    switch (kind) {
        case RecordKind::person: return encodeFirstWithID(ledger.people, UUID::parse(id));
        case RecordKind::account: return encodeFirstWithID(ledger.accounts, UUID::parse(id));
        case RecordKind::category: return encodeFirstWithID(ledger.categories, UUID::parse(id));
        case RecordKind::rule: return encodeFirstWithID(ledger.rules, UUID::parse(id));
        case RecordKind::batch: return encodeFirstWithID(ledger.batches, UUID::parse(id));
        case RecordKind::budget: return encodeFirstWithID(ledger.budgets, UUID::parse(id));
        case RecordKind::change: return encodeFirstWithID(ledger.changes, UUID::parse(id));
        case RecordKind::merchant: return encodeMapped(ledger.merchants, UUID::parse(id));
        case RecordKind::transaction: return encodeMapped(ledger.transactions, UUID::parse(id));
        case RecordKind::profile: {
            const auto* profile = ledger.profiles.findFirst([&id](const ImportProfile& p) { return p.id == id; });
            if (profile == nullptr) return std::nullopt;
            return encodeRecord(*profile);
        }
        case RecordKind::aiFiling: {
            const AIFiling* filing = ledger.aiFilings.find(id);
            if (filing == nullptr) return std::nullopt;
            return encodeRecord(*filing);
        }
        case RecordKind::settings: return encodeRecord(*ledger.settings);
    }
    return std::nullopt;
}

}  // namespace

void LedgerStore::save(const LedgerDelta& delta, const Ledger& ledger) {
    if (delta.isEmpty()) return;

    std::vector<StoredRecordChanges> kinds;
    for (RecordKind kind : kAllRecordKinds) {
        auto changed = delta.changed.find(kind);
        auto deleted = delta.deleted.find(kind);
        bool anyChanged = changed != delta.changed.end() && !changed->second.empty();
        bool anyDeleted = deleted != delta.deleted.end() && !deleted->second.empty();
        if (!anyChanged && !anyDeleted) continue;
        StoredRecordChanges entry{std::string(rawValue(kind)), {}, {}};
        if (anyChanged) {
            entry.changed.reserve(changed->second.size());
            for (const RecordID& id : changed->second) entry.changed.push_back(id.text());
        }
        if (anyDeleted) {
            entry.deleted.reserve(deleted->second.size());
            for (const RecordID& id : deleted->second) entry.deleted.push_back(id.text());
        }
        kinds.push_back(std::move(entry));
    }
    std::vector<std::string> droppedBatches;
    droppedBatches.reserve(delta.deletedSourceBatches.size());
    for (const UUID& batch : delta.deletedSourceBatches) droppedBatches.push_back(batch.text());
    std::vector<StoredSourceLine> lines;
    lines.reserve(delta.sourceLines.size());
    for (const SourceLine& line : delta.sourceLines) lines.push_back({line.batchID.text(), line.line, line.text});

    auto encode = [&ledger](std::string_view kind, const std::string& id) {
        std::optional<RecordKind> recordKind = recordKindFromRawValue(kind);
        assert(recordKind && "a save names only the twelve record kinds");
        return encodedValue(*recordKind, id, ledger);
    };
    std::lock_guard guard(lock_);
    saveRecordsLocked(kinds, encode, droppedBatches, lines);
}

void LedgerStore::saveAll(const Ledger& ledger) {
    LedgerDelta delta;
    for (const auto& person : ledger.people) delta.change(RecordKind::person, person.id);
    for (const auto& account : ledger.accounts) delta.change(RecordKind::account, account.id);
    for (const auto& category : ledger.categories) delta.change(RecordKind::category, category.id);
    for (const auto& merchant : ledger.merchants) delta.change(RecordKind::merchant, merchant.id);
    for (const auto& rule : ledger.rules) delta.change(RecordKind::rule, rule.id);
    for (const auto& transaction : ledger.transactions) delta.change(RecordKind::transaction, transaction.id);
    for (const auto& batch : ledger.batches) delta.change(RecordKind::batch, batch.id);
    for (const auto& budget : ledger.budgets) delta.change(RecordKind::budget, budget.id);
    for (const auto& change : ledger.changes) delta.change(RecordKind::change, change.id);
    for (const auto& profile : ledger.profiles) delta.change(RecordKind::profile, std::string_view(profile.id));
    for (const auto& filing : ledger.aiFilings) delta.change(RecordKind::aiFiling, std::string_view(filing.key));
    delta.change(RecordKind::settings, kSettingsRecordID);
    save(delta, ledger);
}

}  // namespace mossbridge
