#pragma once

// The disk refusing to open files for writing: while armed, an opening for reading and writing of a file whose name
// ends with the given suffix ("-wal", "-shm") fails as a disk that won't let it be written fails it. SQLite's own file
// system then opens the file for reading only, as it does on such a disk; so does every other opening of the process
// that reaches the system through SQLite. Made through SQLite's replaceable system calls, so the refusal reaches the
// very opening SQLite makes, below every file system layered over it.
//
//     RefusedOpen refused("-shm");   // armed
//     … the data file opened …
//     refused.stop();                // the disk takes writes again

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>

namespace mossbridge::testing {

class RefusedOpen {
public:
    explicit RefusedOpen(std::string suffix) {
        std::lock_guard guard(state().mutex);
        state().suffix = std::move(suffix);
        state().refused = 0;
        state().armed = true;
        sqlite3_initialize();
        state().own = sqlite3_vfs_find("unix");
        state().real = state().own->xGetSystemCall(state().own, "open");
        state().own->xSetSystemCall(state().own, "open", reinterpret_cast<sqlite3_syscall_ptr>(&RefusedOpen::open));
    }
    ~RefusedOpen() {
        stop();
        // Back to SQLite's own.
        state().own->xSetSystemCall(state().own, "open", nullptr);
    }
    RefusedOpen(const RefusedOpen&) = delete;
    RefusedOpen& operator=(const RefusedOpen&) = delete;

    // From now on every opening goes through.
    void stop() { state().armed = false; }
    // Openings refused so far.
    int refused() const { return state().refused; }

private:
    struct State {
        std::mutex mutex;
        std::string suffix;
        std::atomic<bool> armed{false};
        std::atomic<int> refused{0};
        sqlite3_vfs* own = nullptr;  // SQLite's own file system, whose system calls these are
        sqlite3_syscall_ptr real = nullptr;
    };
    static State& state() {
        static State shared;
        return shared;
    }

    static int open(const char* path, int flags, int mode) {
        if (state().armed && (flags & O_ACCMODE) == O_RDWR && path != nullptr) {
            const std::size_t length = std::strlen(path);
            const std::string& suffix = state().suffix;
            if (length >= suffix.size() && suffix.compare(0, suffix.size(), path + length - suffix.size()) == 0) {
                ++state().refused;
                errno = EACCES;
                return -1;
            }
        }
        using Open = int (*)(const char*, int, int);
        return reinterpret_cast<Open>(state().real)(path, flags, mode);
    }
};

}  // namespace mossbridge::testing
