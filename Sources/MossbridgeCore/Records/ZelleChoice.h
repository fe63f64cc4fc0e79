#pragma once

// The treatments a user can give a Zelle payment, and what each one files as.
//
// The bank text of a Zelle payment never says whether it bought something, was a gift, was pay for work or was
// money moved between household members, so the user picks one of eight treatments. The choice sits below both
// the ledger, which files payments by it, and the reports, which explain how each payment counted.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Records/FilingModels.h"
#include "Records/HouseholdModels.h"
#include "Records/ModelsJSON.h"

namespace mossbridge {

// The ways a Zelle payment can count. Never stored; the stored text is the case name.
enum class ZelleChoice { spending, giftSent, payingEachOther, income, sold, giftReceived, payingMeBack, dontCount };

template <>
struct EnumTraits<ZelleChoice> {
    static constexpr std::string_view kTypeName = "Zelle choice";
    static constexpr std::array<std::pair<ZelleChoice, std::string_view>, 8> kCases{{
        {ZelleChoice::spending, "spending"},
        {ZelleChoice::giftSent, "giftSent"},
        {ZelleChoice::payingEachOther, "payingEachOther"},
        {ZelleChoice::income, "income"},
        {ZelleChoice::sold, "sold"},
        {ZelleChoice::giftReceived, "giftReceived"},
        {ZelleChoice::payingMeBack, "payingMeBack"},
        {ZelleChoice::dontCount, "dontCount"},
    }};
};

// The treatments offered for a direction of payment, in the order the Review screen lists them.
std::vector<ZelleChoice> zelleChoices(bool moneyIn);
// "Bought something or paid someone back", "A gift I sent", ...
std::string_view label(ZelleChoice choice);
TransactionKind kind(ZelleChoice choice);
// The category the treatment always files under; absent when the user picks one (or none is wanted).
std::optional<std::string_view> fixedCategoryName(ZelleChoice choice);
// Whether the Review screen asks the user for a category.
bool needsCategory(ZelleChoice choice);
// The group of the categories the treatment files under (and offers).
CategoryGroup categoryGroup(ZelleChoice choice);

namespace ZelleActivity {

// The category names the fixed treatments file under; the ledger creates them on first use.
inline constexpr std::string_view kGiftsReceivedCategory = "Gifts received";
inline constexpr std::string_view kPayingEachOtherCategory = "Paying each other";

}  // namespace ZelleActivity

}  // namespace mossbridge
