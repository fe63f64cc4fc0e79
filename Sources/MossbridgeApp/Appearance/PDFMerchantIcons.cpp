/*
 * Turns the icon choice's descriptors into the form the PDF library draws, and packs the choice
 * into two callbacks for it. One starts from a transaction and its ledger, the other from a bare
 * name, category and kind; both end in the same conversion.
 */
#include "Appearance/PDFMerchantIcons.h"

#include "Appearance/MerchantIconChoice.h"

namespace mossbridge {

PDFMerchantIcon PDFMerchantIcons::fromDescriptor(const MerchantIconDescriptor& descriptor) {
    PDFMerchantIcon icon;
    if (descriptor.logo) {
        // Without a path the logo file stays unset, while the symbol and initials are still passed
        // on below.
        if (const auto file = MerchantIconCatalog::logoPath(*descriptor.logo)) icon.logoFile = file->string();
    }
    icon.symbol = descriptor.symbol;
    icon.initials = descriptor.initials;
    // The tone crosses over by its number, so both enums must give each tone the same value.
    icon.tone = static_cast<MerchantIconTone>(static_cast<int>(descriptor.tone));
    return icon;
}

MerchantIconSource PDFMerchantIcons::source() {
    // Stops the build when neutral or terracotta has a different number in the two enums.
    static_assert(static_cast<int>(MerchantIconTone::neutral) == static_cast<int>(MerchantIconDescriptor::Tone::neutral) &&
                      static_cast<int>(MerchantIconTone::terracotta) ==
                          static_cast<int>(MerchantIconDescriptor::Tone::terracotta),
                  "the PDF library's tones follow the icon choice's, case by case");
    MerchantIconSource source;
    // The callbacks capture nothing and get the ledger with each call, so the source can be copied
    // and kept without tying it to a ledger's lifetime.
    source.forTransaction = [](const LedgerTransaction& transaction, const Ledger& ledger) {
        return fromDescriptor(MerchantIconChoice::descriptor(transaction, ledger));
    };
    source.forName = [](std::string_view name, const std::optional<std::string>& categoryName, TransactionKind kind) {
        return fromDescriptor(MerchantIconCatalog::descriptor(name, categoryName, kind));
    };
    return source;
}

}  // namespace mossbridge
