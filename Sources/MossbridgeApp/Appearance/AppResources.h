#pragma once

// Where the application's artwork lies.
//
// The folder holds the application's "SkinIcons", its own icon "mossbridge.png", the core's artwork bundle
// "Mossbridge_MossbridgeCore.bundle" and the manifest "artwork.json" that lists all of them. It is looked for in
// this order, and the first that holds "SkinIcons" wins:
//  1. the folder `MOSSBRIDGE_RESOURCES` names;
//  2. "../share/mossbridge" beside the program, as installed (`cmake --install`, the package);
//  3. for a program inside its build folder, the source tree's "Resources", whose place is compiled in, so a
//     build folder anywhere runs with its artwork without installing. An installed copy never looks there.

#include <filesystem>
#include <vector>

#include <QString>

namespace mossbridge::AppResources {

// The resources folder ($MOSSBRIDGE_RESOURCES when set), or empty when none is found.
QString directory();
// Uses `folder` instead of the search (tests).
void setDirectory(const QString& folder);
// The folders the core's artwork bundle is looked for in, nearest first.
std::vector<std::filesystem::path> searchDirectories();
// Tells the merchant icon catalog where to look; call before its first use.
void configureMerchantIcons();

}  // namespace mossbridge::AppResources
