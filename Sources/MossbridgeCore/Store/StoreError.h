#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace mossbridge {

// The data file's errors. `what()` is the sentence the user reads; the kind and
// payload say what happened, and two errors are equal when both match. `code()` is SQLite's extended result code
// of the failure where SQLite gave one (0 for the store's own texts): what happened is read from it, never from
// the words; `file()` is the file it happened to, where the store knows it is another than the data file.
class StoreError : public std::runtime_error {
public:
    // `unsure`: a save refused by the disk that may all the same be in the file after a crash or kill (the disk
    // refused to take the refused commit back out of the log too); it is not in the file as the store goes on.
    enum class Kind { open, sql, newerVersion, unsure };

    // Payload texts that come from the store itself rather than from SQLite.
    static constexpr const char* kUnknownError = "unknown error";
    static constexpr const char* kDatabaseClosed = "database is closed";
    static constexpr const char* kDamagedBackup = "The backup file is damaged or isn't a Mossbridge backup.";
    static constexpr const char* kDamagedDataFile = "The data file is damaged.";
    // Ends the sentence of an `unsure` error, after SQLite's words.
    static constexpr const char* kMayStillBeInFile = ", and the refused write may still be in the data file";

    static StoreError open(std::string message, int code = 0) {
        std::string sentence = "Mossbridge couldn't open its data file: " + message;
        return StoreError(Kind::open, sentence, std::move(message), 0, code);
    }
    static StoreError sql(std::string message, int code = 0) {
        std::string sentence = "Mossbridge couldn't save: " + message;
        return StoreError(Kind::sql, sentence, std::move(message), 0, code);
    }
    static StoreError unsure(std::string message, int code = 0) {
        std::string sentence = "Mossbridge couldn't save: " + message + kMayStillBeInFile;
        return StoreError(Kind::unsure, sentence, std::move(message), 0, code);
    }
    // The same failure, told as perhaps saved (see `unsure`); the file and the lock's holder are kept.
    static StoreError unsure(const StoreError& refused) {
        StoreError error = unsure(refused.message_, refused.code_);
        error.file_ = refused.file_;
        error.lockHeldElsewhere_ = refused.lockHeldElsewhere_;
        return error;
    }
    static StoreError newerVersion(std::int64_t version) {
        return StoreError(Kind::newerVersion,
                          "This data was saved by a newer Mossbridge (format " + std::to_string(version) +
                              "). Install the newer app to open it.",
                          std::string(), version, 0);
    }

    Kind kind() const { return kind_; }
    // SQLite's (or the store's) text for `open` and `sql`; empty for `newerVersion`.
    const std::string& message() const { return message_; }
    // The file's format version for `newerVersion`; 0 otherwise.
    std::int64_t version() const { return version_; }
    // SQLite's extended result code, 0 when the failure is the store's own.
    int code() const { return code_; }
    // Whether the disk refused: a read, write, sync, lock or opening of a file refused, the disk full or read-only,
    // the file in another's hands. Nothing is known of the file's contents then.
    bool diskRefused() const;
    // The file the failure happened to (a new backup's copy, a backup read); empty for the data file, its log and
    // the log's index, which is where nearly every failure happens.
    const std::filesystem::path& file() const { return file_; }
    StoreError onFile(std::filesystem::path file) const {
        StoreError error = *this;
        error.file_ = std::move(file);
        return error;
    }
    // For a lock that was not to be had (SQLITE_BUSY, SQLITE_LOCKED): whether, when it was refused, another program
    // held a lock on the file or its log's index. Otherwise the disk refused the lock (a file system that will not
    // lock, a disk gone): SQLite's code alone doesn't tell the two apart.
    bool lockHeldElsewhere() const { return lockHeldElsewhere_; }
    // Looks, for a failure of a lock, whether another program holds one on `databaseFile` or its log's index.
    StoreError lockLookedAt(const std::filesystem::path& databaseFile) const;

    friend bool operator==(const StoreError& a, const StoreError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_ && a.version_ == b.version_;
    }

private:
    StoreError(Kind kind, const std::string& sentence, std::string message, std::int64_t version, int code)
        : std::runtime_error(sentence), kind_(kind), message_(std::move(message)), version_(version), code_(code) {}

    Kind kind_;
    std::string message_;
    std::int64_t version_;
    int code_;
    std::filesystem::path file_;
    bool lockHeldElsewhere_ = false;
};

}  // namespace mossbridge
