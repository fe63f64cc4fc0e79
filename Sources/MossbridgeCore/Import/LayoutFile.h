#pragma once

// Saved-layout files: one bank file layout as JSON, for sharing a layout between households.
//
// What a layout file keeps true:
//  1. It is written pretty-printed with its keys sorted, and reads back into the same layout.
//  2. Reading never trusts the file: more than `kMaxBytes` is refused before anything is decoded, and a layout
//     that could not read a single row (no name, no date or description column, no amount column nor both
//     money columns, or a header layout without the headers that recognise it) is refused with a sentence.
//  3. A layout read from a file is always the user's own: it gets a new id and is never marked built in, so it
//     can neither replace an existing layout nor pass for one of the built-in ones.
//  4. The name suggested for the file is a safe file name whatever the layout's name holds: no folder
//     separators, no control characters, no leading dot, not empty.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Import/ImportProfile.h"

namespace mossbridge::LayoutFile {

inline constexpr std::size_t kMaxBytes = 1'000'000;

// A layout file that cannot be used; `what()` is the sentence shown after "Could not import that saved layout: ".
class LayoutFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown for a file over `kMaxBytes` (exactly `kMaxBytes` is accepted).
void checkSize(std::size_t bytes);

// The layout as pretty-printed JSON with sorted keys.
std::string encode(const ImportProfile& profile);

// Reads one layout, checks it, and gives it the id `newLayoutID()`, not built in.
ImportProfile decode(std::string_view bytes);

// "custom-" + a new upper-case UUID: the id of a layout read from a file.
std::string newLayoutID();

// "<layout name>.json" made safe as a file name.
std::string suggestedFileName(std::string_view layoutName);

}  // namespace mossbridge::LayoutFile
