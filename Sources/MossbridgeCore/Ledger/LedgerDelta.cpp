/*
 * Collects the marks that say which ledger records to write or remove, and folds one set of marks
 * into another. Marks and lookups given as text or as a UUID first become a RecordID by the same
 * kind-dependent rule, so both spellings meet at one entry. Marking goes through two maps, changed
 * and deleted, where entering an id in one takes it out of the other. Merging replays the other
 * delta's marks under that rule, with shortcuts that copy or move whole sets where nothing can
 * conflict.
 */
#include "Ledger/LedgerDelta.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "Values/HashCombine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Read in both directions, so each kind and each name must appear once. With fewer than 12 rows
// the array still compiles: the spare rows become person with an empty name, and an empty text
// would then read as person.
constexpr std::array<std::pair<RecordKind, std::string_view>, 12> kRecordKindNames{{
    {RecordKind::person, "person"},
    {RecordKind::account, "account"},
    {RecordKind::category, "category"},
    {RecordKind::merchant, "merchant"},
    {RecordKind::rule, "rule"},
    {RecordKind::transaction, "transaction"},
    {RecordKind::batch, "batch"},
    {RecordKind::budget, "budget"},
    {RecordKind::change, "change"},
    {RecordKind::profile, "profile"},
    {RecordKind::aiFiling, "aiFiling"},
    {RecordKind::settings, "settings"},
}};

using Marks = std::map<RecordKind, std::set<RecordID>>;

// The two maps must be different objects, or the id just inserted would be erased again. The erase
// can leave an empty set under the kind, which readers must treat like a missing one.
void mark(Marks& into, Marks& outOf, RecordKind kind, const RecordID& id) {
    into[kind].insert(id);
    if (auto other = outOf.find(kind); other != outOf.end() && !other->second.empty()) other->second.erase(id);
}

bool holds(const Marks& marks, RecordKind kind, const RecordID& id) {
    auto hit = marks.find(kind);
    return hit != marks.end() && hit->second.count(id) > 0;
}

std::size_t countOf(const Marks& marks, RecordKind kind) {
    auto hit = marks.find(kind);
    return hit == marks.end() ? 0 : hit->second.size();
}

}  // namespace

std::string_view rawValue(RecordKind kind) {
    for (const auto& [candidate, name] : kRecordKindNames) {
        if (candidate == kind) return name;
    }
    return {};
}

std::optional<RecordKind> recordKindFromRawValue(std::string_view text) {
    for (const auto& [kind, name] : kRecordKindNames) {
        if (name == text) return kind;
    }
    return std::nullopt;
}

// Written as exclusions, so a kind added to the enum counts as UUID-keyed until it is named here.
bool isKeyedByUUID(RecordKind kind) {
    return kind != RecordKind::profile && kind != RecordKind::aiFiling && kind != RecordKind::settings;
}

// For an account, the lower-case and upper-case texts of one UUID give equal ids; for a profile
// they stay two different ids. A text that does not parse is kept as text, not refused.
RecordID RecordID::forKind(RecordKind kind, std::string_view text) {
    if (isKeyedByUUID(kind)) {
        if (auto uuid = UUID::parse(text)) return RecordID(*uuid);
    }
    return RecordID(text);
}

// A UUID handed for a kind keyed by text is marked under its upper-case text, as it would have been stored.
namespace {
RecordID idFor(RecordKind kind, const UUID& id) { return isKeyedByUUID(kind) ? RecordID(id) : RecordID(id.text()); }
}  // namespace

void LedgerDelta::change(RecordKind kind, std::string_view id) {
    mark(changed, deleted, kind, RecordID::forKind(kind, id));
}
void LedgerDelta::change(RecordKind kind, const UUID& id) { mark(changed, deleted, kind, idFor(kind, id)); }
void LedgerDelta::remove(RecordKind kind, std::string_view id) {
    mark(deleted, changed, kind, RecordID::forKind(kind, id));
}
void LedgerDelta::remove(RecordKind kind, const UUID& id) { mark(deleted, changed, kind, idFor(kind, id)); }

// Takes the ids by value because it sorts them. Repeated ids are harmless, since the set keeps
// one.
void LedgerDelta::removeAll(RecordKind kind, std::vector<UUID> ids) {
    // Returning here also avoids creating an empty set under the kind.
    if (ids.empty()) return;
    if (!isKeyedByUUID(kind)) {
        for (const UUID& id : ids) remove(kind, id);
        return;
    }
    // Ascending, each mark is placed right after the last (a set given a hint that is wrong still places it).
    std::sort(ids.begin(), ids.end(), idBefore);
    std::set<RecordID>& into = deleted[kind];
    for (const UUID& id : ids) into.insert(into.end(), RecordID(id));
    // Keeps the rule that mark keeps for single ids: what is now deleted may not stay marked as
    // changed.
    if (auto other = changed.find(kind); other != changed.end() && !other->second.empty()) {
        for (const UUID& id : ids) other->second.erase(RecordID(id));
    }
}

