// The backup folder.
//
// What it keeps true:
//  1. A file that the listing counts as a backup is always a whole, flushed copy:
//     the copy is written under a temporary name the listing ignores, flushed,
//     and only then renamed, without overwriting, to its final name. When the
//     disk will not confirm that the folder kept that name, the backup is
//     removed again and the failure thrown: no backup told unmade is listed.
//  2. Pruning runs only after a new backup is in place, and can spare one file
//     (the backup a restore is about to use) besides the files held (the backups
//     chosen for restores that wait their turn). It keeps the newest `keep`
//     backups, and never removes the newest backup of any reason.
//  3. During a restore, at every moment the old household sits whole (main file
//     and its log together) at the data file's path or at the replaced path, and
//     a restore never removes the only whole copy. Once the new file is whole
//     under "<data>.restoring" the restore is carried through, by the call or,
//     after a crash, by the next open of the store; so the data file's path is
//     never opened while it holds the old main file without its log. A stale
//     "-wal" never stays beside a restored file, where SQLite would replay it.
//  4. A restore refuses a damaged backup and one of a newer format before it
//     touches any file; a backup of an earlier format is restored as it is. A
//     backup is refused as damaged only when reading it found it so: a read the
//     disk refused is thrown as the disk's failure, and a lock another program
//     holds on it as that program's, naming the backup.
//  5. Backups into one folder are made one at a time in a process, under names
//     unique to the process and the call.

#include "Store/BackupManager.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "Store/DurableFiles.h"
#include "Store/LedgerStore.h"
#include "Store/LogRollback.h"
#include "Store/SQLite.h"
#include "Store/StoreError.h"

namespace mossbridge {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNamePrefix = "Mossbridge-";
constexpr const char* kPartialPrefix = ".backup-in-progress-";

fs::path withSuffix(const fs::path& file, const char* suffix) {
    fs::path result = file;
    result += suffix;
    return result;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    return a.lexically_normal() == b.lexically_normal();
}

// Temporary copies left by a backup that was cut short never count as backups; clear them away.
void removePartialBackups(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (startsWith(it->path().filename().string(), kPartialPrefix)) durable::removeIfPresent(it->path());
    }
}

// A name no other backup in this process or any other ever uses: the process id and a counter shared by every
// thread.
fs::path partialName(const fs::path& folder, Date now) {
    static std::atomic<unsigned long long> counter{0};
    char name[128];
    std::snprintf(name, sizeof name, "%s%ld-%lld-%llu.tmp", kPartialPrefix, static_cast<long>(::getpid()),
                  static_cast<long long>(std::floor(now.secondsSinceReferenceDate)),
                  counter.fetch_add(1, std::memory_order_relaxed) + 1);
    return folder / name;
}

// One lock per backup folder for the whole process. Backups into one folder are made one at a time: each clears
// away the temporary copies that crashed runs left, which must never be another thread's copy in progress.
std::mutex& folderLock(const fs::path& folder) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<std::mutex>> locks;
    std::error_code error;
    fs::path key = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error) key = folder.lexically_normal();
    std::lock_guard lock(guard);
    auto& slot = locks[key.string()];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

bool isPresent(const fs::path& file) { return ::access(file.c_str(), F_OK) == 0; }

