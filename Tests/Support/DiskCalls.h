#pragma once

// The disk answering the C library's calls with an I/O error (EIO), as a failing disk answers them: its reads
// (read, pread64), writes (write, pwrite64) and syncs (fsync, fdatasync) of the files a test names. The calls are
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
#include <unistd.h>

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
    enum Call : unsigned { kReads = 1u << 0, kWrites = 1u << 1, kSyncs = 1u << 2 };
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
        std::lock_guard guard(state().mutex);
        if (!state().armed || (state().calls & call) == 0 || !state().files ||
            !state().files(std::string_view(path, static_cast<std::size_t>(length)))) {
            return false;
        }
        const std::int64_t n = ++state().count;
        const std::int64_t at = state().failAt;
        if (at <= 0 || !(n == at || (state().sticky && n > at))) return false;
        ++state().refused;
        return true;
    }

    // The C library's own function of that name, as this program would have reached it.
    template <typename Function>
    static Function next(const char* name) {
        return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    }

private:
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

}  // extern "C"
