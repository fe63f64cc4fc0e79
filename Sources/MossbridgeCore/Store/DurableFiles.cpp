/*
 * Wraps the POSIX calls with which a file change is made to outlast a crash: syncs of files and
 * folders, renames, hard links, a flushed copy and removals. A failure is mostly thrown as a
 * filesystem_error carrying the step's name, the path and the error number, while a taken name or
 * a file system without links comes back as false. Renames and links are not flushed here, so a
 * caller syncs the contents before and the folder after. One process-wide check can refuse steps
 * with an error number of its own.
 */
#include "Store/DurableFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace mossbridge::durable {

namespace fs = std::filesystem;

namespace {

std::atomic<FileStepCheck> stepCheck{nullptr};

// The error number a refused step fails with; 0 when it may go ahead.
int refused(FileStep step, const fs::path& file) {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // clears the check in between.
    const FileStepCheck check = stepCheck.load(std::memory_order_acquire);
    return check != nullptr ? check(step, file) : 0;
}

[[noreturn]] void throwErrno(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void throwErrno(const char* what, const fs::path& a, const fs::path& b, int error) {
    throw fs::filesystem_error(what, a, b, std::error_code(error, std::generic_category()));
}

// Owns one descriptor. Copying is deleted because a second owner would close the same number
// again, by then perhaps another thread's file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closing can report a deferred write error, so callers that wrote check it.
    int release() {
        int rc = ::close(fd_);
        // Cleared even when the close failed, so the destructor doesn't close the number a second
        // time.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

void syncPath(const fs::path& path, int flags) {
    FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.get() < 0) throwErrno("open for sync", path, errno);
    // A folder's sync is told apart from a file's: what it was to keep is the folder's names, not a file's contents.
    const bool folder = (flags & O_DIRECTORY) != 0;
    const char* what = folder ? "sync folder" : "fsync";
    if (const int error = refused(folder ? FileStep::folderSync : FileStep::sync, path)) throwErrno(what, path, error);
    if (::fsync(fd.get()) != 0) throwErrno(what, path, errno);
}

}  // namespace

void setFileStepCheck(FileStepCheck check) noexcept { stepCheck.store(check, std::memory_order_release); }

void createFolders(const fs::path& folder) {
    if (folder.empty()) return;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return;
        throwErrno("create folder", folder, ENOTDIR);
    }
    // Parents come first: for "/a/b/c" with only "/a" present, "b" is made, then "c". The root is
    // its own parent, which ends the recursion.
    if (folder.has_parent_path() && folder.parent_path() != folder) createFolders(folder.parent_path());
    // EEXIST passes because another thread or process may make the folder after the stat above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throwErrno("create folder", folder, errno);
    // The umask may have taken bits away, never added any, but make the mode exact.
    ::chmod(folder.c_str(), 0700);
}

void syncFile(const fs::path& file) { syncPath(file, O_RDONLY); }

// A bare file name has an empty parent path, which stands for the current folder.
void syncFolder(const fs::path& folder) { syncPath(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY); }

bool renameNoReplace(const fs::path& from, const fs::path& to) {
    if (const int error = refused(FileStep::rename, to)) throwErrno("rename", from, to, error);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // These errors mean the flag isn't supported here, so control falls through to the link below.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throwErrno("rename", from, to, errno);
#endif
    // Where the file system has no such rename, a hard link refuses an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throwErrno("rename", from, to, errno);
    }
    ::unlink(from.c_str());
    return true;
}

// Unlike renameNoReplace, this atomically replaces a file already at `to`.
void rename(const fs::path& from, const fs::path& to) {
    if (const int error = refused(FileStep::rename, to)) throwErrno("rename", from, to, error);
    if (::rename(from.c_str(), to.c_str()) != 0) throwErrno("rename", from, to, errno);
}

bool hardLink(const fs::path& file, const fs::path& link) {
    if (const int error = refused(FileStep::rename, link)) throwErrno("link", file, link, error);
    if (::link(file.c_str(), link.c_str()) == 0) return true;
    int error = errno;
    // Links can't be had here, so the caller must copy or rename instead. An existing `link` name
    // is not among these and throws.
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == EXDEV) return false;
    throwErrno("link", file, link, error);
}

void copyFileSynced(const fs::path& from, const fs::path& to) {
    // Each failure names the file of the step that failed: "read" the one copied, "write" the copy.
    if (const int error = refused(FileStep::read, from)) throwErrno("read", from, error);
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throwErrno("read", from, errno);
    // O_EXCL refuses an existing target. That failure is thrown directly, not through `failed`, so
    // a file this call didn't create is never unlinked.
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) throwErrno("write", to, errno);
    // Takes errno by value, before the unlink can change it.
    auto failed = [&](const char* what, const fs::path& file, int error) {
        ::unlink(to.c_str());
        throwErrno(what, file, error);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        if (const int error = refused(FileStep::read, from)) failed("read", from, error);
        ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            failed("read", from, errno);
        }
        if (got == 0) break;
        // A write may take less than asked: with 1,048,576 bytes read and 1,000,000 written, the
        // next round asks for the remaining 48,576.
        for (ssize_t done = 0; done < got;) {
            if (const int error = refused(FileStep::write, to)) failed("write", to, error);
            ssize_t put = ::write(out.get(), buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                failed("write", to, errno);
            }
            done += put;
        }
    }
    if (const int error = refused(FileStep::sync, to)) failed("fsync", to, error);
    if (::fsync(out.get()) != 0) failed("fsync", to, errno);
    if (out.release() != 0) failed("close", to, errno);
    if (const int error = refused(FileStep::close, to)) failed("close", to, error);
}

// Drops any failure, so cleanup in a catch block can't hide the error being rethrown.
void removeIfPresent(const fs::path& file) noexcept {
    if (refused(FileStep::remove, file) != 0) return;
    ::unlink(file.c_str());
}

void remove(const fs::path& file) {
    if (const int error = refused(FileStep::remove, file)) throwErrno("remove", file, error);
    // A file already gone counts as removed; any other failure must reach the caller.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) throwErrno("remove", file, errno);
}

}  // namespace mossbridge::durable
