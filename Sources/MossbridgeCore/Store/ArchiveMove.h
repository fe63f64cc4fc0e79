#pragma once

// Filing imported bank files away into the archive folder, one subfolder per month ("2026-09", or "Undated").
//
// What the move keeps true:
//  1. Nothing is ever overwritten: a taken name (a file or a folder) becomes "<name> 2.<ext>", "<name> 3.<ext>"
//     and so on, and the final rename refuses an existing name at the moment it happens, so a file that
//     appears meanwhile is not replaced either.
//  2. A file is moved only while its bytes are still the bytes that were imported (their SHA-256 matches the
//     batch's); a file changed since is left where it is and named in the failure.
//  3. Across file systems the file is copied into a new name, flushed, and only then removed from where it
//     was; a failed copy removes the partial copy and leaves the original.
//  4. Folders made here are readable by their owner only (0700).
//  5. One file's failure never stops the others; each failure is reported with the file's own name.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Values/LocalDate.h"

namespace mossbridge::ArchiveMove {

// One imported file: where it is, the hash its batch recorded, and the batch's last date.
struct Item {
    std::filesystem::path file;
    std::string expectedHash;  // SHA-256, 64 lower-case hex digits
    std::optional<LocalDate> lastDate;
};

struct Failure {
    std::string fileName;  // the file's own name, not the numbered target
    // What ends the sentence, as it is: the system's own description of a failure, with nothing added, or a
    // sentence of ours with its full stop.
    std::string reason;
};

struct Report {
    std::vector<std::filesystem::path> moved;  // the new places, in the order of the items
    std::vector<Failure> failures;
};

// The sentence that refuses an archive folder text, or absent when it can be used: it must be a full path.
std::optional<std::string> folderProblem(std::string_view folderText);

// "2026-09" for a date, "Undated" without one.
std::string monthFolderName(const std::optional<LocalDate>& lastDate);

// The n-th candidate name for a file name: n = 1 is the name itself, then "<stem> n.<extension>".
std::string candidateName(const std::string& fileName, std::size_t n);

// Moves each item into its month folder under `folder` (which must be absolute).
Report move(const std::vector<Item>& items, const std::filesystem::path& folder);

// "Imported, but couldn't move <name> to your archive folder: " and the reason; nothing follows it.
std::string failureText(const Failure& failure);

}  // namespace mossbridge::ArchiveMove
