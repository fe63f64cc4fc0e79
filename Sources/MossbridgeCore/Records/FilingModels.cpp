/*
 * Supplies the wording shown for transaction kinds and match methods, and converts filing
 * suggestions to and from JSON. The labels are for display only: the JSON functions hand the enum
 * values themselves to the writers and never use a label. As a result a label can be reworded
 * without touching stored suggestions.
 */
#include "Records/FilingModels.h"

#include <cassert>

#include "Values/PlatformWords.h"

namespace mossbridge {

std::string_view label(TransactionKind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // without a label.
    switch (kind) {
    case TransactionKind::expense:
        return "Spending";
    case TransactionKind::income:
        return "Income";
    case TransactionKind::transfer:
        return "Transfer";
    case TransactionKind::unknown:
        return "Needs review";
    }
    // Reached only with a value outside the enum; where asserts are compiled out, the caller gets
    // an empty label.
    assert(false && "unknown TransactionKind");
    return {};
}

std::string_view label(MatchMethod method) {
    // The function returns a view, so the joined text needs storage that outlives the call. The
    // static is built once, on the first call with any method.
    static const std::string filedByModel = std::string("Filed by ") + kModelName;
    switch (method) {
    case MatchMethod::manual:
        return "Set by you";
    case MatchMethod::userRule:
        return "Your rule";
    case MatchMethod::learned:
        return "Learned from you";
    case MatchMethod::builtInRule:
        return "Built-in rule";
    case MatchMethod::directory:
        return "Built-in merchant list";
    case MatchMethod::bankMerchant:
        return "Bank's merchant name";
    case MatchMethod::transferPair:
        return "Matching transfer";
    case MatchMethod::similar:
        return "Similar merchant";
    case MatchMethod::ai:
        return filedByModel;
    case MatchMethod::none:
        return "Not matched";
    }
    assert(false && "unknown MatchMethod");
    return {};
}

namespace {

// The one list of the stored members, in stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeSuggestionMembers(Writer& writer, const Suggestion& suggestion) {
    // Moving a line here changes the stored order in both outputs; the reader below looks members
    // up by name.
    return writer
        .put("merchantName", suggestion.merchantName)
        .put("categoryID", suggestion.categoryID)
        .put("kind", suggestion.kind)
        .put("source", suggestion.source)
        .put("reason", suggestion.reason);
}

}  // namespace

Json toJSON(const Suggestion& suggestion) {
    JSONObjectWriter writer;
    return writeSuggestionMembers(writer, suggestion).take();
}

void appendJSON(std::string& out, const Suggestion& suggestion) {
    JSONTextWriter writer(out);
    writeSuggestionMembers(writer, suggestion).finish();
}

template <>
Suggestion fromJSON<Suggestion>(const Json& json) {
    JSONObjectReader reader(json);
    Suggestion suggestion;
    // A suggestion may lack a merchant name, a category or both, and these members then stay
    // absent. Kind, source and reason are required.
    suggestion.merchantName = reader.optional<std::string>("merchantName");
    suggestion.categoryID = reader.optional<UUID>("categoryID");
    suggestion.kind = reader.required<TransactionKind>("kind");
    suggestion.source = reader.required<MatchMethod>("source");
    suggestion.reason = reader.required<std::string>("reason");
    return suggestion;
}

}  // namespace mossbridge
