// The backup folder.
//
// What it keeps true:
//  1. A file that the listing counts as a backup is always a whole, flushed copy:
//     the copy is written under a temporary name the listing ignores, flushed,
//     and only then renamed, without overwriting, to its final name.
//  2. Pruning runs only after a new backup is in place, and can spare one file
//     (the backup a restore is about to use). It keeps the newest `keep` backups,
//     and never removes the newest backup of any reason.
//  3. During a restore, at every moment a whole copy of either the old data or
//     the new data sits at the data file's path or at the replaced path. A stale
//     "-wal" never stays beside a restored file, where SQLite would replay it.
//  4. A restore refuses a damaged backup and one of a newer format before it
//     touches any file.

#include "Store/BackupManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <system_error>

#include "Store/DurableFiles.h"
#include "Store/LedgerStore.h"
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

fs::path partialName(const fs::path& folder, Date now) {
    static unsigned counter = 0;
    char name[96];
    std::snprintf(name, sizeof name, "%s%ld-%lld-%u.tmp", kPartialPrefix, static_cast<long>(::getpid()),
                  static_cast<long long>(std::floor(now.secondsSinceReferenceDate)), ++counter);
    return folder / name;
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

bool BackupManager::isBackupName(const std::string& fileName) {
    return startsWith(fileName, kNamePrefix) && fs::path(fileName).extension() == ".sqlite";
}

fs::path BackupManager::replacedFile(const fs::path& dataFile) {
    fs::path result = dataFile;
    result.replace_extension("replaced.sqlite");
    return result;
}

fs::path BackupManager::makeBackup(LedgerStore& store, const std::string& reason, Date now,
                                   const std::optional<fs::path>& spare) const {
    durable::createFolders(folder_);
    removePartialBackups(folder_);

    fs::path partial = partialName(folder_, now);
    durable::removeIfPresent(partial);
    try {
        store.backup(partial);
        // SQLite does not flush the copy VACUUM INTO writes.
        durable::syncFile(partial);
    } catch (...) {
        durable::removeIfPresent(partial);
        throw;
    }

    const std::string base = kNamePrefix + stamp(now) + "-" + reason;
    fs::path target;
    try {
        for (int n = 1;; ++n) {
            target = folder_ / (n == 1 ? base + ".sqlite" : base + "-" + std::to_string(n) + ".sqlite");
            if (durable::renameNoReplace(partial, target)) break;
        }
        durable::syncFolder(folder_);
    } catch (...) {
        durable::removeIfPresent(partial);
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
        if (kept[i] || (spare && sameFile(infos[i].url, *spare))) continue;
        durable::removeIfPresent(infos[i].url);
    }
}

bool BackupManager::needsDailyBackup(Date now) const {
    std::vector<Info> infos = list();
    if (infos.empty()) return true;
    return now.secondsSinceReferenceDate - infos.front().date.secondsSinceReferenceDate > kDailyInterval;
}

void BackupManager::restore(const fs::path& backup, const fs::path& dataFile) {
    if (!LedgerStore::verify(backup)) throw StoreError::open(StoreError::kDamagedBackup);
    // verify() passes any format; putting a newer one in place would leave a
    // data file this build cannot open.
    std::optional<std::int64_t> version = LedgerStore::storedFormatVersion(backup);
    if (!version) throw StoreError::open(StoreError::kDamagedBackup);
    if (*version > LedgerStore::formatVersion) throw StoreError::newerVersion(*version);

    const fs::path folder = dataFile.parent_path().empty() ? fs::path(".") : dataFile.parent_path();
    const fs::path incoming = withSuffix(dataFile, ".restoring");
    const fs::path dataWAL = withSuffix(dataFile, "-wal");
    const fs::path replaced = replacedFile(dataFile);
    const fs::path replacedWAL = withSuffix(replaced, "-wal");

    // 1. The new data, whole and on disk, before anything old moves.
    durable::removeIfPresent(incoming);
    durable::copyFileSynced(backup, incoming);
    try {
        durable::syncFolder(folder);

        // 2. The previous restore's file makes room for the current one. With no
        //    data file in place (a restore cut short by a crash), the replaced
        //    file may hold the only copy of the household's data: it stays.
        if (::access(dataFile.c_str(), F_OK) == 0) {
            durable::removeIfPresent(replaced);
            durable::removeIfPresent(replacedWAL);
            durable::removeIfPresent(withSuffix(replaced, "-shm"));

            // 3. The old data (with its log) gains the replaced name while keeping its own.
            bool hasWAL = ::access(dataWAL.c_str(), F_OK) == 0;
            if (hasWAL && !durable::hardLink(dataWAL, replacedWAL)) durable::copyFileSynced(dataWAL, replacedWAL);
            if (!durable::hardLink(dataFile, replaced)) {
                // Without hard links the rename is the one atomic step left.
                fs::rename(dataFile, replaced);
            }
            durable::syncFolder(folder);
        }

        // 4. The old log must not meet the new file.
        durable::removeIfPresent(dataWAL);
        durable::removeIfPresent(withSuffix(dataFile, "-shm"));

        // 5. One atomic rename puts the new data in place.
        fs::rename(incoming, dataFile);
        durable::syncFolder(folder);
    } catch (...) {
        durable::removeIfPresent(incoming);
        throw;
    }
}

}  // namespace mossbridge
