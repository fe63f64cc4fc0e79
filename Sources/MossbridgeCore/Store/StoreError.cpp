#include "Store/StoreError.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace mossbridge {

namespace {

// Whether a process other than this one holds a lock on `file`, read from the system's table of locks, which names
// each lock's file by its device and inode (opening the file to ask would let go of this process's own locks on it
// when the question closed it). Nothing when the system keeps no such table.
std::optional<bool> lockedByAnother(const std::filesystem::path& file) {
    struct stat attributes {};
    if (::stat(file.c_str(), &attributes) != 0) return false;
    std::ifstream table("/proc/locks");
    if (!table) return std::nullopt;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(attributes.st_dev), minor(attributes.st_dev),
                  static_cast<unsigned long long>(attributes.st_ino));
    const long self = static_cast<long>(::getpid());
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, where;
        long holder = 0;
        if (!(words >> number >> kind)) continue;
        // "->" marks a process waiting for the lock, which holds nothing yet.
        if (kind == "->") continue;
        if (!(words >> mode >> access >> holder >> where)) continue;
        // An open file description's lock names no process (-1): this process takes none.
        if (where == wanted && holder != self) return true;
    }
    return false;
}

}  // namespace

bool StoreError::diskRefused() const {
    switch (code_ & 0xff) {
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return false;
    }
}

StoreError StoreError::lockLookedAt(const std::filesystem::path& databaseFile) const {
    const int primary = code_ & 0xff;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) return *this;
    StoreError error = *this;
    std::filesystem::path index = databaseFile;
    index += "-shm";
    const std::optional<bool> onFile = lockedByAnother(databaseFile);
    const std::optional<bool> onIndex = lockedByAnother(index);
    // Where the system can't be asked, a lock not had is taken for another program's, as SQLite's code reads.
    error.lockHeldElsewhere_ = !onFile || !onIndex || *onFile || *onIndex;
    return error;
}

}  // namespace mossbridge
