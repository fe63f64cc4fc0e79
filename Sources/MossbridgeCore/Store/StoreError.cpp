#include "Store/StoreError.h"

#include <sqlite3.h>

namespace mossbridge {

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

}  // namespace mossbridge
