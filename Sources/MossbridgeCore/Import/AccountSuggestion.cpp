/*
 * Suggests which account an analysed file belongs to, and hashes such suggestions. The accounts
 * are first narrowed to those that fit the file's layout, then tried by card digits, and what
 * remains decides between an existing account, a new one or a choice by the user. The order of
 * these steps matters, since each relies on the earlier ones having returned.
 */
#include "Import/AccountSuggestion.h"

#include <functional>

#include "Values/HashCombine.h"
#include "Values/TextUtil.h"

// Account suggestion: digits in a file pick only among accounts that already use the file's layout, and
// the two statement layouts, which many banks share, are never taken on trust without digits.

namespace mossbridge::ImportAnalyzer {

AccountSuggestion suggestAccount(const FileAnalysis& analysis, const std::vector<Account>& accounts) {
    // Without a recognised layout there is nothing to compare accounts with, so no suggestion is
    // made.
    if (!analysis.profile) return {AccountSuggestion::None{}};
    const ImportProfile& layout = *analysis.profile;

    std::vector<const Account*> sameLayout;
    for (const Account& account : accounts) {
        // Archived and cash accounts are passed over completely. If only such accounts use the
        // layout, the file is treated as needing a new account.
        if (account.isArchived || account.type == AccountType::cash) continue;
        if (analysis.currencyHint && account.currency != *analysis.currencyHint) continue;
        if (!account.profileID || *account.profileID != layout.id) continue;
        // A layout that names its account type keeps every account that uses it.
        if (analysis.typeHint && !layout.accountType && account.type != *analysis.typeHint) continue;
        // The pointers lead into the caller's vector and are used only during this call.
        sameLayout.push_back(&account);
    }

    const Account* digitMatch = nullptr;
    int digitMatches = 0;
    for (const Account* account : sameLayout) {
        if (!account->last4) continue;
        for (const auto& hint : analysis.digitHints) {
            if (hint == *account->last4) {
                digitMatch = account;
                ++digitMatches;
                // Stops at the first hit so that an account counts once, even if the file repeats
                // its digits.
                break;
            }
        }
    }
    // Digits settle the matter only when a single account has them. With two matches the code goes
    // on as if there were none.
    if (digitMatches == 1) {
        return {AccountSuggestion::Existing{digitMatch->id, "matched the card ending " + *digitMatch->last4}};
    }

    // Applies even when just one account is left, so it must come before the single-account case
    // below.
    if (!sameLayout.empty() && layout.id.starts_with("ofx-")) {
        return {AccountSuggestion::Choose{std::string(kSharedStatementLayoutReason)}};
    }

    if (sameLayout.empty()) {
        AccountSuggestion::New proposal;
        // The file's own type hint wins over the layout's type, and checking is used when neither
        // is given.
        proposal.type = analysis.typeHint ? *analysis.typeHint : layout.accountType.value_or(AccountType::checking);
        if (!analysis.digitHints.empty()) proposal.last4 = analysis.digitHints.front();
        proposal.name = layout.name;
        // The type is added to the name only if the layout does not fix one. A layout called Demo
        // with the digit hint 1234 gives Demo, the type label in lower case, two bullets and 1234.
        if (!layout.accountType) proposal.name.append(" ").append(TextUtil::lowercased(label(proposal.type)));
        if (proposal.last4) proposal.name.append(" \u2022\u2022").append(*proposal.last4);
        proposal.profileID = layout.id;
        return {std::move(proposal)};
    }

    if (sameLayout.size() == 1) {
        return {AccountSuggestion::Existing{sameLayout.front()->id, "the only " + layout.name + " account"}};
    }
    return {AccountSuggestion::Choose{std::string(kSeveralAccountsReason)}};
}

} // namespace mossbridge::ImportAnalyzer

std::size_t std::hash<mossbridge::AccountSuggestion>::operator()(
    const mossbridge::AccountSuggestion& suggestion) const noexcept {
    using namespace mossbridge;
    // Starting from the index of the alternative separates an existing account from a choice even
    // if their reasons match. An empty suggestion adds nothing further.
    std::size_t seed = suggestion.value.index();
    auto mix = [&seed](std::size_t h) { hashCombine(seed, h); };
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, AccountSuggestion::Existing>) {
                mix(std::hash<UUID>{}(payload.accountID));
                mix(std::hash<std::string>{}(payload.reason));
            } else if constexpr (std::is_same_v<T, AccountSuggestion::Choose>) {
                mix(std::hash<std::string>{}(payload.reason));
            } else if constexpr (std::is_same_v<T, AccountSuggestion::New>) {
                mix(std::hash<std::string>{}(payload.name));
                mix(static_cast<std::size_t>(payload.type));
                mix(payload.last4 ? std::hash<std::string>{}(*payload.last4) : 0);
                mix(std::hash<std::string>{}(payload.profileID));
            }
        },
        suggestion.value);
    return seed;
}
