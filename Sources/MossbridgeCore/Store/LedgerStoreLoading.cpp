// Loading the ledger: every record of the twelve kinds is read in one pass
// under the store's lock and decoded. A record that does not decode is skipped,
// counted and left in the file; any SQLite error fails the whole load, so the
// caller never receives part of the household's data as if it were all of it.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Ledger/Ledger.h"
#include "Ledger/LedgerDelta.h"
#include "Records/Models.h"
#include "Store/LedgerStore.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

bool categoryBefore(const LedgerCategory& a, const LedgerCategory& b) {
    if (a.group != b.group) return rawValue(a.group) < rawValue(b.group);
    if (a.colorIndex != b.colorIndex) return a.colorIndex < b.colorIndex;
    return TextUtil::less(a.name, b.name);
}

}  // namespace

Ledger LedgerStore::load() {
    std::lock_guard guard(lock_);
    unreadableRecords_ = 0;
    loadedRows_ = 0;
    // Whatever this load reads, the file owes its full check before anything is written to it.
    check_ = Check::due;
    Ledger ledger;

    // Decodes every row of one kind, handing each record that decodes to `take`.
    auto readKind = [this](RecordKind kind, auto decodeAndTake) {
        loadedRows_ += readRows(rawValue(kind), [&](std::string_view data) {
            try {
                decodeAndTake(data);
            } catch (const RecordReadError&) {
                ++unreadableRecords_;
            } catch (const nlohmann::json::exception&) {
                ++unreadableRecords_;
            }
        });
    };
    // Records go straight into shared storage: no copy of a decoded record is made.
    auto readList = [&readKind](RecordKind kind, auto& list, auto before) {
        using Record = typename std::decay_t<decltype(list)>::value_type;
        std::vector<std::shared_ptr<const Record>> records;
        readKind(kind, [&records](std::string_view data) {
            records.push_back(std::make_shared<const Record>(decodeRecord<Record>(data)));
        });
        if constexpr (!std::is_same_v<decltype(before), std::nullptr_t>) {
            std::stable_sort(records.begin(), records.end(),
                             [&before](const auto& a, const auto& b) { return before(*a, *b); });
        }
        for (auto& record : records) list.push_back(std::move(record));
    };
    auto readMap = [&readKind](RecordKind kind, auto& map) {
        using Record = typename std::decay_t<decltype(map)>::value_type;
        std::vector<std::shared_ptr<const Record>> records;
        readKind(kind, [&records](std::string_view data) {
            records.push_back(std::make_shared<const Record>(decodeRecord<Record>(data)));
        });
        map.reserve(records.size());
        // put() keeps the later of two records with one key, as row order asks.
        for (auto& record : records) map.put(std::move(record));
    };
    readList(RecordKind::person, ledger.people,
             [](const Person& a, const Person& b) { return TextUtil::less(a.name, b.name); });
    readList(RecordKind::account, ledger.accounts,
             [](const Account& a, const Account& b) { return TextUtil::less(a.name, b.name); });
    readList(RecordKind::category, ledger.categories, nullptr);
    readList(RecordKind::rule, ledger.rules, nullptr);
    readMap(RecordKind::merchant, ledger.merchants);
    readMap(RecordKind::transaction, ledger.transactions);
    readList(RecordKind::batch, ledger.batches,
             [](const ImportBatch& a, const ImportBatch& b) { return a.importedAt < b.importedAt; });
    readList(RecordKind::budget, ledger.budgets, nullptr);
    readList(RecordKind::profile, ledger.profiles, nullptr);
    readList(RecordKind::change, ledger.changes, [](const ChangeSet& a, const ChangeSet& b) { return a.date < b.date; });
    readMap(RecordKind::aiFiling, ledger.aiFilings);

    // The first settings record that decodes wins; every one that does not decode is counted, before the
    // winner or after it, so a damaged record never goes unreported.
    bool settingsFound = false;
    readKind(RecordKind::settings, [&](std::string_view data) {
        LedgerSettings settings = decodeRecord<LedgerSettings>(data);
        if (settingsFound) return;
        ledger.settings.set(std::move(settings));
        settingsFound = true;
    });

    // A file with no categories, accounts or transactions is a new household.
    if (ledger.categories.empty() && ledger.accounts.empty() && ledger.transactions.empty()) {
        ledger.categories.assign(LedgerCategory::defaults());
    }
    std::vector<std::shared_ptr<const LedgerCategory>> categories;
    for (std::size_t i = 0; i < ledger.categories.size(); ++i) categories.push_back(ledger.categories.shared(i));
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto& a, const auto& b) { return categoryBefore(*a, *b); });
    ledger.categories.clear();
    for (auto& category : categories) ledger.categories.push_back(std::move(category));
    // Index the unchecked model filings with their keys while loading, so that rejecting one later reads only
    // what was written since instead of the whole ledger in the middle of an edit.
    ledger.scanModelFiled();
    // The same for transfer pairing, which every edit ends with.
    ledger.preparePairing();
    return ledger;
}

}  // namespace mossbridge