void LedgerDelta::merge(const LedgerDelta& other) {
    // `other` may be this delta; iterate over copies so marking never walks a set it is changing.
    if (&other == this) {
        // The marks come out unchanged, but the appended lists double: 3 source lines become 6.
        const LedgerDelta copy = other;
        merge(copy);
        return;
    }
    // Example for one kind: this delta has A deleted and B changed, the other has A changed and B
    // deleted. This loop moves A to changed, the next moves B to deleted, so the other's view
    // stands for both.
    for (const auto& [kind, ids] : other.changed) {
        if (ids.empty()) continue;
        std::set<RecordID>& into = changed[kind];
        auto outOf = deleted.find(kind);
        const bool anyDeleted = outOf != deleted.end() && !outOf->second.empty();
        // The whole set may be copied only when this delta deletes nothing of the kind; otherwise
        // an id could end up in both maps.
        if (into.empty() && !anyDeleted) {
            into = ids;
            continue;
        }
        for (const auto& id : ids) {
            into.insert(into.end(), id);
            if (anyDeleted) outOf->second.erase(id);
        }
    }
    for (const auto& [kind, ids] : other.deleted) {
        for (const auto& id : ids) mark(deleted, changed, kind, id);
    }
    sourceLines.insert(sourceLines.end(), other.sourceLines.begin(), other.sourceLines.end());
    deletedSourceBatches.insert(deletedSourceBatches.end(), other.deletedSourceBatches.begin(),
                                other.deletedSourceBatches.end());
}

// Leaves the other delta partly emptied: the sets and lines taken over are gone from it, the rest
// stays.
void LedgerDelta::merge(LedgerDelta&& other) {
    if (&other == this) {
        merge(static_cast<const LedgerDelta&>(other));
        return;
    }
    for (auto& [kind, ids] : other.changed) {
        if (ids.empty()) continue;
        if (const auto mine = changed.find(kind); mine != changed.end() && !mine->second.empty()) continue;
        const auto outOf = deleted.find(kind);
        // Deletions held here must be cleared id by id, so such a kind is left for the copying
        // merge below.
        if (outOf != deleted.end() && !outOf->second.empty()) continue;
        changed[kind] = std::move(ids);
        // A moved-from set has no guaranteed content; clearing it makes the copying merge skip
        // this kind.
        ids.clear();
    }
    if (sourceLines.empty()) {
        sourceLines = std::move(other.sourceLines);
    } else {
        sourceLines.insert(sourceLines.end(), std::make_move_iterator(other.sourceLines.begin()),
                           std::make_move_iterator(other.sourceLines.end()));
    }
    // Moving elements out does not shorten the vector. With 2 lines here and 3 there, the copying
    // merge would otherwise append 3 emptied lines after the 5.
    other.sourceLines.clear();
    // What is left (marks of kinds this delta holds already, deletions, dropped batches) goes as a copy would.
    merge(static_cast<const LedgerDelta&>(other));
}

bool LedgerDelta::isEmpty() const {
    // The maps' own emptiness is not enough, because erasing the last id of a kind leaves its
    // empty set behind.
    for (const auto& [kind, ids] : changed) {
        if (!ids.empty()) return false;
    }
    for (const auto& [kind, ids] : deleted) {
        if (!ids.empty()) return false;
    }
    return sourceLines.empty() && deletedSourceBatches.empty();
}

bool LedgerDelta::isChanged(RecordKind kind, std::string_view id) const {
    return holds(changed, kind, RecordID::forKind(kind, id));
}
bool LedgerDelta::isChanged(RecordKind kind, const UUID& id) const { return holds(changed, kind, idFor(kind, id)); }
bool LedgerDelta::isDeleted(RecordKind kind, std::string_view id) const {
    return holds(deleted, kind, RecordID::forKind(kind, id));
}
bool LedgerDelta::isDeleted(RecordKind kind, const UUID& id) const { return holds(deleted, kind, idFor(kind, id)); }
std::size_t LedgerDelta::changedCount(RecordKind kind) const { return countOf(changed, kind); }
std::size_t LedgerDelta::deletedCount(RecordKind kind) const { return countOf(deleted, kind); }

std::string SourceLine::keptText() const {
    if (!spacesLineBreaks) return std::string(text.view());
    return TextUtil::lineBreaksAs(text.view(), ' ');
}

}  // namespace mossbridge

// Covers the same four fields as the defaulted equality, so equal lines hash alike. A field left
// out of equality must be left out here too.
std::size_t std::hash<mossbridge::SourceLine>::operator()(const mossbridge::SourceLine& line) const noexcept {
    std::size_t seed = std::hash<mossbridge::UUID>{}(line.batchID);
    auto combine = [&seed](std::size_t value) { mossbridge::hashCombine(seed, value); };
    combine(std::hash<int>{}(line.line));
    combine(std::hash<mossbridge::SharedText>{}(line.text));
    combine(std::hash<bool>{}(line.spacesLineBreaks));
    return seed;
}