// Whether two names are links to one file.
bool sameInode(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The error number that stands for SQLite's account of a read the disk refused.
int diskErrorNumber(int code) {
    switch (code & 0xff) {
        case SQLITE_FULL: return ENOSPC;
        case SQLITE_READONLY: return EROFS;
        case SQLITE_PERM:
        case SQLITE_AUTH: return EACCES;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return EBUSY;
        case SQLITE_NOMEM: return ENOMEM;
        default: return EIO;
    }
}

// Whether SQLite's code says the file itself is bad rather than the disk: damaged pages, no database at all, or a
// database without the tables a data file has.
bool saysTheFileIsBad(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_ERROR ||
           primary == SQLITE_FORMAT || primary == SQLITE_SCHEMA || primary == SQLITE_MISMATCH;
}

// Whether SQLite's code tells of a lock it could not take rather than of a page it could not read.
bool isLockRefused(int code) {
    switch (code) {
        case SQLITE_IOERR_LOCK:
        case SQLITE_IOERR_RDLOCK:
        case SQLITE_IOERR_SHMLOCK:
        case SQLITE_IOERR_CHECKRESERVEDLOCK: return true;
        default: break;
    }
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_PROTOCOL;
}

// The disk refused the chosen backup: a lock on it ("lock") or a read of it ("read"), told apart by the operation
// the filesystem_error names. A lock another program holds on the backup is no refusal of the disk: that is thrown
// as the store's error of the lock, naming the backup and the other program.
[[noreturn]] void backupReadRefused(const fs::path& backup, int code) {
    if (isLockRefused(code)) {
        const StoreError held = StoreError::open(sqlite3_errstr(code), code).lockLookedAt(backup);
        if (held.lockHeldElsewhere()) throw held.onFile(backup);
        throw fs::filesystem_error("lock", backup, std::error_code(ENOLCK, std::generic_category()));
    }
    throw fs::filesystem_error("read", backup, std::error_code(diskErrorNumber(code), std::generic_category()));
}

// The single answer of `sql` on the chosen backup, read by `read`. A failure is sorted into the file's (the
// damaged-backup error) and the disk's (backupReadRefused).
template <typename Read>
auto backupAnswer(sqlite3* db, const fs::path& backup, const char* sql, Read read) -> decltype(read(
    std::declval<sqlite::Statement&>())) {
    try {
        sqlite::Statement query(db, sql);
        const int rc = query.step();
        if (rc == SQLITE_ROW) return read(query);
        if (rc == SQLITE_DONE) throw StoreError::open(StoreError::kDamagedBackup);
    } catch (const StoreError& error) {
        if (std::string_view(error.message()) == StoreError::kDamagedBackup) throw;
    }
    const int code = sqlite3_extended_errcode(db);
    if (code == SQLITE_OK || saysTheFileIsBad(code)) throw StoreError::open(StoreError::kDamagedBackup);
    backupReadRefused(backup, code);
}

// Reads the chosen backup through, as LedgerStore::verify does (every page, every index against its table, the
// records table counted), and returns its format version. Throws the damaged-backup error only when the reading
// found the file bad; a read the disk refused (the file not opened, a lock or a page not read) is thrown as a
// filesystem_error that names the backup.
std::int64_t readChosenBackup(const fs::path& backup) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(backup.c_str(), &db, SQLITE_OPEN_READONLY, sqlite::logRollbackFileSystem());
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(db, sqlite3_close_v2);
    if (opened != SQLITE_OK || db == nullptr) {
        // A name that holds no file at all, or holds a folder, is no backup; any other failure to open is the disk's.
        struct stat attributes {};
        if (::stat(backup.c_str(), &attributes) != 0 ? errno == ENOENT : !S_ISREG(attributes.st_mode)) {
            throw StoreError::open(StoreError::kDamagedBackup);
        }
        backupReadRefused(backup, opened);
    }
    // The check's findings, all of them: a page the disk would not give up is reported among them, in SQLite's
    // words ("unable to get the page. error code=…", "failed to get page …"), and is no damage of the file.
    const auto findings = [](sqlite::Statement& query) {
        std::vector<std::string> lines{query.columnText(0).value_or(std::string())};
        while (query.step() == SQLITE_ROW) lines.push_back(query.columnText(0).value_or(std::string()));
        return lines;
    };
    const auto number = [](sqlite::Statement& query) { return query.columnInt64(0); };
    const std::vector<std::string> found = backupAnswer(db, backup, "PRAGMA integrity_check", findings);
    if (found != std::vector<std::string>{"ok"}) {
        for (const std::string& line : found) {
            if (sqlite::findsARefusedRead(line)) backupReadRefused(backup, SQLITE_IOERR);
        }
        throw StoreError::open(StoreError::kDamagedBackup);
    }
    backupAnswer(db, backup, "SELECT COUNT(*) FROM records", number);
    return backupAnswer(db, backup, "PRAGMA user_version", number);
}

}  // namespace

std::string BackupManager::stamp(Date date) {
    auto seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string BackupManager::reason(const fs::path& file) {
    std::string stem = file.stem().string();
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= stem.size()) {
        size_t dash = stem.find('-', start);
        if (dash == std::string::npos) dash = stem.size();
        if (dash > start) pieces.push_back(stem.substr(start, dash - start));
        start = dash + 1;
    }
    if (pieces.size() < 6) return "backup";
    std::string result;
    for (size_t i = 5; i < pieces.size(); ++i) {
        if (i > 5) result += ' ';
        result += pieces[i];
    }
    return result;
}

// Where a restore keeps the new file once it is whole: its presence says a restore was decided and not finished.
fs::path BackupManager::restoringFile(const fs::path& dataFile) { return withSuffix(dataFile, ".restoring"); }

