#pragma once

// The merchant icons of the PDF report, chosen by the same catalogue as the screens: the PDF library's
// `MerchantIconSource` filled from `MerchantIconCatalog`, with each logo turned into its picture file (absent when
// the artwork has no picture for it, so the PDF falls back to the symbol or the initials as the screen does).
// The Reports screen hands this source to the PDF export.

#include "Appearance/MerchantIcons.h"
#include "MossbridgePDF/PDFMerchantIcon.h"

namespace mossbridge::PDFMerchantIcons {

MerchantIconSource source();
// One descriptor as the PDF library draws it.
PDFMerchantIcon fromDescriptor(const MerchantIconDescriptor& descriptor);

}  // namespace mossbridge::PDFMerchantIcons
