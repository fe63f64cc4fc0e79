#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <utility>

#include "Records/HouseholdModels.h"
#include "Records/ModelsJSON.h"
#include "Values/DateLayout.h"

namespace mossbridge {

// How the sign of a layout's single amount column reads. Parsed rows carry
// money coming in as positive, so `positiveIsMoneyOut` amounts are negated.
enum class SignConvention {
    positiveIsMoneyIn,
    positiveIsMoneyOut,
};

template <>
struct EnumTraits<SignConvention> {
    static constexpr std::string_view kTypeName = "sign convention";
    static constexpr std::array<std::pair<SignConvention, std::string_view>, 2> kCases{{
        {SignConvention::positiveIsMoneyIn, "positiveIsMoneyIn"},
        {SignConvention::positiveIsMoneyOut, "positiveIsMoneyOut"},
    }};
};

// "Purchases are negative", "Purchases are positive".
std::string_view label(SignConvention convention);

// The test that recognises the rows of a file without a header row. It has
// no list of all cases: nobody picks one.
enum class HeaderlessShape {
    none,
    wellsFargoClassic,
    comenity,
};

template <>
struct EnumTraits<HeaderlessShape> {
    static constexpr std::string_view kTypeName = "headerless shape";
    static constexpr std::array<std::pair<HeaderlessShape, std::string_view>, 3> kCases{{
        {HeaderlessShape::none, "none"},
        {HeaderlessShape::wellsFargoClassic, "wellsFargoClassic"},
        {HeaderlessShape::comenity, "comenity"},
    }};
};

// One kind of bank CSV export: how to recognise it and how to read its rows.
// Built-in layouts are values in code; saved layouts are ledger records
// (kind "profile") and saved-layout files, both in the JSON form below.
// Column names are matched in a file without regard to case.
struct ImportProfile {
    std::string id;
    std::string name;
    std::optional<AccountType> accountType;
    bool hasHeader = true;
    std::vector<std::string> requiredHeaders;
    std::vector<std::string> forbiddenHeaders;
    std::vector<std::string> headerlessColumns;
    HeaderlessShape headerlessShape = HeaderlessShape::none;
    std::string dateColumn;
    std::optional<std::string> postedDateColumn;
    std::string descriptionColumn;
    std::optional<std::string> merchantColumn;
    std::optional<std::string> categoryColumn;
    std::optional<std::string> amountColumn;
    std::optional<std::string> debitColumn;
    std::optional<std::string> creditColumn;
    SignConvention signConvention = SignConvention::positiveIsMoneyIn;
    std::optional<std::string> statusColumn;
    std::vector<std::string> pendingValues;
    std::optional<std::string> checkNumberColumn;
    std::optional<std::string> cardNumberColumn;
    std::optional<std::string> cardholderColumn;
    std::optional<DateLayout> dateLayout;
    bool isBuiltIn = false;
    std::optional<std::string> currencyColumn;
    std::optional<std::string> currency;
    std::optional<std::string> externalIDColumn;
    std::optional<std::vector<std::string>> fileNameHints;

    bool usesDebitCredit() const { return debitColumn.has_value() && creditColumn.has_value(); }

    // The sixteen built-in layouts, in detection order; made once per process
    // on first use, from any thread, and never changed.
    static const std::vector<ImportProfile>& builtIns();

    friend bool operator==(const ImportProfile&, const ImportProfile&) = default;
};

// JSON form (records of kind "profile" and saved-layout files): keys are the
// field names; absent optionals are left out, never null. Decoding is strict:
// the twelve non-optional keys must be present with the right kind,
// enumerations must be exact raw values, unknown keys are ignored; any
// violation throws RecordReadError and nothing is repaired.
Json toJSON(const ImportProfile& profile);
template <>
ImportProfile fromJSON<ImportProfile>(const Json& json);

// Guesses whether a file's descriptions come from a card or a checking
// account by the payment and deposit wording banks use.
namespace AccountTypeMarkers {

inline constexpr std::array<std::string_view, 6> card = {
    "ONLINE PAYMENT, THANK YOU",     "ONLINE PAYMENT THANK YOU", "INTEREST CHARGE ON PURCHASES",
    "PAYMENT THANK YOU",             "AUTOMATIC PAYMENT - THANK YOU", "AUTOPAY PAYMENT",
};
inline constexpr std::array<std::string_view, 10> checking = {
    "ZELLE",          "PAYROLL",         "DIRECT DEP",      "DIR DEP",        "ATM ",
    "CASH DEPOSIT",   "PURCHASE AUTHORIZED ON", "ONLINE TRANSFER", "MOBILE DEPOSIT", "CHECK #",
};

// creditCard when only card markers occur, checking when only checking
// markers occur, absent otherwise.
std::optional<AccountType> guess(const std::vector<std::string>& descriptions);

}  // namespace AccountTypeMarkers

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::ImportProfile> {
    std::size_t operator()(const mossbridge::ImportProfile& profile) const noexcept;
};
