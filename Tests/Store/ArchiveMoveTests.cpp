/*
 * Moves real files from temporary folders into an archive and checks both the returned report and
 * the disk. Each item carries a path, a hash of the content and an optional last date. The date
 * picks a month folder, or "Undated" without one, and the file takes the first free name there. An
 * item that can't be moved stays where it was and gets an entry in the report's failures, while
 * the other items are still tried.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "Import/ImportAnalyzer.h"
#include "StoreTestSupport.h"
#include "Store/ArchiveMove.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;
using testing::folderEntries;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// The file must already exist with its imported content, because the hash is taken here and not
// when the move runs.
ArchiveMove::Item item(const fs::path& file, std::optional<LocalDate> lastDate) {
    return {file, ImportAnalyzer::sha256(readFile(file)), lastDate};
}

const LocalDate kSeptember = LocalDate::make(2026, 9, 14).value();

// Candidates count from 1, which is the name itself. From 2 on, the number goes before the last
// extension only, so "archive.tar.gz" becomes "archive.tar 2.gz", or at the end when there is no
// extension.
TEST(ArchiveMoveTest, CandidateNames) {
    const struct {
        const char* name;
        std::size_t n;
        const char* expected;
    } kCases[] = {
        {"statement.csv", 1, "statement.csv"},
        {"statement.csv", 2, "statement 2.csv"},
        {"statement.csv", 3, "statement 3.csv"},
        {"archive.tar.gz", 2, "archive.tar 2.gz"},
        {"README", 2, "README 2"},
    };
    for (const auto& c : kCases) EXPECT_EQ(ArchiveMove::candidateName(c.name, c.n), c.expected) << c.name;
    EXPECT_EQ(ArchiveMove::monthFolderName(kSeptember), "2026-09");
    EXPECT_EQ(ArchiveMove::monthFolderName(std::nullopt), "Undated");
}

TEST(ArchiveMoveTest, RelativeFolderIsRefused) {
    // An empty path is no problem, unlike a relative one. "~" is not expanded, so "~/Statements"
    // counts as relative.
    EXPECT_EQ(ArchiveMove::folderProblem(""), std::nullopt);
    EXPECT_EQ(ArchiveMove::folderProblem("/home/me/Statements"), std::nullopt);
    ASSERT_TRUE(ArchiveMove::folderProblem("Statements").has_value());
    EXPECT_EQ(*ArchiveMove::folderProblem("~/Statements"),
              "The archive folder \u201C~/Statements\u201D isn\u2019t a full path. Choose the folder again in Settings.");
}

TEST(ArchiveMoveTest, NameClashesNeverOverwrite) {
    TempFolder temp;
    const fs::path archive = temp / "Archive";
    fs::create_directories(temp / "a");
    fs::create_directories(temp / "b");
    fs::create_directories(temp / "c");
    writeFile(temp / "a" / "statement.csv", "first");
    writeFile(temp / "b" / "statement.csv", "second");
    writeFile(temp / "c" / "statement.csv", "third");
    // Already there: a file and a folder of the names the move would pick.
    fs::create_directories(archive / "2026-09" / "statement 2.csv");
    writeFile(archive / "2026-09" / "statement.csv", "older");

    // The first file finds "statement.csv" taken by the older file and "statement 2.csv" by a
    // folder, so it becomes number 3, and the second file then becomes number 4. The third has no
    // date, so it keeps its plain name in "Undated".
    const auto report = ArchiveMove::move({item(temp / "a" / "statement.csv", kSeptember),
                                           item(temp / "b" / "statement.csv", kSeptember),
                                           item(temp / "c" / "statement.csv", std::nullopt)},
                                          archive);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(readFile(archive / "2026-09" / "statement.csv"), "older");
    EXPECT_EQ(readFile(archive / "2026-09" / "statement 3.csv"), "first");
    EXPECT_EQ(readFile(archive / "2026-09" / "statement 4.csv"), "second");
    EXPECT_EQ(readFile(archive / "Undated" / "statement.csv"), "third");
    EXPECT_FALSE(fs::exists(temp / "a" / "statement.csv"));
    struct stat info {};
    // The move itself made "Undated", unlike "2026-09", so its mode shows what new archive folders
    // get: access for the owner alone.
    ASSERT_EQ(::stat((archive / "Undated").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ArchiveMoveTest, FileInItsOwnMonthFolderTakesTheNextName) {
    TempFolder temp;
    const fs::path month = temp / "2026-09";
    fs::create_directories(month);
    writeFile(month / "statement.csv", "rows");
    // The archive is the temporary folder itself, so the file already lies in its target folder.
    // Its own name counts as taken, and it ends up under the second candidate with no copy left
    // behind.
    const auto report = ArchiveMove::move({item(month / "statement.csv", kSeptember)}, temp.path());
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(folderEntries(month), std::vector<std::string>{"statement 2.csv"});
}

TEST(ArchiveMoveTest, ChangedFileStaysWhereItIs) {
    TempFolder temp;
    writeFile(temp / "statement.csv", "as imported");
    // Must come before the rewrite below, so that the item holds the hash of "as imported" and no
    // longer matches the file.
    auto imported = item(temp / "statement.csv", kSeptember);
    writeFile(temp / "statement.csv", "edited later");
    writeFile(temp / "other.csv", "fine");
    // The changed file is listed first, so other.csv arriving shows that a failure does not end
    // the run.
    const auto report = ArchiveMove::move({imported, item(temp / "other.csv", kSeptember)}, temp / "Archive");
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(ArchiveMove::failureText(report.failures.front()),
              "Imported, but couldn't move statement.csv to your archive folder: it has changed since it was "
              "imported, so it was left where it is.");
    EXPECT_EQ(readFile(temp / "statement.csv"), "edited later");
    EXPECT_EQ(readFile(temp / "Archive" / "2026-09" / "other.csv"), "fine");
}

TEST(ArchiveMoveTest, UnusableArchiveLeavesEveryFileInPlace) {
    TempFolder temp;
    // A file where a folder of the path should be: no one, root included, can make the archive there.
    writeFile(temp / "locked", "not a folder");
    writeFile(temp / "one.csv", "1");
    writeFile(temp / "two.csv", "2");
    const auto report = ArchiveMove::move({item(temp / "one.csv", kSeptember), item(temp / "two.csv", kSeptember)},
                                          temp / "locked" / "Archive");
    // One failure for each item, in the order given, even though both have the same cause.
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.failures.back().fileName, "two.csv");
    // The sentence ends with the system's own description of the failure, nothing after it.
    const std::string system = std::make_error_code(std::errc::not_a_directory).message();
    EXPECT_EQ(ArchiveMove::failureText(report.failures.back()),
              "Imported, but couldn't move two.csv to your archive folder: " + system);
    EXPECT_TRUE(fs::exists(temp / "one.csv"));
    EXPECT_TRUE(fs::exists(temp / "two.csv"));
}

TEST(ArchiveMoveTest, AcrossFileSystemsCopiesThenRemoves) {
    const fs::path shm = "/dev/shm";
    struct statfs shmInfo {};
    struct statfs tmpInfo {};
    TempFolder temp;
    if (::statfs(shm.c_str(), &shmInfo) != 0 || ::statfs(temp.path().c_str(), &tmpInfo) != 0) {
        GTEST_SKIP() << "no /dev/shm here";
    }
    struct stat a {};
    struct stat b {};
    // A plain rename cannot cross file systems, so copying is needed only when the device numbers
    // differ. On one file system the test would pass without having tried it, hence the skip.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(temp.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "/dev/shm and the temporary folder are one file system here";
    }
    // The process id keeps test runs going on at the same time from sharing a file, since /dev/shm
    // lies outside the temporary folder.
    const fs::path source = shm / ("mossbridge-archive-test-" + std::to_string(::getpid()) + ".csv");
    writeFile(source, "cross");
    fs::create_directories(temp / "Archive" / "2026-09");
    // Takes the plain name, so that the search for a free name is tried on this path too. The
    // moved file is therefore looked up through the report.
    writeFile(temp / "Archive" / "2026-09" / source.filename().string(), "taken");
    const auto report = ArchiveMove::move({item(source, kSeptember)}, temp / "Archive");
    EXPECT_TRUE(report.failures.empty());
    EXPECT_FALSE(fs::exists(source));
    ASSERT_EQ(report.moved.size(), 1u);
    EXPECT_EQ(readFile(report.moved.front()), "cross");
    EXPECT_EQ(readFile(temp / "Archive" / "2026-09" / source.filename().string()), "taken");
    // After a successful move there is nothing to remove and this just returns false. It clears
    // /dev/shm when the source was left behind.
    fs::remove(source);
}

}  // namespace
}  // namespace mossbridge
