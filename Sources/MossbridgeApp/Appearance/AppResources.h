#pragma once

// Where the application's artwork lies: the "Resources" folder of an installed copy or of the build tree.
//
// An installed copy keeps it beside the program ("<bin>/Resources") or in "<prefix>/share/mossbridge"; the build
// tree keeps one at its top, which the programs under it find by walking up from their own folder. The folder
// holds the application's "SkinIcons", its own icon "mossbridge.png", the core's artwork bundle
// "Mossbridge_MossbridgeCore.bundle" and the manifest "artwork.json" that lists all of them.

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
