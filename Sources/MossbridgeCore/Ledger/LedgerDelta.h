#pragma once

// What one operation on the ledger changed, for the store to write.
//
// A delta names records by kind and id; it carries no record values. The id of a record kept under a UUID is
// held as its 16 bytes, so that a text in either letter case names the one record and the store writes it under
// its one canonical (upper-case) text: a second spelling would otherwise save a second row that loads twice. At save time the store writes, for
// each changed id, the record the saved ledger holds under it (or removes the row when the ledger holds none),
// then removes the deleted ids.
//
// What a delta keeps true:
//  1. For one kind, an id is never in both `changed` and `deleted`: the later mark wins.
//  2. `merge` applies the other delta's marks after this one's, so the other's marks win; source lines and
//     deleted batches are appended in order, repeats kept.
//  3. A kind mapped to an empty set means nothing; `isEmpty` ignores it.
//  4. The ids of the nine UUID-keyed kinds are held as UUIDs whenever their text reads as one; layouts, model
//     filings and the settings keep their text exactly as given.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Values/HeapOptional.h"
#include "Values/SharedText.h"
#include "Values/UUID.h"

namespace mossbridge {

// The twelve kinds of stored record. The raw values fill the data file's kind column, so they are a stored
// format; the declaration order is the order in which the store writes them.
enum class RecordKind {
    person,
    account,
    category,
    merchant,
    rule,
    transaction,
    batch,
    budget,
    change,
    profile,
    aiFiling,
    settings,
};

inline constexpr RecordKind kAllRecordKinds[] = {
    RecordKind::person,   RecordKind::account, RecordKind::category, RecordKind::merchant,
    RecordKind::rule,     RecordKind::transaction, RecordKind::batch, RecordKind::budget,
    RecordKind::change,   RecordKind::profile, RecordKind::aiFiling, RecordKind::settings,
};

std::string_view rawValue(RecordKind kind);
// Exactly one of the twelve raw values, letter case included; absent for any other text.
std::optional<RecordKind> recordKindFromRawValue(std::string_view text);

// The id under which the single settings record is stored.
inline constexpr std::string_view kSettingsRecordID = "settings";

// One original line of an imported bank file, kept while the settings keep source text. The store keys it by
// (batch, line), so a later line with the same pair replaces the earlier one. An import's lines point into the
// file's text it already holds, until the save has written them. A record whose quoted field ran over several
// lines is kept as the file's bytes too, with `spacesLineBreaks`: it is written as it reads, each line break one
// space (CR LF, CR or LF alike).
struct SourceLine {
    UUID batchID;
    int line = 0;
    bool spacesLineBreaks = false;  // beside `line`, where it costs no room: an import keeps a line per row
    SharedText text;

    SourceLine() = default;
    SourceLine(const UUID& batch, int lineNumber, SharedText lineText, bool spaced = false)
        : batchID(batch), line(lineNumber), spacesLineBreaks(spaced), text(std::move(lineText)) {}

    // The line as the data file keeps it.
    std::string keptText() const;

    friend bool operator==(const SourceLine&, const SourceLine&) = default;
    friend auto operator<=>(const SourceLine&, const SourceLine&) = default;
};

// The byte order of two ids (the order of their upper-case texts), as `UUID`'s own `<` gives it, compared eight
// bytes at a time: sorting a whole import's ids byte by byte costs a call per comparison.
inline bool idBefore(const UUID& a, const UUID& b) {
    for (std::size_t half = 0; half < 16; half += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            x = (x << 8) | a.bytes[half + i];
            y = (y << 8) | b.bytes[half + i];
        }
        if (x != y) return x < y;
    }
    return false;
}

// Whether a kind's records are kept under a UUID (all but layouts, model filings and the settings).
bool isKeyedByUUID(RecordKind kind);

// The id of one marked record: a UUID, or for kinds not keyed by one (and for a text that is no UUID), the text.
// Ordered UUIDs first, by bytes (the order of their upper-case texts), then texts by bytes.
class RecordID {
public:
    RecordID(const UUID& uuid) : uuid_(uuid) {}  // NOLINT: a UUID is a record id
    // The text as given; a kind keyed by UUID reads it as one when it can (`forKind`).
    explicit RecordID(std::string_view text) : text_(std::string(text)) {}
    static RecordID forKind(RecordKind kind, std::string_view text);

    bool isUUID() const { return !text_.has_value(); }
    // The UUID; only when `isUUID`.
    const UUID& uuid() const { return uuid_; }
    // The stored text: a UUID's upper-case text, else the text itself.
    std::string text() const { return isUUID() ? uuid_.text() : *text_; }
    // The text itself, without a copy; only when not `isUUID`.
    const std::string& plainText() const { return *text_; }

    friend bool operator==(const RecordID& a, const RecordID& b) {
        return a.isUUID() == b.isUUID() && (a.isUUID() ? a.uuid_ == b.uuid_ : *a.text_ == *b.text_);
    }
    friend bool operator<(const RecordID& a, const RecordID& b) {
        if (a.isUUID() != b.isUUID()) return a.isUUID();
        return a.isUUID() ? a.uuid_ < b.uuid_ : *a.text_ < *b.text_;
    }

private:
    // An import marks every row it adds, so a mark is kept small: the text, which only the few kinds not
    // keyed by a UUID use, lives on the heap, and its presence is what says the id is a text.
    UUID uuid_{};
    HeapOptional<std::string> text_;
};

struct LedgerDelta {
    std::map<RecordKind, std::set<RecordID>> changed;
    std::map<RecordKind, std::set<RecordID>> deleted;
    std::vector<SourceLine> sourceLines;
    std::vector<UUID> deletedSourceBatches;

    // Marks a record to be written with its value at save time.
    void change(RecordKind kind, std::string_view id);
    void change(RecordKind kind, const UUID& id);
    // Marks a record to be removed.
    void remove(RecordKind kind, std::string_view id);
    void remove(RecordKind kind, const UUID& id);
    // `remove` for each id, for a batch of thousands: the marks go in in order rather than one search each.
    void removeAll(RecordKind kind, std::vector<UUID> ids);

    // Folds `other` into this delta; `other`'s marks win.
    void merge(const LedgerDelta& other);
    // The same, taking over what this delta does not hold yet (a kind's whole set of marks, the kept lines)
    // instead of copying it: an import's delta holds a mark and a line per row.
    void merge(LedgerDelta&& other);

    // True when the delta asks the store for nothing.
    bool isEmpty() const;

    // Reading aids for callers and tests.
    bool isChanged(RecordKind kind, std::string_view id) const;
    bool isChanged(RecordKind kind, const UUID& id) const;
    bool isDeleted(RecordKind kind, std::string_view id) const;
    bool isDeleted(RecordKind kind, const UUID& id) const;
    // Number of ids marked changed (or deleted) under one kind.
    std::size_t changedCount(RecordKind kind) const;
    std::size_t deletedCount(RecordKind kind) const;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::SourceLine> {
    std::size_t operator()(const mossbridge::SourceLine& line) const noexcept;
};
