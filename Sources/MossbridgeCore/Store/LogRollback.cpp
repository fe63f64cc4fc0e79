#include "Store/LogRollback.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <limits>
#include <mutex>

namespace mossbridge::sqlite {

namespace {

constexpr sqlite3_int64 kNothingUnsynced = std::numeric_limits<sqlite3_int64>::max();
// The log's own header, and the header of each frame in it.
constexpr int kLogHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;

sqlite3_vfs gRollback{};
// SQLite's default file system when this one was registered: used only should this one ever be made the default.
sqlite3_vfs* gFallback = nullptr;

// The file system that was the default when asked: the one each call goes on to.
sqlite3_vfs* below() {
    sqlite3_vfs* current = sqlite3_vfs_find(nullptr);
    return current == nullptr || current == &gRollback ? gFallback : current;
}

struct GuardedFile {
    sqlite3_file base;
    sqlite3_file* real;  // the file as the file system below opened it, held apart (its size is that system's)
    // The name SQLite opened it by (valid until it closes); null for a temporary file.
    sqlite3_filename name;
    bool isLog;          // opened as a write-ahead log
    // The lowest offset written since the last sync that succeeded; kNothingUnsynced when none.
    sqlite3_int64 unsynced;
    // Where a commit SQLite reported failed may still lie whole in the log: its sync was refused and so were the
    // cut and the zeros after it (see 4 in the header). `uncutFrom` is kNothingUnsynced when there is none.
    sqlite3_int64 uncutFrom;
    sqlite3_int64 uncutEnd;
    // Counts each time such a commit is left in the log or known gone from it.
    std::uint64_t uncutChanges;
    // The log was written since such a commit was left in it or since the last sync: a cut now would take those
    // writes, of the commit being made, out with it.
    bool writtenSince;
};

GuardedFile* guarded(sqlite3_file* file) { return reinterpret_cast<GuardedFile*>(file); }
sqlite3_file* real(sqlite3_file* file) { return guarded(file)->real; }

thread_local Refusal tLastRefusal;

// Notes a refusal of the disk on `f` (5 in the header) and passes its code on.
int noted(sqlite3_file* f, int rc) {
    if (rc == SQLITE_OK) return rc;
    const sqlite3_filename name = guarded(f)->name;
    const char* database = name != nullptr ? sqlite3_filename_database(name) : nullptr;
    tLastRefusal.database = database != nullptr ? database : "";
    ++tLastRefusal.count;
    return rc;
}

void forgetUncut(GuardedFile* file) {
    if (file->uncutFrom == kNothingUnsynced) return;
    file->uncutFrom = kNothingUnsynced;
    file->uncutEnd = kNothingUnsynced;
    ++file->uncutChanges;
}

// Cuts the log back to `from` (see 2 and 3 in the header); false when neither the cut nor the zeros could be made.
// Syncs what it made; a refused sync leaves `unsynced` at `from`, so the next sync tries again.
bool cutAt(GuardedFile* file, sqlite3_int64 from) {
    sqlite3_file* log = file->real;
    sqlite3_int64 size = 0;
    if (log->pMethods->xFileSize(log, &size) != SQLITE_OK) size = kNothingUnsynced;
    bool cut = size <= from;
    if (!cut) cut = log->pMethods->xTruncate(log, from) == SQLITE_OK;
    if (!cut) {
        // Zeros over the first header past the synced end: its checksum no longer holds, so recovery stops there.
        static const char kZeros[kLogHeaderSize] = {};
        cut = from < kLogHeaderSize ? log->pMethods->xWrite(log, kZeros, kLogHeaderSize, 0) == SQLITE_OK
                                    : log->pMethods->xWrite(log, kZeros, kFrameHeaderSize, from) == SQLITE_OK;
    }
    if (!cut) return false;
    // A commit left in the log past `from` is cut off from recovery too.
    if (from < file->uncutEnd) forgetUncut(file);
    file->unsynced = std::min(file->unsynced, from);
    if (log->pMethods->xSync(log, SQLITE_SYNC_FULL) == SQLITE_OK) file->unsynced = kNothingUnsynced;
    return true;
}

// A commit left whole in the log by a refused cut is tried again before the log is written or synced: a sync that
// went through would make it part of the log for good.
void retryUncut(GuardedFile* file) {
    if (file->uncutFrom == kNothingUnsynced || file->writtenSince) return;
    cutAt(file, file->uncutFrom);
}

// Takes what was written since the last good sync back out of the log (see 2 and 3 in the header). `synced`: the
// failure was the sync that ends a commit, so every frame of it is in the log; when it can't be cut, the log keeps
// it (see 4).
void cutBack(GuardedFile* file, bool synced) {
    const sqlite3_int64 from = file->unsynced;
    if (from == kNothingUnsynced) return;
    sqlite3_int64 size = 0;
    if (file->real->pMethods->xFileSize(file->real, &size) != SQLITE_OK) size = kNothingUnsynced;
    if (cutAt(file, from)) return;
    // Only frames past the log's header can make a commit.
    if (!synced || size <= std::max<sqlite3_int64>(from, kLogHeaderSize)) return;
    // The commit before it left in the log, if any, is covered by this one's frames: one region from the lower start.
    file->uncutFrom = std::min(file->uncutFrom, from);
    file->uncutEnd = file->uncutEnd == kNothingUnsynced ? size : std::max(file->uncutEnd, size);
    file->writtenSince = false;
    ++file->uncutChanges;
}

// Whether writing `amount` bytes of `buffer` at `offset` changes a commit left whole in the log, which then no longer
// reads as one: a changed byte breaks the checksum of its frame and of every frame after it.
bool breaksUncut(GuardedFile* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (file->uncutFrom == kNothingUnsynced) return false;
    if (offset + amount <= file->uncutFrom || offset >= file->uncutEnd) return false;
    std::string there(static_cast<std::size_t>(amount), '\0');
    if (file->real->pMethods->xRead(file->real, there.data(), amount, offset) != SQLITE_OK) return true;
    return std::memcmp(there.data(), buffer, static_cast<std::size_t>(amount)) != 0;
}

int xClose(sqlite3_file* f) {
    sqlite3_file* file = real(f);
    int rc = file->pMethods != nullptr ? file->pMethods->xClose(file) : SQLITE_OK;
    sqlite3_free(file);
    guarded(f)->real = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = real(f)->pMethods->xRead(real(f), buffer, amount, offset);
    // A read past the end of a file is no refusal: SQLite reads zeros there.
    if (rc == SQLITE_IOERR_SHORT_READ) return rc;
    // The disk answered the read with an I/O error (see 6 in the header): a read refused, not a page found bad.
    return noted(f, rc == SQLITE_IOERR_CORRUPTFS ? SQLITE_IOERR_READ : rc);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    GuardedFile* file = guarded(f);
    if (!file->isLog) return noted(f, file->real->pMethods->xWrite(file->real, buffer, amount, offset));
    retryUncut(file);
    const bool breaks = breaksUncut(file, buffer, amount, offset);
    // Counted before the write: a write that fails may still have put some of its bytes down.
    file->unsynced = std::min(file->unsynced, offset);
    const int rc = file->real->pMethods->xWrite(file->real, buffer, amount, offset);
    file->writtenSince = true;
    if (rc != SQLITE_OK) {
        cutBack(file, false);
    } else if (breaks) {
        forgetUncut(file);
    }
    return noted(f, rc);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    GuardedFile* file = guarded(f);
    const int rc = file->real->pMethods->xTruncate(file->real, size);
    // A commit cut short loses its commit frame.
    if (rc == SQLITE_OK && file->isLog && size < file->uncutEnd) forgetUncut(file);
    return noted(f, rc);
}
int xSync(sqlite3_file* f, int flags) {
    GuardedFile* file = guarded(f);
    if (file->isLog) retryUncut(file);
    const int rc = file->real->pMethods->xSync(file->real, flags);
    if (file->isLog) {
        file->writtenSince = false;
        if (rc == SQLITE_OK) {
            file->unsynced = kNothingUnsynced;
        } else {
            cutBack(file, true);
        }
    }
    return noted(f, rc);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) { return noted(f, real(f)->pMethods->xLock(real(f), level)); }
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return noted(f, real(f)->pMethods->xShmMap(real(f), page, size, extend, out));
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return noted(f, real(f)->pMethods->xShmLock(real(f), offset, n, flags));
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return real(f)->pMethods->xUnfetch(real(f), offset, page);
}

// One table per version of the methods below, so that a file offers exactly what the file below it offers.
const sqlite3_io_methods kMethods[] = {
    {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
     xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
     xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr},
    {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
     xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch},
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    GuardedFile* file = guarded(f);
    file->base.pMethods = nullptr;
    file->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    file->name = name;
    file->unsynced = kNothingUnsynced;
    file->uncutFrom = kNothingUnsynced;
    file->uncutEnd = kNothingUnsynced;
    file->uncutChanges = 0;
    file->writtenSince = false;
    sqlite3_vfs* system = below();
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(system->szOsFile)));
    if (file->real == nullptr) return SQLITE_NOMEM;
    std::memset(file->real, 0, static_cast<size_t>(system->szOsFile));
    const int rc = system->xOpen(system, name, file->real, flags, outFlags);
    const sqlite3_io_methods* methods = file->real->pMethods;
    if (methods == nullptr) {
        sqlite3_free(file->real);
        file->real = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    file->base.pMethods = &kMethods[std::clamp(methods->iVersion, 1, 3) - 1];
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return below()->xDelete(below(), name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return below()->xAccess(below(), name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return below()->xFullPathname(below(), name, size, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return below()->xDlOpen(below(), name); }
void xDlError(sqlite3_vfs*, int size, char* out) { below()->xDlError(below(), size, out); }
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return below()->xDlSym(below(), handle, symbol); }
void xDlClose(sqlite3_vfs*, void* handle) { below()->xDlClose(below(), handle); }
int xRandomness(sqlite3_vfs*, int size, char* out) { return below()->xRandomness(below(), size, out); }
int xSleep(sqlite3_vfs*, int micro) { return below()->xSleep(below(), micro); }
int xCurrentTime(sqlite3_vfs*, double* out) { return below()->xCurrentTime(below(), out); }
int xGetLastError(sqlite3_vfs*, int size, char* out) { return below()->xGetLastError(below(), size, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    sqlite3_vfs* system = below();
    if (system->iVersion >= 2 && system->xCurrentTimeInt64 != nullptr) return system->xCurrentTimeInt64(system, out);
    double days = 0;
    const int rc = system->xCurrentTime(system, &days);
    *out = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

}  // namespace

LogState logState(sqlite3* db) {
    sqlite3_file* log = nullptr;
    if (db == nullptr || sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK ||
        log == nullptr || log->pMethods == nullptr) {
        return {};
    }
    const bool ours = std::any_of(std::begin(kMethods), std::end(kMethods),
                                  [log](const sqlite3_io_methods& methods) { return log->pMethods == &methods; });
    if (!ours) return {};
    const GuardedFile* file = guarded(log);
    if (!file->isLog) return {};
    return {file->uncutFrom != kNothingUnsynced, file->uncutChanges};
}

Refusal lastRefusal() { return tLastRefusal; }

const char* logRollbackFileSystem() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        sqlite3_initialize();
        gFallback = sqlite3_vfs_find(nullptr);
        gRollback.iVersion = 2;
        gRollback.szOsFile = static_cast<int>(sizeof(GuardedFile));
        // Paths are passed through to the file systems below.
        gRollback.mxPathname = gFallback->mxPathname;
        gRollback.zName = "mossbridge-log-rollback";
        gRollback.xOpen = xOpen;
        gRollback.xDelete = xDelete;
        gRollback.xAccess = xAccess;
        gRollback.xFullPathname = xFullPathname;
        gRollback.xDlOpen = xDlOpen;
        gRollback.xDlError = xDlError;
        gRollback.xDlSym = xDlSym;
        gRollback.xDlClose = xDlClose;
        gRollback.xRandomness = xRandomness;
        gRollback.xSleep = xSleep;
        gRollback.xCurrentTime = xCurrentTime;
        gRollback.xGetLastError = xGetLastError;
        gRollback.xCurrentTimeInt64 = xCurrentTimeInt64;
        sqlite3_vfs_register(&gRollback, /*makeDflt=*/0);
    });
    return gRollback.zName;
}

}  // namespace mossbridge::sqlite
