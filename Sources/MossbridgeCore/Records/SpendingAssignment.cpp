/*
 * Converts a spending assignment to and from a JSON object whose single recognised key names the
 * case. Writing has two routes, a tree and direct text, which must change together to keep their
 * output identical. Reading first finds the one case key, then checks its payload, and only then
 * builds the assignment.
 */
#include "Records/SpendingAssignment.h"

#include <cassert>

namespace mossbridge {

Json toJSON(const SpendingAssignment& assignment) {
    Json json = Json::object();
    switch (assignment.which()) {
    case SpendingAssignment::Case::person:
        // personID() holds a value only for the person case, so it can be dereferenced only in
        // this branch.
        json["person"] = Json::object({{"_0", assignment.personID()->text()}});
        break;
    case SpendingAssignment::Case::shared:
        json["shared"] = Json::object();
        break;
    case SpendingAssignment::Case::unassigned:
        json["unassigned"] = Json::object();
        break;
    }
    return json;
}

void appendJSON(std::string& out, const SpendingAssignment& assignment) {
    switch (assignment.which()) {
    case SpendingAssignment::Case::person: {
        // A UUID's text never needs escaping.
        out.append(R"({"person":{"_0":")");
        out.append(assignment.personID()->text());
        out.append(R"("}})");
        return;
    }
    case SpendingAssignment::Case::shared:
        out.append(R"({"shared":{}})");
        return;
    case SpendingAssignment::Case::unassigned:
        out.append(R"({"unassigned":{}})");
        return;
    }
    // With assertions compiled out, an unknown case appends nothing to the output.
    assert(false && "unknown SpendingAssignment case");
}

template <>
SpendingAssignment fromJSON<SpendingAssignment>(const Json& json) {
    if (!json.is_object()) {
        json_coding::failType("an object", json);
    }
    const Json* found = nullptr;
    SpendingAssignment::Case which = SpendingAssignment::Case::unassigned;
    // Counts recognised keys only: {"shared":{},"extra":1} gives 1 and is read as shared, while {}
    // gives 0 and {"person":{},"shared":{}} gives 2, and both are refused.
    int counted = 0;
    for (const auto& [key, value] : json.items()) {
        std::optional<SpendingAssignment::Case> keyCase;
        if (key == "person") {
            keyCase = SpendingAssignment::Case::person;
        } else if (key == "shared") {
            keyCase = SpendingAssignment::Case::shared;
        } else if (key == "unassigned") {
            keyCase = SpendingAssignment::Case::unassigned;
        }
        if (keyCase) {
            ++counted;
            which = *keyCase;
            // Points into the caller's json, not at a copy.
            found = &value;
        }
    }
    // Must come before the payload is read: with no recognised key, found is still null.
    if (counted != 1) {
        throw RecordReadError("Invalid number of keys found, expected one.");
    }
    // Names the chosen case again for the error path, since the loop's key is out of scope by
    // then.
    std::string_view key = which == SpendingAssignment::Case::person   ? "person"
                           : which == SpendingAssignment::Case::shared ? "shared"
                                                                       : "unassigned";
    try {
        // The payload object must be there even when, as for "shared", its
        // contents are not read.
        JSONObjectReader payload(*found);
        switch (which) {
        case SpendingAssignment::Case::person:
            return SpendingAssignment::person(payload.required<UUID>("_0"));
        case SpendingAssignment::Case::shared:
            return SpendingAssignment::shared();
        case SpendingAssignment::Case::unassigned:
            return SpendingAssignment::unassigned();
        }
    } catch (const RecordReadError& error) {
        // Passes the case key along with a payload error, such as a person whose "_0" is missing,
        // so the failure can be placed within the record.
        throw error.inside(key);
    }
    assert(false && "unknown SpendingAssignment case");
    return SpendingAssignment::unassigned();
}

}  // namespace mossbridge
