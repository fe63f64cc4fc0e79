#pragma once

// The self-check's artwork step: the application finds its own artwork inside its resources folder, and every
// picture it ships is whole.
//
// What the application ships is what its manifest "artwork.json" lists (Appearance/ArtworkFiles.h): the
// application icon and the skin icons (512 × 512), the core's artwork bundle with its two brand lists, the brand
// logos and the prepared purpose pictures (256 × 256). The check holds the installed copy to that list:
//  - the merchant catalog was read from the bundle inside the resources folder, and holds exactly the brands of
//    the two listed lists;
//  - every listed file lies inside the resources folder, exists and decodes as a picture of its size;
//  - every prepared brand is listed, has a name, and that name leads back to its own picture;
//  - the named merchants of the demo household draw an icon, and "Zelle transfer" keeps the Zelle logo ahead
//    of the generic transfer rule.
// Every failure is a `PackagedAppCheck::CheckFailed` with the sentence the user reads.

#include <QString>

namespace mossbridge::ArtworkCheck {

// The failure when the merchant catalog was not read from the installed resources folder.
const QString& catalogSentence();

// Runs every test above against the artwork in `resourcesFolder` (empty: none was found). Returns the number
// of brands in the merchant catalog.
int run(const QString& resourcesFolder);

}  // namespace mossbridge::ArtworkCheck
