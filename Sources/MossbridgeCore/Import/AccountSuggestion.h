#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Import/FileAnalysis.h"
#include "Records/HouseholdModels.h"
#include "Values/UUID.h"

namespace mossbridge {

/// The account proposed for an analysed file. Never stored.
struct AccountSuggestion {
    /// The file has no layout, so there is nothing to go on.
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    /// This existing account. `reason` is a lower-case phrase without a full stop, shown after
    /// "Matched automatically: ".
    struct Existing {
        UUID accountID;
        std::string reason;
        friend bool operator==(const Existing&, const Existing&) = default;
    };
    /// The user has to choose; `reason` is a whole sentence.
    struct Choose {
        std::string reason;
        friend bool operator==(const Choose&, const Choose&) = default;
    };
    /// No account fits: the proposed new account.
    struct New {
        std::string name;
        AccountType type = AccountType::checking;
        std::optional<std::string> last4;
        std::string profileID;
        friend bool operator==(const New&, const New&) = default;
    };

    std::variant<None, Existing, Choose, New> value;

    friend bool operator==(const AccountSuggestion&, const AccountSuggestion&) = default;
};

namespace ImportAnalyzer {

inline constexpr std::string_view kSharedStatementLayoutReason =
    "OFX/QFX is shared by many banks. Confirm the account for this statement.";
inline constexpr std::string_view kSeveralAccountsReason =
    "Several accounts use this layout. Choose which one this file belongs to.";

/// Which account to preselect for an analysed file, from the accounts that used its layout before. Pure;
/// the order of `accounts` does not matter.
AccountSuggestion suggestAccount(const FileAnalysis& analysis, const std::vector<Account>& accounts);

} // namespace ImportAnalyzer

} // namespace mossbridge

template <>
struct std::hash<mossbridge::AccountSuggestion> {
    std::size_t operator()(const mossbridge::AccountSuggestion& suggestion) const noexcept;
};
