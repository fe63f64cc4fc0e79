#include "Store/ArchiveMove.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "Import/ImportAnalyzer.h"
#include "Store/DurableFiles.h"

namespace mossbridge::ArchiveMove {

namespace fs = std::filesystem;

namespace {

// Large enough for any candidate a real folder could hold; a folder full beyond it is refused.
constexpr std::size_t kMaxCandidates = 100'000;

std::optional<std::string> readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

// Moves `from` to `to` unless `to` is taken. False when it is taken.
bool moveNoReplace(const fs::path& from, const fs::path& to) {
    try {
        return durable::renameNoReplace(from, to);
    } catch (const fs::filesystem_error& error) {
        if (error.code() != std::error_code(EXDEV, std::generic_category())) throw;
    }
    // Another file system: copy into the new name (refused when taken), flush, then remove the original.
    try {
        durable::copyFileSynced(from, to);
    } catch (const fs::filesystem_error& error) {
        if (error.code() == std::error_code(EEXIST, std::generic_category())) return false;
        throw;
    }
    std::error_code removed;
    fs::remove(from, removed);
    if (removed) {
        // The original could not be taken away: keep one copy only, the user's.
        durable::removeIfPresent(to);
        throw fs::filesystem_error("remove", from, removed);
    }
    return true;
}

}  // namespace

std::optional<std::string> folderProblem(std::string_view folderText) {
    if (folderText.empty()) return std::nullopt;
    if (!fs::path(std::string(folderText)).is_absolute()) {
        return "The archive folder \u201C" + std::string(folderText) +
               "\u201D isn\u2019t a full path. Choose the folder again in Settings.";
    }
    return std::nullopt;
}

std::string monthFolderName(const std::optional<LocalDate>& lastDate) {
    return lastDate ? lastDate->monthKey() : std::string("Undated");
}

std::string candidateName(const std::string& fileName, std::size_t n) {
    if (n <= 1) return fileName;
    const fs::path name(fileName);
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();  // with its full stop, or empty
    return stem + " " + std::to_string(n) + extension;
}

Report move(const std::vector<Item>& items, const fs::path& folder) {
    Report report;
    for (const Item& item : items) {
        const std::string fileName = item.file.filename().string();
        auto fail = [&](std::string reason) { report.failures.push_back({fileName, std::move(reason)}); };
        if (!folder.is_absolute()) {
            fail("the archive folder isn\u2019t a full path.");
            continue;
        }
        try {
            const std::optional<std::string> bytes = readWhole(item.file);
            if (!bytes) {
                fail("it couldn\u2019t be read any more.");
                continue;
            }
            if (ImportAnalyzer::sha256(*bytes) != item.expectedHash) {
                fail("it has changed since it was imported, so it was left where it is.");
                continue;
            }
            const fs::path destination = folder / monthFolderName(item.lastDate);
            durable::createFolders(destination);
            bool moved = false;
            for (std::size_t n = 1; n <= kMaxCandidates && !moved; ++n) {
                const fs::path target = destination / candidateName(fileName, n);
                if (moveNoReplace(item.file, target)) {
                    moved = true;
                    report.moved.push_back(target);
                }
            }
            if (!moved) {
                fail("every name for it is taken in " + destination.string() + ".");
                continue;
            }
            try {
                durable::syncFolder(destination);
            } catch (const fs::filesystem_error&) {
                // The move itself went through; a folder that cannot be flushed is no reason to report it.
            }
        } catch (const fs::filesystem_error& error) {
            fail(error.code().message());
        } catch (const std::exception& error) {
            fail(error.what());
        }
    }
    return report;
}

std::string failureText(const Failure& failure) {
    return "Imported, but couldn't move " + failure.fileName + " to your archive folder: " + failure.reason;
}

}  // namespace mossbridge::ArchiveMove
