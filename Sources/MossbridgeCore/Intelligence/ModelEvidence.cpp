/*
 * Rebuilds the merchant and category names in a model's evidence text from the ledger at the
 * moment of drawing. The stored transaction is only read, so the fresh wording lives in the
 * returned string.
 */
#include "Intelligence/ModelEvidence.h"

#include <string_view>

#include "Values/PlatformWords.h"

namespace mossbridge::ModelEvidence {

namespace {

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

}  // namespace

std::string suggestion(const Ledger& ledger, const Suggestion& suggestion) {
    const LedgerCategory* category = ledger.category(suggestion.categoryID);
    const std::string what = category ? category->name : std::string(label(suggestion.kind));
    return std::string(kModelName) + " suggests " + suggestion.merchantName.value_or("an unknown merchant") + " (" +
           what + "). Check before approving.";
}

std::string now(const LedgerTransaction& t, const Ledger& ledger) {
    static const std::string kSuggests = std::string(kModelName) + " suggests ";
    // Both tests must hold: evidence with other wording goes on to the filing branch even while a
    // model's suggestion is still attached.
    if (t.suggestion && t.suggestion->source == MatchMethod::ai && startsWith(t.evidence, kSuggests))
        return suggestion(ledger, *t.suggestion);

    // "Filed by <model>: <reason>. Merchant <name> from <model>." (the matcher's words for a model's filing).
    static const std::string kFrom = std::string(" from ") + kModelName;
    static const std::string kMerchant = ". Merchant ";
    if (t.method != MatchMethod::ai) return t.evidence;
    const Merchant* merchant = ledger.merchant(t.merchantID);
    if (!merchant) return t.evidence;
    // Searching backwards from the end skips a " from " or "Merchant" inside the model's own
    // reason.
    const std::size_t from = t.evidence.rfind(kFrom);
    if (from == std::string::npos) return t.evidence;
    const std::size_t opening = t.evidence.rfind(kMerchant, from);
    if (opening == std::string::npos) return t.evidence;
    const std::size_t name = opening + kMerchant.size();
    // With an empty stored name, ". Merchant " and " from " share a space, so `name` is `from` + 1
    // and the unsigned length below would wrap.
    if (name > from) return t.evidence;
    std::string drawn = t.evidence;
    drawn.replace(name, from - name, merchant->name);
    return drawn;
}

}  // namespace mossbridge::ModelEvidence
