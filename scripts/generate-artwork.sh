#!/bin/sh
# Draws the application's artwork again into Resources/ (the mark in every skin, the purpose pictures, the
# catalogs and the manifest artwork.json), from Sources/MossbridgeApp/Appearance/ArtworkFiles.cpp.
# Run after changing that drawing code; the ArtworkTests program checks that Resources/ agrees with it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target ArtworkTests
program=$(find "$build" -name ArtworkTests -type f -perm -u+x | head -n 1)
QT_QPA_PLATFORM=offscreen MOSSBRIDGE_WRITE_ARTWORK="$root/Resources" "$program" regenerateWhenAsked
