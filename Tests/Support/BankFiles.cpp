/*
 * Resolves the bank exports folder afresh on each call, without caching the answer.
 */
#include "BankFiles.h"

#include <cstdlib>
#include <system_error>

namespace mossbridge::testing {

std::optional<std::filesystem::path> bankFilesFolder() {
    std::filesystem::path folder = std::filesystem::path(MOSSBRIDGE_SHARED_DIR) / "fixtures" / "bank-files";
    // A variable set but empty keeps the default.
    if (const char* chosen = std::getenv("MOSSBRIDGE_BANK_FILES"); chosen && *chosen) folder = chosen;
    std::error_code error;
    // With an error code, a failed lookup yields nullopt instead of throwing.
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

}  // namespace mossbridge::testing
