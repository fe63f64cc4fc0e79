#pragma once

// What one operation on the ledger changed, for the store to write.
//
// A delta names records by kind and id text; it carries no record values. At save time the store writes, for
// each changed id, the record the saved ledger holds under it (or removes the row when the ledger holds none),
// then removes the deleted ids.
//
// What a delta keeps true:
//  1. For one kind, an id is never in both `changed` and `deleted`: the later mark wins.
//  2. `merge` applies the other delta's marks after this one's, so the other's marks win; source lines and
//     deleted batches are appended in order, repeats kept.
//  3. A kind mapped to an empty set means nothing; `isEmpty` ignores it.

#include <compare>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
// (batch, line), so a later line with the same pair replaces the earlier one.
struct SourceLine {
    UUID batchID;
    int line = 0;
    std::string text;

    friend bool operator==(const SourceLine&, const SourceLine&) = default;
    friend auto operator<=>(const SourceLine&, const SourceLine&) = default;
};

struct LedgerDelta {
    std::map<RecordKind, std::set<std::string>> changed;
    std::map<RecordKind, std::set<std::string>> deleted;
    std::vector<SourceLine> sourceLines;
    std::vector<UUID> deletedSourceBatches;

    // Marks a record to be written with its value at save time.
    void change(RecordKind kind, std::string_view id);
    void change(RecordKind kind, const UUID& id);
    // Marks a record to be removed.
    void remove(RecordKind kind, std::string_view id);
    void remove(RecordKind kind, const UUID& id);

    // Folds `other` into this delta; `other`'s marks win.
    void merge(const LedgerDelta& other);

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
