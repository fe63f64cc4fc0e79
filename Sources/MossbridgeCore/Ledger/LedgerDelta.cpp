#include "Ledger/LedgerDelta.h"

#include <array>
#include <functional>
#include <utility>

#include "Values/HashCombine.h"

namespace mossbridge {

namespace {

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

void mark(std::map<RecordKind, std::set<std::string>>& into, std::map<RecordKind, std::set<std::string>>& outOf,
          RecordKind kind, std::string_view id) {
    into[kind].emplace(id);
    if (auto other = outOf.find(kind); other != outOf.end()) {
        if (auto hit = other->second.find(std::string(id)); hit != other->second.end()) other->second.erase(hit);
    }
}

bool holds(const std::map<RecordKind, std::set<std::string>>& marks, RecordKind kind, std::string_view id) {
    auto hit = marks.find(kind);
    return hit != marks.end() && hit->second.count(std::string(id)) > 0;
}

std::size_t countOf(const std::map<RecordKind, std::set<std::string>>& marks, RecordKind kind) {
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

void LedgerDelta::change(RecordKind kind, std::string_view id) { mark(changed, deleted, kind, id); }
void LedgerDelta::change(RecordKind kind, const UUID& id) { change(kind, id.text()); }
void LedgerDelta::remove(RecordKind kind, std::string_view id) { mark(deleted, changed, kind, id); }
void LedgerDelta::remove(RecordKind kind, const UUID& id) { remove(kind, id.text()); }

void LedgerDelta::merge(const LedgerDelta& other) {
    // `other` may be this delta; iterate over copies so marking never walks a set it is changing.
    if (&other == this) {
        const LedgerDelta copy = other;
        merge(copy);
        return;
    }
    for (const auto& [kind, ids] : other.changed) {
        for (const auto& id : ids) change(kind, id);
    }
    for (const auto& [kind, ids] : other.deleted) {
        for (const auto& id : ids) remove(kind, id);
    }
    sourceLines.insert(sourceLines.end(), other.sourceLines.begin(), other.sourceLines.end());
    deletedSourceBatches.insert(deletedSourceBatches.end(), other.deletedSourceBatches.begin(),
                                other.deletedSourceBatches.end());
}

bool LedgerDelta::isEmpty() const {
    for (const auto& [kind, ids] : changed) {
        if (!ids.empty()) return false;
    }
    for (const auto& [kind, ids] : deleted) {
        if (!ids.empty()) return false;
    }
    return sourceLines.empty() && deletedSourceBatches.empty();
}

bool LedgerDelta::isChanged(RecordKind kind, std::string_view id) const { return holds(changed, kind, id); }
bool LedgerDelta::isChanged(RecordKind kind, const UUID& id) const { return isChanged(kind, id.text()); }
bool LedgerDelta::isDeleted(RecordKind kind, std::string_view id) const { return holds(deleted, kind, id); }
bool LedgerDelta::isDeleted(RecordKind kind, const UUID& id) const { return isDeleted(kind, id.text()); }
std::size_t LedgerDelta::changedCount(RecordKind kind) const { return countOf(changed, kind); }
std::size_t LedgerDelta::deletedCount(RecordKind kind) const { return countOf(deleted, kind); }

}  // namespace mossbridge

std::size_t std::hash<mossbridge::SourceLine>::operator()(const mossbridge::SourceLine& line) const noexcept {
    std::size_t seed = std::hash<mossbridge::UUID>{}(line.batchID);
    auto combine = [&seed](std::size_t value) { mossbridge::hashCombine(seed, value); };
    combine(std::hash<int>{}(line.line));
    combine(std::hash<std::string>{}(line.text));
    return seed;
}
