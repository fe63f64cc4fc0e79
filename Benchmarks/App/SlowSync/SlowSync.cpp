// See SlowSync.h. Kept to the C library and the standard library: it is loaded into every program it is linked with.

#include "SlowSync.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Sync = int (*)(int);

// Guards gFolder alone; the delay and the count are atomics, read without it.
std::mutex gLock;
std::string gFolder;
std::atomic<int> gMilliseconds{0};
std::atomic<long> gSlowed{0};

// RTLD_NEXT skips this library's own definition, so the wrappers below reach the real function
// instead of calling themselves.
Sync next(const char* name) { return reinterpret_cast<Sync>(dlsym(RTLD_NEXT, name)); }

// Whether the file `fd` is open on lies under the chosen folder.
bool underFolder(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    const std::lock_guard<std::mutex> held(gLock);
    if (gFolder.empty() || std::strncmp(path, gFolder.c_str(), gFolder.size()) != 0) return false;
    // The prefix must end at a path boundary: for /tmp/a, both /tmp/a and /tmp/a/x match, but
    // /tmp/ab does not.
    return path[gFolder.size()] == '/' || path[gFolder.size()] == '\0';
}

void slowDown(int fd) {
    const int milliseconds = gMilliseconds.load();
    // Testing the delay first spares syncs the readlink and the lock while slowing is off.
    if (milliseconds <= 0 || !underFolder(fd)) return;
    ++gSlowed;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

extern "C" {

void mossbridgeSlowSyncs(const char* folder, int milliseconds) {
    std::string real;
    if (folder) {
        char resolved[PATH_MAX];
        // The /proc links give resolved paths, so a symlinked folder would not match unresolved;
        // if realpath fails, the name is kept as given.
        real = realpath(folder, resolved) ? resolved : folder;
    }
    {
        const std::lock_guard<std::mutex> held(gLock);
        gFolder = real;
    }
    gMilliseconds = folder ? milliseconds : 0;
}

long mossbridgeSlowedSyncs() { return gSlowed.load(); }

int fsync(int fd) {
    static const Sync sync = next("fsync");
    slowDown(fd);
    return sync(fd);
}

int fdatasync(int fd) {
    static const Sync sync = next("fdatasync");
    slowDown(fd);
    return sync(fd);
}
}
