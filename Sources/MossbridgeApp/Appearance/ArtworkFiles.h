#pragma once

// Writes the application's artwork files, all drawn by this project (ArtworkPainter), into a resources folder:
//
//   mossbridge.png                      the application's own icon (the forest mark), 512 × 512
//   SkinIcons/icon-<skin>.png           the icon of each skin other than forest, 512 × 512
//   Mossbridge_MossbridgeCore.bundle/   the core's artwork bundle:
//     MerchantIcons/catalog.json          the brand list: empty, since no brand's logo may be shipped
//     PreparedMerchantIcons/catalog.json  the purpose pictures with the names that lead to them
//     PreparedMerchantIcons/<asset>.png   each purpose picture, 256 × 256
//   artwork.json                        the manifest of all of the above, which the self-check reads
//
// The files in the repository's "Resources" folder are this function's output; `scripts/generate-artwork.sh`
// writes them again after a change here, and a test checks that they agree.

#include <QJsonDocument>
#include <QString>

namespace mossbridge::ArtworkFiles {

// The prepared list (a JSON array of {"asset", "names"}).
QJsonDocument preparedCatalog();
// The manifest.
QJsonDocument manifest();
// Writes everything into `folder`; false with `error` set when a file cannot be written.
bool write(const QString& folder, QString* error);

}  // namespace mossbridge::ArtworkFiles
