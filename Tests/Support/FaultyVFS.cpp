/*
 * Wraps SQLite's default file system in one that forwards calls and answers chosen ones with an
 * I/O error. SQLite reaches each open file through `kMethods`; the wrappers for countable
 * operations ask `shouldFail` first, then either return the error or call the real file stored
 * behind the wrapper. File steps outside SQLite come in through `fileStep` and advance the same
 * counter, so the nth operation can be of either sort. All settings are process-wide, so only one
 * instance may exist at a time.
 */
#include "FaultyVFS.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "RefusedOperations.h"
#include "Store/DurableFiles.h"

namespace mossbridge::testing {

namespace {

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gFaulty{};
// Atomic because file operations may come from several threads. `failAt` sets them one by one, so
// numbering is exact only if no operation runs meanwhile.
std::atomic<std::int64_t> gCount{0};
std::atomic<std::int64_t> gFailAt{0};
std::atomic<bool> gSticky{false};
std::atomic<bool> gTripped{false};
std::atomic<unsigned> gKinds{kWritesAndSyncs};
// The one file whose operations count (onlyOn); empty for every file.
std::mutex gOnlyLock;
std::string gOnly;

// `base` must stay the first member: SQLite passes back a `sqlite3_file*`, and the casts here rely
// on it having the address of the whole struct.
struct FaultyFile {
    sqlite3_file base;
    sqlite3_file* real;  // lives right after this struct
    sqlite3_filename name;  // null for a temporary file
};

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<FaultyFile*>(file)->real; }

// Whether operations on `path` count (onlyOn).
bool counts(const std::string& path) {
    std::lock_guard lock(gOnlyLock);
    if (gOnly.empty() || path == gOnly) return true;
    // Another spelling of the same file (SQLite's full path name): only worth asking when the names agree.
    const std::filesystem::path asked(path);
    if (asked.filename() != std::filesystem::path(gOnly).filename()) return false;
    std::error_code error;
    // If the path cannot be resolved the result is an empty path, which differs from the non-empty
    // `gOnly`, so the operation does not count.
    return std::filesystem::weakly_canonical(asked, error).string() == gOnly;
}

// Counts one operation of `kind` on `path` when that kind and that file are counted, and answers whether it is
// refused.
bool shouldFail(unsigned kind, const std::string& path) {
    // Filtering comes before counting, so operations of other kinds or on other files do not use
    // up a number. After `failAt(3)`, two matching operations pass and the third is refused; the
    // fourth is refused only when sticky.
    if ((gKinds.load() & kind) == 0 || !counts(path)) return false;
    std::int64_t n = ++gCount;
    std::int64_t at = gFailAt.load();
    // The count has already gone up here, so a disarmed run still measures how many operations a
    // step makes, which gives the range of n worth failing.
    if (at <= 0) return false;
    if (n == at || (gSticky && n > at)) {
        gTripped = true;
        return true;
    }
    return false;
}

// The database file an operation on `f` belongs to ("" for a temporary file).
std::string databaseOf(sqlite3_file* f) {
    const sqlite3_filename name = reinterpret_cast<FaultyFile*>(f)->name;
    // Maps the name of a journal or write-ahead log back to its main database, so one `onlyOn`
    // path covers them all.
    const char* database = name != nullptr ? sqlite3_filename_database(name) : nullptr;
    return database != nullptr ? database : "";
}
bool shouldFail(unsigned kind, sqlite3_file* f) { return shouldFail(kind, databaseOf(f)); }

int xClose(sqlite3_file* f) {
    // The real file is closed even when an error will be reported, so no handle leaks. A genuine
    // close error is returned as it is and takes no number.
    int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    if (rc == SQLITE_OK && shouldFail(kCloses, f)) return SQLITE_IOERR_CLOSE;
    return rc;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    // As SQLite's own Unix file system answers a read the disk answered with EIO: a damaged file system.
    if (shouldFail(kReads, f)) return SQLITE_IOERR_CORRUPTFS;
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Refused before the real call, so none of the bytes reach the file.
    if (shouldFail(kWrites, f)) return SQLITE_IOERR_WRITE;
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) {
    if (shouldFail(kSyncs, f)) return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int level) {
    if (shouldFail(kLocks, f)) return SQLITE_IOERR_LOCK;
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    // Only taking a lock can be refused. Releases pass through uncounted, here as in `xUnlock`, so
    // an injected error cannot keep a lock held.
    if ((flags & SQLITE_SHM_LOCK) != 0 && shouldFail(kLocks, f)) return SQLITE_IOERR_SHMLOCK;
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }

// Version 2: shared memory for the write-ahead log, but no memory-mapped pages,
// so every page write goes through xWrite where it can be failed.
const sqlite3_io_methods kMethods = {
    2,        xClose,      xRead,      xWrite,      xTruncate,  xSync,  xFileSize,
    xLock,    xUnlock,     xCheckReservedLock,      xFileControl,       xSectorSize,
    xDeviceCharacteristics, xShmMap,   xShmLock,    xShmBarrier, xShmUnmap, nullptr, nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* faulty = reinterpret_cast<FaultyFile*>(file);
    // The real file object occupies the bytes after the wrapper, which `szOsFile` reserved in the
    // constructor.
    faulty->real = reinterpret_cast<sqlite3_file*>(faulty + 1);
    // Cleared so that `pMethods` reads as null if the real open fails before setting it.
    std::memset(faulty->real, 0, static_cast<size_t>(gReal->szOsFile));
    faulty->base.pMethods = nullptr;
    faulty->name = name;
    int rc = gReal->xOpen(gReal, name, faulty->real, flags, outFlags);
    // SQLite calls `xClose` whenever `pMethods` is set, even after a failed open. Copying the real
    // file's state gives it exactly the cleanup it needs.
    if (faulty->real->pMethods != nullptr) faulty->base.pMethods = &kMethods;
    return rc;
}
// This and the following calls are forwarded uncounted. They pass `gReal` instead of their own
// argument, because the real file system may read its own fields through that pointer.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return gReal->xDelete(gReal, name, syncDir); }
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return gReal->xAccess(gReal, name, flags, out); }
int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return gReal->xFullPathname(gReal, name, size, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return gReal->xDlOpen(gReal, name); }
void xDlError(sqlite3_vfs*, int size, char* out) { gReal->xDlError(gReal, size, out); }
void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return gReal->xDlSym(gReal, handle, symbol); }
void xDlClose(sqlite3_vfs*, void* handle) { gReal->xDlClose(gReal, handle); }
int xRandomness(sqlite3_vfs*, int size, char* out) { return gReal->xRandomness(gReal, size, out); }
int xSleep(sqlite3_vfs*, int micro) { return gReal->xSleep(gReal, micro); }
int xCurrentTime(sqlite3_vfs*, double* out) { return gReal->xCurrentTime(gReal, out); }
int xGetLastError(sqlite3_vfs*, int size, char* out) { return gReal->xGetLastError(gReal, size, out); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return gReal->xCurrentTimeInt64(gReal, out); }

