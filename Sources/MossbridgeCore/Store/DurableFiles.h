#pragma once

#include <filesystem>

// The few POSIX file steps that the store's safety depends on: flushing a file
// and its folder to disk, renaming without overwriting, and making folders that
// only their owner can read. Failures are thrown as std::filesystem::filesystem_error.
namespace mossbridge::durable {

// The steps below that a disk can refuse.
enum class FileStep { read, write, sync, folderSync, rename, remove, close };

// Asked before each step with the file it acts on; answers the error number the step fails with, or 0 to let it go
// ahead. None is installed in the application: tests install one to make the disk refuse a chosen step, as a disk
// that is full, gone read-only or disconnected would. A refused close has closed all the same.
using FileStepCheck = int (*)(FileStep step, const std::filesystem::path& file);
void setFileStepCheck(FileStepCheck check) noexcept;

// Creates `folder` and its missing parents with mode 0700; an existing folder is left as it is.
void createFolders(const std::filesystem::path& folder);

// fsync of a regular file's contents.
void syncFile(const std::filesystem::path& file);

// fsync of a folder, so that names created, renamed or removed in it survive a crash.
void syncFolder(const std::filesystem::path& folder);

// Renames `from` to `to` unless `to` exists. Returns false (and changes nothing)
// when `to` is taken; throws for every other failure.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to`, replacing what `to` names.
void rename(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes `link` a second name of `file` (a hard link). Returns false when the
// file system cannot do that; throws for every other failure.
bool hardLink(const std::filesystem::path& file, const std::filesystem::path& link);

// Copies `from` into a new file `to` (which must not exist) and flushes it.
// A failure removes the partial copy and is thrown.
void copyFileSynced(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; a missing file is not an error, other failures are ignored too.
void removeIfPresent(const std::filesystem::path& file) noexcept;

// Removes a file; a missing file is not an error, every other failure is thrown.
void remove(const std::filesystem::path& file);

}  // namespace mossbridge::durable
