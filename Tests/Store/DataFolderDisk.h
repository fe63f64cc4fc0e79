#pragma once

// The disk that holds the data folder, for tests that make it refuse writes: a SQLite file system layered over the
// one that is the default when it is made (FaultyVFS, which counts and refuses writes and syncs). Files in the data
// folder go through that one; files elsewhere (the system's temporary folder) go straight to SQLite's own file system,
// on another disk that takes everything. Asked to, it refuses truncations of the data folder's files once the faulty
// file system has refused a write or sync: a file system gone read-only after an I/O error, on which nothing written
// can be taken back. While it lives it is the default file system of new connections.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace mossbridge::testing {

class DataFolderDisk {
public:
    // `tripped` answers whether the faulty file system has refused since it was last armed.
    DataFolderDisk(std::filesystem::path folder, std::function<bool()> tripped) {
        setFolder(folder);
        state().tripped = std::move(tripped);
        state().refuseTruncations = false;
        sqlite3_initialize();
        state().faulty = sqlite3_vfs_find(nullptr);
        state().own = sqlite3_vfs_find("unix");
        if (state().own == nullptr) state().own = state().faulty;
        sqlite3_vfs& vfs = state().vfs;
        vfs = sqlite3_vfs{};
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + std::max(state().faulty->szOsFile, state().own->szOsFile);
        vfs.mxPathname = state().faulty->mxPathname;
        vfs.zName = "mossbridge-data-folder-disk";
        vfs.xOpen = &DataFolderDisk::open;
        vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            return state().faulty->xDelete(state().faulty, name, syncDir);
        };
        vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return state().faulty->xAccess(state().faulty, name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return state().faulty->xFullPathname(state().faulty, name, size, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return state().faulty->xDlOpen(state().faulty, name); };
        vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { state().faulty->xDlError(state().faulty, size, out); };
        vfs.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
            return state().faulty->xDlSym(state().faulty, handle, symbol);
        };
        vfs.xDlClose = [](sqlite3_vfs*, void* handle) { state().faulty->xDlClose(state().faulty, handle); };
        vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) {
            return state().faulty->xRandomness(state().faulty, size, out);
        };
        vfs.xSleep = [](sqlite3_vfs*, int micro) { return state().faulty->xSleep(state().faulty, micro); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return state().faulty->xCurrentTime(state().faulty, out); };
        vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
            return state().faulty->xGetLastError(state().faulty, size, out);
        };
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
            return state().faulty->xCurrentTimeInt64(state().faulty, out);
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    ~DataFolderDisk() {
        sqlite3_vfs_unregister(&state().vfs);
        sqlite3_vfs_register(state().faulty, 1);
    }
    DataFolderDisk(const DataFolderDisk&) = delete;
    DataFolderDisk& operator=(const DataFolderDisk&) = delete;

    // Every file is in an empty folder's.
    void setFolder(const std::filesystem::path& folder) {
        if (folder.empty()) {
            std::lock_guard guard(state().mutex);
            state().folder.clear();
            return;
        }
        std::error_code error;
        std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
        if (error) resolved = std::filesystem::absolute(folder);
        std::lock_guard guard(state().mutex);
        state().folder = resolved.lexically_normal().string();
    }
    // From now on, truncations of the data folder's files are refused once the faulty file system has refused.
    void refuseTruncations(bool refuse) { state().refuseTruncations = refuse; }

    // The writes and syncs of the data folder's files, in the order the faulty file system counts them (from 1), kept
    // from the last call with `on`.
    struct Operation {
        bool sync = false;
        bool log = false;  // of a write-ahead log
    };
    void record(bool on) {
        std::lock_guard guard(state().mutex);
        state().recording = on;
        if (on) state().recorded.clear();
    }
    std::vector<Operation> recorded() const {
        std::lock_guard guard(state().mutex);
        return state().recorded;
    }
    // Calls `refuse` just before the `k`th sync of a write-ahead log in the data folder from now (counted from 1) goes
    // down, so that it can arm the faulty file system to refuse that very sync; 0 stops counting.
    void refuseAtLogSync(int k, std::function<void()> refuse) {
        std::lock_guard guard(state().mutex);
        state().logSyncs = 0;
        state().refuseAt = k;
        state().refuse = std::move(refuse);
    }

    // The numbers of the syncs of a write-ahead log among the recorded operations: a commit ends with one.
    std::vector<std::int64_t> logSyncs() const {
        std::vector<std::int64_t> syncs;
        const std::vector<Operation> all = recorded();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].sync && all[i].log) syncs.push_back(static_cast<std::int64_t>(i + 1));
        }
        return syncs;
    }

