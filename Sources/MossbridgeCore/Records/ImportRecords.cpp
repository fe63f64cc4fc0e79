/*
 * Converts import batches with their row counts, budgets, and change sets to JSON and back. A
 * batch nests its counts as a member of its own, and a change set nests whole transactions,
 * merchants and on-device filings next to the ids of what was created. Change sets can also be
 * appended directly as text, so their member list is shared by the two writers. Each reader fills
 * a default record by member name.
 */
#include "Records/ImportRecords.h"

namespace mossbridge {

Json toJSON(const ImportCounts& counts) {
    return JSONObjectWriter()
        .put("totalRows", counts.totalRows)
        .put("imported", counts.imported)
        .put("duplicates", counts.duplicates)
        .put("replacedPending", counts.replacedPending)
        .put("heldDuplicates", counts.heldDuplicates)
        .put("forcedDuplicates", counts.forcedDuplicates)
        .put("errors", counts.errors)
        .put("blank", counts.blank)
        .take();
}

// `counts` goes through the ImportCounts conversion above, so a member added there also appears in
// every stored batch.
Json toJSON(const ImportBatch& batch) {
    return JSONObjectWriter()
        .put("id", batch.id)
        .put("fileName", batch.fileName)
        .put("fileHash", batch.fileHash)
        .put("accountID", batch.accountID)
        .put("profileID", batch.profileID)
        .put("importedAt", batch.importedAt)
        .put("counts", batch.counts)
        .put("firstDate", batch.firstDate)
        .put("lastDate", batch.lastDate)
        .take();
}

Json toJSON(const Budget& budget) {
    return JSONObjectWriter()
        .put("id", budget.id)
        .put("categoryID", budget.categoryID)
        .put("monthlyAmount", budget.monthlyAmount)
        .take();
}

namespace {

// The one list of the stored members, in stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeChangeSetMembers(Writer& writer, const ChangeSet& change) {
    // Add a new member here once and both forms get it. The reader below has its own list and must
    // be extended separately, or the member is written but lost on reading.
    return writer
        .put("id", change.id)
        .put("date", change.date)
        .put("label", change.label)
        .put("before", change.before)
        .put("merchantsBefore", change.merchantsBefore)
        .put("createdMerchantIDs", change.createdMerchantIDs)
        .put("createdRuleIDs", change.createdRuleIDs)
        .put("createdAIFilingKeys", change.createdAIFilingKeys)
        .put("aiFilingsBefore", change.aiFilingsBefore)
        .put("createdTransactionIDs", change.createdTransactionIDs);
}

}  // namespace

Json toJSON(const ChangeSet& change) {
    JSONObjectWriter writer;
    return writeChangeSetMembers(writer, change).take();
}

void appendJSON(std::string& out, const ChangeSet& change) {
    // Writes into the caller's string, after what it already holds, without building the whole
    // tree first; this matters as a change set can carry many full records.
    JSONTextWriter writer(out);
    writeChangeSetMembers(writer, change).finish();
}

template <>
ImportCounts fromJSON<ImportCounts>(const Json& json) {
    JSONObjectReader r(json);
    ImportCounts counts;
    // The total is read like the other counts, neither computed from them nor compared with them.
    counts.totalRows = r.required<std::int64_t>("totalRows");
    counts.imported = r.required<std::int64_t>("imported");
    counts.duplicates = r.required<std::int64_t>("duplicates");
    counts.replacedPending = r.required<std::int64_t>("replacedPending");
    counts.heldDuplicates = r.required<std::int64_t>("heldDuplicates");
    counts.forcedDuplicates = r.required<std::int64_t>("forcedDuplicates");
    counts.errors = r.required<std::int64_t>("errors");
    counts.blank = r.required<std::int64_t>("blank");
    return counts;
}

template <>
ImportBatch fromJSON<ImportBatch>(const Json& json) {
    JSONObjectReader r(json);
    ImportBatch batch;
    batch.id = r.required<UUID>("id");
    batch.fileName = r.required<std::string>("fileName");
    batch.fileHash = r.required<std::string>("fileHash");
    batch.accountID = r.required<UUID>("accountID");
    batch.profileID = r.required<std::string>("profileID");
    batch.importedAt = r.required<Date>("importedAt");
    batch.counts = r.required<ImportCounts>("counts");
    // Each date is optional on its own, so code using a batch must check both before treating them
    // as a range.
    batch.firstDate = r.optional<LocalDate>("firstDate");
    batch.lastDate = r.optional<LocalDate>("lastDate");
    return batch;
}

template <>
Budget fromJSON<Budget>(const Json& json) {
    JSONObjectReader r(json);
    Budget budget;
    budget.id = r.required<UUID>("id");
    budget.categoryID = r.required<UUID>("categoryID");
    // Held in `Cents` and required, so a budget without an amount is not read as a budget of zero.
    budget.monthlyAmount = r.required<Cents>("monthlyAmount");
    return budget;
}

template <>
ChangeSet fromJSON<ChangeSet>(const Json& json) {
    JSONObjectReader r(json);
    ChangeSet change;
    change.id = r.required<UUID>("id");
    change.date = r.required<Date>("date");
    change.label = r.required<std::string>("label");
    // From here on a missing list reads as empty, meaning that the change recorded nothing of that
    // sort. Only the id, date and label above must be present.
    change.before = r.orDefault<std::vector<LedgerTransaction>>("before", {});
    change.merchantsBefore = r.orDefault<std::vector<Merchant>>("merchantsBefore", {});
    change.createdMerchantIDs = r.orDefault<std::vector<UUID>>("createdMerchantIDs", {});
    change.createdRuleIDs = r.orDefault<std::vector<UUID>>("createdRuleIDs", {});
    // These are strings and not UUIDs because an on-device filing is identified by its merchant
    // key.
    change.createdAIFilingKeys = r.orDefault<std::vector<std::string>>("createdAIFilingKeys", {});
    change.aiFilingsBefore = r.orDefault<std::vector<AIFiling>>("aiFilingsBefore", {});
    change.createdTransactionIDs = r.orDefault<std::vector<UUID>>("createdTransactionIDs", {});
    return change;
}

}  // namespace mossbridge
