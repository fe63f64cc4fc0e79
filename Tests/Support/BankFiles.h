#pragma once

// The real bank exports that some tests read. They live beside the repository, never in it, so a fresh
// clone may not have them: such a test looks the folder up and skips with one line when it is absent.

#include <filesystem>
#include <optional>

namespace mossbridge::testing {

// The folder of real bank exports: $MOSSBRIDGE_BANK_FILES when set, else the shared fixtures folder the build
// was configured with. Absent when the folder does not exist.
std::optional<std::filesystem::path> bankFilesFolder();

// The line a test skips with when the folder is absent.
inline constexpr const char* kNoBankFiles =
    "needs the real bank exports: ../shared/fixtures/bank-files beside the repository, or MOSSBRIDGE_BANK_FILES";

}  // namespace mossbridge::testing

// Skips the running test when the real bank exports are absent; otherwise declares `folder` holding their path.
#define MOSSBRIDGE_REQUIRE_BANK_FILES(folder)                                       \
    const auto folder##Found = ::mossbridge::testing::bankFilesFolder();            \
    if (!folder##Found) GTEST_SKIP() << ::mossbridge::testing::kNoBankFiles;        \
    const std::filesystem::path folder = *folder##Found
