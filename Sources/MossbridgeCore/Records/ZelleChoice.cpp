/*
 * Maps a user's chosen treatment of a Zelle payment to its wording, transaction kind, category and
 * category group. The direction of the payment selects the choices on offer; the remaining
 * functions are independent look-ups on one choice and keep no state. They have to agree with each
 * other, so a new choice must be worked through all of them.
 */
#include "Records/ZelleChoice.h"

#include <cassert>

namespace mossbridge {

// Paying each other and not counting appear in both lists; the other choices belong to one
// direction.
std::vector<ZelleChoice> zelleChoices(bool moneyIn) {
    if (moneyIn) {
        return {ZelleChoice::income,       ZelleChoice::sold,          ZelleChoice::giftReceived,
                ZelleChoice::payingMeBack, ZelleChoice::payingEachOther, ZelleChoice::dontCount};
    }
    return {ZelleChoice::spending, ZelleChoice::giftSent, ZelleChoice::payingEachOther, ZelleChoice::dontCount};
}

std::string_view label(ZelleChoice choice) {
    switch (choice) {
        case ZelleChoice::spending: return "Bought something or paid someone back";
        case ZelleChoice::giftSent: return "A gift I sent";
        case ZelleChoice::payingEachOther: return "Paying each other back and forth";
        case ZelleChoice::income: return "Income (paid for work)";
        case ZelleChoice::sold: return "I sold something";
        case ZelleChoice::giftReceived: return "A gift I received";
        case ZelleChoice::payingMeBack: return "Paying me back";
        case ZelleChoice::dontCount: return "Don't count it";
    }
    // The switch has no default, so compilers can warn about an unhandled case. With asserts
    // disabled, a value outside the enum gets the empty label.
    assert(false && "unknown Zelle choice");
    return {};
}

// The kind does not follow the direction of the money: `payingMeBack` is offered for money in, yet
// files as an expense.
TransactionKind kind(ZelleChoice choice) {
    switch (choice) {
        case ZelleChoice::spending:
        case ZelleChoice::giftSent:
        case ZelleChoice::payingEachOther:
        case ZelleChoice::payingMeBack: return TransactionKind::expense;
        case ZelleChoice::income:
        case ZelleChoice::sold:
        case ZelleChoice::giftReceived: return TransactionKind::income;
        case ZelleChoice::dontCount: return TransactionKind::transfer;
    }
    assert(false && "unknown Zelle choice");
    return TransactionKind::unknown;
}

// The returned views point at string constants, so they outlive the call.
std::optional<std::string_view> fixedCategoryName(ZelleChoice choice) {
    switch (choice) {
        case ZelleChoice::giftSent: return "Gifts & Donations";
        case ZelleChoice::payingEachOther: return ZelleActivity::kPayingEachOtherCategory;
        case ZelleChoice::sold: return "Other Income";
        case ZelleChoice::giftReceived: return ZelleActivity::kGiftsReceivedCategory;
        case ZelleChoice::spending:
        case ZelleChoice::income:
        case ZelleChoice::payingMeBack:
        // An absent name has two meanings: the first three choices leave the category to the user,
        // while `dontCount` takes none. `needsCategory` tells them apart.
        case ZelleChoice::dontCount: return std::nullopt;
    }
    assert(false && "unknown Zelle choice");
    return std::nullopt;
}

bool needsCategory(ZelleChoice choice) {
    return choice == ZelleChoice::spending || choice == ZelleChoice::income || choice == ZelleChoice::payingMeBack;
}

// The three income choices are the same ones `kind` files as income. `dontCount` also lands in the
// expense group, although its kind is transfer, so the group alone does not show that a payment
// counts as spending.
CategoryGroup categoryGroup(ZelleChoice choice) {
    const bool income = choice == ZelleChoice::income || choice == ZelleChoice::sold ||
                        choice == ZelleChoice::giftReceived;
    return income ? CategoryGroup::income : CategoryGroup::expense;
}

}  // namespace mossbridge
