#include "Runtime/RefusedChange.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "Store/LedgerStore.h"

namespace mossbridge {

namespace {

// Lists of which each member is a choice of its own (a payment service turned on or off): each member is a field,
// named after the list and the member, so that a later choice of one member stands in for that member alone.
struct MemberList {
    RecordKind kind;
    std::string_view name;
};
constexpr MemberList kMemberLists[] = {{RecordKind::settings, "paymentServices"}};

// One record as the data file would hold it: absent, or its fields by name.
struct StoredFields {
    RecordKind kind;
    std::optional<std::string> text;
    nlohmann::json fields;

    StoredFields(const Ledger& ledger, RecordKind recordKind, const RecordID& id)
        : kind(recordKind), text(storedRecordText(ledger, recordKind, id)) {}

    // Read only once a field is asked for: most records compare equal as text.
    const nlohmann::json& parsed() {
        if (text && fields.is_null()) {
            fields = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
            if (fields.is_object()) splitMemberLists();
        }
        return fields;
    }
    // The field's value; null when the record or the field is absent.
    nlohmann::json value(const std::string& name) {
        const nlohmann::json& all = parsed();
        if (!all.is_object()) return nullptr;
        const auto found = all.find(name);
        return found == all.end() ? nlohmann::json() : *found;
    }

private:
    // A member list read as one field a member ("paymentServices/venmo": true); a member left out reads as absent.
    void splitMemberLists() {
        for (const MemberList& list : kMemberLists) {
            if (list.kind != kind) continue;
            const auto found = fields.find(list.name);
            if (found == fields.end() || !found->is_array()) continue;
            const nlohmann::json members = std::move(*found);
            fields.erase(found);
            for (const nlohmann::json& member : members) {
                const std::string memberName = member.is_string() ? member.get<std::string>() : member.dump();
                fields[std::string(list.name) + "/" + memberName] = true;
            }
        }
    }
};

RecordID recordID(RecordKind kind, const std::string& id) { return RecordID::forKind(kind, id); }

}  // namespace

RecordFields changedFields(const Ledger& before, const Ledger& after, const LedgerDelta& delta) {
    RecordFields fields;
    const auto compare = [&](RecordKind kind, const RecordID& id) {
        if (kind == RecordKind::change) return;
        StoredFields was(before, kind, id);
        StoredFields is(after, kind, id);
        if (was.text == is.text) return;
        const std::string idText = id.text();
        if (was.text.has_value() != is.text.has_value()) fields.insert(RecordField{kind, idText, {}});
        std::set<std::string> names;
        for (StoredFields* side : {&was, &is}) {
            const nlohmann::json& all = side->parsed();
            if (!all.is_object()) continue;
            for (const auto& [name, value] : all.items()) names.insert(name);
        }
        for (const std::string& name : names) {
            if (was.value(name) != is.value(name)) fields.insert(RecordField{kind, idText, name});
        }
    };
    for (const auto* marks : {&delta.changed, &delta.deleted}) {
        for (const auto& [kind, ids] : *marks) {
            for (const RecordID& id : ids) compare(kind, id);
        }
    }
    return fields;
}

RecordFields differingFields(const Ledger& a, const Ledger& b, const RecordFields& fields) {
    RecordFields differing;
    auto field = fields.begin();
    while (field != fields.end()) {
        // The fields of one record lie together in the set.
        auto next = field;
        while (next != fields.end() && next->kind == field->kind && next->id == field->id) ++next;
        const RecordID id = recordID(field->kind, field->id);
        StoredFields one(a, field->kind, id);
        StoredFields other(b, field->kind, id);
        if (one.text != other.text) {
            for (auto it = field; it != next; ++it) {
                const bool differs = it->name.empty() ? one.text.has_value() != other.text.has_value()
                                                      : one.value(it->name) != other.value(it->name);
                if (differs) differing.insert(*it);
            }
        }
        field = next;
    }
    return differing;
}

LedgerDelta ReplayableChange::makeOn(Ledger& ledger) const {
    UUIDScript drawn = ids;
    const UUIDScript::Use use(drawn);
    return body(ledger);
}

RecordFields stillUnsaved(const RefusedFields& refused, const Ledger& before, const Ledger& after,
                          const ReplayableChange* later) {
    RecordFields still = refused.unsaved;
    if (still.empty() || !refused.change) return still;
    // Made now, on what the later change left: what it would still change.
    try {
        Ledger again = after;
        const LedgerDelta delta = refused.change->makeOn(again);
        const RecordFields changing = changedFields(after, again, delta);
        if (changing.empty()) return {};
        // Where it would change only records it named when it was refused, the fields it names and would not change
        // are stored (the merchant it would have made, which a filing of another row has made since under its name).
        const RecordFields& names = refused.named;
        const bool named = std::all_of(changing.begin(), changing.end(), [&names](const RecordField& field) {
            const auto first = names.lower_bound(RecordField{field.kind, field.id, {}});
            return first != names.end() && first->kind == field.kind && first->id == field.id;
        });
        if (named) {
            RecordFields kept;
            std::set_intersection(still.begin(), still.end(), changing.begin(), changing.end(),
                                  std::inserter(kept, kept.end()));
            still = std::move(kept);
        }
    } catch (...) {
        // It can't be made there: nothing of it is taken as stored.
    }
    if (still.empty() || !later) return still;
    // Made just before the later change: what of it that change leaves behind.
    try {
        Ledger first = before;
        refused.change->makeOn(first);
        later->makeOn(first);
        still = differingFields(first, after, still);
    } catch (...) {
        // The later change can't follow it: its traces are taken as kept.
    }
    return still;
}

}  // namespace mossbridge