private:
    struct State {
        sqlite3_vfs vfs{};
        sqlite3_vfs* faulty = nullptr;
        sqlite3_vfs* own = nullptr;
        std::string folder;
        std::function<bool()> tripped;
        std::atomic<bool> refuseTruncations{false};
        std::mutex mutex;
        bool recording = false;
        std::vector<Operation> recorded;
        int logSyncs = 0;
        int refuseAt = 0;
        std::function<void()> refuse;
    };
    static State& state() {
        static State shared;
        return shared;
    }

    struct File {
        sqlite3_file base;
        sqlite3_file* inner;
        bool inFolder;
        bool log;
    };
    static void note(sqlite3_file* f, bool sync) {
        const File* file = reinterpret_cast<File*>(f);
        if (!file->inFolder) return;
        std::lock_guard guard(state().mutex);
        if (state().recording) state().recorded.push_back({sync, file->log});
    }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->base.pMethods = nullptr;
        file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
        const std::string path = name != nullptr ? std::filesystem::path(name).lexically_normal().string() : "";
        {
            std::lock_guard guard(state().mutex);
            file->inFolder = name == nullptr || path.rfind(state().folder, 0) == 0;
        }
        file->log = (flags & SQLITE_OPEN_WAL) != 0;
        sqlite3_vfs* below = file->inFolder ? state().faulty : state().own;
        std::memset(file->inner, 0, static_cast<std::size_t>(below->szOsFile));
        const int rc = below->xOpen(below, name, file->inner, flags, outFlags);
        if (file->inner->pMethods != nullptr) file->base.pMethods = &kMethods;
        return rc;
    }

    static int xClose(sqlite3_file* f) {
        return inner(f)->pMethods != nullptr ? inner(f)->pMethods->xClose(inner(f)) : SQLITE_OK;
    }
    static int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return inner(f)->pMethods->xRead(inner(f), b, n, o);
    }
    static int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        note(f, false);
        return inner(f)->pMethods->xWrite(inner(f), b, n, o);
    }
    static int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
        if (reinterpret_cast<File*>(f)->inFolder && state().refuseTruncations && state().tripped && state().tripped())
            return SQLITE_IOERR_TRUNCATE;
        return inner(f)->pMethods->xTruncate(inner(f), size);
    }
    static int xSync(sqlite3_file* f, int flags) {
        note(f, true);
        const File* file = reinterpret_cast<File*>(f);
        if (file->inFolder && file->log) {
            std::function<void()> refuse;
            {
                std::lock_guard guard(state().mutex);
                if (state().refuseAt > 0 && ++state().logSyncs == state().refuseAt) refuse = state().refuse;
            }
            if (refuse) refuse();
        }
        return inner(f)->pMethods->xSync(inner(f), flags);
    }
    static int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
        return inner(f)->pMethods->xFileSize(inner(f), size);
    }
    static int xLock(sqlite3_file* f, int level) { return inner(f)->pMethods->xLock(inner(f), level); }
    static int xUnlock(sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); }
    static int xCheckReservedLock(sqlite3_file* f, int* out) {
        return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
    }
    static int xFileControl(sqlite3_file* f, int op, void* arg) {
        return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    }
    static int xSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
    static int xDeviceCharacteristics(sqlite3_file* f) {
        return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
    }
    static int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return inner(f)->pMethods->xShmMap(inner(f), page, size, extend, out);
    }
    static int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
    }
    static void xShmBarrier(sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); }
    static int xShmUnmap(sqlite3_file* f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); }

    // Version 2: as FaultyVFS offers, so every page write goes through xWrite (no memory-mapped pages).
    static constexpr sqlite3_io_methods kMethods = {
        2,       xClose,  xRead,    xWrite,          xTruncate,          xSync,        xFileSize,  xLock,
        xUnlock, xCheckReservedLock, xFileControl,   xSectorSize,        xDeviceCharacteristics,   xShmMap,
        xShmLock, xShmBarrier, xShmUnmap, nullptr,   nullptr};
};

}  // namespace mossbridge::testing