bool BackupManager::isBackupName(const std::string& fileName) {
    return startsWith(fileName, kNamePrefix) && fs::path(fileName).extension() == ".sqlite";
}

fs::path BackupManager::replacedFile(const fs::path& dataFile) {
    fs::path result = dataFile;
    result.replace_extension("replaced.sqlite");
    return result;
}

fs::path BackupManager::makeBackup(LedgerStore& store, const std::string& reason, Date now,
                                   const std::optional<fs::path>& spare,
                                   const std::function<bool()>& cancelled) const {
    durable::createFolders(folder_);
    std::lock_guard oneAtATime(folderLock(folder_));
    removePartialBackups(folder_);

    fs::path partial = partialName(folder_, now);
    durable::removeIfPresent(partial);
    try {
        store.backup(partial, cancelled);
        durable::syncFile(partial);
    } catch (...) {
        durable::removeIfPresent(partial);
        throw;
    }

    const std::string base = kNamePrefix + stamp(now) + "-" + reason;
    fs::path target;
    bool named = false;
    try {
        for (int n = 1;; ++n) {
            target = folder_ / (n == 1 ? base + ".sqlite" : base + "-" + std::to_string(n) + ".sqlite");
            if (durable::renameNoReplace(partial, target)) break;
        }
        named = true;
        durable::syncFolder(folder_);
    } catch (...) {
        durable::removeIfPresent(partial);
        // Named but the disk would not confirm that it kept the name: the backup is told not made, so it is not
        // listed as one either. The data file it copies is untouched.
        if (named) durable::removeIfPresent(target);
        throw;
    }
    prune(spare);
    return target;
}

std::vector<BackupManager::Info> BackupManager::list() const {
    std::vector<Info> infos;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!isBackupName(path.filename().string())) continue;
        Info info{path, kDistantPast, 0, reason(path)};
        struct stat attributes {};
        if (::stat(path.c_str(), &attributes) == 0) {
            info.date = Date::fromUnixSeconds(static_cast<double>(attributes.st_mtim.tv_sec) +
                                              static_cast<double>(attributes.st_mtim.tv_nsec) / 1e9);
            info.bytes = static_cast<std::int64_t>(attributes.st_size);
        }
        infos.push_back(std::move(info));
    }
    std::stable_sort(infos.begin(), infos.end(), [](const Info& a, const Info& b) { return a.date > b.date; });
    return infos;
}

void BackupManager::prune(const std::optional<fs::path>& spare) const {
    std::vector<Info> infos = list();  // newest first
    // The newest backup of each reason always stays, so that a burst of one kind (a hand-made entry backs up
    // before every save) cannot push out the last daily or before-import backup. The rest of the `keep` places
    // go to the newest of the others.
    std::vector<bool> kept(infos.size(), false);
    std::set<std::string> reasonsSeen;
    size_t keptCount = 0;
    // Two backups made within one second differ by a "-N" suffix, which is no reason of its own.
    auto reasonOf = [](const Info& info) {
        const size_t space = info.reason.find_last_of(' ');
        if (space == std::string::npos || space + 1 == info.reason.size()) return info.reason;
        const std::string last = info.reason.substr(space + 1);
        const bool number = std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
        return number ? info.reason.substr(0, space) : info.reason;
    };
    for (size_t i = 0; i < infos.size(); ++i) {
        if (reasonsSeen.insert(reasonOf(infos[i])).second) {
            kept[i] = true;
            ++keptCount;
        }
    }
    const size_t limit = static_cast<size_t>(std::max(keep_, 0));
    for (size_t i = 0; i < infos.size() && keptCount < limit; ++i) {
        if (!kept[i]) {
            kept[i] = true;
            ++keptCount;
        }
    }
    for (size_t i = 0; i < infos.size(); ++i) {
        if (kept[i] || (spare && sameFile(infos[i].url, *spare)) || isHeld(infos[i].url)) continue;
        durable::removeIfPresent(infos[i].url);
    }
}

void BackupManager::hold(const fs::path& file) const {
    std::lock_guard lock(held_->mutex);
    held_->files.push_back(file);
}

void BackupManager::letGo(const fs::path& file) const {
    std::lock_guard lock(held_->mutex);
    auto& files = held_->files;
    if (auto it = std::find(files.begin(), files.end(), file); it != files.end()) files.erase(it);
}

