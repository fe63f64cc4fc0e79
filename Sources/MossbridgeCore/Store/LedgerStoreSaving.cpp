// Saving a ledger's record changes: each record the delta names is written as
// the given ledger holds it at the moment of the save, in one transaction (see
// LedgerStore.cpp for the transaction and its guarantees).

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Records/Models.h"
#include "Store/LedgerStore.h"
#include "Store/SQLite.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

// The stored text of a UUID, written into the caller's buffer: ids are bound as the file keeps them without a
// string per row.
struct UUIDText {
    explicit UUIDText(const UUID& uuid) {
        static constexpr char kHexUpper[] = "0123456789ABCDEF";
        std::size_t n = 0;
        for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = '-';
            text[n++] = kHexUpper[uuid.bytes[i] >> 4];
            text[n++] = kHexUpper[uuid.bytes[i] & 0x0F];
        }
    }
    std::string_view view() const { return {text, sizeof text}; }
    char text[36];
};

// A marked id's stored text, held for as long as a statement binds it.
class IDText {
public:
    explicit IDText(const RecordID& id) : id_(id) {
        if (id.isUUID()) uuid_.emplace(id.uuid());
    }
    std::string_view view() const { return uuid_ ? uuid_->view() : std::string_view(id_.plainText()); }

private:
    const RecordID& id_;
    std::optional<UUIDText> uuid_;
};

template <typename Record>
bool encodeInto(std::string& out, const Record* record) {
    if (record == nullptr) return false;
    out = encodeRecord(*record);
    return true;
}

bool encodeInto(std::string& out, const LedgerTransaction* record) {
    if (record == nullptr) return false;
    encodeRecordInto(out, *record);
    return true;
}

template <typename List>
const typename List::value_type* firstWithID(const List& list, const RecordID& id) {
    if (!id.isUUID()) return nullptr;
    return list.findFirst([&id](const auto& candidate) { return candidate.id == id.uuid(); });
}

template <typename Map>
const typename Map::value_type* mapped(const Map& map, const RecordID& id) {
    return id.isUUID() ? map.find(id.uuid()) : nullptr;
}

// Writes the stored bytes of the record under (kind, id) over `out`; false when the ledger holds none.
bool encodedValue(std::string& out, RecordKind kind, const RecordID& id, const Ledger& ledger) {
    switch (kind) {
        case RecordKind::person: return encodeInto(out, firstWithID(ledger.people, id));
        case RecordKind::account: return encodeInto(out, firstWithID(ledger.accounts, id));
        case RecordKind::category: return encodeInto(out, firstWithID(ledger.categories, id));
        case RecordKind::rule: return encodeInto(out, firstWithID(ledger.rules, id));
        case RecordKind::batch: return encodeInto(out, firstWithID(ledger.batches, id));
        case RecordKind::budget: return encodeInto(out, firstWithID(ledger.budgets, id));
        case RecordKind::change: return encodeInto(out, firstWithID(ledger.changes, id));
        case RecordKind::merchant: return encodeInto(out, mapped(ledger.merchants, id));
        case RecordKind::transaction: return encodeInto(out, mapped(ledger.transactions, id));
        case RecordKind::profile: {
            const std::string text = id.text();
            return encodeInto(out, ledger.profiles.findFirst([&text](const ImportProfile& p) { return p.id == text; }));
        }
        case RecordKind::aiFiling: return encodeInto(out, ledger.aiFilings.find(id.text()));
        case RecordKind::settings: return encodeInto(out, &*ledger.settings);
    }
    return false;
}

// The marked ids of one kind in the order of their stored texts. A set orders UUIDs by bytes, which is the order
// of their texts, and puts any other text after them; only a kind that holds both needs sorting.
std::vector<const RecordID*> inTextOrder(const std::set<RecordID>& ids) {
    std::vector<const RecordID*> ordered;
    ordered.reserve(ids.size());
    bool mixed = false;
    for (const RecordID& id : ids) {
        if (!ordered.empty() && ordered.front()->isUUID() != id.isUUID()) mixed = true;
        ordered.push_back(&id);
    }
    if (mixed) {
        std::sort(ordered.begin(), ordered.end(),
                  [](const RecordID* a, const RecordID* b) { return a->text() < b->text(); });
    }
    return ordered;
}

}  // namespace

// The delta's records go straight from the ledger to the statements: ids are bound as the file keeps them, each
// record is encoded into one reused buffer, and nothing is bound by copy. The order and the bytes are those of
// `saveRecords` for the same changes.
void LedgerStore::save(const LedgerDelta& delta, const Ledger& ledger) {
    if (delta.isEmpty()) return;
    std::lock_guard guard(lock_);
    sqlite::inTransaction(db_, [&] {
        sqlite::Statement upsert(db_, "INSERT OR REPLACE INTO records (kind, id, data) VALUES (?, ?, ?)");
        std::optional<sqlite::Statement> removal;
        auto remove = [&](std::string_view kind, std::string_view id) {
            if (!removal) removal.emplace(db_, "DELETE FROM records WHERE kind = ? AND id = ?");
            removal->rewind();
            removal->bindTextInPlace(1, kind);
            removal->bindTextInPlace(2, id);
            removal->stepDone();
        };
        std::string data;
        data.reserve(1024);
        for (RecordKind kind : kAllRecordKinds) {
            const std::string_view kindText = rawValue(kind);
            if (auto changed = delta.changed.find(kind); changed != delta.changed.end()) {
                for (const RecordID* id : inTextOrder(changed->second)) {
                    const IDText idText(*id);
                    if (!encodedValue(data, kind, *id, ledger)) {
                        remove(kindText, idText.view());
                        continue;
                    }
                    upsert.rewind();
                    upsert.bindTextInPlace(1, kindText);
                    upsert.bindTextInPlace(2, idText.view());
                    upsert.bindBlobInPlace(3, data);
                    upsert.stepDone();
                }
            }
            if (auto deleted = delta.deleted.find(kind); deleted != delta.deleted.end()) {
                for (const RecordID* id : inTextOrder(deleted->second)) remove(kindText, IDText(*id).view());
            }
        }
        if (!delta.deletedSourceBatches.empty()) {
            sqlite::Statement drop(db_, "DELETE FROM source_lines WHERE batch_id = ?");
            for (const UUID& batch : delta.deletedSourceBatches) {
                const UUIDText batchText(batch);
                drop.rewind();
                drop.bindTextInPlace(1, batchText.view());
                drop.stepDone();
            }
        }
        if (!delta.sourceLines.empty()) {
            sqlite::Statement keep(db_, "INSERT OR REPLACE INTO source_lines (batch_id, line, text) VALUES (?, ?, ?)");
            for (const SourceLine& line : delta.sourceLines) {
                const UUIDText batchText(line.batchID);
                keep.rewind();
                keep.bindTextInPlace(1, batchText.view());
                keep.bindInt64(2, line.line);
                keep.bindTextInPlace(3, line.text);
                keep.stepDone();
            }
        }
    });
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
