/*
 * Ties each refusal case to one sentence through a table indexed by the case's number, and finds
 * the case again by searching for an equal sentence. The constructor copies the sentence into the
 * `runtime_error` base, so `what()` gives the same words as `message`.
 */
#include "Ledger/EntryError.h"

#include <string>

namespace mossbridge {

namespace {

// Entries must follow the order of the enum: the assertion below checks `kAllCases` and cannot
// notice two sentences swapped here.
constexpr std::array<std::string_view, EntryError::kAllCases.size()> kMessages{
    "Choose an active account in the same currency.",
    "Enter a nonzero amount with no more than two decimal places.",
    "Enter a person, business, or description.",
    "Choose a category that matches spending or income.",
    "This transaction can no longer be changed.",
    "Choose an unpaired, posted transaction with the opposite amount in the other account.",
    "Use at least two spending parts, with the same direction, that add up exactly to the transaction.",
    "Add a brief reason for this correction.",
};

constexpr bool casesInDeclarationOrder() {
    for (std::size_t i = 0; i < EntryError::kAllCases.size(); ++i) {
        if (static_cast<std::size_t>(EntryError::kAllCases[i]) != i) return false;
    }
    return true;
}
static_assert(casesInDeclarationOrder(), "the sentences are looked up by case number");

}  // namespace

EntryError::EntryError(Case which) : std::runtime_error(std::string(message(which))), which_(which) {}

std::string_view EntryError::message(Case which) { return kMessages[static_cast<std::size_t>(which)]; }

std::optional<EntryError> EntryError::fromRawValue(std::string_view text) {
    for (Case which : kAllCases) {
        if (message(which) == text) return EntryError(which);
    }
    return std::nullopt;
}

}  // namespace mossbridge
