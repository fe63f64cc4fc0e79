#pragma once

// The disk refusing locks: while armed, a lock asked of a file whose name ends with the given suffix (the data file's
// "Mossbridge.sqlite", its log index's "-shm") fails with the given error number, as a file system that won't lock
// (ENOLCK) or a disk gone (EIO) fails it; letting a lock go is never refused. `offset`, when not negative, narrows
// the refusal to locks that cover that byte (120 is the log index's write lock), and `exclusive` to write locks.
// Made through SQLite's replaceable system calls, so the refusal reaches the very lock SQLite's own file system
// takes, below every file system layered over it, and SQLite answers it as it answers a real disk: for the log
// index, whatever the error, as a lock another holds (SQLITE_BUSY).
//
//     RefusedLock refused("-shm", ENOLCK, 120);   // armed
//     … a save …
//     refused.stop();                             // the disk locks again

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace mossbridge::testing {

class RefusedLock {
public:
    RefusedLock(std::string suffix, int error, long offset = -1, bool exclusive = true) {
        std::lock_guard guard(state().mutex);
        state().suffix = std::move(suffix);
        state().error = error;
        state().offset = offset;
        state().exclusive = exclusive;
        state().refused = 0;
        state().armed = true;
        sqlite3_initialize();
        state().own = sqlite3_vfs_find("unix");
        state().real = state().own->xGetSystemCall(state().own, "fcntl");
        state().own->xSetSystemCall(state().own, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&RefusedLock::fcntl));
    }
    ~RefusedLock() {
        stop();
        state().own->xSetSystemCall(state().own, "fcntl", nullptr);
    }
    RefusedLock(const RefusedLock&) = delete;
    RefusedLock& operator=(const RefusedLock&) = delete;

    void stop() { state().armed = false; }
    int refused() const { return state().refused; }

private:
    struct State {
        std::mutex mutex;
        std::string suffix;
        int error = ENOLCK;
        long offset = -1;
        bool exclusive = true;
        std::atomic<bool> armed{false};
        std::atomic<int> refused{0};
        sqlite3_vfs* own = nullptr;
        sqlite3_syscall_ptr real = nullptr;
    };
    static State& state() {
        static State shared;
        return shared;
    }

    // Whether a lock of `fd` as `lock` asks is refused.
    static bool refuses(int fd, const struct flock& lock) {
        if (!state().armed || lock.l_type == F_UNLCK) return false;
        if (state().exclusive && lock.l_type != F_WRLCK) return false;
        if (state().offset >= 0 && (lock.l_start > state().offset ||
                                    (lock.l_len != 0 && lock.l_start + lock.l_len <= state().offset))) {
            return false;
        }
        char link[64];
        char path[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(link, path, sizeof path - 1);
        if (length <= 0) return false;
        const std::string name(path, static_cast<std::size_t>(length));
        std::lock_guard guard(state().mutex);
        const std::string& suffix = state().suffix;
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    static int fcntl(int fd, int command, ...) {
        using Real = int (*)(int, int, ...);
        const auto real = reinterpret_cast<Real>(state().real);
        va_list arguments;
        va_start(arguments, command);
        int result = 0;
        switch (command) {
            case F_SETLK:
            case F_SETLKW:
            case F_GETLK: {
                auto* lock = va_arg(arguments, struct flock*);
                if (command != F_GETLK && refuses(fd, *lock)) {
                    ++state().refused;
                    errno = state().error;
                    result = -1;
                } else {
                    result = real(fd, command, lock);
                }
                break;
            }
            case F_GETFD:
            case F_GETFL:
                result = real(fd, command);
                break;
            default:
                result = real(fd, command, va_arg(arguments, int));
                break;
        }
        va_end(arguments);
        return result;
    }
};

}  // namespace mossbridge::testing
