#pragma once

// Whose spending a transaction, a card or an account is: one household
// member's, the household's shared spending, or nobody's yet.

#include <cstddef>
#include <functional>
#include <optional>

#include "Records/ModelsJSON.h"
#include "Values/UUID.h"

namespace mossbridge {

class SpendingAssignment {
public:
    // The cases in their declared order; the order is part of the hash.
    enum class Case { person, shared, unassigned };

    // Nobody's yet.
    SpendingAssignment() = default;

    static SpendingAssignment person(UUID personID) { return SpendingAssignment(Case::person, personID); }
    static SpendingAssignment shared() { return SpendingAssignment(Case::shared, UUID{}); }
    static SpendingAssignment unassigned() { return SpendingAssignment(Case::unassigned, UUID{}); }

    Case which() const { return case_; }
    bool isPerson() const { return case_ == Case::person; }
    bool isShared() const { return case_ == Case::shared; }
    bool isUnassigned() const { return case_ == Case::unassigned; }
    // The person's id for `person`, absent for the other cases.
    std::optional<UUID> personID() const {
        return case_ == Case::person ? std::optional<UUID>(personID_) : std::nullopt;
    }

    friend bool operator==(const SpendingAssignment& a, const SpendingAssignment& b) {
        return a.case_ == b.case_ && (a.case_ != Case::person || a.personID_ == b.personID_);
    }

private:
    SpendingAssignment(Case which, UUID personID) : case_(which), personID_(personID) {}

    Case case_ = Case::unassigned;
    UUID personID_{};
};

// {"person":{"_0":"<UUID>"}}, {"shared":{}} or {"unassigned":{}}.
Json toJSON(const SpendingAssignment& assignment);
// Exactly `dumpJSON(toJSON(assignment))`, appended to `out`.
void appendJSON(std::string& out, const SpendingAssignment& assignment);
// Of the object's members only "person", "shared" and "unassigned" count;
// anything but exactly one of them fails with "Invalid number of keys found,
// expected one.".
template <>
SpendingAssignment fromJSON<SpendingAssignment>(const Json& json);

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::SpendingAssignment> {
    std::size_t operator()(const mossbridge::SpendingAssignment& assignment) const {
        std::size_t seed = static_cast<std::size_t>(assignment.which());
        if (auto id = assignment.personID()) {
            mossbridge::record_value::combine(seed, std::hash<mossbridge::UUID>{}(*id));
        }
        return seed;
    }
};
