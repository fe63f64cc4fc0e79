#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

    BackupManager(std::filesystem::path folder, int keep)
        : folder_(std::move(folder)), keep_(keep), held_(std::make_shared<Held>()) {}

    const std::filesystem::path& folder() const { return folder_; }
    int keep() const { return keep_; }

    // Writes a new backup of the open store and prunes, sparing `spare` (when
    // given) even if it is among the oldest. Returns the new file. The copy is
    // made under a temporary name and renamed once whole (and removed again
    // when the disk won't confirm the folder kept the name); when `cancelled`
    // answers true during the copy, the temporary file is removed and
    // `BackupCancelled` is thrown. A store found damaged is refused.
    std::filesystem::path makeBackup(LedgerStore& store, const std::string& reason, Date now,
                                     const std::optional<std::filesystem::path>& spare = std::nullopt,
                                     const std::function<bool()>& cancelled = nullptr) const;
    // The backups in the folder, newest first. Never fails.
    std::vector<Info> list() const;
    // Deletes all but the newest `keep` backups, never `spare`, never a held file and never the newest
    // backup of a reason (so `keep` is exceeded only when there are more reasons). Never fails.
    void prune(const std::optional<std::filesystem::path>& spare = std::nullopt) const;
    // Keeps `file` out of every pruning, by any thread and any copy of this manager, until it is let go as often
    // as it was held: the backup a restore waits to use while the writes before it make backups of their own.
    void hold(const std::filesystem::path& file) const;
    void letGo(const std::filesystem::path& file) const;
    bool needsDailyBackup(Date now) const;

    // Told the name of each file step of a restore once it is done (tests fail or stop a restore there).
    using RestoreStepHook = std::function<void(std::string_view step)>;

    // Puts a copy of `backup` in the place of `dataFile`, keeping the file it
    // replaces (with its log) as "<name>.replaced.sqlite". No store may have the
    // data file open.
    static void restore(const std::filesystem::path& backup, const std::filesystem::path& dataFile,
                        const RestoreStepHook& step = nullptr);
    // Finishes a restore that a crash or a failure cut short after its new file
    // was whole; false when there is none. The store runs it before it opens.
    static bool finishInterruptedRestore(const std::filesystem::path& dataFile);
    // A restore was decided on but not carried through: the next opening of `dataFile` finishes it.
    static bool restoreUnfinished(const std::filesystem::path& dataFile);
    // Where a decided restore keeps the new file until it is in place.
    static std::filesystem::path restoringFile(const std::filesystem::path& dataFile);
    // "yyyy-MM-dd-HHmmss" in GMT.
    static std::string stamp(Date date);
    // The reason carried by a backup file's name ("backup" when it carries none).
    static std::string reason(const std::filesystem::path& file);
    // Where a restore keeps the file it replaced.
    static std::filesystem::path replacedFile(const std::filesystem::path& dataFile);
    // Whether a file name is one that the listing counts as a backup.
    static bool isBackupName(const std::string& fileName);

private:
    static void finishRestore(const std::filesystem::path& dataFile, const RestoreStepHook& step);

    struct Held {
        std::mutex mutex;
        std::vector<std::filesystem::path> files;
    };
    bool isHeld(const std::filesystem::path& file) const;

    std::filesystem::path folder_;
    int keep_;
    std::shared_ptr<Held> held_;
};

}  // namespace mossbridge