bool BackupManager::isHeld(const fs::path& file) const {
    std::lock_guard lock(held_->mutex);
    return std::any_of(held_->files.begin(), held_->files.end(),
                       [&file](const fs::path& held) { return sameFile(file, held); });
}

bool BackupManager::needsDailyBackup(Date now) const {
    // A backup dated after now (the clock was set back since it was made) says nothing about the last day:
    // counting it would hold off the daily backup until the clock caught up with it.
    for (const Info& info : list()) {
        if (info.date > now) continue;
        return now.secondsSinceReferenceDate - info.date.secondsSinceReferenceDate > kDailyInterval;
    }
    return true;
}

void BackupManager::restore(const fs::path& backup, const fs::path& dataFile, const RestoreStepHook& step) {
    // A newer format put in place would leave a data file this build cannot open. An earlier one goes in place as
    // it is, and the store raises it (under a safety backup of its own) when it next opens it.
    const std::int64_t version = readChosenBackup(backup);
    if (version > LedgerStore::formatVersion) throw StoreError::newerVersion(version);

    const fs::path folder = dataFile.parent_path().empty() ? fs::path(".") : dataFile.parent_path();
    const fs::path incoming = restoringFile(dataFile);
    const fs::path copying = withSuffix(dataFile, ".restoring-copy");

    // 1. The new data, whole and on disk under a name of its own, before anything old moves. Only the rename
    //    decides the restore: from then on the restore is carried through, by this call or by the next open.
    durable::removeIfPresent(copying);
    durable::copyFileSynced(backup, copying);
    try {
        if (step) step("copied");
        durable::syncFolder(folder);
        durable::rename(copying, incoming);
        durable::syncFolder(folder);
    } catch (...) {
        durable::removeIfPresent(copying);
        throw;
    }
    if (step) step("decided");
    finishRestore(dataFile, step);
}

bool BackupManager::finishInterruptedRestore(const fs::path& dataFile) {
    // A copy that was never decided on is only in the way.
    durable::removeIfPresent(withSuffix(dataFile, ".restoring-copy"));
    struct stat attributes {};
    if (::stat(restoringFile(dataFile).c_str(), &attributes) != 0 || !S_ISREG(attributes.st_mode)) return false;
    finishRestore(dataFile, nullptr);
    return true;
}

bool BackupManager::restoreUnfinished(const fs::path& dataFile) {
    struct stat attributes {};
    return ::stat(restoringFile(dataFile).c_str(), &attributes) == 0 && S_ISREG(attributes.st_mode);
}

void BackupManager::finishRestore(const fs::path& dataFile, const RestoreStepHook& step) {
    const fs::path folder = dataFile.parent_path().empty() ? fs::path(".") : dataFile.parent_path();
    const fs::path incoming = restoringFile(dataFile);
    const fs::path dataWAL = withSuffix(dataFile, "-wal");
    const fs::path replaced = replacedFile(dataFile);
    const fs::path replacedWAL = withSuffix(replaced, "-wal");
    auto done = [&](const char* name) {
        if (step) step(name);
    };

    // 2. The old household, main file and log together, gains the replaced name. Until the data file has been
    //    given that name it is whole where it stands (its log is only removed after), so the previous restore's
    //    replaced file may make room. Once it has (the same file under both names, or moved there when links
    //    are not to be had), the replaced name holds the only whole copy, and a restore run again keeps it.
    const bool oldDataKept = !isPresent(dataFile) || sameInode(dataFile, replaced);
    if (!oldDataKept) {
        durable::removeIfPresent(replaced);
        durable::removeIfPresent(replacedWAL);
        durable::removeIfPresent(withSuffix(replaced, "-shm"));
        done("cleared");
        if (isPresent(dataWAL) && !durable::hardLink(dataWAL, replacedWAL)) durable::copyFileSynced(dataWAL, replacedWAL);
        done("log kept");
        if (!durable::hardLink(dataFile, replaced)) {
            // Without hard links the rename is the one atomic step left.
            durable::rename(dataFile, replaced);
        }
        durable::syncFolder(folder);
        done("data kept");
    }

    // 3. The old log must not meet the new file: SQLite would replay its pages into it. A log that can't be removed
    //    stops the restore here, to be carried through by the next opening.
    durable::remove(dataWAL);
    durable::removeIfPresent(withSuffix(dataFile, "-shm"));
    durable::syncFolder(folder);
    done("log removed");

    // 4. One atomic rename puts the new data in place.
    durable::rename(incoming, dataFile);
    durable::syncFolder(folder);
    done("renamed");
}

}  // namespace mossbridge
