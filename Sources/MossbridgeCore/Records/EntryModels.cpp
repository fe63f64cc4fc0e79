#include "Records/EntryModels.h"

namespace mossbridge {

Json toJSON(const TransactionDetails& details) {
    return JSONObjectWriter()
        .put("date", details.date)
        .put("amount", details.amount)
        .put("description", details.description)
        .take();
}

Json toJSON(const TransactionRevision& revision) {
    return JSONObjectWriter()
        .put("id", revision.id)
        .put("changedAt", revision.changedAt)
        .put("before", revision.before)
        .put("after", revision.after)
        .put("reason", revision.reason)
        .take();
}

Json toJSON(const TransactionSplit& split) {
    return JSONObjectWriter()
        .put("id", split.id)
        .put("categoryID", split.categoryID)
        .put("amount", split.amount)
        .put("note", split.note)
        .take();
}

template <>
TransactionDetails fromJSON<TransactionDetails>(const Json& json) {
    JSONObjectReader reader(json);
    TransactionDetails details;
    details.date = reader.required<LocalDate>("date");
    details.amount = reader.required<Cents>("amount");
    details.description = reader.required<std::string>("description");
    return details;
}

template <>
TransactionRevision fromJSON<TransactionRevision>(const Json& json) {
    JSONObjectReader reader(json);
    TransactionRevision revision;
    revision.id = reader.required<UUID>("id");
    revision.changedAt = reader.required<Date>("changedAt");
    revision.before = reader.required<TransactionDetails>("before");
    revision.after = reader.required<TransactionDetails>("after");
    revision.reason = reader.required<std::string>("reason");
    return revision;
}

template <>
TransactionSplit fromJSON<TransactionSplit>(const Json& json) {
    JSONObjectReader reader(json);
    TransactionSplit split;
    split.id = reader.required<UUID>("id");
    split.categoryID = reader.required<UUID>("categoryID");
    split.amount = reader.required<Cents>("amount");
    split.note = reader.required<std::string>("note");
    return split;
}

}  // namespace mossbridge
