/*
 * Converts transaction details, revisions and splits to and from their stored JSON. For each type
 * one member list serves two writers, one building a Json tree and one appending text, so the two
 * outputs cannot drift apart in names or order. Reading goes member by member under the same
 * names, so a member added or renamed in a list must be changed in the matching reader too.
 */
#include "Records/EntryModels.h"

namespace mossbridge {

namespace {

// The one list of the stored members, in stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeTransactionDetailsMembers(Writer& writer, const TransactionDetails& details) {
    // The order of these calls is the stored order, so moving a line changes the written records.
    // Each `put` hands back the writer, which lets the caller end the chain with the call its own
    // writer needs.
    return writer
        .put("date", details.date)
        .put("amount", details.amount)
        .put("description", details.description);
}

}  // namespace

Json toJSON(const TransactionDetails& details) {
    JSONObjectWriter writer;
    // The helper returns a reference to the local writer, so the result must be taken out before
    // this function ends.
    return writeTransactionDetailsMembers(writer, details).take();
}

void appendJSON(std::string& out, const TransactionDetails& details) {
    // This writer works on the caller's string, so nothing is returned; `finish` must come last,
    // after every member is put.
    JSONTextWriter writer(out);
    writeTransactionDetailsMembers(writer, details).finish();
}

namespace {

// The one list of the stored members, in stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeTransactionRevisionMembers(Writer& writer, const TransactionRevision& revision) {
    // `before` and `after` are each written as whole details, not as a difference, so one revision
    // can be read without its neighbours.
    return writer
        .put("id", revision.id)
        .put("changedAt", revision.changedAt)
        .put("before", revision.before)
        .put("after", revision.after)
        .put("reason", revision.reason);
}

}  // namespace

Json toJSON(const TransactionRevision& revision) {
    JSONObjectWriter writer;
    return writeTransactionRevisionMembers(writer, revision).take();
}

void appendJSON(std::string& out, const TransactionRevision& revision) {
    JSONTextWriter writer(out);
    writeTransactionRevisionMembers(writer, revision).finish();
}

namespace {

// The one list of the stored members, in stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeTransactionSplitMembers(Writer& writer, const TransactionSplit& split) {
    // The category is stored by its ID alone, so a split carries no copy of the category's name.
    return writer
        .put("id", split.id)
        .put("categoryID", split.categoryID)
        .put("amount", split.amount)
        .put("note", split.note);
}

}  // namespace

Json toJSON(const TransactionSplit& split) {
    JSONObjectWriter writer;
    return writeTransactionSplitMembers(writer, split).take();
}

void appendJSON(std::string& out, const TransactionSplit& split) {
    JSONTextWriter writer(out);
    writeTransactionSplitMembers(writer, split).finish();
}

template <>
TransactionDetails fromJSON<TransactionDetails>(const Json& json) {
    JSONObjectReader reader(json);
    TransactionDetails details;
    // Every member is asked for as required, so the defaults in the struct, such as an amount of
    // 0, are not used as a fallback for a missing member here.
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
    // Both sides are read as complete details, by the same rules as a details record that stands
    // alone.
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
    // A split without a category is not a valid record: unlike a suggestion's category, this one
    // is required.
    split.categoryID = reader.required<UUID>("categoryID");
    split.amount = reader.required<Cents>("amount");
    split.note = reader.required<std::string>("note");
    return split;
}

}  // namespace mossbridge
