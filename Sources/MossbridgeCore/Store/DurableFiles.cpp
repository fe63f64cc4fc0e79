#include "Store/DurableFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace mossbridge::durable {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void throwErrno(const char* what, const fs::path& a, const fs::path& b, int error) {
    throw fs::filesystem_error(what, a, b, std::error_code(error, std::generic_category()));
}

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
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

void syncPath(const fs::path& path, int flags) {
    FileDescriptor fd(::open(path.c_str(), flags | O_CLOEXEC));
    if (fd.get() < 0) throwErrno("open for sync", path, errno);
    if (::fsync(fd.get()) != 0) throwErrno("fsync", path, errno);
}

}  // namespace

void createFolders(const fs::path& folder) {
    if (folder.empty()) return;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return;
        throwErrno("create folder", folder, ENOTDIR);
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) createFolders(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throwErrno("create folder", folder, errno);
    // The umask may have taken bits away, never added any, but make the mode exact.
    ::chmod(folder.c_str(), 0700);
}

void syncFile(const fs::path& file) { syncPath(file, O_RDONLY); }

void syncFolder(const fs::path& folder) { syncPath(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY); }

bool renameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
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

bool hardLink(const fs::path& file, const fs::path& link) {
    if (::link(file.c_str(), link.c_str()) == 0) return true;
    int error = errno;
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK || error == EXDEV) return false;
    throwErrno("link", file, link, error);
}

void copyFileSynced(const fs::path& from, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throwErrno("copy", from, errno);
    FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) throwErrno("copy", to, errno);
    auto failed = [&](int error) {
        ::unlink(to.c_str());
        throwErrno("copy", from, to, error);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            failed(errno);
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(out.get(), buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                failed(errno);
            }
            done += put;
        }
    }
    if (::fsync(out.get()) != 0) failed(errno);
    if (out.release() != 0) failed(errno);
}

void removeIfPresent(const fs::path& file) noexcept { ::unlink(file.c_str()); }

}  // namespace mossbridge::durable
