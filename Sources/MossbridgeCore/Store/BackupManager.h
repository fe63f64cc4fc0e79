#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Values/LocalDate.h"

namespace mossbridge {

class LedgerStore;

// The folder of whole-file backups of the data file: making, listing, pruning,
// the daily rule and restoring one over the data file.
class BackupManager {
public:
    struct Info {
        std::filesystem::path url;
        Date date;  // content-modification date; the distant past when unreadable
        std::int64_t bytes = 0;
        std::string reason;

        friend bool operator==(const Info&, const Info&) = default;
    };

    static constexpr double kDailyInterval = 72'000;  // seconds
    // Date used when a file's modification date cannot be read.
    static constexpr Date kDistantPast{-63'113'904'000.0};

    BackupManager(std::filesystem::path folder, int keep) : folder_(std::move(folder)), keep_(keep) {}

    const std::filesystem::path& folder() const { return folder_; }
    int keep() const { return keep_; }

    // Writes a new backup of the open store and prunes, sparing `spare` (when
    // given) even if it is among the oldest. Returns the new file.
    std::filesystem::path makeBackup(LedgerStore& store, const std::string& reason, Date now,
                                     const std::optional<std::filesystem::path>& spare = std::nullopt) const;
    // The backups in the folder, newest first. Never fails.
    std::vector<Info> list() const;
    // Deletes all but the newest `keep` backups, never `spare` and never the newest
    // backup of a reason (so `keep` is exceeded only when there are more reasons). Never fails.
    void prune(const std::optional<std::filesystem::path>& spare = std::nullopt) const;
    bool needsDailyBackup(Date now) const;

    // Puts a copy of `backup` in the place of `dataFile`, keeping the file it
    // replaces as "<name>.replaced.sqlite". No store may have the data file open.
    static void restore(const std::filesystem::path& backup, const std::filesystem::path& dataFile);
    // "yyyy-MM-dd-HHmmss" in GMT.
    static std::string stamp(Date date);
    // The reason carried by a backup file's name ("backup" when it carries none).
    static std::string reason(const std::filesystem::path& file);
    // Where a restore keeps the file it replaced.
    static std::filesystem::path replacedFile(const std::filesystem::path& dataFile);
    // Whether a file name is one that the listing counts as a backup.
    static bool isBackupName(const std::string& fileName);

private:
    std::filesystem::path folder_;
    int keep_;
};

}  // namespace mossbridge
