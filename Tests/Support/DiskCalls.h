#pragma once

// The disk answering the C library's calls with an I/O error (EIO), as a failing disk answers them: its reads
// (read, pread64), writes (write, pwrite64), syncs (fsync, fdatasync), renames (rename, renameat, renameat2, and link,
// linkat where a link stands in for a rename) and locks (fcntl's F_SETLK, F_SETLKW and their open-file-description
// forms; letting a lock go is never refused) of the files a test names. The calls are
// defined here, in the test program itself, so they stand in for the C library's for the whole process: SQLite's own
// Unix file system reaches them through its table of system calls and answers them as it answers a real disk (a read
// answered with EIO is, to SQLite, a damaged file system), and so do the application's own copies of files. Every
// other call, and every call while nothing is armed, goes on to the C library unchanged.
//
// Include this header in ONE source file of a test program only: it defines the C library's functions.
//
//     DiskCalls disk;
//     disk.refuse(DiskCalls::kReads, [](std::string_view file) { return file.ends_with(".sqlite"); }, 1);
//     … the work …
//     disk.stop();

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace mossbridge::testing {

class DiskCalls {
public:
    enum Call : unsigned { kReads = 1u << 0, kWrites = 1u << 1, kSyncs = 1u << 2, kRenames = 1u << 3, kLocks = 1u << 4 };
    // Which files a call may be refused on, by the path the system gives for the open file.
    using Files = std::function<bool(std::string_view path)>;

    DiskCalls() { stop(); }
    ~DiskCalls() { stop(); }
    DiskCalls(const DiskCalls&) = delete;
    DiskCalls& operator=(const DiskCalls&) = delete;

    // From now on, counts the calls of `calls` on the files `files` takes, and refuses the `n`th of them (1-based),
    // and every one after it while `sticky` (a disk that stays gone); n = 0 only counts.
    void refuse(unsigned calls, Files files, std::int64_t n, bool sticky = false) {
        std::lock_guard guard(state().mutex);
        state().files = std::move(files);
        state().calls = calls;
        state().failAt = n;
        state().sticky = sticky;
        state().count = 0;
        state().refused = 0;
        state().armed = true;
    }
    // Every call goes through again; the counts stay to be read.
    void stop() { state().armed = false; }
    // Calls counted since the last refuse, and how many of them were refused.
    std::int64_t counted() const { return state().count.load(); }
    std::int64_t refused() const { return state().refused.load(); }

    // Whether the call of kind `call` on `fd` is refused now; counts it when it is one of those counted.
    static bool refuses(unsigned call, int fd) {
        if (!state().armed.load(std::memory_order_acquire)) return false;
        const int saved = errno;
        char link[64];
        char path[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(link, path, sizeof path - 1);
        errno = saved;
        if (length <= 0) return false;
        return refusesFile(call, std::string_view(path, static_cast<std::size_t>(length)));
    }

    // Whether the call of kind `call` on the file named `name` (a rename's or a link's first name) is refused now.
    // The name is made whole as the system gives an open file's: its folder's real path and its own name.
    static bool refusesNamed(unsigned call, int folder, const char* name) {
        if (!state().armed.load(std::memory_order_acquire) || name == nullptr) return false;
        const int saved = errno;
        std::string given(name);
        if (!given.starts_with('/') && folder != AT_FDCWD) {
            char link[64];
            char path[PATH_MAX];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
            const ssize_t length = ::readlink(link, path, sizeof path - 1);
            if (length > 0) given = std::string(path, static_cast<std::size_t>(length)) + "/" + given;
        }
        const std::size_t slash = given.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string(".") : given.substr(0, slash + (slash == 0));
        char real[PATH_MAX];
        const bool found = ::realpath(parent.c_str(), real) != nullptr;
        errno = saved;
        if (!found) return false;
        const std::string whole = std::string(real) + "/" + (slash == std::string::npos ? given : given.substr(slash + 1));
        return refusesFile(call, whole);
    }

    // Whether fcntl's `command` on `fd` with `argument` takes a lock that is refused now.
    static bool refusesLock(int fd, int command, void* argument) {
        if (!state().armed.load(std::memory_order_acquire)) return false;
        if (command != F_SETLK && command != F_SETLKW && command != F_OFD_SETLK && command != F_OFD_SETLKW) return false;
        const auto* lock = static_cast<const struct flock*>(argument);
        return lock != nullptr && lock->l_type != F_UNLCK && refuses(kLocks, fd);
    }

    // The C library's own function of that name, as this program would have reached it.
    template <typename Function>
    static Function next(const char* name) {
        return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    }

private:
    static bool refusesFile(unsigned call, std::string_view path) {
        std::lock_guard guard(state().mutex);
        if (!state().armed || (state().calls & call) == 0 || !state().files || !state().files(path)) {
            return false;
        }
        const std::int64_t n = ++state().count;
        const std::int64_t at = state().failAt;
        if (at <= 0 || !(n == at || (state().sticky && n > at))) return false;
        ++state().refused;
        return true;
    }

    struct State {
        std::mutex mutex;
        std::atomic<bool> armed{false};
        Files files;
        unsigned calls = 0;
        std::int64_t failAt = 0;
        bool sticky = false;
        std::atomic<std::int64_t> count{0};
        std::atomic<std::int64_t> refused{0};
    };
    static State& state() {
        static State shared;
        return shared;
    }
};

}  // namespace mossbridge::testing

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = mossbridge::testing::DiskCalls::next<Read>("read");
    if (mossbridge::testing::DiskCalls::refuses(mossbridge::testing::DiskCalls::kReads, fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
    using Read = ssize_t (*)(int, void*, size_t, off64_t);
    static const Read real = mossbridge::testing::DiskCalls::next<Read>("pread64");
    if (mossbridge::testing::DiskCalls::refuses(mossbridge::testing::DiskCalls::kReads, fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size, offset);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = mossbridge::testing::DiskCalls::next<Write>("write");
    if (mossbridge::testing::DiskCalls::refuses(mossbridge::testing::DiskCalls::kWrites, fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
    using Write = ssize_t (*)(int, const void*, size_t, off64_t);
    static const Write real = mossbridge::testing::DiskCalls::next<Write>("pwrite64");
    if (mossbridge::testing::DiskCalls::refuses(mossbridge::testing::DiskCalls::kWrites, fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, size, offset);
}

int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = mossbridge::testing::DiskCalls::next<Sync>("fsync");
    if (mossbridge::testing::DiskCalls::refuses(mossbridge::testing::DiskCalls::kSyncs, fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = mossbridge::testing::DiskCalls::next<Sync>("fdatasync");
    if (mossbridge::testing::DiskCalls::refuses(mossbridge::testing::DiskCalls::kSyncs, fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int rename(const char* from, const char* to) __THROW {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = mossbridge::testing::DiskCalls::next<Rename>("rename");
    if (mossbridge::testing::DiskCalls::refusesNamed(mossbridge::testing::DiskCalls::kRenames, AT_FDCWD, from)) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) __THROW {
    using Rename = int (*)(int, const char*, int, const char*);
    static const Rename real = mossbridge::testing::DiskCalls::next<Rename>("renameat");
    if (mossbridge::testing::DiskCalls::refusesNamed(mossbridge::testing::DiskCalls::kRenames, fromFolder, from)) {
        errno = EIO;
        return -1;
    }
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) __THROW {
    using Rename = int (*)(int, const char*, int, const char*, unsigned);
    static const Rename real = mossbridge::testing::DiskCalls::next<Rename>("renameat2");
    if (mossbridge::testing::DiskCalls::refusesNamed(mossbridge::testing::DiskCalls::kRenames, fromFolder, from)) {
        errno = EIO;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) __THROW {
    using Link = int (*)(const char*, const char*);
    static const Link real = mossbridge::testing::DiskCalls::next<Link>("link");
    if (mossbridge::testing::DiskCalls::refusesNamed(mossbridge::testing::DiskCalls::kRenames, AT_FDCWD, from)) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) __THROW {
    using Link = int (*)(int, const char*, int, const char*, int);
    static const Link real = mossbridge::testing::DiskCalls::next<Link>("linkat");
    if (mossbridge::testing::DiskCalls::refusesNamed(mossbridge::testing::DiskCalls::kRenames, fromFolder, from)) {
        errno = EIO;
        return -1;
    }
    return real(fromFolder, from, toFolder, to, flags);
}

namespace mossbridge::testing {
// Either of the C library's two names for fcntl, refusing a lock the disk is told to refuse.
using FileControl = int (*)(int, int, ...);
inline int controlFile(FileControl real, int fd, int command, void* argument) {
    if (DiskCalls::refusesLock(fd, command, argument)) {
        errno = EIO;
        return -1;
    }
    return real(fd, command, argument);
}
}  // namespace mossbridge::testing

// SQLite's own file system reaches fcntl64; the rest of the program may reach either. The third argument, where
// there is one, is passed on as the C library itself takes it: as a pointer's worth of bits.
int fcntl64(int fd, int command, ...) {
    static const auto real = mossbridge::testing::DiskCalls::next<mossbridge::testing::FileControl>("fcntl64");
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return mossbridge::testing::controlFile(real, fd, command, argument);
}

int fcntl(int fd, int command, ...) {
    static const auto real = mossbridge::testing::DiskCalls::next<mossbridge::testing::FileControl>("fcntl");
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return mossbridge::testing::controlFile(real, fd, command, argument);
}

}  // extern "C"