// The file steps outside SQLite, counted in the same sequence under their kinds.
int fileStep(durable::FileStep step, const std::filesystem::path& file) {
    // Without a `kFileSteps` bit these steps are neither counted nor refused. With one, the step's
    // own kind must be selected as well: a folder sync also needs `kSyncs`.
    if ((gKinds.load() & kFileSteps) == 0) return 0;
    unsigned kind = 0;
    switch (step) {
        case durable::FileStep::read: kind = kReads; break;
        case durable::FileStep::write: kind = kWrites; break;
        case durable::FileStep::sync:
        case durable::FileStep::folderSync: kind = kSyncs; break;
        case durable::FileStep::rename: kind = kRenames; break;
        case durable::FileStep::remove: kind = kRemovals; break;
        case durable::FileStep::close: kind = kCloses; break;
    }
    return shouldFail(kind, file.string()) ? EIO : 0;
}

}  // namespace

// Replaces the whole mask and leaves the count alone. The constructor resets the mask, so call
// this after creating the `FaultyVFS`.
void refuseOperations(unsigned kinds) { gKinds = kinds; }

void FaultyVFS::onlyOn(const std::filesystem::path& file) {
    std::error_code error;
    // `weakly_canonical` accepts a path whose last parts do not exist yet, so the filter can be
    // set before the database is created. If resolving fails, the spelling given is kept.
    const std::filesystem::path canonical = file.empty() ? file : std::filesystem::weakly_canonical(file, error);
    std::lock_guard lock(gOnlyLock);
    gOnly = error ? file.string() : canonical.string();
}

FaultyVFS::FaultyVFS() {
    sqlite3_initialize();
    // Must run before the registration below, or the lookup would find the wrapper itself and
    // every forwarded call would recurse.
    gReal = sqlite3_vfs_find(nullptr);
    gFaulty = sqlite3_vfs{};
    // Version 2 is the one that adds `xCurrentTimeInt64`; the system call hooks of version 3 are
    // not offered.
    gFaulty.iVersion = 2;
    // SQLite allocates this many bytes per file. With a 24-byte wrapper and a real file of 120
    // bytes, that is 144.
    gFaulty.szOsFile = static_cast<int>(sizeof(FaultyFile)) + gReal->szOsFile;
    gFaulty.mxPathname = gReal->mxPathname;
    gFaulty.zName = "mossbridge-faulty";
    gFaulty.xOpen = xOpen;
    gFaulty.xDelete = xDelete;
    gFaulty.xAccess = xAccess;
    gFaulty.xFullPathname = xFullPathname;
    gFaulty.xDlOpen = xDlOpen;
    gFaulty.xDlError = xDlError;
    gFaulty.xDlSym = xDlSym;
    gFaulty.xDlClose = xDlClose;
    gFaulty.xRandomness = xRandomness;
    gFaulty.xSleep = xSleep;
    gFaulty.xCurrentTime = xCurrentTime;
    gFaulty.xGetLastError = xGetLastError;
    gFaulty.xCurrentTimeInt64 = xCurrentTimeInt64;
    // Settings are reset before registration, so the first connection starts disarmed, at count
    // zero and with no file filter.
    failAt(0);
    gKinds = kWritesAndSyncs;
    onlyOn({});
    sqlite3_vfs_register(&gFaulty, 1);
    durable::setFileStepCheck(fileStep);
}

FaultyVFS::~FaultyVFS() {
    // The reverse of the constructor: the hook goes first, then the filters, then the
    // registration. Connections still open keep using the wrappers, which have static lifetime.
    durable::setFileStepCheck(nullptr);
    onlyOn({});
    gKinds = kWritesAndSyncs;
    sqlite3_vfs_unregister(&gFaulty);
    sqlite3_vfs_register(gReal, 1);
}

void FaultyVFS::failAt(std::int64_t n, bool sticky) {
    gCount = 0;
    gTripped = false;
    gSticky = sticky;
    // The target is set last, once the count is back at zero, so the next counted operation is
    // number 1.
    gFailAt = n;
}

std::int64_t FaultyVFS::operations() const { return gCount.load(); }

bool FaultyVFS::tripped() const { return gTripped.load(); }

}  // namespace mossbridge::testing
