// Saving a ledger's record changes: each record the delta names is written as
// the given ledger holds it at the moment of the save, in one transaction (see
// LedgerStore.cpp for the transaction and its guarantees).

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <future>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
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

// The encoded records of a run of ids: their bytes back to back, where each one ends, and for an id the ledger
// holds no record under, no bytes and a mark.
struct EncodedRun {
    std::string bytes;
    std::vector<std::size_t> ends;
    std::vector<bool> held;

    void encode(RecordKind kind, std::span<const RecordID* const> ids, const Ledger& ledger) {
        std::string one;
        one.reserve(1024);
        bytes.reserve(ids.size() * 1024);
        ends.reserve(ids.size());
        held.reserve(ids.size());
        for (const RecordID* id : ids) {
            const bool present = encodedValue(one, kind, *id, ledger);
            if (present) bytes.append(one);
            ends.push_back(bytes.size());
            held.push_back(present);
        }
    }
    std::string_view record(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(begin, ends[i] - begin);
    }
};

// Hands `write` each id of `ids` in order with its encoded record, or nothing when the ledger holds none. A long
// run is encoded on helper threads a few batches ahead of the writer, which only binds and steps: encoding reads
// the ledger and nothing else, and the ledger does not change while it is saved. At most a few batches are held
// at once, so memory stays bounded whatever the run's length; and a batch holds fewer records the longer the
// records of the batch before it were, so that records of long texts do not make the batches large.
template <typename Write>
void forEachEncoded(RecordKind kind, const std::vector<const RecordID*>& ids, const Ledger& ledger, Write write) {
    constexpr std::size_t kBatch = 1024;
    constexpr std::size_t kFirstBatch = 64;
    constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    if (ids.size() < 2 * kBatch || threads < 2) {
        std::string data;
        data.reserve(1024);
        for (const RecordID* id : ids) {
            const bool present = encodedValue(data, kind, *id, ledger);
            write(*id, present ? std::optional<std::string_view>(data) : std::nullopt);
        }
        return;
    }
    const std::span<const RecordID* const> all(ids);
    std::size_t launched = 0;  // ids handed to a batch so far
    std::size_t batchSize = kFirstBatch;
    // Declared after everything the helper threads read, so that on any way out their futures wait for them
    // before what they read goes.
    std::deque<std::future<EncodedRun>> ahead;
    auto launch = [&] {
        if (launched >= all.size()) return;
        const auto batch = all.subspan(launched, std::min(batchSize, all.size() - launched));
        ahead.push_back(std::async(std::launch::async, [kind, batch, &ledger] {
            EncodedRun run;
            run.encode(kind, batch, ledger);
            return run;
        }));
        launched += batch.size();
    };
    for (std::size_t i = 0; i < threads; ++i) launch();
    std::size_t next = 0;
    while (!ahead.empty()) {
        const EncodedRun run = ahead.front().get();
        ahead.pop_front();
        const std::size_t perRecord =
            std::max<std::size_t>(1, run.bytes.size() / std::max<std::size_t>(1, run.ends.size()));
        batchSize = std::clamp(kBatchBytes / perRecord, kFirstBatch, kBatch);
        launch();
        for (std::size_t i = 0; i < run.ends.size(); ++i, ++next) {
            write(*ids[next], run.held[i] ? std::optional<std::string_view>(run.record(i)) : std::nullopt);
        }
    }
}

}  // namespace

// The delta's records go straight from the ledger to the statements: ids are bound as the file keeps them, each
// record is encoded into one reused buffer, and nothing is bound by copy. The order and the bytes are those of
// `saveRecords` for the same changes.
void LedgerStore::save(const LedgerDelta& delta, const Ledger& ledger) {
    if (delta.isEmpty()) return;
    requireSound();
    std::lock_guard guard(lock_);
    inTransaction([&] {
        sqlite::Statement upsert(db_, kUpsertRecord);
        std::optional<sqlite::Statement> removal;
        auto remove = [&](std::string_view kind, std::string_view id) {
            if (!removal) removal.emplace(db_, "DELETE FROM records WHERE kind = ? AND id = ?");
            removal->rewind();
            removal->bindTextInPlace(1, kind);
            removal->bindTextInPlace(2, id);
            removal->stepDone();
        };
        for (RecordKind kind : kAllRecordKinds) {
            const std::string_view kindText = rawValue(kind);
            if (auto changed = delta.changed.find(kind); changed != delta.changed.end()) {
                forEachEncoded(kind, inTextOrder(changed->second), ledger,
                               [&](const RecordID& id, std::optional<std::string_view> data) {
                                   const IDText idText(id);
                                   if (!data) {
                                       remove(kindText, idText.view());
                                       return;
                                   }
                                   upsert.rewind();
                                   upsert.bindTextInPlace(1, kindText);
                                   upsert.bindTextInPlace(2, idText.view());
                                   upsert.bindBlobInPlace(3, *data);
                                   upsert.stepDone();
                               });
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
            sqlite::Statement keep(db_, kUpsertSourceLine);
            for (const SourceLine& line : delta.sourceLines) {
                const UUIDText batchText(line.batchID);
                keep.rewind();
                keep.bindTextInPlace(1, batchText.view());
                keep.bindInt64(2, line.line);
                if (line.spacesLineBreaks) {
                    keep.bindText(3, line.keptText());
                } else {
                    keep.bindTextInPlace(3, line.text.view());
                }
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

std::optional<std::string> storedRecordText(const Ledger& ledger, RecordKind kind, const RecordID& id) {
    std::string text;
    if (!encodedValue(text, kind, id, ledger)) return std::nullopt;
    return text;
}

}  // namespace mossbridge
